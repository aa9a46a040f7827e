#pragma once
// A test that cannot run because something it needs is missing (a tool, a font, a built program):
// skipped on a developer's machine, but a failure in CI (CI=true), where scripts/install-deps.sh
// and the build must have provided everything, so that a lost install step cannot hide behind
// skipped tests.
#include <QString>
#include <gtest/gtest.h>

namespace bvt::test {

inline bool runsInCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

} // namespace bvt::test

#define BVT_SKIP_OR_FAIL(message)                                                                                      \
    do {                                                                                                               \
        if (::bvt::test::runsInCi()) {                                                                                 \
            GTEST_FAIL() << message;                                                                                   \
        } else {                                                                                                       \
            GTEST_SKIP() << message;                                                                                   \
        }                                                                                                              \
    } while (false)
