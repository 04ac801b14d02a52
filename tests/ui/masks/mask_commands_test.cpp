// The effect values of the areas, the mask tool's keys, the area commands
// and mask texts from outside that make no sense.
#include <QComboBox>
#include <QGraphicsItem>
#include <QKeyEvent>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTextEdit>

#include "mask_control_fixture.h"
#include "masks/mask_layer_set.h"
#include "params/parameter_map.h"
#include "params/parameter_schema.h"
#include "ui/controls/slider_edit_box.h"
#include "ui/presets/disclosure_layout.h"

namespace {

using MaskCommandsTest = MaskControlTest;

// Gives area i the BEsi value 10 * (i + 1), so SetText(3, 0) holds 10, 20 and 30 and a single
// number tells which area a slider or a moved area belongs to. currentLayer is assigned after the
// additions so that the caller's index is the one written out.
QString SetText(int count, int current) {
  MaskLayerSet set;
  for (int i = 0; i < count; ++i) set.AddLayer({{Code::BEsi, QString::number(10 * (i + 1))}});
  set.currentLayer = current;
  return set.ToText();
}

// Counts value events since the log was last cleared; undo steps are left to UndoCount. The tests
// below expect 4 of them for one emission of the mask.
int ValueCount(const FakeFilterWindow& window) {
  int count = 0;
  for (const FakeFilterWindow::Event& event : window.Events())
    if (event.kind == FakeFilterWindow::Event::kValueChanged) ++count;
  return count;
}

// Returns null both for a key the box does not hold and for a control that is no IntSliderControl,
// such as the BEbs list. Callers use the result unchecked, so pass only slider keys that
// MakeControl adds.
IntSliderControl* Slider(PresetGroupbox* box, int key) {
  for (ParameterControl* control : box->Controls())
    if (control->Key() == key) return qobject_cast<IntSliderControl*>(control);
  return nullptr;
}

// A reference to the live map, not a copy: the remove() in the next test changes what the filter
// itself holds.
ParameterMap& Filter() { return GeneralFilter::Instance()->CurrentParameters(); }

// An empty area takes the value but renders nothing; a painted one, or
// area 0 standing for the host's selection, renders at once.
TEST_F(MaskCommandsTest, AnEffectSliderOnAnEmptyAreaOnlyShowsTheHint) {
  const struct {
    const char* what;
    bool selection;
    QString strokes;
    bool renders;
  } cases[] = {
      {"empty area", false, "0", false},
      {"empty area 0 with a host selection", true, "0", true},
      {"painted area", false, StrokeText({{0.5, 0.5}}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the control exists and the texts are loaded, so the whole case runs under one
    // selection state.
    host_.selection = c.selection;
    InPreviewPaintControl* control = MakeControl();
    ShowAt(1.0);
    Load(SetText(1, 0), c.strokes, "-1", "-1");
    // The filter outlives each case, so the flag is removed first; otherwise one left by the case
    // before could pass for this one's result.
    Filter().remove(Code::SEmo);
    window_.ClearEvents();
    SliderEditBox* edit = Slider(boxes_[Code::FiOP], Code::BEsi)->EditBox();
    // The text alone changes nothing that is checked here; CommitText hands it on as a typed
    // entry. -25 lies within the slider's -100 to 100, so the same number is expected back.
    edit->setText("-25");
    edit->CommitText();
    // The value has to reach both the area's own parameters and the filter's current ones, whether
    // or not anything renders.
    EXPECT_EQ(control->EffectValue(Code::BEsi).toInt(), -25);
    EXPECT_EQ(GetIntParameter(Filter(), Code::BEsi), -25);
    EXPECT_EQ(ValueCount(window_), c.renders ? 4 : 0);
    EXPECT_EQ(UndoCount(), 1) << "the slider's own step";
    EXPECT_EQ(GetBoolParameter(Filter(), Code::SEmo), !c.renders);
    if (!c.renders) {
      // Test time moves only by this call. HintPhase rests at 1.0 once the hint is over, so a
      // value still below 0.99 after a second means that it is running.
      clock_.Advance(1000);
      EXPECT_LT(control->HintPhase(), 0.99) << "the hint shows";
    }
    // Each case builds its own control, so this one is taken out of the scene and deleted by hand.
    // Clearing control_ keeps TearDown from deleting it twice, and clearing boxes_ drops only the
    // pointers: made_ still holds the boxes for TearDown.
    scene_.removeItem(control->GraphicsItem());
    delete control;
    control_ = nullptr;
    boxes_.clear();
  }
}

TEST_F(MaskCommandsTest, SelectingAnAreaShowsItsValues) {
  InPreviewPaintControl* control = MakeControl();
  Load(SetText(3, 0), StrokeText({{0.1, 0.1}}), StrokeText({{0.5, 0.5}}), StrokeText({{0.9, 0.9}}));
  // The order starts away from the loaded area 0, so each of the three selections is a real
  // change: 30, then 10, then 20.
  for (int area : {2, 0, 1}) {
    control->SelectLayer(area);
    EXPECT_EQ(Slider(boxes_[Code::FiOP], Code::BEsi)->Value(), 10 * (area + 1));
    EXPECT_EQ(GetIntParameter(Filter(), Code::BEsi), 10 * (area + 1));
  }
  // The log was not cleared after Load, so the zero covers loading as well as the three
  // selections: showing an area's values must not look like an edit.
  EXPECT_EQ(ValueCount(window_), 0);
}

TEST_F(MaskCommandsTest, OneBoxOpeningMarksAllTenOpen) {
  MakeControl(true);
  for (bool state : {true, false}) {
    // Closed again before each signal, so the second round cannot pass on flags left open by the
    // first. The signal is emitted by hand with true and false, and both must open the boxes: its
    // argument does not decide the outcome.
    for (PresetGroupbox* box : boxes_) box->Disclosure()->SetOpenFlag(false);
    emit boxes_[Code::FiWA]->disclosureClicked(state);
    for (PresetGroupbox* box : boxes_) EXPECT_TRUE(box->Disclosure()->IsOpen());
  }
}

// ---- Keys -------------------------------------------------------------------

struct Key {
  // One key event as Qt delivers it; repeat marks those the system generates while a key is held
  // down.
  QEvent::Type type;
  int key;
  bool repeat;
};
constexpr Key Press(int key, bool repeat = false) { return {QEvent::KeyPress, key, repeat}; }
constexpr Key Release(int key, bool repeat = false) { return {QEvent::KeyRelease, key, repeat}; }

// A tap and a hold differ by the auto-repeat events between press and release, not by time: the
// clock is never advanced here. E, release leaves erasing on; E, repeated E, release turns it off
// again at the real release, while a release flagged as repeat ends nothing.
TEST_F(MaskCommandsTest, TheToolKeys) {
  struct Case {
    const char* what;
    // keys and consumed run in parallel and need the same length, as the loop indexes consumed by
    // the key's position. erasing and overlay describe the state after the last key only.
    std::vector<Key> keys;
    std::vector<bool> consumed;
    bool erasing;
    bool overlay;
  };
  const Case cases[] = {
      // Erasing shows the areas, and going back to adding hides them again.
      {"E tapped erases until B", {Press(Qt::Key_E), Release(Qt::Key_E)}, {true, true}, true, true},
      {"E tapped then B", {Press(Qt::Key_E), Release(Qt::Key_E), Press(Qt::Key_B)},
       {true, true, true}, false, false},
      {"E while erasing passes on", {Press(Qt::Key_E), Release(Qt::Key_E), Press(Qt::Key_E)},
       {true, true, false}, true, true},
      {"E held erases until its release",
       {Press(Qt::Key_E), Press(Qt::Key_E, true), Release(Qt::Key_E, true), Press(Qt::Key_E, true),
        Release(Qt::Key_E)},
       {true, true, true, true, true}, false, false},
      {"M tapped shows the overlay", {Press(Qt::Key_M), Release(Qt::Key_M)}, {true, true}, false,
       true},
      {"O tapped twice hides it again",
       {Press(Qt::Key_O), Release(Qt::Key_O), Press(Qt::Key_O), Release(Qt::Key_O)},
       {true, true, true, true}, false, false},
      {"M held shows it until the release",
       {Press(Qt::Key_M), Press(Qt::Key_M, true), Release(Qt::Key_M, true), Release(Qt::Key_M)},
       {true, true, true, true}, false, false},
      {"an overlay shown before erasing stays after B",
       {Press(Qt::Key_M), Release(Qt::Key_M), Press(Qt::Key_E), Release(Qt::Key_E),
        Press(Qt::Key_B)},
       {true, true, true, true, true}, false, true},
      {"another letter passes on", {Press(Qt::Key_X), Release(Qt::Key_X)}, {false, false}, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InPreviewPaintControl* control = MakeControl();
    ShowAt(1.0);
    Load(SetText(1, 0), StrokeText({{0.5, 0.5}}), "-1", "-1");
    // A plain widget stands for whatever has the focus. It must not be a text field, for which the
    // filter lets keys through.
    QWidget target;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      QKeyEvent event(c.keys[i].type, c.keys[i].key, Qt::NoModifier, QString(), c.keys[i].repeat);
      // The filter is called directly, so its return value can be read: true swallows the key,
      // false passes it on to the widget.
      EXPECT_EQ(control->eventFilter(&target, &event), c.consumed[i]) << "key " << i;
    }
    EXPECT_EQ(control->IsEraseMode(), c.erasing);
    EXPECT_EQ(control->EraseButton()->isChecked(), c.erasing);
    EXPECT_EQ(control->IsMaskOverlayVisible(), c.overlay);
    scene_.removeItem(control->GraphicsItem());
    delete control;
    control_ = nullptr;
    boxes_.clear();
  }
}

// R resets at every auto-repeat, one undo step each; the brackets store
// what the slider holds; the digits set the amount.
TEST_F(MaskCommandsTest, ResetBracketsAndDigits) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  QWidget target;
  // Sends presses only, without a release, so the keys in this test must act on the press itself.
  const auto send = [&](int key, bool repeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), repeat);
    return control->eventFilter(&target, &event);
  };
  Load(SetText(3, 2), StrokeText({{0.1, 0.1}}), StrokeText({{0.5, 0.5}}), StrokeText({{0.9, 0.9}}));
  window_.ClearEvents();
  EXPECT_TRUE(send(Qt::Key_R));
  EXPECT_TRUE(send(Qt::Key_R, true));
  EXPECT_TRUE(send(Qt::Key_R, true));
  // The second and third reset find a set that is already reset and still record a step each.
  EXPECT_EQ(UndoCount(), 3);
  EXPECT_EQ(control->MaskLayers().layerCount, 1);
  EXPECT_EQ(control->MaskLayers().currentLayer, 0);

  QSettings settings;
  const QString sizeKey = "FilterDialog/Brush Control (1346532201)";
  const struct {
    // The first two rows sit at the ends of the range, 100 and 4, where a bracket leaves the size
    // alone; the other two move 40 by one either way.
    int start, key, size;
  } brackets[] = {{100, Qt::Key_BracketRight, 100}, {4, Qt::Key_BracketLeft, 4},
                  {40, Qt::Key_BracketRight, 41}, {40, Qt::Key_BracketLeft, 39}};
  for (const auto& b : brackets) {
    control->SetBrushSize(b.start);
    EXPECT_TRUE(send(b.key));
    EXPECT_EQ(control->BrushSize(), b.size);
    EXPECT_EQ(control->SizeSlider()->Value(), b.size);
    // Read through a second QSettings object, which sees the control's writes within the same
    // process. The size is expected there at the limits too, where the key changed nothing.
    EXPECT_EQ(settings.value(sizeKey).toInt(), b.size);
  }

  const struct {
    // A digit stands for ten times its value, so 5 gives 50, except that 0 gives the full 100.
    int key, amount;
  } digits[] = {{Qt::Key_0, 100}, {Qt::Key_5, 50}, {Qt::Key_1, 10}};
  for (const auto& d : digits) {
    EXPECT_TRUE(send(d.key));
    EXPECT_EQ(control->BrushAmount(), d.amount);
    EXPECT_EQ(control->AmountSlider()->Value(), d.amount);
  }
  QSpinBox spin;
  QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier);
  // A spin box needs its digits for typing, so the key passes through. The amount stays at the 10
  // left by the last row above; a 7 acted upon would have made it 70.
  EXPECT_FALSE(control->eventFilter(&spin, &seven));
  EXPECT_EQ(control->BrushAmount(), 10);
}

TEST_F(MaskCommandsTest, KeysAreLeftAloneInTextFieldsWhilePaintingAndWhileHidden) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  Load(SetText(1, 0), "0", "-1", "-1");
  QLineEdit line;
  QTextEdit text;
  QComboBox combo;
  for (QWidget* field : {static_cast<QWidget*>(&line), static_cast<QWidget*>(&text),
                         static_cast<QWidget*>(&combo)}) {
    // E would switch to erasing if it were handled, which makes the mode check after the loop a
    // second witness besides the return value.
    QKeyEvent e(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier);
    EXPECT_FALSE(control->eventFilter(field, &e));
  }
  EXPECT_FALSE(control->IsEraseMode());

  QWidget target;
  control->GraphicsItem()->setVisible(false);
  QKeyEvent e(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier);
  EXPECT_FALSE(control->eventFilter(&target, &e));
  // Shown again before the press, as a hidden item gets no mouse events and painting would never
  // start.
  control->GraphicsItem()->setVisible(true);

  QTest::mousePress(view_.viewport(), Qt::LeftButton, {}, ViewPoint(QPointF(320, 240)));
  // An assertion, since the next check means something only while a stroke is in progress. The
  // unpainted area has no marker for the press to hit.
  ASSERT_TRUE(control->IsPainting());
  EXPECT_FALSE(control->eventFilter(&target, &e));
  QTest::mouseRelease(view_.viewport(), Qt::LeftButton, {}, ViewPoint(QPointF(320, 240)));
  // The E refused during the stroke is not caught up on after the release either.
  EXPECT_FALSE(control->IsEraseMode());
}

// ---- Commands ---------------------------------------------------------------

TEST_F(MaskCommandsTest, ResetClearAndMove) {
  InPreviewPaintControl* control = MakeControl();
  const QString strokes[] = {StrokeText({{0.1, 0.1}}), StrokeText({{0.5, 0.5}}),
                             StrokeText({{0.9, 0.9}})};
  // A reference into the control, so the checks after each command read its current state, not a
  // snapshot.
  const MaskLayerSet& set = control->MaskLayers();

  Load(SetText(3, 0), strokes[0], strokes[1], strokes[2]);
  window_.ClearEvents();
  control->moveLayers(0, 1);  // the list's newest-first rows: areas 2 and 1
  // Area 2 went down to place 1 and area 1 up to 2. The effect values travel with the strokes,
  // hence 30 at place 1, and the selection, loaded as 0, now follows the moved area.
  EXPECT_EQ(set.masks[1]->ToText(), strokes[2]);
  EXPECT_EQ(set.masks[2]->ToText(), strokes[1]);
  EXPECT_EQ(set.parameters[1]->values.value(Code::BEsi).toInt(), 30);
  EXPECT_EQ(set.currentLayer, 1);
  EXPECT_EQ(ValueCount(window_), 4);
  EXPECT_EQ(UndoCount(), 0);

  window_.ClearEvents();
  // Works on area 1, current since the move, which is why the emptied text appears under PBm2.
  control->ClearCurrentMask();
  EXPECT_TRUE(set.masks[1]->strokes.empty());
  EXPECT_EQ(LastValue(Code::PBm2), "0");
  EXPECT_EQ(UndoCount(), 1);

  window_.ClearEvents();
  control->Reset();
  EXPECT_EQ(set.layerCount, 1);
  EXPECT_EQ(set.currentLayer, 0);
  EXPECT_TRUE(set.masks[0]->strokes.empty());
  EXPECT_EQ(UndoCount(), 1);

  window_.ClearEvents();
  control->moveLayers(0, 1);
  EXPECT_EQ(ValueCount(window_), 4) << "one area: only emits";
  EXPECT_EQ(UndoCount(), 0);
}

// Texts from a file or another program: every one returns at once and
// leaves a set the overlay can draw.
TEST_F(MaskCommandsTest, NonsenseMaskTextsLeaveAConsistentSet) {
  InPreviewPaintControl* control = MakeControl();
  ShowAt(1.0);
  QString huge = "1 0.4 0.5 1 400000";
  huge.reserve(3 * 1024 * 1024);
  // A pair takes 8 or 9 characters, so 3 MB hold roughly 353,000 of them, fewer than the 400000
  // declared: the text also ends before its own count does.
  for (int i = 0; huge.size() < 3 * 1024 * 1024; ++i) huge += QStringLiteral(" 0.%1 0.5").arg(i % 97);
  const struct {
    const char* what;
    int key;
    QString text;
  } cases[] = {
      {"a stroke count of 2^31", Code::PBm1, "2147483648 0.4 0.5 1 1 0.5 0.5"},
      {"a point count of 2^31", Code::PBm1, "1 0.4 0.5 1 2147483648 0.5 0.5"},
      {"nan and inf", Code::PBm1, "1 nan inf -inf 2 nan 0.5 inf 0.5"},
      {"3 MB of points", Code::PBm1, huge},
      {"-1 everywhere", Code::PBco, "-1"},
      {"-1 for an area", Code::PBm2, "-1"},
      {"seven areas declared", Code::PBco, "7 6 1 1111847785 1 5"},
      {"a current area beyond them", Code::PBco, "2 9"},
      {"no number at all", Code::PBm3, "x y z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One control takes all the texts in turn, so each lands on whatever set the earlier ones
    // left, not on a fresh one.
    window_.SetParameter(c.key, c.text);
    const MaskLayerSet& set = control->MaskLayers();
    EXPECT_GE(set.layerCount, 0);
    EXPECT_LE(set.layerCount, 3);
    // With no area the only index allowed from above is 0, hence the max: a count of 0 still
    // admits 0, a count of 2 admits 0 and 1.
    EXPECT_LT(set.currentLayer, std::max<int>(1, set.layerCount));
    // Runs the redraws that were put off, then paints once. No pixel is checked; the point is that
    // both come back.
    clock_.Advance(1000);
    Grab();
  }
}

}  // namespace
