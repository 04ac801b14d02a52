// The scripted fake engine's two files, shared by the program and the tests.
//
// The step file drives the engine, one step a line ('#' starts a comment):
//   expect <selector> [field...]   the plug-in's next message (pings aside)
//   reply <selector> [field...]    the answer to the request just expected;
//                                  without it the default answer goes out
//   send <selector> [field...] [buffer=<bytes>] [fill=<byte>] [data=<hex>]
//                                  a request of the engine (16, 18) or an
//                                  output block (20) through a buffer it owns
//   post ok|cancel|finished [result=<n>]
//   params <hex>                   the block that 14 and 12 deliver
//   unlink <selector>              removes the name of the buffer the engine
//                                  holds for that request; the mapping stays,
//                                  so only a plug-in that kept it open reaches it
//   wait <ms>                      sleeps, serving nothing meanwhile
//   die [<exit code>]              ends the engine at once
// Fields: u8@<offset>=<n>, i16@..., i32@..., rect@<offset>=l,t,r,b (the
// program's order, written as the wire's), name@<offset>=<text>. In `expect`
// they are checked; elsewhere they are written into the record.
//
// The record file has one line per event, bytes in lowercase hex:
//   recv <selector> <bytes>     a message of the plug-in, pings included
//   params <bytes>              the block a msgSetParameters named
//   reply <selector> <bytes>    the plug-in's answer to an engine request
//   payload <bytes>             the request's buffer after that answer
//   fail <step> <text>          the script was not followed; the engine ends
//   exit <code>                 the engine's last line
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fake_engine {

struct Field {
  enum Kind { kU8, kI16, kI32, kRect, kName } kind = kI32;
  size_t offset = 0;
  int64_t value = 0;
  int32_t rect[4] = {0, 0, 0, 0};  // left, top, right, bottom
  std::string text;
};

struct Step {
  enum Kind { kExpect, kReply, kSend, kPost, kParams, kDie, kUnlink, kWait } kind = kExpect;
  int line = 0;
  int32_t selector = 0;
  std::vector<Field> fields;
  int64_t bufferBytes = -1;  // send: -1 keeps or sizes the buffer by the request
  int fill = -1;             // send: every payload byte, before data
  std::vector<uint8_t> data;  // send: payload from offset 0; params: the block
  int32_t result = 0;        // post finished; die: the exit code; wait: milliseconds
  std::string what;          // post: ok, cancel or finished
};

// Throws std::runtime_error naming the line for a step it cannot read.
std::vector<Step> ParseSteps(const std::string& text);

std::string ToHex(const uint8_t* bytes, size_t count);
inline std::string ToHex(const std::vector<uint8_t>& bytes) { return ToHex(bytes.data(), bytes.size()); }
// Empty for text that is not whole hex pairs.
std::vector<uint8_t> FromHex(const std::string& hex);

// One line of the record file.
struct Event {
  std::string kind;
  int32_t selector = -1;
  std::vector<uint8_t> bytes;
  std::string text;  // fail: the rest of the line
};
std::vector<Event> ParseRecord(const std::string& text);

// The engine's environment: where its steps are and where it records.
inline constexpr const char* kStepsVariable = "DAUBERY_FAKE_ENGINE_STEPS";
inline constexpr const char* kRecordVariable = "DAUBERY_FAKE_ENGINE_RECORD";

}  // namespace fake_engine
