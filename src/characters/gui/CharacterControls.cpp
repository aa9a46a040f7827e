/*
 * Builds the controls shared by the character windows and runs the class check of ClassBox. A
 * ClassBox wraps an existing editable combo box. Its event filter on the line edit records whether
 * the last key deleted, and typed() uses that to decide whether to complete the text. check() runs
 * after each user edit: it puts back whatever checkedClassText keeps and emits userChanged. Texts
 * set by the program go straight through setBoxText and skip both.
 */
#include "characters/gui/CharacterControls.h"

#include "characters/core/CharacterChecks.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Controls.h"
#include "presentation/core/Language.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace bvt {

QFont characterWindowFont(int pixels)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}

QLineEdit *addTextBox(QWidget *window, const QString &name, const QRect &geometry)
{
    return addControl<QLineEdit>(window, name, geometry);
}

QComboBox *addDropDownBox(QWidget *window, const QString &name, const QRect &geometry)
{
    auto *box = addControl<QComboBox>(window, name, geometry);
    box->setEditable(true);
    return box;
}

QSize FixedRowHeight::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Keeps the width the style computes and replaces only the height, so every row is exactly
    // m_height pixels tall.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_height);
}

ClassBox::ClassBox(QComboBox *box, QByteArrayView placeholderKey, QObject *parent)
    : QObject(parent), m_box(box), m_placeholderKey(placeholderKey.toByteArray())
{
    m_box->setEditable(true);
    // The box completes typed text itself (completeTyping) and never adds typed text to its list.
    m_box->setCompleter(nullptr);
    m_box->setInsertPolicy(QComboBox::NoInsert);
    // Key presses reach eventFilter before the line edit handles them, so m_deleting is already
    // set when textEdited fires for that key.
    m_box->lineEdit()->installEventFilter(this);
    connect(m_box, &QComboBox::textActivated, this, &ClassBox::check);
    connect(m_box->lineEdit(), &QLineEdit::textEdited, this, &ClassBox::typed);
}

void ClassBox::addEntries(const QList<QByteArray> &entries)
{
    const QString text = m_box->currentText();
    for (const QByteArray &entry : entries)
        m_box->addItem(fromAnsi(entry));
    // Adding to an empty list selects the first entry, which would replace the text.
    setBoxText(text);
}

void ClassBox::setText(const QByteArray &text) { setBoxText(fromAnsi(text)); }

QByteArray ClassBox::text() const { return toAnsi(m_box->currentText()); }

QByteArray ClassBox::placeholder() const { return GetText(m_placeholderKey); }

void ClassBox::setBoxText(const QString &text) { m_box->setEditText(text); }

bool ClassBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Any other key clears the flag, so only the edit caused by Backspace or Delete skips
        // completion.
        m_deleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    }
    return QObject::eventFilter(watched, event);
}

void ClassBox::typed(const QString &text)
{
    // Completes only with the cursor at the end of the text; the completion selects the added
    // tail, which would otherwise replace text after the cursor.
    if (!m_deleting && !text.isEmpty() && m_box->lineEdit()->cursorPosition() == text.size())
        completeTyping(text);
    // Reset after each edit, so a deletion suppresses completion for that one edit only.
    m_deleting = false;
    check();
}

void ClassBox::completeTyping(const QString &text)
{
    const QByteArray placeholderText = placeholder();
    for (int i = 0; i < m_box->count(); ++i) {
        const QString entry = m_box->itemText(i);
        // Only to a class name: a fixed entry such as "standard" would fail the check at once.
        if (entry.size() > text.size() && entry.startsWith(text, Qt::CaseInsensitive)
            && checkedClassText(toAnsi(entry), placeholderText) == toAnsi(entry)) {
            setBoxText(entry);
            // Selects the completed tail: with 2 typed characters and a 7-character entry, the
            // selection starts at 2 and is 5 long, so the next key replaces it.
            m_box->lineEdit()->setSelection(int(text.size()), int(entry.size() - text.size()));
            return;
        }
    }
}

void ClassBox::check()
{
    const QByteArray now = text();
    // A kept text that differs from the current one means the check refused it, and only then is
    // the box rewritten.
    const QByteArray kept = checkedClassText(now, placeholder());
    if (kept != now)
        setBoxText(fromAnsi(kept));
    // Emitted after every user edit, even when the check left the text unchanged.
    Q_EMIT userChanged();
}

} // namespace bvt
