// The masked areas: New Area and Delete Area from the states a setting can
// bring, the texts they emit or write, their undo steps and the buttons'
// states; the mask texts as they arrive; the markers' place.
#include <QPushButton>
#include <functional>

#include "mask_control_fixture.h"
#include "masks/mask_layer_set.h"
#include "params/parameter_schema.h"

namespace {

using MaskAreasTest = MaskControlTest;

// The set text of `count` areas, `current` the current one.
QString SetText(int count, int current) {
  // Area i gets the size 10 * (i + 1), so three areas carry 10, 20 and 30 and their parameters can
  // be told apart.
  MaskLayerSet set;
  for (int i = 0; i < count; ++i) set.AddLayer({{Code::BEsi, QString::number(10 * (i + 1))}});
  set.currentLayer = current;
  return set.ToText();
}

// Three different points, so that a slot's text shows which area has ended up in it.
const QString kA = StrokeText({{0.2, 0.2}});
const QString kB = StrokeText({{0.5, 0.5}});
const QString kC = StrokeText({{0.8, 0.7}});

// Reads the filter's own parameters, where New leaves its result without the window's log showing
// it.
QString FilterText(int key) {
  return GetStringParameter(GeneralFilter::Instance()->CurrentParameters(), key);
}

// Each case builds a control, loads a setting, runs one command and then compares the areas in
// memory, the log, the filter's parameters where New wrote them, and all three slots.
TEST_F(MaskAreasTest, NewAndDeleteFromEachStartingState) {
  enum Command { kNew, kDelete };
  struct Case {
    const char* what;
    bool selection;
    QString set, m1, m2, m3;
    Command command;
    // The current area counts from 0: count 3 with current 2 means that the third of three is
    // chosen.
    int count, current;
    QStringList emitted;  // the window's log after the command
    // Written straight into the filter's parameters (New writes, emits not).
    QString written[2];   // PBco's area count token, the chosen area's text
    QString firstStroke[3];  // each slot's text afterwards
  };
  // In the area texts "0" is an area without strokes and "-1" an absent one. New takes an empty
  // area before it adds another, except that under a host selection the unpainted area 0 counts as
  // used: there New turns the absent area 1 from "-1" into "0".
  const Case cases[] = {
      {"two painted, the third empty: New makes the third current", false, SetText(3, 0), kA, kB,
       "0", kNew, 3, 2, {"undo"}, {"3", "0"}, {kA, kB, "0"}},
      {"three painted: New changes nothing but still records a step", false, SetText(3, 1), kA,
       kB, kC, kNew, 3, 1, {"undo"}, {"3", kB}, {kA, kB, kC}},
      {"a host selection with only area 0: New adds area 1", true, SetText(1, 0), "0", "-1",
       "-1", kNew, 2, 1, {"undo"}, {"2", "0"}, {"0", "0", "-1"}},
      {"deleting the middle of three moves the third down", false, SetText(3, 1), kA, kB, kC,
       kDelete, 2, 1, {"value PBco", "value PBm1 " + kA, "value PBm2 " + kC, "value PBm3 -1", "undo"},
       {}, {kA, kC, "-1"}},
      {"deleting the last of three makes the second current", false, SetText(3, 2), kA, kB, kC,
       kDelete, 2, 1, {"value PBco", "value PBm1 " + kA, "value PBm2 " + kB, "value PBm3 -1", "undo"},
       {}, {kA, kB, "-1"}},
      {"Delete on the only area empties it", false, SetText(1, 0), kA, "-1", "-1", kDelete, 1, 0,
       {"value PBco", "value PBm1 0", "value PBm2 -1", "value PBm3 -1", "undo"}, {}, {"0", "-1", "-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set for every case, since the host is shared by the whole loop and would keep the value of
    // the case before.
    host_.selection = c.selection;
    InPreviewPaintControl* control = MakeControl();
    Load(c.set, c.m1, c.m2, c.m3);
    // Drops whatever the loading logged, so that the log holds the command's events alone.
    window_.ClearEvents();
    if (c.command == kNew)
      control->NewLayerMask();
    else
      control->DeleteLayerMask();
    EXPECT_EQ(control->MaskLayers().layerCount, c.count);
    EXPECT_EQ(control->MaskLayers().currentLayer, c.current);
    QStringList log = TakeLog();
    // PBco's text carries every area's parameters: its count is enough here.
    for (QString& line : log)
      if (line.startsWith(QString("value %1 ").arg(Code::PBco))) line = "value PBco";
    QStringList expected = c.emitted;
    // The table names the keys for the reader, while the log carries their numbers. PBco needs no
    // replacing, as its lines were shortened to the name above.
    for (QString& line : expected) {
      line.replace("PBm1", QString::number(Code::PBm1));
      line.replace("PBm2", QString::number(Code::PBm2));
      line.replace("PBm3", QString::number(Code::PBm3));
    }
    EXPECT_EQ(log, expected);
    // Only the New cases fill this in; Delete's texts are checked through the log. The first token
    // of PBco's text is the area count, and the current index picks the key: current 1 reads PBm2.
    if (!c.written[0].isEmpty()) {
      const int areaKeys[] = {Code::PBm1, Code::PBm2, Code::PBm3};
      EXPECT_EQ(FilterText(Code::PBco).section(' ', 0, 0), c.written[0]);
      EXPECT_EQ(FilterText(areaKeys[c.current]), c.written[1]);
    }
    // Slots beyond the count are compared too, so a deleted area must leave "-1" behind and not
    // its old strokes.
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(control->MaskLayers().masks[size_t(i)]->ToText(), c.firstStroke[i]) << "slot " << i;
    // The item leaves the scene before its control is deleted, and the fixture's pointers are
    // cleared so that the next case starts without those of this one.
    scene_.removeItem(control->GraphicsItem());
    delete control;
    control_ = nullptr;
    boxes_.clear();
  }
}

// A setting whose only area is absent: Delete keeps it absent.
TEST_F(MaskAreasTest, DeleteOnAnAbsentOnlyAreaEmitsItsAbsence) {
  InPreviewPaintControl* control = MakeControl();
  Load(SetText(1, 0), "-1", "-1", "-1");
  // PBco is sent once more after the area texts, so that Delete meets a set with one area whose
  // own text is absent; the assertion below makes sure of that state.
  window_.SetParameter(Code::PBco, SetText(1, 0));
  ASSERT_EQ(control->MaskLayers().layerCount, 1);
  window_.ClearEvents();
  control->DeleteLayerMask();
  // A painted only area would become "0" here; an absent one stays "-1". Either way one undo step
  // is recorded.
  EXPECT_EQ(LastValue(Code::PBm1), "-1");
  EXPECT_EQ(UndoCount(), 1);
}

TEST_F(MaskAreasTest, WithoutAnyAreaDeleteDoesNothingAndNewGivesEveryKeyZero) {
  InPreviewPaintControl* control = MakeControl();
  // With every area absent the set is empty and there is no current mask, so callers of
  // CurrentBrushMask have to expect null.
  Load("0", "-1", "-1", "-1");
  ASSERT_EQ(control->MaskLayers().layerCount, 0);
  EXPECT_EQ(control->CurrentBrushMask(), nullptr);
  window_.ClearEvents();
  control->DeleteLayerMask();
  // Not even an undo step is recorded, unlike New with three painted areas, which changes nothing
  // and still records one.
  EXPECT_TRUE(TakeLog().isEmpty());
  EXPECT_EQ(control->MaskLayers().layerCount, 0);

  control->NewLayerMask();
  ASSERT_EQ(control->MaskLayers().layerCount, 1);
  EXPECT_EQ(control->MaskLayers().currentLayer, 0);
  // The values are the text "0", not numbers, for each of the effect keys.
  for (int key : control->EffectKeys()) EXPECT_EQ(control->EffectValue(key), QVariant("0"));
  EXPECT_EQ(TakeLog(), QStringList{"undo"});
}

TEST_F(MaskAreasTest, TheButtonsFollowTheAreasInUse) {
  struct Case {
    const char* what;
    bool selection;
    QString set, m1, m2, m3;
    bool newEnabled, deleteEnabled;
  };
  // New is off once all three areas are in use, and under a selection area 0 is in use even
  // unpainted: "0", kB, kC turns it off just as three painted areas do. Delete is off only for the
  // default area, which has nothing to remove.
  const Case cases[] = {
      {"the default area", false, DefaultPaintingControlText(), "0", "-1", "-1", true, false},
      {"one painted", false, SetText(1, 0), kA, "-1", "-1", true, true},
      {"three painted", false, SetText(3, 0), kA, kB, kC, false, true},
      {"selection, area 0 unpainted, 1 and 2 painted", true, SetText(3, 0), "0", kB, kC, false,
       true},
      {"selection, area 0 unpainted, 1 painted", true, SetText(2, 0), "0", kB, "-1", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host_.selection = c.selection;
    InPreviewPaintControl* control = MakeControl();
    Load(c.set, c.m1, c.m2, c.m3);
    EXPECT_EQ(control->NewAreaButton()->isEnabled(), c.newEnabled);
    EXPECT_EQ(control->DeleteAreaButton()->isEnabled(), c.deleteEnabled);
    scene_.removeItem(control->GraphicsItem());
    delete control;
    control_ = nullptr;
    boxes_.clear();
  }
}

// The texts as a preset, an undo step or another image bring them, in the
// window's order: PBco, then the three areas.
TEST_F(MaskAreasTest, MaskTextsSetTheAreas) {
  InPreviewPaintControl* control = MakeControl();
  // A reference to the control's own set, so it shows the state after each later text without
  // being fetched again.
  const MaskLayerSet& set = control->MaskLayers();

  Load("0", "0", "-1", "-1");
  EXPECT_EQ(set.layerCount, 1) << "one default area";
  EXPECT_EQ(set.currentLayer, 0);

  Load(SetText(3, 0), kA, kB, kC);
  ASSERT_EQ(set.layerCount, 3);
  // The count follows the text that has just arrived: an absent PBm2 cuts it to 1, and a painted
  // PBm3 raises it to 3 although PBm2 was not sent again.
  window_.SetParameter(Code::PBm2, "-1");
  EXPECT_EQ(set.layerCount, 1);
  window_.SetParameter(Code::PBm3, kC);
  EXPECT_EQ(set.layerCount, 3);

  Load("0", "-1", "-1", "-1");
  EXPECT_EQ(set.layerCount, 0) << "stand-alone: no area";
  EXPECT_EQ(set.currentLayer, -1);
  // Texts coming in are taken over silently; the control must not send values or undo steps back
  // for them.
  EXPECT_TRUE(window_.Events().isEmpty()) << window_.Log().join(", ").toStdString();
}

TEST_F(MaskAreasTest, MarkersSitAtTheFirstPointAtEveryZoom) {
  InPreviewPaintControl* control = MakeControl();
  // The second point shows that only the first one places the marker. The position is in picture
  // pixels: 0.5 of 640x480 is 320, 240 at every zoom.
  Load(SetText(2, 0), StrokeText({{0.5, 0.5}, {0.9, 0.9}}), "0", "-1");
  for (double zoom : {0.25, 0.5, 1.0, 2.0, 4.0}) {
    SCOPED_TRACE(zoom);
    ShowAt(zoom);
    control->RebuildBufferAndBrush(true);
    const QPointF m = control->AreaMarkerPosition(0, float(zoom));
    // One view pixel covers 1 / zoom picture pixels when zoomed out, so the tolerance grows there:
    // 5 at zoom 0.25, but 2 from zoom 1 upwards.
    EXPECT_NEAR(m.x(), 320, 1 / std::min(zoom, 1.0) + 1);
    EXPECT_NEAR(m.y(), 240, 1 / std::min(zoom, 1.0) + 1);
    // An area without strokes sits at the origin stand-alone.
    EXPECT_EQ(control->AreaMarkerPosition(1, float(zoom)), QPointF(0, 0));
  }
  host_.selection = true;
  host_.maskBounds = Rect(100, 50, 301, 250);
  // Under a selection an area without strokes sits in the middle of the mask bounds, whose right
  // and bottom edges are exclusive: (100 + 300) / 2 = 200 and (50 + 249) / 2 = 149, rounded down.
  EXPECT_EQ(control->AreaMarkerPosition(1, 1), QPointF(200, 149));
}

TEST_F(MaskAreasTest, MarkersFitOnlyAbove150ViewPixelsBothWays) {
  InPreviewPaintControl* control = MakeControl();
  // The height of 480 is the shorter side and decides. Exactly 150 view pixels do not fit yet,
  // while 151 do; the added 0.001 keeps rounding from pulling that case below 151. Zoom 0.25 gives
  // 120 pixels and 0.5 gives 240.
  const struct {
    double zoom;
    bool fit;
  } cases[] = {{0.25, false}, {150.0 / 480, false}, {151.0 / 480 + 0.001, true}, {0.5, true}};
  for (const auto& c : cases) {
    ShowAt(c.zoom);
    EXPECT_EQ(control->MarkersFit(), c.fit) << c.zoom;
  }
}

}  // namespace
