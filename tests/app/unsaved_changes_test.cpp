/*
 * Checks how the answer about unsaved changes is built from the open images' parameter maps, and
 * two small text helpers for style sheets and the product version. A fake host hands out maps
 * keyed by image ID and records which IDs were asked for, so tests can check both the answer and
 * how far the search went. The same question is put through a host adapter pointer and through a
 * filter object created on that host. The helpers are compared with exact strings.
 */
#include "app/unsaved_changes.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QVariant>
#include <ostream>

#include "app/base/base_graphics_application.h"
#include "filter/general_filter.h"
#include "host/fake_host_adapter.h"
#include "params/four_char_code.h"
#include "widgets/widget_test_app.h"

namespace {

// A host whose open images carry the given parameter maps, by ID.
class ImagesHost : public FakeHostAdapter {
 public:
  QMap<int, ParameterMap> images;
  QList<int> asked;

  // QMap returns its keys in ascending order, so images are offered by rising ID whatever the
  // insertion order; the early-stop test depends on this.
  QList<int> GetImageIDs() override { return images.keys(); }
  ParameterMap GetImageParameters(int id) override {
    asked.append(id);
    return images.value(id);
  }
};

// An invalid QVariant leaves FUsC out of the map, which is how a case expresses an absent key as
// opposed to a stored false.
ParameterMap Unsaved(const QVariant& value) {
  ParameterMap map = NewParameterMap();
  if (value.isValid()) map.insert(Code::FUsC, value);
  return map;
}

struct UnsavedCase {
  const char* name;
  QList<QVariant> images;  // FUsC per image; invalid: key absent
  bool expected;
};

void PrintTo(const UnsavedCase& c, std::ostream* os) { *os << c.name; }

class HasUnsavedChangesTest : public ::testing::TestWithParam<UnsavedCase> {};

TEST_P(HasUnsavedChangesTest, ReadsEveryOpenImage) {
  ImagesHost host;
  // IDs start at 10, so an ID can't be mistaken for a list index, and they rise with i to keep the
  // order of the case.
  for (int i = 0; i < GetParam().images.size(); ++i)
    host.images.insert(10 + i, Unsaved(GetParam().images[i]));
  EXPECT_EQ(HasUnsavedChanges(&host), GetParam().expected);
}

// The values follow QVariant's conversion to bool: the texts "false" and "0" give false, "true"
// gives true, and a map has no such conversion and gives false.
INSTANTIATE_TEST_SUITE_P(
    Cases, HasUnsavedChangesTest,
    ::testing::Values(
        UnsavedCase{"NoImage", {}, false},
        UnsavedCase{"SecondOfThree", {QVariant(false), QVariant(true), QVariant(false)}, true},
        UnsavedCase{"SecondOfThreeOthersAbsent", {QVariant(), QVariant(true), QVariant()}, true},
        UnsavedCase{"AllFalse", {QVariant(false), QVariant(false), QVariant(false)}, false},
        UnsavedCase{"KeyAbsent", {QVariant()}, false},
        UnsavedCase{"IntOne", {QVariant(1)}, true},
        UnsavedCase{"TextTrue", {QVariant(QStringLiteral("true"))}, true},
        UnsavedCase{"TextFalse", {QVariant(QStringLiteral("false"))}, false},
        UnsavedCase{"TextZero", {QVariant(QStringLiteral("0"))}, false},
        UnsavedCase{"MapValue", {QVariant(QVariantMap{{"a", 1}})}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HasUnsavedChanges, StopsAtTheFirstUnsavedImage) {
  ImagesHost host;
  host.images = {{1, Unsaved(false)}, {2, Unsaved(true)}, {3, Unsaved(true)}};
  EXPECT_TRUE(HasUnsavedChanges(&host));
  // The parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(host.asked, (QList<int>{1, 2}));
}

TEST(HasUnsavedChanges, NothingToAskIsFalse) {
  // The casts pick the overload, since a bare nullptr would fit both pointer types.
  EXPECT_FALSE(HasUnsavedChanges(static_cast<IHostAdapter*>(nullptr)));
  EXPECT_FALSE(HasUnsavedChanges(static_cast<const GeneralFilter*>(nullptr)));
}

TEST(HasUnsavedChanges, AsksTheFilterObjectsHostAdapter) {
  ImagesHost host;
  host.images = {{0, Unsaved(false)}, {1, Unsaved(true)}};
  IGeneralFilter* created = CreateGeneralFilter(&host, 0);
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(HasUnsavedChanges(GeneralFilter::Instance()));
  // Changing the map while the filter object lives shows that the second call reads the host again
  // instead of repeating its earlier answer.
  host.images[1] = Unsaved(false);
  EXPECT_FALSE(HasUnsavedChanges(GeneralFilter::Instance()));
  DestroyGeneralFilter(created);
}

struct StyleCase {
  const char* selector;
  int pixels;
  // Placed after the font size as given, so non-empty text brings its own trailing space before
  // the closing brace.
  const char* declarations;
  const char* expected;
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.selector << " " << c.pixels; }

class FontSizeStyleSheetTest : public ::testing::TestWithParam<StyleCase> {
 protected:
  void SetUp() override { WidgetTestApp(); }
};

TEST_P(FontSizeStyleSheetTest, TurnsPixelsIntoPoints) {
  const StyleCase& c = GetParam();
  EXPECT_EQ(FontSizeStyleSheet(QLatin1String(c.selector), c.pixels, QLatin1String(c.declarations)),
            QLatin1String(c.expected));
}

// A pixel counts as 0.75 points: 13 * 0.75 = 9.75. Whole results carry no decimals, as 16 gives
// 12pt.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontSizeStyleSheetTest,
    ::testing::Values(StyleCase{"QLabel", 12, "", "QLabel { font-size:9pt; }"},
                      StyleCase{"QLabel", 13, "", "QLabel { font-size:9.75pt; }"},
                      StyleCase{"QLabel", 16, "", "QLabel { font-size:12pt; }"},
                      StyleCase{"QPushButton#OK", 14, "color: red; ",
                                "QPushButton#OK { font-size:10.5pt; color: red; }"}));

TEST(ProductVersion, IsTheBuildsVersion) {
  EXPECT_EQ(GetProductVersion(), QStringLiteral(DAUBERY_TEST_PRODUCT_VERSION));
}

TEST(ProductVersion, WithoutAVersionReadsQuestionMarks) {
  EXPECT_EQ(ProductVersionOrUnknown(QString()), QStringLiteral("?.?.?"));
  EXPECT_EQ(ProductVersionOrUnknown(QStringLiteral("4.0.1")), QStringLiteral("4.0.1"));
}

}  // namespace
