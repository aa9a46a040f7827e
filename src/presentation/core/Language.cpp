/*
 * Holds the language file and the picture map in one function-local state for the run.
 * LoadLanguageAndSkin replaces both and decides whether they are valid, GetText reads only from a
 * valid pair, and resetLanguageAndSkin drops everything.
 */
#include "presentation/core/Language.h"
#include "data/DataFileNames.h"

#include "data/Folders.h"
#include "data/IniFile.h"

#include <memory>

namespace bvt {

namespace {

struct LanguageState {
    std::unique_ptr<TMemIniFile> languageFile;
    std::unique_ptr<TMemIniFile> backgroundFile;
    bool valid = false;
};

LanguageState &state()
{
    static LanguageState s;
    return s;
}

constexpr QByteArrayView kActiveLanguage = "Deutsch";

} // namespace

bool LoadLanguageAndSkin()
{
    LanguageState &s = state();
    // Cleared first, so the flag is never true while the files are being replaced.
    s.valid = false;
    s.languageFile = OpenDataIni(programPath(files::LanguageList));
    s.backgroundFile = OpenDataIni(programPath(files::BackgroundList));
    s.valid = s.languageFile->ValueExists("Info", "BVT") && s.backgroundFile->ValueExists("Backgrounds", "Hello");
    return s.valid;
}

bool languageAndSkinValid() { return state().valid; }

QByteArray GetText(QByteArrayView key)
{
    const LanguageState &s = state();
    if (!s.valid || !s.languageFile)
        return {};
    return s.languageFile->ReadString(kActiveLanguage, key, "");
}

// Returns the map even when the pair is not valid; it is null only before loading or after a
// reset.
const TMemIniFile *backgroundFile() { return state().backgroundFile.get(); }

void resetLanguageAndSkin()
{
    LanguageState &s = state();
    s.languageFile.reset();
    s.backgroundFile.reset();
    s.valid = false;
}

} // namespace bvt
