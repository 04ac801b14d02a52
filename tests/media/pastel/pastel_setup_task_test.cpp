/*
 * Runs the pastel set-up task alone and checks what it leaves in the pipeline data: brushes, paper
 * and canvas textures, the stroke renderer with its lists, and the cache's invalid flag. Several
 * tests run the task repeatedly on the same data and compare shared pointers, where an equal
 * pointer means the object was kept and a different one that it was built again. The failure and
 * cancel tests run it once more after the cause is gone, to show that it recovers.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "image/render_exception.h"
#include "paint/toolkit/brush_texture.h"
#include "pastel_test_support.h"

namespace {

using pastel_test::SetupRun;
using pastel_test::WithArea;

// Compares exactly and in list order, but leaves the colour out: dabs that differ only in colour
// count as the same.
bool SameDabs(const std::vector<BrushDab>& a, const std::vector<BrushDab>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].width != b[i].width || a[i].dx != b[i].dx ||
        a[i].dy != b[i].dy)
      return false;
  return true;
}

TEST(PastelSetupTaskTest, BuildsOnceAndKeepsTheRendererWhileTheParametersMatch) {
  SetupRun run;
  run.Run();
  // Holding the old pointer keeps the object alive, so a rebuilt one cannot get the same address
  // and pass for it.
  const auto first = run.data.strokeRenderer;
  ASSERT_TRUE(first);
  EXPECT_TRUE(run.data.brushTextures);
  EXPECT_EQ(first->brushTextures, run.data.brushTextures);
  EXPECT_FALSE(first->fillStrokes.empty());
  EXPECT_FALSE(first->edgeStrokes.empty());
  // The factory area has no strokes.
  for (const auto& list : first->layerFillStrokes) EXPECT_TRUE(list.empty());
  EXPECT_FALSE(run.data.strokeCache.invalid);
  const auto canvas = run.data.mediumCanvasTexture;
  const auto paper = run.data.paperTexture;
  ASSERT_TRUE(canvas);
  ASSERT_TRUE(paper);

  run.Run();
  EXPECT_EQ(run.data.strokeRenderer, first);
  EXPECT_EQ(run.data.paperTexture, paper);
  // The canvas follows the document on every run.
  EXPECT_NE(run.data.mediumCanvasTexture, canvas);
  EXPECT_TRUE(run.data.mediumCanvasTexture);

  // Another paper: new strokes (the map differs) and a reloaded paper.
  run.params.insert(Code::CVpt, FourCC("CVp3"));
  run.Run();
  EXPECT_NE(run.data.strokeRenderer, first);
  EXPECT_NE(run.data.paperTexture, paper);
}

TEST(PastelSetupTaskTest, PaperChoices) {
  const struct {
    const char* name;
    int32_t code;
    bool paper;
  } cases[] = {
      {"no canvas", Code::CVp0, false},
      {"a code without a file", FourCC("CVp2"), false},
      {"an unknown code", FourCC("Xy12"), false},
      {"a paper", Code::CVp1, true},
  };
  for (const auto& c : cases) {
    // A new run for each case, so no paper can carry over from the case before.
    SetupRun run;
    run.params.insert(Code::CVpt, c.code);
    run.Run();
    EXPECT_EQ(bool(run.data.paperTexture), c.paper) << c.name;
    EXPECT_EQ(bool(run.data.mediumCanvasTexture), c.paper) << c.name;
    EXPECT_TRUE(run.data.strokeRenderer) << c.name;
  }

  // A paper that fails after one that loaded shows none, not the old one.
  SetupRun run;
  run.Run();
  ASSERT_TRUE(run.data.mediumCanvasTexture);
  run.params.insert(Code::CVpt, FourCC("CVp2"));
  run.Run();
  EXPECT_FALSE(run.data.paperTexture);
  EXPECT_FALSE(run.data.mediumCanvasTexture);
}

TEST(PastelSetupTaskTest, AMissingBrushFailsUntilItIsBack) {
  // The test takes a file away, so it works on a copy and leaves the factory folder whole for
  // other tests.
  QTemporaryDir copy;
  ASSERT_TRUE(copy.isValid());
  for (const char* folder : {"BrushTextures", "PaperTextures"}) {
    QDir(copy.path()).mkpath(folder);
    const QDir from(pastel_test::FactoryData() + "/" + folder);
    for (const QString& file : from.entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(from.filePath(file), copy.path() + "/" + folder + "/" + file));
  }
  const QString missing = copy.path() + "/BrushTextures/PastelBrush4-10.png";
  ASSERT_TRUE(QFile::rename(missing, missing + ".away"));

  SetupRun run;
  SetFactoryDataFolder(copy.path());
  EXPECT_THROW(run.Run(), RenderException);
  // The failed run leaves neither brushes nor renderer behind, so the next one has to load and
  // build both.
  EXPECT_FALSE(run.data.brushTextures);
  EXPECT_FALSE(run.data.strokeRenderer);

  ASSERT_TRUE(QFile::rename(missing + ".away", missing));
  run.Run();
  EXPECT_TRUE(run.data.brushTextures);
  EXPECT_TRUE(run.data.strokeRenderer);
}

// Cancels once the task reports progress past the given fraction.
class CancelAfter : public AbortTester, public ProgressUpdateSink {
 public:
  explicit CancelAfter(double from) : from_(from) {}
  // One object is both progress sink and abort tester, so the cancel comes at a point in the work
  // and not after a time.
  bool IsAborted() override { return reached_; }
  // The flag latches: a smaller fraction reported later does not take the cancel back. With 0.1, a
  // report of exactly 0.1 goes on and 0.2 cancels.
  void SetProgress(double f) override { reached_ = reached_ || f > from_; }

 private:
  double from_;
  bool reached_ = false;
};

TEST(PastelSetupTaskTest, ACancelDuringTheFeatureBuildLeavesTheCacheInvalid) {
  SetupRun run;
  // Past the brushes and paper, inside the feature images.
  auto cancel = std::make_shared<CancelAfter>(0.1);
  run.context.abortTester = cancel.get();
  pastel_test::SetupTask task(nullptr, &run.context);
  task.SetProgressSink(cancel);
  EXPECT_THROW(task.RunOneOff(run.data), RenderAbortException);
  EXPECT_TRUE(run.data.strokeCache.invalid);
  EXPECT_FALSE(run.data.strokeRenderer);

  // The tester's flag stays set, so it has to be removed before the task can run through.
  run.context.abortTester = nullptr;
  run.Run();
  EXPECT_FALSE(run.data.strokeCache.invalid);
  EXPECT_TRUE(run.data.strokeRenderer);
}

TEST(PastelSetupTaskTest, AreaSizesAreHeldToTheirRange) {
  // A document far larger than its working area, so the fill strokes' floor
  // (the minimum brush in working pixels) drops below 1.
  auto areaDabs = [](int size) {
    SetupRun run(Rect(0, 0, 6000, 1000));
    run.params = WithArea(run.params, {{Code::BEsi, size}});
    run.Run();
    // An ASSERT returns without a value, which a lambda that returns a list cannot do, so this one
    // is an EXPECT.
    EXPECT_EQ(run.data.strokeRenderer->layerFillStrokes.size(), 1u);
    return run.data.strokeRenderer->layerFillStrokes[0];
  };
  const std::vector<BrushDab> held = areaDabs(-100);
  // Two empty lists would also count as the same, so the next check needs dabs to mean something.
  EXPECT_FALSE(held.empty());
  EXPECT_TRUE(SameDabs(areaDabs(-150), held));
  // A size inside the range must still make a difference, otherwise the check above would pass
  // with the size ignored.
  EXPECT_FALSE(SameDabs(areaDabs(-50), held));
}

TEST(PastelSetupTaskTest, InactiveAreasKeepEmptyLists) {
  SetupRun run;
  run.params = WithArea(run.params, {{Code::BEsi, 20}}, QStringLiteral("0"));
  run.Run();
  // The area keeps its entry even when it paints nothing, so list indexes still match area
  // indexes.
  ASSERT_EQ(run.data.strokeRenderer->layerFillStrokes.size(), 1u);
  EXPECT_TRUE(run.data.strokeRenderer->layerFillStrokes[0].empty());
  EXPECT_TRUE(run.data.strokeRenderer->layerEdgeStrokes[0].empty());
}

}  // namespace
