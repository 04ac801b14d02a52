// Which relative paths the catalogue accepts from the manifest.
#include <gtest/gtest.h>

#include "presets/store/setting_path.h"

namespace {

struct PathCase {
  QString path;
  bool safe;
};

const PathCase kPathCases[] = {
    {QStringLiteral("/a.f1s"), true},
    {QStringLiteral("/Paint/Portraits__Soft Light.f1s"), true},
    {QStringLiteral("/Recently Used/2024-03-01 10.15.00.F1S"), true},
    {QStringLiteral("/a..b/..c.f1s"), true},   // dots inside a name are a name
    {QStringLiteral("/.f1s"), true},           // a hidden file is still a preset file
    {QStringLiteral("/../../x.f1s"), false},
    {QStringLiteral("/a/../b.f1s"), false},
    {QStringLiteral("/a/./b.f1s"), false},
    {QStringLiteral("//etc/x.f1s"), false},
    {QStringLiteral("/a//b.f1s"), false},
    {QStringLiteral("/a") + QChar(0) + QStringLiteral("b.f1s"), false},
    {QStringLiteral("/x.txt"), false},
    {QStringLiteral("/x.f1s/"), false},
    {QStringLiteral("x.f1s"), false},
    {QStringLiteral("/"), false},
    {QString(), false},
};

TEST(SettingPathTest, AcceptsOnlyAPlainDescentToAPresetFile) {
  for (const PathCase& c : kPathCases) EXPECT_EQ(IsSafeSettingPath(c.path), c.safe) << c.path.toStdString();
}

}  // namespace
