/*
 * Tests decideHandOff and handOffMessageKey. decideHandOff maps four inputs to one of six actions:
 * the text handed to the running instance, that instance's open files, whether the updater is open
 * and whether the lists are loaded. handOffMessageKey names the message for each action. The table
 * fixes the order of the checks. Text that is neither a file nor a code only brings the window to
 * the front. A file already open wins over everything else. After that, an open updater and then
 * unloaded lists refuse. Otherwise an editor or the shared character is opened.
 */
#include "startup/core/HandOff.h"

#include <gtest/gtest.h>

using namespace bvt;
using D = HandOffDecision;

namespace {

// One row: the handed text, the running instance's open files, the two state flags and the
// expected decision.
struct DecisionCase {
    const char *name;
    QString text;
    QStringList openFiles;
    bool updaterOpen;
    bool listsLoaded;
    D expected;
};

// The path used by the file cases. Its exact letter case matters, because open files are compared
// case-sensitively.
const QString held = QStringLiteral("/home/anna/Held.fcd");

} // namespace

TEST(HandOffDecision, FollowsTheRulesOfTheRunningInstance)
{
    // Only a lowercase ".fcd" at the very end makes a file. Capitals, trailing characters, a
    // missing dot or fewer than four characters leave it a bring-to-front, while ".fcd" alone
    // qualifies. Open files match after dot segments are resolved but with letter case kept, so a
    // "/./" path matches while an all-capital name does not.
    const DecisionCase cases[] = {
        {"no argument", QString(), {}, false, true, D::BringToFrontOnly},
        {"offline option", QStringLiteral("-offline"), {}, false, true, D::BringToFrontOnly},
        {"raw option", QStringLiteral("-raw"), {}, false, true, D::BringToFrontOnly},
        {"suffix in capitals", QStringLiteral("/home/anna/Held.FCD"), {}, false, true, D::BringToFrontOnly},
        {"suffix partly in capitals", QStringLiteral("/home/anna/Held.Fcd"), {}, false, true, D::BringToFrontOnly},
        {"file of another kind", QStringLiteral("/home/anna/Held.txt"), {}, false, true, D::BringToFrontOnly},
        {"suffix not at the end", QStringLiteral("/home/anna/Held.fcd.bak"), {}, false, true, D::BringToFrontOnly},
        {"trailing space", QStringLiteral("/home/anna/Held.fcd "), {}, false, true, D::BringToFrontOnly},
        {"three characters", QStringLiteral("fcd"), {}, false, true, D::BringToFrontOnly},
        {"two characters", QStringLiteral("cd"), {}, false, true, D::BringToFrontOnly},
        {"one character", QStringLiteral("d"), {}, false, true, D::BringToFrontOnly},
        {"suffix without dot", QStringLiteral("/home/anna/Heldfcd"), {}, false, true, D::BringToFrontOnly},
        {"not an option even with the updater open", QStringLiteral("-offline"), {}, true, false, D::BringToFrontOnly},
        {"exactly the four characters", QStringLiteral(".fcd"), {}, false, true, D::OpenEditor},
        {"new file, catalogue loaded", held, {}, false, true, D::OpenEditor},
        {"another file open", held, {QStringLiteral("/home/anna/Mage.fcd")}, false, true, D::OpenEditor},
        {"already open, same case", held, {QStringLiteral("/x.fcd"), held}, false, true, D::AlreadyOpen},
        {"already open, named with a dot segment",
         QStringLiteral("/home/./anna/Held.fcd"),
         {held},
         false,
         true,
         D::AlreadyOpen},
        {"another file in other letter case",
         held,
         {QStringLiteral("/home/anna/HELD.fcd")},
         false,
         true,
         D::OpenEditor},
        {"open file beats the updater", held, {held}, true, true, D::AlreadyOpen},
        {"open file beats a missing catalogue", held, {held}, false, false, D::AlreadyOpen},
        {"updater open", held, {}, true, true, D::ShowErrorCloseUpdate},
        {"updater beats a missing catalogue", held, {}, true, false, D::ShowErrorCloseUpdate},
        {"catalogue not loaded", held, {}, false, false, D::ShowErrorLists},
        {"brevant address", QStringLiteral("brevant:BVT1:eJw"), {}, false, true, D::OpenSharedCharacter},
        {"share link",
         QStringLiteral("http://127.0.0.1:8421/bvt/code/#BVT1:eJw"),
         {},
         false,
         true,
         D::OpenSharedCharacter},
        {"bare code", QStringLiteral("BVT1:eJw"), {}, false, true, D::OpenSharedCharacter},
        {"hostile address: refused when read",
         QStringLiteral("brevant:kaputt"),
         {},
         false,
         true,
         D::OpenSharedCharacter},
        {"web address without a fragment",
         QStringLiteral("http://127.0.0.1:8421/bvt/code/"),
         {},
         false,
         true,
         D::BringToFrontOnly},
        {"address, updater open", QStringLiteral("brevant:BVT1:eJw"), {}, true, true, D::ShowErrorCloseUpdate},
        {"address, catalogue not loaded", QStringLiteral("brevant:BVT1:eJw"), {}, false, false, D::ShowErrorLists},
    };
    // The shared-character rows show three forms that open a shared character: an address with the
    // scheme prefix, a web link whose fragment holds a code, and a bare code. A malformed address
    // still takes this route, while a web link without a fragment only brings the window to the
    // front.
    for (const DecisionCase &c : cases)
        EXPECT_EQ(decideHandOff(c.text, c.openFiles, c.updaterOpen, c.listsLoaded), c.expected) << c.name;
}

TEST(HandOffDecision, OnlyTheTwoRefusalsShowAMessage)
{
    const struct {
        D decision;
        QByteArray key;
    } cases[] = {
        {D::BringToFrontOnly, ""},
        {D::AlreadyOpen, ""},
        {D::OpenEditor, ""},
        {D::OpenSharedCharacter, ""},
        {D::ShowErrorCloseUpdate, "ErrorCloseUpdate"},
        {D::ShowErrorLists, "ErrorLists"},
    };
    // Only the two refusals map to a message key. Every other decision gives an empty key, so no
    // message is shown for it.
    for (const auto &c : cases)
        EXPECT_EQ(handOffMessageKey(c.decision), c.key) << int(c.decision);
}
