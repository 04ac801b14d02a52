/*
 * Reads and writes the text fields of the wire records. The store functions zero the whole field
 * first, so a short text leaves no bytes of an earlier one behind it.
 */
#include "ipc/wire/messages.h"

#include <algorithm>

namespace wire_bytes {

std::string LoadName(const uint8_t* at, size_t fieldBytes) {
  const char* text = reinterpret_cast<const char*>(at);
  const void* nul = std::memchr(text, 0, fieldBytes);
  return std::string(text, nul ? size_t(static_cast<const char*>(nul) - text) : fieldBytes);
}

bool StoreName(uint8_t* at, size_t fieldBytes, std::string_view name) {
  std::memset(at, 0, fieldBytes);
  // A cut name would open somebody else's buffer.
  if (name.size() > fieldBytes) return false;
  std::memcpy(at, name.data(), name.size());
  return true;
}

std::string_view CutUtf8(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // For the bytes 61 C3 A9 cut at 2, text[2] is a continuation byte and text[1] is not, so only 61
  // is kept.
  size_t end = maxBytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::u16string LoadUtf16(const uint8_t* at, size_t fieldBytes) {
  std::u16string text;
  // An odd last byte of the field is not read.
  for (size_t i = 0; i + 1 < fieldBytes; i += 2) {
    const char16_t unit = Load<char16_t>(at + i);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

void StoreUtf16(uint8_t* at, size_t fieldBytes, std::u16string_view text, size_t maxUnits) {
  std::memset(at, 0, fieldBytes);
  size_t units = std::min({text.size(), maxUnits, fieldBytes / 2});
  // Applies only to a real cut: with room for 64 units and a high surrogate as the 64th, 63 are
  // copied.
  if (units < text.size() && units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) --units;
  for (size_t i = 0; i < units; ++i) Store<char16_t>(at + 2 * i, text[i]);
}

}  // namespace wire_bytes
