#pragma once
// How the main window opens the other windows. The program registers one opener with the main
// window (TMain::setWindowOpener); each window's own code fills in its method. The main window
// has already checked its refusals when it calls one of these.
#include <QString>

namespace bvt {

class WindowOpener {
public:
    virtual ~WindowOpener() = default;
    // The skill list window (TSkills).
    virtual void openSkillList() {}
    // A new-character dialog (TNames); several may be open.
    virtual void openNewCharacterDialog() {}
    // A new character editor (TCharacter) that loads the file (OpenCharacter). The path is
    // already in the main window's OpenFiles.
    virtual void openCharacter(const QString &path) { (void)path; }
    // The updater window (TUpdates).
    virtual void openUpdater() {}
    // A new character editor with the character of a share code (already read without error).
    virtual void openCharacterFromCode(const QString &code) { (void)code; }
    // The changes of the skill catalogue (TChanges); one at a time.
    virtual void openCatalogueChanges() {}
    // Asks whether to restore the character editors that the last run left unsaved (crash, kill,
    // power cut), and opens them when the user wants.
    virtual void offerJournalRestore() {}
    // The character library (TLibrary); one at a time.
    virtual void openLibrary() {}
};

} // namespace bvt
