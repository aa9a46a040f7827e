#include "platform/gui/Application.h"

#include "platform/core/FileError.h"
#include "platform/gui/Dialogs.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace bvt {

namespace {

// Runs code; an error that escapes it is shown and swallowed. False when one was shown.
template <typename Code>
bool guarded(Code &&code)
{
    try {
        code();
        return true;
    } catch (const std::exception &error) {
        showErrorDisplay(error);
    } catch (...) {
        Dialogs::error(QStringLiteral("Unbekannter Fehler."));
    }
    return false;
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    // Qt's own texts (dialog buttons, file dialogs, context menus) in German where the translation
    // is installed (qt6-translations-l10n), and dates and numbers in Qt's dialogs written the German way.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto *translator = new QTranslator(this);
    if (translator->load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(translator);
    else
        delete translator;
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void showErrorDisplay(const std::exception &error) { Dialogs::error(errorText(error)); }

bool runGuarded(const std::function<void()> &code) { return guarded(code); }

void processPendingEvents() { QCoreApplication::processEvents(); }

} // namespace bvt
