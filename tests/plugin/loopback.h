// A call state inside a test, linked to itself: the plug-in's channel is
// also the engine's (both named with this process's id), so the test reads
// what the plug-in posts and answers, and queues the replies its requests
// wait for. Runs a body inside a host call, with the suites acquired.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ipc/proxy_channel.h"
#include "ipc/wire/messages.h"
#include "plugin/fake_host.h"
#include "plugin/filter_globals.h"
#include "plugin/module_state.h"
#include "support/ipc/forked_peer.h"

class LoopbackCall {
 public:
  explicit LoopbackCall(FakeHost& host, bool linked = true) : host_(host) {
    ResetModuleState();
    Module().callState = new FilterGlobals();
    if (linked) {
      Call().MakeOwnChannel();
      Call().AttachEngine(int(getpid()));
    }
  }
  ~LoopbackCall() {
    SetSelectorStepHook(nullptr);
    ResetModuleState();
  }
  FilterGlobals& Call() { return *Module().callState; }

  // Runs body inside a host call (selector 1): record set, suites acquired.
  void Run(const std::function<void()>& body) {
    SetSelectorStepHook([&](int16_t) { body(); });
    host_.Call(kDauberySelectorParameters);
    SetSelectorStepHook(nullptr);
  }

  // What the plug-in posted, in order (one-way messages and requests).
  std::vector<WireSlot> Posted() {
    std::vector<WireSlot> out;
    WireSlot slot;
    while (Call().OwnChannel()->TryReceive(slot.bytes, sizeof slot.bytes)) out.push_back(slot);
    return out;
  }
  // The next answer the plug-in gave to a request of the engine.
  bool Answer(WireSlot& slot) { return Call().OwnChannel()->WaitReply(slot.bytes, sizeof slot.bytes, 1000); }
  // A reply for a request the plug-in is about to make.
  template <class M>
  void QueueReply(const M& reply) {
    Call().OwnChannel()->Answer(reply.Bytes(), M::kSize, 1000);
  }

 private:
  FakeHost& host_;
  TestLinkPrefix prefix_;
};
