// The scripted fake engine: started by a plug-in as the real engine is
// ("-server:<S>" "-clientpid:<pid>"), it opens the plug-in's channel, makes
// its own, and follows the step file named by DAUBERY_FAKE_ENGINE_STEPS,
// recording every message of the plug-in in DAUBERY_FAKE_ENGINE_RECORD
// (formats in fake_engine_script.h). After the last step it answers with
// defaults until the plug-in sends msgExitApplication or goes away.
// Every wait is bounded; link library only.
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "ipc/ipc_names.h"
#include "ipc/link_timings.h"
#include "ipc/memory_buffer.h"
#include "ipc/proxy_base.h"
#include "ipc/proxy_channel.h"
#include "ipc/wire/messages.h"
#include "support/plugin_host/fake_engine_script.h"

using namespace fake_engine;

namespace {

// Run and main return these as the exit code, with 0 for a script that went through; a die step
// leaves with its own number instead.
constexpr int kScriptFailed = 2;
constexpr int kPluginGone = 4;
constexpr int kBadArguments = 64;
// The longest the engine waits for one message or answer of the plug-in.
constexpr int kWaitMs = 20000;
// After the last step: how long a kept engine waits for the next run.
constexpr int kIdleMs = 20000;

// The selectors Answer has a response for. A reply step is accepted only after an expected message
// of this group.
bool IsRequest(int32_t selector) {
  return selector == kMsgSetParameters || selector == kMsgGetParameters || selector == kMsgGetParametersSize ||
         selector == kMsgGetNewLayerParameters;
}

// Where the buffer name sits in each pixel request. Send stores the name there unless a step
// already wrote a name field at exactly this offset.
size_t NameOffset(int32_t selector) {
  switch (selector) {
    case kMsgReadScaledInputPixels: return 43;
    case kMsgReadScaledMaskPixels: return 44;
    default: return 41;
  }
}

// Where Send reads back the row bytes of a request, after the step's fields are in, to work out
// the buffer size.
size_t RowBytesOffset(int32_t selector) {
  switch (selector) {
    case kMsgReadScaledInputPixels: return 28;
    case kMsgReadScaledMaskPixels: return 24;
    default: return 20;
  }
}

const char* BufferBase(int32_t selector) {
  switch (selector) {
    case kMsgReadScaledInputPixels: return "In";
    case kMsgReadScaledMaskPixels: return "MaskBuffer";
    default: return "OutData";
  }
}

// A field that would pass the end of the record is left out without an error. Numbers are cut to
// the width of their kind, so u8 with 300 stores 44.
void WriteField(uint8_t* record, size_t size, const Field& field) {
  auto fits = [&](size_t bytes) { return field.offset + bytes <= size; };
  switch (field.kind) {
    case Field::kU8:
      if (fits(1)) wire_bytes::Store<uint8_t>(record + field.offset, uint8_t(field.value));
      break;
    case Field::kI16:
      if (fits(2)) wire_bytes::Store<int16_t>(record + field.offset, int16_t(field.value));
      break;
    case Field::kI32:
      if (fits(4)) wire_bytes::Store<int32_t>(record + field.offset, int32_t(field.value));
      break;
    // The script gives left, top, right, bottom: 1,2,30,40 goes out as 1,30,2,40.
    case Field::kRect:
      if (fits(16)) {
        // left, right, top, bottom on the wire
        const int32_t wire[4] = {field.rect[0], field.rect[2], field.rect[1], field.rect[3]};
        std::memcpy(record + field.offset, wire, sizeof wire);
      }
      break;
    case Field::kName:
      if (fits(kWireNameBytes)) {
        // Clearing the whole field first keeps old bytes from following a shorter name; a longer
        // one is cut at kWireNameBytes.
        std::memset(record + field.offset, 0, kWireNameBytes);
        std::memcpy(record + field.offset, field.text.data(), std::min(field.text.size(), kWireNameBytes));
      }
      break;
  }
}

// The field as read from a message; empty text when it matches.
std::string CheckField(const uint8_t* record, size_t size, const Field& field) {
  std::ostringstream why;
  auto fits = [&](size_t bytes) { return field.offset + bytes <= size; };
  switch (field.kind) {
    case Field::kU8:
    case Field::kI16:
    case Field::kI32: {
      const size_t bytes = field.kind == Field::kU8 ? 1 : field.kind == Field::kI16 ? 2 : 4;
      // Unlike in WriteField, a field past the end counts as a mismatch here, so an expect step
      // cannot pass without the comparison.
      if (!fits(bytes)) return "field beyond the record";
      // The kind decides the sign: bytes ff ff read as i16 are -1, so a step must expect -1 and
      // not 65535, while a u8 of ff is 255.
      int64_t got = field.kind == Field::kU8    ? wire_bytes::Load<uint8_t>(record + field.offset)
                    : field.kind == Field::kI16 ? wire_bytes::Load<int16_t>(record + field.offset)
                                                : wire_bytes::Load<int32_t>(record + field.offset);
      if (got != field.value) why << "at " << field.offset << " " << got << " instead of " << field.value;
      break;
    }
    case Field::kRect: {
      if (!fits(16)) return "field beyond the record";
      int32_t wire[4];
      std::memcpy(wire, record + field.offset, sizeof wire);
      const int32_t want[4] = {field.rect[0], field.rect[2], field.rect[1], field.rect[3]};
      if (std::memcmp(wire, want, sizeof wire) != 0)
        why << "rectangle at " << field.offset << " is l" << wire[0] << " r" << wire[1] << " t" << wire[2] << " b"
            << wire[3];
      break;
    }
    case Field::kName: {
      if (!fits(kWireNameBytes)) return "field beyond the record";
      const std::string got = wire_bytes::LoadName(record + field.offset, kWireNameBytes);
      if (got != field.text) why << "name at " << field.offset << " is \"" << got << "\"";
      break;
    }
  }
  return why.str();
}

// Incoming messages and script steps meet in queue_. Take records each message and queues all but
// pings; Next hands them to the expect steps in order of arrival, and Serve goes on with the same
// queue after the last step. block_ carries the parameters from a set request or a params step to
// the later get requests.
class FakeEngine : public ClientProxy {
 public:
  FakeEngine(const std::string& server, int clientPid, std::FILE* record)
      : ClientProxy(server, clientPid, EngineTimings()), record_(record) {
    // Every selector with a known size gets the same handler, so a message the script did not
    // expect is still recorded and reported by number.
    for (int32_t selector = 0; selector < kMessageSelectorCount; ++selector) {
      if (MessageSize(selector) == 0) continue;
      RegisterHandler(selector, [this](msgBase* msg) { Take(msg); });
    }
  }

  // Carries out the steps in order and stops at the first failure with the code from Fail. Once
  // all are done, Serve decides the exit code.
  int Run(const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      switch (step.kind) {
        case Step::kExpect: {
          WireSlot slot;
          if (!Next(slot)) return Fail(step, "no message " + std::to_string(step.selector) + " came");
          const int32_t selector = slot.Base()->Selector();
          if (selector != step.selector)
            return Fail(step, "message " + std::to_string(selector) + " instead of " + std::to_string(step.selector));
          for (const Field& field : step.fields) {
            const std::string why = CheckField(slot.bytes, MessageSize(selector), field);
            if (!why.empty()) return Fail(step, why);
          }
          const Step* reply = nullptr;
          // The reply belongs to the expect before it and is used up here: with expect at 0 and
          // reply at 1, i becomes 1 and the loop goes on at 2. A reply step met by the switch
          // itself therefore has no request.
          if (i + 1 < steps.size() && steps[i + 1].kind == Step::kReply) reply = &steps[++i];
          if (reply && !IsRequest(selector)) return Fail(*reply, "a reply to a message that is not a request");
          // A request without a reply step gets the default answer at once, before the next step
          // runs.
          if (IsRequest(selector) && !Answer(slot, reply)) return Fail(step, "the answer could not be sent");
          if (selector == kMsgExitApplication) exitSeen_ = true;
          break;
        }
        case Step::kReply:
          return Fail(step, "a reply without an expected request");
        case Step::kSend:
          if (!Send(step)) return Fail(step, "the request was not answered");
          break;
        case Step::kPost:
          if (!PostVerdict(step)) return Fail(step, "the message could not be posted");
          break;
        case Step::kParams:
          // Replaces the whole block that later get requests return; a params step without data
          // empties it.
          block_ = step.data;
          break;
        case Step::kUnlink: {
          // The step names the selector of an earlier send. Only the segment's name goes away:
          // existing mappings stay usable, and the buffer stays in buffers_, so a later send
          // without a buffer option still uses it.
          const auto held = buffers_.find(step.selector);
          if (held == buffers_.end() || !held->second) return Fail(step, "no buffer to unlink");
          shm_unlink(SegmentName(ServerName(), held->second->FullName()).c_str());
          break;
        }
        case Step::kWait:
          std::this_thread::sleep_for(std::chrono::milliseconds(step.result));
          break;
        // _exit runs no destructors and flushes no streams, so the engine disappears as a crashed
        // process would, and its exit line must be in the record before.
        case Step::kDie:
          Line("exit " + std::to_string(step.result));
          std::fflush(record_);
          _exit(step.result);
      }
    }
    return Serve();
  }

 private:
  // Static because the constructor passes the result to the base class before this object's own
  // members exist. Send takes its post limit from here too.
  static LinkTimings EngineTimings() {
    LinkTimings timings;
    timings.postMs = 2000;
    timings.responseMs = 2000;
    timings.sliceMs = 2000;
    timings.replyPieceMs = 50;
    timings.livenessMs = 200;
    return timings;
  }

  // The flush after each line lets a test read the record while the engine runs, and keeps the
  // lines if the process is killed.
  void Line(const std::string& text) {
    std::fprintf(record_, "%s\n", text.c_str());
    std::fflush(record_);
  }

  // msg must point at a full slot, since kWireSlotBytes are copied whatever the message's own
  // size. The copy lets the message wait in queue_ after this handler returns.
  void Take(msgBase* msg) {
    WireSlot slot;
    std::memcpy(slot.bytes, msg, kWireSlotBytes);
    const int32_t selector = slot.Base()->Selector();
    Line("recv " + std::to_string(selector) + " " + ToHex(slot.bytes, MessageSize(selector)));
    // Pings are answered on the spot and stay out of the queue, so they cannot upset the order the
    // expect steps rely on, though the record shows them.
    if (selector == kMsgPing) {
      SendResponse(msgPingResponse());
      return;
    }
    // These two messages change the ownership flag of the peer channel and are queued as well, so
    // that a step can expect them.
    if (selector == kMsgKeepAlive && PeerChannel()) PeerChannel()->SetOwner(true);
    if (selector == kMsgExitApplication && PeerChannel()) PeerChannel()->SetOwner(false);
    queue_.push_back(slot);
  }

  // The plug-in's channel was removed (an unloaded plug-in removes it
  // without a word), as the real engine tests it.
  bool ChannelGone() const {
    // Without a peer channel or pid there is nothing to look for, and the answer is that it is not
    // gone.
    if (!PeerChannel() || PeerPid() <= 0) return false;
    const std::string queue = LinkStem(ServerName()) + RequestChannelName(PeerPid());
    // Only an exact name counts as the channel still being there; a longer name with the same
    // start does not.
    for (const std::string& name : ListSegments(queue))
      if (name == queue) return false;
    return true;
  }

  // Nothing came: true once the plug-in is gone, recorded once.
  bool PluginGone() {
    if (IsPeerAlive() && !ChannelGone()) return false;
    gone_ = true;
    return true;
  }

  // The plug-in's next message other than a ping, within kWaitMs.
  bool Next(WireSlot& slot) {
    // The checks run only while the queue is empty, so a message that already arrived is handed
    // over even if the plug-in has ended since.
    const int64_t start = MonotonicMs();
    while (queue_.empty()) {
      if (!IsPeerAlive()) return false;
      if (MonotonicMs() - start > kWaitMs) return false;
      bool came = false;
      try {
        // This call runs the handlers, and Take fills queue_ from there. An exception is noted in
        // the record and the wait continues until its limit.
        came = ProcessIncoming(50);
      } catch (const std::exception& e) {
        Line(std::string("note ") + e.what());
      }
      // The channel is looked up only after a pass that brought nothing, so waiting messages are
      // taken first.
      if (!came && queue_.empty() && PluginGone()) return false;
    }
    slot = queue_.front();
    queue_.pop_front();
    return true;
  }

  // Works out the default answer first and then lets a reply step replace its bytes. The default
  // work happens in both cases, so a set request updates block_ and writes its params line even
  // when the script dictates the response.
  bool Answer(const WireSlot& slot, const Step* reply) {
    const int32_t selector = slot.Base()->Selector();
    WireSlot answer;
    size_t size = 0;
    try {
      if (selector == kMsgSetParameters) {
        msgSetParametersResponse r;
        IPCMemoryBuffer buffer(ServerName(), true);
        buffer.Open(slot.Base()->As<msgSetParameters>().BufferName());
        const uint8_t* data = static_cast<const uint8_t*>(buffer.Data());
        block_.assign(data, data + std::max(buffer.Size(), 0));
        Line("params " + ToHex(block_));
        buffer.Close();
        answer = WireSlot(r);
        size = r.kSize;
      } else if (selector == kMsgGetParametersSize) {
        msgGetParametersSizeResponse r;
        r.SetBlockSize(int32_t(block_.size()));
        answer = WireSlot(r);
        size = r.kSize;
      } else if (selector == kMsgGetParameters) {
        msgGetParametersResponse r;
        IPCMemoryBuffer buffer(ServerName(), true);
        buffer.Open(slot.Base()->As<msgGetParameters>().BufferName());
        // The block is copied whole or not at all: 100 bytes for a buffer of 64 leave the buffer
        // untouched and set status -1.
        if (block_.size() <= size_t(std::max(buffer.Size(), 0)) && buffer.Data()) {
          if (!block_.empty()) std::memcpy(buffer.Data(), block_.data(), block_.size());
        } else {
          r.SetStatus(-1);
        }
        buffer.Close();
        answer = WireSlot(r);
        size = r.kSize;
      } else if (selector == kMsgGetNewLayerParameters) {
        msgGetNewLayerParametersResponse r;
        answer = WireSlot(r);
        size = r.kSize;
      }
    } catch (const std::exception& e) {
      Line(std::string("note ") + e.what());
      // With a reply step the failed default work does not matter, because the scripted bytes are
      // sent anyway.
      if (!reply) return false;
    }
    if (reply) {
      size = MessageSize(reply->selector);
      // The scripted reply starts from zeros and its selector, so no value of the default answer
      // remains in fields the step leaves out.
      std::memset(answer.bytes, 0, sizeof answer.bytes);
      wire_bytes::Store<int32_t>(answer.bytes, reply->selector);
      for (const Field& field : reply->fields) WriteField(answer.bytes, size, field);
    }
    try {
      SendResponse(answer.bytes, size);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  // Keeps one buffer per selector. A send without the buffer option reuses the held one at the
  // size it already has; with the option a new one is made.
  IPCMemoryBuffer& BufferFor(const Step& step, int64_t requestBytes) {
    std::unique_ptr<IPCMemoryBuffer>& held = buffers_[step.selector];
    // Rows 0 to 10 at 400 row bytes ask for 4000 bytes; buffer=100 overrides that with 100, and
    // buffer=0 ends up at the minimum of 4.
    const int64_t bytes = step.bufferBytes >= 0 ? step.bufferBytes : requestBytes;
    if (!held || step.bufferBytes >= 0) {
      // The old buffer is destroyed before its successor is made, so two for one selector do not
      // exist at the same time.
      held.reset();
      const std::string& server = ServerName();
      held = std::make_unique<IPCMemoryBuffer>(server, BufferBase(step.selector), server,
                                               int(std::max<int64_t>(bytes, 4)), true);
    }
    return *held;
  }

  // Builds a pixel request from the step, prepares its buffer and posts it. The two read requests
  // then wait for a reply, while a write request counts as done once posted.
  bool Send(const Step& step) {
    const size_t size = MessageSize(step.selector);
    if (step.selector != kMsgReadScaledInputPixels && step.selector != kMsgReadScaledMaskPixels &&
        step.selector != kMsgWriteOutputPixels)
      return false;
    WireSlot request;
    wire_bytes::Store<int32_t>(request.bytes, step.selector);
    bool named = false;
    for (const Field& field : step.fields) {
      WriteField(request.bytes, size, field);
      // A name the step puts at the proper offset is kept, which lets a script name a buffer other
      // than the one prepared here.
      named = named || (field.kind == Field::kName && field.offset == NameOffset(step.selector));
    }
    // Sized by the request: its rows times its row bytes.
    const int32_t top = wire_bytes::Load<int32_t>(request.bytes + 12);
    const int32_t bottom = wire_bytes::Load<int32_t>(request.bytes + 16);
    const int32_t rowBytes = wire_bytes::Load<int32_t>(request.bytes + RowBytesOffset(step.selector));
    // The subtraction is done in 64 bits so extreme coordinates cannot overflow, and a bottom
    // above the top, such as 10 to 5, counts as no rows.
    const int64_t rows = std::max<int64_t>(int64_t(bottom) - top, 0);
    IPCMemoryBuffer& buffer = BufferFor(step, rows * std::max<int64_t>(rowBytes, 0));
    uint8_t* payload = static_cast<uint8_t*>(buffer.Data());
    const size_t payloadBytes = size_t(std::max(buffer.Size(), 0));
    // Fill comes first and data overwrites the start: fill=255 with three data bytes leaves ff
    // from the fourth byte on. The payload must be complete before Post, as the plug-in may read
    // it right after.
    if (step.fill >= 0) std::memset(payload, step.fill, payloadBytes);
    if (!step.data.empty()) std::memcpy(payload, step.data.data(), std::min(step.data.size(), payloadBytes));
    if (!named) wire_bytes::StoreName(request.bytes + NameOffset(step.selector), kWireNameBytes, buffer.FullName());
    if (!OwnChannel()->Post(request.bytes, size, EngineTimings().postMs)) return false;
    if (step.selector == kMsgWriteOutputPixels) return true;
    // A bounded wait of its own: the plug-in that never answers ends the script.
    WireSlot reply;
    const int64_t start = MonotonicMs();
    // Waiting in slices of 100 ms lets the loop notice a plug-in that ended, without sitting out
    // the whole of kWaitMs.
    while (!OwnChannel()->WaitReply(reply.bytes, sizeof reply.bytes, 100)) {
      if (!IsPeerAlive() || MonotonicMs() - start > kWaitMs) return false;
    }
    const int32_t selector = reply.Base()->Selector();
    Line("reply " + std::to_string(selector) + " " + ToHex(reply.bytes, MessageSize(selector)));
    // The whole buffer is recorded, so bytes that still hold the fill value show a test what the
    // plug-in left alone.
    Line("payload " + ToHex(payload, payloadBytes));
    return true;
  }

  // The parser admits ok, cancel and finished, so the last branch stands for finished; only that
  // one uses the step's result.
  bool PostVerdict(const Step& step) {
    try {
      if (step.what == "ok") {
        sendMessage(msgOK());
      } else if (step.what == "cancel") {
        sendMessage(msgCancel());
      } else {
        msgFinishedRendering finished;
        finished.SetImageId(1);
        finished.SetResult(step.result);
        sendMessage(finished);
      }
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  // After the last step: default answers until the plug-in says exit, goes
  // away, or stays quiet for kIdleMs.
  int Serve() {
    // The quiet time restarts when a queued message is taken. Pings do not reach the queue, so
    // they do not extend it.
    int64_t quietSince = MonotonicMs();
    while (!exitSeen_) {
      if (!IsPeerAlive()) break;
      if (queue_.empty()) {
        if (MonotonicMs() - quietSince > kIdleMs) break;
        bool came = false;
        try {
          came = ProcessIncoming(50);
        } catch (const std::exception& e) {
          Line(std::string("note ") + e.what());
        }
        if (!came && queue_.empty() && ChannelGone()) {
          gone_ = true;
          break;
        }
        continue;
      }
      const WireSlot slot = queue_.front();
      queue_.pop_front();
      quietSince = MonotonicMs();
      const int32_t selector = slot.Base()->Selector();
      if (IsRequest(selector)) Answer(slot, nullptr);
      if (selector == kMsgExitApplication) exitSeen_ = true;
    }
    if (gone_) {
      Line("exit " + std::to_string(kPluginGone));
      return kPluginGone;
    }
    Line("exit 0");
    return 0;
  }

  // Writes the script line and reason, then the exit line, and returns the code so that callers
  // can end Run with it.
  int Fail(const Step& step, const std::string& why) {
    Line("fail " + std::to_string(step.line) + " " + why);
    Line("exit " + std::to_string(kScriptFailed));
    return kScriptFailed;
  }

  // Opened and closed by main, which must keep it open for as long as the engine exists.
  std::FILE* record_;
  std::deque<WireSlot> queue_;
  std::vector<uint8_t> block_;
  // Keyed by request selector. Holding the buffers here keeps them available to later send and
  // unlink steps.
  std::map<int32_t, std::unique_ptr<IPCMemoryBuffer>> buffers_;
  bool exitSeen_ = false;
  bool gone_ = false;
};

// False means the file could not be opened; an empty file gives empty text and true, and so a
// script without steps.
bool ReadFile(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string server;
  int clientPid = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The prefix has 8 characters, so -server:abc gives abc. If an argument is repeated, the last
    // one counts.
    if (arg.rfind("-server:", 0) == 0) server = arg.substr(8);
    if (arg.rfind("-clientpid:", 0) == 0) clientPid = std::atoi(arg.c_str() + 11);
  }
  const char* stepsPath = std::getenv(kStepsVariable);
  const char* recordPath = std::getenv(kRecordVariable);
  if (server.empty() || clientPid <= 0 || !stepsPath || !recordPath) {
    std::fprintf(stderr, "fake engine: -server:<name> -clientpid:<pid>, %s and %s\n", kStepsVariable,
                 kRecordVariable);
    return kBadArguments;
  }
  // Appending keeps the lines of an earlier engine that used the same record file.
  std::FILE* record = std::fopen(recordPath, "a");
  if (!record) return kBadArguments;
  std::string text;
  std::vector<Step> steps;
  try {
    if (!ReadFile(stepsPath, text)) throw std::runtime_error(std::string("cannot read ") + stepsPath);
    steps = ParseSteps(text);
  } catch (const std::exception& e) {
    std::fprintf(record, "fail 0 %s\nexit %d\n", e.what(), kScriptFailed);
    std::fclose(record);
    return kScriptFailed;
  }
  // This value stands if the constructor or Run throws.
  int code = kPluginGone;
  try {
    // The engine's scope ends before fclose, because its handlers write to the record.
    FakeEngine engine(server, clientPid, record);
    code = engine.Run(steps);
  } catch (const std::exception& e) {
    std::fprintf(record, "fail 0 %s\nexit %d\n", e.what(), kPluginGone);
  }
  std::fclose(record);
  return code;
}
