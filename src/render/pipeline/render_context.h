// RenderContext: what one render tells its stages and tasks.
//
// Filled by the producer (full render, preview tile, thumbnail job) on its
// own thread between stages; stages and tasks only read it, concurrently,
// through the pointer they hold. Full-resolution rectangles are in host
// pixels, the others in pixels of the working (output) image.
#pragma once

#include <cstdint>
#include <memory>

#include "image/image.h"
#include "image/rect.h"
#include "image/render_exception.h"
#include "params/parameter_map.h"

template <typename T>
struct RenderContext {
  Rect filterRect;
  Rect maskRect;
  Rect imageRect;
  Rect filterRectCopy;
  Rect renderRect;
  Rect outputBounds;
  Rect scaledMaskRect;
  std::shared_ptr<Image<T>> inputImage;
  std::shared_ptr<Image<T>> outputImage;
  SingleChannelImage<T>* hostMask = nullptr;      // not owned
  SingleChannelImage<T>* fullHostMask = nullptr;  // not owned
  const ParameterMap* parameters = nullptr;       // not owned
  AbortTester* abortTester = nullptr;             // not owned
  double scale = 0.0;
  bool maskFromTransparency = false;
  bool isPreview = false;
  // 0 final render, 1 low-resolution preview, 2 full preview, 3 thumbnail.
  int32_t passCode = 0;
  int32_t imageSeed = 0;
  // Set-up tasks do their one-off work only in block 0.
  int32_t blockIndex = 0;
  int32_t blockCount = 0;
  bool outputOnNewLayer = false;

  RenderContext() = default;
  // Producers hand out its address; a copy would detach the tasks from it.
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;
};

enum RenderPassCode : int32_t {
  kPassFinal = 0,
  kPassPreviewReduced = 1,
  kPassPreviewFull = 2,
  kPassThumbnail = 3,
};
