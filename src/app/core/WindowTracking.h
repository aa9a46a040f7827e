#pragma once
// The main window's record of the other open windows, and the rules by which it refuses
// what would collide with them. No window needed: the main window and the tests call these.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bvt {

class WindowTracking {
public:
    // The character files open in editors, each as its identity (fileIdentity: absolute, links and
    // ".." resolved). Added through addOpenFile, so every way of naming one file finds it.
    QStringList OpenFiles;
    // Open character editors and new-character dialogs.
    int EditorCount = 0;
    bool SkillsOpen = false;
    bool UpdaterOpen = false;
    // An update run is going (it cannot be interrupted; the program must not end under it).
    bool UpdateRunning = false;

    // Editors and new-character dialogs call this with true when created, false when closed.
    void CountEditor(bool opened) { EditorCount += opened ? 1 : -1; }
    void SetSkillsOpen(bool open) { SkillsOpen = open; }
    void SetUpdaterOpen(bool open) { UpdaterOpen = open; }
    void SetUpdateRunning(bool running) { UpdateRunning = running; }

    // Lookups compare the path's identity exactly (letter case counts, as on the file system).
    int openFileIndex(const QString &path) const;
    bool isFileOpen(const QString &path) const { return openFileIndex(path) >= 0; }
    // Adds the path's identity and returns it.
    QString addOpenFile(const QString &path);
    // Removes the entry of the path's file; nothing when none does.
    void removeOpenFile(const QString &path);
};

// The main window's answer to a request.
struct MainDecision {
    enum class Action { Proceed, BringToFront, Refuse };
    Action action = Action::Proceed;
    // Refuse: the language key of the message to show, or else this fixed text.
    QByteArray messageKey;
    QString text;

    bool operator==(const MainDecision &) const = default;
};

// New character.
MainDecision decideCreate(const WindowTracking &tracking, bool listsLoaded);
// Open a character file: Proceed means show the open dialog.
MainDecision decideLoad(const WindowTracking &tracking, bool listsLoaded);
// The file chosen in the open dialog: Proceed means open it in a new editor.
MainDecision decideOpenFile(const WindowTracking &tracking, const QString &path);
// Skill list.
MainDecision decideList(const WindowTracking &tracking, bool listsLoaded);
// Updater.
MainDecision decideUpdate(const WindowTracking &tracking);
// Closing the main window (and with it the program): refused while editors or new-character
// dialogs are open, and while an update run is going.
MainDecision decideClose(const WindowTracking &tracking);
// The design switch, which ends the program at once: refused in the same cases as the close.
MainDecision decideSkinSwitch(const WindowTracking &tracking);

// The fixed text of a refusal while an update run is going.
QString updateRunningText();

} // namespace bvt
