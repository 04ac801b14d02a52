/*
 * Plays the plug-in's end of a link from a script: it sends requests to the engine and answers the
 * engine's own. The constructor registers handlers that first record a message and then, where one
 * is due, reply to it. The request methods turn exceptions into failure values, so a test checks
 * results instead of catching. WaitForEngineMessage drives the incoming side and watches the
 * record grow, which ties it to the handlers.
 */
#include "support/ipc/scripted_plugin.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "ipc/memory_buffer.h"

ScriptedPlugin::ScriptedPlugin(const std::string& server, LinkTimings timings)
    : PluginSideEndpoint(server, std::move(timings)), tiles_(server) {
  for (int32_t selector : {kMsgOK, kMsgCancel, kMsgFinishedRendering, kMsgProgress})
    RegisterHandler(selector, [this](msgBase* msg) { Record(msg); });
  for (int32_t selector : {kMsgReadScaledInputPixels, kMsgReadScaledMaskPixels})
    RegisterHandler(selector, [this](msgBase* msg) {
      Record(msg);
      WireSlot reply;
      // The result can be ignored: this handler is registered just for the two selectors that
      // Answer handles, so reply is filled.
      tiles_.Answer(msg, reply);
      SendResponse(reply.bytes, MessageSize(reply.Base()->Selector()));
    });
  RegisterHandler(kMsgWriteOutputPixels, [this](msgBase* msg) {
    Record(msg);
    msgOutputWritten answer;
    answer.SetStatus(outputStatus_);
    // The acknowledgement goes out as a message of its own, not through SendResponse as the pixel
    // replies do.
    sendMessage(answer);
  });
}

ScriptedPlugin::~ScriptedPlugin() = default;

void ScriptedPlugin::Record(msgBase* msg) {
  WireSlot slot;
  // Copies a full slot whatever the message's own size, so msg must point at kWireSlotBytes
  // readable bytes.
  std::memcpy(slot.bytes, msg, kWireSlotBytes);
  engineMessages_.push_back(slot);
}

int ScriptedPlugin::CountOf(int32_t selector) const {
  return int(std::count_if(engineMessages_.begin(), engineMessages_.end(),
                           [selector](const WireSlot& slot) { return slot.Base()->Selector() == selector; }));
}

bool ScriptedPlugin::Ping() {
  try {
    sendRequest<msgPing, msgPingResponse>(msgPing());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

int32_t ScriptedPlugin::SetParameters(const std::vector<uint8_t>& block) {
  try {
    // The size is at least 1, so an empty block still has a buffer to name. The buffer is a local
    // that outlives the request, so it is there while the engine reads it.
    IPCMemoryBuffer buffer(ServerName(), "SetParams", std::to_string(getpid()),
                           std::max<int>(int(block.size()), 1), true);
    if (!block.empty()) std::memcpy(buffer.Data(), block.data(), block.size());
    msgSetParameters request;
    request.SetBufferName(buffer.FullName());
    return sendRequest<msgSetParameters, msgSetParametersResponse>(request)->Status();
  } catch (const std::exception&) {
    return kFailedRequest;
  }
}

ScriptedPlugin::ParametersBack ScriptedPlugin::GetParameters() {
  ParametersBack back;
  try {
    back.announced = sendRequest<msgGetParametersSize, msgGetParametersSizeResponse>(msgGetParametersSize())
                         ->BlockSize();
    // Without a block, status stays kFailedRequest although the size request itself succeeded;
    // announced tells the two apart.
    if (back.announced <= 0) return back;
    IPCMemoryBuffer buffer(ServerName(), "GetParams", std::to_string(getpid()), back.announced, true);
    msgGetParameters request;
    request.SetBufferName(buffer.FullName());
    back.status = sendRequest<msgGetParameters, msgGetParametersResponse>(request)->Status();
    const auto* bytes = static_cast<const uint8_t*>(buffer.Data());
    back.block.assign(bytes, bytes + back.announced);
  } catch (const std::exception&) {
    back.status = kFailedRequest;
  }
  return back;
}

msgGetNewLayerParametersResponse ScriptedPlugin::GetNewLayerParameters() {
  try {
    return *sendRequest<msgGetNewLayerParameters, msgGetNewLayerParametersResponse>(msgGetNewLayerParameters());
  } catch (const std::exception&) {
    return msgGetNewLayerParametersResponse();
  }
}

bool ScriptedPlugin::WaitForEngineMessage(int32_t selector, int timeoutMs) {
  const int64_t end = Timings().now() + timeoutMs;
  // Only messages recorded from here on count: with two already taken, the third ends the wait. A
  // selector whose handler does not record never raises the count.
  const int before = CountOf(selector);
  while (CountOf(selector) == before) {
    const int64_t left = end - Timings().now();
    if (left <= 0) return false;
    try {
      // Waiting in pieces of at most replyPieceMs brings the loop back to check the count and the
      // deadline.
      ProcessIncoming(int(std::min<int64_t>(left, Timings().replyPieceMs)));
    } catch (const std::exception&) {
      return false;
    }
  }
  return true;
}

msgImageInfo MakeImageInfo(int32_t id, int width, int height, std::u16string_view title) {
  msgImageInfo info(kMsgImageInfoNewEngine);
  info.SetImageId(id);
  info.SetBytesPerChannel(1);
  info.SetTitle(title);
  WireRect whole;
  whole.right = width;
  whole.bottom = height;
  info.SetFilterRect(whole);
  info.SetImageBounds(whole);
  info.SetMaskBounds(whole);
  info.SetColorModel(0);
  info.SetColorChannels(3);
  return info;
}
