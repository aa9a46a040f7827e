// Program entry of BVT.exe.
#include "startup/core/Catalogue.h"
#include "startup/core/Folders.h"
#include "startup/core/StartupChecks.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const bool designOk = bvt::designAndLanguageCheck();
    bvt::catalogue().LoadCatalogue();
    out << "Programmordner: " << bvt::programFolder() << "\n"
        << "Design und Sprache: " << (designOk ? "in Ordnung" : "fehlen") << "\n"
        << "Fertigkeiten: " << bvt::catalogue().rowCount() << "\n";
    return 0;
}
