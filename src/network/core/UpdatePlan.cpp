/*
 * Decides whether an update is due and plans its steps from the skill list and the graphics list.
 * Each walk takes its step count from the list's Info entry. It collects only the rows whose
 * number is written in plain decimal and lies below that count, in ascending order.
 * UpdatePlan::total and updateStepTotal add the same two extra steps to the four counts. The
 * remaining functions turn counts into the progress and failure texts shown during an update.
 */
#include "network/core/UpdatePlan.h"

#include "data/IniFile.h"
#include "data/Numbers.h"
#include "data/RunState.h"

#include <QtGlobal>

#include <algorithm>
#include <optional>

namespace bvt {

namespace {

// The number that a key or section name stands for when it is written as lists write numbers
// (decimal, no sign, no leading zeros); the lookups by number find no other spelling.
std::optional<int64_t> listIndex(QByteArrayView text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    // Printing the value back rejects other spellings: "007" parses as 7 but prints as "7", so it
    // is refused, as are "-1" and "+3".
    if (!ok || value < 0 || QByteArray::number(value) != text)
        return std::nullopt;
    return value;
}

// The indices in 0 .. steps - 1 among the candidates, ascending, each once.
std::vector<int64_t> presentIndices(const std::vector<QByteArray> &candidates, int64_t steps)
{
    std::vector<int64_t> indices;
    for (const QByteArray &candidate : candidates) {
        const std::optional<int64_t> index = listIndex(candidate);
        if (index && *index < steps)
            indices.push_back(*index);
    }
    // Sorting and then removing repeats means a row that is named twice is visited once.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

std::vector<QByteArray> sectionNames(const IniModel &model)
{
    std::vector<QByteArray> names;
    names.reserve(size_t(model.sectionCount()));
    for (int i = 0; i < model.sectionCount(); ++i)
        names.push_back(model.sectionName(i));
    return names;
}

} // namespace

VersionState installedVersions() { return {GetVersionText(1).toInt(), GetVersionText(2).toInt(), GetVersionText(3)}; }

VersionState offeredVersions(const TMemIniFile &answer)
{
    return {answer.ReadInteger("Info", "FullVersion", 0), answer.ReadInteger("Info", "ImagVersion", 0),
            answer.ReadString("Info", "CustomSkins", "standard")};
}

bool updateDue(const VersionState &installed, const VersionState &offered, int64_t missingPictures)
{
    // Missing pictures raise the offered full version, so they alone can make an update due.
    // Installed 120 against offered 118 with 3 missing pictures gives 121, which is above 120.
    const int64_t offeredFull = int64_t(offered.fullVersion) + missingPictures;
    const bool current = installed.fullVersion >= offeredFull && installed.imagVersion >= offered.imagVersion
                         && installed.customSkins == offered.customSkins;
    return !current;
}

// The Info value is the last index, so the step count is one more. An index of -1 or lower gives
// 0, and widening to int64 keeps INT32_MAX from overflowing.
int64_t listSteps(int32_t lastIndex) { return std::max<int64_t>(0, int64_t(lastIndex) + 1); }

ListWalk skillPictureWalk(const TMemIniFile &skills)
{
    ListWalk walk;
    walk.steps = listSteps(skills.ReadInteger("Info", "0", 0));
    for (const int64_t row : presentIndices(sectionNames(skills.model()), walk.steps)) {
        const QByteArray section = QByteArray::number(row);
        // Only rows with a key 7 become entries. Keys 7 and 8 give the entry's two strings, and a
        // missing 8 reads as empty.
        if (skills.ValueExists(section, "7"))
            walk.entries.push_back({row, skills.ReadString(section, "7", ""), skills.ReadString(section, "8", "")});
    }
    return walk;
}

ListWalk designListWalk(const TMemIniFile &graphics, QByteArrayView section)
{
    ListWalk walk;
    walk.steps = listSteps(graphics.ReadInteger(section, "Info", 0));
    for (const int64_t i : presentIndices(graphics.model().keys(section), walk.steps)) {
        const QByteArray key = QByteArray::number(i);
        // The second string comes from the key with H appended, so entry 3 reads 3H.
        walk.entries.push_back({i, graphics.ReadString(section, key, ""), graphics.ReadString(section, key + 'H', "")});
    }
    return walk;
}

// Adds two steps beyond the four walks, the same extra that updateStepTotal adds.
int64_t UpdatePlan::total() const { return pictures.steps + fonts.steps + designs.steps + customs.steps + 2; }

UpdatePlan readUpdatePlan(const TMemIniFile &skills, const TMemIniFile &graphics)
{
    return {skillPictureWalk(skills), designListWalk(graphics, "Font"), designListWalk(graphics, "Design"),
            designListWalk(graphics, "Custom")};
}

int64_t updateStepTotal(int32_t skills, int32_t fonts, int32_t designs, int32_t customs)
{
    return listSteps(skills) + listSteps(fonts) + listSteps(designs) + listSteps(customs) + 2;
}

int UpdateProgress::percent() const { return percentOf(m_done, m_total); }

QString UpdateProgress::countText() const { return QStringLiteral("%1 / %2").arg(m_done).arg(m_total); }

int transferPercent(int64_t received, int64_t size)
{
    if (received <= 0 || size <= 0)
        return 0;
    // Stays at zero until both counts are positive, and is clamped to 100 even when more arrives
    // than the announced size.
    return qBound(0, percentOf(received, size), 100);
}

QString failedFilesText(int64_t failed)
{
    const QString files =
        failed == 1 ? QStringLiteral("1 Datei konnte nicht geladen werden oder war fehlerhaft.")
                    : QStringLiteral("%1 Dateien konnten nicht geladen werden oder waren fehlerhaft.").arg(failed);
    return QString::fromUtf8("Das Update wurde nicht vollständig durchgeführt: ") + files
           + QString::fromUtf8("\nDie bisherigen Dateien bleiben erhalten; das Update wird beim nächsten Start "
                               "erneut angeboten.");
}

QString speedText(int64_t bytes)
{
    // Divides the bytes by 1000 and rounds half to even, so 2500 gives 2.
    return QStringLiteral("(") + QString::number(roundHalfEven(double(bytes) / 1000.0)) + QStringLiteral(" kbit/s)");
}

} // namespace bvt
