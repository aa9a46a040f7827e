#include "startup/core/StartupChecks.h"

#include "platform/core/TextCodec.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "startup/core/StartupSequence.h"

#include <QDir>
#include <QFileInfo>

namespace bvt {

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool designAndLanguageCheck()
{
    const QString graphicsPath = programPath(QStringLiteral("res/graphics.txt"));
    if (!fileExists(graphicsPath))
        return false;
    {
        // The entries the recovery would fetch: one that names no file inside gfx/design/ (empty,
        // absolute, with a drive or a ".." segment) is skipped here as it is there.
        auto graphics = OpenDataIni(graphicsPath);
        if (!missingDesignFiles(*graphics, "Design").isEmpty() || !missingDesignFiles(*graphics, "Font").isEmpty())
            return false;
    }
    if (!fileExists(programPath(QStringLiteral("res/languages.txt"))))
        return false;
    if (!LoadLanguageAndSkin())
        return false;
    // A picture of the map that the standard design lacks would end every start.
    return missingMapPictures(*backgroundFile(), standardDesignPath()).isEmpty();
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
