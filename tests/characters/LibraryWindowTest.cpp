// The library window "Charaktere" with the packed demo after a demo update (the first catalogue
// kept as res/skills.prev.txt), on a real folder tree of 50 characters in three folders. Both
// designs. With BVT_SCREENSHOT_DIR set, the window is saved there as pictures.
#include "characters/gui/mLibrary.h"

#include "Pack.h"
#include "characters/core/CharacterFile.h"
#include "characters/core/LibraryTable.h"
#include "characters/gui/mCharacter.h"
#include "browsing/gui/NoMatchesNote.h"
#include "mainwindow/gui/mMain.h"
#include "network/core/ServicePaths.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FileDialogs.h"
#include "characters/core/ShareCode.h"
#include "platform/gui/Seams.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "presentation/gui/Skin.h"
#include "data/Catalogue.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "app/gui/ProgramWindows.h"
#include "support/GuiTestTools.h"
#include "support/DemoTree.h"
#include "support/ProgramFolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <gtest/gtest.h>

#include <unistd.h>

namespace bvt::test {
namespace {

// True when a trash info file records the original path (its Path= entry, absolute or relative
// to the mount of a trash at the top of a mount, percent-encoded).
bool trashInfoNames(const QString &infoFile, const QString &original)
{
    QFile file(infoFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first line starting with "Path=" decides the result; a file without one yields
    // false.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.startsWith("Path="))
            continue;
        // The five characters of "Path=" are cut off and the percent escapes decoded, so
        // "Held%201.fcd" becomes "Held 1.fcd".
        const QString recorded = QUrl::fromPercentEncoding(line.mid(5).trimmed());
        // An exact match covers absolute paths; the suffix match covers a trash at the top of a
        // mount, where "home/u/x.fcd" is recorded for "/home/u/x.fcd".
        return recorded == original || original.endsWith(QLatin1Char('/') + recorded);
    }
    return false;
}

// Demo classes and skills (catalogue names). Schildwall (Krieger) was renamed by the demo update.
const QByteArray kClasses[] = {"Krieger", "M\xF6nch", "Waldl\xE4ufer", "Nekromant"};
// The order matters because writeCharacters picks skills by index modulo seven; index 1 is the
// renamed skill.
const QByteArray kSkills[] = {"Wuchtiger Hieb",   "Schildwall", "Sanftes Licht", "Lichtkreis",
                              "Gezielter Schuss", "Lebensraub", "Reinigung"};
const QString kFolders[] = {QStringLiteral("PvE"), QStringLiteral("PvP"), QStringLiteral("Alt")};

// Each test runs once per design name, which SetUp writes as the Skin setting.
class LibraryWindow : public ::testing::TestWithParam<const char *> {
protected:
    // Packing runs once for the whole suite; the second tree is packed, with the extra flag, only
    // if the first succeeds, and packProblem keeps the first error text for SetUp to report in
    // every test.
    static void SetUpTestSuite()
    {
        // Heap-allocated so the packed trees live until TearDownTestSuite deletes them, which
        // removes the folders.
        first = new QTemporaryDir;
        second = new QTemporaryDir;
        packProblem = packDemoTree(first->path());
        if (packProblem.isEmpty())
            packProblem = packDemoTree(second->path(), true);
    }
    static void TearDownTestSuite()
    {
        delete first;
        delete second;
    }

    void SetUp() override
    {
        ASSERT_TRUE(packProblem.isEmpty()) << packProblem.toStdString();
        createProgramFolders();
        // An empty string from dressFromTree means the program folder was filled from the second
        // tree without a problem.
        ASSERT_EQ(dressFromTree(second->path(), folder), QString());
        // The first tree's catalogue is kept as the previous one, so the program can compare
        // catalogues; the touched-character marks tested below depend on that comparison.
        ASSERT_TRUE(QFile::copy(first->path() + QStringLiteral("/bvt/updates/skilllist.php"),
                                folder.path(QStringLiteral("res/skills.prev.txt"))));
        root = folder.path(QStringLiteral("charaktere"));
        auto settings = openSettings();
        settings->WriteString("Settings", "Skin", GetParam());
        // The folder is stored in the local 8-bit file-name encoding, and UpdateFile writes the
        // settings before LoadLanguageAndSkin reads them.
        settings->WriteString("Settings", "CharacterFolder", QFile::encodeName(root));
        settings->UpdateFile();
        ASSERT_TRUE(LoadLanguageAndSkin());
        catalogue().LoadCatalogue();
        InstallFont(GetDesignPath() + fromAnsi(GetStyleFontFile()));
        // Characters are written before the main window exists, so the library finds all 50 on its
        // first scan.
        writeCharacters();
        // The opener is set before the main window is created and cleared only after it is
        // destroyed, so every window the main window opens goes through the recorded windows.
        TMain::setWindowOpener(&windows);
        main = std::make_unique<TMain>();
        main->show();
    }

    void TearDown() override
    {
        // Editors and the library close first and their deferred deletions are flushed, so none of
        // them outlives the main window.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *editor = qobject_cast<TCharacter *>(window))
                editor->close();
        if (theWindow<TLibrary>())
            theWindow<TLibrary>()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
        TMain::setWindowOpener(nullptr);
    }

    // 50 characters, spread over three folders: character i has the class kClasses[i % 4] and the
    // skills kSkills[i % 7] and kSkills[(i + 3) % 7].
    void writeCharacters()
    {
        // Example: i = 8 gives class kClasses[0], skills kSkills[1] and kSkills[4], and the folder
        // kFolders[2]; i = 1 and i = 5 are monks carrying the renamed skill, so the expected list
        // is never empty.
        for (int i = 0; i < 50; ++i) {
            CharacterData data;
            data.name = "Held " + QByteArray::number(i);
            data.class1 = kClasses[i % 4];
            data.class2 = "Keine";
            data.skills = {kSkills[i % 7], kSkills[(i + 3) % 7]};
            sortSkillNames(data.skills);
            const QString dir = root + QLatin1Char('/') + kFolders[i % 3];
            QDir().mkpath(dir);
            writeCharacterFile(QStringLiteral("%1/held%2.fcd").arg(dir).arg(i), data);
            // The expected result of the class-and-skill search in the first test, as the names
            // the table shows.
            if (data.class1 == kClasses[1] && data.skills.contains("Schildwall"))
                monksWithShieldWall << QStringLiteral("Held %1").arg(i);
        }
    }

    TLibrary *openLibrary()
    {
        // The library is opened through the Ctrl+B shortcut as a user would open it; nullptr means
        // no action of the main window has that key.
        QAction *key = actionForKey(main.get(), QKeySequence(Qt::CTRL | Qt::Key_B));
        if (!key)
            return nullptr;
        key->trigger();
        // Pending events are processed so the library window exists before it is looked up.
        processPendingEvents();
        return theWindow<TLibrary>();
    }

    QStringList namesShown(TLibrary *library) const
    {
        QStringList names;
        // These are display texts, which can carry a leading marker such as "⚠ " or "★ "; callers
        // strip them where needed.
        for (int r = 0; r < library->table()->rowCount(); ++r)
            names << library->table()->cellText(r, LibraryTable::NameColumn);
        return names;
    }

    static QAction *action(QWidget *owner, const QKeySequence &key) { return actionForKey(owner, key); }

    // Waits (servicing events) until the condition holds or five seconds have passed.
    template <class Condition>
    static bool waitFor(Condition condition)
    {
        QDeadlineTimer deadline(5000);
        while (!condition() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // Deferred deletions are flushed on every round, so windows closed during the wait are
            // really gone when the condition is checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The condition is checked once more, so the result reflects the state at the deadline and
        // not the last check inside the loop.
        return condition();
    }

    void saveShot(QWidget *window, const QString &name) const
    {
        const QString dir = qEnvironmentVariable("BVT_SCREENSHOT_DIR");
        // Without the variable no picture is taken and the test is otherwise unchanged.
        if (dir.isEmpty())
            return;
        processPendingEvents();
        // The picture is named after the shot and the design, for example
        // bibliothek-suche-nacht.png.
        EXPECT_TRUE(window->grab().save(dir + QLatin1Char('/') + name + QLatin1Char('-') + QLatin1String(GetParam())
                                        + QStringLiteral(".png")));
    }

    static QTemporaryDir *first;
    static QTemporaryDir *second;
    static QString packProblem;

    ProgramFolder folder;
    seams::RecordingScope recording;
    ProgramWindows windows;
    std::unique_ptr<TMain> main;
    QString root;
    // Filled by writeCharacters with the expected result of the first test's search.
    QStringList monksWithShieldWall;
};

QTemporaryDir *LibraryWindow::first = nullptr;
QTemporaryDir *LibraryWindow::second = nullptr;
QString LibraryWindow::packProblem;

TEST_P(LibraryWindow, ANewUserFindsOpensDuplicatesMovesAndTrashesACharacter)
{
    TLibrary *library = openLibrary();
    ASSERT_NE(library, nullptr);
    // The label shows the number of rows shown, then the total.
    EXPECT_EQ(library->LbShown->text(), QStringLiteral("50 von 50"));
    EXPECT_EQ(library->library().folders(),
              (QStringList{QStringLiteral("Alt"), QStringLiteral("PvE"), QStringLiteral("PvP")}));

    // "All Mönch characters with Schildwall".
    library->EdSearch->setText(QString::fromUtf8("klasse:mönch schildwall"));
    ASSERT_FALSE(monksWithShieldWall.isEmpty());
    QStringList shown = namesShown(library);
    // Rows of characters touched by the catalogue change carry a warning prefix that is not part
    // of the name.
    for (QString &name : shown)
        name.remove(QString::fromUtf8("⚠ "));
    std::sort(shown.begin(), shown.end());
    std::sort(monksWithShieldWall.begin(), monksWithShieldWall.end());
    EXPECT_EQ(shown, monksWithShieldWall);
    EXPECT_EQ(library->LbShown->text(), QStringLiteral("%1 von 50").arg(monksWithShieldWall.size()));
    saveShot(library, QStringLiteral("bibliothek-suche"));

    // Enter opens it through the main window; Enter again brings the same editor forward.
    library->LiCharacters->selectRow(0);
    const QString path = library->currentEntry()->path;
    QAction *enter = action(library->LiCharacters, QKeySequence(Qt::Key_Return));
    ASSERT_NE(enter, nullptr);
    enter->trigger();
    processPendingEvents();
    // The first Enter must open an editor for the file; the second must add no visible editor,
    // which the count below checks.
    TCharacter *editor = TCharacter::editorFor(path);
    ASSERT_NE(editor, nullptr);
    enter->trigger();
    processPendingEvents();
    int editors = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        editors += qobject_cast<TCharacter *>(window) && window->isVisible() ? 1 : 0;
    EXPECT_EQ(editors, 1);
    // An open character is not put in the trash behind its editor's back.
    action(library->LiCharacters, QKeySequence(Qt::Key_Delete))->trigger();
    EXPECT_TRUE(QFileInfo::exists(path));
    editor->close();
    // The editor is closed and destroyed so the following delete and move are not held back by an
    // open editor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Duplicate: the copy lies beside it and is selected.
    action(library, QKeySequence(Qt::CTRL | Qt::Key_D))->trigger();
    // The copy lies in the same folder with " (Kopie)" added before the extension, as in held1.fcd
    // becoming held1 (Kopie).fcd.
    const QString copy = QFileInfo(path).absolutePath() + QLatin1Char('/') + QFileInfo(path).completeBaseName()
                         + QStringLiteral(" (Kopie).fcd");
    ASSERT_TRUE(QFileInfo::exists(copy));
    // The copy must be byte-for-byte equal to the original.
    EXPECT_EQ(folder.readRaw(QDir(folder.path()).relativeFilePath(copy)),
              folder.readRaw(QDir(folder.path()).relativeFilePath(path)));
    ASSERT_NE(library->currentEntry(), nullptr);
    EXPECT_EQ(library->currentEntry()->path, copy);

    // Drag it onto another folder of the folder list.
    const QString targetFolder =
        library->currentEntry()->folder() == QLatin1String("Alt") ? QStringLiteral("PvP") : QStringLiteral("Alt");
    QTreeWidgetItem *target = nullptr;
    for (QTreeWidgetItemIterator it(library->LiFolders); *it; ++it)
        if ((*it)->text(0) == targetFolder)
            target = *it;
    ASSERT_NE(target, nullptr);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(copy)});
    // The drop point is the centre of the target item, in viewport coordinates, where the events
    // are sent.
    const QPoint at = library->LiFolders->visualItemRect(target).center();
    QDragEnterEvent enterDrag(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(library->LiFolders->viewport(), &enterDrag);
    // The enter event must be accepted first, as in a real drag, or the drop would not be taken.
    EXPECT_TRUE(enterDrag.isAccepted());
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(library->LiFolders->viewport(), &drop);
    const QString moved = root + QLatin1Char('/') + targetFolder + QLatin1Char('/') + QFileInfo(copy).fileName();
    // The move may finish after the drop returns, so the test waits for the moved file to appear.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(moved); }));
    EXPECT_FALSE(QFileInfo::exists(copy));
    ASSERT_NE(library->currentEntry(), nullptr);
    EXPECT_EQ(library->currentEntry()->path, moved);

    // The trash asks first: "Nein" keeps the file.
    Dialogs::queueQuestionAnswer(Dialogs::Answer::No);
    action(library->LiCharacters, QKeySequence(Qt::Key_Delete))->trigger();
    EXPECT_TRUE(QFileInfo::exists(moved));
    ASSERT_FALSE(Dialogs::shown().isEmpty());
    EXPECT_EQ(Dialogs::shown().last().kind, Dialogs::Kind::YesNo);
    EXPECT_TRUE(Dialogs::shown().last().text.contains(QFileInfo(moved).fileName()));

    Dialogs::queueQuestionAnswer(Dialogs::Answer::Yes);
    action(library->LiCharacters, QKeySequence(Qt::Key_Delete))->trigger();
    EXPECT_FALSE(QFileInfo::exists(moved));
    // After trashing, the library no longer knows the path.
    EXPECT_EQ(library->library().indexOf(moved), -1);
    // In this machine's trash: found by the original path its info file records, since other tests
    // may trash files of the same name at the same time.
    bool inTrash = false;
    // The home trash, or the trash at the top of the file's mount where the home trash is out of reach.
    const QString top = QStorageInfo(root).rootPath();
    const QString uid = QString::number(getuid());
    for (const QString &trash :
         {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash"),
          top + QStringLiteral("/.Trash-") + uid, top + QStringLiteral("/.Trash/") + uid}) {
        QDirIterator it(trash + QStringLiteral("/info"), {QStringLiteral("*.trashinfo")}, QDir::Files);
        while (it.hasNext()) {
            const QString info = it.next();
            if (!trashInfoNames(info, moved))
                continue;
            // The trashed file carries the info file's name without its ".trashinfo" suffix.
            const QString trashed = trash + QStringLiteral("/files/") + QFileInfo(info).completeBaseName();
            // The size is compared with the original, which the copy equals byte for byte.
            inTrash = QFile(trashed).size() == QFileInfo(path).size();
            // Every matching entry is removed, so repeated runs do not fill the trash.
            QFile::remove(trashed);
            QFile::remove(info);
        }
    }
    EXPECT_TRUE(inTrash);
}

TEST_P(LibraryWindow, FilesChangedByAnotherProgramAppearAtOnce)
{
    TLibrary *library = openLibrary();
    ASSERT_NE(library, nullptr);
    const QString source = root + QStringLiteral("/PvE/held0.fcd");
    const QString added = root + QStringLiteral("/PvP/neu.fcd");
    // Real other processes change the folder while the window is open.
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {source, added}), 0);
    EXPECT_TRUE(waitFor([&] { return library->library().indexOf(added) >= 0; }));
    // The added file raises both counts from 50 to 51.
    EXPECT_TRUE(waitFor([&] { return library->LbShown->text() == QStringLiteral("51 von 51"); }))
        << library->LbShown->text().toStdString();

    ASSERT_EQ(QProcess::execute(QStringLiteral("mkdir"), {root + QStringLiteral("/Neu")}), 0);
    EXPECT_TRUE(waitFor([&] { return library->library().folders().contains(QStringLiteral("Neu")); }));

    ASSERT_EQ(QProcess::execute(QStringLiteral("rm"), {source}), 0);
    EXPECT_TRUE(waitFor([&] { return library->library().indexOf(source) < 0; }));

    // Written in place (no new file): the file's own watch sees it.
    const QString other = root + QStringLiteral("/PvP/held1.fcd");
    CharacterData renamed = readCharacterFile(other).data;
    renamed.name = "Anders genannt";
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.close();
    // The new name is written into the existing file; the wait then checks the entry's name, not
    // just its presence.
    writeCharacterFile(other, renamed);
    EXPECT_TRUE(waitFor([&] {
        const int i = library->library().indexOf(other);
        return i >= 0 && library->library().entries()[size_t(i)].name == "Anders genannt";
    }));
}

TEST_P(LibraryWindow, SortsByAnyColumnWithFavouritesPinnedAtTheTop)
{
    TLibrary *library = openLibrary();
    ASSERT_NE(library, nullptr);
    LibraryTable *table = library->table();
    // Last change, newest first, by default.
    EXPECT_EQ(table->sortColumn(), LibraryTable::ChangedColumn);
    // The default order is checked pairwise: no row may have an older change time than the row
    // below it.
    for (int r = 1; r < table->rowCount(); ++r)
        EXPECT_GE(table->entryAt(r - 1)->modified, table->entryAt(r)->modified);

    library->LiCharacters->horizontalHeader()->setSortIndicator(LibraryTable::NameColumn, Qt::AscendingOrder);
    QStringList names = namesShown(library);
    for (QString &name : names)
        name.remove(QString::fromUtf8("⚠ "));
    // Name order counts numbers by value: plain text order would put "Held 10" after "Held 1", and
    // "Held 9" after "Held 49".
    EXPECT_EQ(names.mid(0, 3),
              (QStringList{QStringLiteral("Held 0"), QStringLiteral("Held 1"), QStringLiteral("Held 2")}));
    EXPECT_EQ(names.last(), QStringLiteral("Held 49"));

    // Held 49 pinned: first, marked, and still so in a window opened later.
    library->LiCharacters->selectRow(table->rowCount() - 1);
    const QString pinned = library->currentEntry()->path;
    action(library, QKeySequence(Qt::CTRL | Qt::Key_P))->trigger();
    EXPECT_EQ(table->entryAt(0)->path, pinned);
    EXPECT_TRUE(table->cellText(0, LibraryTable::NameColumn).startsWith(QString::fromUtf8("★ ")));
    // Closing and reopening shows that the pin is kept beyond the window.
    library->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    library = openLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->table()->entryAt(0)->path, pinned);

    // Another column and direction leave the pinned entry first.
    library->LiCharacters->horizontalHeader()->setSortIndicator(LibraryTable::SkillsColumn, Qt::DescendingOrder);
    EXPECT_EQ(library->table()->entryAt(0)->path, pinned);
}

TEST_P(LibraryWindow, MarksTouchedCharactersAndSummarizesTheSelectedOne)
{
    // A file that holds no character, and a character with a skill of another class.
    folder.writeRaw(QStringLiteral("charaktere/Alt/notizen.fcd"), "Einkaufsliste\n");
    CharacterData mixed;
    mixed.name = "Gemischt";
    mixed.class1 = "M\xF6nch";
    mixed.class2 = "Keine";
    // Wuchtiger Hieb got another energy cost in the last change.
    mixed.skills = {"Kriegsschrei", "Lichtkreis", "Sanftes Licht", "Wuchtiger Hieb"};
    writeCharacterFile(root + QStringLiteral("/PvE/gemischt.fcd"), mixed);

    TLibrary *library = openLibrary();
    ASSERT_NE(library, nullptr);
    LibraryTable *table = library->table();
    library->EdSearch->setText(QStringLiteral("gemischt"));
    ASSERT_EQ(table->rowCount(), 1);
    library->LiCharacters->selectRow(0);
    // A skill of this character changed in the catalogue, so its row is marked and carries the
    // touched tooltip.
    EXPECT_TRUE(table->cellText(0, LibraryTable::NameColumn).startsWith(QString::fromUtf8("⚠ ")));
    EXPECT_EQ(table->data(table->index(0, 0), Qt::ToolTipRole).toString(), LibraryTable::kTouchedTip);
    const QString summary = library->MeSummary->toPlainText();
    EXPECT_TRUE(summary.contains(QString::fromUtf8("4 Fertigkeiten, davon 1 Elite"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString::fromUtf8("Nach Attribut: Stärke 1, Heilgebete 2, Schwertkunst 1")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(
        QString::fromUtf8("Nicht aus den eigenen Klassen: Kriegsschrei (Krieger), Wuchtiger Hieb (Krieger)")))
        << summary.toStdString();
    saveShot(library, QStringLiteral("bibliothek-uebersicht"));

    library->EdSearch->setText(QStringLiteral("notizen"));
    ASSERT_EQ(table->rowCount(), 1);
    // A file that is no character is flagged foreign and its name cell carries the foreign text.
    EXPECT_TRUE(table->entryAt(0)->foreign);
    EXPECT_TRUE(table->cellText(0, LibraryTable::NameColumn).contains(LibraryTable::kForeignText));
    library->LiCharacters->selectRow(0);
    action(library->LiCharacters, QKeySequence(Qt::Key_Return))->trigger();
    processPendingEvents();
    // Refused by the main window's loading rules, with a message; the file stays as it was.
    EXPECT_EQ(TCharacter::editorFor(table->entryAt(0)->path), nullptr);
    EXPECT_FALSE(shownBoxTexts().isEmpty());
    EXPECT_EQ(folder.readRaw(QStringLiteral("charaktere/Alt/notizen.fcd")), "Einkaufsliste\n");

    library->EdSearch->setText(QStringLiteral("gibtesnicht"));
    // 52 is the 50 written characters plus the two files this test added.
    EXPECT_EQ(library->LbShown->text(), QStringLiteral("0 von 52"));
    // The no-matches note appears only when no row is shown.
    EXPECT_FALSE(library->noMatches()->isHidden());
    EXPECT_EQ(library->noMatches()->text(), NoMatchesNote::kText);
    library->EdSearch->clear();
    EXPECT_TRUE(library->noMatches()->isHidden());
    library->EdSearch->clear();
    saveShot(library, QStringLiteral("bibliothek"));
}

TEST_P(LibraryWindow, RenameChangesTheFileAndTheCharacterName)
{
    TLibrary *library = openLibrary();
    ASSERT_NE(library, nullptr);
    library->EdSearch->setText(QStringLiteral("\"held 7\""));
    ASSERT_EQ(library->table()->rowCount(), 1);
    library->LiCharacters->selectRow(0);
    const QString before = library->currentEntry()->path;
    // The queued text answers the name prompt that F2 opens.
    Dialogs::queueText(QString::fromUtf8("Jörg der Zweite"));
    action(library, QKeySequence(Qt::Key_F2))->trigger();
    // The file takes the entered name and stays in its folder.
    const QString after = QFileInfo(before).absolutePath() + QString::fromUtf8("/Jörg der Zweite.fcd");
    ASSERT_TRUE(QFileInfo::exists(after));
    EXPECT_FALSE(QFileInfo::exists(before));
    // The name stored in the file is compared as raw bytes in the file's own 8-bit encoding.
    EXPECT_EQ(readCharacterFile(after).data.name, "J\xF6rg der Zweite");
    library->EdSearch->setText(QString::fromUtf8("jörg"));
    ASSERT_EQ(library->table()->rowCount(), 1);

    // A name whose file already exists (held 10 lies in the same folder as held 7) is refused
    // with a message; nothing changes.
    library->EdSearch->setText(QStringLiteral("\"held 10\""));
    ASSERT_EQ(library->table()->rowCount(), 1);
    library->LiCharacters->selectRow(0);
    const QString renamed = library->currentEntry()->path;
    ASSERT_EQ(QFileInfo(renamed).absolutePath(), QFileInfo(after).absolutePath());
    const QByteArray afterBytes = folder.readRaw(QDir(folder.path()).relativeFilePath(after));
    Dialogs::queueText(QString::fromUtf8("Jörg der Zweite"));
    action(library, QKeySequence(Qt::Key_F2))->trigger();
    EXPECT_TRUE(QFileInfo::exists(renamed));
    EXPECT_EQ(readCharacterFile(renamed).data.name, "Held 10");
    // The earlier renamed file keeps its exact bytes; the refused rename touched nothing.
    EXPECT_EQ(folder.readRaw(QDir(folder.path()).relativeFilePath(after)), afterBytes);
    ASSERT_FALSE(Dialogs::shown().isEmpty());
    EXPECT_EQ(Dialogs::shown().last().kind, Dialogs::Kind::Error);

    // New folder inside the chosen one.
    Dialogs::queueText(QStringLiteral("Neue Gruppe"));
    action(library, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N))->trigger();
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Neue Gruppe")).isDir());
    EXPECT_TRUE(library->library().folders().contains(QStringLiteral("Neue Gruppe")));
}

TEST_P(LibraryWindow, ExportsAForumPostAndAPictureInTheDesignsColours)
{
    TLibrary *library = openLibrary();
    ASSERT_NE(library, nullptr);
    library->EdSearch->setText(QStringLiteral("\"held 49\""));
    ASSERT_EQ(library->table()->rowCount(), 1);
    library->LiCharacters->selectRow(0);
    const CharacterData held = readCharacterFile(library->currentEntry()->path).data;

    library->CopyForumPost(ForumFormat::BBCode);
    // The BBCode post starts with the name in bold and carries the share code inside code tags.
    const QString bb = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(bb.startsWith(QStringLiteral("[b]Held 49[/b]"))) << bb.toStdString();
    EXPECT_TRUE(bb.contains(QStringLiteral("[code]") + makeShareCode(held) + QStringLiteral("[/code]")))
        << bb.toStdString();
    library->CopyForumPost(ForumFormat::Markdown);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("**Held 49**")));

    const QString png = folder.path(QStringLiteral("held3.png"));
    // The queued name answers the save dialog, which must propose the character's name with
    // ".png".
    FileDialogs::queueFileName(png);
    library->SavePicture();
    ASSERT_FALSE(FileDialogs::requests().isEmpty());
    EXPECT_EQ(FileDialogs::requests().last().proposedName, QStringLiteral("Held 49.png"));
    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    // Height is 64, plus 44 per skill, plus 16; Held 49 has two skills (49 % 7 = 0, 52 % 7 = 3),
    // giving 168.
    EXPECT_EQ(picture.height(), 64 + int(held.skills.size()) * 44 + 16);
    // A pixel just inside the bottom-right corner must have the design's background colour.
    EXPECT_EQ(picture.pixelColor(picture.width() - 2, picture.height() - 2), styleColor(GetStyleColor(true)));
    // The skill pictures are drawn: the first skill's place holds more than the background.
    const QImage icon = picture.copy(16, 66, 40, 40);
    int differing = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            differing += icon.pixelColor(x, y) != styleColor(GetStyleColor(true)) ? 1 : 0;
    // More than 800 of the 1600 pixels in this region must differ from the background.
    EXPECT_GT(differing, 800);
    const QString dir = qEnvironmentVariable("BVT_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QFile::copy(png, dir + QStringLiteral("/bild-") + QLatin1String(GetParam()) + QStringLiteral(".png"));
}

// Every test runs for both designs, "standard" and "nacht".
INSTANTIATE_TEST_SUITE_P(Designs, LibraryWindow, ::testing::Values("standard", "nacht"));

} // namespace
} // namespace bvt::test
