// bvt-tool: looks into and builds the files of the system (see Commands.h).
#include "Commands.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    // Drawing the demo pictures needs a GUI application, but never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return bvt::tool::run(app.arguments().mid(1), out, err);
}
