/*
 * Builds and walks runs of length-prefixed key/value records. The typed Add methods pass their
 * value's bytes to AddRecord, which appends one record to bytes_. ForEachParameterRecord goes the
 * other way and hands the visitor records that point into the caller's block, not copies. The
 * typed getters check neither type nor length, so they rely on the walker having compared L with
 * NeededBytes.
 */
#include "ipc/wire/parameter_block.h"

#include <climits>
#include <cstring>

#include "ipc/wire/messages.h"

namespace {

constexpr size_t kRecordHeaderBytes = 9;

// Bytes a value of the type needs; strings need none (an empty L reads as "").
size_t NeededBytes(uint8_t type) {
  switch (type) {
    case kParameterString: return 0;
    case kParameterDouble: return 8;
    case kParameterInt:
    case kParameterBool: return 4;
    default: return SIZE_MAX;
  }
}

}  // namespace

std::string_view ParameterRecord::String() const {
  const char* text = reinterpret_cast<const char*>(value);
  // Without a NUL all L bytes are the text; "ab" plus its NUL has L = 3 and gives 2 characters.
  const void* nul = length ? std::memchr(text, 0, length) : nullptr;
  return std::string_view(text, nul ? size_t(static_cast<const char*>(nul) - text) : length);
}

double ParameterRecord::Double() const { return wire_bytes::Load<double>(value); }
int32_t ParameterRecord::Int() const { return wire_bytes::Load<int32_t>(value); }
bool ParameterRecord::Bool() const { return Int() != 0; }

bool ForEachParameterRecord(const uint8_t* block, size_t length,
                            const std::function<void(const ParameterRecord&)>& visit) {
  size_t position = 0;
  while (position < length) {
    if (length - position < kRecordHeaderBytes) return false;
    const uint8_t* at = block + position;
    const int32_t declared = wire_bytes::Load<int32_t>(at + 4);
    if (declared < 0) return false;
    const size_t valueBytes = size_t(declared);
    // Subtracting cannot wrap, since the header is known to fit. With 13 bytes left, L = 4 passes
    // and L = 5 ends the walk.
    if (length - position - kRecordHeaderBytes < valueBytes) return false;
    const uint8_t type = at[8];
    // Longer values than needed are accepted: an int with L = 6 is visited and Int() reads the
    // first 4 bytes.
    if (valueBytes >= NeededBytes(type) && NeededBytes(type) != SIZE_MAX) {
      ParameterRecord record;
      record.key = wire_bytes::Load<int32_t>(at);
      record.type = ParameterValueType(type);
      record.value = at + kRecordHeaderBytes;
      record.length = valueBytes;
      visit(record);
    }
    // Skipped records advance too, by at least the header, so the loop must end.
    position += kRecordHeaderBytes + valueBytes;
  }
  return true;
}

void ParameterBlockWriter::AddString(int32_t key, std::string_view utf8) {
  AddRecord(key, kParameterString, utf8.data(), utf8.size(), true);
}

void ParameterBlockWriter::AddDouble(int32_t key, double value) {
  AddRecord(key, kParameterDouble, &value, sizeof value);
}

void ParameterBlockWriter::AddInt(int32_t key, int32_t value) {
  AddRecord(key, kParameterInt, &value, sizeof value);
}

void ParameterBlockWriter::AddBool(int32_t key, bool value) {
  const int32_t word = value ? 1 : 0;
  AddRecord(key, kParameterBool, &word, sizeof word);
}

void ParameterBlockWriter::AddRecord(int32_t key, ParameterValueType type, const void* value, size_t length,
                                     bool nul) {
  const size_t valueBytes = length + (nul ? 1 : 0);
  // An oversized value is dropped silently and bytes_ stays unchanged.
  if (valueBytes > size_t(INT32_MAX) - kRecordHeaderBytes) return;  // L is an int32
  const size_t at = bytes_.size();
  bytes_.resize(at + kRecordHeaderBytes + valueBytes);
  // Taken after the resize, which may move the buffer.
  uint8_t* record = bytes_.data() + at;
  wire_bytes::Store<int32_t>(record, key);
  wire_bytes::Store<int32_t>(record + 4, int32_t(valueBytes));
  record[8] = type;
  // An empty view may have null data, which memcpy must not be given.
  if (length) std::memcpy(record + kRecordHeaderBytes, value, length);
  if (nul) record[kRecordHeaderBytes + length] = 0;
}
