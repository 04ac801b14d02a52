// The media's end-to-end render driver: renders a parameter map on a picture
// through RenderFullResolution, with the cut of the work, the thread pool,
// the data folder and "Disable Canvas" chosen by the caller (a test or a
// benchmark; nothing here uses GoogleTest).
//
// A RenderDriver owns one filter, so renders through the same driver share
// pipelines and pipeline data (the set-up caches), and a new driver starts
// fresh. Call from the thread that owns the QCoreApplication, after the
// media are registered (RegisterMedia or a medium's own registration).
#pragma once

#include <QString>
#include <memory>

#include "host/host_adapter.h"
#include "image/image.h"
#include "image/kw_result.h"
#include "params/parameter_map.h"
#include "render/pipeline/render_pipeline.h"

class Filter;

namespace media_test {

class DriverFilter;

struct RenderOptions {
  // Tile tasks per block: the pieces each stage cuts a block into. 0: one
  // per ideal thread, as a real render.
  int pieces = 0;
  // Side of the render's square blocks; 0: one block over the whole picture.
  int blockSide = 0;
  // Threads of the global pool while the render runs; 0 leaves it as it is.
  int threads = 0;
  // The factory data folder (brushes, papers); empty: the automatic search,
  // which finds the build tree's data from a test binary.
  QString dataFolder;
  bool disableCanvas = false;
  int passCode = 0;
  // Polled for cancel; may be null.
  ProgressAbortDelegate* delegate = nullptr;
  // Drop the pipeline data before this render, as a batch render does.
  bool dropPipelineData = false;
};

template <typename T>
struct RenderOutcome {
  KWResult result = KWResult::kFailed;
  std::shared_ptr<Image<T>> output;  // same format and rectangle as the picture
};

class RenderDriver {
 public:
  RenderDriver();
  ~RenderDriver();
  RenderDriver(const RenderDriver&) = delete;
  RenderDriver& operator=(const RenderDriver&) = delete;

  // The picture must sit at the origin; 8- or 16-bit by T.
  template <typename T>
  RenderOutcome<T> Render(const ParameterMap& params, const Image<T>& picture, const RenderOptions& options = {});

  // The pipeline data the last render of that depth left (null before).
  template <typename T>
  std::shared_ptr<SharedPipelineData<T>> PipelineData() const;

  Filter& GetFilter();

 private:
  std::shared_ptr<DriverFilter> filter_;
};

// The schema's defaults with FiMO = medium and RndS = seed.
ParameterMap MediumDefaults(int medium, int seed);

// Mean absolute difference and share of samples within `tolerance`, after
// the 16-bit result is reduced to 8 bits ((v x 255 + 16384) >> 15).
struct DepthComparison {
  double meanAbsoluteDifference = 0.0;
  double shareWithinTolerance = 0.0;
};
DepthComparison CompareDepths(const Image<unsigned char>& eightBit, const Image<unsigned short>& sixteenBit,
                              int tolerance);

// The picture with an alpha channel added (alpha last): full on the left
// column, falling linearly to 0 at the right edge, so renders meet opaque,
// partly transparent and fully transparent pixels.
std::shared_ptr<Image<unsigned char>> WithAlphaRamp(const Image<unsigned char>& picture);
std::shared_ptr<Image<unsigned short>> WithAlphaRamp(const Image<unsigned short>& picture);

// Byte equality of two images of equal rectangle and format.
bool SameBytes(const Image<unsigned char>& a, const Image<unsigned char>& b);
bool SameBytes(const Image<unsigned short>& a, const Image<unsigned short>& b);

}  // namespace media_test
