// Characters are never lost or silently changed by the editor: saving onto another file asks
// first, proposed file names stay in the chosen folder, files without a character are refused by
// name, a cut file says what it lacks and asks before its first save, and unsaved editors are
// journaled and restored after the program ended without closing them.
#include "EditorFixture.h"

#include "characters/core/CharacterFolder.h"
#include "characters/core/CharacterJournal.h"
#include "characters/gui/JournalRestore.h"
#include "app/core/RecentFiles.h"
#include "platform/core/FileIdentity.h"
#include "platform/gui/PictureControl.h"
#include "startup/helpers/ProcessTools.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <map>

using namespace bvt;
using bvt::test::CharacterWindowTest;
using bvt::test::waitUntil;

namespace {

// How long a change may take to reach the journal.
constexpr int kJournalWaitMs = 2500;

// Helpers for reading stored characters, finding the open editors and simulating a crash that
// leaves the journal behind.
class CharacterSafety : public CharacterWindowTest {
protected:
    CharacterData stored(const QString &path) const { return readCharacterFile(path).data; }
    // A file that cannot be opened reads as empty bytes, so comparing a missing file with a
    // non-empty snapshot fails.
    QByteArray bytesOf(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Counts only visible top-level character editors, so widgets that are hidden or already
    // deleted do not count as open.
    static QList<TCharacter *> editors()
    {
        QList<TCharacter *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *editor = qobject_cast<TCharacter *>(w); editor && editor->isVisible())
                found << editor;
        return found;
    }
    // Returns the first visible editor whose name field matches exactly, or nullptr when none
    // does.
    static TCharacter *editorNamed(const QString &name)
    {
        for (TCharacter *editor : editors())
            if (editor->EdName->text() == name)
                return editor;
        return nullptr;
    }

    // Sorted by name, so two calls return the same order when the folder has not changed.
    static QStringList journalFiles()
    {
        return QDir(journalFolder()).entryList({QStringLiteral("editor-*.ini")}, QDir::Files, QDir::Name);
    }
    // What a crash leaves: the journal as it is now, while the editors are discarded without a word.
    void crash()
    {
        // The journal is copied before the editors go, because discarding an editor removes its
        // entry.
        std::map<QString, QByteArray> left;
        for (const QString &name : journalFiles())
            left[name] = bytesOf(journalFolder() + name);
        for (TCharacter *editor : editors())
            delete editor;
        // Deferred deletions are flushed so that cleanup scheduled with deleteLater has run before
        // the journal is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Proves that whatever is restored later can only come from the copies written back below,
        // not from entries that survived.
        ASSERT_TRUE(journalFiles().isEmpty()) << "discarded editors keep their entries";
        for (const auto &[name, bytes] : left)
            folder.writeRaw(QDir(folder.path()).relativeFilePath(journalFolder() + name), bytes);
        // Resets the main window's open-file list and editor count, as a fresh start would have
        // them.
        main->OpenFiles.clear();
        main->EditorCount = 0;
    }
};

} // namespace

// ---- asking before replacing ----------------------------------------------------------------

TEST_F(CharacterSafety, SavingANewCharacterOntoAnExistingFileAsksAndNoShowsTheDialogAgain)
{
    // The existing file holds a different name, so the question can be checked for quoting the
    // character it would overwrite.
    writeCharacter(QStringLiteral("Aldric.fcd"), "[Char]\n0=Aldric der Zweite\n[Info]\n1=1\n[List]\n0=103\n");
    const QByteArray before = bytesOf(file(QStringLiteral("Aldric.fcd")));
    TCharacter *editor = newEditor("Aldric", "Magier", "Keine");

    // Ctrl+S of a new character: the dialog, the existing file chosen, "Nein", then cancelled.
    FileDialogs::queueFileName(file(QStringLiteral("Aldric")));
    Dialogs::queueQuestionAnswer(Dialogs::Answer::No);
    // Triggers the editor's Ctrl+S action, the same path as the keyboard shortcut.
    test::actionForKey(editor, QKeySequence(Qt::CTRL | Qt::Key_S))->trigger();

    const QStringList questions = boxTexts(Dialogs::Kind::YesNo);
    ASSERT_EQ(questions.size(), 1);
    // The chosen name "Aldric" had no extension, yet the question names "Aldric.fcd", so the
    // extension is added before the existence check.
    EXPECT_TRUE(questions[0].contains(file(QStringLiteral("Aldric.fcd")))) << questions[0].toStdString();
    EXPECT_TRUE(questions[0].contains(QString::fromUtf8("„Aldric der Zweite“"))) << questions[0].toStdString();
    EXPECT_EQ(Dialogs::shown().last().caption, QStringLiteral("Datei ersetzen"));
    // After "Nein" the file dialog is requested again, proposing the existing name in that file's
    // folder; no name is queued for it, so it is cancelled and nothing is written.
    ASSERT_EQ(FileDialogs::requests().size(), 2) << "Nein does not show the dialog again";
    EXPECT_EQ(FileDialogs::requests()[1].proposedName, QStringLiteral("Aldric.fcd"));
    EXPECT_EQ(FileDialogs::requests()[1].startFolder, QFileInfo(file(QStringLiteral("Aldric.fcd"))).absolutePath());
    EXPECT_EQ(bytesOf(file(QStringLiteral("Aldric.fcd"))), before);
    // The new character stays unsaved, with no file of its own.
    EXPECT_TRUE(editor->FilePath.isEmpty());

    // "Ja" replaces it.
    seams::clearRecords();
    FileDialogs::queueFileName(file(QStringLiteral("Aldric.fcd")));
    Dialogs::queueQuestionAnswer(Dialogs::Answer::Yes);
    test::sendClick(editor->BtSave);
    EXPECT_EQ(boxTexts(Dialogs::Kind::YesNo).size(), 1);
    // The stored name is the editor's, not the one the old file held.
    EXPECT_EQ(stored(file(QStringLiteral("Aldric.fcd"))).name, QByteArray("Aldric"));
    EXPECT_EQ(editor->FilePath, file(QStringLiteral("Aldric.fcd")));

    // From now on its own file: saving and save-as onto it ask nothing.
    seams::clearRecords();
    // Once the editor owns the file, saving and save-as onto the same path show no dialog of any
    // kind.
    editor->EdName->setText(QStringLiteral("Aldric III"));
    test::sendClick(editor->BtSave);
    FileDialogs::queueFileName(file(QStringLiteral("Aldric.fcd")));
    test::sendClick(editor->BtSaveAs);
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    EXPECT_EQ(stored(file(QStringLiteral("Aldric.fcd"))).name, QByteArray("Aldric III"));
}

TEST_F(CharacterSafety, SaveAsOfALoadedCharacterOntoAnotherExistingFileAsks)
{
    writeCharacter(QStringLiteral("eins.fcd"), "[Char]\n0=Eins\n[Info]\n1=0\n");
    // Not a character at all: replacing it is asked too.
    folder.writeRaw(QStringLiteral("notiz.fcd"), "Notizen\n");
    TCharacter *editor = openEditor(file(QStringLiteral("eins.fcd")));
    // No notiz.txt exists, so the one question can only concern notiz.fcd: the chosen extension
    // gives way to .fcd.
    FileDialogs::queueFileName(file(QStringLiteral("notiz.txt")));
    test::sendClick(editor->BtSaveAs); // no answer queued: "Nein", then the dialog is cancelled
    EXPECT_EQ(boxTexts(Dialogs::Kind::YesNo).size(), 1);
    EXPECT_EQ(bytesOf(file(QStringLiteral("notiz.fcd"))), QByteArray("Notizen\n"));
    // The refused save-as leaves the editor on its own file and the main window's open-file list
    // unchanged.
    EXPECT_EQ(editor->FilePath, file(QStringLiteral("eins.fcd")));
    EXPECT_EQ(main->OpenFiles, QStringList{file(QStringLiteral("eins.fcd"))});
}

// Slashes and backslashes become '-', leading dots, tildes and spaces and trailing spaces are
// dropped, and control characters vanish. For example "../../etc/passwd" becomes
// "..-..-etc-passwd" and loses its leading dots, giving "-..-etc-passwd"; ".." alone leaves
// nothing; 300 characters are cut to 100; non-ASCII letters stay.
TEST(ProposedCharacterFileName, IsANameInTheChosenFolderOnly)
{
    const struct {
        QString name;
        QString proposed;
    } cases[] = {
        {QStringLiteral("Aldric"), QStringLiteral("Aldric")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("-..-etc-passwd")},
        {QStringLiteral("/tmp/x"), QStringLiteral("-tmp-x")},
        {QStringLiteral("a\\b"), QStringLiteral("a-b")},
        {QStringLiteral(".versteckt"), QStringLiteral("versteckt")},
        {QStringLiteral("~anna"), QStringLiteral("anna")},
        {QStringLiteral(" . ~ ..Held "), QStringLiteral("Held")},
        {QStringLiteral("Zeile\nZwei\r\tDrei\x01"), QStringLiteral("ZeileZweiDrei")},
        {QStringLiteral(".."), QString()},
        {QString(300, QLatin1Char('x')), QString(100, QLatin1Char('x'))},
        {QString::fromUtf8("Müller der Große"), QString::fromUtf8("Müller der Große")},
    };
    for (const auto &c : cases) {
        const QString proposed = proposedCharacterFileName(c.name);
        EXPECT_EQ(proposed, c.proposed) << c.name.toStdString();
        // Whatever the input, the proposal can never name another folder.
        EXPECT_FALSE(proposed.contains(QLatin1Char('/')));
    }
}

TEST_F(CharacterSafety, ANameFromAShareCodeProposesNoOtherFolder)
{
    CharacterData code;
    code.name = "../../Ordner/Held";
    code.class1 = "Magier";
    code.class2 = "Keine";
    // A character from a share code has no file yet, so its first save opens the dialog.
    TCharacter *editor = TCharacter::createFromCode(code);
    test::sendClick(editor->BtSave);
    ASSERT_EQ(FileDialogs::requests().size(), 1);
    EXPECT_EQ(FileDialogs::requests()[0].proposedName, QStringLiteral("-..-Ordner-Held"));
    // With no file of its own the dialog starts in the home folder, and the name is cleaned as in
    // the table above.
    EXPECT_EQ(FileDialogs::requests()[0].startFolder, QDir::homePath());
}

// ---- files without a character, files cut short ---------------------------------------------

TEST_F(CharacterSafety, AFileWithoutACharacterIsRefusedByNameAndLeavesNoTrace)
{
    writeCharacter(QStringLiteral("alt.fcd"), "[Char]\n0=Alt\n[Info]\n1=0\n");
    openEditor(file(QStringLiteral("alt.fcd")))->close();
    // Opening and closing a real character leaves one recent entry as the baseline the refusal
    // must not change.
    const QStringList recent = readRecentFiles();
    ASSERT_EQ(recent.size(), 1);
    folder.writeRaw(QStringLiteral("liste.fcd"), "Einkaufsliste\nBrot\n");
    seams::clearRecords();

    // As the main window's load command opens it.
    TCharacter::openFile(main->addOpenFile(file(QStringLiteral("liste.fcd"))));
    // Flushes deferred deletions so the refused editor is really gone before the editors are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editors().isEmpty());
    const QStringList errors = boxTexts(Dialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(file(QStringLiteral("liste.fcd")))) << errors[0].toStdString();
    // Recent files, open files and editor count are as before, and the refused file keeps its
    // bytes.
    EXPECT_EQ(readRecentFiles(), recent);
    EXPECT_TRUE(main->OpenFiles.isEmpty());
    EXPECT_EQ(main->EditorCount, 0);
    EXPECT_EQ(bytesOf(file(QStringLiteral("liste.fcd"))), QByteArray("Einkaufsliste\nBrot\n"));
}

TEST_F(CharacterSafety, ACutFileOpensWithWhatIsMissingAndItsFirstSaveAsks)
{
    // [Info] announces 5 entries while [List] holds two, so the message reports "3 von 5".
    writeCharacter(QStringLiteral("halb.fcd"), "[Char]\n0=Halb\n[Info]\n1=5\n[List]\n0=101\n1=103\n");
    const QByteArray before = bytesOf(file(QStringLiteral("halb.fcd")));
    TCharacter *editor = openEditor(file(QStringLiteral("halb.fcd")));
    const QStringList messages = boxTexts(Dialogs::Kind::Message);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("3 von 5"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(file(QStringLiteral("halb.fcd"))));

    select(editor->LiLeft, {QStringLiteral("Blitz")});
    editor->MoveRight();
    // "Nein" to the first save keeps the file byte for byte and leaves the editor marked modified.
    Dialogs::queueQuestionAnswer(Dialogs::Answer::No);
    test::sendClick(editor->BtSave);
    ASSERT_EQ(boxTexts(Dialogs::Kind::YesNo).size(), 1);
    EXPECT_TRUE(boxTexts(Dialogs::Kind::YesNo)[0].contains(QStringLiteral("3 von 5")));
    EXPECT_EQ(bytesOf(file(QStringLiteral("halb.fcd"))), before);
    EXPECT_TRUE(editor->Modified);

    Dialogs::queueQuestionAnswer(Dialogs::Answer::Yes);
    test::sendClick(editor->BtSave);
    // "Ja" writes the whole current list and clears the modified mark.
    EXPECT_EQ(stored(file(QStringLiteral("halb.fcd"))).skills, (QList<QByteArray>{"Blitz", "Feuerball", "Schlag"}));
    EXPECT_FALSE(editor->Modified);
    // Asked once: the file is whole now.
    editor->EdName->setText(QStringLiteral("Ganz"));
    test::sendClick(editor->BtSave);
    // The total stays at the two questions from before: a later save of the now whole file asks
    // nothing.
    EXPECT_EQ(boxTexts(Dialogs::Kind::YesNo).size(), 2);
    EXPECT_EQ(stored(file(QStringLiteral("halb.fcd"))).name, QByteArray("Ganz"));
}

// ---- the journal of unsaved editors ---------------------------------------------------------

TEST_F(CharacterSafety, AChangeReachesTheJournalSoonAndSavingOrClosingRemovesIt)
{
    writeCharacter(QStringLiteral("held.fcd"), "[Char]\n0=Held\n[Info]\n1=0\n");
    TCharacter *loaded = openEditor(file(QStringLiteral("held.fcd")));
    // A loaded file that nobody changed gets no journal entry within the wait.
    EXPECT_FALSE(waitUntil([] { return !journalFiles().isEmpty(); }, 1500)) << "an unchanged file is journaled";

    // The name holds a line break and trailing spaces, so the entry must keep them exactly and
    // still stay line-based.
    loaded->EdName->setText(QStringLiteral("Held\nmit Zeilen  "));
    ASSERT_TRUE(waitUntil([] { return journalFiles().size() == 1; }, kJournalWaitMs));
    std::vector<JournalEntry> entries = readJournalEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].character, loaded->currentCharacter());
    EXPECT_EQ(entries[0].filePath, file(QStringLiteral("held.fcd")));
    // No value breaks its line: every line of the entry is a header, an entry or empty.
    for (const QByteArray &line : bytesOf(journalFolder() + journalFiles()[0]).split('\n'))
        EXPECT_TRUE(line.trimmed().isEmpty() || line.startsWith('[') || line.contains('=')) << line.toStdString();

    // A character never saved is journaled from the start.
    TCharacter *fresh = newEditor("Neu", "Magier", "Keine");
    // A new editor is journaled without any change, since it has no file that could restore it.
    ASSERT_TRUE(waitUntil([] { return journalFiles().size() == 2; }, kJournalWaitMs));

    // A line break cannot be saved into the file (refused with a message); a name that can.
    loaded->EdName->setText(QStringLiteral("Held mit Zeilen"));
    // After this save only the fresh editor's entry remains.
    test::sendClick(loaded->BtSave);
    EXPECT_EQ(journalFiles().size(), 1u) << "the saved editor keeps its entry";
    // Closing with "Nein" to the save question discards the editor, and its entry goes with it.
    Dialogs::queueQuestionAnswer(Dialogs::Answer::No);
    fresh->close();
    EXPECT_TRUE(journalFiles().isEmpty()) << "the editor closed without saving keeps its entry";
}

TEST_F(CharacterSafety, EditorsLeftByACrashAreRestoredOnTheirFilesAndAChangedFileIsNamed)
{
    writeCharacter(QStringLiteral("eins.fcd"), "[Char]\n0=Eins\n[Info]\n1=0\n");
    writeCharacter(QStringLiteral("zwei.fcd"), "[Char]\n0=Zwei\n[Info]\n1=0\n");
    TCharacter *one = openEditor(file(QStringLiteral("eins.fcd")));
    TCharacter *two = openEditor(file(QStringLiteral("zwei.fcd")));
    TCharacter *fresh = newEditor("Drei", "Magier", "Keine");
    one->EdName->setText(QStringLiteral("Eins neu"));
    select(two->LiLeft, {QStringLiteral("Blitz"), QStringLiteral("Schlag")});
    two->MoveRight();
    select(fresh->LiLeft, {QStringLiteral("Heilung")});
    fresh->MoveRight();
    // The expected characters are taken before the crash, because crash() deletes the editors.
    const CharacterData expected[] = {one->currentCharacter(), two->currentCharacter(), fresh->currentCharacter()};
    ASSERT_TRUE(waitUntil([] { return journalFiles().size() == 3; }, kJournalWaitMs));
    ASSERT_NO_FATAL_FAILURE(crash());
    // Someone changes one of the files meanwhile.
    QThread::msleep(20);
    writeCharacter(QStringLiteral("zwei.fcd"), "[Char]\n0=Zwei anders\n[Info]\n1=0\n");

    // "Später": nothing opens, everything stays for the next start.
    seams::clearRecords();
    // No choice is queued, which counts as "Später": no editor opens and all three entries stay.
    offerJournalRestore();
    ASSERT_EQ(boxTexts(Dialogs::Kind::Choice).size(), 1);
    const QString question = boxTexts(Dialogs::Kind::Choice)[0];
    EXPECT_TRUE(editors().isEmpty());
    EXPECT_EQ(journalFiles().size(), 3u);
    for (const char *part : {"„Eins neu“", "„Zwei“", "„Drei“", "noch nie gespeichert", "seitdem geändert"})
        EXPECT_TRUE(question.contains(QString::fromUtf8(part))) << part << "\n" << question.toStdString();
    // Only zwei.fcd was changed on disk, so "geändert" appears once, next to that file's path.
    EXPECT_EQ(question.count(QString::fromUtf8("geändert")), 1) << question.toStdString();
    EXPECT_TRUE(question.contains(file(QStringLiteral("zwei.fcd"))));

    // "Wiederherstellen": each comes back unsaved on its file.
    Dialogs::queueChoice(0);
    // Choice 0 restores: each editor comes back with its journaled character, marked modified.
    offerJournalRestore();
    ASSERT_EQ(editors().size(), 3);
    for (const CharacterData &character : expected) {
        TCharacter *editor = editorNamed(fromAnsi(character.name));
        ASSERT_TRUE(editor) << character.name.toStdString();
        EXPECT_EQ(editor->currentCharacter(), character);
        EXPECT_TRUE(editor->Modified);
    }
    TCharacter *restoredOne = editorNamed(QStringLiteral("Eins neu"));
    TCharacter *restoredTwo = editorNamed(QStringLiteral("Zwei"));
    EXPECT_EQ(restoredOne->FilePath, file(QStringLiteral("eins.fcd")));
    EXPECT_TRUE(editorNamed(QStringLiteral("Drei"))->FilePath.isEmpty());
    // Only the two editors with files join the open-file list; the new character has none.
    EXPECT_EQ(main->OpenFiles.size(), 2);
    // The entries stay until the editors are saved or closed: a second crash loses nothing.
    EXPECT_EQ(journalFiles().size(), 3u);

    // The changed file is not replaced without a question.
    seams::clearRecords();
    // zwei.fcd changed after it was journaled, so saving asks, and "Nein" leaves the other content
    // in place.
    Dialogs::queueQuestionAnswer(Dialogs::Answer::No);
    test::sendClick(restoredTwo->BtSave);
    ASSERT_EQ(boxTexts(Dialogs::Kind::YesNo).size(), 1);
    EXPECT_TRUE(boxTexts(Dialogs::Kind::YesNo)[0].contains(file(QStringLiteral("zwei.fcd"))));
    EXPECT_EQ(stored(file(QStringLiteral("zwei.fcd"))).name, QByteArray("Zwei anders"));
    // eins.fcd is unchanged on disk, so it is saved without asking and its entry is removed,
    // leaving two.
    test::sendClick(restoredOne->BtSave);
    EXPECT_EQ(boxTexts(Dialogs::Kind::YesNo).size(), 1) << "an unchanged file asks nothing";
    EXPECT_EQ(stored(file(QStringLiteral("eins.fcd"))).name, QByteArray("Eins neu"));
    EXPECT_EQ(journalFiles().size(), 2u);
}

TEST_F(CharacterSafety, DiscardingTheJournalAsksOnceMoreAndThenDeletesIt)
{
    newEditor("Neu", "Magier", "Keine");
    ASSERT_TRUE(waitUntil([] { return journalFiles().size() == 1; }, kJournalWaitMs));
    ASSERT_NO_FATAL_FAILURE(crash());

    // Choice 2 discards, but only after a second question: "Nein" keeps the entry and "Ja" deletes
    // it. With nothing left, the next offer shows no dialog.
    Dialogs::queueChoice(2);
    Dialogs::queueQuestionAnswer(Dialogs::Answer::No);
    offerJournalRestore();
    EXPECT_EQ(journalFiles().size(), 1u);
    Dialogs::queueChoice(2);
    Dialogs::queueQuestionAnswer(Dialogs::Answer::Yes);
    offerJournalRestore();
    EXPECT_TRUE(journalFiles().isEmpty());
    EXPECT_TRUE(editors().isEmpty());
    seams::clearRecords();
    offerJournalRestore();
    EXPECT_TRUE(Dialogs::shown().isEmpty()) << "asked with nothing to restore";
}

// Values with line breaks, a section header, spaces at both ends, '=', '%' and bytes that are not
// valid UTF-8 must all read back unchanged.
TEST(JournalText, EveryValueReadsBackAndNoneBreaksItsLine)
{
    JournalEntry entry;
    entry.id = QStringLiteral("x");
    entry.filePath = QFile::decodeName("/tmp/a\nb\xFF.fcd");
    entry.fileStamp = {123, 456};
    entry.saveCaution = QString::fromUtf8("Frage\nmit Zeilen");
    entry.writtenMs = 789;
    entry.character.name = "  Held\r\n[Settings]\r\nSkin=nacht  ";
    entry.character.class1 = "";
    entry.character.class2 = "%41";
    entry.character.filters[0] = "a=b";
    entry.character.skills = {"0", " Feuerball", "None", "\t", "\xE4"};
    const QByteArray text = journalText(entry);
    // The header inside the name must not appear as raw text, where it would read as a section of
    // its own.
    EXPECT_FALSE(text.contains("[Settings]"));
    const std::optional<JournalEntry> back = journalEntryFromText(text, QStringLiteral("x"));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, entry);
    // Text that is not a journal entry gives an empty optional rather than an entry.
    EXPECT_FALSE(journalEntryFromText("Einkaufsliste\n", QStringLiteral("y")));
}
