#pragma once
// The message boxes of the system. Each call shows a modal box and waits for the answer;
// in recording mode (Seams.h) it records the box and answers from a queue instead.
#include <QList>
#include <QString>
#include <QStringList>

namespace bvt {

class Dialogs final {
public:
    enum class Kind { Message, Information, Error, ErrorOkCancel, ErrorRetryEnd, Question, YesNo, Choice, TextInput };
    enum class Answer { Yes, No, Cancel };
    struct Box {
        Kind kind;
        QString text;
        // Only the question box has a caption of its own.
        QString caption;
    };

    // A plain box with an OK button (caption: the program title).
    static void message(const QString &text);
    // An information box with an OK button.
    static void information(const QString &text);
    // An error box with an OK button.
    static void error(const QString &text);
    // An error box with OK and Cancel; true when the user chose OK.
    static bool errorOkCancel(const QString &text);
    // An error box with "Wiederholen" and "Beenden"; true when the user chose to try again.
    static bool errorRetryEnd(const QString &text);
    // A question box with the question icon and the buttons Yes, No and Cancel (Escape: Cancel).
    static Answer question(const QString &text, const QString &caption);
    // A question box with the buttons "Ja" and "Nein"; "Nein" is the default and the Escape answer,
    // for questions whose "Ja" cannot be undone. True for "Ja".
    static bool askYesNo(const QString &text, const QString &caption);
    // A question box with buttons of these texts, left to right; returns the index of the chosen one.
    // Escape (and closing the box) chooses escapeButton.
    static int choose(const QString &text, const QString &caption, const QStringList &buttons, int defaultButton,
                      int escapeButton);

    // A box that asks for one line of text, starting with initial; empty when the user cancelled.
    static QString askText(const QString &text, const QString &caption, const QString &initial);
    // Recording mode: the boxes shown, oldest first.
    static const QList<Box> &shown();
    // Recording mode: the next OK/Cancel box answers this (OK when nothing is queued); a
    // Wiederholen/Beenden box takes true as Wiederholen (Beenden when nothing is queued).
    static void queueAnswer(bool ok);
    // Recording mode: the next question box answers this (Cancel when nothing is queued).
    static void queueQuestionAnswer(Answer answer);
    // Recording mode: the next Ja/Nein box answers from the question answers too (Yes: "Ja"; anything
    // else or nothing queued: "Nein"); the next choice box takes this button index (nothing queued:
    // its Escape button).
    static void queueChoice(int button);
    // Recording mode: the next text box answers this (nothing queued: cancelled).
    static void queueText(const QString &text);
    static void clearRecords();
};

} // namespace bvt
