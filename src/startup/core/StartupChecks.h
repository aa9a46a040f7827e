#pragma once
// Checks of the start-up that need no window.
#include <QString>

namespace bvt {

// The design and language check: every Design and Font file of res/graphics.txt present in
// gfx/design/ (entries that name no file there are skipped), res/languages.txt present,
// LoadLanguageAndSkin reporting the pair valid, and every picture of the map in gfx/design/.
bool designAndLanguageCheck();

} // namespace bvt
