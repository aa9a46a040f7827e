// A character file handed over by a second start of the program opens in a character editor of
// the running program (demo installation, started offline).
#include "startup/StartTestFixture.h"

#include "characters/core/ShareCode.h"
#include "characters/gui/mCharacter.h"
#include "mainwindow/gui/mMain.h"
#include "platform/core/FileName.h"
#include "startup/core/HandOff.h"
#include "startup/core/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>

#include <fcntl.h>
#include <unistd.h>

using namespace bvt;
using bvt::test::StartTest;

namespace {

class CharacterHandOff : public StartTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so the factory set on the next line replaces the one the
        // fixture installs for character files.
        StartTest::SetUp();
        // The real editor instead of the fixture's recording factory.
        setWindowFactory(ProgramWindow::Character, [](const QString &path) { TCharacter::openFile(path); });
    }

    // Counts open character editors by scanning every top-level widget, so each check sees editors
    // however they were created, including any opened by a second hand-off.
    static QList<TCharacter *> editors()
    {
        QList<TCharacter *> found;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *editor = qobject_cast<TCharacter *>(w))
                found << editor;
        return found;
    }
};

} // namespace

TEST_F(CharacterHandOff, ASecondStartsFileOpensOnceInAnEditor)
{
    installProgram();
    const auto start = startProgram({QStringLiteral("-offline")});
    ASSERT_TRUE(start->started());
    ASSERT_NE(theWindow<TMain>(), nullptr);
    // The raw file holds a name and one list entry; after the hand-off the editor is expected to
    // show that name and exactly one named skill on the right side.
    folder.writeRaw(QStringLiteral("Krieger.fcd"), "[Char]\r\n0=Grimm\r\n[Info]\r\n0=1\r\n1=1\r\n[List]\r\n0=101\r\n");
    const QString path = folder.path(QStringLiteral("Krieger.fcd"));

    // This is the message a second start would send; the editor must exist by the time the call
    // returns, because the editors are counted immediately afterwards.
    start->ApplicationEventsMessage(handOffText(path));
    QList<TCharacter *> editorsOpen = editors();
    ASSERT_EQ(editorsOpen.size(), 1);
    TCharacter *editor = editorsOpen.first();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->FilePath, path);
    EXPECT_EQ(editor->EdName->text(), QStringLiteral("Grimm"));
    EXPECT_EQ(editor->model().list(EditorSide::Right).names(), QList<QByteArray>{"Wuchtiger Hieb"});
    EXPECT_EQ(editor->model().list(EditorSide::Left).size(), 99);
    // The main window records the open file and counts editors; both are checked again after
    // closing to show that closing undoes them.
    EXPECT_EQ(theWindow<TMain>()->OpenFiles, QStringList{path});
    EXPECT_EQ(theWindow<TMain>()->EditorCount, 1);
    // The hand-off opens the file quietly, with no dialog of any kind.
    EXPECT_TRUE(Dialogs::shown().isEmpty());

    // The same file again opens nothing new.
    start->ApplicationEventsMessage(handOffText(path));
    // Handing over a path that already has an editor reuses that editor instead of opening a
    // second one.
    EXPECT_EQ(editors().size(), 1);

    // The guarded pointer turns null only when the editor object is destroyed, which tells a real
    // close apart from merely hiding the window.
    const QPointer<TCharacter> watch(editor);
    editor->ImCloseClick();
    // Destruction after closing arrives as a deferred-delete event; flushing those events here
    // destroys the editor before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(theWindow<TMain>()->OpenFiles.isEmpty());
    EXPECT_EQ(theWindow<TMain>()->EditorCount, 0);
}

TEST_F(CharacterHandOff, AFileWhoseNameIsNotUtf8OpensWithItsContentAndNoFileBesideIt)
{
    installProgram();
    const auto start = startProgram({QStringLiteral("-offline")});
    ASSERT_TRUE(start->started());
    ASSERT_NE(theWindow<TMain>(), nullptr);
    // The path is built as raw bytes because the file name contains a byte that is not valid
    // UTF-8, so it cannot be spelled through a QString.
    const QByteArray bytes = encodeFileName(QDir(folder.path()).absolutePath()) + "/Kr\xE4mer.fcd";
    const QByteArray text = "[Char]\r\n0=Kr\xE4mer\r\n[Info]\r\n0=1\r\n1=1\r\n[List]\r\n0=101\r\n";
    // POSIX open with the byte path creates the file under exactly those bytes, bypassing Qt's
    // conversion of file names.
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
    ::close(fd);
    // The listing taken before the hand-off is compared afterwards to show that opening created no
    // second file under a converted name.
    const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);

    // The second start sends the bytes of its argument as they are.
    const char *argv[] = {"BVT.exe", bytes.constData()};
    // The argument is converted the way the program converts its command line, and handing it off
    // must turn it back into the same bytes, so the message sent below is exactly what a second
    // start would send.
    const QString argument = argumentsAsFileNames(2, argv).at(1);
    ASSERT_EQ(handOffText(handOffArgument(argument)), bytes);
    start->ApplicationEventsMessage(bytes);

    const QList<TCharacter *> editorsOpen = editors();
    ASSERT_EQ(editorsOpen.size(), 1);
    // The editor keeps the converted argument as its path, so saving would reach the byte-named
    // file and not a re-encoded one.
    EXPECT_EQ(editorsOpen.first()->FilePath, argument);
    EXPECT_EQ(editorsOpen.first()->EdName->text(), QString::fromUtf8("Krämer"));
    EXPECT_EQ(editorsOpen.first()->model().list(EditorSide::Right).names(), QList<QByteArray>{"Wuchtiger Hieb"});
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before) << "no empty file beside it";
    editorsOpen.first()->ImCloseClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Removing through the converted name deletes the byte-named file this test created.
    removeFileByName(argument);
}

TEST_F(CharacterHandOff, ABrevantAddressOpensANewUnsavedEditorFromTheCommandLineAndFromASecondStart)
{
    setWindowFactory(ProgramWindow::CharacterFromCode, [](const QString &code) {
        // Only a code that decodes to a character opens an editor; the factory itself does nothing
        // for a code that fails to decode.
        if (const std::optional<CharacterData> character = readShareCode(code).character)
            TCharacter::createFromCode(*character);
    });
    installProgram();
    CharacterData shared;
    shared.name = "Fremder";
    shared.class1 = "Krieger";
    shared.class2 = "Keine";
    shared.skills = {"Wuchtiger Hieb"};
    // The address is the scheme prefix followed directly by the share code of the character built
    // above.
    const QString address = QStringLiteral("brevant:") + makeShareCode(shared);

    // The first argument of the start.
    const auto start = startProgram({address, QStringLiteral("-offline")});
    ASSERT_TRUE(start->started());
    QList<TCharacter *> editorsOpen = editors();
    ASSERT_EQ(editorsOpen.size(), 1);
    // An editor made from a code has no file behind it and starts as modified, since its content
    // exists nowhere on disk.
    EXPECT_TRUE(editorsOpen.first()->FilePath.isEmpty());
    EXPECT_TRUE(editorsOpen.first()->Modified);
    EXPECT_EQ(editorsOpen.first()->EdName->text(), QStringLiteral("Fremder"));
    EXPECT_EQ(editorsOpen.first()->model().list(EditorSide::Right).names(), QList<QByteArray>{"Wuchtiger Hieb"});
    EXPECT_TRUE(Dialogs::shown().isEmpty());

    // A second start's address opens another editor; a hostile one is refused with the code's message.
    start->ApplicationEventsMessage(handOffText(handOffArgument(address)));
    EXPECT_EQ(editors().size(), 2);
    // Dropping the last four characters damages the code: no editor opens and the only message box
    // carries the damaged-code text.
    start->ApplicationEventsMessage(handOffText(QStringLiteral("brevant:") + makeShareCode(shared).chopped(4)));
    EXPECT_EQ(editors().size(), 2);
    EXPECT_EQ(boxTexts(), QStringList{QString::fromUtf8("Der Charakter-Code ist beschädigt oder unvollständig.")});
    for (TCharacter *editor : editors()) {
        // Clearing the modified flag lets each unsaved editor close without stopping at a question
        // about its changes.
        editor->Modified = false;
        editor->ImCloseClick();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
