// A stand-in for the host filter plug-in on the channel library alone (no
// Qt), for tests of the engine's side: it makes the plug-in's channel, then
// talks to an engine through the real records and buffers. Meant to run in
// a forked child (ForkedPeer), since both channels are named after their
// process ids.
//
// Every message of the engine it takes is kept in order. Source and mask
// requests are served from the generated picture (PictureTileServer), output
// blocks acknowledged with the status set. Every wait is bounded by the
// link's timings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ipc/link_timings.h"
#include "ipc/proxy_base.h"
#include "ipc/wire/messages.h"
#include "support/ipc/picture_tiles.h"
#include "support/ipc/plugin_side_endpoint.h"

class ScriptedPlugin : public PluginSideEndpoint {
 public:
  // Creates the plug-in's channel of the link `server`, named with this
  // process's id. What the channel throws leaves the constructor.
  explicit ScriptedPlugin(const std::string& server, LinkTimings timings);
  ~ScriptedPlugin() override;

  // Opens the engine's channel (which the engine made) and watches it.
  void ConnectToEngine(int enginePid) { ConnectEngine(enginePid); }

  // Request and reply; false when the request failed.
  bool Ping();
  // The parameter block through a "SetParams" buffer; the reply's status,
  // or kFailedRequest when the request failed.
  int32_t SetParameters(const std::vector<uint8_t>& block);
  // Size, then block, as the plug-in records the engine's parameters.
  struct ParametersBack {
    int32_t announced = 0;
    int32_t status = kFailedRequest;
    std::vector<uint8_t> block;
  };
  ParametersBack GetParameters();
  // Reply of msgGetNewLayerParameters; zeroed when the request failed.
  msgGetNewLayerParametersResponse GetNewLayerParameters();
  // Any record as a one-way message; false when the post failed.
  template <class M>
  bool Post(const M& msg) {
    try {
      sendMessage(msg);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  // Takes the engine's messages, answering its requests, until one with
  // this selector has come (true) or timeoutMs passed (false).
  bool WaitForEngineMessage(int32_t selector, int timeoutMs);
  // Every message of the engine taken so far, as whole slots.
  const std::vector<WireSlot>& EngineMessages() const { return engineMessages_; }
  int CountOf(int32_t selector) const;

  // Answer of msgOutputWritten to each msgWriteOutputPixels.
  void SetOutputStatus(int32_t status) { outputStatus_ = status; }

  static constexpr int32_t kFailedRequest = -999;

 private:
  void Record(msgBase* msg);

  std::vector<WireSlot> engineMessages_;
  int32_t outputStatus_ = 0;
  PictureTileServer tiles_;
};

// A msgImageInfo of one 8-bit RGB image of width x height, the filter,
// image and mask rectangles all the whole image.
msgImageInfo MakeImageInfo(int32_t id, int width, int height, std::u16string_view title = u"Picture");
