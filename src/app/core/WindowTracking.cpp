/*
 * Keeps the main window's list of open character files and decides whether a request may go ahead.
 * Lookup, add and remove all pass the path through fileIdentity, so the comparisons are made
 * between identities. The decide functions only read the tracking counts and flags, and they
 * return Proceed, BringToFront, or Refuse with a language key (or, for a running update, a fixed
 * text). Several rules are built from others: loading uses the create rule, the skill list adds a
 * bring-to-front case before it, and the design switch uses the close rule.
 */
#include "app/core/WindowTracking.h"

#include "platform/core/FileIdentity.h"

namespace bvt {

namespace {

MainDecision proceed() { return {MainDecision::Action::Proceed, {}, {}}; }
MainDecision bringToFront() { return {MainDecision::Action::BringToFront, {}, {}}; }
MainDecision refuse(const char *key) { return {MainDecision::Action::Refuse, key, {}}; }

} // namespace

int WindowTracking::openFileIndex(const QString &path) const
{
    // An empty path returns -1 before fileIdentity is called, so it never matches.
    if (path.isEmpty())
        return -1;
    return int(OpenFiles.indexOf(fileIdentity(path)));
}

QString WindowTracking::addOpenFile(const QString &path)
{
    const QString identity = fileIdentity(path);
    // Nothing here checks for duplicates, so adding one file twice makes two entries, and
    // removeOpenFile takes out only the first.
    OpenFiles.append(identity);
    return identity;
}

void WindowTracking::removeOpenFile(const QString &path)
{
    const int index = openFileIndex(path);
    if (index >= 0)
        OpenFiles.removeAt(index);
}

MainDecision decideCreate(const WindowTracking &tracking, bool listsLoaded)
{
    // The updater is checked before the lists, so with both conditions true the key is
    // ErrorCloseUpdate.
    if (tracking.UpdaterOpen)
        return refuse("ErrorCloseUpdate");
    return listsLoaded ? proceed() : refuse("ErrorLists");
}

MainDecision decideLoad(const WindowTracking &tracking, bool listsLoaded)
{
    return decideCreate(tracking, listsLoaded);
}

MainDecision decideOpenFile(const WindowTracking &tracking, const QString &path)
{
    return tracking.isFileOpen(path) ? refuse("ErrorFileInUse") : proceed();
}

MainDecision decideList(const WindowTracking &tracking, bool listsLoaded)
{
    // An open skill list is brought to the front even while the updater is open or the lists are
    // not loaded.
    if (tracking.SkillsOpen)
        return bringToFront();
    return decideCreate(tracking, listsLoaded);
}

MainDecision decideUpdate(const WindowTracking &tracking)
{
    if (tracking.UpdaterOpen)
        return bringToFront();
    if (tracking.EditorCount > 0 || tracking.SkillsOpen)
        return refuse("ErrorCloseWindows");
    return proceed();
}

MainDecision decideClose(const WindowTracking &tracking)
{
    // Open editors are checked first, so when editors are open during an update the key is
    // ErrorCloseChars.
    if (tracking.EditorCount > 0)
        return refuse("ErrorCloseChars");
    if (tracking.UpdateRunning)
        return {MainDecision::Action::Refuse, {}, updateRunningText()};
    return proceed();
}

MainDecision decideSkinSwitch(const WindowTracking &tracking) { return decideClose(tracking); }

QString updateRunningText()
{
    return QString::fromUtf8("Das Update läuft noch.\nBitte warten Sie, bis es abgeschlossen ist.");
}

} // namespace bvt
