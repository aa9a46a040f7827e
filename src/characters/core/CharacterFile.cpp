#include "characters/core/CharacterFile.h"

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
    std::unique_ptr<TMemIniFile> plain = OpenDataIni(path, true);
    if (!plain->model().keys(kInfo).empty())
        return plain;
    std::unique_ptr<TMemIniFile> second = OpenDataIni(path, false);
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

void fillCharacter(TMemIniFile &ini, const CharacterData &data, const CharacterProgress &progress)
{
    // Every key of an earlier save goes, also those behind a gap that an unknown skill left.
    ini.model().clearSection(kList);

    const auto chars = charValues(data);
    for (size_t i = 0; i < chars.size(); ++i)
        ini.WriteString(kChar, keyOf(qint64(i)), *chars[i]);
    for (size_t i = 0; i < data.filters.size(); ++i)
        ini.WriteString(kSort, keyOf(qint64(i)), data.filters[i]);
    ini.WriteString(kInfo, kVersionKey, GetVersionText(1));
    const qsizetype count = data.skills.size();
    ini.WriteInteger(kInfo, kCountKey, int32_t(count));

    const Catalogue &cat = catalogue();
    for (qsizetype k = 0; k < count; ++k) {
        const int row = cat.column(Catalogue::Name).indexOfIgnoreCase(data.skills[k]);
        // A skill the catalogue lacks keeps the text it was read as: an unknown number reads back
        // as that number, a name as that name.
        ini.WriteString(kList, keyOf(k), row >= 0 ? cat.cell(Catalogue::Number, row) : QByteArrayView(data.skills[k]));
        report(progress, percentOf(k + 1, count));
    }
}

// A failed first save must not leave an empty file that would read as a blank character.
void removeEmptyStub(const QString &path)
{
    const QFileInfo info(path);
    if (info.isFile() && info.size() == 0)
        QFile::remove(path);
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
    if (!QFileInfo::exists(path)) {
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
    const bool createsFile = !runState().RawMode && !QFileInfo::exists(path);
    const std::unique_ptr<TMemIniFile> ini = OpenDataIni(path, false);
    try {
        // A failure while filling writes nothing: a half-filled character never replaces the old file.
        fillCharacter(*ini, data, progress);
        ini->UpdateFile();
    } catch (...) {
        if (createsFile)
            removeEmptyStub(path);
        throw;
    }
}

int compareSkillNames(QByteArrayView a, QByteArrayView b)
{
    return skillCollator().compare(fromAnsi(a), fromAnsi(b));
}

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
