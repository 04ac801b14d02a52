// Between the plug-in link's serialised parameter block and the program's
// ParameterMap.
//
// Only strings, doubles, ints and bools travel: other values (the
// localisation sub-maps, colours, lists, 64-bit integers) are not written,
// and a decoded map starts as a new parameter map, so it always holds the
// three sub-maps whatever the block says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "params/parameter_map.h"

// The records of block over NewParameterMap(), a later record of a key
// replacing an earlier one. False when the block ended in a malformed record
// (the records before it are kept).
bool DecodeParameterBlock(const uint8_t* block, size_t length, ParameterMap& map);
// The block of map's travelling values in ascending key order; empty for a
// map with none.
std::vector<uint8_t> EncodeParameterBlock(const ParameterMap& map);
