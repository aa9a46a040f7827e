#pragma once
// A test that needs a tool of the machine (Xvfb, xdotool, nginx): under CI (CI=true), where
// scripts/install-deps.sh has installed them all, a missing tool is a failure; elsewhere the test
// is skipped with the reason.
#include <QString>
#include <gtest/gtest.h>

inline bool bvtUnderCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

#define BVT_SKIP_FOR_MISSING_TOOL(why)                                                                              \
    do {                                                                                                           \
        if (bvtUnderCi())                                                                                          \
            GTEST_FAIL() << (why) << " (CI=true: every tool must be installed)";                                   \
        else                                                                                                       \
            GTEST_SKIP() << (why);                                                                                 \
    } while (false)
