// The state of one filter run and its end of the engine link: the facts
// gathered from the host and the stored parameters, the requests the
// plug-in sends, and the handlers of the engine's requests with the shared
// buffers they keep between requests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/image_buffer.h"
#include "image/rect.h"
#include "ipc/memory_buffer.h"
#include "ipc/wire/messages.h"
#include "plugin/host_api.h"
#include "plugin/parameter_map.h"
#include "plugin/server_proxy.h"

// The engine's answer to msgGetNewLayerParameters.
struct NewLayerReply {
  bool modeIsNot2 = false;
  bool modeIs3 = false;
  bool modeIs4 = false;
  std::string filterTitle;
  std::string settingsTitle;
  std::array<uint8_t, 130> displayName{};
};

class FilterGlobals : public ServerProxy {
 public:
  // Registers the handlers; throws only allocation failures.
  FilterGlobals();
  ~FilterGlobals() override;

  void RunMessageLoop() override { ServerProxy::RunMessageLoop(); }
  virtual void *GetHostWindow() const;

  // Requests; valid once the link is connected. Failures are thrown.
  void SendHostInfo();
  void SendImageInfo(const Rect &first, const Rect &second, int selector);
  void SendNewLayerFlag();
  // Nothing for an empty map; a refusal by the engine throws.
  void SetParameters(const PluginParameterMap &map);
  void ShowUI();
  // Empty when the engine has none to give.
  PluginParameterMap GetParameters();
  NewLayerReply GetNewLayerParameters();
  void SendRender();

  // Handlers of the engine's requests.
  void OnOK(msgBase *msg);
  void OnCancel(msgBase *msg);
  void OnFinishedRendering(msgBase *msg);
  void OnReadScaledInputPixels(msgBase *msg);
  void OnReadScaledMaskPixels(msgBase *msg);
  void CopyMaskTile(msgBase *msg);
  void OnWriteOutputPixels(msgBase *msg);
  void OnPickColor(msgBase *msg);
  void OnConvertColor(msgBase *msg);
  void OnConvertByteImageColorSpace(msgBase *msg);
  void OnColorCorrect(msgBase *msg);
  void RegisterColorHandlers();

  // Surfaces the host draws display-corrected pixels into: one tile, and the
  // size of the latest colour correction.
  struct DisplaySurface {
    std::vector<uint8_t> pixels;
    DauberyDisplaySurface record{};
  };
  std::unique_ptr<DisplaySurface> tileSurface;
  std::unique_ptr<DisplaySurface> resultSurface;

  // The run's selection mask (one channel, the document's sample size), or
  // null when everything is selected.
  std::unique_ptr<KWImageBuffer> maskImage;
  bool maskFullySelected = false;
  bool maskFromTransparency = false;
  bool outputToNewLayer = false;
  bool fromAutomation = false;
  bool recordOnFinish = true;
  bool suppressFinalRendering = false;
  bool keepEngineImage = false;
  bool automationNewLayerFlag = false;

  // The engine's buffers, opened by the names its requests carry.
  std::unique_ptr<IPCMemoryBuffer> sourceBuffer;
  std::unique_ptr<IPCMemoryBuffer> outputBuffer;
  std::unique_ptr<IPCMemoryBuffer> maskBuffer;
  std::unique_ptr<IPCMemoryBuffer> correctionSourceBuffer;
  std::unique_ptr<IPCMemoryBuffer> correctionResultBuffer;

 private:
  // Uses the open buffer when the name is the same and the engine did not
  // make it anew; otherwise opens it by the name. False when it cannot be
  // opened (logged).
  bool OpenNamed(std::unique_ptr<IPCMemoryBuffer> &slot, const std::string &name, bool reopen);
  void EndWait(int32_t exchangeResult, bool exitEngine);
  void PostOutputWritten(int32_t status);
};

// The call state of the current run, or null.
FilterGlobals *CallState();
