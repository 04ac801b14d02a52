// A host adapter for tests: fixed answers, recorded calls.
#pragma once

#include <QList>
#include <QPair>
#include <functional>
#include <optional>

#include "host/host_adapter.h"

// Reads report kDone and leave the buffers as they were, so a test that looks at pixels must fill
// them itself. ReadScaledMaskPixels is the one read that can write, and it does so only when
// selectionPixel is set. The public fields are both the settings and the records, and no method
// resets a counter or a list.
class FakeHostAdapter : public IHostAdapter {
 public:
  Rect filterRect{0, 0, 640, 480};
  int hostKind = IHostAdapter::Standalone;
  // Counts ConvertColor calls; ConvertImageColorSpace leaves it alone.
  int conversions = 0;
  // Answers HasSelection and nothing else. HasMask stays false, and maskBounds and selectionPixel
  // take effect whatever this says.
  bool selection = false;
  // The selection's bounds; the filter rectangle when unset.
  std::optional<Rect> maskBounds;
  // The selection at the asked size, pixel by pixel (x, y, width, height);
  // unset writes nothing.
  std::function<unsigned char(int, int, int, int)> selectionPixel;
  int scaledMaskReads = 0;
  QList<int> okCalls;
  QList<QPair<int, int>> finishedRenders;

  int GetBytesPerChannel() override { return 1; }
  Rect GetImageBounds() override { return filterRect; }
  QString GetImageTitle() override { return QStringLiteral("fake"); }
  Rect GetFilterRect() override { return filterRect; }
  Rect GetMaskBounds() override { return maskBounds.value_or(filterRect); }
  bool HasMask() override { return false; }
  KWResult ReadMaskPixels(Rect, KWImageBuffer&) override { return KWResult::kDone; }
  KWResult ReadInputPixels(KWImageBuffer&) override { return KWResult::kDone; }
  KWResult ReadPyramidPixels(Image<unsigned char>&, Point, bool) override {
    return KWResult::kDone;
  }
  KWResult ReadScaledInputPixels(KWImageBuffer&, Point) override { return KWResult::kDone; }
  KWResult ReadScaledMaskPixels(SingleChannelImage<unsigned char>& dst, Point size) override {
    // Counted before the callback is looked at, so a read that writes nothing still counts.
    ++scaledMaskReads;
    if (!selectionPixel) return KWResult::kDone;
    // The walk covers dst's own rectangle, so the callback gets dst's coordinates and not offsets
    // from its corner; size is passed on beside them unchanged.
    const Rect r = dst.GetRect();
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) dst.At(x, y) = selectionPixel(x, y, size.x, size.y);
    return KWResult::kDone;
  }
  std::shared_ptr<KWImageBuffer> GetMaskImage() override { return nullptr; }
  KWResult WriteOutputPixels(const KWImageBuffer&) override { return KWResult::kDone; }
  PixelFormat GetPixelFormat(std::shared_ptr<KWImageBuffer>) override { return PixelFormat::RGB(); }
  // Marks a conversion by adding the target model to every component.
  void ConvertColor(int, const HostColor& color, int toModel, HostColor& result) override {
    ++conversions;
    // With toModel 1, {10, 20, 30, 0} becomes {11, 21, 31, 1}. A target model of 0 leaves the
    // numbers as they were, so then only the counter shows the call.
    for (int i = 0; i < 4; ++i) result.components[i] = int16_t(color.components[i] + toModel);
  }
  KWResult ConvertImageColorSpace(Image<unsigned char>&) override { return KWResult::kDone; }
  void GetForegroundColor(int& model, HostColor& color) override {
    model = 0;
    // Differs from the background's 85, so a test can tell which of the two colours was read.
    color = HostColor{{170, 170, 170, 0}};
  }
  void GetBackgroundColor(int& model, HostColor& color) override {
    model = 0;
    color = HostColor{{85, 85, 85, 0}};
  }
  bool CanOutputToNewLayer() override { return false; }
  bool IsMaskFromTransparency() override { return false; }
  bool IsMaskFullySelected() override { return true; }
  void ColorCorrectForDisplay(Image<unsigned char>&, Point, unsigned char*) override {}
  bool HasMultipleImages() override { return false; }
  int GetImageCount() override { return 1; }
  int GetCurrentImageID() override { return 0; }
  // Id 0 is the one image, in line with GetImageIDs and GetCurrentImageID; other ids are refused.
  bool SelectImage(int id, bool) override { return id == 0; }
  void SetImageParameters(int, const ParameterMap&) override {}
  // What SetImageParameters was given is dropped, so it does not come back here.
  ParameterMap GetImageParameters(int) override { return NewParameterMap(); }
  QString GetImageFilePath(int) override { return QString(); }
  bool HasAlphaChannel() override { return false; }
  int GetImageSeed(int) override { return 0; }
  bool HostInfoByte4() override { return true; }
  int GetHostKind() override { return hostKind; }
  QString GetHostNameAndVersion() override { return QString(); }
  bool HasScriptParameters() override { return false; }
  bool IsInSmartLayer() override { return false; }
  bool IsPlayingBackAction() override { return false; }
  void PrepareOutputBuffer(Point) override {}
  bool HasSelection() override { return selection; }
  std::shared_ptr<KWImageBuffer> LoadThumbnailSource(int, PixelFormat&) override { return nullptr; }
  QList<int> GetImageIDs() override { return {0}; }
  void RemoveImages(QList<int>) override {}
  void AddFiles(QStringList) override {}
  bool IsOutputOnNewLayer() override { return false; }
  bool WasUIShown() override { return true; }
  // Stores the host kind in force at the call, so a test that changes hostKind between calls can
  // tell them apart.
  void onOK() override { okCalls.append(hostKind); }
  void onCancel() override {}
  void onFinishedRendering(int imageId, int result) override {
    finishedRenders.append({imageId, result});
  }
};
