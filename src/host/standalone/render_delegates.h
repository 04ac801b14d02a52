// The render delegates of a batch: what the file-list render (Renderer)
// asks of whoever shows its progress, supplies each source and takes each
// result.
//
// RenderAndSaveToDiskDelegate reloads every source at full size, saves every
// result beside its source or into a chosen folder with a file-name suffix,
// and collects one line per failure, each ending with a line break, shown
// once at the end of the batch. RemoteRenderDelegate only counts: under the
// plug-in the render writes its pixels back through the host adapter.
//
// Every operation is virtual: the upload dialog derives from the save
// delegate and replaces some of them, and the base calls SetImageProgress
// and MakeOutputFilePath through the virtual table. GUI thread only; one
// object per batch. No widgets: the error list goes through the notifier.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "host/host_adapter.h"
#include "image/image_buffer.h"
#include "image/pixel_format.h"
#include "image/rect.h"
#include "params/parameter_map.h"

class ImageIO;

class RenderDelegate : public ProgressAbortDelegate {
 public:
  // Once, with the sources of all images; false ends the batch at once and
  // EndBatch is then not called.
  virtual bool BeginBatch(const QStringList& files) = 0;
  virtual void BeginImage(int index, const QString& sourcePath, const ParameterMap& parameters) = 0;
  // The full-size source with its format and rectangles; empty skips the
  // image, and the failure is appended to errors.
  virtual std::shared_ptr<KWImageBuffer> LoadSourceImage(QString& errors, PixelFormat& format,
                                                         Rect& filterRect, Rect& imageBounds,
                                                         Rect& maskBounds) = 0;
  // 0 renders at full size; n > 0 shrinks the source first so that its
  // longer side is n pixels.
  virtual int GetMaximumOutputSize() = 0;
  // After each rendered image, with the render's KWResult code.
  virtual void FinishImage(const std::shared_ptr<KWImageBuffer>& result, int resultCode,
                           QString& errors) = 0;
  // Once after an accepted batch, also after a cancel, with every line.
  virtual void EndBatch(const QString& errors) = 0;
  virtual QString MakeOutputFilePath(const QString& sourcePath) = 0;
};

class RenderAndSaveToDiskDelegate : public RenderDelegate {
 public:
  // progress (not owned) shows the batch and answers cancel; it may be null.
  // An empty folder saves beside each source; an empty suffix keeps the name.
  RenderAndSaveToDiskDelegate(ProgressAbortDelegate* progress, const QString& outputFolder,
                              const QString& outputSuffix);
  ~RenderAndSaveToDiskDelegate() override;

  RenderAndSaveToDiskDelegate(const RenderAndSaveToDiskDelegate&) = delete;
  RenderAndSaveToDiskDelegate& operator=(const RenderAndSaveToDiskDelegate&) = delete;

  bool IsAborted() override;
  // The text is replaced by the current source, so the display names the file.
  void SetProgress(double fraction, QString text) override;
  void SetImageProgress(int index, int count) override;

  bool BeginBatch(const QStringList& files) override;
  void BeginImage(int index, const QString& sourcePath, const ParameterMap& parameters) override;
  // Loads sourcePath through imageIO.
  std::shared_ptr<KWImageBuffer> LoadSourceImage(QString& errors, PixelFormat& format,
                                                 Rect& filterRect, Rect& imageBounds,
                                                 Rect& maskBounds) override;
  int GetMaximumOutputSize() override;
  // Saves a result of code 0 to MakeOutputFilePath(sourcePath), which stays
  // in outputPath; a failed render gets a line, a cancel none.
  void FinishImage(const std::shared_ptr<KWImageBuffer>& result, int resultCode,
                   QString& errors) override;
  void EndBatch(const QString& errors) override;
  QString MakeOutputFilePath(const QString& sourcePath) override;

  ProgressAbortDelegate* progress;
  // May change until the batch starts.
  QString outputFolder;
  QString outputSuffix;
  QString sourcePath;
  int imageCount = 0;
  int imageIndex = 0;
  int doneCount = 0;
  // One reader and writer for the batch: a save writes the metadata of the
  // image loaded last.
  std::shared_ptr<ImageIO> imageIO;
  QString outputPath;
  ParameterMap parameters;
  // The batch's image IDs in list order, set by the caller before the
  // batch; each image whose result was written adds its ID to
  // writtenImageIds, so only those count as saved.
  QList<int> imageIds;
  QList<int> writtenImageIds;
};

class RemoteRenderDelegate : public RenderAndSaveToDiskDelegate {
 public:
  using RenderAndSaveToDiskDelegate::RenderAndSaveToDiskDelegate;

  bool BeginBatch(const QStringList& files) override;
  void BeginImage(int index, const QString& sourcePath, const ParameterMap& parameters) override;
  // Counts the image; the pixels already went to the host.
  void FinishImage(const std::shared_ptr<KWImageBuffer>& result, int resultCode,
                   QString& errors) override;
  void EndBatch(const QString& errors) override;
};

// The file that receives the result of sourcePath: in folder, or in the
// source's own folder when folder is empty, with suffix inserted before the
// last "." of the name (a name without "." stays as it is). Empty folder and
// suffix name the source itself.
QString MakeOutputFilePath(const QString& sourcePath, const QString& folder, const QString& suffix);
