// The mask painting control as the effect window builds it: the ten
// mask-effect groups laid out and wired to the control, the medium switch,
// the brush values of the settings store and the item in the preview scene.
#include "ui/masks/in_preview_paint_control.h"

#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <memory>
#include <vector>

#include "controls/fake_filter_window.h"
#include "masks/mask_layer_set.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"
#include "services/settings_sandbox.h"
#include "ui/controls/list_box_control.h"
#include "ui/controls/slider_control.h"
#include "ui/controls/slider_edit_box.h"
#include "ui/presets/preset_groupbox.h"
#include "widgets/widget_test_app.h"

namespace {

const QVector<int> kAreaKeys = {Code::PBm1, Code::PBm2, Code::PBm3};

// The stored brush values, in group "FilterDialog"; the numbers are the
// decimal values of PBsi, PBfe and PBfl.
const char kSizeSetting[] = "FilterDialog/Brush Control (1346532201)";
const char kFeatherSetting[] = "FilterDialog/Brush Control (1346528869)";
const char kAmountSetting[] = "FilterDialog/Brush Control (1346528876)";

// Ten groups as the window builds them, each with a mask slider for BEsi;
// oil paint's has its brush style list too. The control, registered with a
// stand-in window, lays them out.
class InPreviewPaintControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WidgetTestApp(); }

  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    for (int medium : Code::kMedia) {
      auto* group = new PresetGroupbox(Code::BEse, FourCC("DSse"), nullptr, QString(),
                                       "Select the preset for the currently selected mask",
                                       "LayerEffect", true, false);
      auto* slider = new IntSliderControl(Code::BEsi, "Brush Size", QString(), -100, 100, 0);
      group->AddControl(slider, true);
      sliders_.insert(medium, slider);
      groups_.insert(medium, group);
      made_.push_back(group);
    }
    auto* list = new ListBoxControl(Code::BEbs, "Brush Style", QString());
    list->AddItem(0, "Default Brush");
    groups_[Code::FiOP]->AddControl(list, false);
  }

  // Groups that no control took.
  void TearDown() override {
    for (const QPointer<PresetGroupbox>& group : made_)
      if (group != nullptr && group->parentWidget() == nullptr) delete group;
  }

  // The control made now reads the store as it is. The groups go with the
  // first control that takes them.
  InPreviewPaintControl* MakeControl(bool withGroups = true) {
    QMap<int, PresetGroupbox*> none;
    auto* control = new InPreviewPaintControl(Code::PBco, kAreaKeys, nullptr,
                                              withGroups ? &groups_ : &none);
    window_.AddControl(control);
    window_.show();
    return control;
  }

  SettingsSandbox sandbox_;
  FakeFilterWindow window_;
  QMap<int, PresetGroupbox*> groups_;
  QMap<int, IntSliderControl*> sliders_;
  std::vector<QPointer<PresetGroupbox>> made_;
};

TEST_F(InPreviewPaintControlTest, ShowsOnlyTheGroupOfTheMedium) {
  InPreviewPaintControl* control = MakeControl();
  EXPECT_EQ(control->Keys(), (QVector<int>{Code::PBco, Code::PBm1, Code::PBm2, Code::PBm3}));
  for (PresetGroupbox* group : groups_) EXPECT_TRUE(control->isAncestorOf(group));

  QVector<int> codes(Code::kMedia.begin(), Code::kMedia.end());
  codes.insert(3, FourCC("FiXX"));  // no group: all hidden, and the next one shows again
  codes.append(Code::FiOP);         // the same medium twice
  codes.append(Code::FiOP);
  for (int code : codes) {
    control->SetFilterMode(code);
    EXPECT_EQ(control->CurrentFilterMode(), code);
    for (auto it = groups_.cbegin(); it != groups_.cend(); ++it)
      EXPECT_EQ(it.value()->isVisible(), it.key() == code)
          << "medium " << FourCCToText(code).c_str() << ", group "
          << FourCCToText(it.key()).c_str();
  }
}

TEST_F(InPreviewPaintControlTest, BrushValuesComeFromTheStoreOrTheirDefaults) {
  struct Case {
    const char* what;
    QVariant size, feather, amount;  // invalid: not stored
    float expected[3];
  };
  const Case cases[] = {
      {"nothing stored", {}, {}, {}, {40, 50, 100}},
      {"all stored", 12, 0, 77, {12, 0, 77}},
      {"one stored", {}, 5, {}, {40, 5, 100}},
      {"no number reads as 0", "wide", 60, 100, {0, 60, 100}},
  };
  for (const Case& c : cases) {
    QSettings settings;
    settings.clear();
    if (c.size.isValid()) settings.setValue(kSizeSetting, c.size);
    if (c.feather.isValid()) settings.setValue(kFeatherSetting, c.feather);
    if (c.amount.isValid()) settings.setValue(kAmountSetting, c.amount);
    std::unique_ptr<InPreviewPaintControl> control(MakeControl(false));
    EXPECT_EQ(control->BrushSize(), c.expected[0]) << c.what;
    EXPECT_EQ(control->BrushFeather(), c.expected[1]) << c.what;
    EXPECT_EQ(control->BrushAmount(), c.expected[2]) << c.what;
    // What was read is written back at once.
    EXPECT_EQ(settings.value(kSizeSetting).toInt(), int(c.expected[0])) << c.what;
    EXPECT_EQ(settings.value(kFeatherSetting).toInt(), int(c.expected[1])) << c.what;
    EXPECT_EQ(settings.value(kAmountSetting).toInt(), int(c.expected[2])) << c.what;
  }
}

TEST_F(InPreviewPaintControlTest, LastUsedRereadsTheStoreAndDefaultsResetIt) {
  InPreviewPaintControl* control = MakeControl();
  QSettings settings;
  settings.setValue(kSizeSetting, 22);
  settings.setValue(kFeatherSetting, 33);
  settings.setValue(kAmountSetting, 44);
  control->LastUsedLoaded();
  EXPECT_EQ(control->BrushSize(), 22);
  EXPECT_EQ(control->BrushFeather(), 33);
  EXPECT_EQ(control->BrushAmount(), 44);

  control->DefaultsLoaded();
  EXPECT_EQ(control->BrushSize(), 40);
  EXPECT_EQ(control->BrushFeather(), 50);
  EXPECT_EQ(control->BrushAmount(), 100);
  // The defaults are stored: the next window starts from them.
  EXPECT_EQ(settings.value(kSizeSetting).toInt(), 40);
  EXPECT_EQ(settings.value(kFeatherSetting).toInt(), 50);
  EXPECT_EQ(settings.value(kAmountSetting).toInt(), 100);
  EXPECT_TRUE(window_.Events().isEmpty()) << window_.Log().join(", ").toStdString();
}

TEST_F(InPreviewPaintControlTest, MaskEffectEditsReachTheControlAndOnlyTheirUndoTheWindow) {
  InPreviewPaintControl* control = MakeControl();
  EXPECT_EQ(control->EffectKeys(), (QVector<int>{Code::BEse, Code::BEsi, Code::BEbs}));
  EXPECT_EQ(control->EffectValue(Code::BEsi), QVariant("0"));

  // A value typed into a mask slider and committed.
  SliderEditBox* box = sliders_[Code::FiWA]->EditBox();
  box->setText("-25");
  box->CommitText();
  EXPECT_EQ(control->EffectValue(Code::BEsi).toInt(), -25);
  EXPECT_EQ(window_.Log(), QStringList{"undo"});

  // A preset chosen in a group, and the group's own undo step.
  window_.ClearEvents();
  emit groups_[Code::FiST]->ValueChanged(Code::BEse, "preset");
  emit groups_[Code::FiST]->AddUndoStep();
  EXPECT_EQ(control->EffectValue(Code::BEse), QVariant("preset"));
  EXPECT_EQ(window_.Log(), QStringList{"undo"});

  // An area's values go out to every mask control, silently.
  window_.ClearEvents();
  emit control->SetEffectSlider(Code::BEsi, 30);
  for (auto it = sliders_.cbegin(); it != sliders_.cend(); ++it)
    EXPECT_EQ(it.value()->EditBox()->text(), "30") << FourCCToText(it.key()).c_str();
  EXPECT_TRUE(window_.Events().isEmpty()) << window_.Log().join(", ").toStdString();
}

// The window's mask indicator follows MasksAddedOrRemoved; a setting pushes
// PBco and then the three stroke texts, as a preset load or an undo does.
TEST_F(InPreviewPaintControlTest, ReportsWhetherTheSettingHasAPaintedArea) {
  InPreviewPaintControl* control = MakeControl(false);
  QSignalSpy reports(control, &InPreviewPaintControl::MasksAddedOrRemoved);
  const QString oneStroke = QStringLiteral("1 60 0.5 1 2 0.2 0.3 0.8 0.6");
  MaskLayerSet twoAreas;
  twoAreas.AddLayer({});
  twoAreas.AddLayer({});
  struct Case {
    const char* what;
    QString set, strokes[3];
    bool painted;
  };
  const Case cases[] = {
      {"the factory default: one area, no strokes", DefaultPaintingControlText(),
       {"0", "-1", "-1"}, false},
      {"the second of two areas painted", twoAreas.ToText(), {"0", oneStroke, "-1"}, true},
      {"strokes beyond the last area", DefaultPaintingControlText(), {"0", "-1", oneStroke},
       true},
      {"no areas at all", "0", {"-1", "-1", "-1"}, false},
      {"back to the default", DefaultPaintingControlText(), {"0", "-1", "-1"}, false},
  };
  for (const Case& c : cases) {
    reports.clear();
    window_.SetParameter(Code::PBco, c.set);
    for (int i = 0; i < 3; ++i) window_.SetParameter(kAreaKeys[i], c.strokes[i]);
    window_.SetParameter(Code::BEsi, 10);  // not a mask key: no report
    ASSERT_EQ(reports.count(), 4) << c.what;
    EXPECT_EQ(reports.last().at(0).toBool(), c.painted) << c.what;
  }
  EXPECT_TRUE(window_.Events().isEmpty()) << window_.Log().join(", ").toStdString();
}

TEST_F(InPreviewPaintControlTest, TheItemDrawsNothingAndOutlivesNeitherOwner) {
  const QColor ground(10, 200, 30);
  {
    std::unique_ptr<InPreviewPaintControl> control(MakeControl());
    QGraphicsScene scene(0, 0, 40, 30);
    scene.addItem(control->GraphicsItem());
    control->ShowInPreview();
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(ground);
    QPainter painter(&image);
    scene.render(&painter);
    painter.end();
    QImage expected(40, 30, QImage::Format_ARGB32);
    expected.fill(ground);
    EXPECT_EQ(image, expected);

    // The control goes first: its item leaves the scene.
    control.reset();
    EXPECT_TRUE(scene.items().isEmpty());
  }
  // The scene goes first: it deletes the item, which the control then
  // must not delete again.
  std::unique_ptr<InPreviewPaintControl> control(MakeControl(false));
  auto scene = std::make_unique<QGraphicsScene>();
  scene->addItem(control->GraphicsItem());
  scene.reset();
  EXPECT_EQ(control->GraphicsItem(), nullptr);
}

}  // namespace
