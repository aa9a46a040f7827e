/*
 * Shows the program's boxes with Qt. In recording mode no box appears: the box is appended to one
 * list and answered from one of four queues (OK/Cancel answers, question answers, choice indexes,
 * texts). Each answer is taken from the front of its queue and removed. showBox serves the five
 * fixed kinds, picking caption and icon by kind. askYesNo and choose share showChoice, while
 * question and askText build their own boxes. clearRecords empties the list and every queue.
 */
#include "platform/gui/Dialogs.h"

#include "platform/gui/Desktop.h"
#include "platform/gui/Seams.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <deque>

namespace bvt {

namespace {

QList<Dialogs::Box> &shownBoxes()
{
    static QList<Dialogs::Box> boxes;
    return boxes;
}

std::deque<bool> &queuedAnswers()
{
    static std::deque<bool> answers;
    return answers;
}

std::deque<Dialogs::Answer> &queuedQuestionAnswers()
{
    static std::deque<Dialogs::Answer> answers;
    return answers;
}

std::deque<QString> &queuedTexts()
{
    static std::deque<QString> texts;
    return texts;
}

std::deque<int> &queuedChoices()
{
    static std::deque<int> choices;
    return choices;
}

// The error kinds break out of the switch and get "Fehler" at the end, as does any value no case
// names.
QString captionOf(Dialogs::Kind kind)
{
    switch (kind) {
    case Dialogs::Kind::Message:
        return Desktop::programTitle();
    case Dialogs::Kind::Information:
        return QStringLiteral("Information");
    case Dialogs::Kind::Question:
    case Dialogs::Kind::YesNo:
    case Dialogs::Kind::Choice:
    case Dialogs::Kind::TextInput:
        return QStringLiteral("Frage");
    case Dialogs::Kind::Error:
    case Dialogs::Kind::ErrorOkCancel:
    case Dialogs::Kind::ErrorRetryEnd:
        break;
    }
    return QStringLiteral("Fehler");
}

// Icons follow the same grouping as the captions.
QMessageBox::Icon iconOf(Dialogs::Kind kind)
{
    switch (kind) {
    case Dialogs::Kind::Message:
        return QMessageBox::NoIcon;
    case Dialogs::Kind::Information:
        return QMessageBox::Information;
    case Dialogs::Kind::Question:
    case Dialogs::Kind::YesNo:
    case Dialogs::Kind::Choice:
    case Dialogs::Kind::TextInput:
        return QMessageBox::Question;
    case Dialogs::Kind::Error:
    case Dialogs::Kind::ErrorOkCancel:
    case Dialogs::Kind::ErrorRetryEnd:
        break;
    }
    return QMessageBox::Critical;
}

// Shows the box (or records it) and returns true for OK (Wiederholen).
bool showBox(Dialogs::Kind kind, const QString &text)
{
    // Only these two kinds have a second button, so only they take a queued answer.
    const bool twoButtons = kind == Dialogs::Kind::ErrorOkCancel || kind == Dialogs::Kind::ErrorRetryEnd;
    if (seams::recording()) {
        shownBoxes().append({kind, text, {}});
        // E.g. error() in recording mode returns true and leaves a queued answer for the next
        // two-button box. An empty queue makes Wiederholen/Beenden answer Beenden.
        if (!twoButtons || queuedAnswers().empty())
            return kind != Dialogs::Kind::ErrorRetryEnd;
        const bool ok = queuedAnswers().front();
        queuedAnswers().pop_front();
        return ok;
    }
    // The box opens over the active window, or without a parent when no window is active.
    QMessageBox box(iconOf(kind), captionOf(kind), text, QMessageBox::NoButton, QApplication::activeWindow());
    // Messages name files and quote texts from outside: never markup.
    box.setTextFormat(Qt::PlainText);
    const bool retry = kind == Dialogs::Kind::ErrorRetryEnd;
    // OK is the default, and for one-button boxes also the Escape button, so Escape or closing
    // such a box counts as OK.
    QPushButton *ok =
        box.addButton(retry ? QStringLiteral("Wiederholen") : QStringLiteral("OK"), QMessageBox::AcceptRole);
    if (twoButtons)
        box.setEscapeButton(
            box.addButton(retry ? QStringLiteral("Beenden") : QStringLiteral("Abbrechen"), QMessageBox::RejectRole));
    else
        box.setEscapeButton(ok);
    box.setDefaultButton(ok);
    box.exec();
    // Escape or closing gives the Escape button as the clicked one: Abbrechen or Beenden for
    // two-button boxes, hence false.
    return box.clickedButton() == ok;
}

int showChoice(const QString &text, const QString &caption, const QStringList &buttons, int defaultButton,
               int escapeButton)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    // The texts name files and characters: shown as they are, never as markup.
    box.setTextFormat(Qt::PlainText);
    QList<QPushButton *> pushButtons;
    for (const QString &label : buttons)
        pushButtons << box.addButton(label, QMessageBox::ActionRole);
    // value() gives null for an index outside the buttons instead of failing.
    box.setDefaultButton(pushButtons.value(defaultButton));
    box.setEscapeButton(pushButtons.value(escapeButton));
    box.exec();
    // A box closed without any Escape button may report no clicked button; indexOf then gives -1
    // and the escape index is returned. E.g. buttons {Ja, Nein} with escape 1, closed: 1.
    const int chosen = int(pushButtons.indexOf(box.clickedButton()));
    return chosen < 0 ? escapeButton : chosen;
}

} // namespace

void Dialogs::message(const QString &text) { showBox(Kind::Message, text); }

void Dialogs::information(const QString &text) { showBox(Kind::Information, text); }

void Dialogs::error(const QString &text) { showBox(Kind::Error, text); }

bool Dialogs::errorOkCancel(const QString &text) { return showBox(Kind::ErrorOkCancel, text); }

bool Dialogs::errorRetryEnd(const QString &text) { return showBox(Kind::ErrorRetryEnd, text); }

Dialogs::Answer Dialogs::question(const QString &text, const QString &caption)
{
    if (seams::recording()) {
        shownBoxes().append({Kind::Question, text, caption});
        if (queuedQuestionAnswers().empty())
            return Answer::Cancel;
        const Answer answer = queuedQuestionAnswers().front();
        queuedQuestionAnswers().pop_front();
        return answer;
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    // Buttons are placed by role; closing the box counts as Abbrechen, the Escape button, so only
    // Ja or Nein gives another answer.
    QPushButton *yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    return box.clickedButton() == no ? Answer::No : Answer::Cancel;
}

bool Dialogs::askYesNo(const QString &text, const QString &caption)
{
    if (seams::recording()) {
        shownBoxes().append({Kind::YesNo, text, caption});
        if (queuedQuestionAnswers().empty())
            return false;
        const Answer answer = queuedQuestionAnswers().front();
        queuedQuestionAnswers().pop_front();
        // Any queued answer other than Yes, Cancel included, counts as "Nein".
        return answer == Answer::Yes;
    }
    // Index 1 ("Nein") is both default and Escape; only index 0 ("Ja") returns true.
    return showChoice(text, caption, {QStringLiteral("Ja"), QStringLiteral("Nein")}, 1, 1) == 0;
}

int Dialogs::choose(const QString &text, const QString &caption, const QStringList &buttons, int defaultButton,
                    int escapeButton)
{
    if (seams::recording()) {
        shownBoxes().append({Kind::Choice, text, caption});
        // Nothing queued: the Escape index, as if the box were closed.
        if (queuedChoices().empty())
            return escapeButton;
        const int choice = queuedChoices().front();
        queuedChoices().pop_front();
        return choice;
    }
    return showChoice(text, caption, buttons, defaultButton, escapeButton);
}

QString Dialogs::askText(const QString &text, const QString &caption, const QString &initial)
{
    if (seams::recording()) {
        shownBoxes().append({Kind::TextInput, text, caption});
        if (queuedTexts().empty())
            return {};
        const QString answer = queuedTexts().front();
        queuedTexts().pop_front();
        return answer;
    }
    // An accepted empty field also returns the empty text, so it looks the same as cancelling.
    bool ok = false;
    const QString answer =
        QInputDialog::getText(QApplication::activeWindow(), caption, text, QLineEdit::Normal, initial, &ok);
    return ok ? answer : QString();
}

void Dialogs::queueText(const QString &text) { queuedTexts().push_back(text); }

const QList<Dialogs::Box> &Dialogs::shown() { return shownBoxes(); }

void Dialogs::queueAnswer(bool ok) { queuedAnswers().push_back(ok); }

void Dialogs::queueQuestionAnswer(Answer answer) { queuedQuestionAnswers().push_back(answer); }

void Dialogs::queueChoice(int button) { queuedChoices().push_back(button); }

// All four queues are emptied too, so answers left from one run are not taken by the next.
void Dialogs::clearRecords()
{
    shownBoxes().clear();
    queuedAnswers().clear();
    queuedQuestionAnswers().clear();
    queuedChoices().clear();
    queuedTexts().clear();
}

} // namespace bvt
