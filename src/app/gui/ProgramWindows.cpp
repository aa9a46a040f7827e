/*
 * Keeps one window factory for each ProgramWindow kind, set through setWindowFactory or a
 * WindowFactoryRegistration object. The ProgramWindows methods look up their kind's factory and
 * call it with a path or code, and they do nothing when no factory is registered. A hash keyed by
 * type holds the live widget of each window type, and a global pointer to the main window's
 * requests object leads to its WindowTracking.
 */
#include "app/gui/ProgramWindows.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <array>
#include <typeindex>
#include <utility>

namespace bvt {

namespace {

// The table has one slot for each kind, from value 0 through Library.
constexpr size_t WindowKinds = size_t(ProgramWindow::Library) + 1;

// Filled by registrations that run before main, so it must exist before its first use.
std::array<WindowFactory, WindowKinds> &factories()
{
    static std::array<WindowFactory, WindowKinds> registered;
    return registered;
}

void open(ProgramWindow window, const QString &path = {})
{
    // A copy: the window being created may register another factory meanwhile.
    const WindowFactory factory = factories()[size_t(window)];
    // An empty std::function means no unit registered this kind, so the request is dropped without
    // a call.
    if (factory)
        factory(path);
}

QHash<std::type_index, QPointer<QWidget>> &liveWindows()
{
    static QHash<std::type_index, QPointer<QWidget>> windows;
    return windows;
}

MainWindowRequests *g_mainWindowRequests = nullptr;

} // namespace

// Inserting replaces any earlier window of the same type, so only the newest one is found.
void enterWindow(const std::type_info &kind, QWidget *window) { liveWindows().insert(std::type_index(kind), window); }

void leaveWindow(const std::type_info &kind, QWidget *window)
{
    auto &windows = liveWindows();
    const auto entry = windows.find(std::type_index(kind));
    // The entry is erased only when it still holds this window, so an older window that closes
    // does not remove a newer one of its type.
    if (entry != windows.end() && entry.value() == window)
        windows.erase(entry);
}

// This gives null when no window of the type is entered, or when its widget has been destroyed,
// because the QPointer then reads as null.
QWidget *findWindow(const std::type_info &kind) { return liveWindows().value(std::type_index(kind)); }

void setMainWindowRequests(MainWindowRequests *requests) { g_mainWindowRequests = requests; }

MainWindowRequests *mainWindowRequests() { return g_mainWindowRequests; }

// This is null until setMainWindowRequests has been given a non-null object.
WindowTracking *windowTracking() { return g_mainWindowRequests ? &g_mainWindowRequests->tracking() : nullptr; }

WindowFactory setWindowFactory(ProgramWindow window, WindowFactory factory)
{
    // Returns the factory this one replaces, so a caller can put it back.
    return std::exchange(factories()[size_t(window)], std::move(factory));
}

bool hasWindowFactory(ProgramWindow window) { return bool(factories()[size_t(window)]); }

WindowFactoryRegistration::WindowFactoryRegistration(ProgramWindow window, WindowFactory factory)
{
    setWindowFactory(window, std::move(factory));
}

// Each window is made by the factory its own unit registered.
void ProgramWindows::openSkillList() { open(ProgramWindow::SkillList); }

void ProgramWindows::openNewCharacterDialog() { open(ProgramWindow::NewCharacterDialog); }

void ProgramWindows::openCharacter(const QString &path) { open(ProgramWindow::Character, path); }

void ProgramWindows::openUpdater() { open(ProgramWindow::Updater); }

void ProgramWindows::openCharacterFromCode(const QString &code) { open(ProgramWindow::CharacterFromCode, code); }

void ProgramWindows::openCatalogueChanges() { open(ProgramWindow::CatalogueChanges); }

void ProgramWindows::offerJournalRestore() { open(ProgramWindow::JournalRestore); }

void ProgramWindows::openLibrary() { open(ProgramWindow::Library); }

} // namespace bvt
