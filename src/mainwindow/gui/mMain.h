#pragma once
// The main window: the hub that opens the other windows, keeps track of them (WindowTracking),
// switches the design and, once per new update notice, opens the information page.
#include "app/core/WindowTracking.h"
#include "app/gui/ProgramWindows.h"
#include "platform/gui/SkinnedWindow.h"

#include <QByteArray>

class QCloseEvent;
class QComboBox;
class QContextMenuEvent;
class QMenu;
class QTimer;

namespace bvt {

class PictureControl;
class WindowOpener;

class TMain final : public SkinnedWindow, public WindowTracking, public MainWindowRequests {
    Q_OBJECT
public:
    // Runs the start sequence: places and dresses the window, reads the update notice and the
    // settings, fills CbSkin and arms TiBrowser. Throws FileError when a design picture named by
    // the picture map cannot be loaded. Makes itself the main window (theWindow<TMain>, MainWindowRequests, WindowMagnet).
    explicit TMain(QWidget *parent = nullptr);
    ~TMain() override;

    // The opener of the other windows (not owned); without one, nothing opens.
    static void setWindowOpener(WindowOpener *opener);
    static WindowOpener *windowOpener();

    // The address of the information page to open once; empty when none is due.
    QByteArray InfoPageAddress;

    PictureControl *ImBackground;
    PictureControl *ImClose;
    PictureControl *ImMinimize;
    PictureControl *BtCreate;
    PictureControl *BtLoad;
    PictureControl *BtUpdate;
    PictureControl *BtList;
    QComboBox *CbSkin;
    PictureControl *BtSkin;
    // Shown while an earlier skill list is kept: opens the changes of the catalogue.
    PictureControl *BtChanges;
    QTimer *TiBrowser;

    void BtCreateClick();
    void BtLoadClick();
    void BtListClick();
    void BtUpdateClick();
    void BtSkinClick();
    void ImCloseClick();
    void ImMinimizeClick();
    void TiBrowserTimer();
    void BtChangesClick();
    // Ctrl+U and Ctrl+K: as their buttons, nothing while the button is off or hidden.
    void UpdateByKey();
    void ChangesByKey();
    // The character library "Charaktere" (Ctrl+B, context menu).
    void OpenLibrary();

    // Opens the character file in a new editor, as BtLoad does with a chosen file: refused with a
    // message while the updater is open, without a catalogue, or when an editor has the file open.
    bool openCharacterFile(const QString &path) override;

    // Shows BtChanges while an earlier skill list is kept, announcing its changes until the user
    // has opened them once; hides it otherwise.
    void showChangesMarker() override;
    WindowTracking &tracking() override { return *this; }

    // Ctrl+Shift+V and the context menu: a new, unsaved character editor for the share code on the
    // clipboard (refused like a new character; a code that is not readable is explained).
    void OpenFromClipboard();
    // An entry of the last characters opened: opened like a file chosen in the open dialog; a file
    // that no longer exists is dropped from the list with a message.
    void OpenRecentFile(const QString &path);
    // The context menu (right click, e.g. on BtLoad, or the menu key): every action of the window
    // with its key, and the last characters opened.
    QMenu *createContextMenu();

protected:
    // The close query (refused while editors are open) and, when allowed, the program's end.
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void createControls();
    void nameControls();
    void createActions();
    void startSequence();
    // Shows the language text of a refusal; true when the decision lets the request proceed.
    bool proceeds(const MainDecision &decision);
};

} // namespace bvt
