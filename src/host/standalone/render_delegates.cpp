/*
 * Carries a batch of images from disk through rendering and back to disk, and reports its
 * progress. BeginBatch resets the counters; BeginImage then stores the path and settings that
 * loading, saving and the error messages rely on, so it must come before them for each image.
 * Load, render and save failures become lines in the caller's error text instead of exceptions,
 * which lets the batch go on, and EndBatch shows the collected text. The remote delegate saves
 * nothing and only counts finished images.
 */
#include "host/standalone/render_delegates.h"

#include <QFileInfo>
#include <QObject>
#include <QSettings>
#include <new>
#include <stdexcept>

#include "filter/general_filter.h"
#include "host/standalone/notifier.h"
#include "imageio/image_io.h"
#include "params/settings_keys.h"

namespace {

// A percentage: FinishImage multiplies it by 0.01, so 80 reaches Save as about 0.8.
constexpr int kDefaultJpegLevel = 80;

// The format a failed load reports: no colour model, no channels.
PixelFormat NoPixelFormat() { return PixelFormat(kColorModelNone, 0, false, 1, 1); }

// LoadSourceImage calls this inside its try block, where the catch-all handler turns the exception
// into an error line.
IHostAdapter& ProcessHostAdapter() {
  GeneralFilter* general = GeneralFilter::Instance();
  IHostAdapter* host = general ? general->GetHostAdapter() : nullptr;
  // Counted as a load failure like any other.
  if (!host) throw std::logic_error("no host adapter");
  return *host;
}

}  // namespace

QString MakeOutputFilePath(const QString& sourcePath, const QString& folder, const QString& suffix) {
  const QFileInfo source(sourcePath);
  QString dir = folder.isEmpty() ? source.absolutePath() : folder;
  if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\'))) dir += QLatin1Char('/');
  QString name = source.fileName();
  // The suffix goes before the last dot, so "a.b.tif" with "_x" becomes "a.b_x.tif".
  if (!suffix.isEmpty()) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.insert(dot, suffix);
  }
  return dir + name;
}

RenderAndSaveToDiskDelegate::RenderAndSaveToDiskDelegate(ProgressAbortDelegate* progress,
                                                         const QString& outputFolder,
                                                         const QString& outputSuffix)
    : progress(progress),
      outputFolder(outputFolder),
      outputSuffix(outputSuffix),
      imageIO(std::make_shared<ImageIO>()),
      parameters(NewParameterMap()) {}

RenderAndSaveToDiskDelegate::~RenderAndSaveToDiskDelegate() = default;

bool RenderAndSaveToDiskDelegate::IsAborted() { return progress && progress->IsAborted(); }

void RenderAndSaveToDiskDelegate::SetProgress(double fraction, QString) {
  // The text argument is dropped; the path of the current image is passed on instead.
  if (progress) progress->SetProgress(fraction, sourcePath);
}

void RenderAndSaveToDiskDelegate::SetImageProgress(int index, int count) {
  if (progress) progress->SetImageProgress(index, count);
}

bool RenderAndSaveToDiskDelegate::BeginBatch(const QStringList& files) {
  imageCount = files.size();
  doneCount = 0;
  writtenImageIds.clear();
  return true;
}

void RenderAndSaveToDiskDelegate::BeginImage(int index, const QString& path,
                                             const ParameterMap& params) {
  imageIndex = index;
  sourcePath = path;
  // Reports finished images, not the current index: the first of three shows 0 of 3 here and 1 of
  // 3 after FinishImage.
  SetImageProgress(doneCount, imageCount);
  parameters = params;
}

std::shared_ptr<KWImageBuffer> RenderAndSaveToDiskDelegate::LoadSourceImage(
    QString& errors, PixelFormat& format, Rect& filterRect, Rect& imageBounds, Rect& maskBounds) {
  // The outputs are reset before anything can throw, so a failed load does not leave the previous
  // image's format or rectangles behind.
  format = NoPixelFormat();
  filterRect = imageBounds = maskBounds = Rect();
  try {
    imageIO->Load(sourcePath);
    std::shared_ptr<KWImageBuffer> loaded = imageIO->image;
    format = ProcessHostAdapter().GetPixelFormat(loaded);
    // A file loaded from disk has no selection, so all three rectangles cover the whole picture.
    filterRect = imageBounds = maskBounds = loaded->rect;
    return loaded;
  } catch (const ImageIOException& e) {
    errors += QObject::tr("Unable to load '%1': %2\n").arg(sourcePath, e.message);
  } catch (const std::bad_alloc&) {
    errors += QObject::tr("Unable to load '%1': Ran out of memory.\n").arg(sourcePath);
  } catch (...) {
    errors += QObject::tr("Unable to load '%1'. Please verify that it is a valid TIFF image.\n")
                  .arg(sourcePath);
  }
  return nullptr;
}

int RenderAndSaveToDiskDelegate::GetMaximumOutputSize() { return 0; }

void RenderAndSaveToDiskDelegate::FinishImage(const std::shared_ptr<KWImageBuffer>& result,
                                              int resultCode, QString& errors) {
  // Counted before the result is examined, so aborted and failed renders move the progress on too.
  ++doneCount;
  SetImageProgress(doneCount, imageCount);
  // A cancel is the user's own doing; a failed render must not pass for a
  // saved one.
  if (resultCode == KWResult::kAborted) return;
  if (resultCode == KWResult::kOutOfMemory) {
    errors += QObject::tr("Unable to render '%1': Ran out of memory.\n").arg(sourcePath);
    return;
  }
  if (resultCode != KWResult::kDone) {
    errors += QObject::tr("Unable to render '%1'.\n").arg(sourcePath);
    return;
  }
  try {
    outputPath = MakeOutputFilePath(sourcePath);
    const float quality =
        QSettings().value(SettingsKeys::kJpegCompressionLevel, kDefaultJpegLevel).toFloat() * 0.01f;
    imageIO->Save(sourcePath, outputPath, parameters, result, quality);
    // Reached only when Save has not thrown, so failed saves are not listed. The range check
    // covers an imageIds list shorter than the batch.
    if (imageIndex >= 0 && imageIndex < imageIds.size()) writtenImageIds << imageIds[imageIndex];
  } catch (const ImageIOException& e) {
    errors += QObject::tr("Unable to save '%1': %2\n").arg(sourcePath, e.message);
  } catch (const std::bad_alloc&) {
    errors += QObject::tr("Unable to save '%1': Ran out of memory.\n").arg(sourcePath);
  } catch (...) {
    errors += QObject::tr("Unable to save '%1'. Please verify that it is a valid TIFF image.\n")
                  .arg(sourcePath);
  }
}

void RenderAndSaveToDiskDelegate::EndBatch(const QString& errors) {
  if (errors.isEmpty()) return;
  Notifier().ShowErrorList(errors);
}

QString RenderAndSaveToDiskDelegate::MakeOutputFilePath(const QString& path) {
  // The leading :: is needed: without it the name finds this one-argument member, which hides the
  // free function.
  return ::MakeOutputFilePath(path, outputFolder, outputSuffix);
}

bool RemoteRenderDelegate::BeginBatch(const QStringList&) { return true; }

void RemoteRenderDelegate::BeginImage(int, const QString&, const ParameterMap&) {}

void RemoteRenderDelegate::FinishImage(const std::shared_ptr<KWImageBuffer>&, int, QString&) {
  // Neither the image nor the result code is looked at, so a failed render counts as finished as
  // well.
  ++doneCount;
  SetImageProgress(doneCount, imageCount);
}

void RemoteRenderDelegate::EndBatch(const QString&) {}
