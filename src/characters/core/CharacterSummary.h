#pragma once
// The library's summary of one character: skills per attribute and chapter, cost totals, elite
// skills, and the skills that belong to neither of its classes (classless ones excepted).
#include "characters/core/CharacterLibrary.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <array>
#include <QString>

namespace bvt {

class Catalogue;

struct CharacterSummary {
    // (attribute or chapter, number of skills) in the order first met in the skill list.
    QList<QPair<QByteArray, int>> attributes;
    QList<QPair<QByteArray, int>> chapters;
    // Sums of the cost columns Upkeep .. Adrenaline (Catalogue::Upkeep + i), of the numbers in them.
    std::array<qint64, 5> costs{};
    int elite = 0;
    // Skills whose class is neither class of the character nor "Keine", with that class.
    QList<QPair<QByteArray, QByteArray>> outsideClasses;
    // Skills the catalogue lacks.
    QList<QByteArray> unknown;
};

CharacterSummary summarizeCharacter(const LibraryEntry &entry, const Catalogue &cat);
// The summary as the pane shows it (German, several lines).
QString characterSummaryText(const LibraryEntry &entry, const Catalogue &cat);

} // namespace bvt
