/*
 * Turns step text into Step values for the engine and its record into Event values for the tests,
 * with hex as the shared form for bytes. ParseSteps is strict: a malformed token goes to Refuse,
 * which throws with the line number, so the engine gets a complete script or none. ParseRecord
 * does not refuse lines and keeps unknown kinds with the rest of the line as text.
 */
#include "support/plugin_host/fake_engine_script.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace fake_engine {
namespace {

[[noreturn]] void Refuse(int line, const std::string& what) {
  throw std::runtime_error("step line " + std::to_string(line) + ": " + what);
}

// Base 0 lets the prefix choose the notation: 10 is ten, 0x10 is 16 and 010 is 8. Anything left
// after the digits is refused, so 12ms is not taken as 12.
int64_t Number(int line, const std::string& text) {
  if (text.empty()) Refuse(line, "missing number");
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (*end != '\0') Refuse(line, "not a number: " + text);
  return value;
}

Field ParseField(int line, const std::string& token) {
  // i32@12=40 splits into type i32, offset 12 and value 40. The first equals sign ends the offset,
  // so a name may contain more of them.
  const size_t at = token.find('@');
  const size_t eq = token.find('=');
  if (at == std::string::npos || eq == std::string::npos || eq < at) Refuse(line, "not a field: " + token);
  const std::string type = token.substr(0, at);
  const std::string value = token.substr(eq + 1);
  Field field;
  const int64_t offset = Number(line, token.substr(at + 1, eq - at - 1));
  // This bounds only the start of the field. Whether all its bytes fit the message is checked when
  // the field is written or compared.
  if (offset < 0 || offset >= 768) Refuse(line, "offset outside a slot: " + token);
  field.offset = size_t(offset);
  if (type == "u8") {
    field.kind = Field::kU8;
  } else if (type == "i16") {
    field.kind = Field::kI16;
  } else if (type == "i32") {
    field.kind = Field::kI32;
  } else if (type == "rect") {
    field.kind = Field::kRect;
    std::stringstream parts(value);
    std::string part;
    for (int i = 0; i < 4; ++i) {
      if (!std::getline(parts, part, ',')) Refuse(line, "a rectangle has four values: " + token);
      field.rect[i] = int32_t(Number(line, part));
    }
    return field;
  } else if (type == "name") {
    field.kind = Field::kName;
    field.text = value;
    return field;
  } else {
    Refuse(line, "unknown field type: " + token);
  }
  // Only the three integer kinds get here; rect and name have returned with their own members
  // filled.
  field.value = Number(line, value);
  return field;
}

// Leaves value alone unless the token starts with the name and an equals sign; fill=0 asked for as
// fill gives 0.
bool TakeOption(const std::string& token, const char* name, std::string& value) {
  const std::string head = std::string(name) + "=";
  if (token.compare(0, head.size(), head) != 0) return false;
  value = token.substr(head.size());
  return true;
}

}  // namespace

std::vector<Step> ParseSteps(const std::string& text) {
  std::vector<Step> steps;
  std::istringstream lines(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(lines, raw)) {
    ++lineNo;
    const size_t hash = raw.find('#');
    // The cut comes before the split into tokens, so a hash inside a name also starts a comment.
    if (hash != std::string::npos) raw.erase(hash);
    std::istringstream tokens(raw);
    std::string verb;
    // Blank and comment lines give no step, but they are counted, so reported numbers match the
    // file.
    if (!(tokens >> verb)) continue;
    Step step;
    step.line = lineNo;
    std::string token;
    if (verb == "expect" || verb == "reply" || verb == "send") {
      step.kind = verb == "expect" ? Step::kExpect : verb == "reply" ? Step::kReply : Step::kSend;
      if (!(tokens >> token)) Refuse(lineNo, "missing selector");
      step.selector = int32_t(Number(lineNo, token));
      while (tokens >> token) {
        std::string value;
        // The options belong to send alone. In an expect or reply, buffer=4 goes to ParseField,
        // which refuses it for lack of an offset.
        if (step.kind == Step::kSend && TakeOption(token, "buffer", value)) {
          step.bufferBytes = Number(lineNo, value);
        } else if (step.kind == Step::kSend && TakeOption(token, "fill", value)) {
          // The mask keeps the value within 0 to 255, so -1 becomes 255 and cannot be mistaken for
          // the negative value that means no fill.
          step.fill = int(Number(lineNo, value)) & 0xff;
        } else if (step.kind == Step::kSend && TakeOption(token, "data", value)) {
          step.data = FromHex(value);
          // FromHex returns nothing for bad input as well as for empty input, so the text itself
          // has to tell them apart.
          if (step.data.empty() && !value.empty()) Refuse(lineNo, "data is not hex");
        } else {
          step.fields.push_back(ParseField(lineNo, token));
        }
      }
    } else if (verb == "post") {
      step.kind = Step::kPost;
      if (!(tokens >> step.what) || (step.what != "ok" && step.what != "cancel" && step.what != "finished"))
        Refuse(lineNo, "post ok, cancel or finished");
      std::string value;
      while (tokens >> token) {
        if (!TakeOption(token, "result", value)) Refuse(lineNo, "unknown option: " + token);
        step.result = int32_t(Number(lineNo, value));
      }
    } else if (verb == "params") {
      step.kind = Step::kParams;
      // Without a token the data stays empty, which is how a script clears the parameter block.
      if (tokens >> token) {
        step.data = FromHex(token);
        if (step.data.empty()) Refuse(lineNo, "params is not hex");
      }
    } else if (verb == "unlink") {
      step.kind = Step::kUnlink;
      if (!(tokens >> token)) Refuse(lineNo, "missing selector");
      step.selector = int32_t(Number(lineNo, token));
    } else if (verb == "wait") {
      step.kind = Step::kWait;
      if (!(tokens >> token)) Refuse(lineNo, "missing milliseconds");
      step.result = int32_t(Number(lineNo, token));
      if (step.result < 0 || step.result > 60000) Refuse(lineNo, "wait beyond a minute");
    } else if (verb == "die") {
      step.kind = Step::kDie;
      // Used when the step gives no exit code of its own.
      step.result = 7;
      if (tokens >> token) step.result = int32_t(Number(lineNo, token));
    } else {
      Refuse(lineNo, "unknown step: " + verb);
    }
    steps.push_back(std::move(step));
  }
  return steps;
}

// Two lowercase digits per byte, high half first: 47 becomes 2f.
std::string ToHex(const uint8_t* bytes, size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 15]);
  }
  return hex;
}

// Reads both cases, so 2F and 2f give 2 * 16 + 15 = 47. An odd length or a single bad digit yields
// an empty result, not the bytes read so far.
std::vector<uint8_t> FromHex(const std::string& hex) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<uint8_t> bytes;
  if (hex.size() % 2 != 0) return bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return {};
    bytes.push_back(uint8_t(high * 16 + low));
  }
  return bytes;
}

std::vector<Event> ParseRecord(const std::string& text) {
  std::vector<Event> events;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream tokens(line);
    Event event;
    if (!(tokens >> event.kind)) continue;
    std::string token;
    if (event.kind == "recv" || event.kind == "reply") {
      // A line such as "recv 5 0a00" gives selector 5 and the bytes 0a 00; if the hex is missing,
      // bytes stays empty.
      tokens >> event.selector >> token;
      event.bytes = FromHex(token);
    } else if (event.kind == "params" || event.kind == "payload") {
      tokens >> token;
      event.bytes = FromHex(token);
    } else {
      // For "fail 3 why" the kind is fail and the text "3 why", once the blank after the kind is
      // removed.
      std::getline(tokens, event.text);
      if (!event.text.empty() && event.text[0] == ' ') event.text.erase(0, 1);
    }
    events.push_back(std::move(event));
  }
  return events;
}

}  // namespace fake_engine
