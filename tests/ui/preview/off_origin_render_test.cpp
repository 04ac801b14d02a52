// A filter rectangle off the image's origin: the final render, a preview
// tile at zoom 1 and a full-size thumbnail each paint that rectangle's own
// content, exactly as they paint a picture that is just that part.
#include <gtest/gtest.h>

#include <QObject>
#include <cstring>
#include <memory>
#include <vector>

#include "filter/daubery_filter.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/sample_picture.h"
#include "media/media_registry.h"
#include "params/four_char_code.h"
#include "render/pipeline/final_rendering_job.h"
#include "render/pipeline/full_resolution_render.h"
#include "render/render_driver.h"
#include "render/test_media.h"
#include "ui/preview/preview_tile.h"
#include "ui/preview/single_thread_thumb_renderer.h"
#include "wait/bounded_wait.h"
#include "widgets/widget_test_app.h"

namespace {

using Image8 = Image<unsigned char>;

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
// Left, top, right, bottom: 160 x 120 pixels from 80, 60. Both corner coordinates are non-zero, so
// losing either offset moves the content.
constexpr Rect kOffOrigin(80, 60, 240, 180);
constexpr int kSeed = 7;

// Keeps what the final render hands back, over the output plane.
class CapturingHost : public InMemoryHostAdapter {
 public:
  // The base class receives the pixels first, then the part that overlaps output is copied there.
  // output has to be set before a render starts, or the write returns kFailed.
  KWResult WriteOutputPixels(const KWImageBuffer& src) override {
    InMemoryHostAdapter::WriteOutputPixels(src);
    if (!output) return KWResult::kFailed;
    output->buffer.CopyRect(src.rect.Intersected(output->GetRect()), src);
    return KWResult::kDone;
  }
  std::shared_ptr<Image8> output;
};

// The picture with a marker block in the rectangle's top-left corner, so a
// shift of the painting shows even through a pass-through medium.
std::shared_ptr<Image8> MarkedPicture() {
  std::shared_ptr<Image8> picture = MakeSamplePicture8(kPictureWidth, kPictureHeight);
  for (int y = kOffOrigin.top; y < kOffOrigin.top + 12; ++y)
    for (int x = kOffOrigin.left; x < kOffOrigin.left + 16; ++x) {
      unsigned char* p = picture->PixelAddress(x, y);
      p[0] = 255;
      // A checkerboard in the second channel: 80, 60 has the even sum 140 and gets 255, its right
      // neighbour gets 0. A shift by a single pixel therefore changes the block.
      p[1] = (x + y) % 2 ? 0 : 255;
      p[2] = 0;
    }
  return picture;
}

// Moves the part to a plane at 0, 0, so the pixel at part.left, part.top becomes 0, 0 of the crop.
// The part has to lie inside the picture, as the rows are copied unclipped.
std::shared_ptr<Image8> Cropped(const Image8& picture, const Rect& part) {
  auto crop = std::make_shared<Image8>(picture.format, Rect(0, 0, part.Width(), part.Height()));
  const size_t rowBytes = size_t(part.Width()) * size_t(picture.format.totalChannels);
  for (int y = 0; y < part.Height(); ++y)
    std::memcpy(crop->PixelAddress(0, y), picture.PixelAddress(part.left, part.top + y), rowBytes);
  return crop;
}

// Share of samples that differ; 0 for byte-equal images of one rectangle.
double DifferingShare(const Image8& a, const Image8& b) {
  // A different rectangle or channel count reports 1.0, which fails a comparison with 0 and also
  // keeps the loops from addressing pixels that b lacks. The rectangle must not be empty, since
  // its area is the divisor below.
  if (a.GetRect() != b.GetRect() || a.format.totalChannels != b.format.totalChannels) return 1.0;
  const Rect& r = a.GetRect();
  const int channels = a.format.totalChannels;
  int64_t differing = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < channels; ++c) differing += a.PixelAddress(x, y)[c] != b.PixelAddress(x, y)[c];
  return double(differing) / (double(r.Area()) * channels);
}

std::shared_ptr<Image8> Blank(const PixelFormat& format, const Rect& plane) {
  auto image = std::make_shared<Image8>(format, plane);
  // Starting from zeros gives samples that a render leaves unwritten a fixed value, so two runs
  // can be compared exactly.
  std::memset(image->buffer.pixels, 0, size_t(image->buffer.rowBytes) * size_t(plane.Height()));
  return image;
}

// Uses the same seed as the scene's image, so two renders of one medium differ only if the
// rectangle's position has an influence.
ParameterMap MediumParameters(int medium) { return media_test::MediumDefaults(medium, kSeed); }

// One host over one picture; the three renders read through it.
class Scene {
 public:
  Scene(const Image8& picture, const Rect& filterRect) {
    InMemoryImageOptions options;
    options.filterRect = filterRect;
    options.seed = kSeed;
    imageId = host.AddImage(picture, options);
  }

  std::shared_ptr<Image8> FinalRender(const ParameterMap& parameters) {
    // The output plane starts at 0, 0 with the rectangle's size, while job.filterRect keeps its
    // place in the image. Image pixel 80, 60 thus belongs at 0, 0 of the output.
    const Rect plane(0, 0, host.GetFilterRect().Width(), host.GetFilterRect().Height());
    host.output = Blank(host.GetPixelFormat(nullptr), plane);
    FinalRenderingJob job;
    job.host = &host;
    job.filter = std::make_shared<Daubery>();
    job.parameters = parameters;
    job.pixelFormat = host.GetPixelFormat(nullptr);
    job.filterRect = host.GetFilterRect();
    job.maskRect = host.GetMaskBounds();
    job.imageRect = host.GetImageBounds();
    job.imageSeed = host.GetImageSeed(imageId);
    // The output is read as soon as this call returns; there is no event loop to wait for as in
    // the other two renders.
    EXPECT_EQ(RenderFullResolution(job), KWResult::kDone);
    return host.output;
  }

  // The full tile with the whole rectangle in view at zoom 1.
  std::shared_ptr<Image8> PreviewTileRender(const ParameterMap& parameters) {
    IGeneralFilter* general = CreateGeneralFilter(&host, 0);
    // The tile is not handed the parameters. They are set on the current filter instance, so this
    // has to happen after CreateGeneralFilter and before the tile starts.
    GeneralFilter::Instance()->CurrentParameters() = parameters;
    std::shared_ptr<Image8> result;
    {
      // The inner scope destroys the tile before DestroyGeneralFilter takes away the filter it
      // works with.
      PreviewTile tile(1.0, 5);
      tile.SetDevicePixelRatio(1.0);
      int done = 0;
      QObject::connect(&tile, &PreviewTile::processDone, [&done] { ++done; });
      const int w = host.GetFilterRect().Width(), h = host.GetFilterRect().Height();
      // The tile's geometry counts from the filter rectangle's corner, so it starts at 0, 0 even
      // though the rectangle lies at 80, 60 in the image.
      tile.SetGeometry(QRectF(0, 0, w, h), QRectF(0, 0, w, h), QSize(w, h), 1.0);
      EXPECT_TRUE(tile.RefreshSource());
      EXPECT_TRUE(tile.Start());
      // Waits for the signal and for an idle tile, so that the composite is not read while work is
      // still going on.
      EXPECT_TRUE(WaitUntil([&] { return done > 0 && !tile.IsBusy(); }, 60000));
      if (const std::shared_ptr<Image8>& composite = tile.Composite()) {
        // The pixels are copied out so that the result does not depend on the tile. Without a
        // composite the result stays null, which the tests catch with ASSERT_NE.
        result = std::make_shared<Image8>(composite->format, composite->GetRect());
        result->CopyFrom(*composite);
      }
    }
    DestroyGeneralFilter(general);
    return result;
  }

  // A thumbnail as large as the rectangle, as the factory prepares one.
  std::shared_ptr<Image8> ThumbnailRender(const ParameterMap& parameters) {
    const int w = host.GetFilterRect().Width(), h = host.GetFilterRect().Height();
    const Rect plane(0, 0, w, h);
    auto context = std::make_shared<RenderContext<unsigned char>>();
    // Two coordinate systems meet in this context. The filter, mask and image rectangles are in
    // image coordinates, while the render, output and scaled mask rectangles are on the plane at
    // 0, 0. Mixing them up would shift the painting by 80, 60.
    context->filterRect = context->filterRectCopy = host.GetFilterRect();
    context->maskRect = host.GetMaskBounds();
    context->imageRect = host.GetImageBounds();
    context->renderRect = context->outputBounds = context->scaledMaskRect = plane;
    context->inputImage = std::make_shared<Image8>(host.GetPixelFormat(nullptr), plane);
    // Asks for the rectangle at its full size w x h, which has to agree with the scale of 1.0 set
    // below.
    EXPECT_EQ(host.ReadPyramidPixels(*context->inputImage, Point{w, h}, true), KWResult::kDone);
    context->outputImage = Blank(host.GetPixelFormat(nullptr), plane);
    context->scale = 1.0;
    QObject owner;
    // Declared after owner, so it is destroyed first and does not outlive the object it was given.
    SingleThreadThumbRenderer worker(&owner);
    // -99 marks that no result has come yet. It must differ from the codes the worker sends, as
    // the wait below ends when it changes.
    int result = -99;
    // The queued connection delivers the code through the event loop of the worker object's
    // thread, so result is written and read on the test's thread without a lock.
    QObject::connect(&worker, &SingleThreadThumbRenderer::finished, &worker,
                     [&result](QString, QVariant, int code) { result = code; }, Qt::QueuedConnection);
    EXPECT_TRUE(worker.HandOver(QString(), QVariant(), imageId, context, parameters, nullptr, &host));
    EXPECT_TRUE(WaitUntil([&] { return result != -99; }, 60000));
    EXPECT_EQ(result, 0);
    return context->outputImage;
  }

  CapturingHost host;
  int imageId = -1;
};

class OffOriginRenderTest : public ::testing::Test {
 protected:
  // Runs once for the suite, as the application object and the registered media serve all its
  // tests.
  static void SetUpTestSuite() {
    WidgetTestApp();
    test_media::RegisterTestMedia();
    RegisterMedia();
  }
  // The hooks are shared by the whole process, so they are cleared to keep one test's settings out
  // of the next.
  void TearDown() override { test_media::GetHooks().Clear(); }
};

using RenderPath = std::shared_ptr<Image8> (Scene::*)(const ParameterMap&);

// The member pointer lets one loop run the three renders, and the name tells in a failure message
// which one went wrong.
struct Path {
  const char* name;
  RenderPath render;
};

const Path kPaths[] = {
    {"final render", &Scene::FinalRender},
    {"preview tile at zoom 1", &Scene::PreviewTileRender},
    {"full-size thumbnail", &Scene::ThumbnailRender},
};

TEST_F(OffOriginRenderTest, PassThroughShowsTheRectanglesOwnPixels) {
  const std::shared_ptr<Image8> picture = MarkedPicture();
  const std::shared_ptr<Image8> expected = Cropped(*picture, kOffOrigin);
  for (const Path& path : kPaths) {
    SCOPED_TRACE(path.name);
    // A new scene for each path, so no host state or output from the previous render carries over.
    Scene scene(*picture, kOffOrigin);
    const std::shared_ptr<Image8> rendered = (scene.*path.render)(MediumParameters(test_media::kPassThrough));
    ASSERT_NE(rendered, nullptr);
    EXPECT_EQ(DifferingShare(*rendered, *expected), 0.0);
  }
}

// The media place strokes, papers and features by the rectangle alone, so
// its position in the image changes nothing.
TEST_F(OffOriginRenderTest, MediaPaintTheRectangleAsAPictureOfJustThatPart) {
  const std::shared_ptr<Image8> picture = MarkedPicture();
  const std::shared_ptr<Image8> crop = Cropped(*picture, kOffOrigin);
  const struct {
    const char* name;
    int medium;
  } media[] = {{"oil paint", Code::FiOP}, {"pencil sketch", Code::FiPS}};
  for (const auto& medium : media) {
    for (const Path& path : kPaths) {
      SCOPED_TRACE(std::string(medium.name) + ", " + path.name);
      Scene offOrigin(*picture, kOffOrigin);
      // The empty rectangle selects no part, so the whole 160 x 120 crop is rendered, the same
      // size as the off-origin plane.
      Scene alone(*crop, Rect());
      const std::shared_ptr<Image8> rendered = (offOrigin.*path.render)(MediumParameters(medium.medium));
      const std::shared_ptr<Image8> expected = (alone.*path.render)(MediumParameters(medium.medium));
      ASSERT_NE(rendered, nullptr);
      ASSERT_NE(expected, nullptr);
      // The share must be exactly 0: a single stroke placed by image coordinates would already
      // show.
      EXPECT_EQ(DifferingShare(*rendered, *expected), 0.0);
    }
  }
}

// The selection lies where the tile paints: on its plane, which starts at
// the filter rectangle's corner.
TEST_F(OffOriginRenderTest, PreviewTileMovesTheSelectionOntoItsPlane) {
  const Rect selection(100, 80, 200, 160);
  InMemoryImageOptions options;
  options.filterRect = kOffOrigin;
  options.mask = std::make_shared<Image8>(PixelFormat::OneChannel(), selection);
  std::memset(options.mask->buffer.pixels, 255, size_t(options.mask->buffer.rowBytes) * size_t(selection.Height()));
  InMemoryHostAdapter host;
  host.AddImage(*MarkedPicture(), options);
  ASSERT_TRUE(host.HasMask());
  IGeneralFilter* general = CreateGeneralFilter(&host, 0);
  GeneralFilter::Instance()->CurrentParameters() = MediumParameters(test_media::kPassThrough);
  {
    PreviewTile tile(1.0, 5);
    tile.SetDevicePixelRatio(1.0);
    const int w = kOffOrigin.Width(), h = kOffOrigin.Height();
    tile.SetGeometry(QRectF(0, 0, w, h), QRectF(0, 0, w, h), QSize(w, h), 1.0);
    ASSERT_TRUE(tile.RefreshSource());
    ASSERT_TRUE(tile.Start());
    // The selection minus the filter rectangle's corner: 100 - 80, 80 - 60, 200 - 80 and 160 - 60
    // give 20, 20, 120, 100.
    const Rect onPlane(20, 20, 120, 100);
    EXPECT_EQ(tile.Context().scaledMaskRect, onPlane);
    ASSERT_NE(tile.Context().hostMask, nullptr);
    EXPECT_EQ(tile.Context().hostMask->GetRect(), onPlane);
    // maskRect stays in image coordinates; only the scaled rectangle and the mask's pixels move to
    // the plane.
    EXPECT_EQ(tile.Context().maskRect, selection);
    // The checks above need only what Start has set up, but the render has to finish before the
    // tile and the filter go.
    EXPECT_TRUE(WaitUntil([&] { return !tile.IsBusy(); }, 60000));
  }
  DestroyGeneralFilter(general);
}

}  // namespace
