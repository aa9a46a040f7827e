#pragma once
// The update run without a window: brings skill pictures, design files and the program files in
// line with the checksums of the lists and the version answer, and records the offered version as
// the installed one only when every file is in place and on disk. What it does it reports to its
// observer; the restart is left to the owner.
#include "network/core/UpdatePlan.h"

#include "network/core/ReleaseManifest.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace bvt {

class HttpClient;
class ReleaseFetch;
class UpdateRunObserver;

class UpdateRun final {
public:
    // How a run ended.
    struct Outcome {
        // Files not fetched, rejected or not put in place; the offered version is then not recorded.
        int64_t failed = 0;
        // The offered version is the installed one now.
        bool recorded = false;
        // Every file was in place, but the version answer to record was gone (raw mode).
        bool versionAnswerMissing = false;
    };

    // release: the answer of the version check with its verified manifest (none: no answer). In a
    // build with release checks the lists are first made those of that release (fetched as one
    // set unless they came with it or match it), and program files are taken only when the manifest names their role
    // with their size and SHA-256; without a manifest none is taken and nothing is recorded.
    UpdateRun(HttpClient &client, UpdateRunObserver &observer, ReleaseFetch *release = nullptr);

    // Reads res/skills.txt and res/graphics.txt and runs the update. The client's read time-out
    // is left at its default. The offered version is recorded only once the files it names are in
    // place: at once, or, when a new program was fetched, by update.exe after it put BVT2.exe in
    // the place of BVT.exe (the answer waits as pendingInstalledState()).
    Outcome run();

    // Where the version answer waits for update.exe.
    static QString pendingInstalledState();

    // The skill pictures come from a slow site; a picture that stalls is tried again next run.
    static constexpr int PictureReadTimeout = 2500;

private:
    void walkList(const ListWalk &list, const QString &folder, QString (*servicePath)(const QByteArray &), int base,
                  bool createFolders);
    void fetchProgramFiles();
    void fetchIfChanged(const QString &target, const QByteArray &checksum, const QString &servicePath, int base);
    bool fetch(const QString &target, const QByteArray &checksum, const QString &servicePath, int base,
               const std::optional<ReleaseFile> &release = std::nullopt);
    bool listsOfRelease();
    // Whether the version answer to record is the one the release names (a missing one is
    // reported on its own).
    bool answerOfRelease() const;
    // The manifest's entry for a program file; none (the file then fails) when the release names none.
    std::optional<ReleaseFile> vouchedProgram(const QString &role, bool *refused) const;
    bool writesMadeDurable();
    void endSteps(int64_t steps);
    void recordInstalledState(Outcome &outcome);

    HttpClient &m_client;
    UpdateRunObserver &m_observer;
    ReleaseFetch *m_release;
    bool m_newProgramFetched = false;
    UpdateProgress m_progress;
    int64_t m_failed = 0;
    // The folders this run wrote to.
    QSet<QString> m_written;
};

} // namespace bvt
