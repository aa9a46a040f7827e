#pragma once
// One filter side of a window, as the skill list, both sides of the character editor and the
// changes window have it: the four filter boxes with the side's search box, the detail pane of the
// side's selected skill, the "Keine Treffer" note over its list, and the counter that lets a newer
// filter pass supersede a running one. The window creates and places the controls; the side
// wires them and keeps them working together.
#include "browsing/core/SkillFilters.h"
#include "browsing/gui/SkillDetailPaneView.h"

#include <QObject>

#include <functional>

class QAbstractItemView;
class QComboBox;
class QLineEdit;
class QTextEdit;

namespace bvt {

class FilterBoxes;
class NoMatchesNote;
class PictureControl;
class SkinnedWindow;

class FilterSide final : public QObject {
    Q_OBJECT
public:
    // The controls of a side; the search box, the list and the pane's controls are optional.
    struct Controls {
        QComboBox *classBox = nullptr;
        QComboBox *typeBox = nullptr;
        QComboBox *attributeBox = nullptr;
        QComboBox *chapterBox = nullptr;
        QLineEdit *search = nullptr;
        // The list or grid that "Keine Treffer" stands over.
        QAbstractItemView *list = nullptr;
        PictureControl *picture = nullptr;
        QTextEdit *description = nullptr;
        DetailPane pane = DetailPane::Bottom;
        SkillDetailPaneView::ErrorMode paneErrors = SkillDetailPaneView::ErrorMode::Silent;
    };

    FilterSide(SkinnedWindow *window, const Controls &controls);

    FilterBoxes *boxes() const { return m_boxes; }
    // Null when the side has no pane or no list.
    SkillDetailPaneView *pane() const { return m_pane; }
    NoMatchesNote *noMatches() const { return m_noMatches; }

    // A filter pass of this side begins: its ticket becomes the latest. The returned test tells the
    // pass to give way: a newer pass started, stopPasses() was called, or stopped() says so.
    std::function<bool()> beginPass(std::function<bool()> stopped = {});
    // The attribute box's entries for the class box's text (after a class, type or chapter change).
    void refillAttributes();
    // A running pass gives way and leaves its list alone (the window closes).
    void stopPasses() { m_passes.start(); }

    // "Keine Treffer" shows when no row passes.
    void showMatches(bool none);

Q_SIGNALS:
    // As FilterBoxes: a box changed (refill the attribute box for class, type, chapter), the search
    // text changed.
    void changed(bool refillAttributes);
    void searchChanged();

private:
    FilterBoxes *m_boxes = nullptr;
    SkillDetailPaneView *m_pane = nullptr;
    NoMatchesNote *m_noMatches = nullptr;
    FilterPassCounter m_passes;
};

} // namespace bvt
