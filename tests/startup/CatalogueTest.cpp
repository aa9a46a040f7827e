/*
 * LoadCatalogue reads four list files (skills, classes, attributes per class, chapters), handing
 * an optional callback one text key per step in that order. The count in each Info section is the
 * last index, so 0=2 yields three rows. Entries absent up to that index read None, a negative
 * count yields no entries, a non-number reads as zero, and a very large count stops after the last
 * entry present. ListsLoaded holds only when every list has more than one entry. Each test reloads
 * the shared catalogue() from its own program folder.
 */
#include "platform/core/FileError.h"
#include "startup/core/Catalogue.h"
#include "startup/core/RunState.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

using namespace bvt;
using bvt::test::ProgramFolder;

namespace {

// Builds one skill section named by the row number, with keys 0 to 13: column 0 holds the name and
// column c holds name_c, so row(2, "Dritte") gives 0=Dritte and 12=Dritte_12.
QByteArray row(int r, const QByteArray &name)
{
    QByteArray s = "[" + QByteArray::number(r) + "]\n";
    for (int c = 0; c < 14; ++c)
        s += QByteArray::number(c) + "=" + (c == 0 ? name : name + "_" + QByteArray::number(c)) + "\n";
    return s;
}

// Classes, attributes and chapters with two entries each, so in the tests that use it only the
// skills file decides whether ListsLoaded holds.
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
    // The callback collects each step's key in the order LoadCatalogue reports it.
    catalogue().LoadCatalogue([&](const char *key) { steps.emplace_back(key); });
    EXPECT_EQ(steps, (std::vector<std::string>{"LoadingSkills", "LoadingClasses", "LoadingAttributes", "LoadingChapters"}));
    EXPECT_TRUE(ListsLoaded());
    EXPECT_EQ(catalogue().rowCount(), 3);
    EXPECT_EQ(catalogue().cell(Catalogue::Name, 1), QByteArrayView("Heilung"));
    EXPECT_EQ(catalogue().cell(Catalogue::Recharge, 0), QByteArrayView("20"));
    EXPECT_EQ(catalogue().classList().size(), 4);
    // "Keine" has Info -1: no attribute for it.
    EXPECT_EQ(catalogue().attributeList().size(), 3);
    EXPECT_EQ(catalogue().attributeClassList().at(2), QByteArrayView("Krieger"));
}

TEST(Catalogue, MissingSkillsFileIsCreatedAndReadsAsOneNoneRow)
{
    ProgramFolder folder;
    writeMinimalLists(folder);
    catalogue().LoadCatalogue();
    EXPECT_TRUE(folder.exists("res/skills.txt"));
    // The created file is expected to give count zero, hence one row with None in every column,
    // and a single row is too few for ListsLoaded.
    ASSERT_EQ(catalogue().rowCount(), 1);
    for (int c = 0; c < Catalogue::kColumns; ++c)
        EXPECT_EQ(catalogue().cell(c, 0), QByteArrayView("None"));
    EXPECT_FALSE(ListsLoaded());
}

TEST(Catalogue, NegativeCountGivesNoRows)
{
    ProgramFolder folder;
    writeMinimalLists(folder);
    // Count -1 gives zero rows even though the file holds row 0.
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
    // Count 2 asks for rows 0 to 2; row 0 lacks key 13 and row 1 is absent, so those cells read
    // None.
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
    // With no attributes file, each class still gets one attribute, None, paired by position with
    // its class in attributeClassList.
    catalogue().LoadCatalogue();
    ASSERT_EQ(catalogue().attributeList().size(), 2);
    EXPECT_EQ(catalogue().attributeList().at(0), QByteArrayView("None"));
    EXPECT_EQ(catalogue().attributeClassList().at(1), QByteArrayView("B"));
}

TEST(Catalogue, AttributeSectionMatchesClassNameIgnoringCase)
{
    ProgramFolder folder;
    folder.writeData("res/classes.txt", "[Info]\n0=0\n[Klassen]\n0=Magier\n");
    // Section MAGIER matches class Magier; Info=1 gives attributes 0 and 1, and the class list
    // keeps the spelling from the classes file.
    folder.writeData("res/attributes.txt", "[MAGIER]\nInfo=1\n0=Feuer\n1=Wasser\n");
    catalogue().LoadCatalogue();
    ASSERT_EQ(catalogue().attributeList().size(), 2);
    EXPECT_EQ(catalogue().attributeList().at(1), QByteArrayView("Wasser"));
    EXPECT_EQ(catalogue().attributeClassList().at(1), QByteArrayView("Magier"));
}

TEST(Catalogue, MissingOrInvalidCountReadsAsZero)
{
    ProgramFolder folder;
    // zwei is no number and counts as zero, so only K1 is read and K2 lies past the count.
    folder.writeData("res/chapters.txt", "[Info]\n0=zwei\n[Kapitel]\n0=K1\n1=K2\n");
    catalogue().LoadCatalogue();
    ASSERT_EQ(catalogue().chapterList().size(), 1);
    EXPECT_EQ(catalogue().chapterList().at(0), QByteArrayView("K1"));
}

TEST(Catalogue, LookupIgnoresCaseAndReturnsTheFirstMatch)
{
    TextList list;
    // The last entry and the lookup below differ only in the case of a non-ASCII first byte, yet
    // they are expected to match.
    for (const char *t : {"Feuerball", "FEUERBALL", "Eis", "\xC4rger"})
        list.append(t);
    EXPECT_EQ(list.indexOfIgnoreCase("feuerBALL"), 0);
    EXPECT_EQ(list.indexOfIgnoreCase("\xE4RGER"), 3);
    EXPECT_EQ(list.indexOfIgnoreCase("Wind"), -1);
    // The same rule holds once the list is large enough to be indexed.
    TextList big;
    // Each of the 100 names appears twice (i % 50), so the lookup must return the first index, 7
    // and not 57.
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
    // Chapter count 0 leaves one chapter, too few for ListsLoaded, although every other list is
    // full.
    folder.writeData("res/chapters.txt", "[Info]\n0=0\n[Kapitel]\n0=Nur eins\n");
    catalogue().LoadCatalogue();
    EXPECT_FALSE(ListsLoaded());
}

TEST(Catalogue, RawModeReadsPlainFiles)
{
    ProgramFolder folder;
    runState().RawMode = true;
    folder.writeRaw("res/classes.txt", "[Info]\r\n0=1\r\n[Klassen]\r\n0=A\r\n1=B\r\n");
    catalogue().LoadCatalogue();
    EXPECT_EQ(catalogue().classList().size(), 2);
}

TEST(Catalogue, UnopenableFileFailsWithTheFileError)
{
    ProgramFolder folder;
    // A file written below res/skills.txt turns that path into a folder, which cannot be opened as
    // a file.
    folder.writeRaw("res/skills.txt/blocker", "x"); // a folder where the file should be
    EXPECT_THROW(catalogue().LoadCatalogue(), FileError);
}

// Hostile counts are bounded: everything the file holds is read, trailing "None" rows past the
// last present entry are not materialised.
TEST(Catalogue, HostileCountsStayBounded)
{
    ProgramFolder folder;
    // Skill rows 0 and 3 are present, so reading ends at 3: four rows, with rows 1 and 2 reading
    // None.
    folder.writeData("res/skills.txt", "[Info]\n0=2147483647\n" + row(0, "a") + row(3, "d"));
    folder.writeData("res/classes.txt", "[Info]\n0=2147483647\n[Klassen]\n0=A\n1=B\n");
    folder.writeData("res/attributes.txt", "[A]\nInfo=2147483647\n0=a1\n[B]\nInfo=2147483647\n");
    // Only chapter 5 is present, so chapters 0 to 5 are kept, six entries.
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
    // A count of 999 is kept in full, so 999 None entries follow K1.
    folder.writeData("res/chapters.txt", "[Info]\n0=999\n[Kapitel]\n0=K1\n");
    catalogue().LoadCatalogue();
    EXPECT_EQ(catalogue().chapterList().size(), 1000);
    EXPECT_EQ(catalogue().chapterList().at(999), QByteArrayView("None"));
}
