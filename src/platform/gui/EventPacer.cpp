#include "platform/gui/EventPacer.h"

#include "platform/gui/Application.h"

namespace bvt {

void EventPacer::serviceIfDue()
{
    if (m_sinceService.isValid() && m_sinceService.elapsed() < m_intervalMs)
        return;
    serviceNow();
}

void EventPacer::serviceNow()
{
    // Nothing of the owner is touched after the events: one of them may have deleted it.
    m_sinceService.start();
    processPendingEvents();
}

} // namespace bvt
