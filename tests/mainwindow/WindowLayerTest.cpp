// The window layer: picture controls, the skinned window base, the progress window, the error
// display and the seams that tests record instead of showing or opening.
#include "platform/core/FileError.h"
#include "platform/gui/Application.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FileDialogs.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/ProgressWindow.h"
#include "platform/gui/Seams.h"
#include "platform/gui/SkinnedWindow.h"
#include "support/GuiTestTools.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

using namespace bvt;

namespace {

// Fixture for the window-layer tests. Each test gets a fresh temporary folder and a recording
// scope. The tests read what the code under test asked for through Dialogs::shown(),
// FileDialogs::requests() and Desktop::records(). Members are destroyed in reverse order, so the
// recording scope ends before the temporary folder is removed.
class WindowLayer : public ::testing::Test {
protected:
    // Joins a name to the temporary folder's path with a slash, so file("gut.jpg") gives
    // "<folder>/gut.jpg". It creates no file.
    QString file(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir dir;
    seams::RecordingScope recording;
};

// Builds the local position with mapFromGlobal, so the event carries both coordinates as a real
// mouse event does. The button that caused the event is always LeftButton, while `held` gives the
// buttons still down afterwards, so a release passes NoButton. sendEvent delivers synchronously,
// so the effect is visible when this returns.
void sendMouseAt(QWidget *widget, QEvent::Type type, QPoint global, Qt::MouseButtons held)
{
    const QPointF local = widget->mapFromGlobal(QPointF(global));
    QMouseEvent event(type, local, QPointF(global), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// A 5×7 JPEG under a .jpg name loads. Each later failure must throw FileError and keep both the
// earlier path and its 5×7 pixmap.
TEST_F(WindowLayer, APictureLoadsOnlyWhatItsExtensionCanDecode)
{
    PictureControl picture;
    test::writePicture(file(QStringLiteral("gut.jpg")), Qt::red, QSize(5, 7));
    picture.loadPicture(file(QStringLiteral("gut.jpg")));
    EXPECT_EQ(picture.pixmap().size(), QSize(5, 7));

    // Written under a .jpg name and then renamed, so its extension no longer names the format its
    // bytes were written in.
    test::writePicture(file(QStringLiteral("falsch.jpg")));
    QFile::rename(file(QStringLiteral("falsch.jpg")), file(QStringLiteral("falsch.png")));
    QFile broken(file(QStringLiteral("kaputt.jpg")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("kein Bild");
    broken.close();
    // The three failures are a file that does not exist, text bytes under a .jpg name, and the
    // renamed picture.
    for (const char *name : {"fehlt.jpg", "kaputt.jpg", "falsch.png"}) {
        EXPECT_THROW(picture.loadPicture(file(QLatin1String(name))), FileError) << name;
        EXPECT_EQ(picture.picturePath(), file(QStringLiteral("gut.jpg"))) << "the old picture stays";
        EXPECT_EQ(picture.pixmap().size(), QSize(5, 7));
    }
}

// pressed fires for any button. sendClick's left press and the right press make 2, while the right
// press alone adds no click, so clicks stays at 1.
TEST_F(WindowLayer, APictureButtonReportsClicksAndTheMouseOnlyWhileEnabled)
{
    PictureControl button(nullptr, QStringLiteral("BtTest"), QRect(0, 0, 30, 20));
    int clicks = 0, presses = 0, enters = 0, leaves = 0;
    QObject::connect(&button, &PictureControl::clicked, [&] { ++clicks; });
    QObject::connect(&button, &PictureControl::pressed, [&] { ++presses; });
    QObject::connect(&button, &PictureControl::mouseEntered, [&] { ++enters; });
    QObject::connect(&button, &PictureControl::mouseLeft, [&] { ++leaves; });
    test::sendClick(&button);
    test::sendPress(&button, Qt::RightButton);
    test::sendEnter(&button);
    test::sendLeave(&button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(presses, 2) << "any button presses";
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);

    // Once the control is disabled, none of the four signals fires, and the counts stay at 1, 2, 1
    // and 1.
    button.setEnabled(false);
    test::sendClick(&button);
    test::sendEnter(&button);
    test::sendLeave(&button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(leaves, 1);
}

// The press at (5,5) lies inside the 30×20 rectangle and the release at (50,5) lies outside it, so
// clicked must not fire.
TEST_F(WindowLayer, AReleaseOutsideTheButtonIsNoClick)
{
    PictureControl button(nullptr, QStringLiteral("BtTest"), QRect(0, 0, 30, 20));
    int clicks = 0;
    QObject::connect(&button, &PictureControl::clicked, [&] { ++clicks; });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 5), QPointF(50, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &press);
    QCoreApplication::sendEvent(&button, &release);
    EXPECT_EQ(clicks, 0);
}

TEST_F(WindowLayer, TheErrorDisplayShowsWhatAClickHandlerThrowsAndTheProgramGoesOn)
{
    // The test stops here unless the running application object is an Application, because the
    // exception handling checked below goes through it.
    ASSERT_NE(dynamic_cast<Application *>(QCoreApplication::instance()), nullptr);
    PictureControl button(nullptr, QStringLiteral("BtTest"), QRect(0, 0, 30, 20));
    int calls = 0;
    // The first click throws FileError and the second throws std::runtime_error. The second click
    // still arriving shows the program carried on after the first exception. Both texts are
    // recorded as Error dialogs: FileError::text(), which contains the path, and the
    // runtime_error's message "kaputt".
    QObject::connect(&button, &PictureControl::clicked, [&] {
        ++calls;
        if (calls == 1)
            throw FileError(QStringLiteral("/x/held.fcd"), QStringLiteral("Zugriff verweigert"));
        throw std::runtime_error("kaputt");
    });
    test::sendClick(&button);
    test::sendClick(&button);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(Dialogs::shown().size(), 2);
    EXPECT_EQ(Dialogs::shown().at(0).kind, Dialogs::Kind::Error);
    EXPECT_EQ(Dialogs::shown().at(0).text,
              FileError(QStringLiteral("/x/held.fcd"), QStringLiteral("Zugriff verweigert")).text());
    EXPECT_TRUE(Dialogs::shown().at(0).text.contains(QStringLiteral("/x/held.fcd")));
    EXPECT_EQ(Dialogs::shown().at(1).text, QStringLiteral("kaputt"));
}

TEST_F(WindowLayer, RunGuardedShowsAnErrorOutsideTheEventHandlers)
{
    // runGuarded returns true when the callable returns normally, and then nothing is shown. It
    // returns false when the callable throws, and then one Error dialog carrying the exception's
    // text is recorded.
    EXPECT_TRUE(runGuarded([] {}));
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    EXPECT_FALSE(runGuarded([] { throw SystemError(QStringLiteral("Keine Kennung")); }));
    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shown().at(0).kind, Dialogs::Kind::Error);
    EXPECT_EQ(Dialogs::shown().at(0).text, QStringLiteral("Keine Kennung"));
}

TEST_F(WindowLayer, RecordedBoxesAnswerFromTheQueueThenWithOk)
{
    // The message and information boxes take no queued answer. The single queued false answers
    // "drei", and with the queue empty "vier" gets true, as OK. All four boxes are recorded in
    // call order.
    Dialogs::message(QStringLiteral("eins"));
    Dialogs::information(QStringLiteral("zwei"));
    Dialogs::queueAnswer(false);
    EXPECT_FALSE(Dialogs::errorOkCancel(QStringLiteral("drei")));
    EXPECT_TRUE(Dialogs::errorOkCancel(QStringLiteral("vier")));
    ASSERT_EQ(Dialogs::shown().size(), 4);
    EXPECT_EQ(Dialogs::shown().at(0).kind, Dialogs::Kind::Message);
    EXPECT_EQ(Dialogs::shown().at(1).kind, Dialogs::Kind::Information);
    EXPECT_EQ(Dialogs::shown().at(2).kind, Dialogs::Kind::ErrorOkCancel);
    EXPECT_EQ(Dialogs::shown().at(3).text, QStringLiteral("vier"));
}

TEST_F(WindowLayer, FileDialogsAnswerWithTheQueuedNamesThenCancel)
{
    // The queued name answers the save dialog. The queue is then empty, so the open dialog returns
    // an empty string, as Cancel does. Both requests are recorded in order with their kind.
    FileDialogs::queueFileName(QStringLiteral("/a/b.fcd"));
    EXPECT_EQ(FileDialogs::saveFile(nullptr, QStringLiteral("Charakter (*.fcd)|*.fcd"), QStringLiteral("fcd")),
              QStringLiteral("/a/b.fcd"));
    EXPECT_TRUE(
        FileDialogs::openFile(nullptr, QStringLiteral("Charakter (*.fcd)|*.fcd"), QStringLiteral("fcd")).isEmpty());
    ASSERT_EQ(FileDialogs::requests().size(), 2);
    EXPECT_EQ(FileDialogs::requests().at(0).kind, FileDialogs::Kind::Save);
    EXPECT_EQ(FileDialogs::requests().at(1).kind, FileDialogs::Kind::Open);
}

// Pipe-separated pairs of description and patterns become Qt filters. "Bilder|*.jpg;*.png" becomes
// "Bilder (*.jpg *.png)", and the pairs are joined by ";;". A description that already shows its
// pattern, as in "Charakter (*.fcd)", is not given a second one.
TEST(FileDialogFilter, VclStyleFiltersBecomeQtFilters)
{
    EXPECT_EQ(FileDialogs::qtFilter(QStringLiteral("Charakter (*.fcd)|*.fcd")), QStringLiteral("Charakter (*.fcd)"));
    EXPECT_EQ(FileDialogs::qtFilter(QStringLiteral("Bilder|*.jpg;*.png|Alle Dateien|*.*")),
              QStringLiteral("Bilder (*.jpg *.png);;Alle Dateien (*.*)"));
}

// Only http and https addresses with a host count, and the scheme is matched without regard to
// case. A file URL, a bare path, a javascript: address, a scheme with no host and the empty string
// are all refused.
TEST_F(WindowLayer, OnlyWebAddressesAreOpened)
{
    struct Case {
        const char *address;
        bool web;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8421/bvt/info.html", true},
        {"https://example.org/seite?x=1", true},
        {"HTTP://example.org/", true},
        {"file:///bin/sh", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"", false},
    };
    for (const Case &c : cases) {
        // Records are cleared for each case, so an accepted address leaves exactly one record and
        // a refused one leaves none.
        seams::clearRecords();
        EXPECT_EQ(Desktop::openWebAddress(QLatin1String(c.address)), c.web) << c.address;
        EXPECT_EQ(Desktop::records().size(), c.web ? 1 : 0) << c.address;
    }
}

TEST_F(WindowLayer, DesktopRequestsAreRecordedInOrder)
{
    // Each Desktop call appends one record in call order. Only startProgram's record is checked
    // for its argument, the program path.
    Desktop::startProgram(QStringLiteral("/p/update.exe"));
    Desktop::bringProgramToFront();
    Desktop::minimizeProgram();
    Desktop::alert(nullptr);
    Desktop::endProgram();
    const QList<Desktop::Action> expected{Desktop::Action::StartProgram, Desktop::Action::BringToFront,
                                          Desktop::Action::Minimize, Desktop::Action::Alert,
                                          Desktop::Action::EndProgram};
    EXPECT_EQ(test::desktopActions(), expected);
    EXPECT_EQ(Desktop::records().at(0).argument, QStringLiteral("/p/update.exe"));
}

TEST_F(WindowLayer, TheProgressWindowIsASmoothBarWithOneLineAndNoCancelButton)
{
    // A new window starts with the text "Bitte warten ..." and the range 0 to 100. Exactly one
    // push button exists, the cancel button.
    ProgressWindow progress;
    EXPECT_EQ(progress.text(), QStringLiteral("Bitte warten ..."));
    EXPECT_EQ(progress.bar()->minimum(), 0);
    EXPECT_EQ(progress.bar()->maximum(), 100);
    // Only a window that can be cancelled (the first start's recovery) shows its one button.
    EXPECT_EQ(progress.findChildren<QPushButton *>(), QList<QPushButton *>{progress.cancelButton()});
    EXPECT_TRUE(progress.cancelButton()->isHidden());
    progress.setCancelable(true);
    EXPECT_FALSE(progress.cancelButton()->isHidden());
    progress.setCancelable(false);
    EXPECT_TRUE(progress.cancelButton()->isHidden());
    progress.setCaption(QStringLiteral("Bitte warten"));
    progress.setText(QStringLiteral("Filtere ..."));
    progress.setPosition(38);
    EXPECT_EQ(progress.caption(), QStringLiteral("Bitte warten"));
    EXPECT_EQ(progress.text(), QStringLiteral("Filtere ..."));
    EXPECT_EQ(progress.position(), 38);
    // 140 lies above the maximum and is clamped to 100.
    progress.setPosition(140);
    EXPECT_EQ(progress.position(), 100);
    progress.show();
    EXPECT_TRUE(progress.isVisible());
    EXPECT_FALSE(progress.isModal());
    // The window is shown non-modal and centred on the primary screen's available area. A
    // Manhattan distance of up to 2 allows one pixel of rounding on each axis when a size is odd.
    const QPoint desktopCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((progress.geometry().center() - desktopCentre).manhattanLength(), 2);
    progress.hide();
    EXPECT_FALSE(progress.isVisible());
}

TEST_F(WindowLayer, ASkinnedWindowIsBorderlessOfFixedSizeAndNamedForItsPictures)
{
    // The first argument becomes objectName and the second the window title. The window is
    // frameless, and its minimum and maximum sizes are both 585×649, so it cannot be resized. A
    // background child named "ImBackground" covers all of it. WindowMagnet::of finds the window's
    // own magnet.
    SkinnedWindow window(QStringLiteral("Skills"), QStringLiteral("Brevant - Fertigkeitenliste"), QSize(585, 649));
    EXPECT_EQ(window.objectName(), QStringLiteral("Skills"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Brevant - Fertigkeitenliste"));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.minimumSize(), QSize(585, 649));
    EXPECT_EQ(window.maximumSize(), QSize(585, 649));
    EXPECT_EQ(window.background()->objectName(), QStringLiteral("ImBackground"));
    EXPECT_EQ(window.background()->geometry(), QRect(0, 0, 585, 649));
    EXPECT_EQ(WindowMagnet::of(&window), window.magnet());
}

TEST_F(WindowLayer, FurtherInstancesOfAWindowGetNumberedNames)
{
    // With no window of that name alive, the name comes back unchanged. Once "Character" exists
    // the answer is "Character_1", and with that taken too it is "Character_2". Only windows alive
    // at the time of the call count.
    EXPECT_EQ(SkinnedWindow::uniqueWindowName(QStringLiteral("Character")), QStringLiteral("Character"));
    SkinnedWindow first(QStringLiteral("Character"), {}, QSize(10, 10));
    EXPECT_EQ(SkinnedWindow::uniqueWindowName(QStringLiteral("Character")), QStringLiteral("Character_1"));
    SkinnedWindow second(QStringLiteral("Character_1"), {}, QSize(10, 10));
    EXPECT_EQ(SkinnedWindow::uniqueWindowName(QStringLiteral("Character")), QStringLiteral("Character_2"));
}

TEST_F(WindowLayer, PressingTheBackgroundDragsTheWindowWhereTheSystemCannot)
{
    // The window is placed at (200,200), grabbed at its point (150,75) and the mouse moved by
    // (60,40), so the window follows to (260,240). After the release, a further move must leave it
    // there.
    SkinnedWindow window(QStringLiteral("Names"), {}, QSize(300, 150));
    window.move(200, 200);
    window.show();
    const QPoint grab = window.mapToGlobal(QPoint(150, 75));
    sendMouseAt(window.background(), QEvent::MouseButtonPress, grab, Qt::LeftButton);
    sendMouseAt(window.background(), QEvent::MouseMove, grab + QPoint(60, 40), Qt::LeftButton);
    EXPECT_EQ(window.pos(), QPoint(260, 240));
    sendMouseAt(window.background(), QEvent::MouseButtonRelease, grab + QPoint(60, 40), Qt::NoButton);
    sendMouseAt(window.background(), QEvent::MouseMove, grab + QPoint(90, 90), Qt::NoButton);
    EXPECT_EQ(window.pos(), QPoint(260, 240)) << "the drag ends with the release";
}

TEST_F(WindowLayer, WindowsOpenDirectlyBelowTheMainWindow)
{
    // The left edge is kept, and the top becomes the main window's bottom: 40 + 150 = 190.
    EXPECT_EQ(SkinnedWindow::positionBelow(QRect(30, 40, 400, 150)), QPoint(30, 190));
    SkinnedWindow main(QStringLiteral("Main"), {}, QSize(400, 150), WindowMagnet::Glue::On);
    main.move(30, 40);
    main.show();
    // Registering the main window lets placeBelowMainWindow find it. It is unregistered at the end
    // because `main` is a stack object, and otherwise a dangling pointer would outlive it.
    WindowMagnet::setMainWindow(&main);
    SkinnedWindow names(QStringLiteral("Names"), {}, QSize(300, 150));
    names.placeBelowMainWindow();
    EXPECT_EQ(names.pos(), QPoint(30, 190));
    WindowMagnet::setMainWindow(nullptr);
}

TEST(WindowPlacement, BesideTheMainWindowWhereItFitsOnTheWorkArea)
{
    // The cases show the order of choice. Below the main window comes first: with a top of 150 and
    // a height of 618 the bottom is 768, which fits, while a height of 619 does not and the window
    // goes to the right instead. Left of the main window (966 − 577 = 389) and above it (618 − 241
    // = 377) are chosen when those are the sides that fit. When nothing fits the window goes
    // below.
    const QRect screen(0, 0, 1366, 768);
    const QRect atTopLeft(0, 0, 400, 150);
    const struct {
        const char *what;
        QRect main;
        QSize size;
        QRect workArea;
        QPoint expected;
    } cases[] = {
        {"room below", atTopLeft, QSize(345, 241), screen, QPoint(0, 150)},
        {"exactly the room below", atTopLeft, QSize(577, 618), screen, QPoint(0, 150)},
        {"one pixel too tall below: right of it", atTopLeft, QSize(577, 619), screen, QPoint(400, 0)},
        {"a panel takes the bottom of the screen", atTopLeft, QSize(300, 150), QRect(0, 0, 1280, 290), QPoint(400, 0)},
        {"fits nowhere: below", atTopLeft, QSize(577, 649), QRect(0, 0, 800, 600), QPoint(0, 150)},
        {"main window on the right edge: left of it", QRect(966, 300, 400, 150), QSize(577, 400), screen,
         QPoint(389, 300)},
        {"main window in the bottom right corner: above it", QRect(966, 618, 400, 150), QSize(345, 241), screen,
         QPoint(966, 377)},
        {"a work area that does not start at 0", QRect(100, 40, 400, 150), QSize(577, 649), QRect(0, 40, 1366, 728),
         QPoint(500, 40)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SkinnedWindow::positionBeside(c.main, c.size, c.workArea), c.expected) << c.what;
}

TEST_F(WindowLayer, PicturesAreEnlargedSmoothlyOnAScaledScreen)
{
    // A picture of sharp one-pixel stripes, drawn at twice its size as on a screen scaled by 2.
    QImage stripes(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    ASSERT_TRUE(stripes.save(file(QStringLiteral("streifen.png"))));
    PictureControl picture(nullptr, QStringLiteral("ImLeft"), QRect(0, 0, 8, 8));
    picture.loadPicture(file(QStringLiteral("streifen.png")));

    // 16×16 device pixels at a ratio of 2 give an 8×8 logical size, so the 8×8 control is drawn at
    // twice its size.
    QImage screen(16, 16, QImage::Format_RGB32);
    screen.setDevicePixelRatio(2);
    screen.fill(Qt::red);
    picture.render(&screen);
    std::set<int> greys;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            greys.insert(qGray(screen.pixel(x, y)));
    // Smooth scaling blends neighbouring stripes, which must leave at least one grey between black
    // and white.
    EXPECT_GT(greys.size(), 2u) << "repeated pixels show only black and white";
}

namespace {

// Runs the code on the next modal dialog once it is up (the dialog's exec() is running).
void onModalDialog(const std::function<void(QWidget *)> &code)
{
    // exec() blocks the caller, so a timer polls every 10 ms from inside the dialog's own event
    // loop. The timer has no parent and deletes itself with deleteLater once it finds the dialog.
    // It is stopped first, so the code runs only once.
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, code] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            code(dialog);
        }
    });
    poll->start();
}

// Removes the '&' mnemonic markers so that "&Ja" compares as "Ja". The copy is needed because
// remove() changes the string it is called on.
QStringList texts(const QList<QAbstractButton *> &buttons)
{
    QStringList all;
    for (const QAbstractButton *button : buttons)
        all << QString(button->text()).remove(QLatin1Char('&'));
    return all;
}

} // namespace

TEST_F(WindowLayer, QtsOwnTextsAreGerman)
{
    // Sorted, so the order the box lays out its buttons in does not matter.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Frage"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QStringList buttons = texts(box.buttons());
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Ja"), QStringLiteral("Nein")}))
        << "Qt's German translations (qt6-translations-l10n) are not loaded";

    QLineEdit edit;
    // createStandardContextMenu hands the menu to the caller, and the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList actions;
    for (const QAction *action : menu->actions())
        actions << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(actions.contains(QStringLiteral("Kopieren"))) << actions.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(actions.contains(QStringLiteral("Einfügen"))) << actions.join(QLatin1Char('|')).toStdString();
}

TEST_F(WindowLayer, TheRealFileDialogsAreQtsOwnInGermanAndStartInTheGivenFolder)
{
    // The inner scope is set up before recording is turned off, so in this test the real Qt file
    // dialogs run.
    const seams::RecordingScope scope;
    seams::setRecording(false);
    const QString start = QDir::cleanPath(file(QStringLiteral("Charaktere")));
    ASSERT_TRUE(QDir().mkpath(start));
    for (const FileDialogs::Kind kind : {FileDialogs::Kind::Open, FileDialogs::Kind::Save}) {
        QString folderShown;
        QStringList buttons;
        QStringList labels;
        // These start as values that fail the checks, so if the modal widget is not a QFileDialog
        // the test fails instead of passing with nothing checked.
        bool native = true;
        onModalDialog([&](QWidget *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            if (files) {
                folderShown = QDir::cleanPath(files->directory().absolutePath());
                native = !files->testOption(QFileDialog::DontUseNativeDialog);
                if (auto *box = files->findChild<QDialogButtonBox *>())
                    buttons = texts(box->buttons());
                for (const QLabel *label : files->findChildren<QLabel *>())
                    labels << label->text().remove(QLatin1Char('&'));
            }
            // Closing the dialog makes the call below return an empty name, as Cancel does.
            dialog->close();
        });
        const QString chosen = kind == FileDialogs::Kind::Open
                                   ? FileDialogs::openFile(nullptr, QStringLiteral("Charakter (*.fcd)|*.fcd"),
                                                           QStringLiteral("fcd"), start)
                                   : FileDialogs::saveFile(nullptr, QStringLiteral("Charakter (*.fcd)|*.fcd"),
                                                           QStringLiteral("fcd"), QStringLiteral("Held"), start);
        const char *which = kind == FileDialogs::Kind::Open ? "open" : "save";
        EXPECT_TRUE(chosen.isEmpty()) << which;
        EXPECT_EQ(folderShown, start) << which;
        EXPECT_FALSE(native) << which;
        EXPECT_TRUE(buttons.contains(QStringLiteral("Abbrechen")))
            << which << ": " << buttons.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(
            buttons.contains(kind == FileDialogs::Kind::Open ? QStringLiteral("Öffnen") : QStringLiteral("Speichern")))
            << which << ": " << buttons.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(labels.contains(QStringLiteral("Dateiname:")))
            << which << ": " << labels.join(QLatin1Char('|')).toStdString();
    }
}

TEST(WindowPlacement, AWindowIsMovedInAlongTheEdgeItWouldCross)
{
    // The area's right edge is 800 and its bottom is 40 + 560 = 600. The window (0,500,577,300)
    // ends at 800, so it moves up to 600 − 300 = 300. The window (600,100,300,150) ends at 900, so
    // it moves left to 800 − 300 = 500. A window larger than the area in a direction is placed at
    // the area's start in that direction.
    const QRect area(0, 40, 800, 560);
    const struct {
        const char *what;
        QRect window;
        QPoint expected;
    } cases[] = {
        {"inside: unmoved", QRect(10, 50, 300, 150), QPoint(10, 50)},
        {"over the bottom: up", QRect(0, 500, 577, 300), QPoint(0, 300)},
        {"over the right edge: left", QRect(600, 100, 300, 150), QPoint(500, 100)},
        {"above and left of the area: in at its corner", QRect(-50, 0, 300, 150), QPoint(0, 40)},
        {"exactly the area", QRect(0, 0, 800, 560), QPoint(0, 40)},
        {"taller than the area: its top on the area's top", QRect(100, 150, 577, 649), QPoint(100, 40)},
        {"wider and taller: at the area's start", QRect(300, 300, 1200, 900), QPoint(0, 40)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SkinnedWindow::fitInside(c.window, area), c.expected) << c.what;
}

TEST(WindowPlacement, AWindowOnTheSpotOfAnOpenOneStepsAside)
{
    const QRect area(0, 0, 1366, 768);
    const QSize size(577, 400);
    // A window whose wanted top-left lies within a few pixels of an open window's top-left moves
    // by kCascadeStep right and down. The move repeats for each window already stacked there. At
    // (789,368) the window ends exactly at 1366 and 768, so any step would cross the area, and it
    // stays put.
    const int step = SkinnedWindow::kCascadeStep;
    const struct {
        const char *what;
        QPoint wanted;
        QList<QRect> open;
        QPoint expected;
    } cases[] = {
        {"nothing open there", QPoint(0, 150), {QRect(400, 0, 577, 649)}, QPoint(0, 150)},
        {"one open on the spot", QPoint(0, 150), {QRect(0, 150, 300, 150)}, QPoint(step, 150 + step)},
        {"a few pixels off is the same spot", QPoint(0, 150), {QRect(5, 148, 300, 150)}, QPoint(step, 150 + step)},
        {"two stacked",
         QPoint(0, 150),
         {QRect(0, 150, 300, 150), QRect(step, 150 + step, 300, 150)},
         QPoint(2 * step, 150 + 2 * step)},
        {"at the bottom right corner it cannot step on",
         QPoint(789, 368),
         {QRect(789, 368, 577, 400)},
         QPoint(789, 368)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SkinnedWindow::stepAside(QRect(c.wanted, size), c.open, area), c.expected) << c.what;
}
