// The effect window's control pane as BuildControls lays it out: the order
// under the navigator and inside "Background", the widths, the common
// groups' tables (keys, ranges, shown-when-closed flags), the hidden Debug
// group, the canvas controls and switch, the mask control's place and
// signals, the preset groups' road to the window and the font sizes. What
// the masking panel and the switch then do is daubery_dialog_masking_test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "app/base/base_graphics_application.h"
#include "effect_window_fixture.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "ui/controls/checkbox_control.h"
#include "ui/controls/color_control.h"
#include "ui/controls/custom_slider.h"
#include "ui/controls/list_box_control.h"
#include "ui/controls/radio_group_control.h"
#include "ui/controls/roll_up_control.h"
#include "ui/controls/rotation_control.h"
#include "ui/controls/slider_control.h"
#include "ui/masks/in_preview_paint_control.h"
#include "ui/preview/preview_view.h"
#include "ui/presets/disclosure_layout.h"
#include "ui/presets/preset_groupbox.h"
#include "ui/window/control_layout_widget.h"
#include "ui/window/tab_widget.h"

using namespace Code;

namespace {

// The average character width the pane widths are measured with here.
constexpr int kCharWidth = 7;

// Takes the direct items alone: nested layouts and spacers have no widget and are skipped. A null
// layout gives an empty list, because the loop condition tests it first.
QList<QWidget*> WidgetsOf(QLayout* layout) {
  QList<QWidget*> widgets;
  for (int i = 0; layout && i < layout->count(); ++i)
    if (QWidget* widget = layout->itemAt(i)->widget()) widgets << widget;
  return widgets;
}

// The arrow and the title share an object name, but the arrow has no text, so the first button
// with text is the title. A panel without one gives an empty string, which then fails the list
// comparison.
QString TitleOf(QWidget* panel) {
  for (auto* button : panel->findChildren<QToolButton*>(QStringLiteral("RollUpButton")))
    if (!button->text().isEmpty()) return button->text();
  return QString();
}

// The search begins with the widget itself and climbs the parents, so a panel is its own panel and
// a nested widget gets the nearest one. Null when it sits in none.
KWRollUpControl* PanelOf(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget())
    if (auto* panel = qobject_cast<KWRollUpControl*>(w)) return panel;
  return nullptr;
}

// Gives 0 for a null pointer, for a widget that is no parameter control and for a control without
// keys. Mode groups and other plain widgets can therefore be passed in.
int KeyOf(QWidget* widget) {
  auto* control = qobject_cast<ParameterControl*>(widget);
  return control != nullptr && !control->Keys().isEmpty() ? control->Keys().first() : 0;
}

// Looks through one group's controls, which matters for CObb and COcb: Colors and Tone each have a
// control for them, and the window's map by key can't say which is whose.
ParameterControl* ControlOf(PresetGroupbox* group, int key) {
  for (ParameterControl* control : group->Controls())
    if (control->Keys().contains(key)) return control;
  return nullptr;
}

// A missing control or one that isn't a slider gives -1. The tests that use this send positive
// values, so -1 can't pass for one of them.
double SliderValue(ParameterControl* control) {
  auto* slider = qobject_cast<SliderControl*>(control);
  return slider != nullptr ? slider->Value() : -1;
}

// Gives the four-character code as text, so that a failure message shows a readable key instead of
// a number.
std::string Text(int key) { return FourCCToText(key).c_str(); }

class DauberyDialogPaneTest : public EffectWindowTest {
 protected:
  // A fixed character width makes the expected pane widths independent of the machine's fonts. It
  // has to be set before a window is built.
  void SetUp() override {
    EffectWindowTest::SetUp();
    SetAverageCharWidthForTesting(kCharWidth);
  }
  // The base fixture is taken down while the fixed width still applies. The override is then set
  // to 0, since it would otherwise outlast this fixture.
  void TearDown() override {
    EffectWindowTest::TearDown();
    SetAverageCharWidthForTesting(0);
  }

  static void StoreOpenState(const QString& title, bool open) {
    QSettings settings;
    settings.beginGroup(SettingsKeys::kFilterDialogGroup);
    settings.setValue(BaseGraphicsApplication::ProductName() + QStringLiteral("::") + title +
                          QStringLiteral("::visible"),
                      open);
  }
};

TEST_F(DauberyDialogPaneTest, UnderTheNavigatorComeTheStyleFrameAndTheFivePanelsInOrder) {
  TestDauberyDialog& window = Build();
  ASSERT_NE(window.settingsPane, nullptr);

  const QList<QWidget*> top = WidgetsOf(window.settingsPane->layout());
  // The exact count matters: an extra widget between the navigator, the style frame and the scroll
  // area fails here, before the entries are indexed.
  ASSERT_EQ(top.size(), 3);
  EXPECT_EQ(top[0], window.navigatorPane);
  EXPECT_EQ(top[1]->objectName(), QStringLiteral("RollUpFrame"));
  EXPECT_NE(top[1]->findChild<QWidget*>(QStringLiteral("RollUpFrameWidget")), nullptr);
  EXPECT_EQ(top[2], window.settingsPane->ScrollArea());
  auto* styleList = qobject_cast<QWidget*>(window.parameterControls.value(FiMO));
  ASSERT_NE(styleList, nullptr);
  // Ancestry is checked rather than direct parentage, so the style list may sit at any depth
  // inside the frame.
  EXPECT_TRUE(top[1]->isAncestorOf(styleList));

  QStringList titles;
  for (QWidget* panel : WidgetsOf(window.settingsPane->PanelLayout())) titles << TitleOf(panel);
  EXPECT_EQ(titles, (QStringList{"Background", "Detail Masking", "Colors", "Lighting", "Canvas"}));

  // The members are those panels.
  const QList<QWidget*> panels = WidgetsOf(window.settingsPane->PanelLayout());
  // Asserted because the five entries are indexed next.
  ASSERT_EQ(panels.size(), 5);
  EXPECT_EQ(panels[0], window.backgroundRollUp);
  EXPECT_EQ(panels[1], window.maskingRollUp);
  EXPECT_EQ(panels[2], window.colorsRollUp);
  // Lighting and Vignette share the fourth panel, and Colors, Tone and Debug share the third. The
  // window therefore has more groups than panels.
  EXPECT_EQ(panels[3], PanelOf(window.lightingPresetGroup));
  EXPECT_EQ(panels[3], PanelOf(window.vignettePresetGroup));
  EXPECT_EQ(panels[4], window.canvasRollUp);
  EXPECT_EQ(PanelOf(window.colorsPresetGroup), window.colorsRollUp);
  EXPECT_EQ(PanelOf(window.tonePresetGroup), window.colorsRollUp);
  EXPECT_EQ(PanelOf(window.debugGroup), window.colorsRollUp);
  EXPECT_EQ(PanelOf(window.canvasPresetGroup), window.canvasRollUp);
  EXPECT_EQ(PanelOf(window.maskPaintControl), window.maskingRollUp);
  EXPECT_EQ(PanelOf(window.comicsModeGroup), window.backgroundRollUp);
  EXPECT_EQ(PanelOf(window.stylizeModeGroup), window.backgroundRollUp);
  EXPECT_TRUE(window.controlsBuilt);
}

TEST_F(DauberyDialogPaneTest, BackgroundStacksTheMediaAroundTheModeGroupsAndEndsWithTheSeed) {
  TestDauberyDialog& window = Build();
  // Limited to direct children, so a frame with the same object name further down can't be taken
  // for the panel's own.
  QWidget* inner = window.backgroundRollUp->Body()->findChild<QWidget*>(
      QStringLiteral("RollUpFrameWidget"), Qt::FindDirectChildrenOnly);
  ASSERT_NE(inner, nullptr);
  // Each widget by what it belongs to; runs of one medium count once.
  QStringList stack;
  for (QWidget* widget : WidgetsOf(inner->layout())) {
    QString what;
    if (widget == window.comicsModeGroup) what = QStringLiteral("Comics Mode");
    else if (widget == window.stylizeModeGroup) what = QStringLiteral("Stylize Mode");
    else if (KeyOf(widget) == RndS) what = QStringLiteral("seed");
    // The map runs from medium to widget, so it is searched by value. The loop stops as soon as a
    // name is found, and doesn't run for the mode groups and the seed, already named above.
    for (auto it = window.backgroundControlsByMedium.cbegin();
         what.isEmpty() && it != window.backgroundControlsByMedium.cend(); ++it)
      if (it.value() == widget) what = QString::fromLatin1(FourCCToText(it.key()).c_str());
    // Neighbours with the same name collapse: FiOP, FiOP, FiIM becomes FiOP, FiIM. A medium split
    // into two separate runs would still appear twice, and an unknown widget enters as an empty
    // name; both fail the comparison.
    if (stack.isEmpty() || stack.last() != what) stack << what;
  }
  // Comics Mode stands directly before the FiCO controls and Stylize Mode directly before those of
  // FiST. The other eight media come ahead of both.
  EXPECT_EQ(stack, (QStringList{"FiOP", "FiIM", "FiWA", "FiPO", "FiPA", "FiPS", "FiIN", "FiCP",
                                "Comics Mode", "FiCO", "Stylize Mode", "FiST", "seed"}));

  // The mask control gets the ten mask-effect groups in its own order.
  QStringList groups;
  // A reverse lookup again, from group to medium. The order checked is the one the mask control
  // keeps, which differs from the order in the panel above.
  for (PresetGroupbox* group : window.maskPaintControl->EffectGroups())
    groups << QString::fromLatin1(FourCCToText(window.maskEffectGroupsByMedium.key(group)).c_str());
  EXPECT_EQ(groups, (QStringList{"FiOP", "FiPA", "FiIM", "FiWA", "FiPO", "FiPS", "FiCP", "FiIN",
                                 "FiCO", "FiST"}));
}

TEST_F(DauberyDialogPaneTest, TheFrameGroupsAndControlsTakeThePaneWidths) {
  // Pane width w by DPI, spacing s = 2 x 7: frame int(w - 3 + 0.75 s),
  // inner width w - s, group controls int(0.7 w).
  struct Case {
    qreal dpi;
    int frame;
    int inner;
    int minimum;
  };
  // Fractions are cut off, not rounded: 297.5 gives a frame of 297. For the first row the inner
  // width is 290 - 14 = 276 and the control minimum 0.7 x 290 = 203.
  const Case cases[] = {
      {96, 297, 276, 203},   // 290 - 3 + 10.5 = 297.5
      {144, 377, 356, 259},  // 370 - 3 + 10.5 = 377.5; 0.7 x 370 = 259
      {192, 617, 596, 427},  // 610 - 3 + 10.5 = 617.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    // The screen is replaced before the window is built, because the widths are worked out during
    // the build. Each row therefore needs a new window.
    screens_.SetScreens({FakeScreenInfo::Screen(QRect(0, 0, 1920, 1080), c.dpi, 1)});
    TestDauberyDialog& window = Build();

    const QList<QWidget*> top = WidgetsOf(window.settingsPane->layout());
    ASSERT_GE(top.size(), 2);
    // Equal minimum and maximum mean a fixed width, so the frame can neither grow nor shrink with
    // the pane.
    EXPECT_EQ(top[1]->minimumWidth(), c.frame);
    EXPECT_EQ(top[1]->maximumWidth(), c.frame);

    for (PresetGroupbox* group :
         {window.colorsPresetGroup, window.tonePresetGroup, window.lightingPresetGroup,
          window.vignettePresetGroup, window.canvasPresetGroup}) {
      SCOPED_TRACE(group->GroupName().toStdString());
      EXPECT_EQ(group->minimumWidth(), c.inner);
      EXPECT_EQ(group->maximumWidth(), c.inner);
      for (ParameterControl* control : group->Controls()) {
        // The light's dials stand in one row of their own.
        const int key = KeyOf(control);
        if (key == Drct || key == INcl) continue;
        SCOPED_TRACE(Text(key));
        // Controls inside a group have a lower bound alone, and may be stretched up to the group's
        // fixed inner width.
        EXPECT_EQ(control->minimumWidth(), c.minimum);
      }
    }
    // Controls appended to a panel are as wide as the panel's inside.
    for (QWidget* control : {static_cast<QWidget*>(window.comicsModeGroup),
                             static_cast<QWidget*>(window.stylizeModeGroup),
                             qobject_cast<QWidget*>(window.parameterControls.value(RndS))}) {
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->minimumWidth(), c.inner);
      EXPECT_EQ(control->maximumWidth(), c.inner);
    }
    // The mask control is checked for its upper limit and the check box for its lower one; neither
    // is tested as a fixed width here.
    EXPECT_EQ(window.maskPaintControl->maximumWidth(), c.inner);
    EXPECT_EQ(window.activateLayerCheckbox->minimumWidth(), c.inner);
  }
}

TEST_F(DauberyDialogPaneTest, EachGroupHoldsItsTableWithTheShownWhenClosedFlags) {
  struct Row {
    int key;
    bool shownWhenClosed;
  };
  struct Case {
    const char* name;
    // A pointer to a member, so the table can name a group before any window exists. It is
    // resolved with window.*c.group inside the loop.
    PresetGroupbox* TestDauberyDialog::*group;
    int groupKey;
    int disclosureKey;
    const char* title;  // null: no frame
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {"Colors", &TestDauberyDialog::colorsPresetGroup, PRco, FourCC("DSco"), nullptr,
       {{CObb, true}, {COcb, true}, {COsb, true}, {COwa, true}}},
      // Tone shares Colors' disclosure code, so the two share their state.
      {"Tone", &TestDauberyDialog::tonePresetGroup, PRto, FourCC("DSco"), nullptr,
       {{CObb, true}, {COcb, true}, {PSau, true}, {PSrc, true}, {PSgc, true}, {PSbc, true}}},
      {"Lighting", &TestDauberyDialog::lightingPresetGroup, PRli, FourCC("DSli"), "Lighting",
       {{Brgh, true}, {Shrp, true}, {Drct, false}, {INcl, false}, {Clr_, false}}},
      {"Vignette", &TestDauberyDialog::vignettePresetGroup, PRvi, FourCC("DSvi"), "Vignette",
       {{BKva, true}, {BKvs, false}, {BKvf, false}, {BKda, false}, {BKvc, false}}},
      // Texture is made before Thickness but sits below Zoom.
      {"Canvas", &TestDauberyDialog::canvasPresetGroup, PRca, FourCC("DSca"), nullptr,
       {{CVpa, true}, {CVcs, false}, {CVpt, false}, {CVct, false}, {CVpr, false}}},
  };
  TestDauberyDialog& window = Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PresetGroupbox* group = window.*c.group;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GroupKey(), c.groupKey);
    EXPECT_EQ(group->GroupName(), QString::fromLatin1(c.name));
    EXPECT_EQ(group->Disclosure()->Key(), c.disclosureKey);
    // A null title in the table stands for a group without a frame. Such a group still has a name,
    // but no title box at all.
    if (c.title == nullptr) {
      EXPECT_EQ(group->TitleBox(), nullptr);
    } else {
      ASSERT_NE(group->TitleBox(), nullptr);
      EXPECT_EQ(group->TitleBox()->title(), QString::fromLatin1(c.title));
    }

    // The disclosure keeps widgets and flags as two parallel lists, and the group has its own list
    // of controls. All three must agree with the table index by index.
    const QList<QWidget*>& widgets = group->Disclosure()->Widgets();
    const QList<bool>& flags = group->Disclosure()->ShownWhenClosed();
    // The sizes are asserted first, since the loop below indexes every list by the table's row.
    ASSERT_EQ(widgets.size(), int(c.rows.size()));
    ASSERT_EQ(flags.size(), int(c.rows.size()));
    ASSERT_EQ(group->Controls().size(), int(c.rows.size()));
    for (size_t i = 0; i < c.rows.size(); ++i) {
      SCOPED_TRACE(Text(c.rows[i].key));
      EXPECT_EQ(KeyOf(widgets[int(i)]), c.rows[i].key);
      EXPECT_EQ(flags[int(i)], c.rows[i].shownWhenClosed);
      EXPECT_EQ(KeyOf(group->Controls()[int(i)]), c.rows[i].key);
    }
  }
  // Direction and Angle stand side by side in one row without margins.
  ParameterControl* direction = ControlOf(window.lightingPresetGroup, Drct);
  ParameterControl* angle = ControlOf(window.lightingPresetGroup, INcl);
  QVBoxLayout* body = window.lightingPresetGroup->Disclosure()->Body();
  QHBoxLayout* row = nullptr;
  // Searches the body for the horizontal row that holds the direction dial. Items that are plain
  // widgets have no layout, and indexOf gives -1 for rows without the dial.
  for (int i = 0; i < body->count(); ++i) {
    auto* layout = qobject_cast<QHBoxLayout*>(body->itemAt(i)->layout());
    if (layout != nullptr && layout->indexOf(direction) >= 0) row = layout;
  }
  ASSERT_NE(row, nullptr);
  // The whole list is compared, so a third widget in the row or the opposite order fails too.
  EXPECT_EQ(WidgetsOf(row), (QList<QWidget*>{direction, angle}));
  // A default QMargins is zero on all four sides.
  EXPECT_EQ(row->contentsMargins(), QMargins());
}

TEST_F(DauberyDialogPaneTest, SlidersSpanTheirRegisteredRangesAndTheDialsTheirCircles) {
  struct Case {
    int key;
    int minimum;
    int maximum;
  };
  const Case sliders[] = {
      {CObb, -100, 100}, {COcb, -100, 100}, {COsb, -100, 100}, {COwa, -100, 100},
      {PSrc, 0, 100},    {PSgc, 0, 100},    {PSbc, 0, 100},    {Brgh, 0, 100},
      {Shrp, 0, 100},    {BKva, 0, 100},    {BKvs, -100, 100}, {BKvf, 0, 100},
      {BKda, 0, 100},    {CVpa, 0, 100},    {CVcs, 0, 100},    {DEs1, 0, 100},
      {DEs2, 0, 100},    {DEs3, 0, 100},
  };
  TestDauberyDialog& window = Build();
  for (const Case& c : sliders) {
    SCOPED_TRACE(Text(c.key));
    // A key may have more than one control: CObb and COcb have one in Colors and one in Tone. Each
    // of them has to span the range, so all values are fetched and not just one.
    const QList<QObject*> controls = window.parameterControls.values(c.key);
    // Without this, a key that has no control would run the loop zero times and pass.
    ASSERT_FALSE(controls.isEmpty());
    for (QObject* object : controls) {
      auto* slider = qobject_cast<SliderControl*>(object);
      ASSERT_NE(slider, nullptr);
      EXPECT_EQ(slider->Slider()->minimum(), c.minimum);
      EXPECT_EQ(slider->Slider()->maximum(), c.maximum);
      // The range is held in two places, the parameter table and the slider. Both are compared
      // with the expected numbers, so a change to one alone is caught.
      const auto registered = FilterParameterTable::Instance().Range(c.key);
      ASSERT_TRUE(registered.has_value());
      EXPECT_EQ(registered->minimum, c.minimum);
      EXPECT_EQ(registered->maximum, c.maximum);
    }
  }
  // The light's direction is a full circle, its angle a quarter dial.
  auto* direction = qobject_cast<RotationControl*>(window.parameterControls.value(Drct));
  auto* angle = qobject_cast<RotationControl*>(window.parameterControls.value(INcl));
  ASSERT_NE(direction, nullptr);
  ASSERT_NE(angle, nullptr);
  // The two dials share the RotationControl type, and the canvas inside tells them apart: an
  // InclinationCanvas marks the quarter dial.
  EXPECT_EQ(direction->findChild<InclinationCanvas*>(), nullptr);
  EXPECT_NE(direction->findChild<RotationCanvas*>(), nullptr);
  EXPECT_NE(angle->findChild<InclinationCanvas*>(), nullptr);
}

TEST_F(DauberyDialogPaneTest, BrightnessAndContrastReachTheSlidersOfBothColorsAndTone) {
  // A loaded value goes out on CurrentParametersChanged; a control's change
  // comes back through OnUIParameterChanged. Either way both groups follow.
  struct Road {
    // The lambdas in the table capture nothing, which is what lets them turn into plain function
    // pointers. They get the window as an argument instead.
    const char* name;
    void (*send)(TestDauberyDialog&, int key, int value);
  };
  const Road roads[] = {
      {"loaded", [](TestDauberyDialog& w, int key, int value) {
         emit w.CurrentParametersChanged(key, value);
       }},
      {"changed on Colors", [](TestDauberyDialog& w, int key, int value) {
         emit ControlOf(w.colorsPresetGroup, key)->ValueChanged(key, value);
       }},
      {"changed on Tone", [](TestDauberyDialog& w, int key, int value) {
         emit ControlOf(w.tonePresetGroup, key)->ValueChanged(key, value);
       }},
  };
  TestDauberyDialog& window = Build();
  // Grows by 7 before each send, giving 17, 24, 31, 38, 45 and 52. All are different and within
  // -100 to 100, so neither a stale value nor clamping can pass for the new one.
  int value = 10;
  for (const Road& road : roads) {
    for (int key : {CObb, COcb}) {
      SCOPED_TRACE(testing::Message() << road.name << " " << Text(key));
      value += 7;
      EXPECT_EQ(window.parameterControls.values(key).size(), 2);
      // Whichever road is taken, both sliders are read afterwards, including the one that sent the
      // change. It must not be thrown back to its former value.
      road.send(window, key, value);
      EXPECT_EQ(SliderValue(ControlOf(window.colorsPresetGroup, key)), value);
      EXPECT_EQ(SliderValue(ControlOf(window.tonePresetGroup, key)), value);
    }
  }
  // Every other key of the two groups has its one control.
  for (int key : {COsb, COwa, PSau, PSrc, PSgc, PSbc}) {
    SCOPED_TRACE(Text(key));
    EXPECT_EQ(window.parameterControls.values(key).size(), 1);
  }
}

TEST_F(DauberyDialogPaneTest, TheDebugControlsTakeTheirValuesAndAreNeverShown) {
  struct Case {
    int key;
    const char* label;
    QVariant value;
  };
  // The rows follow the order of the widgets in the group's layout, as row i is compared with
  // widget i below. The booleans include a false one, so a box that ignores its value and stays
  // checked is noticed.
  const Case cases[] = {
      {DEc1, "Scribble", false},       {DEc2, "Cross Hatch", true},     {DEc3, "Tone", true},
      {DEc4, "Edge", true},            {DEs1, "Debug Slider1", 11},     {DEs2, "Debug Slider2", 22},
      {DEs3, "Debug Slider3", 33},
  };
  TestDauberyDialog& window = Build();
  window.show();
  // In a window that was not shown, isVisible() is false for everything inside it. The window has
  // to be on screen for the checks on hidden controls to mean anything.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 2000));
  // Switching the medium shows and hides panels; the Debug group stays out.
  window.SetControlsValue(FiMO, FiIN);
  // Returns to FiOP, so the group has been through a change of medium in both directions before
  // its visibility is checked.
  window.SetControlsValue(FiMO, FiOP);

  ASSERT_NE(window.debugGroup, nullptr);
  EXPECT_EQ(window.debugGroup->title(), QStringLiteral("Debug"));
  EXPECT_FALSE(window.debugGroup->isVisible());
  const QList<QWidget*> inGroup = WidgetsOf(window.debugGroup->layout());
  ASSERT_EQ(inGroup.size(), int(std::size(cases)));
  for (int i = 0; i < inGroup.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    // One control per key, so the lookup on the next line is unambiguous.
    ASSERT_EQ(window.parameterControls.values(c.key).size(), 1);
    QObject* control = window.parameterControls.value(c.key);
    EXPECT_EQ(control, inGroup[i]);
    EXPECT_FALSE(inGroup[i]->isVisible());

    // The value goes out by the same signal as a loaded parameter. The controls take it although
    // they are hidden.
    emit window.CurrentParametersChanged(c.key, c.value);
    if (auto* slider = qobject_cast<SliderControl*>(control)) {
      EXPECT_EQ(slider->Label()->text(), QString::fromLatin1(c.label));
      EXPECT_EQ(slider->Value(), c.value.toInt());
    } else {
      // The check box is a child of the parameter control, not the control itself, while a slider
      // control is asked directly.
      auto* box = control->findChild<QCheckBox*>();
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), QString::fromLatin1(c.label));
      EXPECT_EQ(box->isChecked(), c.value.toBool());
    }
  }
}

TEST_F(DauberyDialogPaneTest, TheCanvasControlsAreTextureThicknessZoomAndTextureAgain) {
  TestDauberyDialog& window = Build();
  QVector<int> keys;
  for (QWidget* control : window.canvasControls) keys << KeyOf(control);
  // Texture stands at both ends of the list. Code that walks canvasControls reaches that control
  // twice, which does no harm as long as it sets a state and doesn't toggle it.
  EXPECT_EQ(keys, (QVector<int>{CVpt, CVpa, CVcs, CVpt}));
  ASSERT_EQ(window.canvasControls.size(), 4);
  // The two texture entries are the same widget, not two lists that would have to be kept in step.
  EXPECT_EQ(window.canvasControls[0], window.canvasControls[3]);
  for (QWidget* control : window.canvasControls)
    EXPECT_EQ(control, window.parameterControls.value(KeyOf(control)));

  // The texture list in screen order, each entry with its code.
  auto* list = window.canvasControls[0]->findChild<QComboBox*>();
  ASSERT_NE(list, nullptr);
  // Each pair is code and label. The list isn't ordered by code: CVp3 comes second and CVp1
  // fourth, so an entry has to be identified by its item data and not by its row.
  const std::pair<const char*, const char*> entries[] = {
      {"CVp0", "None"},
      {"CVp3", "Canvas, close weave"},
      {"CVpB", "Canvas, cloth"},
      {"CVp1", "Canvas, default"},
      {"CVp9", "Canvas, rough weave"},
      {"CVpG", "Paper, cold press"},
      {"CVp5", "Paper, rough"},
      {"CVpC", "Paper, hot press"},
      {"CVpF", "Paper, natural fiber"},
      {"CVp4", "Paper, parchment"},
      {"CVp7", "Paper, drawing paper"},
      {"CVpA", "Other, brick wall"},
      {"CVp8", "Other, cardboard"},
      {"CVpD", "Other, leather"},
      {"CVpE", "Other, wood"},
  };
  // Asserted before the loop, because the row number also indexes the expected entries.
  ASSERT_EQ(list->count(), int(std::size(entries)));
  for (int i = 0; i < list->count(); ++i) {
    SCOPED_TRACE(entries[i].second);
    EXPECT_EQ(list->itemText(i), QString::fromLatin1(entries[i].second));
    // The item data is the code as an integer. Compared as text, a mismatch prints both codes in
    // readable form.
    EXPECT_EQ(Text(list->itemData(i).toInt()), entries[i].first);
  }
}

TEST_F(DauberyDialogPaneTest, TheMaskControlsSignalsReachTheWindow) {
  TestDauberyDialog& window = Build();
  ASSERT_NE(window.maskPaintControl, nullptr);
  EXPECT_EQ(window.maskPaintControl->Keys(), (QVector<int>{PBco, PBm1, PBm2, PBm3}));
  EXPECT_EQ(window.parameterControls.value(PBco), window.maskPaintControl);

  // Its item lives in the preview scene and shows with the in-preview tool.
  QGraphicsItem* item = window.maskPaintControl->GraphicsItem();
  ASSERT_NE(item, nullptr);
  // Item and preview share one scene, so the mask is drawn over the picture rather than in a view
  // of its own.
  EXPECT_EQ(item->scene(), window.previewView->scene());
  EXPECT_FALSE(item->isVisible());
  window.setInPreviewTool();
  EXPECT_TRUE(item->isVisible());

  // The mask indicator's picture is given at once.
  QLabel* indicator = nullptr;
  // The one label in the title bar: not in the body, nor in a box's menus.
  for (QLabel* label : window.maskingRollUp->findChildren<QLabel*>())
    if (label->window() == window.maskingRollUp->window() &&
        !window.maskingRollUp->Body()->isAncestorOf(label))
      indicator = label;
  ASSERT_NE(indicator, nullptr);
  EXPECT_FALSE(indicator->pixmap(Qt::ReturnByValue).isNull());

  // A brush size change selects the in-preview tool.
  window.setZoomTool();
  // Starts from zoom, 2, so that reaching 1 can be put down to the signal. The in-preview tool was
  // already chosen earlier in this test and would hide a missing connection.
  ASSERT_EQ(window.toolMode, 2);
  emit window.maskPaintControl->SwitchToInpreviewControl();
  EXPECT_EQ(window.toolMode, 1);
}

TEST_F(DauberyDialogPaneTest, TheShowControlsWhenMaskingBoxIsMadeCheckedAndShownNowhere) {
  TestDauberyDialog& window = Build();
  window.show();
  // The wait matters for the visibility check below: before the window is on screen the box would
  // count as not visible in any case.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 2000));
  CheckboxControl* box = window.activateLayerCheckbox;
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Keys(), QVector<int>{BEla});
  EXPECT_TRUE(window.activateLayerTab);
  ASSERT_NE(box->findChild<QCheckBox*>(), nullptr);
  EXPECT_TRUE(box->findChild<QCheckBox*>()->isChecked());
  // The box exists and holds a state without being on screen; together with the ancestry check
  // this shows that it isn't merely scrolled or rolled out of sight in the settings pane.
  EXPECT_FALSE(box->isVisible());
  EXPECT_FALSE(window.settingsPane->isAncestorOf(box));
  // Not a control of the window: its key is not the window's to change.
  EXPECT_FALSE(window.parameterControls.contains(BEla));
}

TEST_F(DauberyDialogPaneTest, ThePresetGroupsChangesAndUndoStepsReachTheWindow) {
  TestDauberyDialog& window = Build();
  int value = 3;
  for (PresetGroupbox* group :
       {window.colorsPresetGroup, window.tonePresetGroup, window.lightingPresetGroup,
        window.vignettePresetGroup, window.canvasPresetGroup}) {
    SCOPED_TRACE(group->GroupName().toStdString());
    const int key = group->Controls().first()->Keys().first();
    // The value rises for every group, from 4 for Colors to 8 for Canvas. Colors and Tone both
    // begin with CObb, so Tone's 5 can't be mistaken for the 4 that Colors left behind.
    emit group->ValueChanged(key, ++value);
    EXPECT_EQ(Parameters().value(key).toInt(), value);

    // Counted after the value change, so a step that ValueChanged might add isn't credited to
    // AddUndoStep.
    const int steps = window.undoSteps.size();
    emit group->AddUndoStep();
    EXPECT_EQ(window.undoSteps.size(), steps + 1);
  }
}

TEST_F(DauberyDialogPaneTest, TheCanvasSwitchSitsInTheCanvasTitleBarInTheStoredState) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    {
      QSettings settings;
      // The setting says "disable", so an enabled canvas is stored as false. It is written before
      // the build, which reads it once for the new window.
      WriteSetting(settings, SharedSettings::kDisableCanvas, !on);
    }
    TestDauberyDialog& window = Build();
    auto* button =
        window.canvasRollUp->findChild<QToolButton*>(QStringLiteral("RollUpOnOffButton"));
    ASSERT_NE(button, nullptr);
    // In the title bar, not in the body that rolls up.
    EXPECT_FALSE(window.canvasRollUp->Body()->isAncestorOf(button));
    EXPECT_TRUE(button->isCheckable());
    // The button shows the enabled state, the reverse of what is stored: with false in the
    // settings it is checked.
    EXPECT_EQ(button->isChecked(), on);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Completely disable the canvas from all settings "
                                                "(can be re-enabled later)"));
    EXPECT_FALSE(button->icon().isNull());
    // The build ends with the controls in that state.
    EXPECT_EQ(window.canvasPresetGroup->isEnabled(), on);
    for (QWidget* control : window.canvasControls) EXPECT_EQ(control->isEnabled(), on);
  }
}

TEST_F(DauberyDialogPaneTest, PaneTextIsNinePointAndGroupTitlesTenAndAHalf) {
  // With the program's own style sheet over the window's.
  qApp->setStyleSheet(LoadApplicationStyleSheet());
  // The guard also runs when an ASSERT leaves the test early. The style sheet belongs to the
  // application and would otherwise carry over to later tests.
  const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
  TestDauberyDialog& window = Build();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 2000));

  auto pointSize = [](QWidget* widget) {
    // Style sheet fonts are applied when a widget is polished, which may not have happened yet for
    // a widget that hasn't been shown. Reading the font first could give the default size.
    widget->ensurePolished();
    return widget->font().pointSizeF();
  };
  for (PresetGroupbox* group : {window.lightingPresetGroup, window.vignettePresetGroup}) {
    SCOPED_TRACE(group->GroupName().toStdString());
    ASSERT_NE(group->TitleBox(), nullptr);
    // 10.5 is exact in binary, so a plain equality check is enough. A font given in pixels would
    // report -1 here and fail.
    EXPECT_EQ(pointSize(group->TitleBox()), 10.5);
  }
  EXPECT_EQ(pointSize(window.debugGroup), 10.5);

  auto* brightness = qobject_cast<SliderControl*>(ControlOf(window.colorsPresetGroup, CObb));
  ASSERT_NE(brightness, nullptr);
  EXPECT_EQ(pointSize(brightness->Label()), 9);
  auto* highlight = qobject_cast<SliderControl*>(ControlOf(window.lightingPresetGroup, Brgh));
  ASSERT_NE(highlight, nullptr);
  EXPECT_EQ(pointSize(highlight->Label()), 9);
  // value(0) gives null for an empty list where an index would be out of range, so the assertion
  // below can report it.
  auto* texture = window.canvasControls.value(0);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(pointSize(texture->findChild<QComboBox*>()), 9);
  // The preset label is optional, so its size is checked if the group has one and its absence is
  // no failure.
  if (QLabel* label = window.colorsPresetGroup->PresetLabel()) {
    EXPECT_EQ(pointSize(label), 9);
  }
}

}  // namespace
