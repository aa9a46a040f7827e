// The changes window and the main window's marker with the packed demo after a demo update: the
// program folder holds the second catalogue version, the first one kept as res/skills.prev.txt.
// Both designs. With BVT_SCREENSHOT_DIR set, the windows are saved there as pictures.
#include "changes/gui/mChanges.h"

#include "Pack.h"
#include "changes/core/CatalogueChangeList.h"
#include "browsing/gui/FilterBoxes.h"
#include "characters/gui/mCharacter.h"
#include "app/core/RecentFiles.h"
#include "mainwindow/gui/mMain.h"
#include "network/core/ServicePaths.h"
#include "platform/gui/CutTextTips.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/TextCodec.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/Seams.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "presentation/gui/Skin.h"
#include "data/Catalogue.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "data/PreviousCatalogue.h"
#include "app/gui/ProgramWindows.h"
#include "support/GuiTestTools.h"
#include "support/MarkupProbe.h"
#include "support/DemoTree.h"
#include "support/ProgramFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QListWidget>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolTip>
#include <gtest/gtest.h>

namespace bvt::test {
namespace {

// The format of the character at a position of a box's text.
QTextCharFormat formatAt(QTextEdit *box, int position)
{
    // QTextCursor::charFormat gives the format of the character just before the cursor, so the
    // cursor goes one past the position to read the character at it; for the text "ab" and
    // position 0 the cursor is set to 1 and reports the format of "a".
    QTextCursor cursor(box->document());
    cursor.setPosition(position + 1);
    return cursor.charFormat();
}

// Each test runs once per design name; SetUp writes the parameter as the Skin setting, and
// saveScreenshot adds it to each picture's name.
class ChangesDemo : public ::testing::TestWithParam<const char *> {
protected:
    // Packs the demo tree twice per suite, the second call with true, into two temporary folders
    // shared by every test of both designs; the second pack runs only when the first reported
    // nothing, so packProblem holds the first failure text.
    static void SetUpTestSuite()
    {
        first = new QTemporaryDir;
        second = new QTemporaryDir;
        packProblem = packDemoTree(first->path());
        if (packProblem.isEmpty())
            packProblem = packDemoTree(second->path(), true);
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir objects removes their folders with them.
        delete first;
        delete second;
    }

    void SetUp() override
    {
        // A failed pack stops each test here, before anything is built on a half-made tree.
        ASSERT_TRUE(packProblem.isEmpty()) << packProblem.toStdString();
        createProgramFolders();
        // The program folder is dressed from the second version, so the catalogue loaded below is
        // the later one.
        ASSERT_EQ(dressFromTree(second->path(), folder), QString());
        // The first version's skill list becomes the kept previous catalogue that the marker and
        // the changes window compare against; QFile::copy refuses an existing target, so this also
        // fails if the dressed folder already had that file.
        ASSERT_TRUE(QFile::copy(first->path() + QStringLiteral("/bvt/updates/skilllist.php"),
                                folder.path(QStringLiteral("res/skills.prev.txt"))));
        // The design under test is written and flushed to the settings file before
        // LoadLanguageAndSkin is called.
        auto settings = openSettings();
        settings->WriteString("Settings", "Skin", GetParam());
        settings->UpdateFile();
        ASSERT_TRUE(LoadLanguageAndSkin());
        catalogue().LoadCatalogue();
        InstallFont(GetDesignPath() + fromAnsi(GetStyleFontFile()));
        // The opener is installed before the main window is built, and TearDown clears it only
        // after main is gone.
        TMain::setWindowOpener(&windows);
        main = std::make_unique<TMain>();
        main->show();
    }

    void TearDown() override
    {
        // Character editors opened by a test are closed first, then the changes window, while the
        // main window still exists.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *editor = qobject_cast<TCharacter *>(window))
                editor->close();
        if (theWindow<TChanges>())
            theWindow<TChanges>()->close();
        // Runs the deferred deletions queued so far, so windows scheduled with deleteLater are
        // destroyed before main is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        main.reset();
        TMain::setWindowOpener(nullptr);
    }

    // The skill numbers of the rows shown, in order.
    QStringList numbersShown() const
    {
        // Reads the change list's model row by row, so the result follows whatever filter the
        // window applies; with no row shown it is empty.
        QStringList numbers;
        const CatalogueChangeList *list = theWindow<TChanges>()->changes();
        for (int r = 0; r < list->rowCount(); ++r)
            numbers << list->data(list->index(r, CatalogueChangeList::NumberColumn)).toString();
        return numbers;
    }

    void selectNumber(const QString &number) const
    {
        // A number that is not shown gives -1 and a fatal failure; gtest's ASSERT only leaves this
        // helper, so the calling test goes on with the selection unchanged.
        const int row = int(numbersShown().indexOf(number));
        ASSERT_GE(row, 0) << number.toStdString();
        theWindow<TChanges>()->LiChanges->selectRow(row);
    }

    void saveScreenshot(QWidget *window, const QString &name) const
    {
        // Screenshots are opt-in: with the variable unset or empty, nothing is grabbed or checked.
        const QString dir = qEnvironmentVariable("BVT_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        processPendingEvents();
        // Saved as dir/name-design.png; with dir /tmp/s, name changes and the nacht design, the
        // file is /tmp/s/changes-nacht.png.
        EXPECT_TRUE(window->grab().save(dir + QLatin1Char('/') + name + QLatin1Char('-') + QLatin1String(GetParam())
                                        + QStringLiteral(".png")));
    }

    // Static, so the packed trees are made once and shared by all tests of both designs.
    static QTemporaryDir *first;
    static QTemporaryDir *second;
    static QString packProblem;

    // Members are destroyed in reverse order: main first, then windows, recording and last the
    // program folder.
    ProgramFolder folder;
    seams::RecordingScope recording;
    ProgramWindows windows;
    std::unique_ptr<TMain> main;
};

QTemporaryDir *ChangesDemo::first = nullptr;
QTemporaryDir *ChangesDemo::second = nullptr;
QString ChangesDemo::packProblem;

TEST_P(ChangesDemo, TheMarkerAnnouncesTheChangesUntilTheyAreOpened)
{
    // The kept list from SetUp makes the marker visible, and until the window is opened it shows
    // the announcement picture.
    ASSERT_TRUE(main->BtChanges->isVisible());
    EXPECT_TRUE(main->BtChanges->picturePath().endsWith(QLatin1String("button_changes_new.jpg")))
        << main->BtChanges->picturePath().toStdString();
    saveScreenshot(main.get(), QStringLiteral("main"));
    // Hovering shows the hover picture; leaving brings the announcement back.
    sendEnter(main->BtChanges);
    EXPECT_TRUE(main->BtChanges->picturePath().endsWith(QLatin1String("button_changes_on.jpg")));
    sendLeave(main->BtChanges);
    EXPECT_TRUE(main->BtChanges->picturePath().endsWith(QLatin1String("button_changes_new.jpg")));

    // Opening the window must raise no message box, switch the marker to its plain picture and
    // record that the previous catalogue was seen.
    sendClick(main->BtChanges);
    ASSERT_NE(theWindow<TChanges>(), nullptr);
    EXPECT_TRUE(Dialogs::shown().isEmpty()) << shownBoxTexts().join(' ').toStdString();
    EXPECT_TRUE(main->BtChanges->picturePath().endsWith(QLatin1String("button_changes.jpg")));
    EXPECT_TRUE(previousCatalogueSeen());

    // A second click brings the same window forward.
    const QPointer<TChanges> window = theWindow<TChanges>();
    sendClick(main->BtChanges);
    EXPECT_EQ(theWindow<TChanges>(), window.data());

    // The next start: the marker is still there, without the announcement.
    main = std::make_unique<TMain>();
    EXPECT_FALSE(main->BtChanges->isHidden());
    EXPECT_TRUE(main->BtChanges->picturePath().endsWith(QLatin1String("button_changes.jpg")));
}

TEST_P(ChangesDemo, TheWindowShowsTheDemoUpdatesChanges)
{
    sendClick(main->BtChanges);
    ASSERT_NE(theWindow<TChanges>(), nullptr);
    // Each of these picture controls must have loaded its picture from the design under test.
    for (PictureControl *control :
         {theWindow<TChanges>()->ImBackground, theWindow<TChanges>()->ImClose, theWindow<TChanges>()->ImCol[0],
          theWindow<TChanges>()->ImCol[4], theWindow<TChanges>()->BtOpen})
        EXPECT_FALSE(control->pixmap().isNull()) << control->objectName().toStdString();
    // The expected rows ascend by number, and the status counts add up to them: 1 new + 1 removed
    // + 4 changed = 6.
    EXPECT_EQ(numbersShown(), (QStringList{"101", "102", "106", "601", "1010", "1011"}));
    EXPECT_EQ(theWindow<TChanges>()->LbStatus->text(), QString::fromUtf8("Änderungen: 1 neu, 1 entfernt, 4 geändert"));
    EXPECT_EQ(theWindow<TChanges>()->LbShown->text(), QStringLiteral("6 von 6"));

    // The changed class, attribute, recharge and picture of one skill, each as earlier -> later.
    selectNumber(QStringLiteral("1010"));
    // Each row is read as label: column 1 -> column 3, the earlier and the later value; column 2
    // is not part of the text.
    QStringList rows;
    for (int r = 0; r < theWindow<TChanges>()->LiColumns->rowCount(); ++r)
        rows << theWindow<TChanges>()->LiColumns->item(r, 0)->text() + ": "
                    + theWindow<TChanges>()->LiColumns->item(r, 1)->text() + " -> "
                    + theWindow<TChanges>()->LiColumns->item(r, 3)->text();
    // Only the first two rows are fixed in order; the recharge row may be anywhere among the four,
    // and the picture row is only counted.
    EXPECT_EQ(rows.mid(0, 2), (QStringList{QString::fromUtf8("Klasse: Keine -> Mönch"),
                                           QStringLiteral("Attribut: Allgemein -> Heilgebete")}));
    EXPECT_EQ(rows.size(), 4) << rows.join(" | ").toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("Wiederaufladen: 3 -> 4"))) << rows.join(" | ").toStdString();
    EXPECT_TRUE(theWindow<TChanges>()->LbSkill->text().startsWith(QStringLiteral("Lichtfunke (Nr. 1010)")));

    // A description whose second value range changed: only that range is marked, on both sides.
    selectNumber(QStringLiteral("601"));
    // Skill 601's later text holds 4..14 where the earlier one holds 3..12; both ranges must carry
    // the changed-range background, while the unchanged 10..20 keeps only the normal range colour.
    const QString after = theWindow<TChanges>()->MeAfter->toPlainText();
    const QString before = theWindow<TChanges>()->MeBefore->toPlainText();
    ASSERT_TRUE(after.contains(QStringLiteral("4..14"))) << after.toStdString();
    ASSERT_TRUE(before.contains(QStringLiteral("3..12"))) << before.toStdString();
    // The colour constants are split into components here, so plain RGB colours are compared.
    const QColor marked(kChangedRangeBackground.red, kChangedRangeBackground.green, kChangedRangeBackground.blue);
    EXPECT_EQ(
        formatAt(theWindow<TChanges>()->MeAfter, int(after.indexOf(QStringLiteral("4..14")))).background().color(),
        marked);
    EXPECT_EQ(
        formatAt(theWindow<TChanges>()->MeBefore, int(before.indexOf(QStringLiteral("3..12")))).background().color(),
        marked);
    const QTextCharFormat kept = formatAt(theWindow<TChanges>()->MeAfter, int(after.indexOf(QStringLiteral("10..20"))));
    EXPECT_NE(kept.background().color(), marked);
    EXPECT_EQ(kept.foreground().color(), QColor(kRangeColour.red, kRangeColour.green, kRangeColour.blue));
    saveScreenshot(theWindow<TChanges>(), QStringLiteral("changes"));

    // An added skill has no earlier description.
    selectNumber(QStringLiteral("1011"));
    EXPECT_TRUE(theWindow<TChanges>()->MeBefore->toPlainText().isEmpty());
    EXPECT_FALSE(theWindow<TChanges>()->MeAfter->toPlainText().isEmpty());
    saveScreenshot(theWindow<TChanges>(), QStringLiteral("changes-added"));

    // A cell whose text is cut shows it whole as a tooltip.
    CutTextTips *tips = theWindow<TChanges>()->LiChanges->findChild<CutTextTips *>();
    ASSERT_NE(tips, nullptr);
    const QModelIndex cell = theWindow<TChanges>()->LiChanges->model()->index(0, 1);
    const QString text = cell.data().toString();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(tips->tipFor(cell), QString());
    theWindow<TChanges>()->LiChanges->setColumnWidth(1, 12);
    EXPECT_EQ(tips->tipFor(cell), text);
}

// Setting the class combo's edit text filters the rows, and LbShown counts against all six; Keine
// also finds 1010, whose class went from Keine to Mönch, so either side of a change matches.
TEST_P(ChangesDemo, TheClassFilterOfTheSkillListNarrowsTheChanges)
{
    sendClick(main->BtChanges);
    ASSERT_NE(theWindow<TChanges>(), nullptr);
    const struct {
        const char *classText;
        QStringList numbers;
    } cases[] = {
        {"Krieger", {"101", "102", "106"}},
        {"M\xC3\xB6nch", {"1010"}},
        {"Keine", {"1010"}},
        {"Druide", {}},
    };
    for (const auto &c : cases) {
        theWindow<TChanges>()->CoClass->setEditText(QString::fromUtf8(c.classText));
        EXPECT_EQ(numbersShown(), c.numbers) << c.classText;
        EXPECT_EQ(theWindow<TChanges>()->LbShown->text(), QStringLiteral("%1 von 6").arg(c.numbers.size()));
    }
    // Nothing shown: nothing described below.
    EXPECT_TRUE(theWindow<TChanges>()->LbSkill->text().isEmpty());
    EXPECT_EQ(theWindow<TChanges>()->LiColumns->rowCount(), 0);
    // The language's FilterClass text is the no-filter value and brings all six rows back.
    theWindow<TChanges>()->CoClass->setEditText(QString::fromUtf8(GetText("FilterClass")));
    EXPECT_EQ(numbersShown().size(), 6);
}

TEST_P(ChangesDemo, WithoutAKeptListThereIsNoMarker)
{
    // The kept list is removed after main was built, so showChangesMarker is called to check
    // again; with no list the marker is hidden.
    QFile::remove(folder.path(QStringLiteral("res/skills.prev.txt")));
    main->showChangesMarker();
    EXPECT_TRUE(main->BtChanges->isHidden());
}

TEST_P(ChangesDemo, AnUnreadableKeptListIsReportedAndOpensNothing)
{
    // A folder under the kept list's name makes the file unreadable: the click must report it in
    // exactly one message naming the file, and open no window.
    const QString kept = folder.path(QStringLiteral("res/skills.prev.txt"));
    QFile::remove(kept);
    QDir().mkpath(kept);
    sendClick(main->BtChanges);
    EXPECT_EQ(theWindow<TChanges>(), nullptr);
    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_TRUE(Dialogs::shown().first().text.contains(QStringLiteral("skills.prev.txt")));
}

// A character in the number form, written as the editor writes it, and noted as opened recently.
QString writeCharacter(const ProgramFolder &folder, const QString &file, const QByteArray &name,
                       const QList<QByteArray> &numbers)
{
    // Writes the number form: [Info] key 1 holds the count and [List] keys 0 to count-1 the
    // numbers; for 107 and 1001 the file gets 1=2, then 0=107 and 1=1001.
    QByteArray text =
        "[Char]\n0=" + name + "\n1=Krieger\n[Info]\n0=1\n1=" + QByteArray::number(numbers.size()) + "\n[List]\n";
    for (qsizetype k = 0; k < numbers.size(); ++k)
        text += QByteArray::number(k) + "=" + numbers[k] + "\n";
    folder.writeData(file, text);
    addRecentFile(folder.path(file));
    return folder.path(file);
}

TEST_P(ChangesDemo, ARecentCharacterWithChangedSkillsOpensWithThemMarkedUntilSaved)
{
    // 101 changed, 106 removed, 107 and 1001 untouched.
    const QString held = writeCharacter(folder, QStringLiteral("held.fcd"), "Testheld", {"107", "101", "106", "1001"});
    writeCharacter(folder, QStringLiteral("ruhig.fcd"), "Ruhig", {"107", "1001"});
    sendClick(main->BtChanges);
    ASSERT_NE(theWindow<TChanges>(), nullptr);
    ASSERT_EQ(theWindow<TChanges>()->LiCharacters->count(), 1);
    EXPECT_EQ(theWindow<TChanges>()->LiCharacters->item(0)->text(),
              QStringLiteral("Testheld (held.fcd): 106, Wuchtiger Hieb"));
    EXPECT_FALSE(theWindow<TChanges>()->BtOpen->isHidden());

    // Open starts an editor for the listed file, registered as open in main, with exactly the
    // affected skills marked.
    sendClick(theWindow<TChanges>()->BtOpen);
    TCharacter *editor = TCharacter::editorFor(held);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(main->isFileOpen(held));
    EXPECT_EQ(editor->markedSkills(), (QList<QByteArray>{"106", "Wuchtiger Hieb"}));
    QStringList marked;
    // The marks are checked again through LiRight's rows, so the shown rows and markedSkills must
    // agree.
    const QAbstractItemModel *right = editor->LiRight->model();
    for (int r = 0; r < right->rowCount(); ++r) {
        const QString name = right->index(r, 0).data().toString();
        if (editor->isMarked(toAnsi(name)))
            marked << name;
    }
    EXPECT_EQ(marked, (QStringList{"106", "Wuchtiger Hieb"}));
    saveScreenshot(editor, QStringLiteral("editor-marks"));

    // Asking again brings the same editor forward with its marks; no second editor.
    sendClick(theWindow<TChanges>()->BtOpen);
    EXPECT_EQ(TCharacter::editorFor(held), editor);
    EXPECT_EQ(main->OpenFiles.count(fileIdentity(held)), 1);
    EXPECT_TRUE(Dialogs::shown().isEmpty()) << shownBoxTexts().join(' ').toStdString();

    // Saving drops the marks.
    editor->BtSaveClick();
    EXPECT_TRUE(editor->markedSkills().isEmpty());
    EXPECT_FALSE(editor->isMarked("Wuchtiger Hieb"));
}

TEST_P(ChangesDemo, WithoutTouchedCharactersTheListSaysSo)
{
    writeCharacter(folder, QStringLiteral("ruhig.fcd"), "Ruhig", {"107", "1001"});
    sendClick(main->BtChanges);
    ASSERT_NE(theWindow<TChanges>(), nullptr);
    ASSERT_EQ(theWindow<TChanges>()->LiCharacters->count(), 1);
    // With no affected character, the one entry can be neither selected nor enabled, and Open is
    // hidden.
    EXPECT_EQ(theWindow<TChanges>()->LiCharacters->item(0)->flags(), Qt::NoItemFlags);
    EXPECT_TRUE(theWindow<TChanges>()->BtOpen->isHidden());
}

TEST_P(ChangesDemo, CatalogueTextsWithMarkupShowAsTheyAreAndReadNoFile)
{
    // Writes an 8x8 green picture and an img tag pointing at it; if a catalogue text were shown as
    // rich text, Qt would load that picture and FileReadWatch would see the read.
    QTemporaryDir probeFolder;
    ASSERT_TRUE(probeFolder.isValid());
    const QString probe = probeFolder.filePath(QStringLiteral("probe.png"));
    writePicture(probe, Qt::green, QSize(8, 8));
    const QByteArray img = "<img src=\"" + QFile::encodeName(probe) + "\">";
    // The service's new catalogue renames skill 101 and rewrites its description with markup.
    const int row = catalogue().column(Catalogue::Number).indexOfIgnoreCase("101");
    ASSERT_GE(row, 0);
    const QByteArray name = img + "<b>Hieb</b>";
    const QByteArray description = img + "<b>Neu:</b> " + catalogue().cell(Catalogue::Description, row).toByteArray();
    {
        auto skills = OpenDataIni(folder.path(QStringLiteral("res/skills.txt")));
        const QByteArray section = QByteArray::number(row);
        ASSERT_EQ(skills->ReadString(section, "5", ""), QByteArray("101"));
        skills->WriteString(section, "0", name);
        skills->WriteString(section, "6", description);
        skills->UpdateFile();
    }
    // Reloading makes the edited file the new catalogue compared with the kept one; the watch
    // starts after that, so it only sees reads caused by showing the window.
    catalogue().LoadCatalogue();
    FileReadWatch watch(probe);

    sendClick(main->BtChanges);
    TChanges *window = theWindow<TChanges>();
    ASSERT_NE(window, nullptr);
    // Showing and grabbing the window makes its labels and text boxes lay out and paint, which is
    // when rich text would load the picture.
    window->show();
    selectNumber(QStringLiteral("101"));
    processPendingEvents();
    window->grab();
    EXPECT_TRUE(window->LbSkill->text().startsWith(fromAnsi(name))) << window->LbSkill->text().toStdString();
    EXPECT_EQ(window->MeAfter->toPlainText(), fromAnsi(description));
    // Every label that is not a picture control must use the plain text format.
    for (QLabel *label : window->findChildren<QLabel *>())
        if (!qobject_cast<PictureControl *>(label)) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }

    // The name's row of the column table, and its tooltip shown.
    int nameRow = -1;
    for (int r = 0; r < window->LiColumns->rowCount(); ++r)
        if (window->LiColumns->item(r, 3)->text() == fromAnsi(name))
            nameRow = r;
    ASSERT_GE(nameRow, 0) << "the new name is not shown as a change";
    QTableWidgetItem *item = window->LiColumns->item(nameRow, 3);
    const QPoint at = window->LiColumns->visualItemRect(item).center();
    QHelpEvent help(QEvent::ToolTip, at, window->LiColumns->viewport()->mapToGlobal(at));
    QApplication::sendEvent(window->LiColumns->viewport(), &help);
    QLabel *tip = shownTip();
    ASSERT_NE(tip, nullptr);
    tip->grab();
    EXPECT_TRUE(tip->text().contains(QStringLiteral("&lt;b&gt;Hieb"))) << tip->text().toStdString();
    QToolTip::hideText();
    EXPECT_FALSE(watch.touched()) << "a catalogue text was shown as rich text";
}

// Runs every test once with the standard design and once with nacht.
INSTANTIATE_TEST_SUITE_P(Designs, ChangesDemo, ::testing::Values("standard", "nacht"));

} // namespace
} // namespace bvt::test
