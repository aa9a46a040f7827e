#pragma once
// A smooth progress bar: a frame and a filled share, painted with the window's next paint. A style's
// progress bar paints itself at once on most changes of its value, with gradients and rounded
// corners; a loop that sets it for each of hundreds of small steps would spend much of its time
// painting the same bar.
#include <QProgressBar>

namespace bvt {

class SmoothProgressBar final : public QProgressBar {
    Q_OBJECT
public:
    explicit SmoothProgressBar(QWidget *parent = nullptr);

    // As QProgressBar::setValue (valueChanged included), but painted later.
    void setValue(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace bvt
