// The shipped presets of the preset groups, read back as the group boxes
// read them: from the committed data folder, by the group's own "filter"
// attribute, through a preset reference.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include "filter/factory_presets.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"
#include "params/qt_printers.h"
#include "presets/preset_file.h"
#include "presets/preset_file_name.h"
#include "presets/preset_ref.h"

namespace {

using namespace Code;

// Values are read from the source tree; the build tree's copy is used further down only to compare
// file names.
const QString kCommitted = QStringLiteral(DAUBERY_SOURCE_DIR "/data/presets");
const QString kBuildData = QStringLiteral(DAUBERY_BINARY_DIR "/data");

// The groups as the effect window builds their boxes: folder name,
// reference key, the keys of the box's controls, the default preset.
struct GroupCase {
  const char* group;
  // The parameter whose registry default is the reference to defaultPreset.
  int referenceKey;
  QSet<int> keys;
  const char* defaultPreset;
};

// The order of the groups matters, because the first test compares this list with
// FactoryPresetGroups() index by index. The keys inside a group are a set, so their order is free.
const QList<GroupCase>& GroupCases() {
  static const QList<GroupCase> cases = {
      {"Paint-LayerEffect", BEse, {BEsi, BEpr, BEbt, BEbl, BEcv, BEbs}, "Detail"},
      {"Pastel-LayerEffect", BEse, {BEsi, BEpr, BEbt, BEbl, BEcv, BEbs}, "Detail"},
      {"Impasto-LayerEffect", BEse, {BEsi, BEpr, BEcu, BEbl, BEco, BEcv, BEbs}, "Detail"},
      {"Watercolor-LayerEffect", BEse, {BEsi, BEpr, BEco, BEbl, BEcv, BEbs}, "Detail"},
      {"Pointillism-LayerEffect", BEse, {BEsi, BEpr, BEco, BEbt, BEbl, BEcv}, "Detail"},
      {"PencilSketch-LayerEffect", BEse, {BEsi, BEpr, BEcu, BEco, BEbt, BEbl, BEbs, BEsd}, "Detail"},
      {"ColorPencil-LayerEffect", BEse, {BEsi, BEpr, BEcu, BEco, BEbt, BEcv, BEsd}, "Detail"},
      {"Ink-LayerEffect", BEse, {BEsi, BEco, BEpr, BEbl, BEbs, BEsd}, "Detail"},
      {"Comics-LayerEffect", BEse, {BEsi, BEpr, BEco, BEbt, BEbs}, "Detail"},
      {"Stylize-LayerEffect", BEse, {BEco, BEsi, BEps, BEbt, BEcu}, "Detail"},
      {"Stylize-Pen", BEpe, {STnl, STpw, STec, PTst, STss, STpa}, "Default"},
      {"Colors", PRco, {CObb, COcb, COsb, COwa}, "Default"},
      {"Tone", PRto, {CObb, COcb, PSau, PSrc, PSgc, PSbc}, "Default"},
      {"Canvas", PRca, {CVpa, CVcs, CVpt, CVct, CVpr}, "Default"},
      {"Vignette", PRvi, {BKva, BKvs, BKvf, BKda, BKvc}, "None"},
      {"Lighting", PRli, {Brgh, Shrp, Drct, INcl, Clr_}, "Default"},
  };
  return cases;
}

// The texts the readers add from the languages element.
const QSet<int> kTextKeys = {SEls, SElc, SEld, SEna, SEca, SEde};

// The canvas list's entries: "CVp0" to "CVp9" and "CVpA" to "CVpG".
bool IsCanvasTexture(int code) {
  // Turns the packed code back into its characters. "CVpB" passes; "CVpH" fails because H is past
  // the last entry, and "CVpt", itself a parameter key, fails because t is not in the list. The
  // length is tested before the fourth character is read.
  const QString text = QString::fromLatin1(FourCCToText(code).c_str());
  return text.size() == 4 && text.startsWith(QLatin1String("CVp")) &&
         QStringLiteral("0123456789ABCDEFG").contains(text.at(3));
}

// Accepts text like "RGB: 255 128 0". "RGB: 256 0 0" fails on the range and "RGB: 1 2" on the
// number of parts. Repeated blanks do no harm, but "RGB:255 0 0" fails, because without a blank
// after the colon it splits into three parts.
bool IsColorText(const QVariant& value) {
  const QStringList parts = value.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.size() != 4 || parts.at(0) != QLatin1String("RGB:")) return false;
  for (int i = 1; i < 4; ++i) {
    bool ok = false;
    const int channel = parts.at(i).toInt(&ok);
    if (!ok || channel < 0 || channel > 255) return false;
  }
  return true;
}

// Sorted by name, so the lists of two folders can be compared directly. A missing folder gives an
// empty list, which the minimum count of three then reports.
QStringList PresetFiles(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.f1s")}, QDir::Files, QDir::Name);
}

// The group's keys as a file holds them.
ParameterMap GroupValues(const QString& path) {
  ParameterMap read;
  // An unreadable file gives an empty map, so the callers' comparison of key sets fails without a
  // separate check.
  if (!ReadPresetFile(path, read)) return {};
  for (int key : kTextKeys) read.remove(key);
  return read;
}

// Sends preset references to the committed folder while a test runs. The lookup hook is shared by
// the whole process, so SetUp keeps the function it replaces and TearDown puts it back.
class FactoryGroupPresetsTest : public ::testing::Test {
 protected:
  // Static, so that its address can go into the hook without an object. User presets get no
  // folder, which leaves the factory side as the one that can yield a file.
  static QString CommittedFolder(bool user) { return user ? QString() : kCommitted; }
  void SetUp() override {
    EnsureRegistered();
    previousLookup_ = PresetRefFolderFunction.exchange(&CommittedFolder);
  }
  void TearDown() override { PresetRefFolderFunction.store(previousLookup_); }
  PresetFolderLookup previousLookup_ = nullptr;
};

TEST_F(FactoryGroupPresetsTest, TheTableHasTheSixteenGroupsTheWindowBuilds) {
  const QList<FactoryPresetGroup> groups = FactoryPresetGroups();
  // Fatal, because the loop below indexes both lists with the same i.
  ASSERT_EQ(groups.size(), GroupCases().size());
  for (int i = 0; i < groups.size(); ++i) {
    const GroupCase& expected = GroupCases().at(i);
    EXPECT_EQ(groups.at(i).name, QLatin1String(expected.group));
    EXPECT_EQ(groups.at(i).referenceKey, expected.referenceKey) << expected.group;
    EXPECT_EQ(QSet<int>(groups.at(i).keys.begin(), groups.at(i).keys.end()), expected.keys)
        << expected.group;
    EXPECT_EQ(FactoryGroupDefaultPresetName(groups.at(i)), QLatin1String(expected.defaultPreset));
  }
  // What installs is what the table writes.
  const QStringList installed = QStringLiteral(DAUBERY_PRESET_GROUP_FOLDERS).split(QLatin1Char(','));
  QStringList names;
  for (const FactoryPresetGroup& group : groups) names << group.name;
  // Lists compare in order, so the build's folder list must name the groups in the same sequence
  // as the table.
  EXPECT_EQ(installed, names);
}

// Ties three places together for each group: the default reference in the registry, the default
// preset's file, and the registry's default for each key in that file. Changing one of them means
// changing the others.
TEST_F(FactoryGroupPresetsTest, EachDefaultPresetHoldsTheRegistryDefaults) {
  const FilterParameterTable& table = FilterParameterTable::Instance();
  const ParameterMap area = DefaultMaskAreaParameters();
  for (const GroupCase& c : GroupCases()) {
    const QString group = QLatin1String(c.group);
    // The registry names the default; it must be this one.
    EXPECT_EQ(table.DefaultValue(c.referenceKey).toString(),
              FactoryPresetReference(QLatin1String(c.defaultPreset)))
        << c.group;
    const ParameterMap values =
        GroupValues(kCommitted + "/" + group + "/" + c.defaultPreset + kPresetFileSuffix);
    // Comparing the key sets catches an extra key in the file, which the loop over the expected
    // keys would not notice.
    EXPECT_EQ(QSet<int>(values.keyBegin(), values.keyEnd()), c.keys) << c.group;
    for (int key : c.keys) {
      QVariant expected = table.DefaultValue(key);
      // The registry's brush style -20 names no list entry; a new mask area
      // starts at 0 and so does its default preset.
      if (key == BEbs) expected = area.value(BEbs);
      EXPECT_EQ(values.value(key), expected) << c.group << " " << FourCCToText(key).c_str();
    }
  }
}

TEST_F(FactoryGroupPresetsTest, EveryFileHoldsOnlyItsGroupsKeysWithinTheirRanges) {
  const FilterParameterTable& table = FilterParameterTable::Instance();
  for (const GroupCase& c : GroupCases()) {
    const QString group = QLatin1String(c.group);
    const QString folder = kCommitted + "/" + group;
    const QStringList files = PresetFiles(folder);
    // The value maps seen so far in this group. Two presets with different names but equal values
    // would look the same to the user, so a repeat is an error.
    QList<ParameterMap> looks;
    bool anyCategory = false;
    for (const QString& file : files) {
      const std::string where = (group + "/" + file).toStdString();
      const QString path = folder + "/" + file;
      QString name, category, description;
      // Read as the group reads it: its own name as "filter".
      ASSERT_TRUE(ReadPresetInfo(path, group, name, category, description, nullptr)) << where;
      EXPECT_FALSE(name.isEmpty()) << where;
      EXPECT_FALSE(description.isEmpty()) << where;
      // The file name must be the one built from the category and name stored inside the file,
      // since references find a preset by its file name.
      EXPECT_EQ(MakePresetFileName(category, name), file) << where;
      anyCategory = anyCategory || !category.isEmpty();

      const ParameterMap values = GroupValues(path);
      EXPECT_EQ(QSet<int>(values.keyBegin(), values.keyEnd()), c.keys) << where;
      for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int key = it.key();
        const std::string what = where + " " + FourCCToText(key).c_str();
        EXPECT_EQ(it.value().userType(), table.DefaultValue(key).userType()) << what;
        // A key is checked by the first rule that fits: its range, the canvas list for CVpt, or
        // the colour format for strings. Keys that fit none are checked by type alone.
        if (const auto range = table.Range(key)) {
          // Clamp returns a value inside the range unchanged, so equality means that the value is
          // in range.
          EXPECT_EQ(range->Clamp(it.value().toInt()), it.value().toInt()) << what;
        } else if (key == CVpt) {
          EXPECT_TRUE(IsCanvasTexture(it.value().toInt())) << what;
        } else if (table.ParameterType(key) == kParameterTypeString) {
          EXPECT_TRUE(IsColorText(it.value())) << what << " " << it.value().toString().toStdString();
        }
      }
      EXPECT_FALSE(looks.contains(values)) << where << ": the same values as another preset";
      looks << values;
    }
    EXPECT_GE(files.size(), 3) << c.group;
    EXPECT_TRUE(anyCategory) << c.group;
    // The build tree serves the same files.
    EXPECT_EQ(PresetFiles(kBuildData + "/" + group), files) << c.group;
  }
}

// Follows a reference from its stored text through PresetRef to the file on disk, first for the
// group's default and then for each file in the folder.
TEST_F(FactoryGroupPresetsTest, FactoryReferencesOfEveryPresetResolveAndRead) {
  for (const GroupCase& c : GroupCases()) {
    const QString group = QLatin1String(c.group);
    // The default, as a fresh parameter map names it.
    PresetRef byDefault;
    byDefault.FromText(group, FactoryPresetReference(QLatin1String(c.defaultPreset)));
    EXPECT_FALSE(byDefault.IsCustom()) << c.group;
    EXPECT_EQ(byDefault.DisplayName(), QLatin1String(c.defaultPreset));
    EXPECT_EQ(byDefault.FilePath(), kCommitted + "/" + group + "/" + c.defaultPreset + kPresetFileSuffix);
    ParameterMap read;
    EXPECT_TRUE(ReadPresetFile(byDefault.FilePath(), read)) << c.group;

    // Every other preset by its file name, category included.
    for (const QString& file : PresetFiles(kCommitted + "/" + group)) {
      // PresetRef wants the name without its suffix, so "Detail.f1s" becomes "Detail".
      const QString stem = file.chopped(int(qstrlen(kPresetFileSuffix)));
      PresetRef ref;
      ref.FromText(group, FactoryPresetReference(stem));
      EXPECT_FALSE(ref.IsCustom()) << (group + "/" + file).toStdString();
      EXPECT_TRUE(QFileInfo::exists(ref.FilePath())) << (group + "/" + file).toStdString();
      // The category and name taken out of the reference must build the same file name again,
      // which shows that splitting the stem loses nothing.
      EXPECT_EQ(MakePresetFileName(ref.Category(), ref.DisplayName()), file);
    }
  }
}

}  // namespace
