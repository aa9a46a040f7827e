#include "startup/core/StartupChecks.h"
#include "data/DataFileNames.h"

#include "data/ProgramFiles.h"

#include "platform/core/TextCodec.h"
#include "presentation/core/Design.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/Folders.h"
#include "data/IniFile.h"
#include "startup/core/StartupSequence.h"

namespace bvt {

bool designAndLanguageCheck()
{
    const QString graphicsPath = programPath(files::GraphicsList);
    if (!fileExists(graphicsPath))
        return false;
    {
        // The entries the recovery would fetch: one that names no file inside gfx/design/ (empty,
        // absolute, with a drive or a ".." segment) is skipped here as it is there.
        auto graphics = OpenDataIni(graphicsPath);
        if (!missingDesignFiles(*graphics, "Design").isEmpty() || !missingDesignFiles(*graphics, "Font").isEmpty())
            return false;
    }
    if (!fileExists(programPath(files::LanguageList)))
        return false;
    if (!LoadLanguageAndSkin())
        return false;
    // A picture of the map that the standard design lacks would end every start.
    return missingMapPictures(*backgroundFile(), standardDesignPath()).isEmpty();
}

} // namespace bvt
