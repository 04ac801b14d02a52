/*
 * Pins down how parameter values are read and compared. The typed accessors convert whatever
 * QVariant sits under a key and fall back to 0, false, an empty string or an empty map when the
 * key is missing or the value does not convert, and they leave the map as it was. Most conversions
 * are checked from tables of cases, one value at a time in a map built by With. The other tests
 * cover a fresh map's contents, the independence of copies, and equality by key and value.
 */
#include "params/parameter_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QStringList>
#include <QVariantHash>

#include "params/four_char_code.h"
#include "params/qt_printers.h"

namespace {

constexpr int kKey = Code::PTbs;
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// Each case gets a map of its own, so nothing carries over from the one before. A default QVariant
// is inserted as well, which makes that case a present key with an invalid value rather than a
// missing key.
ParameterMap With(const QVariant& value) {
  ParameterMap map;
  map.insert(kKey, value);
  return map;
}

TEST(NewParameterMapTest, HoldsTheThreeEmptyLanguageMapsInKeyOrder) {
  const ParameterMap map = NewParameterMap();
  ASSERT_EQ(map.size(), 3);
  // The map sorts by integer key, and these codes differ only in their last letter: c, d, s.
  EXPECT_EQ(map.keys(), (QList<int>{Code::SElc, Code::SEld, Code::SEls}));
  for (const QVariant& v : map) {
    EXPECT_EQ(v.userType(), int(QMetaType::QVariantMap));
    EXPECT_TRUE(v.toMap().isEmpty());
  }
}

TEST(NewParameterMapTest, CopiesAreIndependent) {
  const ParameterMap fresh = NewParameterMap();
  // The copy shares storage with fresh until the insert below detaches it, so both changes land in
  // the copy alone.
  ParameterMap copy = fresh;
  copy.insert(Code::FiMO, Code::FiOP);
  copy[Code::SEls] = QVariantMap{{QStringLiteral("en-us"), QStringLiteral("Soft")}};
  EXPECT_EQ(fresh.size(), 3);
  EXPECT_FALSE(fresh.contains(Code::FiMO));
  EXPECT_TRUE(fresh.value(Code::SEls).toMap().isEmpty());
}

TEST(GetIntParameterTest, ConvertsAndClamps) {
  struct Case { QVariant value; int expected; };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Values out of range go to the nearest int limit instead of wrapping: 2^40 gives 2147483647,
  // and so does 4000000000u, which does not fit in a signed 32-bit int. Text that is no number,
  // NaN, lists and maps give 0.
  const Case cases[] = {
      {QVariant(), 0},
      {7, 7},
      {-30, -30},
      {QStringLiteral("42"), 42},
      {QStringLiteral("twelve"), 0},
      {QStringLiteral("99999999999"), kIntMax},
      {12.7, 13},  // Qt rounds doubles
      {-3.9, -4},
      {true, 1},
      {1e300, kIntMax},
      {-1e300, kIntMin},
      {inf, kIntMax},
      {nan, 0},
      {QVariant(float(1e30f)), kIntMax},
      {QVariant(qlonglong(1) << 40), kIntMax},
      {QVariant(-(qlonglong(1) << 40)), kIntMin},
      {QVariant(qulonglong(1) << 63), kIntMax},
      {QVariant(4000000000u), kIntMax},
      {QStringList{QStringLiteral("1")}, 0},
      {QVariantMap(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.value));
    EXPECT_EQ(GetIntParameter(With(c.value), kKey), c.expected);
  }
}

TEST(GetBoolParameterTest, ConvertsOrGivesFalse) {
  struct Case { QVariant value; bool expected; };
  // Strings are judged by their text, so "false" gives false although it is not empty.
  const Case cases[] = {
      {QVariant(), false},
      {true, true},
      {1, true},
      {0, false},
      {QStringLiteral("true"), true},
      {QStringLiteral("false"), false},
      {QString(), false},
      {QVariantMap{{QStringLiteral("a"), 1}}, false},  // no conversion to bool
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.value));
    EXPECT_EQ(GetBoolParameter(With(c.value), kKey), c.expected);
  }
}

TEST(GetStringParameterTest, ConvertsOrGivesEmpty) {
  struct Case { QVariant value; QString expected; };
  const Case cases[] = {
      {QVariant(), QString()},
      {QStringLiteral("RGB: 0 0 0 "), QStringLiteral("RGB: 0 0 0 ")},
      {42, QStringLiteral("42")},
      {true, QStringLiteral("true")},
      {QVariantMap{{QStringLiteral("a"), 1}}, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.value));
    EXPECT_EQ(GetStringParameter(With(c.value), kKey), c.expected);
  }
}

TEST(GetVariantMapParameterTest, AcceptsMapsAndHashesOnly) {
  const QVariantMap names{{QStringLiteral("en-us"), QStringLiteral("Soft")},
                          {QStringLiteral("de-de"), QStringLiteral("Weich")}};
  QVariantHash hash;
  // A hash keeps no key order, yet the accessor must return the same sorted map as for names
  // itself.
  for (auto it = names.cbegin(); it != names.cend(); ++it) hash.insert(it.key(), it.value());

  struct Case { QVariant value; QVariantMap expected; };
  // A list that happens to hold a key followed by its text is not read as a map entry.
  const Case cases[] = {
      {QVariant(), {}},
      {names, names},
      {hash, names},
      {QStringList{QStringLiteral("en-us"), QStringLiteral("Soft")}, {}},
      {QStringLiteral("en-us"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.value));
    EXPECT_EQ(GetVariantMapParameter(With(c.value), kKey), c.expected);
  }
}

TEST(ParameterAccessorsTest, MissingKeysAreNotInserted) {
  const ParameterMap fresh = NewParameterMap();
  // Sharing storage with fresh is what makes the last check below work. On a non-const QMap,
  // operator[] with a missing key would insert a default entry and detach the map, while a const
  // lookup does neither.
  ParameterMap map = fresh;
  EXPECT_EQ(GetIntParameter(map, Code::FiMO), 0);
  EXPECT_FALSE(GetBoolParameter(map, Code::FiMO));
  EXPECT_TRUE(GetStringParameter(map, Code::FiMO).isEmpty());
  EXPECT_TRUE(GetVariantMapParameter(map, Code::FiMO).isEmpty());
  EXPECT_FALSE(map.contains(Code::FiMO));
  EXPECT_EQ(map.size(), 3);
  EXPECT_TRUE(map.isSharedWith(fresh));  // not even detached
}

TEST(ParameterMapsEqualTest, KeysAndValuesMustMatch) {
  const ParameterMap fresh = NewParameterMap();
  ParameterMap extra = fresh;
  extra.insert(Code::FiMO, QVariant());  // an extra key counts whatever its value
  // Swapping one key for another keeps the size at 3, so comparing sizes alone would call these
  // maps equal.
  ParameterMap otherKey = fresh;
  otherKey.remove(Code::SEld);
  otherKey.insert(Code::FiMO, 0);
  ParameterMap soft = fresh;
  soft[Code::SEls] = QVariantMap{{QStringLiteral("en-us"), QStringLiteral("Soft")}};
  // The nested map is built anew here, so equality with soft has to come from its contents and not
  // from shared storage.
  ParameterMap softAgain = NewParameterMap();
  softAgain[Code::SEls] = QVariantMap{{QStringLiteral("en-us"), QStringLiteral("Soft")}};
  ParameterMap hard = fresh;
  hard[Code::SEls] = QVariantMap{{QStringLiteral("en-us"), QStringLiteral("Hard")}};

  struct Case { const char* name; ParameterMap a, b; bool equal; };
  const Case cases[] = {
      {"two fresh maps", fresh, NewParameterMap(), true},
      {"extra key right", fresh, extra, false},
      {"extra key left", extra, fresh, false},
      {"same size, other key", fresh, otherKey, false},
      {"nested maps equal by value", soft, softAgain, true},
      {"nested maps differ", soft, hard, false},
      {"empty maps", ParameterMap(), ParameterMap(), true},
  };
  for (const Case& c : cases) EXPECT_EQ(ParameterMapsEqual(c.a, c.b), c.equal) << c.name;
}

}  // namespace
