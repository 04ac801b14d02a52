/*
 * Checks how a set of up to three mask areas is read from text, written back, edited and copied.
 * FromText reads the area count, the current area and the keyed values, while ParseLayerStrokes
 * fills one slot with brush strokes and may change the area count as well. The slots hold pointers
 * that copies of a set share, so an in-place edit shows in a copy until the set is given new
 * objects. Counts found in a text are limited by the three slots and by the tokens that are really
 * there.
 */
#include "masks/mask_layer_set.h"

#include <gtest/gtest.h>

#include "params/four_char_code.h"

namespace {

// Reads as count 1, current area 0 and ten values, each given as key, word count and words:
// "1111847785 1 -30" is BEsi with the single word -30. The keys ascend, which is the order a QMap
// iterates in.
const char* const kOneAreaText =
    "1 0 10 1111843436 1 0 1111843443 1 0 1111843444 1 26 1111843695 1 0 1111843701 1 0 "
    "1111843702 1 0 1111847026 1 80 1111847027 1 0 1111847780 1 0 1111847785 1 -30";
// One stroke of size 0.4, feather 0.5 and amount -1, followed by its point count 2 and the x y
// pairs (0.25, 0.5) and (0.3125, 0.5).
const char* const kErasingStrokeText = "1 0.4 0.5 -1 2 0.25 0.5 0.3125 0.5";

QMap<int, QVariant> Map(std::initializer_list<std::pair<int, QVariant>> entries) {
  QMap<int, QVariant> m;
  for (const auto& e : entries) m.insert(e.first, e.second);
  return m;
}

// Values read from text are strings, and a string "0" would also convert to 0.0. The type check is
// what tells an untouched default from a value that was read.
void ExpectOnlyStandardZeros(const LayerParameters& p) {
  EXPECT_EQ(p.values.size(), 10);
  for (int32_t key : LayerParameters::StandardKeys()) {
    EXPECT_EQ(p.values.value(key).userType(), QMetaType::Double);
    EXPECT_EQ(p.values.value(key).toDouble(), 0.0);
  }
}

TEST(MaskLayerSetTest, WorkedExamplesRoundTrip) {
  MaskLayerSet built;
  // Three values go in but the expected text has ten: the standard keys not given are filled in
  // with 0 when the area is added.
  EXPECT_EQ(built.AddLayer(Map({{Code::BEsi, -30}, {Code::BEbt, 26}, {Code::BEpr, 80}})), 0);
  EXPECT_EQ(built.ToText(), kOneAreaText);

  MaskLayerSet read;
  read.FromText(kOneAreaText);
  EXPECT_EQ(read.layerCount, 1);
  EXPECT_EQ(read.currentLayer, 0);
  EXPECT_EQ(read.GetLayerParameters(0).GetValue(Code::BEsi), QVariant(QStringLiteral("-30")));
  EXPECT_EQ(read.ToText(), kOneAreaText);

  read.ParseLayerStrokes(0, kErasingStrokeText);
  const BrushMask& mask = *read.masks[0];
  ASSERT_EQ(mask.strokes.size(), 1u);
  // 0.4 has no exact float form, hence the tolerant comparison; the amount and the point
  // coordinates are exactly representable and are compared directly.
  EXPECT_FLOAT_EQ(mask.strokes[0]->size, 0.4f);
  EXPECT_EQ(mask.strokes[0]->amount, -1.0f);
  ASSERT_EQ(mask.strokes[0]->points.size(), 2u);
  EXPECT_EQ(mask.strokes[0]->points[1], QPointF(0.3125, 0.5));
  EXPECT_EQ(mask.ToText(), kErasingStrokeText);
}

TEST(MaskLayerSetTest, ValuesWithBlanksAndEmptyValuesRoundTrip) {
  MaskLayerSet set;
  // "a  b" splits at its two blanks into "a", an empty word and "b". Reading has to keep that
  // empty word, or the value would come back with a single blank.
  set.AddLayer(Map({{Code::BEse, QStringLiteral("Factory: Fine Detail")}, {Code::BEla, QString()},
                    {Code::BEbs, QStringLiteral("a  b")}}));
  const QString text = set.ToText();
  // The 3 is the word count written before the value; it tells the reader how many blank-separated
  // tokens belong to it.
  EXPECT_TRUE(text.contains(QStringLiteral(" 3 Factory: Fine Detail"))) << text.toStdString();
  MaskLayerSet back;
  back.FromText(text);
  const LayerParameters p = back.GetLayerParameters(0);
  EXPECT_EQ(p.values.value(Code::BEse), QVariant(QStringLiteral("Factory: Fine Detail")));
  EXPECT_EQ(p.values.value(Code::BEla), QVariant(QString()));
  EXPECT_EQ(p.values.value(Code::BEbs), QVariant(QStringLiteral("a  b")));
  EXPECT_EQ(back.ToText(), text);
}

TEST(MaskLayerSetTest, AreaSetReading) {
  struct Case {
    const char* text;
    int count;
    int current;
  };
  // The current area is held to the areas that exist: "2 7" gives 1 and "2 -3" gives 0. With no
  // areas it is -1, whether the count is zero, negative, missing or not a number.
  const Case cases[] = {
      {"0", 0, -1}, {"", 0, -1}, {"-4 1", 0, -1}, {"x", 0, -1},
      {"2", 2, 0}, {"2 7", 2, 1}, {"2 -3", 2, 0},
      // More than the three slots: clamped, the surplus never read.
      {"5 4 0 0 0 0 0", 3, 2}, {"2000000000", 3, 0},
  };
  for (const Case& c : cases) {
    MaskLayerSet set;
    set.FromText(QString::fromLatin1(c.text));
    EXPECT_EQ(set.layerCount, c.count) << c.text;
    EXPECT_EQ(set.currentLayer, c.current) << c.text;
    EXPECT_EQ(set.masks.size(), 3u);
    EXPECT_EQ(set.parameters.size(), 3u);
  }
}

// With no area read at all there is nothing to copy, so "2" alone leaves both areas at their
// defaults. With one area read, the second takes its values, here BEsi -30.
TEST(MaskLayerSetTest, MissingAreasCopyTheLastOneRead) {
  MaskLayerSet none;
  none.FromText("2");
  ExpectOnlyStandardZeros(none.GetLayerParameters(0));
  ExpectOnlyStandardZeros(none.GetLayerParameters(1));

  MaskLayerSet one;
  one.FromText("2 0 1 1111847785 1 -30");
  EXPECT_EQ(one.layerCount, 2);
  EXPECT_EQ(one.GetLayerParameters(1).GetValue(Code::BEsi), QVariant(QStringLiteral("-30")));
  // Read values are strings; standard keys the text lacks stay double 0.0.
  EXPECT_EQ(one.GetLayerParameters(0).GetValue(Code::BEbt).userType(), QMetaType::Double);
}

TEST(MaskLayerSetTest, ReadingZeroGivesNewObjects) {
  MaskLayerSet set;
  set.FromText(kOneAreaText);
  set.ParseLayerStrokes(0, kErasingStrokeText);
  const MaskLayerSet copy = set;
  set.FromText("0");
  EXPECT_EQ(set.ToText(), "0");
  // The pointer must differ, not just the content: emptying the old mask in place would also erase
  // the stroke that the copy still holds.
  EXPECT_NE(set.masks[0], copy.masks[0]);
  EXPECT_TRUE(set.masks[0]->strokes.empty());
  EXPECT_EQ(copy.masks[0]->strokes.size(), 1u);
}

TEST(MaskLayerSetTest, CopiesShareObjectsUntilReset) {
  MaskLayerSet set;
  set.FromText("1 0 0");
  const MaskLayerSet copy = set;
  // This fills the existing mask object in place, so the earlier copy sees the new stroke too.
  // Reset then installs new objects and leaves the copy's stroke alone.
  set.ParseLayerStrokes(0, "1 0.5 0.5 1 1 0.5 0.5");
  EXPECT_EQ(copy.masks[0]->strokes.size(), 1u);
  set.Reset();
  EXPECT_EQ(copy.masks[0]->strokes.size(), 1u);
  EXPECT_TRUE(set.masks[0]->strokes.empty());
}

TEST(MaskLayerSetTest, StrokeTextsSetTheAreaCount) {
  struct Case {
    int areas;  // built with AddLayer
    int slot;
    const char* text;
    int count;
    int current;
  };
  // "-1" marks the slot as absent and cuts the count to the slot's index: slot 1 of three areas
  // leaves 1. A present slot raises the count to index + 1, so "0" in slot 2 gives 3. The current
  // area is lowered if it no longer exists.
  const Case cases[] = {
      {3, 1, "-1", 1, 0},
      {1, 2, "0", 3, 0},
      {1, 0, "-1", 0, -1},
      {2, 5, "0", 2, 1},   // no such slot: ignored
      {2, -1, "-1", 2, 1},
  };
  for (const Case& c : cases) {
    MaskLayerSet set;
    for (int i = 0; i < c.areas; ++i) set.AddLayer({});
    set.ParseLayerStrokes(c.slot, QString::fromLatin1(c.text));
    EXPECT_EQ(set.layerCount, c.count) << c.slot << " " << c.text;
    EXPECT_EQ(set.currentLayer, c.current) << c.slot << " " << c.text;
  }
  // An absent mask and a present mask without strokes are different states, and each keeps its own
  // text, "-1" or "0".
  MaskLayerSet set;
  set.ParseLayerStrokes(0, "-1");
  EXPECT_TRUE(set.masks[0]->absent);
  EXPECT_EQ(set.masks[0]->ToText(), "-1");
  set.ParseLayerStrokes(0, "0");
  EXPECT_FALSE(set.masks[0]->absent);
  EXPECT_EQ(set.masks[0]->ToText(), "0");
}

TEST(MaskLayerSetTest, StrokeReading) {
  MaskLayerSet set;
  // Size 2 and amount -3 are out of range and come back as 1 and -1, so reading applies the same
  // limits as the stroke's constructor.
  set.ParseLayerStrokes(0, "1 2 0.5 -3 1 0.5 0.5");
  ASSERT_EQ(set.masks[0]->strokes.size(), 1u);
  const MaskBrushStroke& s = *set.masks[0]->strokes[0];
  EXPECT_EQ(s.size, 1.0f);
  EXPECT_EQ(s.feather, 0.5f);
  EXPECT_EQ(s.amount, -1.0f);
  EXPECT_EQ(s.points, (std::vector<QPointF>{{0.5, 0.5}}));

  // Declared counts reach no further than the tokens: a point needs both
  // coordinates, and once the tokens run out one stroke (missing fields 0)
  // stands for all the strokes still owed. Point counts truncate.
  const struct { const char* text; std::vector<size_t> pointsPerStroke; } cases[] = {
      {"1 0.5 0.5 1 3 0.1 0.2", {1}},
      {"1 0.5 0.5 1 3 0.1 0.2 0.3", {1}},
      {"2 0.5 0.5 1 1 0.1 0.2 0.5 0.5", {1, 0}},
      {"2 0.5 0.5 1 0 0.5 0.5 1 0", {0, 0}},
      {"0 0.5 0.5 1 1 0.1 0.2", {}},
      {"-7", {}},
      {"2000000000", {0}},
      {"3 0.5 0.5 1 1e30 0.1 0.2", {1, 0}},
      {"1 0.5 0.5 1 nan 0.1 0.2", {0}},
      {"1 0.5 0.5 1 2.5 0 0 1 1 2 2 3 3", {2}},
      {"2 0.5 0.5 1 2.9 0 0 1 1 2 2 0.5 0.5 1 0", {2, 0}},
  };
  for (const auto& c : cases) {
    // The same slot is reused for the whole table, so each reading has to replace the strokes of
    // the one before. In the last case count 2.9 takes two points, and the second stroke then
    // starts at "2 2 0.5 0.5", whose count 0.5 truncates to none.
    set.ParseLayerStrokes(1, QString::fromLatin1(c.text));
    std::vector<size_t> got;
    for (const auto& stroke : set.masks[1]->strokes) got.push_back(stroke->points.size());
    EXPECT_EQ(got, c.pointsPerStroke) << c.text;
  }
}

TEST(MaskLayerSetTest, ParseStrokesFromTokenList) {
  BrushMask mask;
  QStringList tokens = QString::fromLatin1(kErasingStrokeText).split(QLatin1Char(' '));
  tokens << QStringLiteral("rest");
  // Parsing takes its tokens off the front of the caller's list and stops after the declared
  // points, leaving "rest" for whoever reads next.
  mask.ParseStrokes(tokens);
  EXPECT_EQ(mask.ToText(), kErasingStrokeText);
  EXPECT_EQ(tokens, QStringList{QStringLiteral("rest")});
  EXPECT_EQ(BrushMask::TakeToken(tokens), "rest");
  // Taking from an exhausted list yields an empty string, so a reader needs no length check before
  // each token.
  EXPECT_EQ(BrushMask::TakeToken(tokens), "");
}

TEST(MaskLayerSetTest, HostileTextsStayBounded) {
  const char* const areaTexts[] = {
      "2000000000",
      "3 2 2000000000",
      "1 0 2000000000 1 2000000000 a",
      "1 0 1 5 2000000000 a b",
      "99999999999999999999 -99999999999999999999 1 1 1",
      "1 0 1 5",
      "3 0 1 5 1 x 1 6 1 y 1 7 1 z 1 8 1 w",
      "  ", "\xff\xfe", "1 0 -5 1 1 1",
  };
  for (const char* text : areaTexts) {
    MaskLayerSet set;
    set.FromText(QString::fromLatin1(text));
    EXPECT_LE(set.layerCount, 3) << text;
    EXPECT_LE(set.currentLayer, std::max(0, set.layerCount - 1)) << text;
    EXPECT_EQ(set.parameters.size(), 3u);
    // Written back, it reads the same again.
    MaskLayerSet again;
    // The first reading may clamp or drop parts of the text, so the comparison is between the
    // written form and its own rereading, not with the input.
    again.FromText(set.ToText());
    EXPECT_EQ(again.ToText(), set.ToText()) << text;
  }
  MaskLayerSet truncatedValue;
  // The value claims two billion words but one is left, so it becomes that one word.
  truncatedValue.FromText("1 0 1 5 2000000000 a");
  EXPECT_EQ(truncatedValue.GetLayerParameters(0).GetValue(5), QVariant(QStringLiteral("a")));

  MaskLayerSet set;
  set.ParseLayerStrokes(0, "2000000000");
  ASSERT_EQ(set.masks[0]->strokes.size(), 1u);
  EXPECT_EQ(set.masks[0]->strokes[0]->size, 0.0f);
  EXPECT_TRUE(set.masks[0]->strokes[0]->points.empty());
  EXPECT_EQ(set.layerCount, 1);
}

TEST(MaskLayerSetTest, AddAndRemoveLayers) {
  MaskLayerSet set;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(set.AddLayer(Map({{Code::BEsi, i}})), i);
  // All three slots are taken; the refusal is reported as -1 and the count stays at 3.
  EXPECT_EQ(set.AddLayer({}), -1);
  EXPECT_EQ(set.layerCount, 3);
  set.ParseLayerStrokes(2, "1 0.5 0.5 1 1 0.5 0.5");
  const auto third = set.parameters[2];

  set.RemoveLayer(0);
  EXPECT_EQ(set.layerCount, 2);
  EXPECT_EQ(set.currentLayer, 1);
  // The same object moves down from slot 2 to slot 1 rather than a copy of it, and its strokes
  // move along. The last slot becomes absent and empty.
  EXPECT_EQ(set.parameters[1], third);
  EXPECT_EQ(set.masks[1]->strokes.size(), 1u);
  EXPECT_TRUE(set.masks[2]->absent);
  EXPECT_TRUE(set.masks[2]->strokes.empty());

  set.RemoveLayer(5);
  set.RemoveLayer(-1);
  EXPECT_EQ(set.layerCount, 2);
}

// Deleting shifts the later areas down; the vacated slot keeps values of
// its own, so a later edit of one area never reaches another.
TEST(MaskLayerSetTest, TheVacatedSlotSharesNoParameters) {
  MaskLayerSet set;
  set.AddLayer({{Code::BEsi, 1}});
  set.AddLayer({{Code::BEsi, 2}});
  set.AddLayer({{Code::BEsi, 3}});
  set.RemoveLayer(0);
  ASSERT_EQ(set.layerCount, 2);
  EXPECT_EQ(set.parameters[1]->values.value(Code::BEsi).toInt(), 3);
  // If the shift left slots 1 and 2 pointing at one object, the 99 written below would appear in
  // area 1 as well.
  EXPECT_NE(set.parameters[1], set.parameters[2]);
  set.parameters[2]->values.insert(Code::BEsi, 99);
  EXPECT_EQ(set.parameters[1]->values.value(Code::BEsi).toInt(), 3);
}

TEST(MaskLayerSetTest, RestrictToKeys) {
  MaskLayerSet set;
  set.FromText("2 0 1 1111847785 1 -30");
  // BEse is not in the text, yet it must be present afterwards, as the string "0" instead of the
  // double 0.0 it was read as. The list of standard keys stays at ten although the values shrink
  // to two.
  set.RestrictToKeys({Code::BEsi, Code::BEse});
  for (int i = 0; i < 2; ++i) {
    const LayerParameters p = set.GetLayerParameters(i);
    EXPECT_EQ(p.values.keys(), (QList<int>{Code::BEse, Code::BEsi}));
    EXPECT_EQ(p.values.value(Code::BEsi), QVariant(QStringLiteral("-30")));
    EXPECT_EQ(p.values.value(Code::BEse), QVariant(QStringLiteral("0")));
    EXPECT_EQ(p.keys.size(), 10u);
  }
  // Slot 2 is no area and keeps its values.
  EXPECT_EQ(set.GetLayerParameters(2).values.size(), 10);
}

TEST(MaskLayerSetTest, ActiveLayers) {
  MaskLayerSet set;
  set.FromText("2 0");
  EXPECT_FALSE(set.IsLayerActive(0));
  // The host's selection makes area 0 active without any strokes, but not area 1. The hook is
  // global, so it is cleared again before it can affect other tests.
  HostHasSelectionFunction = [] { return true; };
  EXPECT_TRUE(set.IsLayerActive(0));
  EXPECT_FALSE(set.IsLayerActive(1));
  HostHasSelectionFunction = nullptr;
  // A stroke without points is already enough to make the area active.
  set.ParseLayerStrokes(1, "1 0.5 0.5 1 0");
  EXPECT_TRUE(set.IsLayerActive(1));
  EXPECT_FALSE(set.IsLayerActive(3));
  EXPECT_FALSE(set.IsLayerActive(-1));
}

TEST(LayerParametersTest, Values) {
  // Amounts are hundredths held to -1..1: -150 gives -1, 35 gives 0.35 and 250 gives 1. Text that
  // is no finite number counts as 0.
  const LayerParameters p(Map({{1, QStringLiteral("-150")}, {2, QStringLiteral("35")},
                               {3, QStringLiteral("abc")}, {4, 250}, {5, QStringLiteral("nan")}}));
  const struct { int key; float amount; } cases[] = {
      {1, -1.0f}, {2, 0.35f}, {3, 0.0f}, {4, 1.0f}, {5, 0.0f}, {99, 0.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(p.GetRelativeAmount(c.key), c.amount) << c.key;
  EXPECT_EQ(p.GetValue(99), QVariant(0.0));
  EXPECT_EQ(p.GetValue(99).userType(), QMetaType::Double);
  // The five keys given here are added to the ten standard ones, and looking up the missing key 99
  // adds nothing.
  EXPECT_EQ(p.values.size(), 15);
}

TEST(MaskBrushStrokeTest, ConstructorClamps) {
  // Size and feather are held to 0..1, while amount runs from -1 to 1 because its sign selects
  // erasing or painting.
  const struct { float in[3]; float out[3]; } cases[] = {
      {{2, 0.5f, -3}, {1, 0.5f, -1}},
      {{-1, -1, 5}, {0, 0, 1}},
      {{0.3f, 1, 0}, {0.3f, 1, 0}},
  };
  for (const auto& c : cases) {
    const MaskBrushStroke s(c.in[0], c.in[1], c.in[2]);
    EXPECT_EQ(s.size, c.out[0]);
    EXPECT_EQ(s.feather, c.out[1]);
    EXPECT_EQ(s.amount, c.out[2]);
    EXPECT_TRUE(s.points.empty());
  }
}

}  // namespace
