// The updater's rules without a window: the decision whether an update is due, the lists an
// update run walks with their step total, and the texts of its progress display.
#include "network/core/UpdatePlan.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <climits>

using namespace bvt;

namespace {

// A data file held in memory, loaded from a plain INI text.
class ListFile : public TMemIniFile {
public:
    // The base gets an empty path and the NoLoad tag, so its contents come only from the plain
    // text put into m_model here; the tests can thus hand unscrambled INI text straight to the
    // plan functions.
    explicit ListFile(const QByteArray &plainIni) : TMemIniFile(QString(), NoLoad{})
    {
        m_model.loadPlainText(plainIni);
    }
};

// Collects the list numbers a walk kept, in walk order, so one vector comparison shows which
// entries were taken and which were skipped.
std::vector<int64_t> indicesOf(const ListWalk &walk)
{
    std::vector<int64_t> indices;
    for (const ListEntry &entry : walk.entries)
        indices.push_back(entry.index);
    return indices;
}

} // namespace

// Each row pairs an installed and an offered state with a count of missing pictures. A newer
// installed program covers exactly one missing picture: installed 6 against offered 5 is not due
// with one missing but is due with two. Design set names compare case-sensitively, so "standard"
// against "Standard" is due. Versions compare as signed numbers: installed -1 against offered -2
// is not due.
TEST(UpdateDecision, TableOfInstalledAndOfferedStates)
{
    struct Case {
        const char *what;
        VersionState installed;
        VersionState offered;
        // How many pictures of the lists are absent from the program folder.
        int64_t missing;
        bool due;
    };
    const Case cases[] = {
        {"equal, all pictures present", {5, 3, "standard"}, {5, 3, "standard"}, 0, false},
        {"one picture missing", {5, 3, "standard"}, {5, 3, "standard"}, 1, true},
        {"newer program covers a missing picture", {6, 3, "standard"}, {5, 3, "standard"}, 1, false},
        {"newer program does not cover two", {6, 3, "standard"}, {5, 3, "standard"}, 2, true},
        {"newer program offered", {5, 3, "standard"}, {6, 3, "standard"}, 0, true},
        {"newer pictures offered", {5, 3, "standard"}, {5, 4, "standard"}, 0, true},
        {"newer pictures installed", {5, 4, "standard"}, {5, 3, "standard"}, 0, false},
        {"design set differs only in case", {5, 3, "standard"}, {5, 3, "Standard"}, 0, true},
        {"other design set", {5, 3, "standard"}, {5, 3, "nacht"}, 0, true},
        {"negative versions compare signed", {-1, -1, "standard"}, {-2, -5, "standard"}, 0, false},
        {"largest version, picture missing", {INT32_MAX, 0, "standard"}, {INT32_MAX, 0, "standard"}, 1, true},
        {"largest version, all pictures", {INT32_MAX, 0, "standard"}, {INT32_MAX, 0, "standard"}, 0, false},
    };
    // The row's text goes with each failure, so a broken row can be named without its index.
    for (const Case &c : cases)
        EXPECT_EQ(updateDue(c.installed, c.offered, c.missing), c.due) << c.what;
}

TEST(UpdateDecision, OfferedStateReadsInfoWithDefaults)
{
    // "$10" reads as 16, so the integer reader takes a $-prefixed hex value.
    const VersionState offered =
        offeredVersions(ListFile("[Info]\nFullVersion=7\nImagVersion=$10\nCustomSkins=Nacht\n"));
    EXPECT_EQ(offered.fullVersion, 7);
    EXPECT_EQ(offered.imagVersion, 16);
    EXPECT_EQ(offered.customSkins, "Nacht");

    // An empty file falls back to 0, 0 and "standard" for the three keys.
    const VersionState empty = offeredVersions(ListFile(""));
    EXPECT_EQ(empty.fullVersion, 0);
    EXPECT_EQ(empty.imagVersion, 0);
    EXPECT_EQ(empty.customSkins, "standard");
}

TEST(UpdateDecision, InstalledStateIsTheRunState)
{
    test::ProgramFolder folder; // resets the run state afterwards
    runState().FullVersion = -4;
    runState().ImagVersion = INT32_MAX;
    runState().CustomSkins = "Nacht";
    // The installed state is copied from the run state unchanged, even for a negative program
    // version and the largest picture version.
    const VersionState installed = installedVersions();
    EXPECT_EQ(installed.fullVersion, -4);
    EXPECT_EQ(installed.imagVersion, INT32_MAX);
    EXPECT_EQ(installed.customSkins, "Nacht");
}

// Each of the four list counts adds count + 1 steps, and the two program files add 2.
TEST(UpdateSteps, TotalCountsEveryEntryAndTheTwoProgramFiles)
{
    // Worked: (99+1) + (0+1) + (9+1) + (19+1) + 2 = 133; four zero counts give 4 + 2 = 6.
    EXPECT_EQ(updateStepTotal(99, 0, 9, 19), 133);
    EXPECT_EQ(updateStepTotal(0, 0, 0, 0), 6);
    // A count of -1 announces no entry; so does anything below it.
    EXPECT_EQ(updateStepTotal(-1, -1, -1, -1), 2);
    // INT32_MIN and -7 add nothing, and each of the two zero counts adds 1, so 2 + 2 = 4.
    EXPECT_EQ(updateStepTotal(INT32_MIN, -7, 0, 0), 4);
    // Four hostile counts stay exact in 64 bits.
    EXPECT_EQ(updateStepTotal(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX), 4 * (int64_t(INT32_MAX) + 1) + 2);
}

// Lists built to the sizes 99, 0, 9 and 19 give 100 + 1 + 10 + 20 entries plus the two program
// files, which makes 133.
TEST(UpdateSteps, PlanOfTheListsMatchesTheirCounts)
{
    // The skills list keeps its last row number in [Info] key 0; each row section holds the
    // picture name in key 7 and its checksum in key 8.
    QByteArray skills = "[Info]\n0=99\n";
    for (int r = 0; r <= 99; ++r)
        skills +=
            "[" + QByteArray::number(r) + "]\n7=p" + QByteArray::number(r) + ".jpg\n8=h" + QByteArray::number(r) + "\n";
    // Each graphics section holds its last entry number in Info, the name of entry n in key n and
    // its checksum in key nH.
    QByteArray graphics = "[Font]\nInfo=0\n0=font.ttf\n0H=f\n[Design]\nInfo=9\n";
    for (int i = 0; i <= 9; ++i)
        graphics += QByteArray::number(i) + "=d" + QByteArray::number(i) + ".jpg\n";
    graphics += "[Custom]\nInfo=19\n";
    for (int i = 0; i <= 19; ++i)
        graphics += QByteArray::number(i) + "=nacht/sub/c" + QByteArray::number(i) + ".jpg\n";
    const UpdatePlan plan = readUpdatePlan(ListFile(skills), ListFile(graphics));
    EXPECT_EQ(plan.total(), 133);
    ASSERT_EQ(plan.pictures.entries.size(), 100u);
    EXPECT_EQ(plan.pictures.entries[42].index, 42);
    EXPECT_EQ(plan.pictures.entries[42].name, "p42.jpg");
    EXPECT_EQ(plan.pictures.entries[42].checksum, "h42");
    ASSERT_EQ(plan.fonts.entries.size(), 1u);
    EXPECT_EQ(plan.fonts.entries[0].name, "font.ttf");
    EXPECT_EQ(plan.fonts.entries[0].checksum, "f");
    // steps follows the section's count, while entries holds only the names actually present; here
    // the two agree.
    EXPECT_EQ(plan.designs.steps, 10);
    EXPECT_EQ(plan.designs.entries.size(), 10u);
    EXPECT_EQ(plan.customs.steps, 20);
    ASSERT_EQ(plan.customs.entries.size(), 20u);
    // A custom name keeps its sub-folders as written in the list.
    EXPECT_EQ(plan.customs.entries[19].name, "nacht/sub/c19.jpg");
}

TEST(UpdateSteps, OnlyEntriesPresentWithinTheCountAreWalked)
{
    // Rows 0 and 2 present, 1 absent, 5 beyond the count, 03 not a list number, row 3 without a picture key.
    const ListWalk skills = skillPictureWalk(ListFile("[Info]\n0=3\n[0]\n7=a.jpg\n8=x\n[2]\n7=c.jpg\n[5]\n7=f.jpg\n"
                                                      "[03]\n7=d.jpg\n[3]\n0=Name\n"));
    // steps is the count 3 plus 1, even though only rows 0 and 2 are walked: steps follows the
    // announced count, entries follow what is present. Row 5 lies beyond the count, [03] is not
    // taken as row 3, and row 3 has no key 7.
    EXPECT_EQ(skills.steps, 4);
    EXPECT_EQ(indicesOf(skills), (std::vector<int64_t>{0, 2}));
    EXPECT_EQ(skills.entries[1].name, "c.jpg");
    // Row 2 has no key 8, so its checksum is empty.
    EXPECT_EQ(skills.entries[1].checksum, "");

    // A missing section reads as count 0: one entry "0" with an empty name.
    const ListWalk missing = designListWalk(ListFile("[Design]\nInfo=1\n"), "Custom");
    // Count 0 still yields one step, but no entry is walked because it has no name.
    EXPECT_EQ(missing.steps, 1);
    EXPECT_TRUE(missing.entries.empty());

    // Entry 1 has only a checksum key, so it is skipped; the "+1" key is not taken as a list
    // number.
    const ListWalk custom =
        designListWalk(ListFile("[Custom]\nInfo=2\n2=b/x.jpg\n2H=h2\n0=a.jpg\n1H=h1\n+1=z\n"), "Custom");
    EXPECT_EQ(custom.steps, 3);
    EXPECT_EQ(indicesOf(custom), (std::vector<int64_t>{0, 2}));
    EXPECT_EQ(custom.entries[1].name, "b/x.jpg");
    EXPECT_EQ(custom.entries[1].checksum, "h2");
}

TEST(UpdateSteps, HostileCountsAreBoundedByTheEntriesPresent)
{
    const QByteArray huge = QByteArray::number(INT32_MAX);
    // Every count is INT32_MAX, yet only the few entries that are present are walked, so the walk
    // does not loop over the count.
    const UpdatePlan plan = readUpdatePlan(ListFile("[Info]\n0=" + huge + "\n[0]\n7=a.jpg\n[2000000000]\n7=far.jpg\n"),
                                           ListFile("[Font]\nInfo=" + huge + "\n0=f.ttf\n[Design]\nInfo=" + huge
                                                    + "\n[Custom]\nInfo=" + huge + "\n2147483647=last.jpg\n"));
    // 4 × 2^31 + 2 = 8589934594 steps, which fit only because the total is 64-bit.
    EXPECT_EQ(plan.total(), 4 * (int64_t(INT32_MAX) + 1) + 2);
    EXPECT_EQ(indicesOf(plan.pictures), (std::vector<int64_t>{0, 2000000000}));
    EXPECT_EQ(plan.fonts.entries.size(), 1u);
    EXPECT_TRUE(plan.designs.entries.empty());
    EXPECT_EQ(indicesOf(plan.customs), (std::vector<int64_t>{INT32_MAX}));

    // A negative count gives no steps, and entry 0 is then not walked even though it is present.
    const ListWalk negative = designListWalk(ListFile("[Design]\nInfo=-5\n0=a.jpg\n"), "Design");
    EXPECT_EQ(negative.steps, 0);
    EXPECT_TRUE(negative.entries.empty());
}

TEST(UpdateProgressDisplay, CountAndShareHalvesToEven)
{
    // percent rounds half to even. Worked: 17 of 133 is 12.78, which shows as 13; 1 of 8 is 12.5,
    // which shows as 12; 3 of 8 is 37.5, which shows as 38.
    UpdateProgress progress(133);
    EXPECT_EQ(progress.countText(), QStringLiteral("0 / 133"));
    EXPECT_EQ(progress.percent(), 0);
    progress.advance(17);
    EXPECT_EQ(progress.countText(), QStringLiteral("17 / 133"));
    EXPECT_EQ(progress.percent(), 13); // 12.78
    progress.advance(116);
    EXPECT_EQ(progress.percent(), 100);

    UpdateProgress halves(8);
    halves.advance(1); // 12.5
    EXPECT_EQ(halves.percent(), 12);
    halves.advance(2); // 37.5
    EXPECT_EQ(halves.percent(), 38);

    // The count text prints the full 64-bit total, not a truncated one.
    UpdateProgress hostile(4 * (int64_t(INT32_MAX) + 1) + 2);
    hostile.advance(hostile.total());
    EXPECT_EQ(hostile.countText(), QStringLiteral("8589934594 / 8589934594"));
    EXPECT_EQ(hostile.percent(), 100);
}

TEST(UpdateProgressDisplay, TransferShare)
{
    struct Case {
        int64_t received;
        int64_t size;
        int percent;
    };
    // A negative received count shows as 0 and an overrun is capped at 100. 5 of 1000 is 0.5,
    // which rounds to 0, and 125 of 200 is 62.5, which rounds to 62, both half to even.
    const Case cases[] = {
        {0, 1000, 0},      {-3, 1000, 0},   {500, 1000, 50},   {5, 1000, 0},
        {125, 200, 62},    {375, 200, 100}, {1000, 1000, 100}, {300, 0, 0}, // no size announced: unknown share
        {1500, 1000, 100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(transferPercent(c.received, c.size), c.percent) << c.received << " of " << c.size;
}

TEST(UpdateProgressDisplay, SpeedInThousandsOfBytesHalvesToEven)
{
    struct Case {
        int64_t bytes;
        const char *text;
    };
    // The number shown is the byte count divided by 1000 and rounded half to even: 500 gives 0,
    // 501 gives 1, 1500 and 2500 both give 2, and 3500 gives 4.
    const Case cases[] = {
        {0, "(0 kbit/s)"},    {499, "(0 kbit/s)"},  {500, "(0 kbit/s)"},  {501, "(1 kbit/s)"},
        {1500, "(2 kbit/s)"}, {2500, "(2 kbit/s)"}, {3500, "(4 kbit/s)"}, {123456, "(123 kbit/s)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(speedText(c.bytes), QLatin1String(c.text)) << c.bytes;
}
