#pragma once
// How the program opens its other windows. The main window, the start-up and the hand-off of a
// second start all open them through one ProgramWindows. The windows themselves are not known
// here: each window unit registers the function that creates and shows its window, with one
// object in its .cpp file, e.g.
//
//   static const bvt::WindowFactoryRegistration registration(
//       bvt::ProgramWindow::Updater, [](const QString &) { (new bvt::TUpdates)->show(); });
//
// Until a window's factory is registered, asking for that window opens nothing.
#include "app/gui/WindowOpener.h"

#include <QString>
#include <functional>
#include <typeinfo>

class QWidget;

namespace bvt {

// CharacterFromCode: a character editor for a share code (the factory gets the code as its text).
// Library: the character library "Charaktere".
// JournalRestore: the offer to restore the editors that the last run left unsaved (and those editors).
enum class ProgramWindow {
    SkillList,
    NewCharacterDialog,
    Character,
    Updater,
    CharacterFromCode,
    CatalogueChanges,
    JournalRestore,
    Library
};

// Creates and shows one window. path: the character file for ProgramWindow::Character (already
// in the main window's OpenFiles), empty for the other windows.
using WindowFactory = std::function<void(const QString &path)>;

// Sets the factory of a window (an empty one removes it); returns the factory it replaces.
WindowFactory setWindowFactory(ProgramWindow window, WindowFactory factory);
bool hasWindowFactory(ProgramWindow window);

// Registers a factory while the program is loaded (before main runs).
struct WindowFactoryRegistration {
    WindowFactoryRegistration(ProgramWindow window, WindowFactory factory);
};

// The opener registered with the main window. The main window has checked its refusals before
// it calls one of these; the start-up and the hand-off decide themselves.
class ProgramWindows final : public WindowOpener {
public:
    void openSkillList() override;
    void openNewCharacterDialog() override;
    void openCharacter(const QString &path) override;
    void openUpdater() override;
    void openCharacterFromCode(const QString &code) override;
    void openCatalogueChanges() override;
    void offerJournalRestore() override;
    void openLibrary() override;
};

// The windows that exist once at most (the start window, the main window, the skill list, the
// updater, the changes window) enter themselves here while they live; the others find them by their
// class instead of through a global. A window leaves in its destructor, before it is gone.
void enterWindow(const std::type_info &kind, QWidget *window);
void leaveWindow(const std::type_info &kind, QWidget *window);
QWidget *findWindow(const std::type_info &kind);

// The open window of class W, or null.
template <class W>
W *theWindow()
{
    return static_cast<W *>(findWindow(typeid(W)));
}

class WindowTracking;

// What the other windows ask of the main window. The main window enters itself as the one
// answering; without a main window (tests of a single window) nobody answers.
class MainWindowRequests {
public:
    virtual ~MainWindowRequests() = default;
    // The record of open editors, files and windows.
    virtual WindowTracking &tracking() = 0;
    // Opens the character file in a new editor after the main window's refusals.
    virtual bool openCharacterFile(const QString &path) = 0;
    // Shows or refreshes the marker of the catalogue's changes.
    virtual void showChangesMarker() = 0;
};

void setMainWindowRequests(MainWindowRequests *requests);
MainWindowRequests *mainWindowRequests();
// The main window's record, or null without a main window.
WindowTracking *windowTracking();

} // namespace bvt
