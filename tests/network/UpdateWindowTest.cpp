// The updater window before a run: its controls, the decision whether an update is due as the
// window shows it, the information-page setting, closing, and the transfer and speed displays.
#include "UpdateFixture.h"

#include "network/core/HttpClient.h"
#include "platform/gui/PictureControl.h"
#include "platform/gui/SkinnedWindow.h"
#include "app/gui/ProgramWindows.h"
#include "support/GuiTestTools.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <climits>

using namespace bvt;

namespace {

// Fixture adding helpers that remove skill pictures from the installed set and read or write the
// Web/Show setting; tests that loop reset `updates` after each case so the next openUpdates builds
// a new window.
class UpdateWindow : public test::UpdateFixture {
protected:
    // The names of the first n different skill pictures of the catalogue.
    QStringList pictureNames(int n) const
    {
        QStringList names;
        // Rows are walked in order until n distinct names are collected or the rows run out, so a
        // catalogue with fewer distinct pictures gives a shorter list, and n of 0 gives an empty
        // one.
        for (int r = 0; r < catalogue().rowCount() && names.size() < n; ++r) {
            const QString name = fromAnsi(catalogue().cell(Catalogue::Picture, r));
            if (!names.contains(name))
                names << name;
        }
        return names;
    }

    void removePictures(int n) const
    {
        // A failed removal fails the test and names the picture; n of 0 removes nothing, which the
        // decision cases use for a complete set.
        for (const QString &name : pictureNames(n))
            ASSERT_TRUE(QFile::remove(folder.path(QStringLiteral("gfx/skills/") + name))) << name.toStdString();
    }

    void writeShow(const QByteArray &value) const
    {
        auto settings = openSettings();
        settings->WriteString("Web", "Show", value);
        // Flushes the written value to the settings file, so a window opened afterwards reads it.
        settings->UpdateFile();
    }

    // The "(none)" default tells a missing Show key apart from any stored value, which the
    // information-page cases check after opening.
    QByteArray storedShow() const { return openSettings()->ReadString("Web", "Show", "(none)"); }
};

} // namespace

TEST_F(UpdateWindow, ControlsSitAtTheirPlacesWithTheirFirstState)
{
    TUpdates *w = openUpdates();
    EXPECT_TRUE(Dialogs::shown().isEmpty());
    EXPECT_EQ(theWindow<TUpdates>(), w);
    bvt::test::expectSkinnedWindow(w, QStringLiteral("Updates"), QStringLiteral("Brevant - Updates"), QSize(345, 241));
    EXPECT_TRUE(w->isVisible());
    // The window opens just below the main window's frame.
    EXPECT_EQ(w->pos(), SkinnedWindow::positionBelow(mainWindow->frameGeometry()));
    // Opening sets the main window's UpdaterOpen flag; the abort test shows closing clears it
    // again.
    EXPECT_TRUE(mainWindow->UpdaterOpen);

    bvt::test::expectControlsAtTheirPlaces({
        {w->ImBackground, "ImBackground", QRect(0, 0, 345, 241)},
        {w->LbAllFiles, "LbAllFiles", QRect(16, 88, 81, 14)},
        {w->LbCount, "LbCount", QRect(104, 88, 65, 14)},
        {w->LbSpeed, "LbSpeed", QRect(176, 88, 113, 14)},
        {w->PbAllFiles, "PbAllFiles", QRect(16, 104, 313, 17)},
        {w->LbOneFile, "LbOneFile", QRect(16, 136, 89, 14)},
        {w->LbFile, "LbFile", QRect(QPoint(104, 136), w->LbFile->sizeHint())},
        {w->PbOneFile, "PbOneFile", QRect(16, 152, 313, 17)},
        {w->CbUpdateInfo, "CbUpdateInfo", QRect(16, 176, 16, 17)},
        {w->LbUpdateInfo, "LbUpdateInfo", QRect(32, 178, 297, 14)},
        {w->BtUpdate, "BtUpdate", QRect(16, 200, 153, 25)},
        {w->BtAbort, "BtAbort", QRect(176, 200, 153, 25)},
        {w->ImClose, "ImClose", QRect(320, 6, 22, 22)},
    });

    EXPECT_EQ(w->LbCount->text(), QStringLiteral("0 / 0"));
    EXPECT_EQ(w->LbSpeed->text(), QStringLiteral("(0 kbit/s)"));
    EXPECT_EQ(w->LbFile->text(), QStringLiteral("..."));
    for (QProgressBar *bar : {w->PbAllFiles, w->PbOneFile}) {
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(bar->value(), 0);
    }
    // The three captions take their text from the language table by key; the non-empty check keeps
    // an absent key, which would compare empty with empty, from passing.
    const std::pair<QLabel *, const char *> texts[] = {
        {w->LbUpdateInfo, "UpdateInformation"}, {w->LbOneFile, "CurrentFile"}, {w->LbAllFiles, "AllFiles"}};
    for (const auto &[label, key] : texts) {
        EXPECT_FALSE(label->text().isEmpty()) << key;
        EXPECT_EQ(label->text(), fromAnsi(GetText(key))) << key;
    }
    // With no Show key stored the information box starts checked.
    EXPECT_TRUE(w->CbUpdateInfo->isChecked());
    EXPECT_FALSE(w->BtUpdate->isEnabled());
    EXPECT_TRUE(w->BtAbort->isEnabled());
    EXPECT_TRUE(w->ImClose->isVisible());
    EXPECT_EQ(w->ImClose->picturePath(), designFile("button_close.jpg"));
    EXPECT_EQ(w->BtAbort->picturePath(), designFile("button_abort.jpg"));
    // HTTP read timeout of 5000 ms; the speed timer ticks every 1000 ms and already runs once the
    // window is open.
    EXPECT_EQ(w->HTTP->readTimeout(), 5000);
    EXPECT_EQ(w->TiSpeed->interval(), 1000);
    EXPECT_TRUE(w->TiSpeed->isActive());
    // UpdaterReady is set once setup ends; the work-report test shows that while it is false only
    // the speed is counted.
    EXPECT_TRUE(w->UpdaterReady);
}

TEST_F(UpdateWindow, DecisionTable)
{
    // offered is the body of the server's [Info] section; full, imag and skins are the installed
    // values put into the run state; missingPictures is how many skill pictures are removed; due
    // is the expected outcome.
    struct Case {
        const char *what;
        QByteArray offered; // Info of the version answer
        int32_t full;
        int32_t imag;
        QByteArray skins;
        int missingPictures;
        bool due;
    };
    // By these cases an update is due when a picture is missing, when the offered skin name
    // differs even only in case, or when a newer ImagVersion is offered; with FullVersion 6
    // installed against 5 offered a missing picture is not due, while at INT32_MAX on both sides
    // it is, so the comparison holds at the largest value; an empty answer against 0, 0 is not
    // due.
    const Case cases[] = {
        {"equal versions, all pictures", "FullVersion=5\nImagVersion=3\nCustomSkins=standard", 5, 3, "standard", 0,
         false},
        {"one picture missing", "FullVersion=5\nImagVersion=3\nCustomSkins=standard", 5, 3, "standard", 1, true},
        {"design set in other case", "FullVersion=5\nImagVersion=3\nCustomSkins=Standard", 5, 3, "standard", 0, true},
        {"newer picture set offered", "FullVersion=5\nImagVersion=4\nCustomSkins=standard", 5, 3, "standard", 0, true},
        {"newer program installed covers a missing picture", "FullVersion=5\nImagVersion=3\nCustomSkins=standard", 6, 3,
         "standard", 1, false},
        {"largest version with a missing picture", "FullVersion=2147483647\nImagVersion=0", INT32_MAX, 0, "standard", 1,
         true},
        {"empty answer, nothing installed", "", 0, 0, "standard", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the full picture set, so removals of the previous case do not
        // carry over.
        installAllPictures();
        removePictures(c.missingPictures);
        // The answer is wrapped in an [Info] section so each case lists only its keys.
        serveVersionAnswer("[Info]\n" + c.offered + "\n");
        runState().FullVersion = c.full;
        runState().ImagVersion = c.imag;
        runState().CustomSkins = c.skins;

        TUpdates *w = openUpdates();
        EXPECT_TRUE(Dialogs::shown().isEmpty());
        // The background picture, the button's enabled state and its picture all follow the one
        // decision.
        EXPECT_EQ(w->ImBackground->picturePath(), designFile(c.due ? "form_updates_yes.jpg" : "form_updates_no.jpg"));
        EXPECT_EQ(w->BtUpdate->isEnabled(), c.due);
        EXPECT_EQ(w->BtUpdate->picturePath(), designFile(c.due ? "button_update2.jpg" : "button_update2_off.jpg"));
        // Hover only while enabled.
        test::sendEnter(w->BtUpdate);
        // While disabled the off picture stays on both enter and leave.
        EXPECT_EQ(w->BtUpdate->picturePath(), designFile(c.due ? "button_update2_on.jpg" : "button_update2_off.jpg"));
        test::sendLeave(w->BtUpdate);
        EXPECT_EQ(w->BtUpdate->picturePath(), designFile(c.due ? "button_update2.jpg" : "button_update2_off.jpg"));
        // Destroying the window makes the next case open a new one that decides anew.
        updates.reset();
    }
}

TEST_F(UpdateWindow, FailedVersionRequestIsReportedAndTheDecisionUsesWhatTmpHolds)
{
    // The version request is answered with 404, so it fails.
    server->setFault("/bvt/updates/version.php", tool::ServerFault::answering(404));
    runState().FullVersion = 0;
    runState().ImagVersion = 0;
    runState().CustomSkins = "standard";
    TUpdates *w = openUpdates();
    // The failure shows exactly one error box with the connection message.
    EXPECT_EQ(boxTexts(Dialogs::Kind::Error),
              QStringList{QString::fromUtf8("Es konnte keine Verbindung zum felsgrund Server hergestellt werden.\n"
                                            "Bitte versuchen Sie es später erneut.")});
    // An empty answer reads as 0, 0, "standard": nothing is due.
    EXPECT_TRUE(folder.exists(QStringLiteral("tmp/info.txt")));
    // Despite the failure tmp/info.txt exists and the decision is read from it, giving not due.
    EXPECT_FALSE(w->BtUpdate->isEnabled());
    EXPECT_EQ(w->ImBackground->picturePath(), designFile("form_updates_no.jpg"));
    // The window still reaches its ready state after the failed request.
    EXPECT_TRUE(w->UpdaterReady);
}

TEST_F(UpdateWindow, InformationPageSettingIsStoredAtOnce)
{
    struct Case {
        const char *stored; // nullptr: no Show key
        bool checked;
        QByteArray afterOpening;
    };
    // Only the exact text "true" keeps the box checked; any other stored value, including "yes"
    // and "TRUE", unchecks it and is rewritten as "false" when the window opens, while a missing
    // key leaves the box checked and writes nothing.
    const Case cases[] = {
        {nullptr, true, "(none)"}, {"true", true, "true"},
        {"yes", false, "false"}, // set unchecked by the program: stored as well
        {"TRUE", false, "false"},  {"false", false, "false"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        // Removing the settings file makes each case start with no stored Show key.
        QFile::remove(settingsFilePath());
        if (c.stored)
            writeShow(c.stored);
        TUpdates *w = openUpdates();
        EXPECT_EQ(w->CbUpdateInfo->isChecked(), c.checked);
        EXPECT_EQ(storedShow(), c.afterOpening);

        // The label toggles the box; both store the new state at once.
        test::sendClick(w->LbUpdateInfo);
        EXPECT_EQ(w->CbUpdateInfo->isChecked(), !c.checked);
        EXPECT_EQ(storedShow(), c.checked ? "false" : "true");
        // A click on the box itself toggles back and stores the reversed state the same way.
        w->CbUpdateInfo->click();
        EXPECT_EQ(w->CbUpdateInfo->isChecked(), c.checked);
        EXPECT_EQ(storedShow(), c.checked ? "true" : "false");
        updates.reset();
    }
}

TEST_F(UpdateWindow, AbortAndClosePictureCloseTheWindowAndTellTheMainWindow)
{
    // Both controls are found by object name, so one loop body checks either way of closing.
    for (const char *button : {"BtAbort", "ImClose"}) {
        SCOPED_TRACE(button);
        TUpdates *w = openUpdates();
        ASSERT_TRUE(mainWindow->UpdaterOpen);
        PictureControl *control = w->findChild<PictureControl *>(QLatin1String(button));
        ASSERT_NE(control, nullptr);
        test::sendClick(control);
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(mainWindow->UpdaterOpen);
        // Closing also stops the speed timer.
        EXPECT_FALSE(w->TiSpeed->isActive());
        updates.reset();
    }
}

TEST_F(UpdateWindow, ProgramOpensTheUpdaterThroughItsWindowFactoryAndItGoesWhenClosed)
{
    // The Updater has a registered window factory, which openUpdater goes through.
    ASSERT_TRUE(hasWindowFactory(ProgramWindow::Updater));
    ProgramWindows windows;
    windows.openUpdater();
    QPointer<TUpdates> opened = theWindow<TUpdates>();
    ASSERT_FALSE(opened.isNull());
    EXPECT_TRUE(opened->isVisible());
    // With WA_DeleteOnClose the window schedules its own deletion when closed.
    EXPECT_TRUE(opened->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(mainWindow->UpdaterOpen);

    test::sendClick(opened->BtAbort);
    // Deferred deletes run only when posted events are processed, so sending them here lets the
    // QPointer see the window destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(opened.isNull());
    EXPECT_EQ(theWindow<TUpdates>(), nullptr);
    EXPECT_FALSE(mainWindow->UpdaterOpen);
}

TEST_F(UpdateWindow, ClosePictureAndAbortButtonShowTheirHoverPictures)
{
    TUpdates *w = openUpdates();
    const struct {
        PictureControl *control;
        const char *normal;
        const char *hover;
    } buttons[] = {{w->ImClose, "button_close.jpg", "button_close_on.jpg"},
                   {w->BtAbort, "button_abort.jpg", "button_abort_on.jpg"}};
    // Enter swaps each control to its _on picture and leave restores the normal one.
    for (const auto &b : buttons) {
        test::sendEnter(b.control);
        EXPECT_EQ(b.control->picturePath(), designFile(b.hover));
        test::sendLeave(b.control);
        EXPECT_EQ(b.control->picturePath(), designFile(b.normal));
    }
}

TEST_F(UpdateWindow, WorkReportsDriveTheOneFileBarAndTheSpeedCount)
{
    TUpdates *w = openUpdates();
    // Zeroed so only the reports of this test are counted.
    w->SpeedBytes = 0;
    // workBegin stores the announced size as TransferSize.
    Q_EMIT w->HTTP->workBegin(1000);
    EXPECT_EQ(w->TransferSize, 1000);
    Q_EMIT w->HTTP->work(500);
    // The bar shows the bytes reported so far as a percentage of TransferSize: 500 of 1000 is 50.
    EXPECT_EQ(w->PbOneFile->value(), 50);
    Q_EMIT w->HTTP->work(625); // 62.5
    // The fraction is cut off, not rounded: 625 of 1000 is 62.5 and shows 62.
    EXPECT_EQ(w->PbOneFile->value(), 62);
    // SpeedBytes grows by the rise since the previous report of the same transfer: 500, then 125
    // more, giving 625.
    EXPECT_EQ(w->SpeedBytes, 625);

    // A new transfer starts at 0; a report of 0 bytes shows 0.
    Q_EMIT w->HTTP->workBegin(400);
    // A new workBegin puts the bar back to 0.
    EXPECT_EQ(w->PbOneFile->value(), 0);
    Q_EMIT w->HTTP->work(300);
    EXPECT_EQ(w->PbOneFile->value(), 75);
    Q_EMIT w->HTTP->workBegin(400);
    // Setting the bar to 40 by hand shows that a report of 0 sets the bar rather than leaving it.
    w->PbOneFile->setValue(40);
    Q_EMIT w->HTTP->work(0);
    EXPECT_EQ(w->PbOneFile->value(), 0);
    // The new transfer counts from 0 again: 625 plus 300 plus 0 gives 925.
    EXPECT_EQ(w->SpeedBytes, 925);

    // No size announced: the share is unknown and the bar stays at 0.
    Q_EMIT w->HTTP->workBegin(0);
    Q_EMIT w->HTTP->work(300);
    EXPECT_EQ(w->PbOneFile->value(), 0);
    // 925 plus the 300 bytes of the unsized transfer gives 1225.
    EXPECT_EQ(w->SpeedBytes, 1225);

    // While the window is being set up only the speed counts.
    w->UpdaterReady = false;
    Q_EMIT w->HTTP->workBegin(1000);
    Q_EMIT w->HTTP->work(800);
    EXPECT_EQ(w->PbOneFile->value(), 0);
    // The bar is left alone but the 800 bytes still count: 1225 plus 800 gives 2025.
    EXPECT_EQ(w->SpeedBytes, 2025);
}

TEST_F(UpdateWindow, SpeedDisplayRoundsHalvesToEvenAndStartsAgain)
{
    TUpdates *w = openUpdates();
    // The shown figure is SpeedBytes divided by 1000, with halves going to the even neighbour:
    // 2500 gives 2.5 and shows 2, 3500 gives 3.5 and shows 4.
    const std::pair<qint64, const char *> ticks[] = {{2500, "(2 kbit/s)"}, {3500, "(4 kbit/s)"}, {0, "(0 kbit/s)"}};
    for (const auto &[bytes, text] : ticks) {
        w->SpeedBytes = bytes;
        w->TiSpeedTimer();
        EXPECT_EQ(w->LbSpeed->text(), QLatin1String(text));
        // Every tick sets SpeedBytes back to 0, so the next tick counts only bytes reported after
        // it.
        EXPECT_EQ(w->SpeedBytes, 0);
    }
}

// Draws both states with the demo design; the pictures are saved to BVT_SCREENSHOT_DIR when set.
TEST_F(UpdateWindow, BothStatesShowTheirDesignBackground)
{
    const QString shots = qEnvironmentVariable("BVT_SCREENSHOT_DIR");
    for (const bool due : {false, true}) {
        SCOPED_TRACE(due ? "due" : "not due");
        installAllPictures();
        // One missing picture is enough to make the update due.
        if (due)
            removePictures(1);
        TUpdates *w = openUpdates();
        ASSERT_EQ(w->BtUpdate->isEnabled(), due);
        // grab renders the whole window into a picture of its 345 by 241 size.
        const QImage shot = w->grab().toImage();
        ASSERT_EQ(shot.size(), QSize(345, 241));
        const QImage background(designFile(due ? "form_updates_yes.jpg" : "form_updates_no.jpg"));
        ASSERT_FALSE(background.isNull());
        // A spot that no control covers shows the background picture as it is.
        EXPECT_EQ(shot.pixel(8, 50), background.pixel(8, 50));
        const QImage button(designFile(due ? "button_update2.jpg" : "button_update2_off.jpg"));
        // The Update button sits at 16, 200, so window pixel 36, 212 matches the button picture at
        // 20, 12.
        EXPECT_EQ(shot.pixel(16 + 20, 200 + 12), button.pixel(20, 12));
        if (!shots.isEmpty())
            shot.save(shots + (due ? QStringLiteral("/updates-due.png") : QStringLiteral("/updates-not-due.png")));
        updates.reset();
    }
}
