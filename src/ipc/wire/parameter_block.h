// The serialised parameter block of "SetParams" and "GetParams": records
// with no header and no terminator, each
//   int32 key, int32 L, uint8 type, L value bytes
// little-endian, the next record 9 + L bytes on. Types: 0 UTF-8 string with
// one NUL (L = bytes + 1), 1 double (8 bytes), 2 int32, 3 bool as int32 0/1.
//
// One walker serves every reader. It never reads outside the block: a record
// of an unknown type, or of a known type whose L is too short for its value,
// is skipped by L; a negative L or a record that would pass the end ends the
// reading. No Qt; the parameter-map codec lives with the remote host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

enum ParameterValueType : uint8_t {
  kParameterString = 0,
  kParameterDouble = 1,
  kParameterInt = 2,
  kParameterBool = 3,
};

// One record of a block, valid while the block is.
struct ParameterRecord {
  int32_t key = 0;
  ParameterValueType type = kParameterString;
  const uint8_t* value = nullptr;
  size_t length = 0;  // L

  // The bytes up to the first NUL within L.
  std::string_view String() const;
  double Double() const;
  int32_t Int() const;
  bool Bool() const;  // nonzero
};

// Calls visit for each well-formed record in block order. True when the
// walk reached the end exactly; false when it stopped at a malformed record
// (the records before it were visited).
bool ForEachParameterRecord(const uint8_t* block, size_t length,
                            const std::function<void(const ParameterRecord&)>& visit);

// Builds a block; callers add the keys in ascending order.
class ParameterBlockWriter {
 public:
  void AddString(int32_t key, std::string_view utf8);
  void AddDouble(int32_t key, double value);
  void AddInt(int32_t key, int32_t value);
  void AddBool(int32_t key, bool value);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  void AddRecord(int32_t key, ParameterValueType type, const void* value, size_t length, bool nul = false);

  std::vector<uint8_t> bytes_;
};
