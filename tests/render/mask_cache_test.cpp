/*
 * Checks how painted layer masks are kept between renders: when a stored mask is reused, extended
 * by new strokes, repainted or dropped. A templated fixture owns a filter, its parameters and a
 * render context, and drives the first pipeline stages by hand in their order, for 8-bit or 16-bit
 * samples. Its state survives from one render call to the next, so a test can compare a mask built
 * up over several calls with one painted in one go by a new fixture.
 */
#include <gtest/gtest.h>

#include "filter/daubery_filter.h"
#include "params/four_char_code.h"
#include "render/pipeline/pipeline_data.h"
#include "render/stages/stage_family.h"
#include "render/test_media.h"

namespace {

const QString kStrokeA = QStringLiteral("30 0.5 1 2 0.1 0.1 0.6 0.5");
const QString kStrokeB = QStringLiteral("25 0.3 0.6 2 0.8 0.2 0.3 0.9");
const QString kStrokeC = QStringLiteral("40 0.4 0.7 2 0.2 0.8 0.9 0.7");
// Differs from kStrokeB only in its last number, enough to count as an edited stroke.
const QString kStrokeB2 = QStringLiteral("25 0.3 0.6 2 0.8 0.2 0.3 0.8");

// Puts the stroke count in front of the strokes, so two strokes A and B give "2 A B" and an empty
// list gives "0".
QString Strokes(std::initializer_list<QString> strokes) {
  QStringList parts{QString::number(strokes.size())};
  for (const QString& s : strokes) parts << s;
  return parts.join(QLatin1Char(' '));
}

// Lets a test switch aborting on and off between calls, through the pointer the context holds.
class FlagAbort : public AbortTester {
 public:
  bool IsAborted() override { return aborted; }
  bool aborted = false;
};

// Selection takes no arguments, so its answer has to come from a variable at this level.
bool selection = false;
bool Selection() { return selection; }

template <typename T>
class MaskCache {
 public:
  // Tests that mark pixel (299, 0) rely on the default width of 300, which makes it the last
  // column.
  explicit MaskCache(const Rect& output = Rect(0, 0, 300, 200)) {
    params.insert(Code::FiMO, test_media::kPassThrough);
    Pipeline().BuildStages(params);
    // The context points into this object, so text that Render inserts later is seen without
    // building the stages again. A copied fixture would still point at the members of the old one.
    context.parameters = &params;
    context.filterRect = output;
    context.renderRect = output;
    context.abortTester = &abort;
    context.outputImage = std::make_shared<Image<T>>(PixelFormat::RGB(), output);
  }
  DauberyRenderPipeline<T>& Pipeline() {
    // The condition depends on T, so the branch for the other sample size is discarded and its
    // cast need not compile.
    if constexpr (sizeof(T) == 1) return static_cast<DauberyRenderPipeline<T>&>(filter.GetPipeline8());
    else return static_cast<DauberyRenderPipeline<T>&>(filter.GetPipeline16());
  }
  // The cast result is dereferenced at once, so the pipeline must already hold data of this sample
  // type.
  DauberyPipelineData<T>& Data() { return *dynamic_cast<DauberyPipelineData<T>*>(Pipeline().PipelineData().get()); }
  RenderStage<T>& Stage(int i) { return *Pipeline().GetStages()[size_t(i)]; }

  // Set-up, masking (only the first maskingTasks tasks when given) and the
  // render stage's task creation, as a producer runs them.
  void Render(const QString& text, int threads = 4, int maskingTasks = -1) {
    params.insert(Code::PBm1, text);
    // Set-up tasks have to run before the masking tasks are created, because masking works on what
    // they prepared.
    for (auto& task : Stage(0).CreateTasks(threads, context)) task->Run();
    TaskList<T> masking = Stage(1).CreateTasks(threads, context);
    const size_t run = maskingTasks < 0 ? masking.size() : size_t(maskingTasks);
    // The second bound covers a request for more tasks than the stage created.
    for (size_t i = 0; i < run && i < masking.size(); ++i) masking[i]->Run();
    // The tasks are created but not run, as the tests look at masks and not at output pixels. A
    // pass that is cut short doesn't get this far.
    if (maskingTasks < 0) Stage(2).CreateTasks(threads, context);
  }
  std::shared_ptr<SingleChannelImage<T>> Mask(int layer = 0) { return Data().GetLayerMask(layer, context.passCode); }

  Daubery filter;
  ParameterMap params;
  RenderContext<T> context;
  FlagAbort abort;
};

template <typename T>
bool SameMask(const SingleChannelImage<T>& a, const SingleChannelImage<T>& b) {
  // Comparing the rectangles first means the loop reads only pixels both masks have.
  if (a.GetRect() != b.GetRect()) return false;
  const Rect& r = a.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (a.At(x, y) != b.At(x, y)) return false;
  return true;
}

template <typename T>
int64_t Sum(const SingleChannelImage<T>& m) {
  // 64 bits leave room: a full 300 by 200 mask at 32768 already adds up to 1,966,080,000, close to
  // the limit of a 32-bit int.
  int64_t sum = 0;
  const Rect& r = m.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) sum += m.At(x, y);
  return sum;
}

TEST(MaskCacheTest, EntriesFollowAreaAndPass) {
  // Each layer has two entries, an even one for pass 1 and the odd one after it shared by the
  // other passes. Layer 2 with pass 3 gives 2 * 2 + 1 = 5.
  const struct { int layer; int pass; int entry; } cases[] = {
      {0, 1, 0}, {0, 0, 1}, {0, 2, 1}, {0, 3, 1}, {1, 1, 2}, {1, 0, 3}, {2, 1, 4}, {2, 3, 5}};
  for (const auto& c : cases) EXPECT_EQ(LayerMaskIndex(c.layer, c.pass), c.entry);
  // The count is read from the text before the first space, not from the strokes present: "3 a b"
  // gives 3 with two items, and " 3 a" gives 0 because nothing stands before its first space.
  const struct { const char* text; int count; } counts[] = {
      {"", 0}, {"0", 0}, {"-1", -1}, {"3 a b", 3}, {" 3 a", 0}, {"x 1", 0}, {"2000000000", 2000000000}};
  for (const auto& c : counts) EXPECT_EQ(MaskStrokeCount(QString::fromLatin1(c.text)), c.count) << c.text;
}

TEST(MaskCacheTest, PrepareKeepsReplacesOrDrops) {
  MaskCache<unsigned char> cache;
  auto& data = cache.Data();
  const Rect rect(0, 0, 50, 40);
  data.PrepareLayerMask(0, 0, Strokes({kStrokeA}), rect, cache.context);
  const auto image = data.GetLayerMask(0, 0);
  ASSERT_TRUE(image);
  // Layer 0 with pass 0 is entry 1. A new mask starts with the text for no strokes, matching its
  // empty pixels.
  EXPECT_EQ(data.layerMaskTexts[1], QStringLiteral("0"));
  EXPECT_EQ(Sum(*image), 0);
  // A made-up text shows whether the next call, with the same rectangle, resets the entry or
  // leaves it alone.
  data.layerMaskTexts[1] = QStringLiteral("painted");
  data.PrepareLayerMask(0, 0, Strokes({kStrokeA}), rect, cache.context);
  EXPECT_EQ(data.GetLayerMask(0, 0), image);
  EXPECT_EQ(data.layerMaskTexts[1], QStringLiteral("painted"));

  cache.abort.aborted = true;
  // The larger rectangle calls for a new image, and the abort must come before the old one is
  // given up.
  EXPECT_THROW(data.PrepareLayerMask(0, 0, Strokes({kStrokeA}), Rect(0, 0, 60, 40), cache.context),
               RenderAbortException);
  EXPECT_EQ(data.GetLayerMask(0, 0), image);
  cache.abort.aborted = false;
  data.PrepareLayerMask(0, 0, Strokes({kStrokeA}), Rect(0, 0, 60, 40), cache.context);
  // The local pointer keeps the old image alive, so a new one can't turn up at the same address
  // and spoil this comparison.
  EXPECT_NE(data.GetLayerMask(0, 0), image);
  EXPECT_EQ(data.layerMaskTexts[1], QStringLiteral("0"));

  for (const char* inactive : {"", "0", "-1"}) {
    // Brings the mask back, since the previous round dropped it.
    data.PrepareLayerMask(0, 0, Strokes({kStrokeA}), rect, cache.context);
    data.layerMaskTexts[1] = QStringLiteral("kept");
    data.PrepareLayerMask(0, 0, QString::fromLatin1(inactive), rect, cache.context);
    EXPECT_FALSE(data.GetLayerMask(0, 0)) << inactive;
    EXPECT_EQ(data.layerMaskTexts[1], QStringLiteral("kept"));
  }
  // The other pass kind is untouched.
  data.PrepareLayerMask(1, 1, Strokes({kStrokeA}), rect, cache.context);
  // Layer 1 uses entries 2 and 3, so dropping the mask for pass 0 must leave the one for pass 1.
  data.PrepareLayerMask(1, 0, QString(), rect, cache.context);
  EXPECT_TRUE(data.GetLayerMask(1, 1));
}

TEST(MaskCacheTest, AppendedStrokesPaintOnlyThemselves) {
  MaskCache<unsigned char> cache;
  cache.Render(Strokes({kStrokeA, kStrokeB}));
  auto image = cache.Mask();
  ASSERT_TRUE(image);
  ASSERT_GT(Sum(*image), 0);
  EXPECT_EQ(cache.Data().layerMaskTexts[1], Strokes({kStrokeA, kStrokeB}));
  // A mark no stroke reaches: only a full repaint would clear it.
  image->At(299, 0) = 9;
  // The old text is not a plain prefix of the new one, as the count in front goes from 2 to 3; the
  // added stroke has to be recognised by the strokes after it.
  cache.Render(Strokes({kStrokeA, kStrokeB, kStrokeC}));
  EXPECT_EQ(cache.Mask(), image);
  EXPECT_EQ(image->At(299, 0), 9);
  // Removes the mark so that the comparison with a fresh mask sees strokes alone.
  image->At(299, 0) = 0;

  MaskCache<unsigned char> fresh;
  fresh.Render(Strokes({kStrokeA, kStrokeB, kStrokeC}));
  EXPECT_TRUE(SameMask(*image, *fresh.Mask()));

  // Unchanged text: nothing painted. Edited stroke: full repaint.
  image->At(299, 0) = 9;
  cache.Render(Strokes({kStrokeA, kStrokeB, kStrokeC}));
  EXPECT_EQ(image->At(299, 0), 9);
  // The change is in the middle stroke, whose old paint is already in the mask, so adding strokes
  // on top can't give the right result.
  cache.Render(Strokes({kStrokeA, kStrokeB2, kStrokeC}));
  EXPECT_EQ(image->At(299, 0), 0);
  MaskCache<unsigned char> edited;
  edited.Render(Strokes({kStrokeA, kStrokeB2, kStrokeC}));
  EXPECT_TRUE(SameMask(*cache.Mask(), *edited.Mask()));
}

TEST(MaskCacheTest, AnAbortedMaskingPassRepaintsInFullNextTime) {
  MaskCache<unsigned char> cache;
  cache.Render(Strokes({kStrokeA, kStrokeB}));
  cache.Render(Strokes({kStrokeA, kStrokeB, kStrokeC}), 4, 1);  // cut short after one tile
  // Same text as the pass that was cut short. Had that pass been recorded as finished, this one
  // would paint nothing and the third stroke would be missing from the tiles that didn't run.
  cache.Render(Strokes({kStrokeA, kStrokeB, kStrokeC}));
  MaskCache<unsigned char> fresh;
  fresh.Render(Strokes({kStrokeA, kStrokeB, kStrokeC}));
  EXPECT_TRUE(SameMask(*cache.Mask(), *fresh.Mask()));
}

TEST(MaskCacheTest, PieceCountDoesNotChangeTheMask) {
  const QString text = Strokes({kStrokeA, kStrokeB, kStrokeC});
  MaskCache<unsigned short> one;
  one.Render(text, 1);
  for (int threads : {3, 8}) {
    // A new fixture for each count, because a mask already painted from the same text would be
    // reused and prove nothing.
    MaskCache<unsigned short> many;
    many.Render(text, threads);
    EXPECT_TRUE(SameMask(*one.Mask(), *many.Mask())) << threads;
  }
}

TEST(MaskCacheTest, SixteenBitsScaleTheEightBitCoverage) {
  const QString text = Strokes({kStrokeA, kStrokeB});
  MaskCache<unsigned char> m8;
  MaskCache<unsigned short> m16;
  m8.Render(text);
  m16.Render(text);
  const auto& a = *m8.Mask();
  const auto& b = *m16.Mask();
  ASSERT_EQ(a.GetRect(), b.GetRect());
  // Full coverage is 255 in 8 bits and 32768 in 16, and adding 128 before the division rounds: 1
  // becomes 32896 / 255 = 129, and 255 becomes 32768. ASSERT stops at the first wrong pixel
  // instead of reporting thousands.
  for (int y = a.GetRect().top; y < a.GetRect().bottom; ++y)
    for (int x = a.GetRect().left; x < a.GetRect().right; ++x)
      ASSERT_EQ(int(b.At(x, y)), (int(a.At(x, y)) * 32768 + 128) / 255) << x << "," << y;
}

TEST(MaskCacheTest, HostSelectionWithoutAMaskStartsFullyCovered) {
  selection = true;
  HostHasSelectionFunction = &Selection;
  MaskCache<unsigned char> m8;
  MaskCache<unsigned short> m16;
  m8.Render(QString());
  m16.Render(QString());
  // Reset before the checks, because a failing ASSERT leaves the test at once and later tests
  // would still see a selection.
  HostHasSelectionFunction = nullptr;
  selection = false;
  ASSERT_TRUE(m8.Mask());
  ASSERT_TRUE(m16.Mask());
  const Rect& r = m8.Mask()->GetRect();
  EXPECT_EQ(Sum(*m8.Mask()), 255 * r.Area());
  EXPECT_EQ(Sum(*m16.Mask()), 32768 * r.Area());
}

}  // namespace
