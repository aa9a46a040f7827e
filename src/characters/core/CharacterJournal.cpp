/*
 * Keeps each character editor's unsaved state as a small INI text in its own file under the
 * per-user journal folder, and reads those files back at the next start. journalText and
 * journalEntryFromText convert an entry to text and back; writeJournalEntry stores that text
 * atomically and then syncs the folder, and readJournalEntries lists, parses and orders what is
 * there. The entry id ties an entry to its file: entryPath builds "editor-<id>.ini" from it, and
 * readJournalEntries strips the prefix and suffix back off. restoreQuestionText uses fileStampOf
 * and journalFileChanged to mark files that vanished or changed since their editor last touched
 * them.
 */
#include "characters/core/CharacterJournal.h"

#include "platform/core/FileName.h"

#include "data/Folders.h"
#include "data/IniFile.h"
#include "platform/core/SaveFile.h"
#include "platform/core/TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace bvt {

namespace {

constexpr QByteArrayView kJournal = "Journal";
constexpr QByteArrayView kChar = "Char";
constexpr QByteArrayView kSort = "Sort";
constexpr QByteArrayView kSkills = "Skills";
constexpr QByteArrayView kCount = "Count";
const QString kSuffix = QStringLiteral(".ini");
// The journal's own files are named so; the atomic writer's temporary files are not.
const QString kPrefix = QStringLiteral("editor-");
// An entry file larger than this is no entry of ours.
constexpr qint64 kMaxEntryBytes = 64 << 20;
// Entries named one by one in the restore question; the rest are counted.
constexpr size_t kNamedEntries = 8;

// Every value percent-encoded: line breaks, blanks at either end and control bytes survive the
// line-based INI text.
QByteArray encoded(QByteArrayView value) { return value.toByteArray().toPercentEncoding(); }
// A key that is absent reads as "" and so decodes to an empty value, which is how absent character
// texts come back.
QByteArray decoded(QByteArrayView value) { return QByteArray::fromPercentEncoding(value.toByteArray()); }

// Indexed keys are plain decimal numbers: filter or skill 0 under "0", skill 12 under "12".
QByteArray keyOf(qsizetype index) { return QByteArray::number(index); }

// The file's bytes reach the disk when it is written; the new name in the folder only with the
// folder itself, and a power cut must not find the former entry (or none) in its place.
void syncFolder(const QString &folder)
{
    // O_DIRECTORY makes the open fail on anything but a folder; any failure only skips the sync,
    // because the entry itself was already written.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// journalFolder ends with "/", so id "abc" gives ".../journal/editor-abc.ini".
QString entryPath(const QString &id) { return journalFolder() + kPrefix + id + kSuffix; }

QString entryLine(const JournalEntry &entry)
{
    const QString name = QString::fromUtf8("„%1“").arg(fromAnsi(entry.character.name));
    if (entry.filePath.isEmpty())
        return QString::fromUtf8("• %1 – noch nie gespeichert").arg(name);
    QString line = QString::fromUtf8("• %1 – %2").arg(name, QDir::toNativeSeparators(shownFileName(entry.filePath)));
    // Existence is checked first because a missing file also counts as changed (its stamp has size
    // -1), and "no longer there" is the more exact message.
    if (!fileStatus(entry.filePath).exists)
        line += QString::fromUtf8(" (die Datei gibt es nicht mehr)");
    else if (journalFileChanged(entry))
        line += QString::fromUtf8(" (die Datei wurde seitdem geändert)");
    return line;
}

} // namespace

// Directories and missing paths both give the default stamp {-1, 0}; stamps compare equal only
// when size and millisecond time both match.
FileStamp fileStampOf(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return {};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

QString journalFolder() { return GetAppDataPath() + QStringLiteral("felsgrund/BVT/journal/"); }

QString newJournalId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The file path is turned into local bytes with encodeName before percent-encoding, so any name
// the system allows round-trips; the skill count is stored beside keys "0".."n-1" so reading can
// tell a cut list.
QByteArray journalText(const JournalEntry &entry)
{
    IniModel ini;
    ini.writeString(kJournal, "File", encoded(QFile::encodeName(entry.filePath)));
    ini.writeString(kJournal, "FileSize", QByteArray::number(entry.fileStamp.size));
    ini.writeString(kJournal, "FileModified", QByteArray::number(entry.fileStamp.modifiedMs));
    ini.writeString(kJournal, "AskBeforeSaving", encoded(entry.saveCaution.toUtf8()));
    ini.writeString(kJournal, "Written", QByteArray::number(entry.writtenMs));
    const CharacterData &c = entry.character;
    ini.writeString(kChar, "0", encoded(c.name));
    ini.writeString(kChar, "1", encoded(c.class1));
    ini.writeString(kChar, "2", encoded(c.class2));
    for (size_t i = 0; i < c.filters.size(); ++i)
        ini.writeString(kSort, keyOf(qsizetype(i)), encoded(c.filters[i]));
    ini.writeString(kSkills, kCount, QByteArray::number(c.skills.size()));
    for (qsizetype k = 0; k < c.skills.size(); ++k)
        ini.writeString(kSkills, keyOf(k), encoded(c.skills[k]));
    return ini.writeOut("\r\n");
}

std::optional<JournalEntry> journalEntryFromText(const QByteArray &text, const QString &id)
{
    IniModel ini;
    ini.loadPlainText(text);
    // Only Written and Skills/Count are required; any other missing key falls back to its default
    // below.
    if (!ini.valueExists(kJournal, "Written") || !ini.valueExists(kSkills, kCount))
        return std::nullopt;
    const auto read = [&ini](QByteArrayView section, QByteArrayView key) {
        return decoded(ini.readString(section, key, ""));
    };
    JournalEntry entry;
    entry.id = id;
    entry.filePath = QFile::decodeName(read(kJournal, "File"));
    // A missing FileSize reads as -1, the same as the stamp of a file that does not exist.
    entry.fileStamp.size = ini.readString(kJournal, "FileSize", "-1").toLongLong();
    entry.fileStamp.modifiedMs = ini.readString(kJournal, "FileModified", "0").toLongLong();
    entry.saveCaution = QString::fromUtf8(read(kJournal, "AskBeforeSaving"));
    entry.writtenMs = ini.readString(kJournal, "Written", "0").toLongLong();
    CharacterData &c = entry.character;
    c.name = read(kChar, "0");
    c.class1 = read(kChar, "1");
    c.class2 = read(kChar, "2");
    for (size_t i = 0; i < c.filters.size(); ++i)
        c.filters[i] = read(kSort, keyOf(qsizetype(i)));
    bool counted = false;
    // Count must parse as a non-negative integer: "abc" or "-1" rejects the whole entry.
    const qsizetype count = ini.readString(kSkills, kCount, "").toLongLong(&counted);
    if (!counted || count < 0)
        return std::nullopt;
    // Every key 0..count-1 must exist; with count 3 and only keys 0 and 2, the entry is rejected
    // rather than returned with a shorter list.
    for (qsizetype k = 0; k < count; ++k) {
        if (!ini.valueExists(kSkills, keyOf(k)))
            return std::nullopt;
        c.skills.append(read(kSkills, keyOf(k)));
    }
    return entry;
}

bool writeJournalEntry(const JournalEntry &entry, QString *error)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(journalFolder())) {
        *error = QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(journalFolder());
        return false;
    }
    if (!writeFileAtomically(entryPath(entry.id), journalText(entry), error))
        return false;
    syncFolder(journalFolder());
    return true;
}

void removeJournalEntry(const QString &id)
{
    // Without this guard an empty id would remove "editor-.ini".
    if (!id.isEmpty())
        QFile::remove(entryPath(id));
}

std::vector<JournalEntry> readJournalEntries()
{
    std::vector<JournalEntry> entries;
    const QDir folder(journalFolder());
    // The name pattern picks only the journal's own files; oversized, unopenable or unparsable
    // files are skipped without a report.
    const QStringList names = folder.entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        if (file.size() > kMaxEntryBytes || !file.open(QIODevice::ReadOnly))
            continue;
        // "editor-abc.ini" gives id "abc".
        const QString id = name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
        if (std::optional<JournalEntry> entry = journalEntryFromText(file.readAll(), id))
            entries.push_back(std::move(*entry));
    }
    // The name order from entryList stays among entries with equal writtenMs, so the result does
    // not depend on the folder's listing order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const JournalEntry &a, const JournalEntry &b) { return a.writtenMs < b.writtenMs; });
    return entries;
}

bool journalFileChanged(const JournalEntry &entry)
{
    // An entry never saved has no file and never counts as changed.
    return !entry.filePath.isEmpty() && fileStampOf(entry.filePath) != entry.fileStamp;
}

QString restoreQuestionText(const std::vector<JournalEntry> &entries)
{
    QStringList lines;
    // At most kNamedEntries lines: with 11 entries, 8 are named and a ninth line says "und 3
    // weitere".
    for (size_t i = 0; i < entries.size() && i < kNamedEntries; ++i)
        lines << entryLine(entries[i]);
    if (entries.size() > kNamedEntries)
        lines << QString::fromUtf8("• und %1 weitere").arg(entries.size() - kNamedEntries);
    return QString::fromUtf8("Brevant wurde beendet, ohne dass diese Charaktere gespeichert oder geschlossen "
                             "wurden (Absturz, Abbruch oder Stromausfall):\n\n%1\n\n"
                             "„Wiederherstellen“ öffnet sie wieder, mit allen Änderungen, noch ungespeichert.\n"
                             "„Später“ behält sie und fragt beim nächsten Start wieder.\n"
                             "„Verwerfen“ löscht die ungespeicherten Änderungen endgültig.")
        .arg(lines.join(QLatin1Char('\n')));
}

QString changedFileSaveQuestion(const QString &path)
{
    return QString::fromUtf8("Die Datei „%1“ wurde geändert, nachdem dieser Charakter zuletzt geladen oder "
                             "gespeichert wurde. Speichern ersetzt die geänderte Datei durch den Charakter, wie er "
                             "jetzt im Editor steht.\n\nJetzt speichern?")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace bvt
