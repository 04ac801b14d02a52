/*
 * Checks a path kept as a list of parts and a mark for absolute, and the text joined from them.
 * Empty parts are dropped on the way in, so the joined text is a tidied form of the input.
 */
#include "uninstaller/path_components.h"

#include <gtest/gtest.h>

namespace uninstaller {
namespace {

struct SplitCase {
  const char* path;
  QList<QByteArray> parts;
  bool absolute;
  const char* joined;
};

TEST(PathComponentsTest, SplitsAtSlashesOnlyAndJoinsBack) {
  // Slashes alone give no part, and without a part the path is not absolute, so "///" joins to an
  // empty text and not to "/".
  const SplitCase cases[] = {
      {"/usr//local/Velquor/", {"usr", "local", "Velquor"}, true, "/usr/local/Velquor"},
      {"a\\b", {"a\\b"}, false, "a\\b"},  // a backslash is a file-name character
      {"//srv/x", {"srv", "x"}, true, "/srv/x"},
      {"", {}, false, ""},
      {"///", {}, false, ""},
      {"lib/Velquor", {"lib", "Velquor"}, false, "lib/Velquor"},
      {"/x y/ z ", {"x y", " z "}, true, "/x y/ z "},  // blanks belong to the parts
  };
  for (const SplitCase& c : cases) {
    const PathComponents components{QByteArray(c.path)};
    EXPECT_EQ(components.Parts(), c.parts) << c.path;
    EXPECT_EQ(components.IsAbsolute(), c.absolute) << c.path;
    EXPECT_EQ(components.Join(), QByteArray(c.joined)) << c.path;
  }
}

TEST(PathComponentsTest, AppendsBehindTheParts) {
  PathComponents components(QByteArray("/usr"));
  // Appended text is split too: "a/b" adds two parts, which is why one RemoveLast uncovers "a".
  components.Append("a/b");
  EXPECT_EQ(components.Join(), QByteArray("/usr/a/b"));
  EXPECT_EQ(components.Last(), QByteArray("b"));
  components.RemoveLast();
  EXPECT_EQ(components.Last(), QByteArray("a"));
  components.RemoveLast();
  components.RemoveLast();
  components.RemoveLast();  // on the empty list: nothing
  EXPECT_EQ(components.Count(), 0);
  EXPECT_EQ(components.Last(), QByteArray());
}

TEST(PathComponentsTest, OnlyTheFirstPartsDecideAbsolute) {
  PathComponents relative(QByteArray("usr"));
  // The first part has settled the path as relative, so this slash only separates.
  relative.Append("/local");
  EXPECT_EQ(relative.Join(), QByteArray("usr/local"));
  // Separators alone add nothing and leave the decision to the next text.
  PathComponents later(QByteArray("//"));
  later.Append("/etc");
  EXPECT_EQ(later.Join(), QByteArray("/etc"));
}

}  // namespace
}  // namespace uninstaller
