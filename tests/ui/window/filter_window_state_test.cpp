// The window state kept between runs, over injected screens and the
// settings sandbox: where the window opens, the split view, the last used
// settings and the recently used preset of an accepted run, and the
// recorded parameters a host hands over in their place.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariantMap>
#include <memory>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "presets/preset_file.h"
#include "presets/store/settings_manager.h"
#include "probe_control.h"
#include "services/fake_screen_info.h"
#include "services/scoped_ui_language.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/preview/preview_scene.h"
#include "ui/window/control_layout_widget.h"
#include "ui/window/tab_widget.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

using namespace Code;

// The parameter pane in its tabbed form.
class TabbedWindow : public TestFilterWindow {
 public:
  int LayoutStyle() override { return 0; }
};

ScreenDescription ScreenAt(const QRect& geometry) {
  return FakeScreenInfo::Screen(geometry, 96, 1);
}

// The block a window saved on these screens wrote.
QByteArray SavedOn(const QList<QRect>& screens) { return FilterWindow::ScreensBlock(screens); }

class FilterWindowPlacementTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }
  void SetUp() override { ASSERT_TRUE(sandbox_.IsValid()); }

  // A geometry block as Qt writes it, for a window that was not maximised.
  static QByteArray GeometryBlock() {
    QWidget widget;
    widget.setGeometry(100, 80, 1100, 700);
    return widget.saveGeometry();
  }

  SettingsSandbox sandbox_;
  FakeScreenInfo screens_;
};

TEST_F(FilterWindowPlacementTest, OneFullHdScreenIsSavedAsItsCountAndInclusiveCorners) {
  screens_.SetScreens({ScreenAt(QRect(0, 0, 1920, 1080))});
  TestFilterWindow window;
  window.SaveWindowState(false);
  const QSettings settings;
  EXPECT_EQ(settings.value("FilterDialog/screens").toByteArray().toHex(' '),
            QByteArray("00 00 00 01 00 00 00 00 00 00 00 00 00 00 07 7f 00 00 04 37"));
  EXPECT_EQ(settings.value("FilterDialog/geometry").toByteArray(), window.saveGeometry());
  EXPECT_FALSE(settings.contains("FilterDialog/Last Mode")) << "only after an accepted run";
}

TEST_F(FilterWindowPlacementTest, TheWindowOpensMaximisedUnlessItsSavedScreensStillHoldIt) {
  const QRect fullHd(0, 0, 1920, 1080);
  const QRect sxga(0, 0, 1280, 1024);
  const QRect wqhd(0, 0, 2560, 1440);
  const QRect secondWqhd(1920, 0, 2560, 1440);
  const QByteArray savedOnFullHd = SavedOn({fullHd});
  const QByteArray kNone("<none>");
  struct Case {
    const char* what;
    QByteArray screens;   // kNone: no key
    QByteArray geometry;  // kNone: no key; empty: a saved one
    QList<QRect> now;
    bool maximised;
  } const cases[] = {
      {"saved on two, now one", SavedOn({fullHd, secondWqhd}), "", {fullHd}, true},
      {"saved on full HD, now smaller", savedOnFullHd, "", {sxga}, true},
      {"saved on full HD, now larger", savedOnFullHd, "", {wqhd}, false},
      {"the same screen", savedOnFullHd, "", {fullHd}, false},
      {"a second screen added since", savedOnFullHd, "", {fullHd, secondWqhd}, false},
      // Screens compare by their index.
      {"the saved screen now the second", SavedOn({secondWqhd}), "", {fullHd, secondWqhd}, true},
      {"a count of 0", SavedOn({}), "", {sxga}, false},
      {"no screens key", kNone, "", {fullHd}, true},
      {"no geometry key", savedOnFullHd, kNone, {fullHd}, true},
      {"a truncated screens block", savedOnFullHd.left(12), "", {fullHd}, true},
      {"a screens block with bytes left over", savedOnFullHd + "xy", "", {fullHd}, true},
      {"garbage screens bytes", "not a screens block", "", {fullHd}, true},
      {"garbage geometry bytes", savedOnFullHd, "not a geometry block", {fullHd}, true},
  };
  const QByteArray geometry = GeometryBlock();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      QSettings settings;
      settings.remove("FilterDialog");
      if (c.screens != kNone) settings.setValue("FilterDialog/screens", c.screens);
      if (c.geometry != kNone)
        settings.setValue("FilterDialog/geometry", c.geometry.isEmpty() ? geometry : c.geometry);
    }
    QVector<ScreenDescription> now;
    for (const QRect& rect : c.now) now.append(ScreenAt(rect));
    screens_.SetScreens(now);
    TestFilterWindow window;
    window.RestoreWindowState();
    EXPECT_EQ(window.windowState().testFlag(Qt::WindowMaximized), c.maximised);
    EXPECT_FALSE(window.isVisible()) << "the start-up shows it";
    EXPECT_EQ(window.minimumSize(), QSize(1000, 650));
  }
}

// A host that hands over recorded parameters, as the image editor does when
// it plays an action back.
class RecordingHost : public InMemoryHostAdapter {
 public:
  bool recorded = false;
  bool HasScriptParameters() override { return recorded; }
};

const QString kNeutralFile = QStringLiteral("Default__Factory Default.f1s");
const QString kBoldStrokesFile = QStringLiteral("Paint/Oil Paint__Bold Strokes.f1s");
const QString kFineWashFile = QStringLiteral("Watercolor/Watercolor__Fine Wash.f1s");

class FilterWindowStateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }

  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    const QString source = FactoryDataFolder() + QStringLiteral("/Daubery/");
    const QString data = sandbox_.Folder() + QStringLiteral("/data");
    for (const QString& preset : {kNeutralFile, kBoldStrokesFile, kFineWashFile}) {
      const QString target = data + QStringLiteral("/Daubery/") + preset;
      ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
      ASSERT_TRUE(QFile::copy(source + preset, target)) << qPrintable(source + preset);
    }
    SetFactoryDataFolder(data);
    host_.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 8, 8)));
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
    SettingsManager::ReleaseInstance();
    window_ = std::make_unique<TestFilterWindow>();
  }
  void TearDown() override {
    window_.reset();
    SettingsManager::ReleaseInstance();
    if (general_) DestroyGeneralFilter(general_);
  }

  GeneralFilter& General() { return *GeneralFilter::Instance(); }
  ParameterMap& Current() { return General().CurrentParameters(); }
  QString SubGroup() { return "FilterDialog/" + General().GetFilter()->GetName() + "/"; }

  static ParameterMap FactoryPreset(const QString& file, bool modified) {
    ParameterMap params = NewParameterMap();
    EXPECT_TRUE(ReadPresetFile(SettingsManager::FactoryPresetFolder() + '/' + file, params));
    params.insert(SEmo, modified);
    params.insert(SEus, false);
    return params;
  }
  static QString Text(const ParameterMap& params) {
    QString text;
    EXPECT_TRUE(PresetToXmlText(text, params));
    return text;
  }
  static int RecentlyUsedPresets() {
    int count = 0;
    for (const SettingEntryPtr& entry : SettingsManager::Instance().Catalogue())
      if (entry->recent) ++count;
    return count;
  }
  // The split-mode box as the toolbar makes it: five entries.
  QComboBox* AddSplitModeBox() {
    auto* box = new QComboBox(window_.get());
    for (int mode = 0; mode < 5; ++mode) box->addItem(QString());
    window_->splitModeBox = box;
    return box;
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  FakeScreenInfo screens_;
  RecordingHost host_;
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<TestFilterWindow> window_;
};

TEST_F(FilterWindowStateTest, TheSplitModeComesBackAndAnUnknownOneShowsNoSplit) {
  QComboBox* box = AddSplitModeBox();
  box->setCurrentIndex(2);
  window_->SaveWindowState(false);
  EXPECT_EQ(QSettings().value(SubGroup() + "split mode").toInt(), 2);

  struct Case {
    QVariant stored;  // invalid: no key
    int shown;
  } const cases[] = {{2, 2}, {4, 4}, {99, 0}, {-1, 0}, {QVariant(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.toString().toStdString());
    {
      QSettings settings;
      if (c.stored.isValid())
        settings.setValue(SubGroup() + "split mode", c.stored);
      else
        settings.remove(SubGroup() + "split mode");
    }
    window_ = std::make_unique<TestFilterWindow>();
    QComboBox* restored = AddSplitModeBox();
    window_->RestoreWindowState();
    EXPECT_EQ(restored->currentIndex(), c.shown);
  }
}

TEST_F(FilterWindowStateTest, TheLastTabIsKeptInTheTabbedFormAndZeroInTheStackedOne) {
  // The tabbed pane: the tab shown comes back.
  window_ = std::make_unique<TabbedWindow>();
  window_->BuildSettingsPane();
  auto addTabs = [this] {
    ButtonTabWidget* tabs = window_->settingsPane->Tabs();
    for (int i = 0; i < 3; ++i) tabs->addTab(new QWidget, QString::number(i));
    return tabs;
  };
  addTabs()->setCurrentIndex(2);
  window_->SaveWindowState(false);
  EXPECT_EQ(QSettings().value(SubGroup() + "last tab").toInt(), 2);
  window_ = std::make_unique<TabbedWindow>();
  window_->BuildSettingsPane();
  ButtonTabWidget* restored = addTabs();
  ASSERT_EQ(restored->currentIndex(), 0);
  window_->RestoreWindowState();
  EXPECT_EQ(restored->currentIndex(), 2);

  // The built window's stacked pane has no tabs: it saves 0 and ignores a
  // stored tab.
  window_ = std::make_unique<TestFilterWindow>();
  window_->BuildUI();
  ASSERT_EQ(window_->settingsPane->Tabs(), nullptr);
  window_->RestoreWindowState();
  window_->SaveWindowState(false);
  EXPECT_EQ(QSettings().value(SubGroup() + "last tab").toInt(), 0);
}

TEST_F(FilterWindowStateTest, TheRestoredSplitModeIsCountedOnceOnTheBuiltWindow) {
  QSettings().setValue(SubGroup() + "split mode", 3);
  window_->BuildUI();
  const int before = UsageCounters().value(QStringLiteral("SplitMode-HORIZONTAL_BA"));
  const int noSplitBefore = UsageCounters().value(QStringLiteral("SplitMode-NO_SPLIT"));
  window_->RestoreWindowState();
  EXPECT_EQ(window_->splitModeBox->currentIndex(), 3);
  EXPECT_EQ(window_->previewScene->SplitMode(), HORIZONTAL_BA);
  EXPECT_EQ(UsageCounters().value(QStringLiteral("SplitMode-HORIZONTAL_BA")), before + 1);
  EXPECT_EQ(UsageCounters().value(QStringLiteral("SplitMode-NO_SPLIT")), noSplitBefore);
}

TEST_F(FilterWindowStateTest, TheBuiltWindowComesBackWhereAndAsItWasLeft) {
  screens_.SetScreens({ScreenAt(QRect(0, 0, 2560, 1440))});
  window_->BuildUI();
  window_->setGeometry(120, 90, 1400, 900);
  window_->splitModeBox->setCurrentIndex(3);
  window_->SaveWindowState(false);

  window_ = std::make_unique<TestFilterWindow>();
  window_->BuildUI();
  window_->RestoreWindowState();
  EXPECT_FALSE(window_->windowState().testFlag(Qt::WindowMaximized));
  EXPECT_EQ(window_->splitModeBox->currentIndex(), 3);
}

TEST_F(FilterWindowStateTest, ACancelAfterAnAcceptedRunKeepsItsLastUsedSettingsAndMedium) {
  const ParameterMap bold = FactoryPreset(kBoldStrokesFile, false);
  ASSERT_EQ(General().LoadSetting(bold), 0);
  const int recentBefore = RecentlyUsedPresets();
  window_->SaveWindowState(true);
  const QString accepted = Text(Current());
  EXPECT_EQ(QSettings().value(SubGroup() + "last used").toString(), accepted);
  EXPECT_EQ(QSettings().value("FilterDialog/Last Mode").toString(),
            General().GetFilter()->GetModeName(GetIntParameter(bold, FiMO)));
  EXPECT_EQ(RecentlyUsedPresets(), recentBefore + 1) << "an accepted run is a recently used preset";

  ASSERT_EQ(General().LoadSetting(FactoryPreset(kFineWashFile, true)), 0);
  clock_.Advance(2000);
  window_->SaveWindowState(false);
  EXPECT_EQ(QSettings().value(SubGroup() + "last used").toString(), accepted);
  EXPECT_EQ(QSettings().value("FilterDialog/Last Mode").toString(),
            General().GetFilter()->GetModeName(GetIntParameter(bold, FiMO)));
  EXPECT_EQ(RecentlyUsedPresets(), recentBefore + 1);
}

TEST_F(FilterWindowStateTest, ClosingAfterAnAcceptedRunSavesItsSettingsOnce) {
  struct Case {
    const char* what;
    int hostKind;
    // After OK, the user goes on with other settings and closes the window.
    bool lastUsedIsTheLaterSetting;
    int newRecentPresets;
  } const cases[] = {
      // OK saved the full state when it wrote the images.
      {"stand-alone", IHostAdapter::Standalone, false, 1},
      // OK closes the window, and the close saves it.
      {"external editor", IHostAdapter::External, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.SetHostKind(c.hostKind);
    window_ = std::make_unique<TestFilterWindow>();
    const int recentBefore = RecentlyUsedPresets();
    ASSERT_EQ(General().LoadSetting(FactoryPreset(kBoldStrokesFile, false)), 0);
    const QString accepted = Text(Current());
    if (c.hostKind == IHostAdapter::Standalone) window_->SaveWindowState(true);
    window_->SetWindowResult(0);
    clock_.Advance(2000);
    ASSERT_EQ(General().LoadSetting(FactoryPreset(kFineWashFile, false)), 0);
    const QString later = Text(Current());

    QCloseEvent close;
    window_->closeEvent(&close);
    ASSERT_TRUE(close.isAccepted());
    EXPECT_EQ(QSettings().value(SubGroup() + "last used").toString(),
              c.lastUsedIsTheLaterSetting ? later : accepted);
    EXPECT_EQ(RecentlyUsedPresets(), recentBefore + c.newRecentPresets);
    clock_.Advance(2000);
  }
}

TEST_F(FilterWindowStateTest, RecordedHostParametersAreShownAsOneUndoStepInPlaceOfTheLastUsed) {
  // The last used settings would give Bold Strokes.
  QSettings().setValue(SubGroup() + "last used", Text(FactoryPreset(kBoldStrokesFile, false)));
  struct Case {
    bool modified;
    QStringList browserCalls;
  } const cases[] = {
      {false, {"SelectSettingByName(Watercolor|Fine Wash|false)"}},
      {true, {"SelectSettingByName(Watercolor|Fine Wash|false)", "ClearSelection"}},
  };
  ScopedUILanguage language("de-de");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modified);
    ParameterMap recorded = FactoryPreset(kFineWashFile, c.modified);
    host_.recorded = true;
    host_.SetImageParameters(host_.GetCurrentImageID(), recorded);
    window_ = std::make_unique<TestFilterWindow>();
    QStringList shown;
    auto* control = new ProbeControl("medium", {FiMO}, &shown);
    control->setParent(window_.get());
    window_->RegisterControl(control, false);
    UsageCounters()["UserSettingsTried"] = 3;
    UsageCounters()["FactorySettingsTried"] = 4;

    window_->RestoreWindowState();
    EXPECT_EQ(GetStringParameter(Current(), SEna), "Fine Wash");
    EXPECT_EQ(GetBoolParameter(Current(), SEmo), c.modified);
    EXPECT_TRUE(shown.contains("medium=" + recorded.value(FiMO).toString()))
        << shown.join(", ").toStdString();
    ASSERT_EQ(window_->undoSteps.size(), 1);
    EXPECT_EQ(GetStringParameter(window_->undoSteps[0], SEna), "Fine Wash");
    EXPECT_EQ(window_->browserFake.calls, c.browserCalls);
    EXPECT_EQ(GetVariantMapParameter(Current(), SEls).value("de-de").toString(), "Fine Wash");
    EXPECT_EQ(GetVariantMapParameter(Current(), SElc).value("de-de").toString(), "Watercolor");
    EXPECT_TRUE(window_->windowTitle().contains("Fine Wash"));
    EXPECT_FALSE(UsageCounters().contains("UserSettingsTried"));
    EXPECT_FALSE(UsageCounters().contains("FactorySettingsTried"));
  }
}

}  // namespace
