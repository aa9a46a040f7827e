#include "characters/core/CharacterFile.h"

#include "platform/core/FileError.h"
#include "platform/core/FileName.h"
#include "platform/core/TextCodec.h"
#include "presentation/core/Language.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"
#include "data/Numbers.h"
#include "data/RunState.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <optional>
#include <numeric>
#include <vector>

namespace bvt {

namespace {

constexpr QByteArrayView kChar = "Char";
constexpr QByteArrayView kSort = "Sort";
constexpr QByteArrayView kInfo = "Info";
constexpr QByteArrayView kList = "List";
constexpr QByteArrayView kCharacterSections[] = {kChar, kSort, kInfo, kList};
constexpr QByteArrayView kVersionKey = "0";
constexpr QByteArrayView kCountKey = "1";
// Ends a skill list stored by name.
constexpr QByteArrayView kNoMoreNames = "None";
// Steps of the name form, which has no total: one step per this many names.
constexpr int kNamesPerStep = 6;

// Language keys of the defaults of Char/0..2 and Sort/0..7.
constexpr std::array<const char *, 3> kCharDefaults = {"CharakterName", "CharakterClass1", "CharakterClass2"};
constexpr std::array<const char *, CharacterData::FilterCount> kFilterDefaults = {
    "FilterClass", "FilterType", "FilterAttribute", "FilterChapter",
    "FilterClass", "FilterType", "FilterAttribute", "FilterChapter"};

QByteArray keyOf(qint64 index) { return QByteArray::number(index); }

void report(const CharacterProgress &progress, int position)
{
    if (progress)
        progress(position);
}

std::array<QByteArray *, 3> charValues(CharacterData &d) { return {&d.name, &d.class1, &d.class2}; }
std::array<const QByteArray *, 3> charValues(const CharacterData &d) { return {&d.name, &d.class1, &d.class2}; }

bool holdsCharacterSections(const TMemIniFile &ini)
{
    return std::any_of(std::begin(kCharacterSections), std::end(kCharacterSections),
                       [&ini](QByteArrayView section) { return ini.SectionExists(section); });
}

// The character file's first open is always plain; a file without Info keys is the scrambled form
// (or plain again in raw mode). A plain file whose scrambled reading finds nothing of a character
// is read plain, so that its values are not replaced by defaults. Null when neither reading finds
// a character.
std::unique_ptr<TMemIniFile> openForReading(const QString &path)
{
    std::unique_ptr<TMemIniFile> plain = OpenDataIni(path, true, kMaxCharacterFileBytes);
    if (!plain->model().keys(kInfo).empty())
        return plain;
    std::unique_ptr<TMemIniFile> second = OpenDataIni(path, false, kMaxCharacterFileBytes);
    if (holdsCharacterSections(*second))
        return second;
    if (holdsCharacterSections(*plain))
        return plain;
    return nullptr;
}

// The indices k < count whose key List/k is stored, ascending, each once.
std::vector<int32_t> storedListIndices(const TMemIniFile &ini, int32_t count)
{
    std::vector<int32_t> indices;
    for (const QByteArray &key : ini.model().keys(kList)) {
        // Only the plain decimal text of k is found as List/k ("03" or "+3" are other keys).
        const bool decimal = !key.isEmpty() && key.size() <= 10 && (key == "0" || key.front() != '0')
                             && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!decimal)
            continue;
        const qint64 index = key.toLongLong();
        if (index < count)
            indices.push_back(int32_t(index));
    }
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

void readNameForm(const TMemIniFile &ini, QList<QByteArray> &skills, const CharacterProgress &progress)
{
    int step = 0;
    for (qint64 k = 0;; ++k) {
        const QByteArray name = ini.ReadString(kList, keyOf(k), kNoMoreNames);
        if (name == kNoMoreNames)
            return;
        skills.append(name);
        if ((k + 1) % kNamesPerStep == 0) {
            step = step >= 99 ? 0 : step + 1;
            report(progress, step);
        }
    }
}

// A skill number becomes the catalogue name of that number; an unknown number and any text that is
// not a number stay as they are; zero and below (a missing entry too) stand for no skill.
void appendNumberEntry(const QByteArray &value, QList<QByteArray> &skills)
{
    int32_t number = 0;
    if (!parseIniInteger(value, &number)) {
        skills.append(value);
        return;
    }
    if (number <= 0)
        return;
    const Catalogue &cat = catalogue();
    const int row = cat.column(Catalogue::Number).indexOfIgnoreCase(value);
    skills.append(row >= 0 ? cat.cell(Catalogue::Name, row).toByteArray() : value);
}

// Returns how many of the entries 0..count-1 are missing.
int32_t readNumberForm(const TMemIniFile &ini, int32_t count, QList<QByteArray> &skills,
                       const CharacterProgress &progress)
{
    // A missing entry reads as "0" and adds nothing, so only the stored entries are walked: a count
    // far beyond them (up to two billion) costs nothing. Skipped entries show no progress step.
    const std::vector<int32_t> indices = storedListIndices(ini, count);
    for (const int32_t k : indices) {
        appendNumberEntry(ini.ReadString(kList, keyOf(k), "0"), skills);
        report(progress, percentOf(qint64(k) + 1, count));
    }
    if (indices.empty() || indices.back() != count - 1)
        report(progress, 100);
    return count - int32_t(indices.size());
}

// The number a skill is stored as: the catalogue's number of the name, when reading that number
// gives exactly this name (a name in other letter case, or a number two rows share, would come
// back as another spelling).
std::optional<QByteArrayView> storedNumberOf(const Catalogue &cat, const QByteArray &skill)
{
    const int row = cat.column(Catalogue::Name).indexOfIgnoreCase(skill);
    if (row < 0)
        return std::nullopt;
    const QByteArrayView number = cat.cell(Catalogue::Number, row);
    int32_t value = 0;
    if (!parseIniInteger(number, &value) || value <= 0)
        return std::nullopt;
    const int back = cat.column(Catalogue::Number).indexOfIgnoreCase(number);
    if (back < 0 || cat.cell(Catalogue::Name, back) != QByteArrayView(skill))
        return std::nullopt;
    return number;
}

// The List entry of a skill stored by number: its number, or its text.
QByteArrayView numberEntryOf(const Catalogue &cat, const QByteArray &skill)
{
    return storedNumberOf(cat, skill).value_or(QByteArrayView(skill));
}

// True when the skill, stored by number, reads back as itself: by its number, or as a text that
// is no integer, or a positive one that names no catalogue row.
bool readsBackByNumber(const Catalogue &cat, const QByteArray &skill)
{
    if (storedNumberOf(cat, skill))
        return true;
    int32_t number = 0;
    if (!parseIniInteger(skill, &number))
        return true;
    return number > 0 && cat.column(Catalogue::Number).indexOfIgnoreCase(skill) < 0;
}

bool storedByNumber(const Catalogue &cat, const QList<QByteArray> &skills)
{
    return std::all_of(skills.begin(), skills.end(), [&cat](const QByteArray &s) { return readsBackByNumber(cat, s); });
}

void writeValue(TMemIniFile &ini, QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    // characterStorageProblem has been asked before: a refused value here is a fault of the program.
    if (!ini.WriteString(section, key, value))
        throw FileError(ini.fileName(), QString::fromUtf8("Ein Wert enthält einen Zeilenumbruch."));
}

void fillCharacter(TMemIniFile &ini, const CharacterData &data, const CharacterProgress &progress)
{
    // Every key of an earlier save goes, also those behind a gap that an unknown skill left.
    ini.model().clearSection(kList);

    const auto chars = charValues(data);
    for (size_t i = 0; i < chars.size(); ++i)
        writeValue(ini, kChar, keyOf(qint64(i)), *chars[i]);
    for (size_t i = 0; i < data.filters.size(); ++i)
        writeValue(ini, kSort, keyOf(qint64(i)), data.filters[i]);
    ini.WriteString(kInfo, kVersionKey, GetVersionText(1));
    const Catalogue &cat = catalogue();
    const bool byNumber = storedByNumber(cat, data.skills);
    const qsizetype count = data.skills.size();
    ini.WriteInteger(kInfo, kCountKey, byNumber ? int32_t(count) : 0);

    for (qsizetype k = 0; k < count; ++k) {
        writeValue(ini, kList, keyOf(k),
                   byNumber ? numberEntryOf(cat, data.skills[k]) : QByteArrayView(data.skills[k]));
        report(progress, percentOf(k + 1, count));
    }
}

// A failed first save must not leave an empty file that would read as a blank character.
void removeEmptyStub(const QString &path)
{
    const FileStatus status = fileStatus(path);
    if (status.exists && !status.isDir && status.size == 0)
        removeFileByName(path);
}

// The list boxes of the character windows sort with a locale's case-insensitive collation. The
// system's texts are German, so German collation is fixed here: the order then does not depend on
// the process locale (under "C" umlauts would follow "z").
const QCollator &skillCollator()
{
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

} // namespace

QString withCharacterExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? path.left(dot) : path) + QStringLiteral(".fcd");
}

CharacterReadResult readCharacterFile(const QString &path, const CharacterProgress &progress)
{
    CharacterReadResult result;
    result.filePath = withCharacterExtension(path);
    // Reading a missing file in the scrambled form would create it.
    if (!fileStatus(path).exists) {
        result.kind = CharacterReadResult::Kind::Missing;
        return result;
    }
    const std::unique_ptr<TMemIniFile> ini = openForReading(path);
    if (!ini) {
        result.kind = CharacterReadResult::Kind::Foreign;
        return result;
    }
    CharacterData &data = result.data;

    const auto chars = charValues(data);
    for (size_t i = 0; i < chars.size(); ++i)
        *chars[i] = ini->ReadString(kChar, keyOf(qint64(i)), GetText(kCharDefaults[i]));
    for (size_t i = 0; i < data.filters.size(); ++i)
        data.filters[i] = ini->ReadString(kSort, keyOf(qint64(i)), GetText(kFilterDefaults[i]));

    const int32_t count = ini->ReadInteger(kInfo, kCountKey, 0);
    if (count < 1) {
        readNameForm(*ini, data.skills, progress);
    } else {
        result.listCount = count;
        result.missingEntries = readNumberForm(*ini, count, data.skills, progress);
    }
    sortSkillNames(data.skills);
    return result;
}

QString refusedCharacterMessage(const CharacterReadResult &read, const QString &path)
{
    const QString name = QDir::toNativeSeparators(path);
    if (read.kind == CharacterReadResult::Kind::Missing)
        return QString::fromUtf8("Die Datei „%1“ gibt es nicht. Es wurde kein Charakter geöffnet.").arg(name);
    return QString::fromUtf8("Die Datei „%1“ ist keine Charakter-Datei von Brevant oder so beschädigt, dass kein "
                             "Charakter darin zu finden ist. Sie wurde nicht geöffnet und bleibt, wie sie ist.")
        .arg(name);
}

namespace {

QString missingOfCount(const CharacterReadResult &read, const char *one, const char *many)
{
    return QString::fromUtf8(read.missingEntries == 1 ? one : many).arg(read.missingEntries).arg(read.listCount);
}

} // namespace

QString incompleteCharacterMessage(const CharacterReadResult &read, const QString &path)
{
    return QString::fromUtf8("Die Datei „%1“ ist unvollständig: %2. Geöffnet wurde, was sich lesen ließ. "
                             "Vor dem ersten Speichern wird nachgefragt, damit die Datei nicht unbemerkt "
                             "ersetzt wird.")
        .arg(QDir::toNativeSeparators(path),
             missingOfCount(read, "%1 von %2 Fertigkeiten fehlt", "%1 von %2 Fertigkeiten fehlen"));
}

QString incompleteCharacterSaveQuestion(const CharacterReadResult &read, const QString &path)
{
    return QString::fromUtf8("Die Datei „%1“ war beim Öffnen unvollständig (%2). Speichern ersetzt sie durch den "
                             "Charakter, wie er jetzt im Editor steht.\n\nJetzt speichern?")
        .arg(QDir::toNativeSeparators(path),
             missingOfCount(read, "%1 von %2 Fertigkeiten fehlte", "%1 von %2 Fertigkeiten fehlten"));
}

void writeCharacterFile(const QString &path, const CharacterData &data, const CharacterProgress &progress)
{
    // Outside raw mode opening creates a missing file empty.
    if (const QString problem = characterStorageProblem(data); !problem.isEmpty())
        throw FileError(path, problem);
    const bool createsFile = !runState().RawMode && !fileStatus(path).exists;
    const std::unique_ptr<TMemIniFile> ini = OpenDataIni(path, false, kMaxCharacterFileBytes);
    try {
        // A failure while filling writes nothing: a half-filled character never replaces the old file.
        fillCharacter(*ini, storedCharacter(data), progress);
        ini->UpdateFile();
    } catch (...) {
        if (createsFile)
            removeEmptyStub(path);
        throw;
    }
}

QString characterStorageProblem(const CharacterData &data) { return characterStorageProblem(data, catalogue()); }

QString characterStorageProblem(const CharacterData &data, const Catalogue &cat)
{
    const auto inLine = [](const QByteArray &text) { return !breaksIniLine(text); };
    if (!std::all_of(data.filters.begin(), data.filters.end(), inLine) || !inLine(data.name) || !inLine(data.class1)
        || !inLine(data.class2) || !std::all_of(data.skills.begin(), data.skills.end(), inLine))
        return QString::fromUtf8("Ein Text des Charakters enthält einen Zeilenumbruch; so kann ihn keine "
                                 "Charakterdatei aufnehmen.");
    const auto readsBack = [](const QByteArray &text) { return readsBackAsIniValue(text); };
    if (!std::all_of(data.skills.begin(), data.skills.end(), readsBack))
        return QString::fromUtf8("Eine Fertigkeit des Charakters beginnt oder endet mit einem Leer- oder "
                                 "Steuerzeichen; so kann sie keine Charakterdatei aufnehmen.");
    if (!storedByNumber(cat, data.skills) && data.skills.contains(kNoMoreNames.toByteArray()))
        return QString::fromUtf8("Die Fertigkeiten „None“ und „%1“ können nicht zusammen in einer Charakterdatei "
                                 "stehen.")
            .arg(fromAnsi(*std::find_if(data.skills.begin(), data.skills.end(),
                                        [&cat](const QByteArray &s) { return !readsBackByNumber(cat, s); })));
    return {};
}

CharacterData storedCharacter(CharacterData data)
{
    for (QByteArray *text : charValues(data))
        *text = trimmedIni(*text).toByteArray();
    for (QByteArray &text : data.filters)
        text = trimmedIni(text).toByteArray();
    return data;
}

int compareSkillNames(QByteArrayView a, QByteArrayView b) { return skillCollator().compare(fromAnsi(a), fromAnsi(b)); }

void sortSkillNames(QList<QByteArray> &names)
{
    const QCollator &collator = skillCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(names.size()));
    for (const QByteArray &name : names)
        keys.push_back(collator.sortKey(fromAnsi(name)));
    std::vector<qsizetype> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
                     [&keys](qsizetype x, qsizetype y) { return keys[size_t(x)].compare(keys[size_t(y)]) < 0; });
    QList<QByteArray> sorted;
    sorted.reserve(names.size());
    for (qsizetype i : order)
        sorted.append(names[i]);
    names = std::move(sorted);
}

} // namespace bvt
