// StandaloneHostAdapter: the host adapter of the program when it opened the
// image files itself, started by the user (host kind 1) or by another
// application as its external editor (host kind 2).
//
// It keeps the table of opened files with their settings and seeds, and
// only the current image in memory: a file is read when it is selected, or
// briefly for its batch-strip thumbnail. Pixels are served from the current
// file's reader, reduced reads from the image pyramid when it can.
//
// A GUI-thread object. Only ReadScaledInputPixels is also called from pool
// threads: every read takes its own reference to the current pixels with an
// atomic load, and SelectImage replaces them with an atomic store.
// Qt Core, Gui and Concurrent; no widgets (messages go to the notifier).
#pragma once

#include <QMap>
#include <QString>
#include <memory>

#include "host/host_adapter.h"
#include "host/standalone/parent_application.h"
#include "image/image_pyramid.h"

class DisplayProfileProvider;
class ImageIO;

class StandaloneHostAdapter : public IHostAdapter {
  Q_OBJECT

 public:
  // One opened file.
  struct ImageEntry {
    QString path;  // as added, "\\" turned into "/"
    // The image's own settings; empty until some are stored.
    ParameterMap parameters = NewParameterMap();
    int seed = 0;  // 1 .. 2147483646 for an added file
  };

  // The parent process is looked at once, here; an empty source leaves the
  // kind at 1 and the name empty.
  explicit StandaloneHostAdapter(ParentProcessSource parentSource = ReadParentProcess);
  ~StandaloneHostAdapter() override;

  int GetBytesPerChannel() override;
  Rect GetImageBounds() override;
  QString GetImageTitle() override;
  Rect GetFilterRect() override;
  Rect GetMaskBounds() override;
  bool HasMask() override { return false; }
  KWResult ReadMaskPixels(Rect area, KWImageBuffer& dst) override;
  KWResult ReadInputPixels(KWImageBuffer& dst) override;
  KWResult ReadPyramidPixels(Image<unsigned char>& dst, Point scaledSize, bool usePyramid) override;
  KWResult ReadScaledInputPixels(KWImageBuffer& dst, Point scaledSize) override;
  KWResult ReadScaledMaskPixels(SingleChannelImage<unsigned char>& dst, Point scaledSize) override;
  std::shared_ptr<KWImageBuffer> GetMaskImage() override;
  KWResult WriteOutputPixels(const KWImageBuffer& src) override;
  PixelFormat GetPixelFormat(std::shared_ptr<KWImageBuffer> buffer) override;
  void ConvertColor(int fromModel, const HostColor& color, int toModel, HostColor& result) override;
  KWResult ConvertImageColorSpace(Image<unsigned char>& image) override;
  void GetForegroundColor(int& colorModel, HostColor& color) override;
  void GetBackgroundColor(int& colorModel, HostColor& color) override;
  bool CanOutputToNewLayer() override { return false; }
  bool IsMaskFromTransparency() override { return false; }
  bool IsMaskFullySelected() override { return true; }
  void ColorCorrectForDisplay(Image<unsigned char>& image, Point origin, unsigned char* argbOut) override;
  bool HasMultipleImages() override { return images.size() > 1; }
  int GetImageCount() override { return images.size(); }
  int GetCurrentImageID() override { return currentImageId; }
  bool SelectImage(int id, bool interactive) override;
  // The read decodes the file by its path alone and builds its pyramid,
  // which the second half takes over complete.
  std::function<std::shared_ptr<PreparedImage>()> PrepareImageSelection(int id) override;
  bool SelectPreparedImage(int id, std::shared_ptr<PreparedImage> prepared, bool interactive) override;
  void SetImageParameters(int id, const ParameterMap& parameters) override;
  ParameterMap GetImageParameters(int id) override;
  QString GetImageFilePath(int id) override;
  bool HasAlphaChannel() override { return false; }
  int GetImageSeed(int id) override;
  bool HostInfoByte4() override { return true; }
  int GetHostKind() override { return hostKind; }
  QString GetHostNameAndVersion() override { return hostNameAndVersion; }
  bool HasScriptParameters() override { return false; }
  bool IsInSmartLayer() override { return false; }
  bool IsPlayingBackAction() override { return false; }
  void PrepareOutputBuffer(Point size) override;
  bool HasSelection() override { return false; }
  std::shared_ptr<KWImageBuffer> LoadThumbnailSource(int id, PixelFormat& format) override;
  // The read decodes the file by its path alone; the failure is reported
  // as LoadThumbnailSource reports it.
  std::function<ThumbnailSourceRead()> PrepareThumbnailSourceRead(int id) override;
  void ThumbnailSourceFailed(int id, const QString& reason) override;
  QList<int> GetImageIDs() override { return images.keys(); }
  void RemoveImages(QList<int> ids) override;
  void AddFiles(QStringList paths) override;
  bool IsOutputOnNewLayer() override { return false; }
  bool WasUIShown() override { return true; }

  // Failures of non-interactive selections, one line each; only grows here.
  const QString& LoadErrors() const { return loadErrors; }

  // The stand-alone format of an image with that many channels: RGB, alpha
  // as the fourth channel, straight.
  static PixelFormat StandaloneFormat(int channels);

  // One decode of a file to select: the reader, or why it failed.
  struct SelectionRead;

 public slots:
  void onOK() override;
  void onCancel() override {}
  void onFinishedRendering(int, int) override {}
  virtual void BuildImagePyramid();
  virtual void DestroyImagePyramid();
  void PyramidCompleted();

 protected:
  // The current file's reader; empty with no image.
  const std::shared_ptr<ImageIO>& CurrentImageIO() const { return imageIO; }
  // The resampler of the reduced reads (ImageResize::ScaleBuffer with the
  // triangle filter, one piece per ideal thread); tests replace it.
  virtual void ScaleBuffer(KWResult& result, KWImageBuffer& destination, const KWImageBuffer& source,
                           int bytesPerSample, const PixelFormat& format, const Rect& sourceRect,
                           const Rect& scaledRect);

 private:
  // Makes id current with a finished read, or removes it and reports the
  // read's failure; true when id is current.
  bool InstallRead(int id, const SelectionRead& read, bool interactive);
  // The 8-bit source of the pyramid: a view of an 8-bit current image, or
  // an 8-bit copy of a 16-bit one. Left as it was for other sample sizes.
  void MakePyramidSource(std::shared_ptr<Image<unsigned char>>& out);
  // Forgets the current image, its reader and its pyramid.
  void DropCurrentImage();
  // This call's own reference to the current pixels.
  std::shared_ptr<KWImageBuffer> CurrentBuffer() const;
  KWResult ReadInputPixelsFrom(const KWImageBuffer& source, KWImageBuffer& dst) const;

  ImagePyramid pyramid;
  std::shared_ptr<KWImageBuffer> currentBuffer;  // atomic access only
  std::shared_ptr<Image<unsigned char>> currentImage8;
  // The 8-bit copy of a 16-bit current image with the pixels it was made
  // from, so that a reduced read need not convert the whole image again and
  // a read on a pool thread never pairs a copy with another image.
  struct EightBitCopy {
    std::shared_ptr<KWImageBuffer> of;
    std::shared_ptr<Image<unsigned char>> image;
  };
  std::shared_ptr<const EightBitCopy> eightBitCopy;  // atomic access only
  // The 8-bit copy of these pixels, if one is kept.
  const KWImageBuffer* EightBitCopyOf(const KWImageBuffer& source, std::shared_ptr<const EightBitCopy>& keep) const;
  std::shared_ptr<ImageIO> imageIO;
  QMap<int, ImageEntry> images;
  int currentImageId = -1;
  QString loadErrors;
  int nextImageId = 0;
  std::shared_ptr<KWImageBuffer> hostMask;
  int hostKind = IHostAdapter::Standalone;
  QString hostNameAndVersion;
  // Made at the first display correction; it reads the profile afresh each time.
  std::unique_ptr<DisplayProfileProvider> displayProfiles;
};
