#pragma once
// The language file and the picture map, opened once and held for the run.
#include <QByteArray>
#include <QByteArrayView>

namespace bvt {

class TMemIniFile;

// Opens res/languages.txt and res/backgrounds.txt of the program folder, keeps both, and returns
// whether the pair is valid (key BVT in Info of the language file, key Hello in Backgrounds of the map).
bool LoadLanguageAndSkin();
bool languageAndSkinValid();
// The text of the key in section "Deutsch"; empty when missing or when the pair is not valid.
QByteArray GetText(QByteArrayView key);
// The picture map (null before LoadLanguageAndSkin).
const TMemIniFile *backgroundFile();
// Forgets both files (tests).
void resetLanguageAndSkin();

} // namespace bvt
