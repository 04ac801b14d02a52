/*
 * Carries the plug-in's side of one run's talk with the engine: it reports the host's and the
 * document's state, exchanges parameter blocks and reacts to the engine's messages. The
 * constructor ties message kinds to handlers, which then act on this object. Parameter blocks
 * travel in a shared memory buffer made here, and the message carries only its name. OK, cancel
 * and finished rendering clear the run flag and leave their outcome in the module state.
 */
#include "plugin/filter_globals.h"

#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "plugin/call_flow.h"
#include "plugin/host_data.h"
#include "plugin/module_state.h"
#include "plugin/plugin_info.h"
#include "plugin/progress.h"

namespace {

// A block the engine announces beyond this is not believed.
constexpr int32_t kLargestParameterBlock = 16 * 1024 * 1024;

WireColor ToWireColor(const Color8 &c) { return {c.r, c.g, c.b, 255}; }

// The document's title from the host, as raw UTF-16 bytes; empty when the
// host gives none, or a handle of 512 bytes or more or of an odd size.
void PutTitle(msgImageInfo &info) {
  const DauberyFilterRecord &r = *Module().record;
  const DauberyPropertyProcs *props = r.propertyProcs;
  const DauberyHandleProcs *handles = r.handleProcs;
  if (props == nullptr || props->getProperty == nullptr || handles == nullptr) return;
  intptr_t simple = 0;
  DauberyHandle handle = nullptr;
  if (props->getProperty(FourCC("8BIM"), FourCC("unnm"), 0, &simple, &handle) != 0 || handle == nullptr) return;
  const int32_t size = HostHandleSize(handle);
  if (size > 0 && size < int32_t(msgImageInfo::kTitleBytes) && size % 2 == 0 && handles->lockHandle != nullptr) {
    const void *bytes = handles->lockHandle(handle, 0);
    if (bytes != nullptr) info.SetTitleBytes(bytes, size_t(size));
    if (handles->unlockHandle != nullptr) handles->unlockHandle(handle);
  }
  // The property call hands this handle over to the plug-in, so it is disposed of even when its
  // size was refused or locking failed.
  DisposeHostHandle(handle);
}

}  // namespace

FilterGlobals *CallState() { return Module().callState; }

// The handlers capture this, so the object must stay at its address for as long as they can be
// called.
FilterGlobals::FilterGlobals() {
  RegisterHandler(kMsgOK, [this](msgBase *m) { OnOK(m); });
  RegisterHandler(kMsgCancel, [this](msgBase *m) { OnCancel(m); });
  RegisterHandler(kMsgFinishedRendering, [this](msgBase *m) { OnFinishedRendering(m); });
  RegisterHandler(kMsgProgress, [this](msgBase *m) { ServeProgress(*this, m); });
  RegisterHandler(kMsgReadScaledInputPixels, [this](msgBase *m) { OnReadScaledInputPixels(m); });
  RegisterHandler(kMsgReadScaledMaskPixels, [this](msgBase *m) { OnReadScaledMaskPixels(m); });
  RegisterHandler(kMsgWriteOutputPixels, [this](msgBase *m) { OnWriteOutputPixels(m); });
  RegisterColorHandlers();
}

FilterGlobals::~FilterGlobals() {
  maskImage.reset();
  // Closed in the reverse order of their creation.
  correctionResultBuffer.reset();
  correctionSourceBuffer.reset();
  maskBuffer.reset();
  outputBuffer.reset();
  sourceBuffer.reset();
}

void *FilterGlobals::GetHostWindow() const { return HostWindow(); }

void FilterGlobals::SendHostInfo() {
  msgHostInfo info;
  info.SetNewLayerAllowed(HostAllowsNewLayer());
  info.SetMaskFromTransparency(maskFromTransparency);
  info.SetMaskFullySelected(maskFullySelected);
  info.SetScriptedParametersRead(Module().scriptParametersRead);
  info.SetSmartObject(HostIsInSmartLayer());
  // A run under automation is not reported as action playback, even when the host says an action
  // is playing.
  info.SetActionPlayback(HostIsPlayingAction() && !Module().automation);
  info.SetBackground(ToWireColor(BackgroundColor8()));
  info.SetForeground(ToWireColor(ForegroundColor8()));
  sendMessage(info);
}

void FilterGlobals::SendImageInfo(const Rect &first, const Rect &second, int selector) {
  msgImageInfo info(selector);
  info.SetImageId(1);
  info.SetBytesPerChannel(uint8_t(HostBytesPerChannel()));
  info.SetHasMask(maskImage != nullptr);
  info.SetHasSelection(HasSelectionCase());
  PutTitle(info);
  info.SetFilterRect(WireRect::From(first));
  info.SetImageBounds(WireRect::From(second));
  // Without a mask image the host's filter rectangle stands in, so the field is filled either way.
  info.SetMaskBounds(WireRect::From(maskImage != nullptr ? maskImage->rect : HostFilterRect()));
  const PixelFormat format = HostPixelFormat();
  info.SetColorModel(uint8_t(format.colorModel));
  info.SetColorChannels(uint8_t(format.colorChannels));
  info.SetHasAlpha(format.hasAlpha);
  sendMessage(info);
}

void FilterGlobals::SendNewLayerFlag() {
  msgNewLayerFlag flag;
  flag.SetOnNewLayer(automationNewLayerFlag);
  sendMessage(flag);
}

void FilterGlobals::SetParameters(const PluginParameterMap &map) {
  if (map.Empty()) return;
  const std::vector<uint8_t> block = SerializeParameters(map);
  // The limit also keeps the cast to int below in range.
  if (block.size() > size_t(kLargestParameterBlock)) throw std::runtime_error("The parameters are too large.");
  IPCMemoryBuffer buffer(ServerName(), "SetParams", std::to_string(getpid()), int(block.size()), true);
  // The block is complete before the request names it, so the engine can read it as soon as the
  // message arrives.
  std::memcpy(buffer.Data(), block.data(), block.size());
  msgSetParameters request;
  if (!request.SetBufferName(buffer.FullName())) throw std::runtime_error("The parameter buffer's name is too long.");
  auto reply = sendRequest<msgSetParameters, msgSetParametersResponse>(request);
  // Closed only after the reply, because the engine needs the buffer until it has answered.
  buffer.Close();
  // The engine could not read the block or lacks the named setting: it must
  // not render with other parameters than the step asked for.
  if (reply->Status() != 0) throw std::runtime_error("The engine refused the parameters.");
}

void FilterGlobals::ShowUI() { sendMessage(msgShowUI()); }

PluginParameterMap FilterGlobals::GetParameters() {
  // The size is asked for first because this side creates the buffer the engine fills.
  auto size = sendRequest<msgGetParametersSize, msgGetParametersSizeResponse>(msgGetParametersSize());
  const int32_t bytes = size->BlockSize();
  if (bytes <= 0) return PluginParameterMap();
  if (bytes > kLargestParameterBlock) {
    // An oversized announcement is logged and treated like having no parameters, so the run goes
    // on; SetParameters throws at the same limit.
    DebugOutput("The engine announced a parameter block of " + std::to_string(bytes) + " bytes; ignored.");
    return PluginParameterMap();
  }
  IPCMemoryBuffer buffer(ServerName(), "GetParams", std::to_string(getpid()), bytes, true);
  msgGetParameters request;
  if (!request.SetBufferName(buffer.FullName())) throw std::runtime_error("The parameter buffer's name is too long.");
  auto reply = sendRequest<msgGetParameters, msgGetParametersResponse>(request);
  // A failed read counts as no parameters, unlike a refusal in SetParameters.
  if (reply->Status() != 0) return PluginParameterMap();
  const auto *data = static_cast<const uint8_t *>(buffer.Data());
  // The bytes are copied out of the shared memory before the buffer goes out of scope.
  return DeserializeParameters(std::vector<uint8_t>(data, data + buffer.Size()));
}

NewLayerReply FilterGlobals::GetNewLayerParameters() {
  auto reply = sendRequest<msgGetNewLayerParameters, msgGetNewLayerParametersResponse>(msgGetNewLayerParameters());
  const uint8_t *bytes = reply->Bytes();
  NewLayerReply out;
  // The reply is read at fixed offsets: names at 4 and 36, three flags at 68 to 70, then 130 bytes
  // of display name at 71 to 200. The gaps leave 32 bytes for each of the two names, so moving one
  // field shifts the others.
  out.modeIsNot2 = bytes[68] != 0;
  out.modeIs3 = bytes[69] != 0;
  out.modeIs4 = bytes[70] != 0;
  out.filterTitle = wire_bytes::LoadName(bytes + 4, kWireNameBytes);
  out.settingsTitle = wire_bytes::LoadName(bytes + 36, kWireNameBytes);
  std::memcpy(out.displayName.data(), bytes + 71, out.displayName.size());
  return out;
}

// The outcome is not read here; it arrives later in OnFinishedRendering.
void FilterGlobals::SendRender() { sendMessage(msgRender()); }

// Shared ending for OK and cancel: the notice is withdrawn and the run flag cleared before the
// engine is told to exit or merely to hide its window.
void FilterGlobals::EndWait(int32_t exchangeResult, bool exitEngine) {
  CloseWaitDialog();
  SetRunFlag(false);
  if (exitEngine)
    sendMessage(msgExitApplication());
  else
    sendMessage(msgHideUI());
  Module().exchangeResult = exchangeResult;
}

// Result 0, and the engine keeps running with its window hidden, so it can still be used after the
// dialog.
void FilterGlobals::OnOK(msgBase *) { EndWait(0, false); }

// Result 1, and the engine is told to exit, since nothing more is wanted from it.
void FilterGlobals::OnCancel(msgBase *) { EndWait(1, true); }

// Sends nothing back, unlike the two handlers above; the engine is neither hidden nor ended here.
void FilterGlobals::OnFinishedRendering(msgBase *msg) {
  SetRunFlag(false);
  // Also the engine's answer when it cannot show its window.
  if (WaitFlag()) CloseWaitDialog();
  const int32_t r = msg->As<msgFinishedRendering>().Result();
  // The engine's own code is translated to a host status here, whereas OK and cancel store a fixed
  // 0 or 1.
  Module().exchangeResult = MapHostStatus(r);
}
