/*
 * Checks the schema that RegisterDauberyParameters and RegisterBaseParameters write into a
 * FilterParameterTable: key order, types, defaults, names, groups, ranges, and which keys the
 * presets of each medium store. The ParameterSchemaTest cases build a private table through
 * RegisteredTable, while the DefaultParametersTest cases go through the shared instance and check
 * that the map of defaults agrees with it. The numbers hang together: 76 effect keys and 10 base
 * keys make 86. A new key therefore changes the order list and the totals, and also the counts of
 * each medium that stores it.
 */
#include "params/parameter_schema.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "params/four_char_code.h"
#include "params/qt_printers.h"

namespace {

using namespace Code;

// The effect's keys go in first, and the order test depends on that: RndS takes its place among
// them and gets no second entry from the base call. The default arguments are the effect's own
// settings; other values show which base keys depend on them.
FilterParameterTable RegisteredTable(int newLayerMode = kDauberyNewLayerMode,
                                     bool hasOutputIntensity = kDauberyHasOutputIntensity) {
  FilterParameterTable table;
  RegisterDauberyParameters(table);
  RegisterBaseParameters(table, newLayerMode, hasOutputIntensity);
  return table;
}

// Lists the media whose presets store the key, in the ascending order of kMedia. Expected lists
// must use the same order, because QList equality compares position by position.
QList<int> MediaStoring(const FilterParameterTable& table, int key) {
  QList<int> media;
  for (int m : kMedia)
    if (table.IsPresetKeyForGroup(key, m)) media.append(m);
  return media;
}

// Turns a key back into its four letters, so a failure names FiMO rather than 1181306191.
QString Name(int key) { return QString::fromLatin1(FourCCToText(key).c_str()); }

TEST(ParameterSchemaTest, RegistersEveryKeyInTableOrder) {
  const FilterParameterTable table = RegisteredTable();
  const QVector<int> expected = {
      FiMO, FOst, FUsC, PBco, PBm1, PBm2, PBm3, BEse, BEbs, BEps, BEpr, BEsi, BEbt, BEbl, BEsd,
      BEcu, BEco, BEcv, BEla, PTbp, PTbs, PTet, PTth, PTco, PTma, PIsd, PTsc, COcv, RndS, COsm,
      STtr, COss, STcl, BEpe, STsm, STnl, STpw, STec, STss, STpa, PTst, PRco, CObb, COsb, COcb,
      COwa, PRto, PSau, PSrc, PSgc, PSbc, PRca, CVpa, CVcs, CVpt, CVct, CVpr, PRvi, BKva, BKvs,
      BKvf, BKda, BKvc, PRli, Brgh, Shrp, Drct, INcl, Clr_, DEc1, DEc2, DEc3, DEc4, DEs1, DEs2,
      DEs3,
      // base keys; RndS came with the effect's keys
      NLnl, KWsf, SEna, SEca, SEde, SEus, SEmo, SEls, SElc, SEld};
  // Guards the list itself: a key lost while editing it shows up here, before the table is
  // compared with it.
  EXPECT_EQ(expected.size(), 86);
  EXPECT_EQ(table.RegistrationOrder(), expected);
  EXPECT_EQ(table.Definitions().size(), 86);
  EXPECT_TRUE(table.Contains(NLnl));
  // Intn is registered only on request, and the default arguments do not ask for it.
  EXPECT_FALSE(table.Contains(Intn));
}

TEST(ParameterSchemaTest, SampleRowsOfEveryMediumAndGroup) {
  const FilterParameterTable table = RegisteredTable();
  struct Row {
    int key;
    int type;
    QVariant value;
    const char* name;
    QList<int> groups;  // ascending
  };
  const Row rows[] = {
      {COsm, kParameterTypeInt, COcm, "Comics Mode", {FiCO}},
      {BEsd, kParameterTypeInt, 0, "Brush Effect Brush Direction", {FiCP, FiIN, FiPS}},
      {PTsc, kParameterTypeInt, 25, "Stroke Curvature", {FiCP, FiIM, FiPS}},
      {PSau, kParameterTypeBool, true, "Automatic Color Conversion", {FiIN, FiPS}},
      {BEbs, kParameterTypeInt, -20, "Brush Effect Brush Style",
       {FiCO, FiIM, FiIN, FiOP, FiPA, FiPS, FiWA}},
      {COsb, kParameterTypeInt, 15, "Saturation", {FiCO, FiCP, FiIM, FiOP, FiPA, FiPO, FiST, FiWA}},
      {COcv, kParameterTypeInt, 25, "Random Color Variation", {FiCP, FiIM, FiOP, FiPA, FiPO, FiWA}},
      {PRto, kParameterTypeString, QStringLiteral("Factory: Default"), "Tone Preset", {FiIN, FiPS}},
      {STec, kParameterTypeString, QStringLiteral("RGB: 0 0 0 "), "Pen Color", {FiST}},
      {PTco, kParameterTypeInt, 50, "Coverage", {FiCP, FiIM, FiIN, FiPO, FiPS, FiWA}},
      {STcl, kParameterTypeInt, 8, "Posterization", {FiCO, FiST}},
      {FiMO, kParameterTypeInt, FiOP, "Filter Mode (artistic media)", {FMAF}},
      {Clr_, kParameterTypeString, QStringLiteral("RGB: 255 248 227 "), "Highlight Color", {FMAF}},
      {BEla, kParameterTypeBool, true, "", {FMAF}},
      {BEse, kParameterTypeString, QStringLiteral("Factory: Detail"), "Painting Control", {FMAF}},
      {RndS, kParameterTypeInt, 1, "Random Seed", {kNoGroup, FMAF}},
      {KWsf, kParameterTypeBool, false, "Suppress final rendering", {kNoGroup}},
      {SEls, kParameterTypeMap, QVariantMap(), "Multi-language Setting Name", {kNoGroup}},
      {SEde, kParameterTypeString, QStringLiteral(""), "Setting Description", {kNoGroup}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(Name(r.key).toStdString());
    EXPECT_EQ(table.ParameterType(r.key), r.type);
    // QVariant equality can hold across numeric types, so the type is checked on its own;
    // otherwise an int 1 could pass for a default of true.
    EXPECT_EQ(table.DefaultValue(r.key).userType(), r.type);
    EXPECT_EQ(table.DefaultValue(r.key), r.value);
    EXPECT_EQ(table.ParameterName(r.key), QString::fromLatin1(r.name));
    EXPECT_EQ(table.GroupsOfKey(r.key), r.groups);
  }
}

TEST(ParameterSchemaTest, ControlRangesAreAvailable) {
  const FilterParameterTable table = RegisteredTable();
  struct Case { int key, minimum, maximum; };
  const Case cases[] = {{PTbs, 0, 100},    {STcl, 3, 12},   {BEsi, -100, 100},
                        {CObb, -100, 100}, {BKvs, -100, 100}, {PIsd, 0, 360},
                        {INcl, 0, 90},     {BEsd, 0, 90},   {PTbp, 0, 3},
                        {DEs2, 0, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.key).toStdString());
    // ASSERT leaves the test when there is no range, because the next lines dereference the
    // optional.
    ASSERT_TRUE(table.Range(c.key).has_value());
    EXPECT_EQ(table.Range(c.key)->minimum, c.minimum);
    EXPECT_EQ(table.Range(c.key)->maximum, c.maximum);
  }
  // A key without a range gives an empty optional, which a caller must tell apart from a range of
  // 0 to 0.
  for (int key : {FiMO, RndS, CVct, SEna}) EXPECT_FALSE(table.Range(key).has_value());
}

TEST(ParameterSchemaTest, PresetKeyCountsPerMedium) {
  const FilterParameterTable table = RegisteredTable();
  struct Case { int medium, count; };
  // The next test lists 17 keys that no medium stores, so at most 69 of the 86 can count here. The
  // highest count is 51, for FiPS.
  const Case cases[] = {{FiCO, 45}, {FiCP, 47}, {FiIM, 48}, {FiIN, 47}, {FiOP, 45},
                        {FiPA, 45}, {FiPO, 45}, {FiPS, 51}, {FiST, 50}, {FiWA, 46}};
  for (const Case& c : cases) {
    int count = 0;
    // Walks all registered keys, not just those of the medium's group; the bool adds 0 or 1.
    for (int key : table.Definitions().keys()) count += table.IsPresetKeyForGroup(key, c.medium);
    EXPECT_EQ(count, c.count) << Name(c.medium).toStdString();
    // The groups of RndS are kNoGroup and FMAF, yet each medium stores it, so a key need not be in
    // the medium's own group to be a preset key for it.
    for (int key : {SEus, SEmo, RndS}) EXPECT_TRUE(table.IsPresetKeyForGroup(key, c.medium));
  }
}

TEST(ParameterSchemaTest, WhichMediaStoreWhichKeys) {
  const FilterParameterTable table = RegisteredTable();
  const QList<int> none;
  const QList<int> every(kMedia.begin(), kMedia.end());
  struct Case { QList<int> keys; QList<int> media; };
  // Group membership alone does not decide what is stored: BEla and FiMO both belong to FMAF, yet
  // no medium stores BEla and each medium stores FiMO.
  const Case cases[] = {
      {{FUsC, BEla, DEc1, DEc2, DEc3, DEc4, DEs1, DEs2, DEs3, NLnl, KWsf, SEna, SEca, SEde, SEls,
        SElc, SEld},
       none},
      {{STtr, STcl}, {FiCO, FiST}},
      {{COsm, COss}, {FiCO}},
      {{BEps, BEpe, STsm, STnl, STpw, STec, STss, STpa, PTst}, {FiST}},
      {{PRto, PSau, PSrc, PSgc, PSbc}, {FiIN, FiPS}},
      {{SEus, SEmo, RndS, FiMO, PBco}, every},
  };
  for (const Case& c : cases) {
    for (int key : c.keys) {
      EXPECT_EQ(MediaStoring(table, key), c.media) << Name(key).toStdString();
      // One medium that stores the key is enough to make it a preset key, as with COsm, which only
      // FiCO stores.
      EXPECT_EQ(table.IsPresetKey(key), !c.media.isEmpty()) << Name(key).toStdString();
    }
  }
}

TEST(ParameterSchemaTest, RegisteringAgainChangesNothing) {
  FilterParameterTable table = RegisteredTable();
  // These copies hold a second reference to the table's containers. A later write through the
  // table, even of an equal value, would detach its side, and isSharedWith would then give false.
  const auto definitions = table.Definitions();
  const auto keys = table.KeysByGroup();
  const auto notStored = table.NotStoredByGroup();
  const auto order = table.RegistrationOrder();
  RegisterDauberyParameters(table);
  RegisterBaseParameters(table, kDauberyNewLayerMode, kDauberyHasOutputIntensity);
  // Shared storage proves that not a single entry or set was written.
  EXPECT_TRUE(table.Definitions().isSharedWith(definitions));
  EXPECT_TRUE(table.KeysByGroup().isSharedWith(keys));
  EXPECT_TRUE(table.NotStoredByGroup().isSharedWith(notStored));
  // The order is compared by value, which is enough to catch a key appended a second time.
  EXPECT_EQ(table.RegistrationOrder(), order);
}

TEST(ParameterSchemaTest, NewLayerAndOutputIntensityFollowTheFiltersAnswers) {
  struct Case { int newLayerMode; bool intensity; bool hasNewLayer, hasIntensity; };
  // Mode 0 leaves out NLnl, and Intn with it even when intensity is true. Modes 4 and 1 both bring
  // NLnl in, and Intn needs the intensity flag as well.
  const Case cases[] = {
      {0, false, false, false},
      {0, true, false, false},
      {4, false, true, false},
      {1, true, true, true},
  };
  for (const Case& c : cases) {
    const FilterParameterTable table = RegisteredTable(c.newLayerMode, c.intensity);
    EXPECT_EQ(table.Contains(NLnl), c.hasNewLayer) << c.newLayerMode << c.intensity;
    EXPECT_EQ(table.Contains(Intn), c.hasIntensity) << c.newLayerMode << c.intensity;
    // 85 is the count without either optional key. Mode 1 with intensity gives 85 + 1 + 1 = 87,
    // and the default setup, with NLnl only, gives 86.
    EXPECT_EQ(table.Definitions().size(), 85 + c.hasNewLayer + c.hasIntensity);
  }
  const FilterParameterTable table = RegisteredTable(1, true);
  EXPECT_EQ(table.ParameterName(Intn), QStringLiteral("Output Intensity"));
  EXPECT_EQ(table.DefaultValue(Intn), QVariant(100));
  EXPECT_EQ(table.GroupsOfKey(Intn), QList<int>{FMAF});
  // The two optional keys part here: Intn can be stored in a preset, NLnl cannot.
  EXPECT_TRUE(table.IsPresetKey(Intn));
  EXPECT_FALSE(table.IsPresetKey(NLnl));
}

TEST(ParameterSchemaTest, MaskDefaults) {
  const FilterParameterTable table = RegisteredTable();
  // One area, current area 0; eleven entries in key order; the three
  // standard keys the default map lacks come in as the double 0.
  const QString expected = QStringLiteral(
      "1 0 11 1111843436 1 0 1111843443 1 0 1111843444 1 26 1111843695 1 0 1111843701 1 0 "
      "1111843702 1 0 1111847026 1 80 1111847027 1 0 1111847780 1 0 1111847781 1 error "
      "1111847785 1 -30");
  // After the leading 1 0 11, each entry is a key, a 1 and a value. The last one, 1111847785 1
  // -30, is BEsi at -30. The entries filled in with 0 are BEcu, BEps and BEsd.
  EXPECT_EQ(DefaultPaintingControlText(), expected);
  EXPECT_EQ(table.DefaultValue(PBco), QVariant(expected));
  for (int key : {PBm1, PBm2, PBm3})
    EXPECT_EQ(table.DefaultValue(key), QVariant(QStringLiteral("0")));

  // The area holds its own values where the registered defaults differ.
  const ParameterMap area = DefaultMaskAreaParameters();
  EXPECT_EQ(area.value(BEbs), QVariant(0));
  EXPECT_EQ(table.DefaultValue(BEbs), QVariant(-20));
  EXPECT_EQ(area.value(BEse), QVariant(QStringLiteral("error")));
  EXPECT_EQ(table.DefaultValue(BEse), QVariant(QStringLiteral("Factory: Detail")));
  // These six defaults are held both in the table and in the area map, so a change to one side
  // alone fails here.
  for (int key : {BEpr, BEsi, BEbt, BEbl, BEco, BEcv})
    EXPECT_EQ(table.DefaultValue(key), area.value(key)) << Name(key).toStdString();
}

TEST(DefaultParametersTest, HoldsEveryDefaultInKeyOrder) {
  const ParameterMap defaults = DefaultParameters();
  ASSERT_EQ(defaults.size(), 86);
  struct Case { int key; QVariant value; };
  // BEbs is -20 here, the registered default, and not the 0 that the mask area holds for the same
  // key.
  const Case cases[] = {
      {FiMO, FiOP},
      {BEbs, -20},
      {BEsi, -30},
      {PBm1, QStringLiteral("0")},
      {CVct, QStringLiteral("RGB: 255 255 255 ")},
      {CVpt, CVp1},
      {STsm, STcm},
      {PRvi, QStringLiteral("Factory: None")},
      {SEls, QVariantMap()},
      {SEna, QStringLiteral("Factory Default")},  // no translator loaded
      {SEca, QStringLiteral("Default")},
      {NLnl, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(defaults.value(c.key), c.value) << Name(c.key).toStdString();
  EXPECT_TRUE(std::is_sorted(defaults.keyBegin(), defaults.keyEnd()));
}

TEST(DefaultParametersTest, EveryMediumFindsItsOwnKeys) {
  const ParameterMap defaults = DefaultParameters();
  // DefaultParameters has already run on the line above, so the shared table is filled by the time
  // the loop reads it.
  const FilterParameterTable& table = FilterParameterTable::Instance();
  for (int medium : kMedia) {
    SCOPED_TRACE(Name(medium).toStdString());
    // The set is a copy, so uniting it with the FMAF keys below does not alter the shared table.
    QSet<int> keys = table.KeysByGroup().value(medium);
    keys.unite(table.KeysByGroup().value(FMAF));
    // Keeps the loop below from passing merely because the set is empty or nearly so.
    EXPECT_GT(keys.size(), 40);
    for (int key : keys) {
      ASSERT_TRUE(defaults.contains(key)) << Name(key).toStdString();
      EXPECT_EQ(defaults.value(key).userType(), table.ParameterType(key))
          << Name(key).toStdString();
    }
    // What the medium's tasks read through the accessors.
    ParameterMap params = defaults;
    // The default medium is FiOP, so the others have to be set. This happens in a copy, which
    // leaves defaults unchanged for the next round.
    params[FiMO] = medium;
    EXPECT_EQ(GetIntParameter(params, FiMO), medium);
    EXPECT_EQ(GetIntParameter(params, PTbs), 25);
    EXPECT_EQ(GetStringParameter(params, CVct), QStringLiteral("RGB: 255 255 255 "));
  }
}

TEST(DefaultParametersTest, ConcurrentFirstUseFillsOnce) {
  // Whichever thread comes first fills the table; all see the same schema.
  std::vector<ParameterMap> seen(8);
  std::vector<std::thread> threads;
  // The vector has its full size before the first thread starts, so each thread writes to its own
  // element and needs no lock. The index is captured by value because the loop goes on changing
  // it.
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = DefaultParameters(); });
  // Joining comes before seen is read, since the threads write to it until then. Destroying a
  // thread that is still joinable would also end the program.
  for (std::thread& t : threads) t.join();
  for (const ParameterMap& m : seen) EXPECT_TRUE(ParameterMapsEqual(m, seen.front()));
  EXPECT_EQ(FilterParameterTable::Instance().Definitions().size(), 86);
}

}  // namespace
