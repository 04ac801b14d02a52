/*
 * Pins how FilterParameterTable registers parameters under groups, answers lookups and decides
 * which keys belong in a preset. Each test fills its own table, mostly through Add, and then
 * queries it by key and group. Several tests keep copies of the table's implicitly shared
 * containers and check that these are still shared, which shows that an operation wrote nothing.
 * The preset test gives a key and group for each rule, in the order the rules apply.
 */
#include "params/filter_parameter_table.h"

#include <gtest/gtest.h>

#include "params/four_char_code.h"
#include "params/qt_printers.h"

namespace {

using namespace Code;

// Not registered in any test, so lookups with it are misses.
constexpr int kUnknown = FourCC("XXxx");

// Type and name are fixed, so repeating a call with the same arguments registers an identical
// definition.
void Add(FilterParameterTable& t, int key, int group, bool stored, const QVariant& value = 0) {
  t.AddParameter(key, kParameterTypeInt, value, QStringLiteral("Name"), group, stored);
}

TEST(FilterParameterTableTest, MissesAnswerEmptyAndInsertNothing) {
  FilterParameterTable table;
  Add(table, PTbs, FiOP, true);
  Add(table, BEla, FMAF, false);
  // These copies share their storage with the table. While they exist, any write access on the
  // table's side has to detach, which isSharedWith reveals below even if the contents stay equal.
  const auto definitions = table.Definitions();
  const auto keys = table.KeysByGroup();
  const auto notStored = table.NotStoredByGroup();

  EXPECT_EQ(table.ParameterType(kUnknown), 0);
  EXPECT_FALSE(table.Contains(kUnknown));
  EXPECT_TRUE(table.ParameterName(kUnknown).isEmpty());
  EXPECT_FALSE(table.DefaultValue(kUnknown).isValid());
  EXPECT_FALSE(table.Range(kUnknown).has_value());
  EXPECT_TRUE(table.GroupsOfKey(kUnknown).isEmpty());
  // Without a group an unknown key counts as a preset key, since nothing excludes it. For FiOP it
  // does not, because that group has keys of its own and this is not one of them.
  EXPECT_TRUE(table.IsPresetKey(kUnknown));
  EXPECT_FALSE(table.IsPresetKeyForGroup(kUnknown, FiOP));
  EXPECT_TRUE(table.IsPresetKeyForGroup(kUnknown, FiST));  // a group without keys
  EXPECT_TRUE(table.IsPresetKeyForGroup(PTbs, -1));

  // Asked again after all the lookups, since a lookup that inserts a default entry on a miss would
  // show only now.
  EXPECT_FALSE(table.Contains(kUnknown));
  EXPECT_EQ(table.Definitions().size(), 2);
  EXPECT_FALSE(table.KeysByGroup().contains(FiST));
  EXPECT_FALSE(table.NotStoredByGroup().contains(-1));
  // Pure reads: the storage was not even detached.
  EXPECT_TRUE(table.Definitions().isSharedWith(definitions));
  EXPECT_TRUE(table.KeysByGroup().isSharedWith(keys));
  EXPECT_TRUE(table.NotStoredByGroup().isSharedWith(notStored));
}

TEST(FilterParameterTableTest, ReRegistrationReplacesTheDefinitionAndKeepsEveryGroup) {
  FilterParameterTable table;
  table.AddParameter(STtr, kParameterTypeInt, 1, QStringLiteral("First"), FiCO, false);
  table.AddParameter(STtr, kParameterTypeInt, 5, QStringLiteral("Second"), FiST, true);
  // The second registration wins for default value and name, while the groups add up.
  EXPECT_EQ(table.DefaultValue(STtr), QVariant(5));
  EXPECT_EQ(table.ParameterName(STtr), QStringLiteral("Second"));
  EXPECT_EQ(table.GroupsOfKey(STtr), (QList<int>{FiCO, FiST}));
  // Stored the second time, yet still excluded for the first group.
  EXPECT_FALSE(table.IsPresetKeyForGroup(STtr, FiCO));
  EXPECT_TRUE(table.IsPresetKeyForGroup(STtr, FiST));
  // Without a group, one exclusion is enough to keep the key out, although FiST stores it.
  EXPECT_FALSE(table.IsPresetKey(STtr));
  // Registering a key again does not list it a second time.
  EXPECT_EQ(table.RegistrationOrder(), (QVector<int>{STtr}));
}

TEST(FilterParameterTableTest, AnEqualRegistrationWritesNothing) {
  FilterParameterTable table;
  table.AddParameter(SEls, kParameterTypeMap, QVariantMap(), QStringLiteral("Names"), 0, false);
  Add(table, PTbs, FMAF, true, 25);
  table.SetParameterRange(PTbs, 0, 100);
  const auto definitions = table.Definitions();
  const auto keys = table.KeysByGroup();
  const auto notStored = table.NotStoredByGroup();

  // Repeats the three calls with equal arguments. Writing the same values back would detach the
  // storage and fail the checks below.
  table.AddParameter(SEls, kParameterTypeMap, QVariantMap(), QStringLiteral("Names"), 0, false);
  Add(table, PTbs, FMAF, true, 25);
  table.SetParameterRange(PTbs, 0, 100);
  EXPECT_TRUE(table.Definitions().isSharedWith(definitions));
  EXPECT_TRUE(table.KeysByGroup().isSharedWith(keys));
  EXPECT_TRUE(table.NotStoredByGroup().isSharedWith(notStored));

  // Same value, other type: a real change.
  table.AddParameter(PTbs, kParameterTypeInt, QStringLiteral("25"), QStringLiteral("Name"), FMAF,
                     true);
  // Checks the type because the text "25" and the number 25 can pass for equal once converted. An
  // equality test that ignores the type would have skipped this registration.
  EXPECT_EQ(table.DefaultValue(PTbs).userType(), int(QMetaType::QString));
}

// The first rule that applies decides; each row names the rule it pins.
TEST(FilterParameterTableTest, PresetRulesApplyInOrder) {
  FilterParameterTable t;
  const int inkOnlyOut = FourCC("Ka01");    // stored under FMAF, not stored under FiIN
  const int baseOut = FourCC("Ka02");       // not stored under 0, stored under FMAF
  const int comicsOnly = FourCC("Ka03");    // stored under FiCO only
  const int baseOnly = FourCC("Ka04");      // stored under 0 only
  const int allOut = FourCC("Ka05");        // not stored under FMAF
  const int baseNotStored = FourCC("Ka06"); // not stored under 0 only
  // Serves no case of its own. It makes FiOP a group with keys, without which rule 6 could not
  // turn down comicsOnly or kUnknown there.
  const int paint = FourCC("Ka07");         // stored under FiOP, so FiOP has a key set
  Add(t, inkOnlyOut, FMAF, true);
  Add(t, inkOnlyOut, FiIN, false);
  Add(t, baseOut, 0, false);
  Add(t, baseOut, FMAF, true);
  Add(t, comicsOnly, FiCO, true);
  Add(t, baseOnly, 0, true);
  Add(t, allOut, FMAF, false);
  Add(t, baseNotStored, 0, false);
  Add(t, paint, FiOP, true);

  struct Case { int key, group; bool expected; const char* rule; };
  // Taking baseOut for FiCO: neither FiCO nor FMAF excludes it, and FMAF stores it, so rule 3
  // answers true before rule 4 could reject it for group 0. Taking comicsOnly for FiOP: rules 1 to
  // 5 find nothing, and FiOP has keys but not this one, so rule 6 answers false.
  const Case cases[] = {
      {inkOnlyOut, FiIN, false, "1: excluded for the medium"},
      {inkOnlyOut, FiOP, true, "3: all media"},
      {allOut, FiOP, false, "2: excluded for all media"},
      {allOut, -1, false, "2: excluded for all media"},
      {baseOut, FiCO, true, "3 before 4"},
      {baseOut, FiWA, true, "3 before 4"},
      {baseNotStored, FiOP, false, "4: not stored under group 0"},
      {baseOnly, FiOP, true, "5: group 0"},
      {baseOnly, FiST, true, "5: group 0"},
      {baseOnly, -1, true, "5: group 0"},
      {comicsOnly, FiCO, true, "6: the medium's own key"},
      {comicsOnly, FiOP, false, "6: another medium's key"},
      {comicsOnly, -1, true, "7: a group without keys"},
      {kUnknown, FiOP, false, "6: no definition, medium with keys"},
      {kUnknown, FiPA, true, "7: no definition, group without keys"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.IsPresetKeyForGroup(c.key, c.group), c.expected)
        << FourCCToText(c.key).c_str() << " for " << c.group << ", rule " << c.rule;

  struct AnyCase { int key; bool expected; };
  // With no group given, a key is out as soon as some group excludes it: FiIN for inkOnlyOut,
  // group 0 for baseOut and FMAF for allOut. Being stored elsewhere does not bring it back.
  const AnyCase any[] = {{inkOnlyOut, false}, {baseOut, false}, {comicsOnly, true},
                         {baseOnly, true},    {allOut, false},  {kUnknown, true}};
  for (const AnyCase& c : any)
    EXPECT_EQ(t.IsPresetKey(c.key), c.expected) << FourCCToText(c.key).c_str();
}

TEST(FilterParameterTableTest, RangesClampAndFillDefaultsKeepsUnknownKeys) {
  FilterParameterTable table;
  Add(table, STcl, FiST, true, 8);
  table.SetParameterRange(STcl, 3, 12);
  // The range is an optional, so the test must stop here before the next line dereferences an
  // empty one.
  ASSERT_TRUE(table.Range(STcl).has_value());
  const ParameterRange range = *table.Range(STcl);
  struct Case { int value, clamped; };
  // Both ends belong to the range: 3 and 12 stay as they are, while 2 and 13 move to the nearest
  // end.
  for (const Case c : {Case{2, 3}, Case{3, 3}, Case{8, 8}, Case{12, 12}, Case{13, 12}})
    EXPECT_EQ(range.Clamp(c.value), c.clamped) << c.value;

  ParameterMap map{{kUnknown, QStringLiteral("kept")}, {STcl, 11}};
  table.FillDefaults(map);
  EXPECT_EQ(map.value(kUnknown), QVariant(QStringLiteral("kept")));
  // The 11 already in the map gives way to the default, so FillDefaults overwrites registered keys
  // and does not just add missing ones. As 11 lies within 3 to 12, the 8 cannot come from
  // clamping.
  EXPECT_EQ(map.value(STcl), QVariant(8));
}

}  // namespace
