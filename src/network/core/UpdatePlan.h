#pragma once
// The updater's rules that need no window: whether an update is due, the lists an update run
// walks, its step count and the texts of its progress display.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace bvt {

class TMemIniFile;

// Program version, picture-set version and custom-design set.
struct VersionState {
    int32_t fullVersion = 0;
    int32_t imagVersion = 0;
    QByteArray customSkins = "standard";
};

// The installed state that start-up read from res/info.txt (GetVersionText kinds 1 to 3).
VersionState installedVersions();
// The offered state: section Info of the version answer, defaults 0, 0 and "standard".
VersionState offeredVersions(const TMemIniFile &answer);

// Due unless the installed program version reaches the offered one plus one for every missing
// skill picture, the installed picture version reaches the offered one, and the design sets are
// equal (case counts). The sum is taken in 64 bits: an offered version near the largest 32-bit
// value would otherwise wrap round to a negative number and hide the missing pictures.
bool updateDue(const VersionState &installed, const VersionState &offered, int64_t missingPictures);

// One file of a list: its number in the list, its name relative to its folder, its checksum.
struct ListEntry {
    int64_t index = 0;
    QByteArray name;
    QByteArray checksum;
};

// A list as the update run walks it. steps: the entries its count announces (count + 1, none for
// a count below 0), each one step of the run. entries: those among them whose name is present in
// the file, in ascending order. Every other entry reads as an empty name, which names no file and
// would only be skipped; the run counts all of those as done in one go instead of one by one, so
// a hostile count (up to 2147483647) costs no time and the run still ends at total / total.
struct ListWalk {
    int64_t steps = 0;
    std::vector<ListEntry> entries;
};

// Steps of a list whose count (index of the last entry) is lastIndex.
int64_t listSteps(int32_t lastIndex);

// Skill pictures of res/skills.txt: rows 0 to key "0" of Info, name key "7", checksum key "8".
ListWalk skillPictureWalk(const TMemIniFile &skills);
// A section of res/graphics.txt (Font, Design, Custom): entries 0 to Info, name key i, checksum key iH.
ListWalk designListWalk(const TMemIniFile &graphics, QByteArrayView section);

// The lists of one update run in the order it walks them.
struct UpdatePlan {
    ListWalk pictures;
    ListWalk fonts;
    ListWalk designs;
    ListWalk customs;
    // Steps of the four lists plus the two program files, in 64 bits (four hostile counts
    // would overflow 32).
    int64_t total() const;
};

UpdatePlan readUpdatePlan(const TMemIniFile &skills, const TMemIniFile &graphics);

// (S + 1) + (F + 1) + (D + 1) + (C + 1) + 2 for the counts of the four lists.
int64_t updateStepTotal(int32_t skills, int32_t fonts, int32_t designs, int32_t customs);

// Steps done of an update run and their display.
class UpdateProgress final {
public:
    explicit UpdateProgress(int64_t total = 0) : m_total(total) {}
    void advance(int64_t steps) { m_done += steps; }
    int64_t done() const { return m_done; }
    int64_t total() const { return m_total; }
    // Share done in percent, halves to even.
    int percent() const;
    // "17 / 250"
    QString countText() const;

private:
    int64_t m_done = 0;
    int64_t m_total = 0;
};

// Share of a transfer received in percent, halves to even, within 0 to 100. A transfer that
// announced no size (0) shows 0 throughout: its share is unknown until it ends.
int transferPercent(int64_t received, int64_t size);

// The speed display for the bytes of one second: "(" + bytes / 1000 rounded + " kbit/s)".
QString speedText(int64_t bytes);

// The box at the end of an update run in which files failed (not fetched, rejected by their
// checksum or signature, or not put in place); the offered version is then not recorded.
QString failedFilesText(int64_t failed);

} // namespace bvt
