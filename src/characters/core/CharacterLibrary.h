#pragma once
// The character library: an index of every ".fcd" file below one folder, read as the editor reads
// it, and the search rule over it. The library window and `bvt-tool library` use this one code.
// Files that hold no character (or cannot be read) stay in the index with a mark; nothing here
// ever writes a file.
#include "data/CatalogueChanges.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace bvt {

class Catalogue;

struct LibraryEntry {
    // The file's absolute path. Its path below the library folder ('/'-separated) and the folder
    // that holds it ("" for the library folder itself) are parts of it.
    QString path;
    int relativeStart = 0;
    int folderLength = 0;
    QString relativePath() const { return path.mid(relativeStart); }
    QStringView relativeView() const { return QStringView(path).mid(relativeStart); }
    QString folder() const { return path.mid(relativeStart, folderLength); }
    qint64 size = 0;
    // Last change, milliseconds since the epoch (UTC).
    qint64 modified = 0;
    // The file holds no character (or could not be read); the fields below are then empty.
    bool foreign = false;
    QByteArray name;
    QByteArray class1;
    QByteArray class2;
    // The skills as catalogue rows (4 bytes each rather than a text each: the index stays near the
    // size of the files, which store numbers), and the ones the catalogue lacks as their texts.
    std::vector<int32_t> skillRows;
    QList<QByteArray> unknownSkills;
    int eliteCount = 0;

    int skillCount() const { return int(skillRows.size()) + int(unknownSkills.size()); }
};

// Folded name, file name and unknown skills, one per line: what the words of a search look in
// besides the catalogue's skill names (matched through the rows). Made when a search needs it,
// so the index does not keep a second copy of these texts.
QByteArray searchText(const LibraryEntry &entry);

// The entry's skills by name, in the editor's order.
QList<QByteArray> skillNames(const LibraryEntry &entry, const Catalogue &cat);

// Reads one file into an entry of the library folder root. Never throws: a file that cannot be
// read is marked foreign.
LibraryEntry readLibraryEntry(const QString &root, const QString &path, const Catalogue &cat);

// readLibraryEntry for each path, in that order, on several threads for many files.
std::vector<LibraryEntry> readLibraryEntries(const QString &root, const QStringList &paths, const Catalogue &cat);

// The ".fcd" files below root (subfolders included, links to folders not followed), sorted by path.
QStringList libraryFiles(const QString &root);

// The index of one folder. A rescan reads again only the files whose size or time changed.
class CharacterLibrary {
public:
    // Reads the folder; the entries come sorted by relative path. The catalogue (whose rows the
    // entries name) must outlive the index.
    void scan(const QString &root, const Catalogue &cat);
    const Catalogue *skillCatalogue() const { return m_cat; }
    const QString &root() const { return m_root; }
    const std::vector<LibraryEntry> &entries() const { return m_entries; }
    // The index of the entry for an absolute path, or -1.
    int indexOf(const QString &path) const;
    // The subfolders below root ('/'-separated, relative), empty ones included, sorted.
    const QStringList &folders() const { return m_folders; }
    // Bytes the index holds, roughly.
    size_t memoryBytes() const;

private:
    QString m_root;
    const Catalogue *m_cat = nullptr;
    std::vector<LibraryEntry> m_entries;
    QStringList m_folders;
};

// The search of the library. Words (blank-separated, "…" keeps blanks together) must each occur in
// the name, the file name or a skill name, letter case ignored. Filters, all of which must hold:
// "klasse:X" (first or second class), "attribut:X", "kapitel:X" (an attribute or chapter of one of
// its skills), each X the beginning of the name, letter case ignored; "elite" (an elite skill).
// Files that hold no character match only an empty search and words in their file name.
class LibrarySearch {
public:
    LibrarySearch() = default;
    // The catalogue that the entries' skill rows belong to; it must outlive the search.
    LibrarySearch(const QString &text, const Catalogue &cat);

    bool isEmpty() const;
    bool matches(const LibraryEntry &entry) const;

private:
    // For each word and filter, which catalogue rows it holds for: looked up once per search, so
    // an entry is tested by its rows alone.
    using RowSet = std::vector<bool>;
    static bool anyRowIn(const LibraryEntry &entry, const RowSet &rows);

    QList<QByteArray> m_words; // folded
    std::vector<RowSet> m_wordRows;
    QList<QByteArray> m_classes; // folded prefixes
    std::vector<RowSet> m_attributeRows;
    std::vector<RowSet> m_chapterRows;
    bool m_elite = false;
};

// The indices of the entries that the search passes, in index order.
std::vector<int> librarySearch(const CharacterLibrary &library, const LibrarySearch &search);

// The paths of the entries that a catalogue change touches: they hold a skill that `comparison`
// (of `before` with `after`) removed or changed.
QSet<QString> touchedLibraryPaths(const CharacterLibrary &library, const CatalogueComparison &comparison,
                                  const Catalogue &before, const Catalogue &after);

// The paths touched by the last catalogue change: the kept earlier skill list against the
// catalogue of the run. Empty without a kept list or when it cannot be read.
QSet<QString> touchedByLastChange(const CharacterLibrary &library);

// Text folded as the search compares it (catalogue bytes, letter case ignored).
QByteArray foldedText(QByteArrayView bytes);

} // namespace bvt
