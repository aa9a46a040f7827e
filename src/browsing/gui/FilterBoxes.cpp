/*
 * Wires the four filter combo boxes and the optional search box of one window side, and turns
 * their Qt signals into at most one changed or searchChanged signal per real change. Text the
 * program sets goes through setBoxText and setTexts, which raise the m_quiet counter so that no
 * signals come out. m_lastText also drops repeated notices of the same text. Esc in any wired
 * control and a context menu entry both lead to resetFiltersAndSearch. Refilling the attribute box
 * sets m_fillingAttributes, so its own text reset does not start another filter pass.
 */
#include "browsing/gui/FilterBoxes.h"

#include "platform/core/TextCodec.h"
#include "platform/gui/ContextMenus.h"
#include "data/Catalogue.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>

namespace bvt {

namespace {

const QString kResetEntry = QString::fromUtf8("Filter und Suche zurücksetzen");

} // namespace

QFont smallSansFont()
{
    // The style hint lets font matching fall back to a sans-serif face when no family of that name
    // is installed.
    QFont font(QStringLiteral("Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

FilterBoxes::FilterBoxes(QComboBox *classBox, QComboBox *typeBox, QComboBox *attributeBox, QComboBox *chapterBox,
                         QObject *parent)
    : QObject(parent), m_boxes{classBox, typeBox, attributeBox, chapterBox}
{
    for (FilterBox which : kFilterBoxes) {
        QComboBox *combo = box(which);
        combo->setEditable(true);
        // The typed text is the filter as it stands: no completion to a list entry, and Enter does
        // not add it to the list.
        combo->setCompleter(nullptr);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // Seeding with the current text means a first signal that carries the same text emits
        // nothing.
        m_lastText[size_t(which)] = combo->currentText();
        // A pick from the list fires both signals; boxTextChanged compares against m_lastText, so
        // only the first one counts.
        connect(combo, &QComboBox::editTextChanged, this, [this, which] { boxTextChanged(which); });
        connect(combo, &QComboBox::currentTextChanged, this, [this, which] { boxTextChanged(which); });
        // A click reaches the text field; keys reach the box, which holds the focus and hands them
        // on to the text field past its event filters (and the menu key's menu would be the text
        // field's plain one, without the reset).
        offerReset(combo->lineEdit(), combo->lineEdit());
        offerReset(combo, combo->lineEdit());
    }
}

void FilterBoxes::offerReset(QWidget *control, QLineEdit *edit)
{
    // This object filters the control's events for Esc; the menu is built from the text field even
    // when control is the combo box.
    control->installEventFilter(this);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this, [this, control, edit](const QPoint &at) {
        // A new menu is built on each request.
        popupContextMenu(createContextMenu(edit), control->mapToGlobal(at));
    });
}

QMenu *FilterBoxes::createContextMenu(QLineEdit *edit)
{
    QMenu *menu = edit->createStandardContextMenu();
    menu->addSeparator();
    QAction *reset =
        addDeferredEntry(menu, kResetEntry, QKeySequence(Qt::Key_Escape), this, [this] { resetFiltersAndSearch(); });
    reset->setObjectName(QStringLiteral("ResetFiltersAndSearch"));
    return menu;
}

bool FilterBoxes::eventFilter(QObject *watched, QEvent *event)
{
    // Only plain Esc resets; with any modifier the key goes on to the control.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        resetFiltersAndSearch();
        // Consuming the key keeps the combo box or line edit from acting on the same Esc.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void FilterBoxes::setSearchBox(QLineEdit *box)
{
    m_search = box;
    box->setFont(smallSansFont());
    box->setClearButtonEnabled(true);
    box->setPlaceholderText(QString::fromUtf8("Suchen …"));
    box->setToolTip(QString::fromUtf8("Sucht in Name und Beschreibung (Groß- und Kleinschreibung egal).\n"
                                      "Esc setzt Filter und Suche zurück."));
    offerReset(box, box);
    // textChanged also fires on programmatic setText; m_quiet keeps setTexts from emitting here.
    connect(box, &QLineEdit::textChanged, this, [this] {
        if (m_quiet == 0)
            Q_EMIT searchChanged();
    });
}

void FilterBoxes::resetFiltersAndSearch()
{
    const FilterTexts reset = noFilterTexts();
    // A reset that would change nothing emits nothing.
    if (texts() == reset)
        return;
    // setTexts is quiet, so the changed(true) below is the only signal for the whole reset.
    setTexts(reset);
    Q_EMIT changed(true);
}

void FilterBoxes::boxTextChanged(FilterBox which)
{
    QString &last = m_lastText[size_t(which)];
    const QString now = box(which)->currentText();
    if (now == last)
        return;
    last = now;
    // Programmatic changes still update m_lastText above, so a later equal signal is dropped too.
    if (m_quiet > 0)
        return;
    if (which == FilterBox::Attribute) {
        if (!m_fillingAttributes)
            Q_EMIT changed(false);
        return;
    }
    Q_EMIT changed(true);
}

void FilterBoxes::setBoxText(FilterBox which, const QString &text)
{
    // A counter rather than a flag, so nested quiet scopes (replaceEntries calling setBoxText)
    // restore correctly.
    QScopedValueRollback quiet(m_quiet, m_quiet + 1);
    box(which)->setEditText(text);
    // Records the text the box actually holds after the set.
    m_lastText[size_t(which)] = box(which)->currentText();
}

void FilterBoxes::replaceEntries(FilterBox which, const QList<QByteArray> &entries)
{
    QStringList items;
    items.reserve(entries.size());
    for (const QByteArray &entry : entries)
        items << fromAnsi(entry);
    QComboBox *combo = box(which);
    // Replacing the items moves the current index, which rewrites the edit text: put it back.
    const QString text = combo->currentText();
    {
        QScopedValueRollback quiet(m_quiet, m_quiet + 1);
        // clear and addItems run quietly; the text saved above is put back after this scope
        // through setBoxText.
        combo->clear();
        combo->addItems(items);
    }
    setBoxText(which, text);
}

void FilterBoxes::fillInitialEntries(const Catalogue &cat)
{
    for (FilterBox which : kFilterBoxes)
        replaceEntries(which, initialEntries(which, cat));
}

void FilterBoxes::setTexts(const FilterTexts &texts)
{
    for (FilterBox which : kFilterBoxes)
        setBoxText(which, fromAnsi(texts.text(which)));
    if (m_search) {
        QScopedValueRollback quiet(m_quiet, m_quiet + 1);
        m_search->setText(texts.search);
    }
}

FilterTexts FilterBoxes::texts() const
{
    FilterTexts texts;
    for (FilterBox which : kFilterBoxes)
        texts.text(which) = text(which);
    if (m_search)
        texts.search = m_search->text();
    return texts;
}

// The box text is converted to catalogue bytes with toAnsi.
QByteArray FilterBoxes::text(FilterBox which) const { return toAnsi(box(which)->currentText()); }

void FilterBoxes::resetToNoFilterTexts() { setTexts(noFilterTexts()); }

void FilterBoxes::refillAttributes(const QByteArray &classText)
{
    const AttributeRefill refill = FillAttributeFilter(text(FilterBox::Attribute), classText);
    // The flag stays set through both the list replacement and the setEditText below; it is
    // restored when the function returns.
    QScopedValueRollback filling(m_fillingAttributes, true);
    replaceEntries(FilterBox::Attribute, refill.entries);
    // The reset goes through the box like a user's change; FillingAttributes keeps it from
    // starting a pass of its own.
    box(FilterBox::Attribute)->setEditText(fromAnsi(refill.text));
}

} // namespace bvt
