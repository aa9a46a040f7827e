#pragma once
// One set of the four filter boxes (class, type, attribute, chapter) of a window, with the search
// box of the same window side: their list entries, their texts as bytes, the attribute refill, the
// reset of the whole side, and the change signals for the window's filter pass. The window creates
// and places the controls; this object fills and wires them.
#include "browsing/core/SkillFilters.h"

#include <QByteArray>
#include <QFont>
#include <QObject>
#include <QString>

#include <array>

class QComboBox;
class QLineEdit;
class QMenu;
class QWidget;

namespace bvt {

class Catalogue;

// The 8-point sans-serif font of the filter boxes and description boxes.
QFont smallSansFont();

class FilterBoxes final : public QObject {
    Q_OBJECT
public:
    // Makes the boxes editable drop-down boxes that keep the typed text as it is (no completion,
    // nothing inserted into the list on Enter).
    FilterBoxes(QComboBox *classBox, QComboBox *typeBox, QComboBox *attributeBox, QComboBox *chapterBox,
                QObject *parent = nullptr);

    // The fixed first entries and the catalogue lists as they stand; the box texts stay as they were.
    void fillInitialEntries(const Catalogue &cat);

    // The side's search box: its text is FilterTexts::search; typing in it emits searchChanged().
    void setSearchBox(QLineEdit *box);
    QLineEdit *searchBox() const { return m_search; }

    // Setting texts never emits changed() (the search box's text is set too, when there is one).
    void setTexts(const FilterTexts &texts);
    FilterTexts texts() const;
    QByteArray text(FilterBox box) const;
    // Each box's text := its no-filter text; the search box is emptied.
    void resetToNoFilterTexts();
    // The reset action of a window side (Esc in a box or the search box, and the entry of their
    // context menus): the boxes back at their no-filter texts and the search emptied, then one
    // changed(true) when anything was changed.
    void resetFiltersAndSearch();
    // The context menu of a box's or the search box's text: the usual editing entries and the reset.
    QMenu *createContextMenu(QLineEdit *edit);

    // FillAttributeFilter on the attribute box for the class text: the list is replaced and, when
    // a class is chosen, the text reset to the no-filter text while fillingAttributes() is true.
    void refillAttributes(const QByteArray &classText);
    bool fillingAttributes() const { return m_fillingAttributes; }

    QComboBox *box(FilterBox box) const { return m_boxes[size_t(box)]; }

Q_SIGNALS:
    // A box's text changed by picking or typing: class, type or chapter -> true (refill the
    // attribute box), attribute -> false, but not while the attribute box is being refilled.
    void changed(bool refillAttributes);
    // The search text changed by typing (or by the clear button).
    void searchChanged();

protected:
    // Esc in a box or the search box.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void boxTextChanged(FilterBox box);
    // The reset on Esc in a control and on its context menu, which edits the text field.
    void offerReset(QWidget *control, QLineEdit *edit);
    void setBoxText(FilterBox box, const QString &text);
    void replaceEntries(FilterBox box, const QList<QByteArray> &entries);

    std::array<QComboBox *, 4> m_boxes;
    QLineEdit *m_search = nullptr;
    // The last text seen per box: a pick emits two Qt signals, the window hears one change.
    std::array<QString, 4> m_lastText;
    int m_quiet = 0;
    bool m_fillingAttributes = false;
};

} // namespace bvt
