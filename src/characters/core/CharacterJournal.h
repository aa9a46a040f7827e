#pragma once
// The journal of unsaved character editors: one small file per editor in the per-user folder,
// written whole and atomically while the editor holds changes, removed when it is saved or closed.
// What a crash, a kill or a power cut leaves behind is offered for restoring at the next start.
#include "characters/core/CharacterFile.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace bvt {

// The file as an editor last read or wrote it, to tell later whether someone changed it since.
struct FileStamp {
    qint64 size = -1;
    qint64 modifiedMs = 0;

    bool operator==(const FileStamp &) const = default;
};
// The stamp of the file now; size -1 when there is no file.
FileStamp fileStampOf(const QString &path);

struct JournalEntry {
    // The entry's name in the journal folder; the editor keeps it for its whole life.
    QString id;
    // The editor's file (empty for a character never saved) and its stamp when the editor last
    // read or wrote it.
    QString filePath;
    FileStamp fileStamp;
    CharacterData character;
    // A question the editor asks before its first save (a file that was incomplete when opened).
    QString saveCaution;
    qint64 writtenMs = 0;

    bool operator==(const JournalEntry &) const = default;
};

// GetAppDataPath() + "felsgrund/BVT/journal/".
QString journalFolder();
// A new, unique entry name.
QString newJournalId();

// The entry as the journal stores it (a plain INI text whose values are percent-encoded, so no
// value breaks its line and every byte reads back), and back; nullopt for a text that is no entry.
QByteArray journalText(const JournalEntry &entry);
std::optional<JournalEntry> journalEntryFromText(const QByteArray &text, const QString &id);

// Writes the entry whole over its former version; false with *error when that fails (the former
// version then stays).
bool writeJournalEntry(const JournalEntry &entry, QString *error);
void removeJournalEntry(const QString &id);
// Every readable entry of the journal, oldest first.
std::vector<JournalEntry> readJournalEntries();

// True when the entry's file was changed or removed since its editor last read or wrote it.
bool journalFileChanged(const JournalEntry &entry);

// The question at a start that finds entries: which characters, their files, which files changed.
QString restoreQuestionText(const std::vector<JournalEntry> &entries);
// Asked before the first save of a restored editor whose file was changed meanwhile.
QString changedFileSaveQuestion(const QString &path);

} // namespace bvt
