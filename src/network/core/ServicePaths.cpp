#include "network/core/ServicePaths.h"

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
    return QStringLiteral("updates/version.php?v=%1&u=%2")
        .arg(fullVersion)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(fromAnsi(machineId))));
}

QString versionPath() { return QStringLiteral("updates/version.php"); }

QString versionAnswerTarget() { return QStringLiteral("tmp/info.txt"); }

const QList<ServiceFile> &listFiles()
{
    static const QList<ServiceFile> files = {
        {QStringLiteral("updates/skilllist.php"), QStringLiteral("res/skills.txt")},
        {QStringLiteral("updates/professionlist.php"), QStringLiteral("res/classes.txt")},
        {QStringLiteral("updates/attributelist.php"), QStringLiteral("res/attributes.txt")},
        {QStringLiteral("updates/campaignlist.php"), QStringLiteral("res/chapters.txt")},
        {QStringLiteral("updates/graphiclist.php"), QStringLiteral("res/graphics.txt")},
        {QStringLiteral("updates/backgroundlist.php"), QStringLiteral("res/backgrounds.txt")},
        {QStringLiteral("updates/languagelist.php"), QStringLiteral("res/languages.txt")},
    };
    return files;
}

const QList<ServiceFile> &recoveryListFiles()
{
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
