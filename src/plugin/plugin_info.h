// The two tables a host reads before it lists the filter: the description
// (menu name, category, entry, modes, enable rule, cases, limits) and the
// scripting terminology. Little-endian; four-character codes as int32.
#pragma once

#include <cstdint>
#include <vector>

const std::vector<uint8_t> &DescriptionTable();
const std::vector<uint8_t> &TerminologyTable();

// 'abcd' as the int32 the host compares against.
constexpr int32_t FourCC(const char (&code)[5]) {
  return int32_t((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                 (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
}
