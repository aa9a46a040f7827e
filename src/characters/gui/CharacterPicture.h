#pragma once
// "Als Bild speichern": a picture of a character (name, classes, each skill with its picture and
// name) in the active design's style font and colours.
#include "characters/core/CharacterFile.h"

#include <QImage>
#include <QString>

namespace bvt {

class Catalogue;

QImage characterPicture(const CharacterData &data, const Catalogue &cat);

// Asks for a file (proposed: the character's name) and saves the picture there as PNG; an error is
// shown. The path written, or empty.
QString saveCharacterPicture(QWidget *parent, const CharacterData &data, const Catalogue &cat);

} // namespace bvt
