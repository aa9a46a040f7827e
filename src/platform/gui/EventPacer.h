#pragma once
// Services pending user-interface events during a long loop, but not on every step: asking the
// event loop costs microseconds, which adds up to a noticeable pause over 100,000 catalogue rows,
// while a person notices nothing below a few milliseconds. The loop reports every step; the pacer
// lets the events through once the interval has passed since they were last serviced.
#include <QElapsedTimer>

namespace bvt {

class EventPacer final {
public:
    static constexpr int kDefaultIntervalMs = 8;

    explicit EventPacer(int intervalMs = kDefaultIntervalMs) : m_intervalMs(intervalMs) {}

    // Services pending events when the interval has passed (or nothing was serviced yet).
    void serviceIfDue();
    // Services pending events now and starts a new interval.
    void serviceNow();

private:
    QElapsedTimer m_sinceService;
    int m_intervalMs;
};

} // namespace bvt
