// Last-used and neutral settings and the window title, over the real preset
// store reading a small data folder of the program's own factory presets.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <memory>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "params/settings_keys.h"
#include "presets/preset_file.h"
#include "presets/store/settings_manager.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

using namespace Code;

// The part before the double underscore is the category and the part after it the name: "Paint/Oil
// Paint__Bold Strokes.f1s" is found as "Oil Paint" and "Bold Strokes". The folder in front plays
// no part in that lookup.
const QString kNeutralFile = QStringLiteral("Default__Factory Default.f1s");
const QString kBoldStrokesFile = QStringLiteral("Paint/Oil Paint__Bold Strokes.f1s");
const QString kFineWashFile = QStringLiteral("Watercolor/Watercolor__Fine Wash.f1s");

// Counts the control refreshes the neutral fallback asks for.
class CountingWindow : public TestFilterWindow {
 public:
  int controlRefreshes = 0;
  // Counts first and then runs the inherited refresh, so the controls still follow the parameters.
  void CopyCurrentParametersToControls() override {
    ++controlRefreshes;
    TestFilterWindow::CopyCurrentParametersToControls();
  }
};

class FilterWindowSettingsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }

  // A failed assertion here keeps the test body from running, so no test goes on without a working
  // sandbox.
  void SetUp() override { ASSERT_TRUE(sandbox_.IsValid()); }
  // Undoes StartWith in reverse: window, store, filter. The check is for a test that stopped
  // before the filter was created.
  void TearDown() override {
    window_.reset();
    SettingsManager::ReleaseInstance();
    if (general_) DestroyGeneralFilter(general_);
  }

  // The store over a data folder holding only these factory presets (paths
  // below the filter's preset folder), copied from the build tree's.
  void StartWith(const QStringList& factoryPresets) {
    // The source folder is read before SetFactoryDataFolder below changes it; later, it would name
    // the still empty sandbox folder.
    const QString source = FactoryDataFolder() + QStringLiteral("/Daubery/");
    const QString data = sandbox_.Folder() + QStringLiteral("/data");
    for (const QString& preset : factoryPresets) {
      const QString target = data + QStringLiteral("/Daubery/") + preset;
      // QFile::copy doesn't create folders, so the preset's subfolder is made first. It doesn't
      // overwrite either, so naming a preset twice in the list fails.
      ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
      ASSERT_TRUE(QFile::copy(source + preset, target)) << qPrintable(source + preset);
    }
    // The folder has to be changed before the filter and the store are created, as both come up
    // over the data found there.
    SetFactoryDataFolder(data);
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
    // Drops a store that may already exist, so that the next Instance() call reads the new folder.
    SettingsManager::ReleaseInstance();
    // Equal counts show that every copied preset was read and that no other one, such as a user
    // preset, got in.
    ASSERT_EQ(SettingsManager::Instance().KeyOrder().size(), factoryPresets.size());
    window_ = std::make_unique<CountingWindow>();
  }

  // The concrete filter object behind general_; it can be used only after StartWith.
  GeneralFilter& General() { return *GeneralFilter::Instance(); }
  // A reference to the live parameters, so tests also write through it to set up a state.
  ParameterMap& Current() { return General().CurrentParameters(); }
  QString FilterName() { return General().GetFilter()->GetName(); }

  static void WriteLastUsed(const QString& subGroup, const QString& text) {
    QSettings settings;
    // The filter name is part of the key, so each filter has its own last-used text.
    settings.setValue(QStringLiteral("FilterDialog/%1/last used").arg(subGroup), text);
  }
  // The text form of a factory preset's parameters, as the state saving
  // writes it.
  static QString LastUsedText(const QString& factoryPreset, bool modified) {
    // Reads the preset file, adds the two flags and turns the result back into text. The checks
    // are EXPECT because ASSERT can't be used in a function that returns a value.
    ParameterMap params = NewParameterMap();
    EXPECT_TRUE(ReadPresetFile(SettingsManager::FactoryPresetFolder() + QLatin1Char('/') +
                                   factoryPreset,
                               params));
    params.insert(SEmo, modified);
    // False marks the setting as a factory preset, which decides where a later load looks for it.
    params.insert(SEus, false);
    QString text;
    EXPECT_TRUE(PresetToXmlText(text, params));
    return text;
  }
  static QString FileText(const QString& path) {
    QFile file(path);
    // A file that can't be opened gives an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  int UndoSteps() const { return window_->undoSteps.size(); }

  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<CountingWindow> window_;
};

TEST_F(FilterWindowSettingsTest, LastUsedParametersOrTheNeutralPresetLoad) {
  const QStringList kNeutralLoad = {"ShowAllSettings", "UpdateVisibleSettings"};
  struct Case {
    const char* what;
    // Null: no "last used" key. "<bold>" / "<bold modified>": the Bold
    // Strokes preset as the state saving writes it; "<bold file>": its file
    // text, which carries no SEmo.
    const char* lastUsed;
    // Mostly set to the opposite of the expected result, so the flag has to come from the load and
    // not from what was there.
    bool modifiedBefore;  // SEmo of the current parameters before the load
    const char* name;     // SEna after it
    bool modified;
    bool lastUsedLoaded;
    // The exact calls in order. A modified setting is first selected and then deselected, as its
    // values no longer match the preset.
    QStringList browserCalls;
    const char* title;
  } const cases[] = {
      {"no key", nullptr, false, "Factory Default", false, false, kNeutralLoad,
       "Velquor Daubery 4 | Default | Factory Default"},
      {"empty text", "", false, "Factory Default", false, false, kNeutralLoad,
       "Velquor Daubery 4 | Default | Factory Default"},
      {"a factory preset", "<bold>", true, "Bold Strokes", false, true,
       {"SelectSettingByName(Oil Paint|Bold Strokes|false)"},
       "Velquor Daubery 4 | Oil Paint | Bold Strokes"},
      {"no SEmo: not modified", "<bold file>", true, "Bold Strokes", false, true,
       {"SelectSettingByName(Oil Paint|Bold Strokes|false)"},
       "Velquor Daubery 4 | Oil Paint | Bold Strokes"},
      {"modified", "<bold modified>", false, "Bold Strokes", true, true,
       {"SelectSettingByName(Oil Paint|Bold Strokes|false)", "ClearSelection"},
       "Velquor Daubery 4 | Oil Paint | Bold Strokes (modified)"},
      // The registered defaults name the neutral preset, which the store
      // holds: it is selected as the last used one.
      {"unparsable", "<setting kwxml_version=\"1\"><param", true, "Factory Default", false, true,
       {"SelectSettingByName(Default|Factory Default|false)"},
       "Velquor Daubery 4 | Default | Factory Default"},
  };
  StartWith({kNeutralFile, kBoldStrokesFile, kFineWashFile});
  const QString boldFile = SettingsManager::FactoryPresetFolder() + '/' + kBoldStrokesFile;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the whole group, so the text of the previous case can't be loaded in this one.
    QSettings().remove(QStringLiteral("FilterDialog"));
    // A null pointer gives a null string, which matches none of the markers; the check before
    // WriteLastUsed then keeps it from being stored. The empty text does get stored, so "no key"
    // and "empty text" are different cases.
    QString text = QString::fromUtf8(c.lastUsed);
    if (text == "<bold>" || text == "<bold modified>") {
      text = LastUsedText(kBoldStrokesFile, text == "<bold modified>");
    } else if (text == "<bold file>") {
      text = FileText(boldFile);
      // Were the flag in the file, the case would no longer show what happens when it is absent.
      ASSERT_FALSE(text.contains(QString::number(SEmo)));
    }
    if (c.lastUsed) WriteLastUsed(FilterName(), text);
    // Start from another medium's preset, so every load shows.
    SettingsManager::Instance().LoadSetting(
        SettingsManager::Instance().FindSetting("Watercolor", "Fine Wash", false), false);
    // Makes sure the other preset really is loaded; otherwise a load that did nothing could pass.
    ASSERT_EQ(GetStringParameter(Current(), SEna), QStringLiteral("Fine Wash"));
    Current().insert(SEmo, c.modifiedBefore);
    // A new window after the preparation starts with no recorded browser calls and no undo steps,
    // so the single step expected below belongs to the load.
    window_ = std::make_unique<CountingWindow>();
    QSignalSpy lastUsedLoaded(window_.get(), &FilterWindow::LastUsedLoaded);

    window_->LoadLastSettings();

    EXPECT_EQ(GetStringParameter(Current(), SEna), QString::fromUtf8(c.name));
    EXPECT_EQ(GetBoolParameter(Current(), SEmo), c.modified);
    EXPECT_EQ(lastUsedLoaded.count(), c.lastUsedLoaded ? 1 : 0);
    EXPECT_EQ(window_->browserFake.calls, c.browserCalls);
    EXPECT_EQ(window_->windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(UndoSteps(), 1);
  }
}

TEST_F(FilterWindowSettingsTest, UnparsableTextAppliesTheRegisteredDefaults) {
  StartWith({kNeutralFile, kBoldStrokesFile});
  SettingsManager::Instance().LoadSetting(
      SettingsManager::Instance().FindSetting("Oil Paint", "Bold Strokes", false), false);
  // Asks the filter itself for its defaults, so the test doesn't repeat their values.
  ParameterMap defaults = NewParameterMap();
  General().GetFilter()->InitParameterMap(defaults);
  const int changed = FourCC("PTbs");
  // The two values have to differ beforehand, or finding them equal after the load would prove
  // nothing.
  ASSERT_NE(Current().value(changed), defaults.value(changed));
  WriteLastUsed(FilterName(), QStringLiteral("not a preset at all"));

  window_->LoadLastSettings(FilterName());

  EXPECT_EQ(Current().value(changed), defaults.value(changed));
  EXPECT_EQ(GetIntParameter(Current(), FiMO), GetIntParameter(defaults, FiMO));
}

TEST_F(FilterWindowSettingsTest, ADeletedUserPresetEndsOnTheNeutralPreset) {
  StartWith({kNeutralFile, kBoldStrokesFile});
  // A user preset over Bold Strokes, saved as the last used and then
  // deleted from the store.
  ParameterMap params = NewParameterMap();
  // Takes over the values of Bold Strokes; the next call gives them the name and category of a new
  // preset.
  ASSERT_TRUE(ReadPresetFile(SettingsManager::FactoryPresetFolder() + '/' + kBoldStrokesFile,
                             params));
  SettingsManager::StoreSettingDetails(params, "Soft Light", "Portraits", "Mine");
  ASSERT_TRUE(WritePresetFile(SettingsManager::UserPresetFolder() + "/Portraits__Soft Light.f1s",
                              params, FilterName()));
  // The file was written behind the store's back, so the store is built again to find it.
  SettingsManager::ReleaseInstance();
  SettingsManager& store = SettingsManager::Instance();
  const QString key = store.FindSetting("Portraits", "Soft Light", true);
  ASSERT_FALSE(key.isEmpty());
  // The text says the setting is a user preset, so the load looks among the user presets, where it
  // is gone by then.
  params.insert(SEus, true);
  params.insert(SEmo, false);
  QString text;
  ASSERT_TRUE(PresetToXmlText(text, params));
  WriteLastUsed(FilterName(), text);
  store.DeleteSetting(key, true, false);
  // Confirms the starting point: the last-used text still names the preset, but the store no
  // longer has it.
  ASSERT_TRUE(store.FindSetting("Portraits", "Soft Light", true).isEmpty());
  window_ = std::make_unique<CountingWindow>();
  QSignalSpy lastUsedLoaded(window_.get(), &FilterWindow::LastUsedLoaded);

  window_->LoadLastSettings(FilterName());

  EXPECT_EQ(lastUsedLoaded.count(), 0);
  EXPECT_EQ(GetStringParameter(Current(), SEna), QStringLiteral("Factory Default"));
  EXPECT_EQ(GetStringParameter(Current(), SEca), QStringLiteral("Default"));
  // The flag has to change as well: the text said user preset, while the neutral one is a factory
  // preset.
  EXPECT_FALSE(GetBoolParameter(Current(), SEus));
  EXPECT_EQ(window_->browserFake.calls, QStringList({"ShowAllSettings", "UpdateVisibleSettings"}));
  EXPECT_EQ(window_->windowTitle(),
            QStringLiteral("Velquor Daubery 4 | Default | Factory Default"));
  EXPECT_EQ(UndoSteps(), 1);
}

TEST_F(FilterWindowSettingsTest, ASubGroupWithoutLastUsedLoadsTheNeutralPreset) {
  StartWith({kNeutralFile, kBoldStrokesFile});
  WriteLastUsed(FilterName(), LastUsedText(kBoldStrokesFile, false));
  QSignalSpy lastUsedLoaded(window_.get(), &FilterWindow::LastUsedLoaded);

  // A last-used text is stored, but under the filter's own name; the key for this name doesn't
  // exist, so the neutral preset is loaded.
  window_->LoadLastSettings(QStringLiteral("Another Filter"));

  EXPECT_EQ(lastUsedLoaded.count(), 0);
  EXPECT_EQ(GetStringParameter(Current(), SEna), QStringLiteral("Factory Default"));
}

TEST_F(FilterWindowSettingsTest, WithoutTheNeutralPresetTheControlsShowTheCurrentParameters) {
  // Only Bold Strokes is copied, so a search for the neutral preset finds nothing.
  StartWith({kBoldStrokesFile});
  SettingsManager::Instance().LoadSetting(
      SettingsManager::Instance().FindSetting("Oil Paint", "Bold Strokes", false), false);
  // A copy, not a reference, so it keeps the old values for the comparison after the call.
  const ParameterMap before = Current();
  // The load above refreshed them once already.
  window_->controlRefreshes = 0;
  QSignalSpy lastUsedLoaded(window_.get(), &FilterWindow::LastUsedLoaded);

  window_->LoadNeutralSettings();

  EXPECT_EQ(window_->controlRefreshes, 1);
  EXPECT_TRUE(window_->browserFake.calls.isEmpty());
  EXPECT_TRUE(ParameterMapsEqual(Current(), before));
  // The fallback changes no parameter, yet it still records an undo step.
  EXPECT_EQ(UndoSteps(), 1);

  // Nor does a last-used load find it: the fallback runs the same way.
  window_->LoadLastSettings(FilterName());
  // The counter isn't reset in between: one refresh from the neutral load and one from this call.
  EXPECT_EQ(window_->controlRefreshes, 2);
  EXPECT_EQ(lastUsedLoaded.count(), 0);
}

TEST_F(FilterWindowSettingsTest, SelectionInTheBrowserFollowsTheCurrentSetting) {
  // The store has no "Soft Light", so the names in the recorded calls must come from the current
  // parameters.
  StartWith({kNeutralFile});
  struct Case {
    bool user, modified;
    QStringList calls;
  } const cases[] = {
      {false, false, {"SelectSettingByName(Portraits|Soft Light|false)"}},
      {true, false, {"SelectSettingByName(Portraits|Soft Light|true)"}},
      {true, true, {"SelectSettingByName(Portraits|Soft Light|true)", "ClearSelection"}},
  };
  for (const Case& c : cases) {
    Current().insert(SEca, QStringLiteral("Portraits"));
    Current().insert(SEna, QStringLiteral("Soft Light"));
    Current().insert(SEus, c.user);
    Current().insert(SEmo, c.modified);
    // The calls add up in the fake, so they are cleared for each case.
    window_->browserFake.Clear();
    window_->UpdateSelectedSettingInTree();
    EXPECT_EQ(window_->browserFake.calls, c.calls) << c.user << c.modified;
  }
}

TEST_F(FilterWindowSettingsTest, TitleIsTheMakerAndTheDisplayName) {
  StartWith({kNeutralFile});
  struct Case {
    const char* what;
    ParameterMap params;
    // "Previous" means that the call is expected to leave the title alone.
    const char* title;
  } const cases[] = {
      {"category and name",
       {{FiMO, FiOP}, {SEca, "Portraits"}, {SEna, "Soft Light"}, {SEmo, false}},
       "Velquor Daubery 4 | Portraits | Soft Light"},
      {"modified",
       {{FiMO, FiOP}, {SEca, "Portraits"}, {SEna, "Soft Light"}, {SEmo, true}},
       "Velquor Daubery 4 | Portraits | Soft Light (modified)"},
      {"no category", {{FiMO, FiOP}, {SEca, ""}, {SEna, "Soft Light"}},
       "Velquor Daubery 4 | Soft Light"},
      // No name part: the title stays.
      {"empty display name", {{FiMO, FiOP}, {SEca, ""}, {SEna, ""}}, "Previous"},
      {"no medium, no name", {{SEca, "Portraits"}}, "Previous"},
  };
  for (const Case& c : cases) {
    // Put back each time, so an untouched title can be told from one set by the case before.
    window_->setWindowTitle(QStringLiteral("Previous"));
    // Replaces the whole map, so a key left out of a case really is missing. With an empty
    // category, the title drops that part together with its separator.
    Current() = c.params;
    window_->UpdateWindowTitle();
    EXPECT_EQ(window_->windowTitle(), QString::fromUtf8(c.title)) << c.what;
  }
}

}  // namespace
