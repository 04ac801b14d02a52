#include "ui/preferences/user_folder.h"

#include <gtest/gtest.h>

namespace {

struct CutCase {
  const char* chosen;
  const char* expected;
};

class CutAtMakerComponentTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutAtMakerComponentTest, CutsOnlyAtWholeComponents) {
  const CutCase& c = GetParam();
  EXPECT_EQ(CutAtMakerComponent(QString::fromUtf8(c.chosen), QStringLiteral("Velquor")),
            QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CutAtMakerComponentTest,
    ::testing::Values(CutCase{"/home/u/Velquor/Daubery 4", "/home/u/"},
                      CutCase{"/home/u/velquor", "/home/u/"},
                      CutCase{"/home/u/VELQUOR/", "/home/u/"},
                      // The last whole component wins.
                      CutCase{"/a/Velquor/b/Velquor/c", "/a/Velquor/b/"},
                      // A name that only contains the maker's stays.
                      CutCase{"/home/u/velquorfan/sync", "/home/u/velquorfan/sync"},
                      CutCase{"/home/u/velquorfan/Velquor", "/home/u/velquorfan/"},
                      CutCase{"/home/u/myVelquor", "/home/u/myVelquor"},
                      CutCase{"Velquor", ""},
                      CutCase{"C:\\Users\\u\\Velquor\\x", "C:\\Users\\u\\"},
                      CutCase{"/data//Velquor", "/data//"},
                      CutCase{"", ""}));

}  // namespace
