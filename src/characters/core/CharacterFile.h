#pragma once
// The character file (".fcd"): name, two classes, the eight filter texts of the editor and the
// skill list. Reading accepts the plain and the scrambled form and both skill-list forms (numbers
// with a count, or names without one); writing always stores skill numbers with a count.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>
#include <functional>

namespace bvt {

class Catalogue;

struct CharacterData {
    enum Filter {
        ClassLeft = 0,
        TypeLeft,
        AttributeLeft,
        ChapterLeft,
        ClassRight,
        TypeRight,
        AttributeRight,
        ChapterRight,
        FilterCount
    };

    QByteArray name;
    QByteArray class1;
    QByteArray class2;
    // The texts of the filter boxes, indexed by Filter.
    std::array<QByteArray, FilterCount> filters;
    // Skill names (catalogue column 0), or the stored text where the catalogue lacks the skill.
    QList<QByteArray> skills;

    bool operator==(const CharacterData &) const = default;
};

struct CharacterReadResult {
    // Character: the file holds one. Missing: there is no file. Foreign: neither the plain nor the
    // scrambled reading finds any of the sections Char, Sort, Info, List (another kind of file, or
    // one damaged beyond reading); data then holds nothing of the file.
    enum class Kind { Character, Missing, Foreign };
    Kind kind = Kind::Character;
    CharacterData data;
    // The path that the editor saves to: the read path with its extension replaced by ".fcd".
    QString filePath;
    // The number form's count, and how many of the entries 0..count-1 the file lacks (a file cut
    // short, for example).
    int32_t listCount = 0;
    int32_t missingEntries = 0;

    bool refused() const { return kind != Kind::Character; }
};

// Receives progress positions 0..100 while a loop runs (the editor's progress window services
// pending events here).
using CharacterProgress = std::function<void(int position)>;

// A character file larger than this is refused before it is read (100,000 skills take about 1.5 MiB).
inline constexpr qint64 kMaxCharacterFileBytes = qint64(8) * 1024 * 1024;

// The path with its extension (if any) replaced by ".fcd".
QString withCharacterExtension(const QString &path);

// Reads a character. A missing key reads as its default (language texts). A missing file and a
// file without a character are refused (kind), and nothing is created. Skill numbers become
// catalogue names. The skills come back sorted (sortSkillNames). Throws FileError when the file
// cannot be read.
CharacterReadResult readCharacterFile(const QString &path, const CharacterProgress &progress = {});

// Why the character cannot be written so that it reads back as it is (German, one sentence), or
// empty when it can. No text can hold a line break; a skill cannot begin or end with a blank or a
// control character (reading trims them off); a skill list cannot hold both the text "None" (which
// ends a list stored by name) and a text that a list stored by number would read as another skill.
QString characterStorageProblem(const CharacterData &data);
QString characterStorageProblem(const CharacterData &data, const Catalogue &cat);
// The character as a file stores it: the name, the classes and the filter texts without the
// blanks and control characters at their ends, which reading would trim off.
CharacterData storedCharacter(CharacterData data);

// Writes a character over path (scrambled, or plain in raw mode), keeping other sections and keys
// of an existing file in place. The skills are stored by number where the number reads back as
// exactly that name; any other skill (one the catalogue lacks, a name in other letter case) keeps
// its text, so it comes back on the next read.
// When such a text would read back as something else by number ("0", "-7", or the number of a
// catalogue skill), the whole list is stored by name instead, which every reader reads as text.
// data.skills is written in the order given (the editor keeps it sorted).
// The texts are written as storedCharacter gives them. Throws FileError when the file cannot be
// written or the character cannot be stored (characterStorageProblem); the old file then stays as
// it was, and a file that did not exist before is not left behind.
void writeCharacterFile(const QString &path, const CharacterData &data, const CharacterProgress &progress = {});

// The user's words for a refused file (German, naming the file), and for a number-form list that
// lacks entries: said when it opens, and asked before its first save replaces the file.
QString refusedCharacterMessage(const CharacterReadResult &read, const QString &path);
QString incompleteCharacterMessage(const CharacterReadResult &read, const QString &path);
QString incompleteCharacterSaveQuestion(const CharacterReadResult &read, const QString &path);

// The order of skill names in the character lists: alphabetical without regard to letter case
// (German collation), names that differ only in case compare equal.
int compareSkillNames(QByteArrayView a, QByteArrayView b);
// Sorts in that order; names that compare equal keep their order.
void sortSkillNames(QList<QByteArray> &names);

} // namespace bvt
