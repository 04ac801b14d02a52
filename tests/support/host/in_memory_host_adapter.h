// A host adapter for tests over real pixels held in memory: several 8- or
// 16-bit RGB(A) images, each with an optional 8-bit mask, a filter rectangle
// anywhere inside it, a seed and its own settings.
//
// Reads answer from the current image: full-resolution copies, and scaled
// reads through Image<T>::Resample with the triangle filter, so a test can
// compute the expected pixels with the same call. The pyramid is the landed
// ImagePyramid over the current image (BuildPyramid); it serves reduced
// reads only while the filter rectangle is the whole image.
//
// Every read first consults its kind's script (ScriptStatus): a scripted
// status is returned without writing anything. Reads are counted per kind,
// display corrections, colour conversions and selections per call.
//
// A GUI-thread object, like every adapter. GetCurrentImageID and the reads
// are also safe from pool threads: the current image is swapped atomically,
// counters are atomic and the script is locked.
#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "host/host_adapter.h"
#include "image/image_pyramid.h"

// How an added image presents itself; every field has a usable default.
struct InMemoryImageOptions {
  Rect filterRect;  // empty: the whole image
  // One channel over the image's rectangle (or part of it); null: no mask.
  std::shared_ptr<Image<unsigned char>> mask;
  int seed = 1;
  QString title = QStringLiteral("in-memory");
  QString path;
};


class InMemoryHostAdapter : public IHostAdapter {
  Q_OBJECT

 public:
  // The read calls, for scripts and counters.
  enum ReadKind : int {
    kInputRead = 0,    // ReadInputPixels
    kScaledRead,       // ReadScaledInputPixels
    kPyramidRead,      // ReadPyramidPixels
    kMaskRead,         // ReadMaskPixels
    kScaledMaskRead,   // ReadScaledMaskPixels
    kReadKindCount
  };
  // Count for ScriptStatus: every read from then on.
  static constexpr int kEveryRead = -1;

  using ImageOptions = InMemoryImageOptions;

  explicit InMemoryHostAdapter(QObject* parent = nullptr);
  ~InMemoryHostAdapter() override;

  // Copies the pixels (3 or 4 channels, rectangle at the origin) and returns
  // the new image's ID, counting from 0. The first image added becomes
  // current (not counted as a selection) unless SetFirstImageBecomesCurrent
  // turned that off.
  int AddImage(const Image<unsigned char>& pixels, const ImageOptions& options = ImageOptions());
  int AddImage(const Image<unsigned short>& pixels, const ImageOptions& options = ImageOptions());

  // After `skip` reads of that kind that go by, the next `count` reads
  // (kEveryRead: all of them) return status and write nothing. Replaces the
  // kind's earlier script.
  void ScriptStatus(ReadKind kind, KWResult status, int count = 1, int skip = 0);
  // The same for every kind.
  void ScriptAllReads(KWResult status, int count = kEveryRead);
  void ClearScripts();
  // Called at the start of every read, on the reading thread, before the
  // script; tests use it to act in the middle of a render.
  void SetReadHook(std::function<void(ReadKind)> hook);

  // Calls of that kind so far, scripted ones included.
  int ReadCount(ReadKind kind) const { return readCounts[size_t(kind)].load(); }
  int TotalReadCount() const;
  void ResetCounters();
  int DisplayCorrections() const { return displayCorrections.load(); }
  int ArgbDisplayCorrections() const { return argbDisplayCorrections.load(); }
  int ColorConversions() const { return colorConversions.load(); }
  int ImageColorSpaceConversions() const { return imageColorSpaceConversions.load(); }
  int Selections() const { return selections; }
  // Reduced reads answered from a pyramid level rather than the image.
  int PyramidLevelReads() const { return pyramidLevelReads.load(); }

  void SetHostKind(int kind) { hostKind = kind; }
  // SelectImage of id fails from now on, as for a file that cannot be read;
  // the current image stays.
  void FailSelectionOf(int id) { failingSelections.insert(id); }
  // Every ID SelectImage was asked for, failed ones included, in order.
  const QList<int>& SelectionRequests() const { return selectionRequests; }
  void SetHasSelection(bool value) { selection = value; }
  // false: images added while none is current leave it so, as a host that
  // hands over its list before choosing an image.
  void SetFirstImageBecomesCurrent(bool value) { firstImageBecomesCurrent = value; }
  void SetHostNameAndVersion(const QString& text) { hostNameAndVersion = text; }

  // Starts the pyramid of the current image; ImagePyramidDone follows once
  // every level is filled (the event loop must run).
  KWResult BuildPyramid();
  bool PyramidComplete() const;

  // What the adapter was given.
  int OutputWrites() const { return outputWrites; }
  Point PreparedOutputSize() const { return preparedOutputSize; }
  const QStringList& AddedFiles() const { return addedFiles; }
  int OkCalls() const { return okCalls; }
  int CancelCalls() const { return cancelCalls; }
  const QList<QPair<int, int>>& FinishedRenders() const { return finishedRenders; }

  int GetBytesPerChannel() override;
  Rect GetImageBounds() override;
  QString GetImageTitle() override;
  Rect GetFilterRect() override;
  Rect GetMaskBounds() override;
  bool HasMask() override;
  KWResult ReadMaskPixels(Rect area, KWImageBuffer& dst) override;
  KWResult ReadInputPixels(KWImageBuffer& dst) override;
  KWResult ReadPyramidPixels(Image<unsigned char>& dst, Point scaledSize, bool usePyramid) override;
  KWResult ReadScaledInputPixels(KWImageBuffer& dst, Point scaledSize) override;
  KWResult ReadScaledMaskPixels(SingleChannelImage<unsigned char>& dst, Point scaledSize) override;
  std::shared_ptr<KWImageBuffer> GetMaskImage() override;
  KWResult WriteOutputPixels(const KWImageBuffer& src) override;
  PixelFormat GetPixelFormat(std::shared_ptr<KWImageBuffer> buffer) override;
  // Through ConvertColorLocally.
  void ConvertColor(int fromModel, const HostColor& color, int toModel, HostColor& result) override;
  KWResult ConvertImageColorSpace(Image<unsigned char>& image) override;
  void GetForegroundColor(int& colorModel, HostColor& color) override;
  void GetBackgroundColor(int& colorModel, HostColor& color) override;
  bool CanOutputToNewLayer() override { return false; }
  bool IsMaskFromTransparency() override { return false; }
  bool IsMaskFullySelected() override { return !HasMask(); }
  // Identity: in place nothing changes; argbOut gets B, G, R, 255 per pixel,
  // rows of width x 4 bytes, as the stand-alone adapter writes it.
  void ColorCorrectForDisplay(Image<unsigned char>& image, Point origin, unsigned char* argbOut) override;
  bool HasMultipleImages() override { return images.size() > 1; }
  int GetImageCount() override { return images.size(); }
  int GetCurrentImageID() override { return currentId.load(); }
  bool SelectImage(int id, bool interactive) override;
  void SetImageParameters(int id, const ParameterMap& parameters) override;
  ParameterMap GetImageParameters(int id) override;
  QString GetImageFilePath(int id) override;
  bool HasAlphaChannel() override;
  int GetImageSeed(int id) override;
  bool HostInfoByte4() override { return true; }
  int GetHostKind() override { return hostKind; }
  QString GetHostNameAndVersion() override { return hostNameAndVersion; }
  bool HasScriptParameters() override { return false; }
  bool IsInSmartLayer() override { return false; }
  bool IsPlayingBackAction() override { return false; }
  void PrepareOutputBuffer(Point size) override { preparedOutputSize = size; }
  bool HasSelection() override { return selection; }
  std::shared_ptr<KWImageBuffer> LoadThumbnailSource(int id, PixelFormat& format) override;
  QList<int> GetImageIDs() override { return images.keys(); }
  void RemoveImages(QList<int> ids) override;
  void AddFiles(QStringList paths) override { addedFiles += paths; }
  bool IsOutputOnNewLayer() override { return false; }
  bool WasUIShown() override { return true; }

 public slots:
  void onOK() override { ++okCalls; }
  void onCancel() override { ++cancelCalls; }
  void onFinishedRendering(int imageId, int result) override { finishedRenders.append({imageId, result}); }

 private:
  // One image, immutable once added, so readers share it without a lock.
  struct Picture {
    std::shared_ptr<Image<unsigned char>> eightBit;   // always; the pixels of an 8-bit image
    std::shared_ptr<Image<unsigned short>> sixteen;   // 16-bit images only
    std::shared_ptr<Image<unsigned char>> mask;
    Rect filterRect;
    int seed = 0;
    QString title;
    QString path;
  };
  struct Entry {
    std::shared_ptr<const Picture> picture;
    ParameterMap parameters = NewParameterMap();
  };
  struct Script {
    KWResult status;
    int skip = 0;
    int count = 0;  // kEveryRead: no end
  };

  int AddPicture(std::shared_ptr<Picture> picture, const ImageOptions& options);
  std::shared_ptr<const Picture> Current() const;
  // Switches without counting a selection; -1 or an unknown ID: no image.
  void MakeCurrent(int id);
  // Counts the read, runs the hook and the script; kDone lets the read go on.
  KWResult BeginRead(ReadKind kind);
  KWResult ReadScaled(const Picture& picture, KWImageBuffer& dst, Point scaledSize) const;

  QMap<int, Entry> images;
  std::shared_ptr<const Picture> current;  // atomic access only
  std::atomic<int> currentId{-1};
  int nextId = 0;
  bool firstImageBecomesCurrent = true;
  ImagePyramid pyramid;

  mutable std::mutex scriptLock;
  std::array<Script, kReadKindCount> scripts{};
  std::function<void(ReadKind)> readHook;

  std::array<std::atomic<int>, kReadKindCount> readCounts{};
  std::atomic<int> pyramidLevelReads{0};
  std::atomic<int> displayCorrections{0};
  std::atomic<int> argbDisplayCorrections{0};
  std::atomic<int> colorConversions{0};
  std::atomic<int> imageColorSpaceConversions{0};
  int selections = 0;
  QSet<int> failingSelections;
  QList<int> selectionRequests;

  int hostKind = IHostAdapter::Standalone;
  bool selection = false;
  QString hostNameAndVersion;
  int outputWrites = 0;
  Point preparedOutputSize;
  QStringList addedFiles;
  int okCalls = 0;
  int cancelCalls = 0;
  QList<QPair<int, int>> finishedRenders;
};
