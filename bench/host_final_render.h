// The final render of a host's current picture with the filter's current
// parameters, timed as the save runs it; the benchmarks of the preview and
// of the window measure against it.
#pragma once

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <memory>

#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "render/pipeline/final_rendering_job.h"
#include "render/pipeline/full_resolution_render.h"

// Runs the benchmark's iterations; returns the last render's time in ms,
// or 0 with the state skipped when the picture cannot be read.
inline double TimeHostFinalRender(benchmark::State& state, IHostAdapter& host) {
  const Rect area = host.GetFilterRect();
  const int bytes = host.GetBytesPerChannel();
  const auto source = std::make_shared<KWImageBuffer>(area, bytes, 3);
  if (host.ReadInputPixels(*source) != KWResult::kDone) {
    state.SkipWithError("source not read");
    return 0.0;
  }
  const auto destination = std::make_shared<KWImageBuffer>(area, bytes, 3);
  double ms = 0.0;
  for (auto _ : state) {
    FinalRenderingJob job;
    job.filter = CreateFilter(0);
    job.parameters = GeneralFilter::Instance()->CurrentParameters();
    job.pixelFormat = host.GetPixelFormat(nullptr);
    job.filterRect = job.maskRect = job.imageRect = area;
    job.imageSeed = host.GetImageSeed(host.GetCurrentImageID());
    job.sourceBuffer = source;
    job.destinationBuffer = destination;
    QElapsedTimer timer;
    timer.start();
    if (RenderFullResolution(job) != KWResult::kDone) state.SkipWithError("render failed");
    ms = double(timer.nsecsElapsed()) * 1e-6;
    state.SetIterationTime(ms * 1e-3);
  }
  return ms;
}
