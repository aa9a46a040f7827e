#pragma once
// The update run without a window: brings skill pictures, design files and the program files in
// line with the checksums of the lists and the version answer, and records the offered version as
// the installed one only when every file is in place and on disk. What it does it reports to its
// observer; the restart is left to the owner.
#include "network/core/UpdatePlan.h"

#include <QSet>
#include <QString>

#include <cstdint>

namespace bvt {

class HttpClient;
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

    UpdateRun(HttpClient &client, UpdateRunObserver &observer);

    // Reads res/skills.txt and res/graphics.txt and runs the update. The client's read time-out
    // is left at its default.
    Outcome run();

    // The skill pictures come from a slow site; a picture that stalls is tried again next run.
    static constexpr int PictureReadTimeout = 2500;

private:
    void walkList(const ListWalk &list, const QString &folder, QString (*servicePath)(const QByteArray &), int base,
                  bool createFolders);
    void fetchProgramFiles();
    void fetchIfChanged(const QString &target, const QByteArray &checksum, const QString &servicePath, int base);
    void fetch(const QString &target, const QByteArray &checksum, const QString &servicePath, int base);
    bool writesMadeDurable();
    void endSteps(int64_t steps);
    void recordInstalledState(Outcome &outcome);

    HttpClient &m_client;
    UpdateRunObserver &m_observer;
    UpdateProgress m_progress;
    int64_t m_failed = 0;
    // The folders this run wrote to.
    QSet<QString> m_written;
};

} // namespace bvt
