#pragma once
// Controls that the character editor and the new-character dialog share: the class boxes with
// their class check, the fixed row height of their lists, and their fonts.
#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

class QComboBox;
class QLineEdit;
class QWidget;

namespace bvt {

// The windows' font, "MS Sans Serif" at the given pixel size (a sans-serif face where it is missing).
QFont characterWindowFont(int pixels);

// A one-line text box and an editable drop-down box, children of window at their places.
QLineEdit *addTextBox(QWidget *window, const QString &name, const QRect &geometry);
QComboBox *addDropDownBox(QWidget *window, const QString &name, const QRect &geometry);

// Rows of a fixed height in a list box or a drop-down list.
class FixedRowHeight : public QStyledItemDelegate {
public:
    FixedRowHeight(int height, QObject *parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_height;
};

// A class box: an editable drop-down box listing class names. After every change that the user
// makes to its text (picking an entry, typing, pasting) the class check runs: the box keeps a
// class name of the catalogue, in whatever letter case it was entered, or falls back to its
// placeholder. Typing at the end of the text (not deleting) completes it to the first class name
// among the entries that begins with it, the rest selected so the next key replaces it: that is
// what lets a user type a class name although every change is checked.
// Texts set by the program are not checked.
class ClassBox final : public QObject {
    Q_OBJECT
public:
    // placeholderKey: the language key of the box's placeholder ("CharakterClass1", ...).
    ClassBox(QComboBox *box, QByteArrayView placeholderKey, QObject *parent);

    QComboBox *box() const { return m_box; }
    // Appends entries to the list; the text stays.
    void addEntries(const QList<QByteArray> &entries);
    // Sets the text as the program does: no check, no signal.
    void setText(const QByteArray &text);
    QByteArray text() const;
    // The placeholder as the language file gives it now.
    QByteArray placeholder() const;

Q_SIGNALS:
    // The user changed the text; the check has run.
    void userChanged();

protected:
    // Notes whether the last key deletes (no completion then).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void typed(const QString &text);
    void completeTyping(const QString &text);
    void check();
    void setBoxText(const QString &text);

    QComboBox *m_box;
    QByteArray m_placeholderKey;
    bool m_deleting = false;
};

} // namespace bvt
