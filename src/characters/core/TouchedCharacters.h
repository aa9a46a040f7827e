#pragma once
// Which characters a catalogue change touches: those that hold a skill the new catalogue removed or
// changed, with those skills as the character editor names them.
#include "data/CatalogueChanges.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace bvt {

struct TouchedCharacter {
    QString path;
    QByteArray name;
    // The character's entries for the touched skills, as the editor lists them: the skill's name in
    // the later catalogue, or the stored text of a skill it no longer has.
    QList<QByteArray> skills;

    bool operator==(const TouchedCharacter &) const = default;
};

// The characters among the files (in their order) that hold a removed or changed skill, for a
// comparison of `before` with the catalogue of the run. Files are read as the editor reads them;
// a file that is missing or cannot be read is left out, and nothing is created.
std::vector<TouchedCharacter> touchedCharacters(const QStringList &paths, const CatalogueComparison &comparison,
                                                const Catalogue &before);

// The entries of one character's skill list that a removed or changed skill stands behind.
QList<QByteArray> touchedSkills(const QList<QByteArray> &skills, const CatalogueComparison &comparison,
                                const Catalogue &before, const Catalogue &after);

} // namespace bvt
