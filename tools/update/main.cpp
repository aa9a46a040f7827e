// Placeholder until the restart program is built: starts BVT.exe beside it.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    return QProcess::startDetached(QDir(folder).filePath(QStringLiteral("BVT.exe")), {}, folder) ? 0 : 1;
}
