#include "browsing/gui/FilterSide.h"

#include "browsing/gui/FilterBoxes.h"
#include "browsing/gui/NoMatchesNote.h"
#include "platform/gui/SkinnedWindow.h"

#include <QPointer>

namespace bvt {

FilterSide::FilterSide(SkinnedWindow *window, const Controls &controls) : QObject(window)
{
    m_boxes = new FilterBoxes(controls.classBox, controls.typeBox, controls.attributeBox, controls.chapterBox, this);
    if (controls.search)
        m_boxes->setSearchBox(controls.search);
    if (controls.picture && controls.description)
        m_pane =
            new SkillDetailPaneView(window, controls.picture, controls.description, controls.pane, controls.paneErrors);
    if (controls.list)
        m_noMatches = new NoMatchesNote(controls.list);
    connect(m_boxes, &FilterBoxes::changed, this, &FilterSide::changed);
    connect(m_boxes, &FilterBoxes::searchChanged, this, &FilterSide::searchChanged);
}

void FilterSide::refillAttributes() { m_boxes->refillAttributes(m_boxes->text(FilterBox::Class)); }

std::function<bool()> FilterSide::beginPass(std::function<bool()> stopped)
{
    // Events are serviced while a pass runs, so a box may change meanwhile: that change starts the
    // next pass at once, and this one, once control comes back to it, gives way (the window may
    // even be gone by then).
    const int ticket = m_passes.start();
    const QPointer<FilterSide> self(this);
    return [self, ticket, stopped = std::move(stopped)] {
        return !self || self->m_passes.superseded(ticket) || (stopped && stopped());
    };
}

void FilterSide::showMatches(bool none)
{
    if (m_noMatches)
        m_noMatches->setShown(none);
}

} // namespace bvt
