// The updater's and the start-up's decisions on what the service sends: the version answer, the
// catalogue's picture list and the design list. Every list walk stays inside its count, in order,
// and only names that stay inside their folder are ever turned into a file to fetch.
#include "FuzzSupport.h"
#include "network/core/UpdatePlan.h"
#include "presentation/core/Design.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "startup/core/StartupSequence.h"

using namespace bvt;

namespace {

class ListFile : public TMemIniFile {
public:
    explicit ListFile(const QByteArray &plain) : TMemIniFile(QString(), NoLoad{}) { m_model.loadLfText(plain); }
};

// What a safe name must never be: empty, absolute, on a drive, or with a ".." segment.
bool leavesItsFolder(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name.isEmpty() || name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name[1] == QLatin1Char(':'))
           || name.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

void checkWalk(const ListWalk &walk)
{
    FUZZ_CHECK(walk.steps >= 0 && walk.steps <= int64_t(INT32_MAX) + 1);
    for (size_t i = 0; i < walk.entries.size(); ++i) {
        FUZZ_CHECK(walk.entries[i].index >= 0 && walk.entries[i].index < walk.steps);
        FUZZ_CHECK(i == 0 || walk.entries[i - 1].index < walk.entries[i].index);
        if (isSafeRelativePath(walk.entries[i].name))
            FUZZ_CHECK(!leavesItsFolder(QString::fromLatin1(walk.entries[i].name)));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::vector<QByteArray> parts = fuzz::splitParts(fuzz::bytes(data, size), 3);
    const ListFile answer(parts[0]);
    const ListFile skills(parts[1]);
    const ListFile graphics(parts[2]);

    const VersionState offered = offeredVersions(answer);
    RunState installed;
    installed.FullVersion = 3;
    installed.ImagVersion = 2;
    installed.CustomSkins = "standard";
    (void)offeredVersionNeedsUpdate(answer, installed);
    for (const int64_t missing : {int64_t(0), int64_t(1), int64_t(INT32_MAX)})
        (void)updateDue({3, 2, "standard"}, offered, missing);

    const UpdatePlan plan = readUpdatePlan(skills, graphics);
    for (const ListWalk *walk : {&plan.pictures, &plan.fonts, &plan.designs, &plan.customs})
        checkWalk(*walk);
    FUZZ_CHECK(plan.total() == plan.pictures.steps + plan.fonts.steps + plan.designs.steps + plan.customs.steps + 2);
    UpdateProgress progress(plan.total());
    progress.advance(plan.total());
    FUZZ_CHECK(progress.percent() == 100 || plan.total() == 0);

    for (const char *section : {"Design", "Font"})
        for (const ServiceFile &file : missingDesignFiles(graphics, section)) {
            FUZZ_CHECK(file.target.startsWith(QStringLiteral("gfx/design/")));
            FUZZ_CHECK(!leavesItsFolder(file.target.mid(11)));
        }
    return 0;
}
