/*
 * Loads a medium's brush table and turns its working image into the fields that strokes are
 * planned from. The features form a chain: the smoothed copy feeds luminance and edge strength,
 * the edge fields feed the detail map, and orientation comes last. Tracing and the unblurred twin
 * read those images afterwards, so ComputeBrushFeatures has to have filled them first.
 */
#include "media/common/brush_media_setup.h"

#include <QString>
#include <cstring>
#include <new>
#include <vector>

#include "image/parallel_rows.h"
#include "media/common/premultiplied_copy.h"
#include "paint/analysis/blur.h"
#include "paint/toolkit/detail_narrowing.h"
#include "paint/toolkit/edge_strokes.h"
#include "paint/toolkit/feature_fields.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/stroke_detail_maps.h"
#include "params/process_task.h"

namespace {

constexpr int kBrushGroups = 4;
constexpr float kEdgeMinimumWidth = 4.0f;

}  // namespace

std::shared_ptr<TextureList> LoadBrushTable(const std::vector<BrushFileEntry>& table, ProgressUpdateSink& progress,
                                            int slotCount) {
  auto list = std::make_shared<TextureList>(kBrushGroups, slotCount);
  progress.SetProgress(0.0);
  // All slots are checked before a file is read, so a bad table throws without any decoding.
  for (const BrushFileEntry& entry : table)
    if (entry.slot < 0 || entry.slot >= list->GetBrush(entry.group - 1)->SlotCount())
      throw RenderException("brush slot out of range");
  // Each file is decoded once, the files on the pool; the slots then fill in
  // table order, and the first file that failed in that order is reported.
  std::vector<size_t> decoded(table.size());
  std::vector<size_t> files;
  // For files a, b, a this gives decoded = 0, 1, 0 and files = 0, 1. The scan takes the earliest
  // match, so decoded always points at an entry that is itself read.
  for (size_t i = 0; i < table.size(); ++i) {
    decoded[i] = i;
    for (size_t j = 0; j < i; ++j)
      if (std::strcmp(table[j].file, table[i].file) == 0) {
        decoded[i] = j;
        break;
      }
    if (decoded[i] == i) files.push_back(i);
  }
  std::vector<BrushImage> images(table.size());
  std::vector<KWResult> results(table.size());
  // Each k writes only the image and result of its own table index, so the bands share no element.
  // Results are kept here and raised later, in table order.
  ForEachIndexBand(int(files.size()), [&](int begin, int end) {
    for (int k = begin; k < end; ++k) {
      const size_t i = files[size_t(k)];
      results[i] = ReadBrushImage(QString::fromLatin1(table[i].file), images[i]);
    }
  }, 1);
  for (size_t i = 0; i < table.size(); ++i) {
    const BrushFileEntry& entry = table[i];
    ThrowForResult(results[decoded[i]]);
    list->GetBrush(entry.group - 1)->AddImage(images[decoded[i]], entry.slot);
    // Progress moves only at the last entry of a run of equal groups, so the table should list its
    // groups together and ascending; finishing group 2 of 4 reports 0.5.
    if (i + 1 == table.size() || table[i + 1].group != entry.group)
      progress.SetProgress(double(entry.group) / kBrushGroups);
  }
  return list;
}

void EnsureBrushTextures(std::shared_ptr<TextureList>& holder, const std::vector<BrushFileEntry>& table,
                         const char* failed, ProgressUpdateSink& progress, int slotCount) {
  if (holder) return;
  // The holder is assigned only once the whole table has loaded. Out of
  // memory and an abort keep their kind for the job's result code.
  try {
    holder = LoadBrushTable(table, progress, slotCount);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const RenderAbortException&) {
    throw;
  } catch (...) {
    // The caller's message replaces that of the original failure.
    throw RenderException(failed);
  }
}

void ComputeBrushFeatures(const Image<unsigned char>& working, const BrushFeatureImages& f, float sigma,
                          float detailThreshold, AbortTester* abort, ProgressUpdateSink* progress) {
  NullProgressSink silent;
  if (!progress) progress = &silent;
  Image<unsigned char>& smoothed = *f.smoothed;
  CopyPremultiplied(working, smoothed);
  // With sigma 0 the smoothed image stays the plain premultiplied copy, and the later passes work
  // on that.
  if (sigma != 0.0f)
    BlurImage<unsigned char>(smoothed, smoothed.GetRect(), sigma, sigma, 1, abort, progress, 0.0, 0.2);
  ComputeLuminance<unsigned char>(smoothed, *f.luminance, abort);
  ProgressRange edges(progress, 0.4, 0.6);
  ComputeColorEdgeStrength(smoothed, *f.strength, *f.orientationX, *f.orientationY, true, abort, &edges);
  {
    // The scratch maps live only in this block, so their memory is released before the orientation
    // pass.
    StrokeDetailMaps scratch;
    ProgressRange details(progress, 0.8, 0.9);
    BuildStrokeDetailMaps(scratch, *f.detail, *f.strength, *f.orientationX, *f.orientationY, detailThreshold, true,
                          abort, &details);
  }
  // Orientation reads the unsmoothed working image with twice the smoothing sigma, so 3 becomes 6.
  // It runs after the detail map, which takes the orientation fields as the edge pass left them.
  ProgressRange orientation(progress, 0.9, 1.0);
  ComputeStrokeOrientation(working, *f.strength, *f.orientationX, *f.orientationY, 2.0f * sigma, abort,
                           &orientation);
}

std::unique_ptr<const Image<unsigned char>> FillDetailTwin(const Image<unsigned char>& working,
                                                           const BrushFeatureImages& f, bool narrows) {
  // Null tells the caller there is no twin, either because strokes keep one width or because no
  // smoothed image exists.
  if (!narrows || !f.smoothed) return nullptr;
  return std::make_unique<const Image<unsigned char>>(UnblurredTwin(working, *f.smoothed));
}

void TraceBrushEdgeStrokes(const BrushFeatureImages& f, const EdgeStrokeValues& values,
                           std::vector<CurveStroke>& out, AbortTester* abort, ProgressUpdateSink* progress) {
  PaintEdgeStrokes<unsigned char> edges(*f.smoothed, *f.luminance, *f.detail, *f.strength, 0.05, 0.5, 0.0,
                                        values.length, values.offset, 0.75, values.colorVariation, values.seed);
  // The jitter has to be set before GenerateStrokes, which makes the strokes.
  edges.jitter = values.jitter;
  edges.GenerateStrokes(out, values.width, abort, progress, kEdgeMinimumWidth, values.minimumPoints);
}
