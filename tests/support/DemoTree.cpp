/*
 * Builds service trees from the demo data and copies a packed tree's files into a test program
 * folder. packDemoTree passes fixed options to the packer and turns any thrown std::exception into
 * its message, so callers check for an empty string instead of catching. dressFromTree copies the
 * listed files one at a time and stops at the first copy that fails, and only then copies the
 * picture folders whole.
 */
#include "support/DemoTree.h"

#include "Pack.h"
#include "network/core/ServicePaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace bvt::test {

namespace {

bool copyFile(const QString &from, const QString &to)
{
    // The target's folder is created first because QFile::copy creates no folders; the copy also
    // fails when the target file already exists.
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to);
}

} // namespace

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Each file keeps its path relative to from, so from/a/b.jpg lands at to/a/b.jpg; the
        // result of each copy is discarded here.
        copyFile(file, to + QLatin1Char('/') + QDir(from).relativeFilePath(file));
    }
}

QString packDemoTree(const QString &out, bool updated, tool::PackResult *result)
{
    tool::PackOptions options;
    options.source = QStringLiteral(BVT_SOURCE_DIR "/data/demo");
    options.out = out;
    if (updated)
        options.overlay = options.source + QStringLiteral("/update");
    try {
        const tool::PackResult packed = tool::packServiceTree(options);
        if (result)
            *result = packed;
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

QString dressFromTree(const QString &tree, const ProgramFolder &folder, const DressOptions &options)
{
    const QString service = tree + QStringLiteral("/bvt/");
    for (const ServiceFile &list : listFiles())
        if (!copyFile(service + list.path, folder.path(list.target)))
            return list.path;
    // Folder copies report no failure, so only a list file can make the result non-empty.
    copyTree(service + QStringLiteral("design"), folder.path(QStringLiteral("gfx/design")));
    if (options.customDesigns)
        copyTree(service + QStringLiteral("custom"), folder.path(QStringLiteral("gfx/custom")));
    copyTree(tree + QStringLiteral("/skilldb/images/skills"), folder.path(QStringLiteral("gfx/skills")));
    return {};
}

} // namespace bvt::test
