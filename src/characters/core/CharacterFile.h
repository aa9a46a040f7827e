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

struct CharacterData {
    enum Filter {
        ClassLeft = 0, TypeLeft, AttributeLeft, ChapterLeft,
        ClassRight, TypeRight, AttributeRight, ChapterRight,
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

// The path with its extension (if any) replaced by ".fcd".
QString withCharacterExtension(const QString &path);

// Reads a character. A missing key reads as its default (language texts). A missing file and a
// file without a character are refused (kind), and nothing is created. Skill numbers become
// catalogue names. The skills come back sorted (sortSkillNames). Throws FileError when the file
// cannot be read.
CharacterReadResult readCharacterFile(const QString &path, const CharacterProgress &progress = {});

// Writes a character over path (scrambled, or plain in raw mode), keeping other sections and keys
// of an existing file in place; a skill the catalogue lacks is written as its stored text (the
// unknown number or the name it was read as), so it comes back on the next read.
// data.skills is written in the order given (the editor keeps it sorted).
// Throws FileError when the file cannot be written; the old file then stays as it was, and a file
// that did not exist before is not left behind.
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
