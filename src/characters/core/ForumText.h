#pragma once
// A character as readable text for a forum post: the name, the classes, then the skills grouped by
// attribute with their costs.
#include "characters/core/CharacterFile.h"

#include <QString>

namespace bvt {

class Catalogue;

// For example:
//   Thorgrim – Krieger / Mönch
//
//   Schwertkunst
//   - Klingenwirbel (Energie 10, Wiederaufladung 20)
//   - Wuchtiger Hieb (Adrenalin 6)
//
// Groups follow the catalogue's attribute order; skills keep the character's order. A cost of "0"
// is left out; the cost names are the language texts of the cost hints (German defaults without a
// language file). Skills the catalogue lacks close the text under "Nicht im Katalog".
QString characterForumText(const CharacterData &data);
QString characterForumText(const CharacterData &data, const Catalogue &cat);

} // namespace bvt
