// The preset boxes in the whole effect window with the shipped group
// presets: what they show at start and after each whole-effect factory
// preset, and a Lighting preset chosen from its box's menu and undone.
#include <QAction>
#include <QDirIterator>
#include <QMenu>
#include <QTest>
#include <algorithm>

#include "effect_window_fixture.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "presets/preset_file.h"
#include "presets/preset_ref.h"
#include "ui/controls/parameter_control.h"
#include "ui/controls/slider_control.h"
#include "ui/presets/preset_groupbox.h"

namespace {

using namespace Code;

// Every box but the mask-effect ones, which the mask painter feeds.
QList<PresetGroupbox*> GroupBoxes(TestDauberyDialog& window) {
  return {window.colorsPresetGroup,   window.tonePresetGroup,   window.canvasPresetGroup,
          window.lightingPresetGroup, window.vignettePresetGroup, window.stylizePenGroup};
}

std::string Trace(PresetGroupbox* box) { return box->GroupName().toStdString(); }

class EffectWindowPresetsTest : public EffectWindowTest {
 protected:
  // The window as the program starts it: built, then the first image's
  // update loads the neutral setting.
  TestDauberyDialog& Start() {
    windows_.push_back(std::make_unique<TestDauberyDialog>());
    TestDauberyDialog& window = *windows_.back();
    window.PrepareFilterWindow();
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.undoSteps.isEmpty(); }, 5000));
    return window;
  }

  // The group preset a reference text names, read from the factory folder.
  static ParameterMap GroupPreset(const QString& group, const QString& text, QString* name) {
    PresetRef ref;
    ref.FromText(group, text);
    ParameterMap stored = NewParameterMap();
    EXPECT_TRUE(ReadPresetFile(ref.FilePath(), stored)) << text.toStdString();
    *name = stored.value(SEna).toString();
    return stored;
  }
};

TEST_F(EffectWindowPresetsTest, AtStartEveryBoxShowsItsDefaultPreset) {
  TestDauberyDialog& window = Start();
  for (PresetGroupbox* box : GroupBoxes(window)) {
    SCOPED_TRACE(Trace(box));
    const QString text = FilterParameterTable::Instance().DefaultValue(box->GroupKey()).toString();
    QString name;
    GroupPreset(box->GroupName(), text, &name);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(box->PresetCombo()->currentText().toStdString(), name.toStdString());
    EXPECT_EQ(Parameters().value(box->GroupKey()).toString(), text);
  }
}

TEST_F(EffectWindowPresetsTest, WholeEffectPresetsLeaveEachBoxOnItsPresetOrCustom) {
  TestDauberyDialog& window = Start();
  QDirIterator files(general_->GetDataFolder() + "/Daubery", {"*.f1s"}, QDir::Files,
                     QDirIterator::Subdirectories);
  int presets = 0;
  while (files.hasNext()) {
    const QString path = files.next();
    SCOPED_TRACE(path.toStdString());
    ParameterMap wholeEffect = NewParameterMap();
    ASSERT_TRUE(ReadPresetFile(path, wholeEffect));
    ASSERT_EQ(general_->LoadSetting(wholeEffect), KWResult::kDone);
    ++presets;
    for (PresetGroupbox* box : GroupBoxes(window)) {
      if (!box->isVisible()) continue;
      SCOPED_TRACE(Trace(box));
      // The group's preset holds the values the whole effect brought, or
      // the box says it departs from it: plain "Custom" from the group's
      // default preset, the name with a "*" from any other.
      const QString text = Parameters().value(box->GroupKey()).toString();
      QString name;
      const ParameterMap stored = GroupPreset(box->GroupName(), text, &name);
      const std::vector<int> keys = box->ParameterKeys();
      const bool matches = std::all_of(keys.begin(), keys.end(), [&](int key) {
        return !stored.contains(key) || stored.value(key) == Parameters().value(key);
      });
      const bool isDefault =
          text == FilterParameterTable::Instance().DefaultValue(box->GroupKey()).toString();
      const QString expected = matches ? name : isDefault ? PresetRef::CustomText() : name + '*';
      EXPECT_EQ(box->PresetCombo()->currentText().toStdString(), expected.toStdString());
      EXPECT_EQ(box->PresetMatchesControls(), matches);
    }
  }
  EXPECT_GE(presets, 10);
}

TEST_F(EffectWindowPresetsTest, LightingPresetFromItsMenuMovesTheControlsAndOneUndoBringsItBack) {
  TestDauberyDialog& window = Start();
  PresetGroupbox* lighting = window.lightingPresetGroup;
  const QString startText = Parameters().value(PRli).toString();
  const ParameterMap before = Parameters();
  const int steps = window.undoSteps.size();

  QString name;
  const QString chosenText = QStringLiteral("Factory: Soft Glow");
  const ParameterMap stored = GroupPreset("Lighting", chosenText, &name);
  // The user clicks the entry in the menu the combo pops up.
  window.quickPassEmitted = true;
  lighting->PresetCombo()->showPopup();
  QMenu* menu = lighting->PresetMenu();
  ASSERT_TRUE(menu->isVisible());
  QAction* entry = nullptr;
  for (QAction* action : menu->actions())
    if (action->data().toString() == chosenText) entry = action;
  ASSERT_NE(entry, nullptr);
  const QPoint at = menu->actionGeometry(entry).center();
  QTest::mouseMove(menu, at);
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, at);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(menu->isVisible());

  EXPECT_EQ(Parameters().value(PRli).toString(), chosenText);
  EXPECT_EQ(lighting->PresetCombo()->currentText(), name);
  EXPECT_TRUE(lighting->PresetMatchesControls());
  int moved = 0;
  for (int key : lighting->ParameterKeys()) {
    if (!stored.contains(key) || stored.value(key).userType() != QMetaType::Int) continue;
    SCOPED_TRACE(FourCCToText(key).c_str());
    EXPECT_EQ(Parameters().value(key).toInt(), stored.value(key).toInt());
    for (QObject* control : window.parameterControls.values(key)) {
      if (auto* slider = qobject_cast<SliderControl*>(control)) {
        EXPECT_EQ(int(slider->Value()), stored.value(key).toInt());
      }
    }
    if (before.value(key) != stored.value(key)) ++moved;
  }
  EXPECT_GT(moved, 0);
  EXPECT_FALSE(window.quickPassEmitted) << "the preview redraws";
  EXPECT_EQ(window.undoSteps.size(), steps + 1);

  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Parameters().value(PRli).toString(), startText);
  for (int key : lighting->ParameterKeys()) {
    SCOPED_TRACE(FourCCToText(key).c_str());
    EXPECT_EQ(Parameters().value(key), before.value(key));
  }
  EXPECT_EQ(lighting->PresetCombo()->currentText(), "Default");
}

}  // namespace
