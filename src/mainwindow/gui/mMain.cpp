/*
 * The main window: six picture buttons, an editable design box, a hidden catalogue-changes marker
 * and a single-shot timer for the update information page. The constructor builds and wires the
 * controls, then startSequence dresses them and reads the start settings, so the controls must
 * exist before it runs. Every request goes through proceeds(), which turns a decision on the
 * window's state into going on, bringing the program to front or a message; windows are opened
 * through the registered WindowOpener, looked up on each call, and with none registered nothing
 * opens.
 */
#include "mainwindow/gui/mMain.h"

#include "characters/core/ShareCode.h"
#include "characters/gui/CharacterFileDialogs.h"
#include "mainwindow/core/MainStart.h"
#include "app/core/RecentFiles.h"
#include "app/gui/WindowOpener.h"
#include "platform/core/TextCodec.h"
#include "platform/core/FileName.h"
#include "platform/gui/Application.h"
#include "platform/gui/PlainText.h"
#include "platform/gui/ContextMenus.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Controls.h"
#include "platform/gui/PictureControl.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "presentation/gui/Skin.h"
#include "data/Catalogue.h"
#include "data/Folders.h"
#include "data/PreviousCatalogue.h"
#include "data/RunState.h"
#include "network/gui/Restart.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace bvt {

namespace {

WindowOpener *g_opener = nullptr;

// Stands in when no opener is registered: nothing opens.
WindowOpener &opener()
{
    static WindowOpener nothing;
    return g_opener ? *g_opener : nothing;
}

// The design picture shown on the changes marker while the kept catalogue has not been seen.
const char kChangesAnnouncement[] = "button_changes_new.jpg";

// One key per request, shared by the buttons, the program-wide actions and the context menu
// entries.
const QKeySequence kNewKey(Qt::CTRL | Qt::Key_N);
const QKeySequence kLoadKey(Qt::CTRL | Qt::Key_O);
const QKeySequence kCodeKey(Qt::CTRL | Qt::SHIFT | Qt::Key_V);
const QKeySequence kListKey(Qt::CTRL | Qt::Key_L);
const QKeySequence kUpdateKey(Qt::CTRL | Qt::Key_U);
const QKeySequence kChangesKey(Qt::CTRL | Qt::Key_K);

// The marker's face where the design has no picture for it: its text in the style font and colours.
QPixmap textFace(const QSize &size, const QString &text)
{
    QPixmap face(size);
    // The fill takes GetStyleColor(true) and the text and frame GetStyleColor(false).
    face.fill(styleColor(GetStyleColor(true)));
    QPainter painter(&face);
    QFont font(fromAnsi(GetStyleFontName()));
    // The point size is kept at 1 or more, since a font cannot take a size of zero or below.
    font.setPointSize(std::max(1, int(GetStyleFontSize())));
    painter.setFont(font);
    painter.setPen(styleColor(GetStyleColor(false)));
    // The rectangle is drawn one pixel smaller so its right and bottom lines fall inside the
    // pixmap.
    painter.drawRect(face.rect().adjusted(0, 0, -1, -1));
    painter.drawText(face.rect(), Qt::AlignCenter, text);
    return face;
}

const QString kRecentGone = QString::fromUtf8("Die Datei „%1“ gibt es nicht mehr. Sie wurde aus der Liste der "
                                              "zuletzt geöffneten Charaktere entfernt.");

// "&3  held.fcd  (/home/anna/Charaktere)": the number is the entry's key in the menu.
QString recentEntryText(int index, const QString &path, const QFontMetrics &metrics)
{
    const QFileInfo file(shownFileName(path));
    QString name = file.fileName();
    // Long folders are shortened in the middle to 320 pixels so the menu stays narrow.
    QString folder = metrics.elidedText(QDir::toNativeSeparators(file.absolutePath()), Qt::ElideMiddle, 320);
    // A single "&" would mark the next letter as the entry's key, so both texts have it doubled.
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    folder.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The index counts from 0, so the first entry gets key 1.
    return QStringLiteral("&%1  %2  (%3)").arg(index + 1).arg(name, folder);
}

} // namespace

TMain::TMain(QWidget *parent)
    : SkinnedWindow(QStringLiteral("Main"), QStringLiteral("Brevant - Hauptfenster"), QSize(400, 150),
                    WindowMagnet::Glue::On, parent)
{
    // The controls must exist before the window is registered as the main window and before
    // startSequence dresses them.
    createControls();
    WindowMagnet::setMainWindow(this);
    startSequence();
    enterWindow(typeid(TMain), this);
    setMainWindowRequests(this);
}

TMain::~TMain()
{
    // The requests are cleared only while they still point at this window, so a newer main window
    // keeps its own.
    leaveWindow(typeid(TMain), this);
    if (mainWindowRequests() == this)
        setMainWindowRequests(nullptr);
}

void TMain::setWindowOpener(WindowOpener *opener) { g_opener = opener; }

WindowOpener *TMain::windowOpener() { return g_opener; }

void TMain::createControls()
{
    ImBackground = background();
    ImClose = addPicture(QStringLiteral("ImClose"), QRect(368, 8, 22, 22));
    ImMinimize = addPicture(QStringLiteral("ImMinimize"), QRect(344, 8, 22, 22));
    BtCreate = addPicture(QStringLiteral("BtCreate"), QRect(120, 40, 129, 23));
    BtLoad = addPicture(QStringLiteral("BtLoad"), QRect(256, 40, 129, 23));
    BtUpdate = addPicture(QStringLiteral("BtUpdate"), QRect(120, 72, 129, 23));
    BtList = addPicture(QStringLiteral("BtList"), QRect(256, 72, 129, 23));
    // Editable, so a design name can be typed; "standard" is always the first item and the custom
    // names follow in startSequence.
    CbSkin = new QComboBox(this);
    CbSkin->setObjectName(QStringLiteral("CbSkin"));
    CbSkin->setEditable(true);
    CbSkin->setGeometry(120, 104, 129, 21);
    CbSkin->addItem(QStringLiteral("standard"));
    BtSkin = addPicture(QStringLiteral("BtSkin"), QRect(256, 104, 129, 23));
    BtChanges = addPicture(QStringLiteral("BtChanges"), QRect(200, 8, 136, 22));
    BtChanges->setHint(QString::fromUtf8("Was das letzte neue Fertigkeitenverzeichnis geändert hat"));
    // Hidden until showChangesMarker finds a kept catalogue.
    BtChanges->hide();
    TiBrowser = new QTimer(this);
    TiBrowser->setObjectName(QStringLiteral("TiBrowser"));
    // Single-shot: the information page opens once per start.
    TiBrowser->setSingleShot(true);

    // BtChanges is left out because its hover is wired below.
    for (PictureControl *button : {ImClose, ImMinimize, BtCreate, BtLoad, BtUpdate, BtList, BtSkin})
        wireHover(this, button);
    connect(BtCreate, &PictureControl::clicked, this, &TMain::BtCreateClick);
    connect(BtLoad, &PictureControl::clicked, this, &TMain::BtLoadClick);
    connect(BtList, &PictureControl::clicked, this, &TMain::BtListClick);
    connect(BtUpdate, &PictureControl::clicked, this, &TMain::BtUpdateClick);
    connect(BtSkin, &PictureControl::clicked, this, &TMain::BtSkinClick);
    connect(ImClose, &PictureControl::clicked, this, &TMain::ImCloseClick);
    connect(ImMinimize, &PictureControl::clicked, this, &TMain::ImMinimizeClick);
    connect(TiBrowser, &QTimer::timeout, this, &TMain::TiBrowserTimer);
    connect(BtChanges, &PictureControl::clicked, this, &TMain::BtChangesClick);
    // The announcement comes back when the mouse leaves, so the hover is wired here.
    connect(BtChanges, &PictureControl::mouseEntered, this, [this] { LoadSkinImage(this, BtChanges, nullptr, true); });
    // Leaving calls showChangesMarker, which brings back the announcement or the design picture.
    connect(BtChanges, &PictureControl::mouseLeft, this, &TMain::showChangesMarker);
    BtLoad->setHint(QString::fromUtf8("Charakter laden (Strg+O)\nRechtsklick: zuletzt geöffnete Charaktere"));
    BtCreate->setHint(QStringLiteral("Neuer Charakter (Strg+N)"));
    nameControls();
    createActions();
}

void TMain::nameControls()
{
    BtCreate->makeButton(QStringLiteral("Neuer Charakter"), kNewKey);
    BtLoad->makeButton(QStringLiteral("Charakter laden"), kLoadKey);
    BtUpdate->makeButton(QStringLiteral("Updates"), kUpdateKey);
    BtList->makeButton(QStringLiteral("Fertigkeitenliste"), kListKey);
    setControlName(CbSkin, QStringLiteral("Design"));
    CbSkin->setToolTip(QString::fromUtf8("Design wählen, dann „Design wechseln“"));
    BtSkin->makeButton(QStringLiteral("Design wechseln"));
    BtChanges->makeButton(QString::fromUtf8("Katalogänderungen"), kChangesKey);
    ImMinimize->makeButton(QStringLiteral("Minimieren"));
    ImClose->makeButton(QString::fromUtf8("Schließen"));
    // The tab order follows this list.
    chainTabs({BtCreate, BtLoad, BtUpdate, BtList, CbSkin, BtSkin, BtChanges, ImMinimize, ImClose});
}

void TMain::createActions()
{
    // These work from every window of the program.
    const auto action = [this](QKeySequence key, void (TMain::*slot)()) {
        auto *a = new QAction(this);
        a->setShortcut(key);
        // The application context makes the keys work while any window of the program is active.
        a->setShortcutContext(Qt::ApplicationShortcut);
        // The slot is run through runGuarded, as the menu entries are.
        connect(a, &QAction::triggered, this, [this, slot] { runGuarded([this, slot] { (this->*slot)(); }); });
        addAction(a);
    };
    action(kNewKey, &TMain::BtCreateClick);
    action(kLoadKey, &TMain::BtLoadClick);
    action(kCodeKey, &TMain::OpenFromClipboard);
    action(kListKey, &TMain::BtListClick);
    action(kUpdateKey, &TMain::UpdateByKey);
    action(kChangesKey, &TMain::ChangesByKey);
    action(QKeySequence(Qt::CTRL | Qt::Key_B), &TMain::OpenLibrary);
    // The menu key and Shift+F10 open the context menu below BtLoad, wherever the focus is.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        // These keep the default window context, so they act only while this window is active.
        auto *a = new QAction(this);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this,
                [this] { popupContextMenu(createContextMenu(), BtLoad->mapToGlobal(QPoint(0, BtLoad->height()))); });
        addAction(a);
    }
}

void TMain::startSequence()
{
    // The window goes to 0,0 before it is dressed.
    WindowMagnet::placeWindow(this, QPoint(0, 0));
    OpenFiles.clear();
    // BtChanges is not dressed here: showChangesMarker picks its picture.
    dressControls(this, {ImBackground, ImClose, ImMinimize, BtCreate, BtLoad, BtUpdate, BtList, BtSkin});
    showChangesMarker();
    // Pending events are handled before the settings files are read.
    processPendingEvents();

    const MainStartSettings settings = readMainStartSettings();
    // The stored design is put in the edit field, not selected from the list.
    CbSkin->setEditText(fromAnsi(settings.skin));
    for (const QString &name : customSkinNames())
        CbSkin->addItem(name);

    if (shouldOpenInfoPage(IsOffline(), settings)) {
        // Marked as viewed before the page opens half a second later, so the notice counts as
        // viewed even when the browser never shows it.
        markInfoPageViewed(settings.updateInfo);
        InfoPageAddress = settings.updateInfo;
        TiBrowser->start(500);
    }
    if (IsOffline()) {
        BtUpdate->setEnabled(false);
        // Offline the button is off and shows the off picture of the current design.
        BtUpdate->loadPicture(GetDesignPath() + QStringLiteral("button_update_off.jpg"));
    }
}

bool TMain::proceeds(const MainDecision &decision)
{
    // Every decision goes through here; each case returns, and a value outside the three falls to
    // the final false.
    switch (decision.action) {
    case MainDecision::Action::Proceed:
        return true;
    case MainDecision::Action::BringToFront:
        Desktop::bringProgramToFront();
        return false;
    case MainDecision::Action::Refuse:
        // A message key, when given, wins over the plain text and is looked up in the language
        // texts.
        Dialogs::message(decision.messageKey.isEmpty() ? decision.text : fromAnsi(GetText(decision.messageKey)));
        return false;
    }
    return false;
}

void TMain::BtCreateClick()
{
    if (proceeds(decideCreate(*this, ListsLoaded())))
        opener().openNewCharacterDialog();
}

void TMain::BtLoadClick()
{
    if (!proceeds(decideLoad(*this, ListsLoaded())))
        return;
    // An empty path means the dialog was cancelled and nothing happens.
    const QString path = chooseCharacterToOpen(this);
    if (!path.isEmpty())
        openCharacterFile(path);
}

void TMain::OpenRecentFile(const QString &path)
{
    // Asked before the file is checked, so a refused load leaves the recent list untouched.
    if (!proceeds(decideLoad(*this, ListsLoaded())))
        return;
    // A path that is gone or now names a folder is dropped from the list, and the user is told
    // which one.
    if (const FileStatus status = fileStatus(path); !status.exists || status.isDir) {
        removeRecentFile(path);
        Dialogs::message(kRecentGone.arg(QDir::toNativeSeparators(shownFileName(path))));
        return;
    }
    openCharacterFile(path);
}

void TMain::OpenFromClipboard()
{
    if (!proceeds(decideCreate(*this, ListsLoaded())))
        return;
    const QString code = QGuiApplication::clipboard()->text();
    // The code is read only to decide whether it is valid; the opener is given the clipboard text
    // itself.
    const ShareCodeResult read = readShareCode(code);
    if (!read.character) {
        Dialogs::message(read.error);
        return;
    }
    opener().openCharacterFromCode(code);
}

QMenu *TMain::createContextMenu()
{
    // A new menu is built on each call, so the recent list and the enabled states are current.
    auto *menu = new QMenu(this);
    const auto entry = [this, menu](const QString &text, const QKeySequence &key, void (TMain::*slot)()) {
        return addDeferredEntry(menu, text, key, this, [this, slot] { runGuarded([this, slot] { (this->*slot)(); }); });
    };
    entry(QStringLiteral("Neuer Charakter"), kNewKey, &TMain::BtCreateClick);
    entry(QStringLiteral("Charakter laden ..."), kLoadKey, &TMain::BtLoadClick);
    entry(QString::fromUtf8("Charakter aus Code öffnen"), kCodeKey, &TMain::OpenFromClipboard);
    entry(QStringLiteral("Charaktere ..."), QKeySequence(Qt::CTRL | Qt::Key_B), &TMain::OpenLibrary)
        ->setObjectName(QStringLiteral("Library"));
    entry(QStringLiteral("Fertigkeitenliste"), kListKey, &TMain::BtListClick);
    // Entries follow the buttons: Updates off when the button is off, changes off while the marker
    // is hidden.
    entry(QStringLiteral("Updates"), kUpdateKey, &TMain::BtUpdateClick)->setEnabled(BtUpdate->isEnabled());
    entry(QString::fromUtf8("Katalogänderungen"), kChangesKey, &TMain::BtChangesClick)
        ->setEnabled(!BtChanges->isHidden());
    entry(QStringLiteral("Design wechseln"), {}, &TMain::BtSkinClick);
    entry(QStringLiteral("Minimieren"), {}, &TMain::ImMinimizeClick);
    entry(QString::fromUtf8("Schließen"), {}, &TMain::ImCloseClick);
    menu->addSection(QString::fromUtf8("Zuletzt geöffnet"));
    // Read fresh from bvt.ini each time the menu opens.
    const QStringList recent = readRecentFiles();
    if (recent.isEmpty())
        menu->addAction(QStringLiteral("(keine)"))->setEnabled(false);
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        QAction *recentEntry = addDeferredEntry(menu, recentEntryText(i, path, menu->fontMetrics()), {}, this,
                                                [this, path] { runGuarded([this, path] { OpenRecentFile(path); }); });
        // Names Recent0 to Recent7 match the position in the list.
        recentEntry->setObjectName(QStringLiteral("Recent%1").arg(i));
        recentEntry->setToolTip(plainTip(QDir::toNativeSeparators(shownFileName(path))));
    }
    return menu;
}

void TMain::contextMenuEvent(QContextMenuEvent *event) { popupContextMenu(createContextMenu(), event->globalPos()); }

void TMain::BtListClick()
{
    if (proceeds(decideList(*this, ListsLoaded())))
        opener().openSkillList();
}

void TMain::BtUpdateClick()
{
    if (proceeds(decideUpdate(*this)))
        opener().openUpdater();
}

void TMain::BtSkinClick()
{
    // The switch ends the program at once: not over unsaved editors or a running update.
    if (!proceeds(decideSkinSwitch(*this)))
        return;
    // The current text of the design box is stored, typed or chosen, in lower case.
    storeSkinName(CbSkin->currentText());
    Dialogs::information(QStringLiteral("Das Programm wird nun neugestartet."));
    // The updater is started and then the program ends at once, without closeEvent's checks.
    startUpdater();
    Desktop::endProgram();
}

void TMain::BtChangesClick() { opener().openCatalogueChanges(); }

void TMain::UpdateByKey()
{
    // Offline, the button is off and so is its key.
    if (BtUpdate->isEnabled())
        BtUpdateClick();
}

void TMain::ChangesByKey()
{
    // The key does nothing while the marker is hidden, as the button cannot be clicked then.
    if (!BtChanges->isHidden())
        BtChangesClick();
}

void TMain::OpenLibrary() { opener().openLibrary(); }

bool TMain::openCharacterFile(const QString &path)
{
    // Both the general load check and the check for this file must pass; the opened path is
    // registered in OpenFiles before the character window gets it.
    if (!proceeds(decideLoad(*this, ListsLoaded())) || !proceeds(decideOpenFile(*this, path)))
        return false;
    opener().openCharacter(addOpenFile(path));
    return true;
}

void TMain::showChangesMarker()
{
    // The marker shows only while a kept catalogue file exists.
    BtChanges->setVisible(previousCatalogueExists());
    if (BtChanges->isHidden())
        return;
    const QString announcement = GetDesignPath() + QLatin1String(kChangesAnnouncement);
    // The announcement needs both an unseen kept catalogue and the picture in the current design;
    // otherwise the design's normal picture is used.
    if (!previousCatalogueSeen() && QFileInfo(announcement).isFile())
        BtChanges->loadPicture(announcement);
    else
        LoadSkinImage(this, BtChanges, nullptr, false);
    // When no picture was loaded at all the marker falls back to the drawn text face.
    if (BtChanges->picturePath().isEmpty())
        BtChanges->setPixmap(textFace(BtChanges->size(), QString::fromUtf8("Änderungen")));
}

void TMain::ImCloseClick() { close(); }

void TMain::ImMinimizeClick() { Desktop::minimizeProgram(); }

void TMain::TiBrowserTimer()
{
    // With no address the timer does nothing.
    if (InfoPageAddress.isEmpty())
        return;
    TiBrowser->stop();
    // The stored notice text is used as the web address.
    Desktop::openWebAddress(fromAnsi(InfoPageAddress));
}

void TMain::closeEvent(QCloseEvent *event)
{
    // A refused close keeps the window open and the program running.
    if (!proceeds(decideClose(*this))) {
        event->ignore();
        return;
    }
    event->accept();
    // Since the program does not end on its last window, it is ended here after the temporary
    // files are removed.
    deleteMainTempFiles();
    Desktop::endProgram();
}

} // namespace bvt
