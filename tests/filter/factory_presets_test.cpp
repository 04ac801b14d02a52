/*
 * Checks that the committed factory presets, the table they are generated from and the loading
 * code agree. The first two tests need no filter: they compare generated files with the committed
 * ones and check the table's values against the parameter registry. The fixture's tests then load
 * presets through a real filter whose factory folder is the committed one, and compare the live
 * parameters with the table.
 */
#include "filter/factory_presets.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QSet>

#include "filter/general_filter.h"
#include "host/fake_host_adapter.h"
#include "params/data_folders.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"
#include "params/qt_printers.h"
#include "test_folders.h"

namespace {

using namespace Code;

const QString kCommitted = QStringLiteral(DAUBERY_SOURCE_DIR "/data/presets");

// A file that can't be opened gives empty bytes, so a missing one shows up as a difference from
// the generated content.
QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSet<QString> PresetFilesUnder(const QString& folder) {
  QSet<QString> files;
  // Keeps the path relative to the folder; the extra 1 drops the slash. For "/a", the file
  // "/a/b/c.f1s" becomes "b/c.f1s". The folder must therefore come without a trailing slash.
  QDirIterator it(folder, {"*.f1s"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files.insert(it.next().mid(folder.size() + 1));
  return files;
}

TEST(FactoryPresetsTest, CommittedFilesAreWhatTheTableWrites) {
  EnsureRegistered();
  const QString generated = NewTestFolder("generated");
  QStringList written;
  ASSERT_TRUE(WriteFactoryPresets(generated, &written));
  // Comparing the sets finds committed files that the table no longer writes. The loop below
  // covers only the written ones and compares their bytes.
  EXPECT_EQ(PresetFilesUnder(kCommitted), PresetFilesUnder(generated));
  for (const QString& relative : written)
    EXPECT_EQ(Contents(kCommitted + "/" + relative), Contents(generated + "/" + relative))
        << relative.toStdString() << ": run make_factory_presets <repository>/data/presets";
}

TEST(FactoryPresetsTest, EveryMediumHasThreeLooksInItsOwnCategoryWithinTheRanges) {
  EnsureRegistered();
  const FilterParameterTable& table = FilterParameterTable::Instance();
  QMap<int, QSet<QString>> categories;
  QMap<int, int> counts;
  for (const FactoryPreset& preset : FactoryPresets()) {
    if (!preset.inMediumFolder) continue;
    ++counts[preset.medium];
    categories[preset.medium].insert(preset.category);
    for (auto it = preset.values.cbegin(); it != preset.values.cend(); ++it) {
      const int key = it.key();
      const std::string where =
          (preset.category + "/" + preset.name).toStdString() + " " + FourCCToText(key).c_str();
      // A key the medium's presets drop would make no difference.
      EXPECT_TRUE(table.IsPresetKeyForGroup(key, preset.medium)) << where;
      EXPECT_EQ(it.value().userType(), table.DefaultValue(key).userType()) << where;
      if (const auto range = table.Range(key)) {
        EXPECT_EQ(range->Clamp(it.value().toInt()), it.value().toInt()) << where;
      }
    }
  }
  for (int medium : kMedia) {
    // A medium without presets has no entry, and value() then gives 0, so it fails here instead of
    // being passed over.
    EXPECT_GE(counts.value(medium), 3) << FourCCToText(medium).c_str();
    EXPECT_EQ(categories.value(medium).size(), 1) << FourCCToText(medium).c_str();
  }
  QSet<QString> allCategories;
  for (const auto& set : categories) allCategories += set;
  // The loop above allows one category per medium, so two media sharing a category would bring
  // this union down to nine.
  EXPECT_EQ(allCategories.size(), 10);  // one category per medium
}

class ShippedPresetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the filter is created and cleared after it is destroyed, so the filter has the
    // committed folder for its whole life.
    SetFactoryDataFolder(kCommitted);
    general_ = CreateGeneralFilter(&host_, 0);
  }
  void TearDown() override {
    DestroyGeneralFilter(general_);
    SetFactoryDataFolder(QString());
  }
  FakeHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
};

TEST_F(ShippedPresetsTest, EveryFactoryPresetLoadsByCategoryAndName) {
  // A reference to the filter's own map, so the assignments in the loop reset the live parameters.
  ParameterMap& current = GeneralFilter::Instance()->CurrentParameters();
  for (const FactoryPreset& preset : FactoryPresets()) {
    const std::string what = (preset.category + "/" + preset.name).toStdString();
    current = DefaultParameters();
    // The defaults hold FiOP, so without this an FiOP preset that failed to set its medium would
    // still pass.
    current.insert(FiMO, FiST);
    ASSERT_EQ(int(general_->LoadSettingByName(true, preset.category, preset.name)), 0) << what;
    EXPECT_EQ(current.value(FiMO), preset.medium) << what;
    EXPECT_EQ(current.value(SEna), preset.name) << what;
    EXPECT_EQ(current.value(SEca), preset.category) << what;
    for (auto it = preset.values.cbegin(); it != preset.values.cend(); ++it)
      EXPECT_EQ(current.value(it.key()), it.value())
          << what << " " << FourCCToText(it.key()).c_str();
  }
}

TEST_F(ShippedPresetsTest, FactoryDefaultIsTheNeutralSetting) {
  ParameterMap& current = GeneralFilter::Instance()->CurrentParameters();
  current.insert(PTbs, 1);
  // Moves the medium off its default, so the load does not start from the neutral setting it is
  // expected to produce.
  current.insert(FiMO, FiCO);
  ASSERT_EQ(int(general_->LoadSettingByName(true, "Default", "Factory Default")), 0);
  const ParameterMap defaults = DefaultParameters();
  const FilterParameterTable& table = FilterParameterTable::Instance();
  for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
    if (table.IsPresetKeyForGroup(it.key(), FiOP)) {
      EXPECT_EQ(current.value(it.key()), it.value()) << FourCCToText(it.key()).c_str();
    }
  // As a reference too, directly in the filter folder.
  EXPECT_EQ(int(GeneralFilter::Instance()->ApplySetting(
                {{SEca, "Default"}, {SEna, "Factory Default"}, {SEus, false}, {SEmo, false}})),
            0);
}

}  // namespace
