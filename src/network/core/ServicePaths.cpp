/*
 * Builds the relative addresses of each request to the tool service and the skill-database site,
 * and pairs the fixed downloads with the files they are stored as. Names from data files are
 * converted from ANSI and percent-encoded, keeping '/' so that sub-folders of an entry stay
 * folders.
 */
#include "network/core/ServicePaths.h"
#include "data/DataFileNames.h"

#include "platform/core/TextCodec.h"

#include <QUrl>

namespace bvt {

static QString encodedName(const QByteArray &entry)
{
    // Sub-folders of an entry stay folders.
    return QString::fromLatin1(QUrl::toPercentEncoding(fromAnsi(entry), "/"));
}

QString versionCheckPath(int fullVersion, const QByteArray &machineId)
{
    // Unlike entry names, the machine id keeps no character unencoded, '/' included; version 120
    // gives "updates/version.php?v=120&u=" followed by the encoded id.
    return QStringLiteral("updates/version.php?v=%1&u=%2")
        .arg(fullVersion)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(fromAnsi(machineId))));
}

QString versionPath() { return QStringLiteral("updates/version.php"); }

QString versionAnswerTarget() { return QString(files::OfferedVersions); }

const QList<ServiceFile> &listFiles()
{
    // Built once on the first call. The order matters, because recoveryListFiles takes the entries
    // from the fifth one on.
    static const QList<ServiceFile> files = {
        {QStringLiteral("updates/skilllist.php"), QString(files::SkillList)},
        {QStringLiteral("updates/professionlist.php"), QString(files::ClassList)},
        {QStringLiteral("updates/attributelist.php"), QString(files::AttributeList)},
        {QStringLiteral("updates/campaignlist.php"), QString(files::ChapterList)},
        {QStringLiteral("updates/graphiclist.php"), QString(files::GraphicsList)},
        {QStringLiteral("updates/backgroundlist.php"), QString(files::BackgroundList)},
        {QStringLiteral("updates/languagelist.php"), QString(files::LanguageList)},
    };
    return files;
}

const QList<ServiceFile> &recoveryListFiles()
{
    // mid(4) skips the four catalogue lists and keeps graphiclist, backgroundlist and
    // languagelist, in that order.
    static const QList<ServiceFile> files = listFiles().mid(4);
    return files;
}

QString designFilePath(const QByteArray &entry) { return QStringLiteral("design/") + encodedName(entry); }

QString customFilePath(const QByteArray &entry) { return QStringLiteral("custom/") + encodedName(entry); }

QString skillPicturePath(const QByteArray &name) { return QStringLiteral("images/skills/") + encodedName(name); }

QString updaterProgramPath() { return QStringLiteral("programm/update.exe"); }

QString programFilePath() { return QStringLiteral("programm/BVT.exe"); }

QString recoveryUpdatePath() { return QStringLiteral("updates/update.exe"); }

QString updaterFileName() { return QStringLiteral("update.exe"); }

QString newProgramFileName() { return QStringLiteral("BVT2.exe"); }

QString skillPagePath(const QByteArray &skillNumber)
{
    return QStringLiteral("bvt-skill") + encodedName(skillNumber) + QStringLiteral(".html");
}

} // namespace bvt
