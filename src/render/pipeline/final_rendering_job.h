// FinalRenderingJob: one image for the full render, with where its pixels
// come from and where the result goes: the host adapter when `host` is set,
// otherwise the job's own buffers. Its operations hide the difference and
// report KWResult codes; the render reads the job and never changes it.
#pragma once

#include <cstdint>
#include <memory>

#include "host/host_adapter.h"
#include "image/image_buffer.h"
#include "image/kw_result.h"
#include "image/pixel_format.h"
#include "image/rect.h"
#include "params/parameter_map.h"

class RenderedFilter;

struct FinalRenderingJob {
  IHostAdapter* host = nullptr;                // not owned
  ProgressAbortDelegate* delegate = nullptr;   // not owned, may be null
  std::shared_ptr<RenderedFilter> filter;
  double scale = 1.0;  // output pixels per source pixel
  bool multiThreaded = true;
  bool standaloneHost = false;
  uint8_t maskFromTransparency = 0;
  bool dropPipelineData = true;
  // Blocks painted straight into destinationBuffer, for a caller that throws
  // away the output of a render that did not finish: it is then part-painted.
  bool paintInDestination = false;
  ParameterMap parameters;
  PixelFormat pixelFormat;
  Rect filterRect;
  Rect maskRect;
  Rect imageRect;
  Rect scaledFilterRect;  // empty: derived from filterRect
  Rect scaledMaskRect;    // empty: derived from maskRect
  int32_t imageSeed = 0;
  int32_t passCode = 0;
  int32_t outputOnNewLayer = 0;  // low byte used
  std::shared_ptr<KWImageBuffer> sourceBuffer;
  std::shared_ptr<KWImageBuffer> destinationBuffer;
  std::shared_ptr<KWImageBuffer> scaledMaskBuffer;  // the job has a mask exactly when set
  std::shared_ptr<KWImageBuffer> maskBuffer;

  // Edges floor(e * scale + 0.5), saturated to int, unless given explicitly.
  Rect GetScaledFilterRect() const;
  Rect GetScaledMaskRect() const;
  const Rect& GetFilterRect() const { return filterRect; }
  std::shared_ptr<KWImageBuffer> GetDestinationBuffer() const { return destinationBuffer; }
  bool HasMask() const;
  // The source resampled onto (0, 0, size), the part inside destination's
  // rectangle, in destination's depth (8 or 16 bits).
  KWResult ReadSource(KWImageBuffer& destination, Point size) const;
  // The source-scale mask over area. Without a host the rows are copied as
  // they are: a mask buffer of another depth than destination's fails (-1).
  KWResult ReadMask(const Rect& area, KWImageBuffer& destination) const;
  // A finished block at its rectangle; clipped to the destination.
  KWResult WriteBlock(const KWImageBuffer& block) const;
};
