/*
 * Tests the process-wide filter object from creation to destruction: merging settings, resolving
 * preset references, finding presets by name, and the hooks that other code calls through function
 * pointers. The fixture gives each test its own factory and user folders. Presets are written
 * there as real files and loaded back, and the results are read from the filter's live parameter
 * map. The last tests create filters repeatedly and on several threads, because registration is
 * shared by the whole process.
 */
#include "filter/general_filter.h"
#include "masks/mask_layer_set.h"
#include "presets/preset_ref.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <thread>
#include <vector>

#include "color/kw_color.h"
#include "host/fake_host_adapter.h"
#include "params/data_folders.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"
#include "params/qt_printers.h"
#include "params/settings_keys.h"
#include "presets/preset_file.h"
#include "render/pipeline/render_pipeline.h"
#include "test_folders.h"

namespace {

using namespace Code;

ParameterMap PresetWith(int medium, const QString& name, const QString& category,
                        ParameterMap values) {
  // Starts from the full defaults, so the written preset holds more than the values a test cares
  // about. The medium and the texts go in last and win over the same keys in values.
  ParameterMap params = DefaultParameters();
  for (auto it = values.cbegin(); it != values.cend(); ++it) params.insert(it.key(), it.value());
  params.insert(FiMO, medium);
  params.insert(SEls, QVariantMap{{"en-us", name}});
  params.insert(SElc, QVariantMap{{"en-us", category}});
  return params;
}

// Exactly the four keys that make a map a preset reference. A test that adds a fifth gets an
// ordinary map of values.
ParameterMap Reference(const QString& category, const QString& name, bool user) {
  return {{SEca, category}, {SEna, name}, {SEus, user}, {SEmo, false}};
}

class GeneralFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory_ = NewTestFolder("factory");
    user_ = NewTestFolder("user");
    SetFactoryDataFolder(factory_);
    // Both folders are in place before the filter is created, and TearDown removes them after it
    // is destroyed. They are process-wide and would otherwise reach later tests.
    QSettings().setValue(SettingsKeys::kUserFolder, user_);
    userData_ = user_ + "/Velquor/Daubery 4";
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
  }
  void TearDown() override {
    // Tests that destroy the filter themselves set general_ to null, so this never receives a
    // pointer to an object already destroyed.
    DestroyGeneralFilter(general_);
    SetFactoryDataFolder(QString());
    QSettings().remove(SettingsKeys::kUserFolder);
  }

  // Goes through the process-wide instance, so it may be used only while a filter exists; after
  // destruction Instance() is null.
  GeneralFilter& General() { return *GeneralFilter::Instance(); }
  ParameterMap& Current() { return General().CurrentParameters(); }
  void WritePreset(const QString& path, const ParameterMap& params) {
    // A fatal assertion leaves only this helper. The calling test goes on, marked as failed.
    ASSERT_TRUE(WritePresetFile(path, params, "Daubery")) << path.toStdString();
  }

  FakeHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  QString factory_, user_, userData_;
};

TEST_F(GeneralFilterTest, CreationInstallsTheProcessWideObject) {
  EXPECT_EQ(static_cast<IGeneralFilter*>(GeneralFilter::Instance()), general_);
  EXPECT_EQ(General().GetHostAdapter(), &host_);
  EXPECT_EQ(Current(), DefaultParameters());
  EXPECT_EQ(General().GetFilter()->GetName(), "Daubery");
  EXPECT_EQ(ColorConversionFunction.load(), &ForwardColorConversion);
  EXPECT_EQ(general_->GetFilterTitle(), "Daubery");
  EXPECT_EQ(general_->GetSettingsRecordTitle(), "Daubery 4 Velquor ");
  EXPECT_EQ(general_->GetNewLayerMode(), 4);
  EXPECT_EQ(general_->GetDataFolder(), factory_);
  EXPECT_EQ(general_->GetUserDataFolder(), userData_);
  host_.filterRect = Rect(10, 20, 110, 70);
  // The size comes from the host's rectangle, here changed after the filter was created: 110 - 10
  // = 100 wide and 70 - 20 = 50 high.
  EXPECT_EQ(General().GetOutputSize(), QSize(100, 50));
}

TEST_F(GeneralFilterTest, ApplyingAMapMergesItWithoutInventingAMedium) {
  Current().insert(FiMO, FiWA);
  ASSERT_EQ(General().ApplySetting({{PTbs, 5}, {SEna, "Mine"}}), KWResult::kDone);
  EXPECT_EQ(Current().value(PTbs), 5);
  EXPECT_EQ(Current().value(SEna), "Mine");
  EXPECT_EQ(Current().value(FiMO), FiWA);  // no empty FiMO was merged in
  EXPECT_EQ(Current().value(PTth), DefaultParameters().value(PTth));
}

TEST_F(GeneralFilterTest, MapParametersGivenAsTextAreDecoded) {
  // The text is a run of key, type and value triples. A type that is not accepted keeps its key
  // with an invalid value, and type names are case-sensitive, so "Int" is refused. When a key
  // repeats, the last triple wins. An incomplete triple at the end is dropped: "a -=- int -=- 7
  // -=- b -=- int" gives only a.
  const struct {
    QString text;
    QVariantMap expected;
  } cases[] = {
      {"en-us -=- QString -=- Soft -=- de-de -=- QString -=- Weich -=- fr-fr -=- QString -=- Doux",
       {{"en-us", "Soft"}, {"de-de", "Weich"}, {"fr-fr", "Doux"}}},
      {"en-us -=- Bogus -=- Soft", {{"en-us", QVariant()}}},
      {"a -=- int -=- 7 -=- a -=- QString -=- later", {{"a", "later"}}},
      {"a -=- int -=- 7 -=- b -=- int", {{"a", 7}}},
      {" -=- QString -=- ", {{"", ""}}},
      {"b -=- bool -=- true -=- u -=- uint -=- 4 -=- d -=- double -=- 0.5",
       {{"b", true}, {"u", 4u}, {"d", 0.5}}},
      // Only plain value types: the names come from files.
      {"p -=- QObject* -=- 1 -=- l -=- QStringList -=- x -=- s -=- qlonglong -=- 3",
       {{"p", QVariant()}, {"l", QVariant()}, {"s", QVariant()}}},
      {"a -=- Int -=- 7", {{"a", QVariant()}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeMapParameterText(c.text), c.expected) << c.text.toStdString();
    // The same text given for a map parameter must go through the same decoding when a setting is
    // applied.
    General().ApplySetting({{SEls, c.text}});
    EXPECT_EQ(Current().value(SEls), c.expected) << c.text.toStdString();
  }
  // Comparing variants can convert between number types, so the stored type is checked separately.
  EXPECT_EQ(DecodeMapParameterText("a -=- int -=- 7").value("a").userType(), QMetaType::Int);
  General().ApplySetting({{SEna, "a -=- int -=- 7"}});  // a string parameter stays text
  EXPECT_EQ(Current().value(SEna), "a -=- int -=- 7");
}

TEST_F(GeneralFilterTest, PresetReferenceReadsItsFileAndMergesIt) {
  WritePreset(factory_ + "/Daubery/Landscapes__Soft Oil.f1s",
              PresetWith(FiIM, "Soft Oil", "Landscapes", {{PTbs, 61}}));
  int loaded = 0;
  QObject::connect(&General(), &GeneralFilter::newSettingLoaded, [&loaded] { ++loaded; });

  // LoadSetting announces the new setting through the signal, once for a successful load.
  ASSERT_EQ(general_->LoadSetting(Reference("Landscapes", "Soft Oil", false)), KWResult::kDone);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(Current().value(FiMO), FiIM);
  EXPECT_EQ(Current().value(PTbs), 61);
  EXPECT_EQ(Current().value(SEna), "Soft Oil");
  EXPECT_EQ(Current().value(SEus), false);

  // Five entries are no reference: merged as they stand.
  ParameterMap five = Reference("Landscapes", "Other", false);
  five.insert(PTbs, 3);
  ASSERT_EQ(General().ApplySetting(five), KWResult::kDone);
  EXPECT_EQ(Current().value(PTbs), 3);
  EXPECT_EQ(Current().value(SEna), "Other");

  // A missing file changes nothing and announces nothing.
  const ParameterMap before = Current();
  EXPECT_EQ(general_->LoadSetting(Reference("Landscapes", "Missing", false)), KWResult::kFailed);
  EXPECT_EQ(Current(), before);
  // Still one, so neither the failed load nor the plain merge through ApplySetting above it sent
  // the signal.
  EXPECT_EQ(loaded, 1);
}

// A reference over a fresh map (as one decoded from the plug-in) still
// names its file; sub-maps with content make it a map of its own.
TEST(PresetReferenceTest, EmptyLocalisationSubMapsDoNotCount) {
  // Lays the second map over the first; on a shared key the added value wins.
  auto over = [](ParameterMap base, const ParameterMap& added) {
    for (auto it = added.cbegin(); it != added.cend(); ++it) base.insert(it.key(), it.value());
    return base;
  };
  const ParameterMap reference = Reference("Landscapes", "Soft Oil", false);
  // An empty map under a localisation key is left out of the count, but an empty string there is
  // not a map and does count. A map with content, or any further key such as PTbs, turns the
  // reference into a setting of its own.
  const struct {
    const char* what;
    ParameterMap params;
    bool isReference;
  } cases[] = {
      {"the four keys alone", reference, true},
      {"over a new parameter map", over(NewParameterMap(), reference), true},
      {"with one empty sub-map", over({{SElc, QVariantMap()}}, reference), true},
      {"with a named sub-map", over({{SEls, QVariantMap{{"en-us", "Soft Oil"}}}}, reference), false},
      {"with an empty text for a sub-map", over({{SEls, QString()}}, reference), false},
      {"with a fifth key", over({{PTbs, 3}}, reference), false},
      {"new map alone", NewParameterMap(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPresetReference(c.params), c.isReference) << c.what;
}

TEST_F(GeneralFilterTest, ResolvingAReferenceGivesItsFileOverTheReference) {
  WritePreset(factory_ + "/Daubery/Landscapes__Soft Oil.f1s",
              PresetWith(FiIM, "Soft Oil", "Landscapes", {{PTbs, 61}}));
  // Lays the four keys over a new parameter map, the form a reference has when it comes with empty
  // localisation maps.
  ParameterMap reference = NewParameterMap();
  const ParameterMap keys = Reference("Landscapes", "Soft Oil", false);
  for (auto it = keys.cbegin(); it != keys.cend(); ++it) reference.insert(it.key(), it.value());
  const ParameterMap before = Current();

  ParameterMap resolved;
  ASSERT_EQ(General().ResolvePresetReference(reference, resolved), KWResult::kDone);
  EXPECT_EQ(resolved.value(PTbs), 61);
  EXPECT_EQ(resolved.value(FiMO), FiIM);
  // SEus comes through as the reference gave it, next to the values read from the file.
  EXPECT_EQ(resolved.value(SEus), false);
  EXPECT_EQ(Current(), before);  // resolving applies nothing

  ParameterMap untouched{{PTbs, 1}};
  EXPECT_EQ(General().ResolvePresetReference(Reference("Landscapes", "Missing", false), untouched),
            KWResult::kFailed);
  // On failure the output map is left exactly as the caller passed it.
  EXPECT_EQ(untouched, (ParameterMap{{PTbs, 1}}));
  // Not a reference: given back as it is.
  ASSERT_EQ(General().ResolvePresetReference({{PTbs, 4}}, resolved), KWResult::kDone);
  // The map still held the earlier preset, so equality with a single entry shows that the output
  // is replaced and not merged into.
  EXPECT_EQ(resolved, (ParameterMap{{PTbs, 4}}));
}

TEST_F(GeneralFilterTest, UserReferenceFindsPresetsFiledByMedium) {
  WritePreset(userData_ + "/Daubery/Paint/Portraits__Soft Light.f1s",
              PresetWith(FiOP, "Soft Light", "Portraits", {{PTbs, 33}}));
  // The reference says nothing about a medium, yet the file lies in the Paint folder, so the
  // lookup has to search the medium folders as well.
  ASSERT_EQ(General().ApplySetting(Reference("Portraits", "Soft Light", true)), KWResult::kDone);
  EXPECT_EQ(Current().value(PTbs), 33);
  EXPECT_EQ(Current().value(SEus), true);
}

TEST_F(GeneralFilterTest, PresetReferencesCannotLeaveThePresetFolder) {
  // Files a plain join of folder, category and name would reach.
  const QString outsideName = "outside__x.f1s";
  // Each file has its own brush size, so if a case went wrong the value would tell which file was
  // read.
  WritePreset(TestRoot() + "/" + outsideName, PresetWith(FiOP, "x", "outside", {{PTbs, 99}}));
  WritePreset(factory_ + "/secret__x.f1s", PresetWith(FiOP, "x", "secret", {{PTbs, 98}}));
  WritePreset(user_ + "/Velquor/x.f1s", PresetWith(FiOP, "x", "", {{PTbs, 97}}));
  // A link inside the preset folder that points out of it.
  QDir().mkpath(factory_ + "/Daubery");
  // The link can only be created once its folder exists, hence the mkpath before it.
  ASSERT_TRUE(QFile::link(TestRoot() + "/" + outsideName, factory_ + "/Daubery/Linked__x.f1s"));

  // Joined plainly, "../secret" goes from the factory's Daubery folder up to secret__x.f1s beside
  // it, and "../../x" goes from the user's Daubery folder up to Velquor/x.f1s. The link has an
  // ordinary category and name, so only its target gives it away. Each case must fail and leave
  // the live parameters alone.
  const struct {
    const char* what;
    ParameterMap reference;
  } cases[] = {
      {"category climbing out of the factory folder", Reference("../../outside", "x", false)},
      {"category climbing to the data folder", Reference("../secret", "x", false)},
      {"absolute category", Reference(TestRoot() + "/outside", "x", false)},
      {"name climbing out of the user folder", Reference("", "../../x", true)},
      {"link to a file outside", Reference("Linked", "x", false)},
  };
  const ParameterMap before = Current();
  for (const auto& c : cases) {
    EXPECT_EQ(General().ApplySetting(c.reference), KWResult::kFailed) << c.what;
    EXPECT_EQ(Current(), before) << c.what;
  }
}

TEST_F(GeneralFilterTest, LoadSettingByNameLooksInTheFilterFolderThenTheMediumFolders) {
  // A question mark in a name is written as "-9-" in the file name. The lookup below asks for the
  // same preset with blanks around its name, which must not matter.
  WritePreset(userData_ + "/Daubery/Sketch-9-.f1s", PresetWith(FiPS, "Sketch?", "", {{PTbs, 11}}));
  WritePreset(userData_ + "/Daubery/PencilSketch/Studies__Quick.f1s",
              PresetWith(FiPS, "Quick", "Studies", {{PTbs, 12}}));
  WritePreset(factory_ + "/Daubery/Watercolor/Wash__Wet.f1s",
              PresetWith(FiWA, "Wet", "Wash", {{PTbs, 13}}));
  int loaded = 0;
  QObject::connect(&General(), &GeneralFilter::newSettingLoaded, [&loaded] { ++loaded; });

  // The cases run in order on one filter. The third leaves the brush size at 13, and the two
  // failing ones after it must keep that value. "Quick" exists only among the user presets, so
  // asking the factory for it fails.
  const struct {
    bool factory;
    QString category, name;
    int expected;
    int brushSize;
  } cases[] = {
      {false, "", " Sketch? ", KWResult::kDone, 11},
      {false, "Studies", "Quick", KWResult::kDone, 12},
      {true, "Wash", "Wet", KWResult::kDone, 13},
      {true, "Studies", "Quick", KWResult::kFailed, 13},  // a user preset, asked of the factory
      {false, "Nothing", "Here", KWResult::kFailed, 13},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(int(general_->LoadSettingByName(c.factory, c.category, c.name)), c.expected)
        << c.name.toStdString();
    EXPECT_EQ(Current().value(PTbs), c.brushSize) << c.name.toStdString();
  }
  // Loading by name does not send the signal, not even for the three loads that succeeded.
  EXPECT_EQ(loaded, 0);
}

TEST_F(GeneralFilterTest, PresetParametersKeepTheStoredKeysOfTheMedium) {
  Current().insert(FiMO, FiIN);
  ParameterMap ink;
  general_->GetPresetParameters(&ink);
  // PRco is not among the keys kept for ink. SEna is left out as well, since the name is not one
  // of the preset's stored parameters, while SEus is kept.
  EXPECT_FALSE(ink.contains(PRco));
  EXPECT_TRUE(ink.contains(PSau));
  EXPECT_FALSE(ink.contains(SEna));
  EXPECT_TRUE(ink.contains(SEus));

  // Without a medium the choice falls back to the general list of preset keys, so each live key is
  // compared with IsPresetKey().
  Current().remove(FiMO);
  ParameterMap any;
  general_->GetPresetParameters(&any);
  const FilterParameterTable& table = FilterParameterTable::Instance();
  for (auto it = Current().cbegin(); it != Current().cend(); ++it)
    EXPECT_EQ(any.contains(it.key()), table.IsPresetKey(it.key())) << it.key();
}

TEST_F(GeneralFilterTest, PresetReferencesAndMasksReachTheFoldersAndTheHost) {
  EXPECT_EQ(PresetRefFolderFunction.load()(false), factory_);
  EXPECT_EQ(PresetRefFolderFunction.load()(true), userData_);
  EXPECT_FALSE(HostHasSelectionFunction.load()());
  host_.selection = true;
  EXPECT_TRUE(HostHasSelectionFunction.load()());
  DestroyGeneralFilter(general_);
  general_ = nullptr;
  // The hook itself stays callable. The host still reports a selection, so false can only mean
  // that it was not asked.
  EXPECT_FALSE(HostHasSelectionFunction.load()()) << "the host is not asked once the filter is gone";
}

TEST_F(GeneralFilterTest, ColourConversionsStopAtTheHostOnceTheFilterIsGone) {
  const int16_t in[4] = {10, 20, 30, 40};
  int16_t out[4] = {};
  ColorConversionFunction.load()(0, in, 2, out);
  EXPECT_EQ(host_.conversions, 1);
  // The target model passed is 2, so the first channel becomes 10 + 2 = 12.
  EXPECT_EQ(out[0], 12);  // the fake adds the target model

  DestroyGeneralFilter(general_);
  general_ = nullptr;
  EXPECT_EQ(GeneralFilter::Instance(), nullptr);
  // Starts as zeros, so equality with the input shows that the values were copied through and the
  // output was not simply left alone.
  int16_t after[4] = {};
  ColorConversionFunction.load()(0, in, 2, after);
  EXPECT_EQ(host_.conversions, 1);
  EXPECT_EQ(std::vector<int16_t>(after, after + 4), std::vector<int16_t>(in, in + 4));
}

TEST(CreateFilterTest, LaterFiltersLeaveTheRegistryUntouchedWhileThreadsReadIt) {
  // The first filter completes the registration, so the ones made below should find nothing left
  // to write.
  ASSERT_NE(CreateFilter(0), nullptr);
  const FilterParameterTable& table = FilterParameterTable::Instance();
  // Copies share the table's storage until somebody writes to it.
  const auto definitions = table.Definitions();
  const auto keysByGroup = table.KeysByGroup();
  const auto notStored = table.NotStoredByGroup();

  std::vector<std::thread> readers;
  std::atomic<bool> stop{false};
  for (int i = 0; i < 4; ++i)
    readers.emplace_back([&] {
      while (!stop) (void)table.ParameterType(PTbs);
    });
  for (int i = 0; i < 20; ++i) {
    const std::shared_ptr<Filter> filter = CreateFilter(0);
    // Uses the filter made while the readers are running, which shows that it was created and is
    // of the kind asked for.
    EXPECT_EQ(filter->Kind(), 0);
  }
  // Has to come before the joins, because the readers loop until they see it.
  stop = true;
  for (auto& reader : readers) reader.join();

  // A write to a shared container makes the writer take its own copy. If a later filter had
  // changed the registry, the copies held here would no longer share its storage.
  EXPECT_TRUE(definitions.isSharedWith(table.Definitions()));
  EXPECT_TRUE(keysByGroup.isSharedWith(table.KeysByGroup()));
  EXPECT_TRUE(notStored.isSharedWith(table.NotStoredByGroup()));
  EXPECT_EQ(CreateFilter(1), nullptr);
}

TEST(CreateFilterTest, FiltersMadeOnSeveralThreadsAllFindTheMedia) {
  std::vector<std::shared_ptr<Filter>> filters(4);
  std::vector<std::thread> makers;
  // Each thread writes only its own slot and the vector never changes size, so no lock is needed.
  // The index is captured by value because the loop goes on changing it.
  for (size_t i = 0; i < filters.size(); ++i) makers.emplace_back([&filters, i] { filters[i] = CreateFilter(0); });
  // Joined before the slots are read, so each result is complete and visible to this thread.
  for (auto& maker : makers) maker.join();
  for (int32_t medium : Code::kMedia) {
    ParameterMap params;
    params.insert(FiMO, medium);
    for (const auto& filter : filters) {
      ASSERT_NE(filter, nullptr);
      auto& deep = static_cast<DauberyRenderPipeline<unsigned short>&>(filter->GetPipeline16());
      // The medium is read from FiMO in the map, and each one must give three stages on each
      // filter, whichever thread made it.
      deep.BuildStages(params);
      EXPECT_EQ(deep.GetStages().size(), 3u) << medium;
    }
    // The stages above belong to the 16-bit pipelines, so the 8-bit table is looked up separately.
    EXPECT_TRUE(MediumTable<unsigned char>::Find(medium, nullptr)) << medium;
  }
}

}  // namespace
