/*
 * Locates the program folder and the per-user settings folder, and takes service base addresses
 * from environment variables with built-in fallbacks. Derives a machine id from the user name and
 * the serial of the program folder's volume. createProgramFolders makes the folder tree that the
 * data files are placed in.
 */
#include "data/Folders.h"

#include "platform/core/Environment.h"
#include "platform/core/FileError.h"
#include "data/IniFile.h"

#include <QDir>

#ifndef BVT_TOOLS_URL_DEFAULT
#define BVT_TOOLS_URL_DEFAULT "http://127.0.0.1:8421/bvt/"
#endif
#ifndef BVT_SKILLDB_URL_DEFAULT
#define BVT_SKILLDB_URL_DEFAULT "http://127.0.0.1:8421/skilldb/"
#endif

namespace bvt {

QString programFolder() { return applicationFolder(); }

QString programPath(const QString &relative) { return programFolder() + relative; }

QString GetAppDataPath()
{
    const auto appData = environmentVariable("APPDATA");
    // Without APPDATA, settings live in the program folder. With it, a slash is added so relative
    // paths can be appended.
    if (!appData)
        return programFolder();
    return *appData + QLatin1Char('/');
}

QString settingsFilePath() { return GetAppDataPath() + QStringLiteral("felsgrund/BVT/bvt.ini"); }

std::unique_ptr<TMemIniFile> openSettings()
{
    return std::make_unique<TMemIniFile>(settingsFilePath(), kMaxSettingsFileBytes);
}

static QString urlSetting(const char *variable, const char *builtIn)
{
    const auto value = environmentVariable(variable);
    // An empty variable counts as unset.
    return value && !value->isEmpty() ? *value : QString::fromLatin1(builtIn);
}

QString GetToolsUrl() { return urlSetting("BVT_TOOLS_URL", BVT_TOOLS_URL_DEFAULT); }

QString GetSkillDbUrl() { return urlSetting("BVT_SKILLDB_URL", BVT_SKILLDB_URL_DEFAULT); }

QByteArray machineIdFrom(const QByteArray &userName, uint32_t serial)
{
    // A zero serial or an empty name gives an empty id.
    if (serial == 0 || userName.isEmpty())
        return {};
    // 32-bit two's-complement arithmetic that wraps on overflow.
    const uint32_t s = serial;
    const uint32_t l = uint32_t(userName.size());
    const uint32_t c = static_cast<unsigned char>(userName[0]);
    // For the name "ab" and serial 1, l is 2 and c is 97. That gives p1 = 2 + 64602 = 64604, p2 =
    // 11931, and p3 = 1282922 + 1 = 1282923, so the id is 64604-11931-1282923.
    const int32_t p1 = static_cast<int32_t>(l * s + c * 666u);
    const int32_t p2 = static_cast<int32_t>(c * s * 123u);
    const int32_t p3 = static_cast<int32_t>(l * c * 6613u + s);
    return QByteArray::number(p1) + '-' + QByteArray::number(p2) + '-' + QByteArray::number(p3);
}

QByteArray GetMachineId()
{
    const QByteArray name = currentUserName();
    // Names over 255 bytes are refused with a SystemError instead of producing an id.
    if (name.size() > 255)
        throw SystemError(QStringLiteral("Der Benutzername ist zu lang."));
    return machineIdFrom(name, volumeSerial(programFolder()));
}

void createProgramFolders()
{
    QDir root(programFolder());
    // mkpath creates missing parent folders and leaves existing ones alone. Its result is not
    // checked here.
    for (const char *sub : {"tmp", "res", "gfx", "gfx/custom", "gfx/design", "gfx/skills"})
        root.mkpath(QString::fromLatin1(sub));
    QDir(GetAppDataPath()).mkpath(QStringLiteral("felsgrund/BVT"));
}

} // namespace bvt
