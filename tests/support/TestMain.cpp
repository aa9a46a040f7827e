// Test entry: a headless application object with the program's error display, the seams in
// recording mode (no box, dialog, browser or program start can block a test), then every test.
#include "platform/gui/Application.h"
#include "platform/gui/Seams.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // A test may start the program's tests again on an offscreen screen of its own
    // (offscreen:configfile=...) or on a real X server (BVT_TEST_PLATFORM=xcb).
    if (qEnvironmentVariableIsSet("BVT_TEST_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qgetenv("BVT_TEST_PLATFORM"));
    else if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bvt::Application app(argc, argv);
    bvt::seams::setRecording(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
