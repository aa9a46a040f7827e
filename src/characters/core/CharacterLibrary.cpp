/*
 * Builds a searchable list of the character files under a root folder and answers searches on it.
 * libraryFiles finds every .fcd file, readLibraryEntries reads them on several threads through
 * readLibraryEntry, and that resolves each skill name to a catalogue row or keeps it as unknown
 * text. CharacterLibrary::scan keeps the entries of files whose size and time are unchanged,
 * provided root and catalogue are the same as last time, and shares class-name texts between
 * entries. LibrarySearch turns a search text into words and prefixed filters, computing one
 * catalogue-row set per filter in advance, so that matches only has to look up each entry's rows.
 * touchedLibraryPaths and touchedByLastChange name the files whose skills a catalogue change
 * affects.
 */
#include "characters/core/CharacterLibrary.h"

#include "characters/core/CharacterFile.h"
#include "characters/core/TouchedCharacters.h"
#include "browsing/core/SkillFilters.h"
#include "platform/core/TextCodec.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"
#include "data/PreviousCatalogue.h"
#include "data/RunState.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <thread>
#include <exception>
#include <functional>

namespace bvt {

namespace {

// Filter prefixes are recognised in any letter case; "elite" counts only as a whole part.
constexpr QLatin1String kClassFilter("klasse:");
constexpr QLatin1String kAttributeFilter("attribut:");
constexpr QLatin1String kChapterFilter("kapitel:");
constexpr QLatin1String kEliteFilter("elite");

// The search text split at blanks; a pair of quotes keeps blanks inside one part.
QStringList searchParts(const QString &text)
{
    // Quotes toggle grouping and are dropped: `klasse:"Dunkler Ritter" feuer` gives
    // ["klasse:Dunkler Ritter", "feuer"]; an unclosed quote keeps the rest of the text in one
    // part, and "" alone gives no part.
    QStringList parts;
    QString part;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c.isSpace() && !quoted) {
            if (!part.isEmpty())
                parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.isEmpty())
        parts << part;
    return parts;
}

bool anyBeginsWith(const QList<QByteArray> &values, const QByteArray &foldedPrefix)
{
    // The prefix must already be folded; only the values are folded here.
    return std::any_of(values.begin(), values.end(),
                       [&](const QByteArray &v) { return foldedText(v).startsWith(foldedPrefix); });
}

void fillFromCharacter(LibraryEntry &entry, const CharacterData &data, const Catalogue &cat)
{
    entry.name = data.name;
    entry.class1 = data.class1;
    entry.class2 = data.class2;
    const TextList &names = cat.column(Catalogue::Name);
    entry.skillRows.reserve(size_t(data.skills.size()));
    for (const QByteArray &skill : data.skills) {
        // Skill names are looked up without regard to case; a name the catalogue lacks is kept as
        // text so searches still find it.
        const int row = names.indexOfIgnoreCase(skill);
        if (row < 0) {
            entry.unknownSkills.append(skill);
            continue;
        }
        entry.skillRows.push_back(row);
        if (cat.cell(Catalogue::Type, row) == kEliteType)
            ++entry.eliteCount;
    }
}

} // namespace

QByteArray searchText(const LibraryEntry &entry)
{
    QByteArray text = entry.name;
    text += '\n';
    // With no "/" in the path, lastIndexOf gives -1 and mid(0) keeps the whole path.
    text += toAnsi(QStringView(entry.path).mid(entry.path.lastIndexOf(QLatin1Char('/')) + 1).toString());
    for (const QByteArray &skill : entry.unknownSkills) {
        text += '\n';
        text += skill;
    }
    // Folding the joined text once lets matches compare it with folded words directly.
    return foldedText(text);
}

namespace {

// The rows whose column text, folded, passes the test.
std::vector<bool> rowsWhere(const Catalogue &cat, int column, const std::function<bool(const QByteArray &)> &test)
{
    // One flag per catalogue row; the test receives the folded cell text.
    std::vector<bool> rows(size_t(cat.rowCount()));
    for (int row = 0; row < cat.rowCount(); ++row)
        rows[size_t(row)] = test(foldedText(cat.cell(column, row)));
    return rows;
}

} // namespace

QList<QByteArray> skillNames(const LibraryEntry &entry, const Catalogue &cat)
{
    QList<QByteArray> names = entry.unknownSkills;
    for (const int32_t row : entry.skillRows)
        names.append(row < cat.rowCount() ? cat.cell(Catalogue::Name, row).toByteArray() : QByteArray());
    sortSkillNames(names);
    return names;
}

QByteArray foldedText(QByteArrayView bytes)
{
    // The result has exactly the input's length, each byte mapped through upperAnsi.
    QByteArray folded(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        folded[i] = char(upperAnsi(static_cast<unsigned char>(bytes[i])));
    return folded;
}

LibraryEntry readLibraryEntry(const QString &root, const QString &path, const Catalogue &cat)
{
    LibraryEntry entry;
    const QFileInfo info(path);
    entry.path = info.absoluteFilePath();
    const QString relative = QDir(root).relativeFilePath(entry.path);
    // relativeStart is set only when the relative path is the tail of the absolute one: root "/c"
    // and file "/c/a/b.fcd" give "a/b.fcd", relativeStart 3 and folderLength 1; a file outside
    // root keeps the default.
    if (entry.path.endsWith(relative))
        entry.relativeStart = int(entry.path.size() - relative.size());
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    entry.folderLength = slash < 0 ? 0 : int(slash);
    entry.size = info.size();
    entry.modified = info.lastModified().toMSecsSinceEpoch();
    // Read errors arrive as exceptions, caught below so one bad file does not stop a scan.
    try {
        const CharacterReadResult read = readCharacterFile(entry.path);
        entry.foreign = read.refused();
        if (!entry.foreign)
            fillFromCharacter(entry, read.data, cat);
    } catch (const std::exception &) {
        // Unreadable (no permission, too large): listed like a file without a character.
        entry.foreign = true;
    }
    return entry;
}

std::vector<LibraryEntry> readLibraryEntries(const QString &root, const QStringList &paths, const Catalogue &cat)
{
    // Sized in advance so each thread writes only its own slot and the result keeps the order of
    // paths.
    std::vector<LibraryEntry> entries(size_t(paths.size()));
    // The catalogue builds its name and number look-ups on first use: built here, before the
    // threads share it read-only.
    cat.column(Catalogue::Name).indexOfIgnoreCase("");
    cat.column(Catalogue::Number).indexOfIgnoreCase("");
    if (&cat != &catalogue()) {
        catalogue().column(Catalogue::Name).indexOfIgnoreCase("");
        catalogue().column(Catalogue::Number).indexOfIgnoreCase("");
    }
    constexpr qsizetype kFilesPerThread = 256;
    // One thread per 256 files, at least 1 and at most min(8, cores), a core count of 0 counting
    // as 1: 1000 files on 4 cores give 3 threads, 5000 files give 4.
    const int threads = int(std::clamp<qsizetype>(paths.size() / kFilesPerThread, 1,
                                                  std::max(1u, std::min(8u, std::thread::hardware_concurrency()))));
    // Each thread takes the next unread index from this counter until it passes the end, so no
    // file is read twice.
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i = next++; i < paths.size(); i = next++)
            entries[size_t(i)] = readLibraryEntry(root, paths[i], cat);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    // The calling thread works as well, so only threads-1 extra threads are started.
    work();
    for (std::thread &t : pool)
        t.join();
    return entries;
}

QStringList libraryFiles(const QString &root)
{
    QStringList files;
    // Hidden files are included; the sort below gives a fixed order whatever the directory order.
    QDirIterator it(root, {QStringLiteral("*.fcd")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    std::sort(files.begin(), files.end());
    return files;
}

void CharacterLibrary::scan(const QString &root, const Catalogue &cat)
{
    // Files whose size and time are unchanged keep their entry.
    QHash<QString, int> known;
    // Old entries are reused only for the same root and the same catalogue object, because their
    // skill rows refer to that catalogue.
    if (root == m_root && &cat == m_cat) {
        for (int i = 0; i < int(m_entries.size()); ++i)
            known.insert(m_entries[size_t(i)].path, i);
    }
    std::vector<LibraryEntry> entries;
    QStringList toRead;
    for (const QString &file : libraryFiles(root)) {
        const QFileInfo info(file);
        const auto it = known.constFind(info.absoluteFilePath());
        if (it != known.constEnd()) {
            const LibraryEntry &old = m_entries[size_t(*it)];
            // Same size and same millisecond time: the old entry is kept without reading the file.
            if (old.size == info.size() && old.modified == info.lastModified().toMSecsSinceEpoch()) {
                entries.push_back(old);
                continue;
            }
        }
        toRead << file;
    }
    // Thousands of characters share a handful of class names: one text each.
    QSet<QByteArray> classNames;
    for (const LibraryEntry &e : entries)
        classNames << e.class1 << e.class2;
    for (LibraryEntry &e : readLibraryEntries(root, toRead, cat)) {
        // insert returns the element already in the set when an equal one exists, so equal class
        // names end up as one shared text.
        e.class1 = *classNames.insert(e.class1);
        e.class2 = *classNames.insert(e.class2);
        entries.push_back(std::move(e));
    }
    std::sort(entries.begin(), entries.end(),
              [](const LibraryEntry &a, const LibraryEntry &b) { return a.relativeView() < b.relativeView(); });
    m_root = root;
    m_cat = &cat;
    m_entries = std::move(entries);

    m_folders.clear();
    const QDir base(root);
    // Every subfolder below root, as a path relative to it, whether or not it holds characters.
    QDirIterator dirs(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext())
        m_folders << base.relativeFilePath(dirs.next());
    std::sort(m_folders.begin(), m_folders.end());
}

int CharacterLibrary::indexOf(const QString &path) const
{
    // A linear search comparing absolute paths; -1 when the file is not listed.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < int(m_entries.size()); ++i) {
        if (m_entries[size_t(i)].path == absolute)
            return i;
    }
    return -1;
}

size_t CharacterLibrary::memoryBytes() const
{
    size_t bytes = m_entries.capacity() * sizeof(LibraryEntry);
    for (const LibraryEntry &e : m_entries) {
        bytes += size_t(e.path.capacity()) * sizeof(QChar);
        // The class names are shared (scan): counted once below.
        bytes += size_t(e.name.capacity());
        bytes += e.skillRows.capacity() * sizeof(int32_t);
        bytes += size_t(e.unknownSkills.capacity()) * sizeof(QByteArray);
        for (const QByteArray &s : e.unknownSkills)
            bytes += size_t(s.capacity());
    }
    // Shared class texts are told apart by their data pointer, so each distinct buffer counts
    // once, matching the sharing scan sets up.
    QSet<const char *> classTexts;
    for (const LibraryEntry &e : m_entries) {
        for (const QByteArray *c : {&e.class1, &e.class2}) {
            if (!classTexts.contains(c->constData())) {
                classTexts.insert(c->constData());
                bytes += size_t(c->capacity());
            }
        }
    }
    return bytes;
}

LibrarySearch::LibrarySearch(const QString &text, const Catalogue &cat)
{
    for (const QString &part : searchParts(text)) {
        // The value after a prefix is folded like the catalogue cells, so "klasse:" with nothing
        // after it is an empty prefix that every class passes.
        const auto value = [&part](QLatin1String prefix) { return foldedText(toAnsi(part.mid(prefix.size()))); };
        const auto beginning = [](const QByteArray &prefix) {
            return [prefix](const QByteArray &folded) { return folded.startsWith(prefix); };
        };
        if (part.startsWith(kClassFilter, Qt::CaseInsensitive)) {
            m_classes << value(kClassFilter);
        } else if (part.startsWith(kAttributeFilter, Qt::CaseInsensitive)) {
            m_attributeRows.push_back(rowsWhere(cat, Catalogue::Attribute, beginning(value(kAttributeFilter))));
        } else if (part.startsWith(kChapterFilter, Qt::CaseInsensitive)) {
            m_chapterRows.push_back(rowsWhere(cat, Catalogue::Chapter, beginning(value(kChapterFilter))));
        } else if (part.compare(kEliteFilter, Qt::CaseInsensitive) == 0) {
            m_elite = true;
        } else {
            // A plain word is kept twice: as text for the entry's name, file name and unknown
            // skills, and as the set of rows whose skill name contains it.
            const QByteArray word = foldedText(toAnsi(part));
            m_words << word;
            m_wordRows.push_back(
                rowsWhere(cat, Catalogue::Name, [word](const QByteArray &folded) { return folded.contains(word); }));
        }
    }
}

bool LibrarySearch::isEmpty() const
{
    return m_words.isEmpty() && m_classes.isEmpty() && m_attributeRows.empty() && m_chapterRows.empty() && !m_elite;
}

bool LibrarySearch::anyRowIn(const LibraryEntry &entry, const RowSet &rows)
{
    // A row outside the set's size counts as not in the set.
    return std::any_of(entry.skillRows.begin(), entry.skillRows.end(),
                       [&rows](int32_t row) { return size_t(row) < rows.size() && rows[size_t(row)]; });
}

bool LibrarySearch::matches(const LibraryEntry &entry) const
{
    // Every condition must hold: each word in the search text or in the name of one of the entry's
    // known skills, an elite skill when asked, each class prefix on class1 or class2, and each
    // attribute and chapter set met by some skill; the search text is built only when there are
    // words.
    const QByteArray text = m_words.isEmpty() ? QByteArray() : searchText(entry);
    for (qsizetype w = 0; w < m_words.size(); ++w) {
        if (!text.contains(m_words[w]) && !anyRowIn(entry, m_wordRows[size_t(w)]))
            return false;
    }
    if (m_elite && entry.eliteCount == 0)
        return false;
    const QList<QByteArray> classes = {entry.class1, entry.class2};
    for (const QByteArray &prefix : m_classes) {
        if (!anyBeginsWith(classes, prefix))
            return false;
    }
    const auto eachHolds = [&entry](const std::vector<RowSet> &sets) {
        return std::all_of(sets.begin(), sets.end(), [&entry](const RowSet &rows) { return anyRowIn(entry, rows); });
    };
    return eachHolds(m_attributeRows) && eachHolds(m_chapterRows);
}

std::vector<int> librarySearch(const CharacterLibrary &library, const LibrarySearch &search)
{
    // Indices into library.entries(), in list order.
    std::vector<int> shown;
    const std::vector<LibraryEntry> &entries = library.entries();
    shown.reserve(entries.size());
    for (int i = 0; i < int(entries.size()); ++i) {
        if (search.matches(entries[size_t(i)]))
            shown.push_back(i);
    }
    return shown;
}

QSet<QString> touchedLibraryPaths(const CharacterLibrary &library, const CatalogueComparison &comparison,
                                  const Catalogue &before, const Catalogue &after)
{
    QSet<QString> touched;
    // An empty comparison touches nothing, so the entries are not visited; entries without a
    // character are never listed.
    if (comparison.empty())
        return touched;
    for (const LibraryEntry &entry : library.entries()) {
        if (!entry.foreign && !touchedSkills(skillNames(entry, after), comparison, before, after).isEmpty())
            touched.insert(entry.path);
    }
    return touched;
}

QSet<QString> touchedByLastChange(const CharacterLibrary &library)
{
    // No kept catalogue, or one that fails to load, gives an empty set; the kept file is read in
    // the current raw mode and compared with the current catalogue.
    if (!previousCatalogueExists())
        return {};
    // The kept list was once a download, which may be this large at most.
    constexpr qint64 kMaxKeptListBytes = qint64(256) * 1024 * 1024;
    Catalogue before;
    QString error;
    if (!loadSkillFile(previousCataloguePath(), runState().RawMode, before, &error, kMaxKeptListBytes))
        return {};
    return touchedLibraryPaths(library, compareSkillTables(before, catalogue()), before, catalogue());
}

} // namespace bvt
