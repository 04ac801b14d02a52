// RemoteHostAdapter: the host adapter of the engine started by the image
// editor's filter plug-in (host kind 3), on the engine's end of the link.
//
// It keeps what the plug-in said about the host and its one image, serves the
// plug-in's requests from a poll timer of the clock service, turns some of
// them into the interface's signals (show, hide, render, quit), and asks the
// plug-in for pixels, colour work and progress and abort tests.
//
// Files: remote_host_adapter.cpp (construction, poll, handlers, keep-alive,
// OK/Cancel, progress, the HostInfo readers), remote_images.cpp (image
// table, parameters, seeds, the description operations answered from
// ImageInfo, host identity), remote_source.cpp (source and mask pixels,
// pyramid), remote_output.cpp (output blocks and colour services).
//
// Threads: link traffic is GUI-thread only. Render threads call IsAborted and
// SetProgress, which never wait and never throw; pool threads call
// ReadScaledInputPixels, which reads blocks published with atomic_store and
// sends nothing (a block not made yet gives -1). WriteOutputPixels off the
// GUI thread gives -1.
// QtCore and QtGui only; the window, the message box and the process end
// come in through RemoteLinkServices.
#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/host_adapter.h"
#include "image/image_pyramid.h"
#include "ipc/link_timings.h"
#include "ipc/proxy_base.h"

class ClockTimer;
class IClock;
class IPCMemoryBuffer;
class msgHostInfo;
class msgImageInfo;

// The host as the last msgHostInfo described it: the flag bytes 4 to 16 of
// the message, then the two colours (8-bit values, A = 255).
struct HostInfo {
  static constexpr int kFlagCount = 13;
  uint8_t flags[kFlagCount] = {};
  HostColor background;
  HostColor foreground;

  static HostInfo FromMessage(const msgHostInfo& msg);
  bool Flag(int index) const { return index >= 0 && index < kFlagCount && flags[index] != 0; }
  bool Byte4() const { return Flag(0); }
  bool CanOutputToNewLayer() const { return Flag(4); }
  bool ImagesMayBeRemoved() const { return Flag(6); }
  bool MaskFromTransparency() const { return Flag(8); }
  bool MaskFullySelected() const { return Flag(9); }
  bool HasScriptParameters() const { return Flag(10); }
  bool InSmartLayer() const { return Flag(11); }
  bool PlayingBackAction() const { return Flag(12); }
};

// One image the plug-in announced, rectangles in the program's order.
struct ImageInfo {
  int32_t imageId = 0;
  uint8_t bytesPerChannel = 0;
  bool hasMask = false;
  uint8_t hasSelection = 0;  // as sent
  QString title;
  Rect filterRect;
  Rect imageBounds;
  Rect maskBounds;
  uint8_t colorModel = 0;
  uint8_t colorChannels = 0;
  uint8_t hasAlpha = 0;

  static ImageInfo FromMessage(const msgImageInfo& msg);
  // Largest side of an announced rectangle that the engine takes on.
  static constexpr int kMaxSide = 3000000;
  // 1 or 2 bytes per channel, 1 to 4 channels with alpha, non-empty
  // rectangles of at most kMaxSide a side; otherwise why not.
  bool IsUsable(QString* why = nullptr) const;
  int TotalChannels() const { return colorChannels + (hasAlpha ? 1 : 0); }
};

// What the adapter needs of the application and the process, so tests can
// stand in for each. Empty functions take the defaults noted.
struct RemoteLinkServices {
  // Every time of the link's waits and of the poll; see LinkTimings.
  LinkTimings timings = LinkTimings::Defaults();
  // Poll timer, keep-alive deadline and quiet time; null: CurrentClock().
  IClock* clock = nullptr;
  // The plug-in is gone: tell the user and end the event loop. Default: a
  // line on stderr, then QCoreApplication::quit.
  std::function<void()> linkLost;
  // Raise the top-level "FilterWindow". Default: nothing.
  std::function<void()> activateWindow;
  // Ends the process at once with the code, no quit routine. Default: _exit.
  std::function<void(int code)> exitProcess;
  // The "Output On New Layer" setting. Default: read from QSettings.
  std::function<int()> outputOnNewLayer;
  // Where failures of handlers and of the link are logged. Default: stderr.
  std::function<void(const QString&)> log;
};

class RemoteHostAdapter : public IHostAdapter, public ClientProxy, public ProgressAbortDelegate {
  Q_OBJECT

 public:
  // Opens the plug-in's channel, creates the engine's and the long-lived
  // buffers, registers the handlers and starts polling. What the channels
  // and buffers throw leaves the constructor.
  RemoteHostAdapter(QString serverName, int clientPid, RemoteLinkServices services = RemoteLinkServices());
  // Releases everything; sends nothing.
  ~RemoteHostAdapter() override;

  // Seed of every image that came from the plug-in.
  static constexpr int kImageSeed = 10075;
  static constexpr int kOutDataBytes = 0x200000;
  static constexpr int kColorCorrectBytes = 0x300000;
  // Tiles of source and mask fetches.
  static constexpr int kTileEdge = 500;

  // IHostAdapter, in the interface's order.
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
  void ConvertColor(int fromModel, const HostColor& color, int toModel, HostColor& result) override;
  // To the current image's format.
  KWResult ConvertImageColorSpace(Image<unsigned char>& image) override;
  void GetForegroundColor(int& colorModel, HostColor& color) override;
  void GetBackgroundColor(int& colorModel, HostColor& color) override;
  bool CanOutputToNewLayer() override;
  bool IsMaskFromTransparency() override;
  bool IsMaskFullySelected() override;
  void ColorCorrectForDisplay(Image<unsigned char>& image, Point origin, unsigned char* argbOut) override;
  bool HasMultipleImages() override;
  int GetImageCount() override;
  int GetCurrentImageID() override;
  // fetch: fetch the source and start the pyramid.
  bool SelectImage(int id, bool fetch) override;
  void SetImageParameters(int id, const ParameterMap& parameters) override;
  ParameterMap GetImageParameters(int id) override;
  QString GetImageFilePath(int id) override;
  bool HasAlphaChannel() override;
  int GetImageSeed(int id) override;
  bool HostInfoByte4() override;
  int GetHostKind() override { return IHostAdapter::Plugin; }
  QString GetHostNameAndVersion() override;
  bool HasScriptParameters() override;
  bool IsInSmartLayer() override;
  bool IsPlayingBackAction() override;
  // The output goes block by block through the link: nothing to prepare.
  void PrepareOutputBuffer(Point) override {}
  bool HasSelection() override;
  // No files to load in server mode.
  std::shared_ptr<KWImageBuffer> LoadThumbnailSource(int id, PixelFormat& format) override;
  QList<int> GetImageIDs() override;
  void RemoveImages(QList<int> ids) override;
  // Files cannot be added in server mode.
  void AddFiles(QStringList) override {}
  bool IsOutputOnNewLayer() override;
  bool WasUIShown() override;

  // The host path of ConvertImageColorSpace to any format; image is
  // replaced by the converted image only when the result is 0.
  KWResult ConvertImageColorSpace(std::shared_ptr<Image<unsigned char>>& image, const PixelFormat& target);

  // ProgressAbortDelegate; any thread, never blocking, never throwing.
  // A broken link counts as aborted.
  bool IsAborted() override;
  void SetProgress(double fraction, QString text) override;
  void SetImageProgress(int, int) override {}

  // Makes the running render stop at its next abort test (an exit request
  // during a render).
  void AbortRender() { aborted.store(true); }

  // Handlers of the plug-in's messages, registered at construction.
  void OnHostInfo(msgBase* msg);
  void OnImageInfo(msgBase* msg);
  void OnImageInfoReused(msgBase* msg);
  void OnShowUI(msgBase* msg);
  void OnHideUI(msgBase* msg);
  void OnActivateWindow(msgBase* msg);
  void OnSetParameters(msgBase* msg);
  void OnGetParameters(msgBase* msg);
  void OnGetParametersSize(msgBase* msg);
  void OnOutputWritten(msgBase* msg);
  void OnNewLayerFlag(msgBase* msg);
  void OnRender(msgBase* msg);
  void OnExitApplication(msgBase* msg);
  void OnKeepAlive(msgBase* msg);
  void OnGetNewLayerParameters(msgBase* msg);
  void OnProgress(msgBase* msg);

  // For tests and the application: state the handlers set.
  int PollIntervalMs() const;
  bool IsPolling() const;
  int64_t KeepAliveDeadline() const { return keepAliveDeadline; }
  bool SourceFetchFailed() const { return sourceFetchFailed.load(); }
  bool IsOutputAcknowledgementPending() const { return outputAckPending; }
  const HostInfo* GetHostInfo() const { return hostInfo.get(); }

 public slots:
  void onOK() override;
  void onCancel() override;
  void onFinishedRendering(int ImageID, int result) override;
  virtual void BuildImagePyramid();
  virtual void DestroyImagePyramid();
  void PyramidCompleted();

 private slots:
  void processClientMessage();
  void requestCancel();

 protected:
  // The resampler of the scaled reads (ImageResize::ScaleBuffer with the
  // linear filter, one piece per ideal thread); tests replace it.
  virtual void ScaleBuffer(KWResult& result, KWImageBuffer& destination, const KWImageBuffer& source,
                           int bytesPerSample, const PixelFormat& format, const Rect& sourceRect,
                           const Rect& scaledRect);

 private:
  // Source and mask (remote_source.cpp).
  void FetchSourcePixels();
  void MakeSource8Bit();
  KWResult ReadHostTiles(KWImageBuffer& dst, int32_t step);
  // The tiles in order until one fails; `filled` counts those copied.
  KWResult ReadHostTilesInto(KWImageBuffer& dst, const std::vector<Rect>& tiles, int32_t step, int bufferBytes,
                             size_t& filled);
  void FetchMask();
  // This call's own references to the published blocks.
  std::shared_ptr<KWImageBuffer> SourceBlock() const;
  std::shared_ptr<KWImageBuffer> SourceBlock8() const;
  void DropSourceBlocks();

  // Link upkeep (remote_host_adapter.cpp).
  // Takes and handles at most one message of the plug-in, waiting up to
  // timeoutMs: the poll's step, and the one to use inside the waits of
  // requests. What the handler throws is logged and the message counts as
  // handled; a failing queue or an unsendable reply takes the lost-link
  // path. True when a message was taken.
  bool HandleOneMessage(int timeoutMs);
  // One step of the poll: a message handled within timeoutMs (true), or the
  // keep-alive, quiet-time and liveness checks when none came.
  bool PollStep(int timeoutMs);
  IClock& Clock() const;
  int64_t NowMs() const;
  void SetPollInterval(int ms);
  // The parameter block of the current image as OnGetParameters sends it.
  std::vector<uint8_t> CurrentParameterBlock();
  // The plug-in is gone: stop, unlink the link's segments, tell the user.
  void LinkLost();
  // The peer's request queue segment is still there.
  bool PeerChannelExists() const;
  // Handles messages until the last output block is answered; false when the
  // wait's limit passed or the link was lost (then also noticed here).
  bool WaitForOutputAck();
  void Log(const QString& line) const;
  const ImageInfo* CurrentImageInfo() const;
  bool IsGuiThread() const;

  RemoteLinkServices services;

  QMap<int32_t, ImageInfo> imageInfo;
  QMap<int32_t, ParameterMap> parameterMaps;
  QMap<int32_t, int32_t> imageSeeds;
  int32_t currentImageId = -1;
  std::unique_ptr<HostInfo> hostInfo;
  std::unique_ptr<ClockTimer> pollTimer;
  int64_t lastContactMs = 0;
  QString serverName;
  int32_t clientPid = -1;
  std::unique_ptr<IPCMemoryBuffer> outData;
  std::unique_ptr<IPCMemoryBuffer> ccOutBuffer;
  std::unique_ptr<IPCMemoryBuffer> ccInBuffer;
  // Published with atomic_store, read with atomic_load.
  std::shared_ptr<KWImageBuffer> maskBlock;
  std::shared_ptr<KWImageBuffer> sourceBlock;
  std::shared_ptr<KWImageBuffer> sourceBlock8;
  // The last image's block once nothing else holds it: the next fetch of
  // the same size fills it again instead of faulting in new memory. GUI
  // thread only.
  std::shared_ptr<KWImageBuffer> spareSourceBlock;
  ImagePyramid pyramid;
  int64_t keepAliveDeadline = -1;
  std::atomic<bool> aborted{false};
  // Written by the GUI thread's fetch, read by pool threads' scaled reads.
  std::atomic<bool> sourceFetchFailed{false};
  // What the last fetch of the source gave (set with the flag above): 1 for
  // the user's cancel in the host, -1 and -108 for failures.
  KWResult sourceFetchResult = KWResult::kDone;
  // The plug-in answered a mask tile with a failure: mask reads give -1.
  // Read by pool threads' mask reads as well.
  std::atomic<bool> maskFetchFailed{false};
  bool outputOnNewLayer = false;
  bool outputAckPending = false;
  // The plug-in's status for the last block it refused (0: none refused).
  int32_t outputRefusal = 0;
  bool windowShownOrRenderRequested = false;
  // The lost-link path ran; it runs once.
  bool linkGone = false;
  // RenderFiles is being emitted: the render runs inside it, and its waits
  // handle messages, a render request among them.
  bool renderRunning = false;
  // Serialises ConvertColor and its use of the colour cache.
  QMutex colorLock;
  // Serialises host image conversions, which share "imagecnvcolor".
  QMutex conversionLock;
  // Serialises display corrections, which share the two buffers.
  QMutex correctionLock;
};
