// IHostAdapter: the one contract between the effect's windows and renders
// and whoever supplies the images and takes the results.
//
// Two implementations, each in a folder of its own: host/standalone/ (the
// program opened the image files itself) and host/remote/ (the engine of the
// image editor's filter plug-in). Callers never test which one they hold;
// what differs is read from GetHostKind and the flags below.
//
// Common rules:
// - Image IDs name one image for the whole run; -1 is no image. An ID that
//   is not open never fails: empty path, seed 0, nothing stored.
// - Pixel operations report through KWResult (0 done, 1 aborted, -1 failed,
//   -108 out of memory). Buffers passed by reference belong to the caller,
//   who sized them; the adapter only writes (reads) or only reads (writes).
// - A GUI-thread object, except ReadScaledInputPixels, which thumbnail
//   workers call concurrently.
// QtCore and QtGui only; no widgets.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "image/image.h"
#include "image/kw_result.h"
#include "image/pixel_format.h"
#include "image/rect.h"
#include "params/parameter_map.h"

// The render-to-disk driver's link to the user: the full render polls it for
// a cancel and shows it the progress, on the render's thread only.
class ProgressAbortDelegate {
 public:
  virtual ~ProgressAbortDelegate() = default;
  // The user asked to cancel.
  virtual bool IsAborted() = 0;
  // Progress of the current image, 0..1, with a text (empty from the render).
  virtual void SetProgress(double fraction, QString text) = 0;
  // Position in a batch: index images done out of count. Most sources of
  // progress show no batch, hence the empty default.
  virtual void SetImageProgress(int /*index*/, int /*count*/) {}
};

// One colour as four signed 16-bit components (R, G, B, A for RGB, each
// 0..255); its colour model travels beside it (the KWColor space codes).
struct HostColor {
  int16_t components[4] = {0, 0, 0, 0};
};

// One read of a thumbnail source: the pixels and their format, or none and
// why (empty when the adapter has told the user already).
struct ThumbnailSourceRead {
  std::shared_ptr<KWImageBuffer> pixels;
  PixelFormat format;
  QString failure;
};

// A decoded image waiting to be made current; what it holds is the
// adapter's own business.
class PreparedImage {
 public:
  virtual ~PreparedImage() = default;
};

class IHostAdapter : public QObject {
  Q_OBJECT

 public:
  enum HostKind : int {
    Standalone = 1,  // the user started the program
    External = 2,    // another application started it as its external editor
    Plugin = 3,      // engine of the host's filter plug-in
  };

  explicit IHostAdapter(QObject* parent = nullptr) : QObject(parent) {}
  ~IHostAdapter() override;

  // Bytes per colour sample of the current image: 1 or 2.
  virtual int GetBytesPerChannel() = 0;
  // The whole current image; the all-zero rectangle with none.
  virtual Rect GetImageBounds() = 0;
  virtual QString GetImageTitle() = 0;
  // The part of the image the effect covers.
  virtual Rect GetFilterRect() = 0;
  // The area the host's selection mask covers.
  virtual Rect GetMaskBounds() = 0;
  virtual bool HasMask() = 0;
  // Full-resolution mask samples of area into dst.
  virtual KWResult ReadMaskPixels(Rect area, KWImageBuffer& dst) = 0;
  // Full-resolution source pixels of dst's rectangle, in dst's depth.
  virtual KWResult ReadInputPixels(KWImageBuffer& dst) = 0;
  // As ReadScaledInputPixels, from the fitting pyramid level when usePyramid.
  virtual KWResult ReadPyramidPixels(Image<unsigned char>& dst, Point scaledSize,
                                     bool usePyramid) = 0;
  // The filter rectangle scaled onto Rect(0, 0, scaledSize), for the part of
  // that plane dst covers. Safe against concurrent calls.
  virtual KWResult ReadScaledInputPixels(KWImageBuffer& dst, Point scaledSize) = 0;
  // Mask samples on the same scaled plane.
  virtual KWResult ReadScaledMaskPixels(SingleChannelImage<unsigned char>& dst,
                                        Point scaledSize) = 0;
  // The whole full-resolution mask; empty without one.
  virtual std::shared_ptr<KWImageBuffer> GetMaskImage() = 0;
  // One finished rectangle of result pixels; copied before returning.
  virtual KWResult WriteOutputPixels(const KWImageBuffer& src) = 0;
  // Format of buffer, or of the current image for an empty pointer.
  virtual PixelFormat GetPixelFormat(std::shared_ptr<KWImageBuffer> buffer) = 0;
  // One colour between colour models; equal models copy the components.
  virtual void ConvertColor(int fromModel, const HostColor& color, int toModel,
                            HostColor& result) = 0;
  virtual KWResult ConvertImageColorSpace(Image<unsigned char>& image) = 0;
  virtual void GetForegroundColor(int& colorModel, HostColor& color) = 0;
  virtual void GetBackgroundColor(int& colorModel, HostColor& color) = 0;
  virtual bool CanOutputToNewLayer() = 0;
  virtual bool IsMaskFromTransparency() = 0;
  virtual bool IsMaskFullySelected() = 0;
  // Preview pixels for the monitor, in place or into argbOut when given.
  virtual void ColorCorrectForDisplay(Image<unsigned char>& image, Point origin,
                                      unsigned char* argbOut) = 0;
  virtual bool HasMultipleImages() = 0;
  virtual int GetImageCount() = 0;
  virtual int GetCurrentImageID() = 0;
  // Makes id current; interactive allows failures to be shown to the user.
  virtual bool SelectImage(int id, bool interactive) = 0;
  // SelectImage in two halves, so that decoding a large file does not hold
  // up the GUI thread. This call, on the GUI thread, answers a read that
  // may run once on any thread and touches nothing of the adapter; empty
  // when the adapter has nothing slow to do, and SelectImage serves.
  virtual std::function<std::shared_ptr<PreparedImage>()> PrepareImageSelection(int id);
  // The second half, on the GUI thread: makes id current with what its
  // read gave; true when id is current. A read that failed removes the
  // image and is reported as SelectImage reports it, and the current image
  // stays; an id no longer open gives false without a report. The default
  // selects at once.
  virtual bool SelectPreparedImage(int id, std::shared_ptr<PreparedImage> prepared, bool interactive);
  virtual void SetImageParameters(int id, const ParameterMap& parameters) = 0;
  virtual ParameterMap GetImageParameters(int id) = 0;
  virtual QString GetImageFilePath(int id) = 0;
  virtual bool HasAlphaChannel() = 0;
  // A random number fixed per image for its renders; 0 for an unknown ID.
  virtual int GetImageSeed(int id) = 0;
  virtual bool HostInfoByte4() = 0;
  virtual int GetHostKind() = 0;
  // Name and version of the application that started the program.
  virtual QString GetHostNameAndVersion() = 0;
  virtual bool HasScriptParameters() = 0;
  virtual bool IsInSmartLayer() = 0;
  virtual bool IsPlayingBackAction() = 0;
  virtual void PrepareOutputBuffer(Point size) = 0;
  // With a host selection, mask area 0 counts as active without strokes.
  virtual bool HasSelection() = 0;
  // Pixels of image id for its batch-strip thumbnail, with their format.
  virtual std::shared_ptr<KWImageBuffer> LoadThumbnailSource(int id, PixelFormat& format) = 0;
  // LoadThumbnailSource in two halves, so that decoding a large file does
  // not hold up the GUI thread. This call, on the GUI thread, answers a
  // read that may run once on any thread and touches nothing of the
  // adapter; a read that failed with a reason goes back to
  // ThumbnailSourceFailed on the GUI thread, which removes the image and
  // tells the user. The default reads here, at once.
  virtual std::function<ThumbnailSourceRead()> PrepareThumbnailSourceRead(int id);
  virtual void ThumbnailSourceFailed(int id, const QString& reason);
  // Ascending.
  virtual QList<int> GetImageIDs() = 0;
  virtual void RemoveImages(QList<int> ids) = 0;
  virtual void AddFiles(QStringList paths) = 0;
  virtual bool IsOutputOnNewLayer() = 0;
  virtual bool WasUIShown() = 0;

 public slots:
  virtual void onOK() = 0;
  virtual void onCancel() = 0;
  // A requested render of ImageID ended with result (a KWResult code).
  virtual void onFinishedRendering(int ImageID, int result) = 0;

 signals:
  void exitApplication();
  void RenderFiles(QList<int> ids);
  void showUI();
  void hideUI();
  // The pyramid of the current image, built after the image was selected,
  // is complete; one a prepared selection brought along is not announced.
  void ImagePyramidDone();
  void FilesAdded(QList<int> ids);
  void FilesRemoved(QList<int> ids);
};
