/*
 * Tests how the shared catalogue loads its four list files (skills, classes, attributes, chapters)
 * from a program folder. It covers the order of the reported steps, the "None" that fills missing
 * rows and keys, counts taken from Info sections as the highest index, attribute sections matched
 * to classes regardless of case, and case-blind lookup. Hostile counts are checked to stay bounded
 * in size and memory. A seeded random test checks the section-at-a-time loader against key-by-key
 * reading through THashIniFile and test::DescribedCatalogue. Each test writes its own
 * ProgramFolder and reloads catalogue().
 */
#include "platform/core/FileError.h"
#include "data/Catalogue.h"
#include "data/RunState.h"
#include "data/IniFile.h"
#include "support/DescribedCatalogue.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <random>

using namespace bvt;
using bvt::test::ProgramFolder;

namespace {

// Writes section [r] with keys 0 to 13: the name in 0 and name_c in every other key, so row(0,
// "x") has 13=x_13.
QByteArray row(int r, const QByteArray &name)
{
    QByteArray s = "[" + QByteArray::number(r) + "]\n";
    for (int c = 0; c < 14; ++c)
        s += QByteArray::number(c) + "=" + (c == 0 ? name : name + "_" + QByteArray::number(c)) + "\n";
    return s;
}

// Two classes, one attribute for each and two chapters, so every list except the skills has more
// than one entry.
void writeMinimalLists(const ProgramFolder &folder)
{
    folder.writeData("res/classes.txt", "[Info]\n0=1\n[Klassen]\n0=A\n1=B\n");
    folder.writeData("res/attributes.txt", "[A]\nInfo=0\n0=a1\n[B]\nInfo=0\n0=b1\n");
    folder.writeData("res/chapters.txt", "[Info]\n0=1\n[Kapitel]\n0=K1\n1=K2\n");
}

} // namespace

TEST(Catalogue, ReportsTheFourStepsInOrder)
{
    ProgramFolder folder;
    test::writeSmallProgramFolder(folder);
    std::vector<std::string> steps;
    // The callback receives one key per loading step.
    catalogue().LoadCatalogue([&](const char *key) { steps.emplace_back(key); });
    EXPECT_EQ(steps,
              (std::vector<std::string>{"LoadingSkills", "LoadingClasses", "LoadingAttributes", "LoadingChapters"}));
    EXPECT_TRUE(ListsLoaded());
    EXPECT_EQ(catalogue().rowCount(), 3);
    EXPECT_EQ(catalogue().cell(Catalogue::Name, 1), QByteArrayView("Heilung"));
    EXPECT_EQ(catalogue().cell(Catalogue::Recharge, 0), QByteArrayView("20"));
    EXPECT_EQ(catalogue().classList().size(), 4);
    // "Keine" has Info -1: no attribute for it.
    EXPECT_EQ(catalogue().attributeList().size(), 3);
    EXPECT_EQ(catalogue().attributeClassList().at(2), QByteArrayView("Krieger"));
}

// The created skills file reads as a single row of "None". With only one skill row, ListsLoaded is
// false.
TEST(Catalogue, MissingSkillsFileIsCreatedAndReadsAsOneNoneRow)
{
    ProgramFolder folder;
    writeMinimalLists(folder);
    catalogue().LoadCatalogue();
    EXPECT_TRUE(folder.exists("res/skills.txt"));
    ASSERT_EQ(catalogue().rowCount(), 1);
    for (int c = 0; c < Catalogue::kColumns; ++c)
        EXPECT_EQ(catalogue().cell(c, 0), QByteArrayView("None"));
    EXPECT_FALSE(ListsLoaded());
}

TEST(Catalogue, NegativeCountGivesNoRows)
{
    ProgramFolder folder;
    writeMinimalLists(folder);
    // A count of -1 gives no rows and empty columns, even though row 0 is present in the file.
    folder.writeData("res/skills.txt", "[Info]\n0=-1\n" + row(0, "x"));
    catalogue().LoadCatalogue();
    EXPECT_EQ(catalogue().rowCount(), 0);
    for (int c = 0; c < Catalogue::kColumns; ++c)
        EXPECT_EQ(catalogue().column(c).size(), 0);
    EXPECT_FALSE(ListsLoaded());
}

TEST(Catalogue, MissingRowsAndKeysReadNone)
{
    ProgramFolder folder;
    writeMinimalLists(folder);
    QByteArray r0 = row(0, "Erste");
    r0.replace("13=Erste_13\n", "");
    // A count of 2 means indexes 0 to 2, so three rows. The removed key 13 and the whole absent
    // row 1 read "None".
    folder.writeData("res/skills.txt", "[Info]\n0=2\n" + r0 + row(2, "Dritte"));
    catalogue().LoadCatalogue();
    ASSERT_EQ(catalogue().rowCount(), 3);
    EXPECT_EQ(catalogue().cell(13, 0), QByteArrayView("None"));
    EXPECT_EQ(catalogue().cell(12, 0), QByteArrayView("Erste_12"));
    for (int c = 0; c < Catalogue::kColumns; ++c)
        EXPECT_EQ(catalogue().cell(c, 1), QByteArrayView("None"));
    EXPECT_EQ(catalogue().cell(0, 2), QByteArrayView("Dritte"));
    EXPECT_TRUE(ListsLoaded());
}

TEST(Catalogue, ClassesWithoutAttributeFileGiveOneNonePerClass)
{
    ProgramFolder folder;
    folder.writeData("res/classes.txt", "[Info]\n0=1\n[Klassen]\n0=A\n1=B\n");
    catalogue().LoadCatalogue();
    // Without an attributes file, each class gets one "None" attribute paired with its class name.
    ASSERT_EQ(catalogue().attributeList().size(), 2);
    EXPECT_EQ(catalogue().attributeList().at(0), QByteArrayView("None"));
    EXPECT_EQ(catalogue().attributeClassList().at(1), QByteArrayView("B"));
}

TEST(Catalogue, AttributeSectionMatchesClassNameIgnoringCase)
{
    ProgramFolder folder;
    folder.writeData("res/classes.txt", "[Info]\n0=0\n[Klassen]\n0=Magier\n");
    // [MAGIER] matches the class Magier; Info=1 gives two attributes, and the class column keeps
    // the class file's spelling.
    folder.writeData("res/attributes.txt", "[MAGIER]\nInfo=1\n0=Feuer\n1=Wasser\n");
    catalogue().LoadCatalogue();
    ASSERT_EQ(catalogue().attributeList().size(), 2);
    EXPECT_EQ(catalogue().attributeList().at(1), QByteArrayView("Wasser"));
    EXPECT_EQ(catalogue().attributeClassList().at(1), QByteArrayView("Magier"));
}

TEST(Catalogue, MissingOrInvalidCountReadsAsZero)
{
    ProgramFolder folder;
    // "zwei" is no number, so the count is 0, which gives one entry (index 0). A count of 1 in the
    // classes files gives two.
    folder.writeData("res/chapters.txt", "[Info]\n0=zwei\n[Kapitel]\n0=K1\n1=K2\n");
    catalogue().LoadCatalogue();
    ASSERT_EQ(catalogue().chapterList().size(), 1);
    EXPECT_EQ(catalogue().chapterList().at(0), QByteArrayView("K1"));
}

TEST(Catalogue, LookupIgnoresCaseAndReturnsTheFirstMatch)
{
    TextList list;
    for (const char *t : {"Feuerball", "FEUERBALL", "Eis", "\xC4rger"})
        list.append(t);
    EXPECT_EQ(list.indexOfIgnoreCase("feuerBALL"), 0);
    // The match ignores case on the non-ASCII entry as well.
    EXPECT_EQ(list.indexOfIgnoreCase("\xE4RGER"), 3);
    EXPECT_EQ(list.indexOfIgnoreCase("Wind"), -1);
    // The same rule holds once the list is large enough to be indexed.
    TextList big;
    // 100 entries whose names repeat every 50: "Name7" appears at 7 and 57 and the first is
    // returned, while "Name50" never occurs.
    for (int i = 0; i < 100; ++i)
        big.append("Name" + QByteArray::number(i % 50));
    EXPECT_EQ(big.indexOfIgnoreCase("NAME7"), 7);
    EXPECT_EQ(big.indexOfIgnoreCase("name49"), 49);
    EXPECT_EQ(big.indexOfIgnoreCase("name50"), -1);
}

TEST(Catalogue, ListsLoadedNeedsMoreThanOneEntryInEveryList)
{
    ProgramFolder folder;
    test::writeSmallProgramFolder(folder);
    // A single chapter is enough to make ListsLoaded false.
    folder.writeData("res/chapters.txt", "[Info]\n0=0\n[Kapitel]\n0=Nur eins\n");
    catalogue().LoadCatalogue();
    EXPECT_FALSE(ListsLoaded());
}

TEST(Catalogue, RawModeReadsPlainFiles)
{
    ProgramFolder folder;
    // With RawMode set, the loader reads plain CRLF files.
    runState().RawMode = true;
    folder.writeRaw("res/classes.txt", "[Info]\r\n0=1\r\n[Klassen]\r\n0=A\r\n1=B\r\n");
    catalogue().LoadCatalogue();
    EXPECT_EQ(catalogue().classList().size(), 2);
}

TEST(Catalogue, UnopenableFileFailsWithTheFileError)
{
    ProgramFolder folder;
    // Writing a file beneath res/skills.txt makes that path a folder, which LoadCatalogue cannot
    // open.
    folder.writeRaw("res/skills.txt/blocker", "x"); // a folder where the file should be
    EXPECT_THROW(catalogue().LoadCatalogue(), FileError);
}

// Hostile counts are bounded: everything the file holds is read, trailing "None" rows past the
// last present entry are not materialised.
TEST(Catalogue, HostileCountsStayBounded)
{
    ProgramFolder folder;
    // Rows 0 and 3 under the largest int count give four rows, with rows 1 and 2 "None". The
    // chapters list ends at its only key, 5, so it has six entries.
    folder.writeData("res/skills.txt", "[Info]\n0=2147483647\n" + row(0, "a") + row(3, "d"));
    folder.writeData("res/classes.txt", "[Info]\n0=2147483647\n[Klassen]\n0=A\n1=B\n");
    folder.writeData("res/attributes.txt", "[A]\nInfo=2147483647\n0=a1\n[B]\nInfo=2147483647\n");
    folder.writeData("res/chapters.txt", "[Info]\n0=2147483647\n[Kapitel]\n5=K6\n");
    catalogue().LoadCatalogue();
    EXPECT_EQ(catalogue().rowCount(), 4);
    EXPECT_EQ(catalogue().cell(0, 3), QByteArrayView("d"));
    EXPECT_EQ(catalogue().cell(0, 1), QByteArrayView("None"));
    EXPECT_EQ(catalogue().classList().size(), 2);
    EXPECT_EQ(catalogue().attributeList().size(), 2); // a1, and "None" for B
    EXPECT_EQ(catalogue().chapterList().size(), 6);
    EXPECT_EQ(catalogue().chapterList().at(5), QByteArrayView("K6"));
    EXPECT_TRUE(ListsLoaded());
}

TEST(Catalogue, OrdinaryLargeCountsAreReadAsTheyStand)
{
    ProgramFolder folder;
    folder.writeData("res/chapters.txt", "[Info]\n0=999\n[Kapitel]\n0=K1\n");
    catalogue().LoadCatalogue();
    // A count of 999 is within bounds, so it gives 1000 entries, all but the first "None".
    EXPECT_EQ(catalogue().chapterList().size(), 1000);
    EXPECT_EQ(catalogue().chapterList().at(999), QByteArrayView("None"));
}

namespace {

// Small list files with the irregularities real and broken files have: gaps, repeated keys and
// sections, other spellings of numbers, counts that are not numbers, names differing in case.
struct ListFileMaker {
    // Seeded per case, so each seed always produces the same files.
    std::mt19937 rng;

    int pick(int n) { return int(rng() % unsigned(n)); }
    QByteArray count()
    {
        // One time in six an odd count (not a number, hex-like, negative or empty), otherwise 0 to
        // 11.
        const char *odd[] = {"x", "0x3", "$2", "-1", "-2", ""};
        return pick(6) == 0 ? QByteArray(odd[pick(6)]) : QByteArray::number(pick(12));
    }
    QByteArray key(int upTo)
    {
        // One key in twelve gets a leading zero and one in twelve a plus sign; the rest are plain
        // decimals.
        const int k = pick(upTo);
        switch (pick(12)) {
        case 0:
            return "0" + QByteArray::number(k);
        case 1:
            return "+" + QByteArray::number(k);
        default:
            return QByteArray::number(k);
        }
    }
    QByteArray value(const std::vector<QByteArray> &words) { return words[size_t(pick(int(words.size())))]; }
    QByteArray entries(int keys, int upTo, const std::vector<QByteArray> &words)
    {
        QByteArray text;
        for (int i = 0; i < keys; ++i)
            text += key(upTo) + "=" + value(words) + "\n";
        return text;
    }
    QByteArray skills()
    {
        // Up to 13 row sections with indexes 0 to 12, each with up to 17 keys from 0 to 14. Values
        // include empty, "None" and one holding '='.
        QByteArray text = "[Info]\n0=" + count() + "\n";
        for (int rows = pick(14); rows > 0; --rows)
            text += "[" + key(13) + "]\n" + entries(pick(18), 15, {"a", "b", "", "None", "x=y"});
        return text;
    }
    QByteArray list(const char *section, const std::vector<QByteArray> &words)
    {
        // One time in four, a repeated section differing only in case follows, with key 0 set to
        // "later".
        return "[Info]\n0=" + count() + "\n[" + section + "]\n" + entries(pick(14), 13, words)
               + (pick(4) == 0 ? "[" + QByteArray(section).toLower() + "]\n0=later\n" : QByteArray());
    }
    QByteArray attributes(const std::vector<QByteArray> &classNames)
    {
        QByteArray text;
        for (int sections = pick(6); sections > 0; --sections)
            text +=
                "[" + value(classNames) + "]\nInfo=" + count() + "\n" + entries(pick(10), 9, {"Feuer", "Eis", "None"});
        return text;
    }
};

} // namespace

// The loader takes whole sections at once instead of one lookup per cell; on files whose counts
// it reads as they stand, it must give exactly what the lookups give.
TEST(Catalogue, ReadsIrregularFilesExactlyAsKeyByKeyLookups)
{
    // The names include case variants, "None" and "Keine".
    const std::vector<QByteArray> classNames = {"A", "a", "B", "Keine", "None", "C"};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        ListFileMaker make{std::mt19937(seed)};
        ProgramFolder folder;
        folder.writeData("res/skills.txt", make.skills());
        folder.writeData("res/classes.txt", make.list("Klassen", classNames));
        folder.writeData("res/attributes.txt", make.attributes(classNames));
        folder.writeData("res/chapters.txt", make.list("Kapitel", {"K1", "K2", "None"}));
        catalogue().LoadCatalogue();
        // Each file is read key by key through THashIniFile's model into the expected catalogue;
        // an empty difference means the loader matched it exactly.
        const auto model = [&](const char *name) { return THashIniFile(folder.path(name)).model(); };
        const test::DescribedCatalogue described = test::readDescribedCatalogue(
            model("res/skills.txt"), model("res/classes.txt"), model("res/attributes.txt"), model("res/chapters.txt"));
        EXPECT_EQ(test::differenceFromDescribed(catalogue(), described), "") << "seed " << seed;
    }
}

// How many entries a list gets for its count and the entries its file holds. Counts within what a
// file could hold read as they stand (missing entries "None"); a count far beyond ends the list at
// its last present entry.
TEST(Catalogue, CountsBeyondWhatTheFileHoldsEndAtTheLastPresentEntry)
{
    struct Case {
        const char *count;
        std::vector<int> present;
        int entries;
    };
    // Worked: "2" with keys 0 and 2 gives 3 entries. "999" with key 0 gives 1000. "999999" with no
    // keys gives 1 and with keys 0 to 3 gives 4. A key at 999999 does not extend the list. "-1"
    // gives 0. "1" ignores key 7 and gives 2.
    const Case cases[] = {
        {"2", {0, 2}, 3},       {"999", {0}, 1000},      {"999999", {}, 1},          {"999999", {0, 1, 2, 3}, 4},
        {"2147483647", {5}, 6}, {"999999", {999999}, 1}, {"999999", {0, 999999}, 1}, {"-1", {0, 1}, 0},
        {"1", {0, 1, 7}, 2},
    };
    for (const Case &c : cases) {
        ProgramFolder folder;
        QByteArray chapters = "[Info]\n0=" + QByteArray(c.count) + "\n[Kapitel]\n";
        for (int k : c.present)
            chapters += QByteArray::number(k) + "=K" + QByteArray::number(k) + "\n";
        folder.writeData("res/chapters.txt", chapters);
        catalogue().LoadCatalogue();
        const TextList &list = catalogue().chapterList();
        ASSERT_EQ(list.size(), c.entries) << c.count;
        for (int i = 0; i < list.size(); ++i) {
            // An entry is "K<i>" where key i was written and "None" otherwise.
            const bool held = std::find(c.present.begin(), c.present.end(), i) != c.present.end();
            EXPECT_EQ(list.at(i), held ? "K" + QByteArray::number(i) : QByteArray("None")) << c.count << " entry " << i;
        }
    }
}

// Data files of 17 and 60 bytes whose counts ask for a million rows, classes and attributes each
// (a million classes "None" times a million attributes of section "None").
TEST(Catalogue, MillionCountsInTinyFilesLoadAsTheFewEntriesTheyHold)
{
    struct Case {
        const char *what;
        QByteArray skills, classes, attributes;
    };
    const Case cases[] = {
        {"skills", "[Info]\n0=999999\n", "", ""},
        {"classes and attributes", "", "[Info]\n0=999999\n", "[None]\nInfo=999999\n"},
    };
    for (const Case &c : cases) {
        ProgramFolder folder;
        test::writeSmallProgramFolder(folder);
        if (!c.skills.isEmpty())
            folder.writeData("res/skills.txt", c.skills);
        if (!c.classes.isEmpty()) {
            folder.writeData("res/classes.txt", c.classes);
            folder.writeData("res/attributes.txt", c.attributes);
        }
        catalogue().LoadCatalogue();
        if (!c.skills.isEmpty()) {
            ASSERT_EQ(catalogue().rowCount(), 1) << c.what;
            EXPECT_EQ(catalogue().cell(Catalogue::Name, 0), QByteArrayView("None"));
        } else {
            ASSERT_EQ(catalogue().classList().size(), 1) << c.what;
            ASSERT_EQ(catalogue().attributeList().size(), 1);
            EXPECT_EQ(catalogue().attributeList().at(0), QByteArrayView("None"));
            EXPECT_EQ(catalogue().attributeClassList().at(0), QByteArrayView("None"));
        }
        // A million-count file must stay below 64 KiB of catalogue memory.
        EXPECT_LT(catalogue().memoryBytes(), size_t(64 * 1024)) << c.what;
        // The lists hold one entry each, so ListsLoaded is false.
        EXPECT_FALSE(ListsLoaded());
    }
}

TEST(Catalogue, ClassesSharingASectionEachTakeItsAttributes)
{
    ProgramFolder folder;
    // A count of 3 gives four classes, two of them spelled "Magier" and one "magier".
    folder.writeData("res/classes.txt", "[Info]\n0=3\n[Klassen]\n0=Magier\n1=Krieger\n2=magier\n3=Magier\n");
    folder.writeData("res/attributes.txt", "[Magier]\nInfo=1\n0=Feuer\n1=Wasser\n[Krieger]\nInfo=0\n0=Axt\n");
    catalogue().LoadCatalogue();
    // Each class takes its section's attributes in class order and pairs them with its own
    // spelling; the case-blind match gives "magier" the Magier section.
    const std::vector<std::pair<const char *, const char *>> expected = {
        {"Feuer", "Magier"},  {"Wasser", "Magier"}, {"Axt", "Krieger"},  {"Feuer", "magier"},
        {"Wasser", "magier"}, {"Feuer", "Magier"},  {"Wasser", "Magier"}};
    ASSERT_EQ(catalogue().attributeList().size(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(catalogue().attributeList().at(int(i)), QByteArrayView(expected[i].first)) << i;
        EXPECT_EQ(catalogue().attributeClassList().at(int(i)), QByteArrayView(expected[i].second)) << i;
    }
}

// Thousands of classes of one name over a section of thousands of attributes would make millions of
// entries; repeating a section's list stops at a bound linear in the files, and every class name
// still has its attributes in the list.
TEST(Catalogue, RepeatedClassesAreBoundedByTheFilesSize)
{
    ProgramFolder folder;
    // 3000 classes all named X over a section of 3000 attributes would make 9 million entries
    // without a bound.
    const int n = 3000;
    QByteArray classes = "[Info]\n0=" + QByteArray::number(n - 1) + "\n[Klassen]\n";
    QByteArray attributes = "[X]\nInfo=" + QByteArray::number(n - 1) + "\n";
    for (int i = 0; i < n; ++i) {
        classes += QByteArray::number(i) + "=X\n";
        attributes += QByteArray::number(i) + "=a" + QByteArray::number(i) + "\n";
    }
    folder.writeData("res/classes.txt", classes);
    folder.writeData("res/attributes.txt", attributes);
    catalogue().LoadCatalogue();
    EXPECT_EQ(catalogue().classList().size(), n);
    const TextList &list = catalogue().attributeList();
    // The list must hold at least one entry per class and at most 3n + 1024. Entry n-1 is a2999,
    // so the first class still has its full list, and the class column keeps the same length.
    EXPECT_GE(list.size(), n);
    EXPECT_LE(list.size(), 3 * n + 1024);
    EXPECT_EQ(list.at(n - 1), QByteArrayView("a" + QByteArray::number(n - 1)));
    EXPECT_EQ(catalogue().attributeClassList().size(), list.size());
}
