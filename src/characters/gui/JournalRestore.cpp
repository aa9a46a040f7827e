/*
 * Registers the journal offer as a program window and asks the user what to do with unsaved
 * editors left in the journal. Restore opens one editor per entry, each guarded on its own.
 * Discard asks a second time and removes every entry only on yes; any other answer leaves the
 * journal as it is.
 */
#include "characters/gui/JournalRestore.h"

#include "characters/core/CharacterJournal.h"
#include "characters/gui/mCharacter.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "app/gui/ProgramWindows.h"

namespace bvt {

namespace {

const WindowFactoryRegistration restoreOffer(ProgramWindow::JournalRestore,
                                             [](const QString &) { offerJournalRestore(); });

const QString kCaption = QStringLiteral("Ungespeicherte Charaktere");
enum Choice { Restore, Later, Discard };

QString discardQuestion(size_t count)
{
    // One entry takes the singular wording; any other count, such as 3, gives the plural with the
    // number.
    const QString lost =
        count == 1 ? QString::fromUtf8("einem Charakter") : QString::fromUtf8("%1 Charakteren").arg(count);
    return QString::fromUtf8("Die ungespeicherten Änderungen an %1 gehen damit endgültig verloren.\n\n"
                             "Wirklich verwerfen?")
        .arg(lost);
}

} // namespace

void offerJournalRestore()
{
    const std::vector<JournalEntry> entries = readJournalEntries();
    if (entries.empty())
        return;
    // Alt and the underlined letter choose a button too.
    const QStringList buttons = {QStringLiteral("&Wiederherstellen"), QString::fromUtf8("&Später"),
                                 QStringLiteral("&Verwerfen")};
    switch (Dialogs::choose(restoreQuestionText(entries), kCaption, buttons, Restore, Later)) {
    case Restore:
        // Each entry is restored inside its own runGuarded call, so a failure on one entry does
        // not skip the entries after it.
        for (const JournalEntry &entry : entries)
            runGuarded([&entry] { TCharacter::restoreFromJournal(entry); });
        break;
    case Discard:
        if (Dialogs::askYesNo(discardQuestion(entries.size()), kCaption))
            for (const JournalEntry &entry : entries)
                removeJournalEntry(entry.id);
        break;
    // Later, or any other answer, keeps every entry for the next start.
    default:
        break;
    }
}

} // namespace bvt
