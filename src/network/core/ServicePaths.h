#pragma once
// Every request the system makes to the tool service and the skill-database site:
// the service path (relative to the base address) and, where fixed, the file it is stored as.
#include <QByteArray>
#include <QList>
#include <QString>

namespace bvt {

// Base flag of DownloadFile: 1 selects the skill-database site, anything else the tool service.
enum ServiceBase : int { ToolService = 0, SkillDatabase = 1 };

// A fixed download: service path and target relative to the program folder.
struct ServiceFile {
    QString path;
    QString target;
};

// The version request of the start-up; the machine id is percent-encoded.
QString versionCheckPath(int fullVersion, const QByteArray &machineId);
// The version request of the updater.
QString versionPath();
// Where both version answers are stored.
QString versionAnswerTarget();

// The four catalogue lists, then the design list, the picture map and the language file, in
// the order the start-up fetches them.
const QList<ServiceFile> &listFiles();
// The three lists the recovery fetches (design list, picture map, language file).
const QList<ServiceFile> &recoveryListFiles();

// Entries of the design list and skill picture names (data-file bytes); each name is
// percent-encoded so that characters such as '#' or '?' stay part of the name.
QString designFilePath(const QByteArray &entry);
QString customFilePath(const QByteArray &entry);
// Relative to the skill-database base.
QString skillPicturePath(const QByteArray &name);

// The program files and where they are stored.
QString updaterProgramPath(); // updater: "programm/update.exe"
QString programFilePath();    // updater: "programm/BVT.exe"
QString recoveryUpdatePath(); // start-up recovery: "updates/update.exe"
QString updaterFileName();    // "update.exe"
QString newProgramFileName(); // "BVT2.exe", put in place of BVT.exe by update.exe

// A skill's page on the skill-database site.
QString skillPagePath(const QByteArray &skillNumber);

} // namespace bvt
