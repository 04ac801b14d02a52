/*
 * Runs one filter call in three steps that share the module state and one FilterGlobals object.
 * The start step reads the mask and parameters, reaches a kept engine or launches a new one, and
 * waits on the engine's window when a dialog is wanted. The continue step has the engine render,
 * unless the output goes to a new layer or rendering is suppressed. The finish step records
 * parameters, sends the engine its closing message and deletes the call state, so it has to come
 * last.
 */
#include "plugin/call_flow.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "plugin/filter_globals.h"
#include "plugin/host_data.h"
#include "plugin/module_state.h"
#include "plugin/plugin_info.h"
#include "plugin/scripting.h"
#include "plugin/selection_mask.h"

namespace {

constexpr const char *kCaption = "Error";
constexpr const char *kEditableTransparencyText =
    "This filter requires editable transparency.  Please turn off Lock "
    "Transparent Pixels in the Layers palette.";
constexpr const char *kOutOfMemoryText = "The filter ran out of available memory while rendering the effect.";
constexpr const char *kGeneralErrorText = "A general error occurred while rendering the effect.";

int16_t LoadSelectionMask(FilterGlobals &call) {
  return int16_t(ReadSelectionMask(call.maskImage, call.maskFromTransparency, call.maskFullySelected));
}

// True when a kept engine was reached and told about this call.
bool ReuseKeptEngine(FilterGlobals &call, const PluginParameterMap &map) {
  std::string server;
  int32_t pid = 0;
  try {
    // A key that does not occur exactly once leaves its default here, and the check after this
    // block then refuses the reuse.
    if (map.Count(FourCC("NLrt")) == 1) server = map.String(FourCC("NLrt"));
    if (map.Count(FourCC("NLri")) == 1) pid = map.Int(FourCC("NLri"));
  } catch (const std::exception &) {
    DebugOutput(
        "The kept engine's name or id has the wrong kind; a new engine "
        "is started.");
    return false;
  }
  if (server.empty() || pid == 0) return false;
  try {
    if (!call.Reconnect(server, pid)) return false;
  } catch (const std::exception &e) {
    // The kept engine has gone; a new one is started as in a plain run.
    DebugOutput(std::string("The kept engine cannot be reached: ") + e.what());
    return false;
  }
  // No parameters are sent on this path; StartFilter calls SetParameters only for a newly started
  // engine.
  call.SendHostInfo();
  if (!call.keepEngineImage) SendImageInformation(call, map, kMsgImageInfoKeptEngine);
  call.SendNewLayerFlag();
  return true;
}

bool NewLayerWanted(const PluginParameterMap &engine) {
  const int32_t key = FourCC("NLnl");
  if (engine.Count(key) != 1) return false;
  try {
    return engine.Int(key) > 0;
  } catch (const std::exception &) {
    DebugOutput("'NLnl' is not an int; no new layer.");
    return false;
  }
}

// The run's parameters after finish, in the host's handle; null when empty.
void StoreParameters(const PluginParameterMap &map) {
  DauberyFilterRecord &r = *Module().record;
  // Serialized before the old handle is released, so an exception here leaves the host's stored
  // parameters as they were.
  const std::vector<uint8_t> block = SerializeParameters(map);
  DisposeHostHandle(r.parameters);
  // Cleared at once, so that each early return below leaves the record without parameters instead
  // of pointing at a disposed handle.
  r.parameters = nullptr;
  if (block.empty()) return;
  DauberyHandle handle = NewHostHandle(int32_t(block.size()));
  if (handle == nullptr) return;
  void *data = r.handleProcs->lockHandle != nullptr ? r.handleProcs->lockHandle(handle, 0) : nullptr;
  // The size is checked before the copy, since a handle smaller than the block would be overrun.
  // The unlock runs only if the lock succeeded.
  if (data == nullptr || HostHandleSize(handle) < int32_t(block.size())) {
    if (data != nullptr && r.handleProcs->unlockHandle != nullptr) r.handleProcs->unlockHandle(handle);
    DisposeHostHandle(handle);
    return;
  }
  std::memcpy(data, block.data(), block.size());
  if (r.handleProcs->unlockHandle != nullptr) r.handleProcs->unlockHandle(handle);
  r.parameters = handle;
}

}  // namespace

void SendImageInformation(FilterGlobals &call, const PluginParameterMap &map, int selector) {
  Rect first = ImageRect();
  Rect second = WholeSizeRect();
  const int32_t ow = FourCC("SSow"), oh = FourCC("SSoh");
  if (map.Count(ow) == 1 && map.Count(oh) == 1) {
    try {
      // Both values are read before either rectangle changes, so if one has the wrong kind, both
      // rectangles keep the host's sizes.
      const Rect scripted(0, 0, map.Long(ow), map.Long(oh));
      first = second = scripted;
    } catch (const std::exception &) {
      DebugOutput("'SSow' or 'SSoh' is not a descriptor integer; the host's size is sent.");
    }
  }
  call.SendImageInfo(first, second, selector);
}

bool HostAllowsNewLayer() {
  ModuleState &m = Module();
  if (HostIsPlayingAction() || HostIsInSmartLayer()) return false;
  // The identifiers are tested once and the answer is kept in the module state. The refusals above
  // come first and leave the test pending for a later call.
  if (m.newLayerTestPending) {
    m.newLayerTestPending = false;
    m.newLayerCapable = false;
    const DauberyActionControlSuite *action = m.ActionControl();
    if (action != nullptr && action->stringIDToTypeID != nullptr && m.Descriptor() != nullptr) {
      int32_t typeId = 0;
      if (action->stringIDToTypeID(kNewLayerOutputId, &typeId) == 0 && typeId != 0) {
        // Reset so that the first identifier's value cannot pass for an answer to the second one.
        typeId = 0;
        if (action->stringIDToTypeID(kNewLayerRestrictionId, &typeId) == 0 && typeId != 0)
          m.sixteenBitRestriction = true;
        m.newLayerCapable = true;
      }
    }
  }
  if (!m.newLayerCapable) return false;
  // The restriction matters only at depth 16; at depth 8, for example, a capable host still gets
  // the new layer.
  if (m.sixteenBitRestriction && m.record->depth == 16) return false;
  return true;
}

int16_t StartFilter() {
  ModuleState &m = Module();
  FilterGlobals &call = *CallState();
  // FinishFilter reads this value, so a result left by an earlier run has to go first.
  m.savedResult = 0;
  if (!HasRequiredHostCallbacks()) return 1;
  const int16_t maskStatus = LoadSelectionMask(call);
  if (maskStatus != 0) return maskStatus;
  m.record->autoMask = 0;

  PluginParameterMap map;
  LoadStoredParameters(map);
  ReadDescriptorParameters(map);

  const bool reused = call.fromAutomation && ReuseKeptEngine(call, map);
  // Erased only after ReuseKeptEngine has read the first two, and before SetParameters, so a new
  // engine does not receive them.
  map.Erase(FourCC("NLrt"));
  map.Erase(FourCC("NLri"));
  map.Erase(FourCC("NLln"));
  m.showDialog = ShouldShowDialog() && !call.fromAutomation;

  if (!reused) {
    call.Connect();
    call.SendHostInfo();
    if (call.fromAutomation) call.SendNewLayerFlag();
    // Preset to nonzero: if nothing changes it before the window closes, the dialog result is 1
    // and no continue call is requested.
    m.exchangeResult = 1;
    SendImageInformation(call, map, kMsgImageInfoNewEngine);
    call.SetParameters(map);
  }

  // The engine is already connected here. Returning 1 makes RunStep call FinishFilter, which still
  // sends the engine its closing message.
  const int caseNumber = m.record->filterCase;
  if (caseNumber == kDauberyCaseProtectedTransparencyNoSelection ||
      caseNumber == kDauberyCaseProtectedTransparencyWithSelection ||
      InputHasTransparency() != OutputHasTransparency()) {
    if (m.showDialog) ShowPluginMessage(kCaption, kEditableTransparencyText);
    return 1;
  }

  int16_t result = 0;
  if (m.showDialog) {
    SetWatchSuspension(false);
    try {
      call.ShowUI();
      call.SetWaitFlag(true);
      call.ShowWaitDialog(call.GetHostWindow());
      result = int16_t(m.exchangeResult);
    } catch (const std::runtime_error &e) {
      // Only runtime_error becomes a result here. Other exceptions, such as bad_alloc, leave the
      // function and end in DispatchSelector, which destroys the call state.
      DebugOutput(std::string("The engine's window failed: ") + e.what());
      result = -1;
    }
    call.SetWaitFlag(false);
    // A cancelled or failed dialog records nothing; a run without a dialog leaves the flag as it
    // was.
    call.recordOnFinish = result == 0;
  }

  if (result == 0) {
    const PluginParameterMap engine = call.GetParameters();
    // The host is asked only if the engine wants a new layer. ContinueFilter skips the render when
    // this is true, and FinishFilter uses it to decide whether the engine is kept.
    call.outputToNewLayer = NewLayerWanted(engine) && HostAllowsNewLayer();
    RequestContinueCall();
  } else {
    ClearHostRequests();
  }
  return result;
}

int16_t ContinueFilter() {
  ModuleState &m = Module();
  FilterGlobals &call = *CallState();
  ClearHostRequests();
  int32_t result = 0;
  if (!call.outputToNewLayer && !call.suppressFinalRendering) {
    if (!call.IsConnected()) {
      result = -1;
    } else {
      try {
        call.SendRender();
        call.RunMessageLoop();
        result = m.exchangeResult;
      } catch (const std::runtime_error &e) {
        DebugOutput(std::string("The render failed: ") + e.what());
        result = -1;
      }
    }
  }
  // Under automation, -108 is shown as a message and returned as 1. Otherwise -108 itself is
  // returned and ends up in savedResult.
  if (result == -108 && call.fromAutomation) {
    ShowPluginMessage(kCaption, kOutOfMemoryText);
    ClearHostRequests();
    return 1;
  }
  if (result == -1 && call.fromAutomation) {
    ShowPluginMessage(kCaption, kGeneralErrorText);
    ClearHostRequests();
    return -1;
  }
  ClearHostRequests();
  return int16_t(result);
}

int16_t FinishFilter() {
  ModuleState &m = Module();
  FilterGlobals *call = CallState();
  // After a result of -1 nothing is recorded and the engine gets no closing message; the call
  // state is still deleted below.
  if (m.savedResult != -1 && call != nullptr && call->IsConnected()) {
    try {
      if (call->recordOnFinish) {
        PluginParameterMap engine = call->GetParameters();
        if (call->outputToNewLayer && ShouldShowDialog()) {
          // These two entries are what ReuseKeptEngine looks up in a later automated run.
          engine.Assign(FourCC("NLrt"), call->ServerName());
          engine.Assign(FourCC("NLri"), int32_t(call->PeerPid()));
        }
        WriteDescriptorParameters(engine);
        try {
          StoreParameters(engine);
        } catch (const std::bad_alloc &) {
          // Passed on to the outer handler, which turns it into -108; other storing failures are
          // only logged and the run still counts as finished.
          throw;
        } catch (const std::exception &e) {
          DebugOutput(std::string("The parameters were not stored: ") + e.what());
        }
      }
      // Uses the same condition as the recording above, so a recorded name belongs to an engine
      // that was asked to stay alive.
      if (call->outputToNewLayer && ShouldShowDialog())
        call->SendKeepAlive();
      else
        call->SendExit();
    } catch (const std::bad_alloc &) {
      m.savedResult = -108;
    }
  }
  const int16_t result = m.savedResult;
  delete m.callState;
  // Null makes DispatchSelector create a fresh FilterGlobals on its next call.
  m.callState = nullptr;
  m.record = nullptr;
  return result;
}
