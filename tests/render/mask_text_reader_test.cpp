/*
 * Checks how stroke text is read into mask strokes, by BrushMask::FromText and by
 * MaskLayerSet::ParseLayerStrokes, which must agree. Strokes are flattened into plain values so
 * that a whole list compares with one ==. The first test pins the values read, the second how many
 * strokes and points come out when the text declares more than it holds.
 */
#include <gtest/gtest.h>

#include "masks/mask_layer_set.h"
#include "render/pipeline/pipeline_data.h"

namespace {

struct Stroke {
  float size, feather, amount;
  std::vector<std::pair<float, float>> points;
};

std::vector<Stroke> Read(const std::vector<MaskBrushStrokePtr>& strokes) {
  std::vector<Stroke> out;
  for (const auto& s : strokes) {
    Stroke r{s->size, s->feather, s->amount, {}};
    for (const auto& p : s->points) r.points.emplace_back(float(p.x()), float(p.y()));
    out.push_back(r);
  }
  return out;
}

bool operator==(const Stroke& a, const Stroke& b) {
  return a.size == b.size && a.feather == b.feather && a.amount == b.amount && a.points == b.points;
}

TEST(MaskTextReaderTest, ReadsStrokesAsTheTokensGo) {
  // An empty token counts as 0: the double space in the sixth row gives size 0 and moves 0.5 0.5
  // into feather and amount, leaving 0.5 as a point count of 0. Numbers are clamped, so 2 -3 -5
  // reads as 1, 0, -1.
  const struct { const char* text; bool absent; std::vector<Stroke> strokes; } cases[] = {
      {"-1", true, {}},
      {"", false, {}},
      {"0", false, {}},
      {"1 0.5 0.25 1 2 10 20 30 40", false, {{0.5f, 0.25f, 1.0f, {{10, 20}, {30, 40}}}}},
      {"1 0.5 0.25 1 -1 10 20", false, {{0.5f, 0.25f, 1.0f, {}}}},
      {"1  0.5 0.5 0.5 0", false, {{0.0f, 0.5f, 0.5f, {}}}},
      {"1 2 -3 -5 1 7 8", false, {{1.0f, 0.0f, -1.0f, {{7, 8}}}}},
      {"2 0.5 0.5 0.5 1 1 1", false, {{0.5f, 0.5f, 0.5f, {{1, 1}}}, {0.0f, 0.0f, 0.0f, {}}}},
      {"1 0.5 0.25 1 2.9 10 20 30 40 50 60", false, {{0.5f, 0.25f, 1.0f, {{10, 20}, {30, 40}}}}},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromLatin1(c.text);
    BrushMask mask;
    mask.strokes.push_back(std::make_shared<MaskBrushStroke>(1.0f, 1.0f, 1.0f));  // replaced
    // Starts opposite to the expected value, so FromText has to write the flag both ways.
    mask.absent = !c.absent;
    mask.FromText(text);
    EXPECT_EQ(mask.absent, c.absent) << c.text;
    EXPECT_TRUE(Read(mask.strokes) == c.strokes) << c.text;
    if (c.absent) continue;
    MaskLayerSet set;
    set.ParseLayerStrokes(0, text);
    EXPECT_TRUE(Read(set.masks[0]->strokes) == c.strokes) << "layer set: " << c.text;
  }
}

TEST(MaskTextReaderTest, DeclaredCountsNeverOutrunTheText) {
  // In the last row the first stroke takes the point (0.5, 0.5), the second finds no tokens left,
  // and reading stops at two strokes.
  const struct { const char* text; size_t strokes; size_t points; } cases[] = {
      {"2000000000", 1, 0},
      {"1 0 0 0 1e9", 1, 0},
      {"1 0 0 0 1e30", 1, 0},
      {"1 0 0 0 -1e30", 1, 0},
      {"1e30 1 1 1 1e30 0.5", 0, 0},
      {"2000000000 0 0 0 1e9 0.5 0.5", 2, 1},
  };
  for (const auto& c : cases) {
    const QString text = QString::fromLatin1(c.text);
    BrushMask mask;
    mask.FromText(text);
    MaskLayerSet set;
    set.ParseLayerStrokes(2, text);
    for (const BrushMask* m : {&mask, set.masks[2].get()}) {
      ASSERT_EQ(m->strokes.size(), c.strokes) << c.text;
      size_t points = 0;
      for (const auto& s : m->strokes) points += s->points.size();
      EXPECT_EQ(points, c.points) << c.text;
    }
  }
}

}  // namespace
