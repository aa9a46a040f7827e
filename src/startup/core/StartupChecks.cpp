#include "startup/core/StartupChecks.h"

#include "platform/core/TextCodec.h"
#include "presentation/core/Language.h"
#include "startup/core/Catalogue.h"
#include "startup/core/Folders.h"
#include "startup/core/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace bvt {

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

static bool listedDesignFilesPresent(const TMemIniFile &graphics, QByteArrayView section)
{
    const int32_t n = graphics.ReadInteger(section, "Info", 0);
    // Bounded like every other list count: a hostile count stops at the first missing file anyway.
    for (int64_t i = 0; i <= n; ++i) {
        const QByteArray name = graphics.ReadString(section, QByteArray::number(i), "");
        if (!fileExists(programPath(QStringLiteral("gfx/design/")) + fromAnsi(name)))
            return false;
    }
    return true;
}

bool designAndLanguageCheck()
{
    const QString graphicsPath = programPath(QStringLiteral("res/graphics.txt"));
    if (!fileExists(graphicsPath))
        return false;
    {
        auto graphics = OpenDataIni(graphicsPath);
        if (!listedDesignFilesPresent(*graphics, "Design") || !listedDesignFilesPresent(*graphics, "Font"))
            return false;
    }
    if (!fileExists(programPath(QStringLiteral("res/languages.txt"))))
        return false;
    return LoadLanguageAndSkin();
}

int countMissingSkillPictures()
{
    const Catalogue &cat = catalogue();
    const QString folder = programPath(QStringLiteral("gfx/skills/"));
    int missing = 0;
    for (int r = 0; r < cat.rowCount(); ++r)
        if (!fileExists(folder + fromAnsi(cat.cell(Catalogue::Picture, r))))
            ++missing;
    return missing;
}

void deleteTempFiles()
{
    QDir tmp(programPath(QStringLiteral("tmp")));
    const auto entries = tmp.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        tmp.remove(entry); // folders and files in use stay
}

} // namespace bvt
