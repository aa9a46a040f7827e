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

// The same text marked up for a forum: BBCode ([b], [list], [*], the code in [code]) or Markdown
// (**…**, "- " items, the code in backticks), the share code and its share link closing it (both
// left out when the code is empty).
// Texts from the character cannot add markup: in BBCode their brackets become ［ ］, in Markdown
// the characters that mark up are escaped with a backslash.
enum class ForumFormat { BBCode, Markdown };
QString characterForumPost(const CharacterData &data, const Catalogue &cat, ForumFormat format,
                           const QString &shareCode);

} // namespace bvt
