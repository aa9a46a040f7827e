// Texts from outside reach the windows as plain text, and file names of every kind open their
// file: markup in a name reads no file and changes no letter; line breaks in a file name never
// reach bvt.ini; a name that is not UTF-8 opens the file it names.
#include "EditorFixture.h"

#include "characters/core/ShareCode.h"
#include "app/core/RecentFiles.h"
#include "platform/core/FileName.h"
#include "platform/gui/Application.h"
#include "platform/gui/CutTextTips.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/PlainText.h"
#include "app/gui/ProgramWindows.h"
#include "support/MarkupProbe.h"
#include "support/ScopedWorkingFolder.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QStringListModel>
#include <QTableView>
#include <QTimer>
#include <QToolTip>

namespace bvt::test {
namespace {

// Works with character editors and a small picture as a probe. Markup that names the probe and is
// rendered as rich text makes the program read that file, which FileReadWatch notices.
class OutsideTextTest : public CharacterWindowTest {
protected:
    void SetUp() override
    {
        CharacterWindowTest::SetUp();
        probe = folder.path(QStringLiteral("probe.png"));
        writePicture(probe, Qt::green, QSize(8, 8));
        // The probe's markup is a picture tag naming the probe, then a bold word, "fett", which
        // the message test looks for.
        markup = QStringLiteral("<img src=\"%1\"><b>fett</b>").arg(probe);
        // Window opening goes through a ProgramWindows object, and character windows open through
        // TCharacter::openFile. The factory they replace is kept for TearDown.
        TMain::setWindowOpener(&windows);
        m_factory = setWindowFactory(ProgramWindow::Character, [](const QString &path) { TCharacter::openFile(path); });
    }
    void TearDown() override
    {
        // Restores the earlier factory and opener before the base fixture tears down, in the
        // reverse order of SetUp.
        setWindowFactory(ProgramWindow::Character, m_factory);
        TMain::setWindowOpener(nullptr);
        CharacterWindowTest::TearDown();
    }
    QByteArray settingsText() const
    {
        QFile f(settingsFilePath());
        // A settings file that cannot be opened reads as empty, so the before-and-after
        // comparisons still hold when it does not exist yet.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ProgramWindows windows;
    WindowFactory m_factory;
    QString probe;
    QString markup;
};

TEST_F(OutsideTextTest, TheProbeSeesARichTextReadIt)
{
    // The check of the tests below: markup shown as rich text does read the picture.
    FileReadWatch watch(probe);
    // Nothing has read the probe before anything renders, so a later touch comes from the render.
    ASSERT_FALSE(watch.touched());
    QLabel rich;
    rich.setTextFormat(Qt::RichText);
    rich.setText(markup);
    // Painting the label loads the picture, which the watch must see.
    rich.grab();
    EXPECT_TRUE(watch.touched());
    // plainTip escapes markup for a tooltip, while a lone "<" that opens no tag stays as typed.
    EXPECT_NE(plainTip(markup), markup) << "a tooltip gets it escaped";
    EXPECT_EQ(plainTip(QStringLiteral("Feuerball (3 < 5)")), QStringLiteral("Feuerball (3 < 5)"));
}

TEST_F(OutsideTextTest, AMessageBoxShowsMarkupAsText)
{
    FileReadWatch watch(probe);
    // With recording off, the message opens a real box, which the timers below find and close.
    // Recording is turned on again once the message returns.
    seams::setRecording(false);
    QString shownText;
    Qt::TextFormat format = Qt::AutoText;
    // Whatever happens, no box stays open.
    QTimer::singleShot(5000, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *open = qobject_cast<QMessageBox *>(w))
                open->reject();
    });
    // Runs once the modal box's own event loop is up, because Dialogs::message blocks until the
    // box closes.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // Paints the box, so a rich-text label would load the picture at this point.
        box->grab();
        for (QLabel *label : box->findChildren<QLabel *>())
            if (label->text().contains(QStringLiteral("fett"))) {
                shownText = label->text();
                format = label->textFormat();
            }
        // Accepting closes the box and lets Dialogs::message return.
        box->accept();
    });
    Dialogs::message(QStringLiteral("Die Datei „%1“ gibt es nicht mehr.").arg(markup));
    seams::setRecording(true);
    EXPECT_EQ(format, Qt::PlainText);
    // The markup appears unescaped in the label, as literal text.
    EXPECT_TRUE(shownText.contains(markup));
    EXPECT_FALSE(watch.touched());
}

TEST_F(OutsideTextTest, MarkupInACharacterShowsAsTextInTitleListAndTips)
{
    // The picture in the file name is given relative to the working folder, so the working folder
    // is set to the test folder, where the probe lies.
    const bvt::test::ScopedWorkingFolder inFolder(folder.path());
    ASSERT_TRUE(inFolder.changed());
    FileReadWatch watch(probe);
    // A file name cannot hold "/": the picture is named relative to the current folder.
    const QString name = QStringLiteral("<img src=probe.png><b>Held</b>.fcd");
    // This skill names the probe by its full path.
    const QByteArray skill = "<img src=\"" + probe.toUtf8() + "\"><b>Eine sehr lange unbekannte Fertigkeit</b>";
    writeCharacter(name, "[Char]\r\n0=<b>Held</b>\r\n[Info]\r\n0=1\r\n1=0\r\n[List]\r\n0=" + skill + "\r\n");
    TCharacter *editor = openEditor(file(name));
    editor->show();
    // Shows and paints the editor, so any rich text in it would load the picture here.
    processPendingEvents();
    editor->grab();
    // The name keeps its tags as plain letters.
    EXPECT_EQ(editor->EdName->text(), QStringLiteral("<b>Held</b>"));

    // The title and its tip.
    EXPECT_EQ(editor->LbTitle->textFormat(), Qt::PlainText);
    EXPECT_FALSE(editor->LbTitle->text().isEmpty());
    EXPECT_EQ(editor->LbTitle->toolTip(), plainTip(QDir::toNativeSeparators(file(name))));
    // A tooltip request at a point inside the label, sent directly, as hovering would send it.
    QHelpEvent titleHelp(QEvent::ToolTip, QPoint(2, 2), editor->LbTitle->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(editor->LbTitle, &titleHelp);
    QLabel *tip = shownTip();
    ASSERT_NE(tip, nullptr);
    tip->grab();
    // The tip is escaped, so the tag arrives as visible text.
    EXPECT_TRUE(tip->text().contains(QStringLiteral("&lt;img"))) << tip->text().toStdString();

    // The right list shows the skill's text as it is.
    QListView *list = editor->LiRight;
    ASSERT_EQ(list->model()->rowCount(), 1);
    // The row's text equals the skill's bytes converted by fromAnsi, tags and all.
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), fromAnsi(skill));

    // A cell whose text is cut shows the whole text as a tip (the lists of the editor, the skill
    // list and the changes window).
    QStringListModel cells({fromAnsi(skill)});
    QTableView narrow;
    narrow.setModel(&cells);
    // A column of 80 pixels is narrower than the text, so the cell is cut.
    narrow.setColumnWidth(0, 80);
    narrow.resize(200, 100);
    narrow.show();
    // Parented to the table, which owns and deletes it.
    auto *cutTips = new CutTextTips(&narrow);
    const QRect cell = narrow.visualRect(cells.index(0, 0));
    // tipFor gives the whole text only for a cut cell, so this line guards the setup.
    ASSERT_EQ(cutTips->tipFor(cells.index(0, 0)), fromAnsi(skill)) << "the cell is cut";
    // Hides any earlier tip and lets it go, so shownTip finds the tip asked for next.
    QToolTip::hideText();
    processPendingEvents();
    QHelpEvent cellHelp(QEvent::ToolTip, cell.center(), narrow.viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(narrow.viewport(), &cellHelp);
    tip = shownTip();
    ASSERT_NE(tip, nullptr);
    tip->grab();
    EXPECT_TRUE(tip->text().contains(QStringLiteral("&lt;b&gt;Eine sehr lange"))) << tip->text().toStdString();
    QToolTip::hideText();

    // The status labels of both sides.
    for (QLabel *label : editor->findChildren<QLabel *>()) {
        // Picture controls and Qt's own tooltip label are left out. Every other label of the
        // editor must use plain text.
        if (!qobject_cast<PictureControl *>(label) && !label->inherits("QTipLabel")) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText)
                << label->parent()->metaObject()->className() << ": " << label->text().toStdString();
        }
    }

    // The recent list's entry and its tip.
    addRecentFile(file(name));
    // Held in a unique_ptr, so the menu is deleted at the end of the test.
    std::unique_ptr<QMenu> menu(main->createContextMenu());
    auto *entry = menu->findChild<QAction *>(QStringLiteral("Recent0"));
    ASSERT_NE(entry, nullptr);
    // The entry's tip is the escaped native form of the stored path.
    EXPECT_EQ(entry->toolTip(), plainTip(QDir::toNativeSeparators(readRecentFiles().value(0))));
    EXPECT_TRUE(entry->toolTip().contains(QStringLiteral("&lt;img src=probe.png&gt;")))
        << entry->toolTip().toStdString();
    menu->grab();
    // Over the whole test, nothing read the probe.
    EXPECT_FALSE(watch.touched());
}

TEST_F(OutsideTextTest, AFileNamedWithLineBreaksOpensAndBvtIniGainsNothing)
{
    // If written as is into the settings INI, this name's line breaks would add a Skin line and a
    // Recent entry there.
    const QString name = QStringLiteral("x\r\n[Settings]\r\nSkin=nacht\r\n[Recent]\r\n0=evil.fcd");
    writeCharacter(name, "[Char]\r\n0=Umbruch\r\n[Info]\r\n0=1\r\n1=1\r\n[List]\r\n0=101\r\n");
    const QString path = file(name);
    // A known entry goes in first, so the list's content after the open can be checked.
    addRecentFile(file(QStringLiteral("vorher.fcd")));
    const QByteArray before = settingsText();

    ASSERT_TRUE(main->openCharacterFile(path));
    TCharacter *editor = nullptr;
    // The last top-level editor found is the one just opened.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *e = qobject_cast<TCharacter *>(w))
            editor = e;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->EdName->text(), QStringLiteral("Umbruch"));
    editor->EdName->setText(QStringLiteral("Umbruch Zwei"));
    // Saves through the button's handler, as a click would.
    editor->BtSaveClick();
    EXPECT_TRUE(shownBoxTexts().isEmpty()) << shownBoxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(readCharacterFile(path).data.name, QByteArray("Umbruch Zwei"));

    const QByteArray after = settingsText();
    EXPECT_FALSE(after.contains("nacht")) << after.toStdString();
    EXPECT_FALSE(after.contains("evil.fcd")) << after.toStdString();
    // The settings file is byte for byte unchanged, and the recent list still holds only the
    // earlier file.
    EXPECT_EQ(after, before);
    EXPECT_EQ(readRecentFiles(), QStringList{file(QStringLiteral("vorher.fcd"))});
}

TEST_F(OutsideTextTest, AFileWhoseNameIsNotUtf8OpensFromTheRecentListAndSavesInPlace)
{
    // The folder's bytes plus a name whose 0xFC byte is not valid UTF-8.
    const QByteArray bytes = encodeFileName(QDir(folder.path()).absolutePath()) + "/M\xFCller.fcd";
    const QByteArray text = "[Char]\r\n0=M\xFCller\r\n[Info]\r\n0=1\r\n1=1\r\n[List]\r\n0=102\r\n";
    // A raw POSIX open takes the bytes as they are, so the file on disk has exactly this name.
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
    ::close(fd);
    // decodeFileName maps the bytes to a QString that encodes back to the same bytes.
    const QString path = decodeFileName(bytes);
    addRecentFile(path);
    // Compared as hex so that a failure shows the bytes.
    ASSERT_EQ(encodeFileName(readRecentFiles().value(0)).toHex().toStdString(), bytes.toHex().toStdString());
    const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);

    main->OpenRecentFile(path);
    TCharacter *editor = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *e = qobject_cast<TCharacter *>(w))
            editor = e;
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(shownBoxTexts().isEmpty()) << shownBoxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(editor->FilePath, path);
    // The name stored inside the file shows as Müller, while the title below marks the byte of the
    // file name it cannot spell.
    EXPECT_EQ(editor->EdName->text(), QString::fromUtf8("Müller"));
    EXPECT_EQ(editor->model().list(EditorSide::Right).names(), QList<QByteArray>{"Heilung"});
    // The title shows the name with the byte it cannot spell marked.
    EXPECT_TRUE(editor->LbTitle->text().contains(QChar(0xFFFD))) << editor->LbTitle->text().toStdString();

    editor->EdName->setText(QStringLiteral("Mueller"));
    editor->BtSaveClick();
    // The save wrote into the file that was opened, found again by the same path.
    EXPECT_EQ(readCharacterFile(path).data.name, QByteArray("Mueller"));
    // There is no second file and no leftover beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before) << "no file beside it";
    removeFileByName(path);
}

TEST_F(OutsideTextTest, ACharacterThatCannotTravelAsACodeSaysSo)
{
    // A name one byte over the share-text limit.
    TCharacter *editor = newEditor(QByteArray(kMaxShareText + 1, 'A'));
    editor->show();
    // A known clipboard text shows whether the copy touched the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    editor->CopyShareCode();
    EXPECT_EQ(shownBoxTexts(), QStringList{QString::fromUtf8("Der Charakter kann nicht als Code weitergegeben werden: "
                                                             "Ein Text ist länger als 4096 Bytes.")});
    // The copy was refused, so the clipboard keeps its earlier text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));

    // The box as the user sees it.
    if (const QString dir = qEnvironmentVariable("BVT_SCREENSHOT_DIR"); !dir.isEmpty()) {
        // Runs only with BVT_SCREENSHOT_DIR set. It rebuilds the refusal box with the recorded
        // text as plain text and saves screenshots, and only the box's save is checked.
        QMessageBox box(QMessageBox::NoIcon, Desktop::programTitle(), shownBoxTexts().value(0), QMessageBox::Ok,
                        editor);
        box.setTextFormat(Qt::PlainText);
        box.show();
        processPendingEvents();
        EXPECT_TRUE(box.grab().save(dir + QStringLiteral("/code-refused.png")));
        editor->grab().save(dir + QStringLiteral("/code-refused-editor.png"));
    }
}

} // namespace
} // namespace bvt::test
