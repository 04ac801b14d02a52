// The ink set-up task run by hand on the sample picture: its stroke lists,
// its cache, its failures and its hostile area values.
#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QTemporaryDir>
#include <cmath>

#include "ink_test_support.h"
#include "media/ink/ink_traits.h"
#include "paint/toolkit/brush_texture.h"

namespace {

using ink_test::SetupRun;
using ink_test::SameDabs;
using ink_test::WithArea;

TEST(InkSetupValuesTest, LengthFactorAndAreaDirection) {
  // The three points lie on one line, 0.4 + 0.016 * value: 50 gives 0.4 + 0.8 = 1.2.
  EXPECT_DOUBLE_EQ(InkLengthFactor(50), 1.2);
  EXPECT_DOUBLE_EQ(InkLengthFactor(0), 0.4);
  EXPECT_DOUBLE_EQ(InkLengthFactor(100), 2.0);
  // Traced: 44.9 + 45 = 89.9 is cut to 89, which leaves 1 degree; a full turn more gives 449, and
  // 90 - 449 = -359 is the same direction. The factor 0.017453292 is pi / 180 cut short, so the
  // cosine for 90 degrees is about 5e-8 and not 0, which the tolerance of 1e-7 allows.
  const struct {
    double area;
    int stroke;
    double x, y;  // the unit vector at 90 - trunc(area + stroke) degrees
  } cases[] = {
      {0.0, 45, std::cos(45 * 0.017453292), std::sin(45 * 0.017453292)},
      {0.0, 0, std::cos(90 * 0.017453292), 1.0},
      {44.9, 45, std::cos(1 * 0.017453292), std::sin(1 * 0.017453292)},
      {-45.5, 45, std::cos(90 * 0.017453292), 1.0},   // trunc(-0.5) = 0
      {360.0 + 44.9, 45, std::cos(1 * 0.017453292), std::sin(1 * 0.017453292)},
  };
  for (const auto& c : cases) {
    const PointD d = InkAreaDirection(c.area, c.stroke);
    EXPECT_NEAR(d.x, c.x, 1e-7) << c.area;
    EXPECT_NEAR(d.y, c.y, 1e-7) << c.area;
  }
  // Values far beyond an int still give a unit vector.
  for (double v : {1e30, -1e30, double(std::nan("")), double(INFINITY)}) {
    // Converting a NaN or a double outside the range of int is undefined in C++, so such values
    // need handling before the cut to whole degrees. Only the length is checked, as no particular
    // direction is expected of them.
    const PointD d = InkAreaDirection(v, 2147483647);
    EXPECT_NEAR(std::hypot(d.x, d.y), 1.0, 1e-9) << v;
  }
}

TEST(InkSetupTaskTest, TheSetUpPlacesEveryBackgroundList) {
  SetupRun run;
  run.Run();
  const auto& r = run.data.strokeRenderer;
  ASSERT_TRUE(r);
  // Compares pointers: the renderer shares the table held by the pipeline data and has no copy of
  // its own.
  EXPECT_EQ(r->textures, run.data.brushTextures);
  EXPECT_GT(r->toneStrokes.size(), 100u);
  EXPECT_GT(r->crossHatchStrokes.size(), 10u);
  EXPECT_LT(r->crossHatchStrokes.size(), r->toneStrokes.size());  // a darker band
  EXPECT_GT(r->edgeStrokes.size(), 10u);
  // The factory area has no strokes: its lists stay empty.
  ASSERT_EQ(int(r->areaToneStrokes.size()), run.data.maskLayers.layerCount);
  // There is one list for each mask layer even when nothing is painted, so a list and its layer
  // keep the same index.
  for (const auto& list : r->areaToneStrokes) EXPECT_TRUE(list.empty());
  EXPECT_FALSE(run.data.strokeCache.invalid);
}

TEST(InkSetupTaskTest, UnchangedParametersKeepTheRenderer) {
  SetupRun run;
  run.Run();
  // Holding the first renderer keeps it alive, so a rebuilt one cannot land at the same address
  // and pass for the old one.
  const auto first = run.data.strokeRenderer;
  const auto paper = run.data.paperTexture;
  run.Run();
  EXPECT_EQ(run.data.strokeRenderer, first);
  EXPECT_EQ(run.data.paperTexture, paper);
  run.params.insert(Code::CVct, QStringLiteral("RGB: 10 20 30"));
  run.Run();
  EXPECT_NE(run.data.strokeRenderer, first);
  EXPECT_EQ(run.data.paperTexture, paper);
  // A new colour makes a new renderer but must not move a stroke: placing the dabs again from the
  // same picture gives the same dabs.
  EXPECT_TRUE(SameDabs(run.data.strokeRenderer->toneStrokes, first->toneStrokes));
}

TEST(InkSetupTaskTest, PaintedAreasGetTheirOwnLists) {
  // BEsi -1: one working pixel, raised to the minimum width; +1: twice the
  // working brush.
  const struct {
    int size;
    bool minimum;
  } cases[] = {{-100, true}, {100, false}};
  for (const auto& c : cases) {
    SetupRun run;
    run.params = WithArea(run.params, {{Code::BEsi, c.size}, {Code::BEco, 50}});
    run.Run();
    StrokeSettings s;
    // Works out the expected widths from the same bounded parameters and scale, so the test
    // follows the factory values instead of fixed numbers.
    SetupMediumStrokeSettings<InkTraits>(s, BoundedSizeParameters(run.params), run.context, true, 1.0);
    // The minimum is given in document pixels and the dabs in working pixels: with a working
    // picture half as wide as the document, it halves.
    const float minimum = s.minBrushSize * float(s.workRect.Width()) / float(s.documentRect.Width());
    // The minimum also bounds the large case, should twice the working brush still fall below it.
    const float want = c.minimum ? minimum : std::max(minimum, 2.0f * s.workBrushSize);
    const auto& r = *run.data.strokeRenderer;
    ASSERT_EQ(r.areaToneStrokes.size(), 1u);
    ASSERT_FALSE(r.areaToneStrokes[0].empty());
    for (const BrushDab& d : r.areaToneStrokes[0]) ASSERT_FLOAT_EQ(d.width, want) << c.size;
    EXPECT_FALSE(r.areaEdgeStrokes[0].empty());
  }

  // An area without strokes keeps its place with empty lists.
  SetupRun inactive;
  inactive.params = WithArea(inactive.params, {{Code::BEsi, 20}}, QStringLiteral("0"));
  inactive.Run();
  // The empty list still counts, so an area without strokes does not shift the index of the areas
  // after it.
  ASSERT_EQ(inactive.data.strokeRenderer->areaToneStrokes.size(), 1u);
  EXPECT_TRUE(inactive.data.strokeRenderer->areaToneStrokes[0].empty());
  EXPECT_TRUE(inactive.data.strokeRenderer->areaEdgeStrokes[0].empty());
}

TEST(InkSetupTaskTest, HostileAreaValuesPlaceStrokes) {
  const struct {
    int key;
    QVariant value;
  } values[] = {{Code::BEsd, 1e30}, {Code::BEsd, -1e300}, {Code::BEsd, QStringLiteral("nan")},
                {Code::BEsi, 1e9},  {Code::BEbl, -1e12},  {Code::BEco, 1e30}, {Code::BEpr, -1e30}};
  // Each value is tried alone in an otherwise ordinary area. The run has to finish without an
  // exception and still make the one list.
  for (const auto& v : values) {
    SetupRun run;
    run.params = WithArea(run.params, {{v.key, v.value}});
    run.Run();
    ASSERT_EQ(run.data.strokeRenderer->areaToneStrokes.size(), 1u) << FourCCToText(v.key).c_str();
  }
  // A declared count beyond the three slots never makes more lists.
  SetupRun many;
  many.params = WithArea(many.params, {});
  QString text = many.params.value(Code::PBco).toString();
  // Replaces the leading count and keeps the text from the first space on, so ten areas are
  // declared while the rest of the text stays as it was.
  many.params.insert(Code::PBco, QStringLiteral("10") + text.mid(text.indexOf(' ')));
  many.Run();
  EXPECT_LE(many.data.strokeRenderer->areaToneStrokes.size(), 3u);
}

// Cancels once the task reports progress past the given fraction.
class CancelAfter : public AbortTester, public ProgressUpdateSink {
 public:
  explicit CancelAfter(double from) : from_(from) {}
  bool IsAborted() override { return reached_; }
  // Once reached, the cancel stays: a later report of a smaller fraction does not take it back. A
  // report equal to the fraction does not cancel yet.
  void SetProgress(double f) override { reached_ = reached_ || f > from_; }

 private:
  double from_;
  bool reached_ = false;
};

TEST(InkSetupTaskTest, ACancelLeavesTheCacheInvalidAndTheNextRunRebuilds) {
  // Three fractions, so that the cancel strikes at different points of the set-up and each has to
  // leave the cache marked invalid.
  for (double at : {0.12, 0.3, 0.5}) {
    SetupRun run;
    auto cancel = std::make_shared<CancelAfter>(at);
    // The same object serves twice: the task reports progress to it as the sink and asks it
    // through the context whether to stop. The context takes a plain pointer, so cancel has to
    // outlive the run.
    run.context.abortTester = cancel.get();
    ink_test::SetupTask task(nullptr, &run.context);
    task.SetProgressSink(cancel);
    run.data.maskLayers.FromText(QString());
    EXPECT_THROW(task.RunOneOff(run.data), RenderAbortException) << at;
    EXPECT_TRUE(run.data.strokeCache.invalid);
    // The canceller still answers yes, so it has to be taken out of the context before the second
    // run.
    run.context.abortTester = nullptr;
    run.Run();
    EXPECT_FALSE(run.data.strokeCache.invalid);
    EXPECT_FALSE(run.data.strokeRenderer->toneStrokes.empty());
  }
}

TEST(InkSetupTaskTest, AMissingBrushFailsUntilItIsBack) {
  // The test renames a brush, so it works on a temporary copy and leaves the real data folder
  // untouched for other tests.
  QTemporaryDir dir;
  for (const char* folder : {"BrushTextures", "PaperTextures"}) {
    QDir(dir.path()).mkpath(folder);
    const QDir from(ink_test::FactoryData() + "/" + folder);
    for (const QString& file : from.entryList(QDir::Files))
      QFile::copy(from.filePath(file), dir.path() + "/" + folder + "/" + file);
  }
  const QString brush = dir.path() + "/BrushTextures/InkBrush2-01.png";
  ASSERT_TRUE(QFile::rename(brush, brush + ".away"));
  SetupRun run;
  // Set after SetupRun is made, so nothing in its construction can replace the folder, and before
  // Run, which loads the brushes.
  SetFactoryDataFolder(dir.path());
  EXPECT_THROW(run.Run(), RenderException);
  // Neither a table nor a renderer may remain after the failure; a leftover one could be taken for
  // up to date by the next run.
  EXPECT_FALSE(run.data.brushTextures);
  EXPECT_FALSE(run.data.strokeRenderer);
  ASSERT_TRUE(QFile::rename(brush + ".away", brush));
  // The same object with the same parameters has to recover, which shows that the failure itself
  // is not remembered.
  run.Run();
  EXPECT_TRUE(run.data.brushTextures);
  EXPECT_TRUE(run.data.strokeRenderer);
}

TEST(InkSetupTaskTest, WithoutAWorkingImageTheSetUpFails) {
  SetupRun run;
  run.data.workingImage.reset();
  EXPECT_THROW(run.Run(), RenderException);
  // The flag has to stay set after the failure, so that a later run does not take the cache for a
  // finished one.
  EXPECT_TRUE(run.data.strokeCache.invalid);
}

}  // namespace
