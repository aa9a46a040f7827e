/*
 * Builds the library pane's summary of one character by looking up each of its skill names in the
 * catalogue, letter case ignored, and tallying what the matching row holds. characterSummaryText
 * then turns that tally into German lines. A skill with no row is only collected as unknown, so it
 * adds to no attribute, chapter, cost or elite figure, while the header's skill total still counts
 * it through skillCount.
 */
#include "characters/core/CharacterSummary.h"

#include "characters/core/CharacterChecks.h"
#include "platform/core/TextCodec.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"

#include <QStringList>

namespace bvt {

namespace {

// A linear search over a list of pairs keeps the keys in the order they are first met, which is
// the order the summary prints. Keys compare as exact bytes, so two attributes that differ only in
// letter case are counted apart.
void count(QList<QPair<QByteArray, int>> &counts, const QByteArray &key)
{
    for (auto &entry : counts) {
        if (entry.first == key) {
            ++entry.second;
            return;
        }
    }
    counts.append({key, 1});
}

QString countsText(const QList<QPair<QByteArray, int>> &counts)
{
    QStringList parts;
    for (const auto &[key, n] : counts)
        parts << QStringLiteral("%1 %2").arg(fromAnsi(key)).arg(n);
    // An empty tally prints a dash rather than an empty text.
    return parts.isEmpty() ? QStringLiteral("–") : parts.join(QStringLiteral(", "));
}

QString costName(int column)
{
    static const char *const names[] = {"Unterhalt", "Energie", "Aktivierung", "Wiederaufladung", "Adrenalin"};
    // The index is the column's offset from Upkeep, so only the five columns from Upkeep to
    // Adrenaline may be passed, and these names must follow the catalogue's column order.
    return QString::fromUtf8(names[column - Catalogue::Upkeep]);
}

} // namespace

CharacterSummary summarizeCharacter(const LibraryEntry &entry, const Catalogue &cat)
{
    CharacterSummary s;
    const TextList &names = cat.column(Catalogue::Name);
    // Each name is looked up again, letter case ignored; a name with no row, such as one of the
    // entry's unknown skills, goes only into s.unknown.
    for (const QByteArray &skill : skillNames(entry, cat)) {
        const int row = names.indexOfIgnoreCase(skill);
        if (row < 0) {
            s.unknown << skill;
            continue;
        }
        count(s.attributes, cat.cell(Catalogue::Attribute, row).toByteArray());
        count(s.chapters, cat.cell(Catalogue::Chapter, row).toByteArray());
        for (int c = Catalogue::Upkeep; c <= Catalogue::Adrenaline; ++c) {
            int32_t value = 0;
            // Only cells that parseIniInteger accepts add to a total, so costs of 5 and 3 plus one
            // unreadable cell give 8; each 32-bit value is summed into a qint64.
            if (parseIniInteger(cat.cell(c, row), &value))
                s.costs[size_t(c - Catalogue::Upkeep)] += value;
        }
        if (cat.cell(Catalogue::Type, row) == "Elite-Fertigkeit")
            ++s.elite;
        const QByteArrayView skillClass = cat.cell(Catalogue::Class, row);
        // The comparison is of exact bytes: a skill's class must differ from the no-class marker
        // and from both of the entry's classes to be listed as outside them.
        if (skillClass != kNoClass && skillClass != entry.class1 && skillClass != entry.class2)
            s.outsideClasses.append({skill, skillClass.toByteArray()});
    }
    return s;
}

QString characterSummaryText(const LibraryEntry &entry, const Catalogue &cat)
{
    // A file that holds no character gets one line naming its relative path and no summary.
    if (entry.foreign)
        return QString::fromUtf8("„%1“ enthält keinen Charakter. Die Datei bleibt, wie sie ist.")
            .arg(entry.relativePath());
    const CharacterSummary s = summarizeCharacter(entry, cat);
    QStringList lines;
    const QString classes = QStringList{fromAnsi(entry.class1), fromAnsi(entry.class2)}.join(QStringLiteral(" / "));
    lines << QStringLiteral("%1 – %2").arg(fromAnsi(entry.name), classes);
    // The first figure comes from skillCount and so includes skills the catalogue lacks; the elite
    // figure counts catalogue rows only.
    lines << QStringLiteral("%1 Fertigkeiten, davon %2 Elite").arg(entry.skillCount()).arg(s.elite);
    lines << QStringLiteral("Nach Attribut: %1").arg(countsText(s.attributes));
    lines << QStringLiteral("Nach Kapitel: %1").arg(countsText(s.chapters));
    QStringList costs;
    for (int c = Catalogue::Upkeep; c <= Catalogue::Adrenaline; ++c)
        costs << QStringLiteral("%1 %2").arg(costName(c)).arg(s.costs[size_t(c - Catalogue::Upkeep)]);
    lines << QStringLiteral("Kosten zusammen: %1").arg(costs.join(QStringLiteral(", ")));
    if (!s.outsideClasses.isEmpty()) {
        QStringList outside;
        for (const auto &[skill, skillClass] : s.outsideClasses)
            outside << QStringLiteral("%1 (%2)").arg(fromAnsi(skill), fromAnsi(skillClass));
        lines << QString::fromUtf8("Nicht aus den eigenen Klassen: %1").arg(outside.join(QStringLiteral(", ")));
    }
    if (!s.unknown.isEmpty()) {
        QStringList unknown;
        for (const QByteArray &skill : s.unknown)
            unknown << fromAnsi(skill);
        lines << QStringLiteral("Nicht im Katalog: %1").arg(unknown.join(QStringLiteral(", ")));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace bvt
