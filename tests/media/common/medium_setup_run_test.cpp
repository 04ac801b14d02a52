// The opening of the media's set-up runs: the pipeline data's kind, an abort
// asked for already, the bounded stroke settings and the stroke cache.
#include <gtest/gtest.h>

#include "image/render_exception.h"
#include "media/common/medium_setup_run.h"
#include "media/paint/paint_traits.h"
#include "media/pastel/pastel_traits.h"
#include "params/four_char_code.h"

namespace {

class AlwaysAborted : public AbortTester {
 public:
  bool IsAborted() override { return true; }
};

class MediumSetupRunTest : public ::testing::Test {
 protected:
  MediumSetupRunTest() {
    params.insert(Code::PTbs, 400);  // beyond its slider
    params.insert(Code::RndS, 3);
    params.insert(Code::CVpt, Code::CVp0);
    context.filterRect = context.renderRect = Rect(0, 0, 300, 200);
    // The context holds a pointer to the fixture's own map, so a test that edits params after
    // building a Run also changes what that Run sees.
    context.parameters = &params;
    context.scale = 1.0;
  }

  using Run = MediumSetupRun<PastelTraits, unsigned char>;

  ParameterMap params;
  RenderContext<unsigned char> context;
  PastelPipelineData<unsigned char> data;
};

TEST_F(MediumSetupRunTest, PipelineDataOfAnotherKindFailsWithTheGivenMessage) {
  PaintPipelineData<unsigned char> other;
  // EXPECT_THROW cannot check the message, so the handlers are written out. The abort handler
  // stands first because a handler for a base class placed above it would take a derived abort as
  // well.
  try {
    Run run(context, other, "not pastel data");
    FAIL() << "no exception";
  } catch (const RenderAbortException&) {
    FAIL() << "not an abort";
  } catch (const RenderException& e) {
    EXPECT_STREQ(e.what(), "not pastel data");
  }
}

TEST_F(MediumSetupRunTest, AnAbortAskedForAlreadyLeavesAtOnce) {
  AlwaysAborted aborted;
  context.abortTester = &aborted;
  EXPECT_THROW(Run(context, data, "not pastel data"), RenderAbortException);
}

TEST_F(MediumSetupRunTest, SettingsComeFromTheBoundedMap) {
  const Run run(context, data, "not pastel data");
  EXPECT_EQ(&run.data, &data);
  EXPECT_EQ(&run.params, &params);
  // The 400 in the caller's map becomes 100 in the sized map, while run.params still refers to the
  // unbounded one. 100 is the full size, hence a brush fraction of 1.
  EXPECT_EQ(GetIntParameter(run.sized, Code::PTbs), 100);
  StrokeSettings expected;
  SetupMediumStrokeSettings<PastelTraits>(expected, BoundedSizeParameters(params), context, data.canvasEnabled, 1.0);
  EXPECT_EQ(run.settings.brushFraction, 1.0f);
  EXPECT_EQ(run.settings.workBrushSize, expected.workBrushSize);
  EXPECT_EQ(run.settings.workRect, expected.workRect);
  EXPECT_EQ(run.settings.seed, 3);
}

TEST_F(MediumSetupRunTest, StrokesAreBuiltUntilABuildOfTheseParametersIsStored) {
  {
    Run run(context, data, "not pastel data");
    EXPECT_TRUE(run.StrokesToBuild());
    data.strokeCache.Store(params, context.scale);
  }
  Run again(context, data, "not pastel data");
  EXPECT_FALSE(again.StrokesToBuild());
  // The same Run turns from no to yes without being rebuilt: the check follows the live map when
  // it is called, and size 50 differs from the 400 stored with the build.
  params.insert(Code::PTbs, 50);
  EXPECT_TRUE(again.StrokesToBuild());
  EXPECT_FALSE(data.strokeCache.Matches(params));
}

}  // namespace
