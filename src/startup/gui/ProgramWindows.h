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
#include "mainwindow/gui/WindowOpener.h"

#include <QString>
#include <functional>

namespace bvt {

// CharacterFromCode: a character editor for a share code (the factory gets the code as its text).
// JournalRestore: the offer to restore the editors that the last run left unsaved (and those editors).
enum class ProgramWindow {
    SkillList,
    NewCharacterDialog,
    Character,
    Updater,
    CharacterFromCode,
    CatalogueChanges,
    JournalRestore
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
class ProgramWindows : public WindowOpener {
public:
    void openSkillList() override;
    void openNewCharacterDialog() override;
    void openCharacter(const QString &path) override;
    void openUpdater() override;
    void openCharacterFromCode(const QString &code) override;
    void openCatalogueChanges() override;
    void offerJournalRestore() override;
};

} // namespace bvt
