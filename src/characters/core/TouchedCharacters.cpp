#include "characters/core/TouchedCharacters.h"

#include "characters/core/CharacterEditorModel.h"
#include "characters/core/CharacterFile.h"

#include "platform/core/FileName.h"

#include <QFileInfo>
#include <QSet>

#include <exception>

namespace bvt {

QList<QByteArray> touchedSkills(const QList<QByteArray> &skills, const CatalogueComparison &comparison,
                                const Catalogue &before, const Catalogue &after)
{
    // A changed skill is found by its later name; a skill the later catalogue lacks by the text the
    // editor shows for it: its number (number form) or its earlier name (name form).
    QSet<int> changedRows;
    QSet<QByteArray> goneKeys;
    for (const SkillChange &change : comparison.changes) {
        if (change.kind == SkillChange::Kind::Changed)
            changedRows.insert(change.after);
        if (change.kind != SkillChange::Kind::Added) {
            goneKeys.insert(skillKey(change.number));
            goneKeys.insert(skillKey(before.cell(Catalogue::Name, change.before)));
        }
    }
    QList<QByteArray> touched;
    QSet<QByteArray> listed;
    for (const QByteArray &entry : skills) {
        const int row = after.column(Catalogue::Name).indexOfIgnoreCase(entry);
        const bool hit = row >= 0 ? changedRows.contains(row) : goneKeys.contains(skillKey(entry));
        if (hit && !listed.contains(skillKey(entry))) {
            listed.insert(skillKey(entry));
            touched.append(entry);
        }
    }
    return touched;
}

std::vector<TouchedCharacter> touchedCharacters(const QStringList &paths, const CatalogueComparison &comparison,
                                                const Catalogue &before)
{
    std::vector<TouchedCharacter> out;
    if (comparison.changed + comparison.removed == 0)
        return out;
    for (const QString &path : paths) {
        // Reading a missing file would create it.
        if (const FileStatus status = fileStatus(path); !status.exists || status.isDir)
            continue;
        CharacterReadResult read;
        try {
            read = readCharacterFile(path);
        } catch (const std::exception &) {
            continue; // an unreadable file touches nothing that can be shown
        }
        QList<QByteArray> skills = touchedSkills(read.data.skills, comparison, before, catalogue());
        if (!skills.isEmpty())
            out.push_back({path, read.data.name, std::move(skills)});
    }
    return out;
}

} // namespace bvt
