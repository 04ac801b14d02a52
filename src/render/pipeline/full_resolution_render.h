// The full-resolution render: one image, block after block, each block
// through every stage of the document depth's pipeline, each stage's tasks
// as one map-reduce on the global pool while this thread keeps processing
// its events. Finished blocks go to the job's destination at once.
//
// Returns 0 when every block was delivered, 1 aborted, -1 error, -108 out of
// memory, or a host's own code. Nothing is thrown.
#pragma once

#include <QByteArray>

#include "image/kw_result.h"
#include "render/pipeline/final_rendering_job.h"
#include "render/pipeline/render_pipeline.h"

KWResult RenderFullResolution(FinalRenderingJob& job);

template <typename T>
KWResult RenderBlocks(FinalRenderingJob& job, RenderPipeline<T>& pipeline);

// Where the two timing lines go: DebugOutputString unless replaced (tests
// capture them); nullptr restores it.
using RenderDebugSink = void (*)(const QByteArray& line);
void SetRenderDebugSink(RenderDebugSink sink);
