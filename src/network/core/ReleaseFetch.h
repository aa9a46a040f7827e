#pragma once
// The service's answer as one checked set: the signed release manifest (when this build checks
// releases), the version answer and the seven lists. Each file is fetched into tmp/ and checked
// (size and SHA-256 against the manifest; it reads as a data file of its kind); the lists replace
// those in res/ only when every one passed. Otherwise res/ stays whole and tmp/ holds nothing of it.
#include "network/core/ReleaseManifest.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace bvt {

class HttpClient;
class IniModel;

// Whether the unscrambled model reads as the list stored as target ("res/skills.txt", ...;
// versionAnswerTarget() for the version answer): its Info section and the counts the catalogue
// load, the design check and the update run need.
bool readsAsListOf(const QString &target, const IniModel &model);

// Removes BVT2.exe (left when update.exe could not put it in place) unless the accepted release
// names its size and SHA-256 as the program; nothing in a build without release checks. True when
// it removed one.
bool removeUnvouchedNewProgram();

class ReleaseFetch final {
public:
    enum class Answer {
        Unanswered, // the version request failed: nothing to go on
        Unusable,   // something came, but failed its check (a captive portal, an error page, a cut answer)
        Answered,   // the version answer is in tmp/info.txt, checked
    };

    explicit ReleaseFetch(HttpClient &client);

    // Asked between requests: once it says yes (the user closed the window), no further request is made.
    void setAbandoned(std::function<bool()> abandoned) { m_abandoned = std::move(abandoned); }

    // The manifest (verified, not older than the last accepted release), then the version answer
    // from servicePath into tmp/info.txt. When not Answered, tmp/info.txt is as it was.
    Answer fetchVersionAnswer(const QString &servicePath);

    // After Answered: the seven lists into tmp/, each checked; when all passed they replace those
    // in res/, the manifest is kept as the accepted one, and true. Otherwise res/ as it was, the
    // version answer dropped (it belongs to lists that are not installed), and false. Lists that
    // the answer's release does not name are refused in a build with release checks.
    bool fetchLists();

    // Whether the lists in res/ are those of the manifest (always, in a build without release checks).
    bool listsInstalled() const;

    // The verified manifest of the answer; none in a build without release checks.
    const std::optional<ReleaseManifest> &manifest() const { return m_manifest; }

    // Keeps the manifest as the accepted one (res/release.txt with its signature, bvt.ini).
    bool keepManifest() const;

private:
    bool fetchManifest();
    bool fetchChecked(const QString &servicePath, const QString &role, const QString &staged, const QString &kind);
    void dropVersionAnswer();
    bool abandoned() const;
    static void discardStaged(const QString &staged);

    HttpClient &m_client;
    std::optional<ReleaseManifest> m_manifest;
    QByteArray m_manifestText;
    QByteArray m_manifestSignature;
    std::function<bool()> m_abandoned;
};

} // namespace bvt
