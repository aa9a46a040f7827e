/*
 * Lays out a program folder from a service tree. It first copies each list from bvt/ to its
 * target, with the version answer as the installed state. Then it reads the copied skill and
 * graphics lists into an update plan, and copies the plan's pictures from skilldb/ and its font,
 * design and custom files from bvt/, checking each against its MD5. The lists must be in place
 * before the plan is read, because they are read from the folder, not from the tree. The counts
 * are returned, and unpack prints them.
 */
#include "Unpack.h"
#include "data/DataFileNames.h"

#include "network/core/ServicePaths.h"
#include "network/core/Transfer.h"
#include "network/core/UpdatePlan.h"
#include "platform/core/FileError.h"
#include "platform/core/TextCodec.h"
#include "presentation/core/Design.h"
#include "data/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace bvt::tool {

namespace {

// A missing source throws. The target is removed first because QFile::copy will not overwrite it.
void copyInto(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isFile())
        throw FileError(source, QStringLiteral("no such file in the tree"));
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw FileError(target, QStringLiteral("cannot create its folder"));
    QFile::remove(target);
    QFile file(source);
    if (!file.copy(target))
        throw FileError(target, file.errorString());
}

// Copies every entry of a list walk from the tree folder into the program folder and checks
// its MD5 against the list. Returns the number of files copied.
int copyList(const ListWalk &walk, const QString &from, const QString &to)
{
    int copied = 0;
    for (const ListEntry &entry : walk.entries) {
        if (!isSafeRelativePath(entry.name))
            continue;
        const QString name = fromAnsi(entry.name);
        const QString target = to + name;
        copyInto(from + name, target);
        if (GetFileMD5(target) != entry.checksum)
            throw FileError(from + name, QStringLiteral("differs from the checksum in its list"));
        ++copied;
    }
    return copied;
}

} // namespace

UnpackResult unpackProgramFolder(const QString &tree, const QString &folder)
{
    // Every base path ends in '/' because names are appended to it directly.
    const QString service = QDir(tree).filePath(QStringLiteral("bvt")) + QLatin1Char('/');
    const QString skillDb = QDir(tree).filePath(QStringLiteral("skilldb")) + QLatin1Char('/');
    const QString root = QDir(folder).absolutePath() + QLatin1Char('/');
    UnpackResult result;

    // The version answer becomes the installed state, as the update run records it.
    QList<ServiceFile> lists = listFiles();
    lists.append({versionPath(), QString(files::InstalledVersions)});
    for (const ServiceFile &list : lists) {
        copyInto(service + list.path, root + list.target);
        ++result.lists;
    }

    // The block keeps the two opened lists only for as long as the plan takes to read.
    UpdatePlan plan;
    {
        // Read as the program reads them (scrambled; the tool never runs in raw mode).
        const auto skillsFile = OpenDataIni(root + QString(files::SkillList));
        const auto graphicsFile = OpenDataIni(root + QString(files::GraphicsList));
        plan = readUpdatePlan(*skillsFile, *graphicsFile);
    }
    result.pictures =
        copyList(plan.pictures, skillDb + QStringLiteral("images/skills/"), root + QString(files::SkillPictureFolder));
    // Fonts and designs both come from bvt/design/ and go to the standard design folder, and their
    // counts are added.
    result.designFiles =
        copyList(plan.fonts, service + QStringLiteral("design/"), root + QString(files::StandardDesignFolder))
        + copyList(plan.designs, service + QStringLiteral("design/"), root + QString(files::StandardDesignFolder));
    result.customFiles =
        copyList(plan.customs, service + QStringLiteral("custom/"), root + QString(files::CustomDesignFolder));
    return result;
}

// Takes exactly TREE and FOLDER. A FileError from unpackProgramFolder is not caught here and goes
// to the caller.
int unpack(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 2) {
        err << "error: expected unpack TREE FOLDER\n";
        return 2;
    }
    const UnpackResult result = unpackProgramFolder(args[0], args[1]);
    out << "unpacked " << result.lists << " lists, " << result.pictures << " skill pictures, " << result.designFiles
        << " design and font files, " << result.customFiles << " custom design files into " << args[1] << "\n";
    return 0;
}

} // namespace bvt::tool
