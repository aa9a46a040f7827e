// The floors of the start-up benchmark: a Qt program that shows one window of the main window's
// size and does nothing else; with --label the window also shows a line of text, so that Qt sets
// up its fonts as every window with text makes it do.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    const bool label = app.arguments().contains(QStringLiteral("--label"));
    window.setWindowTitle(label ? QStringLiteral("Fenster mit Text") : QStringLiteral("Leeres Fenster"));
    window.resize(400, 150);
    if (label)
        (new QLabel(QStringLiteral("Brevant wird geladen ..."), &window))->move(144, 8);
    window.show();
    return app.exec();
}
