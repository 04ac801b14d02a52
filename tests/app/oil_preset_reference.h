// The factory oil preset by reference, as a recorded step names it: the
// engine looks the preset up by category and name.
#pragma once

#include <cstdint>
#include <vector>

#include "host/remote/parameter_block_map.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"

inline std::vector<uint8_t> OilPresetReference() {
  using namespace Code;
  ParameterMap reference = NewParameterMap();
  reference.insert(SEca, QStringLiteral("Oil Paint"));
  reference.insert(SEna, QStringLiteral("Fine Detail"));
  reference.insert(SEus, false);
  reference.insert(SEmo, false);
  return EncodeParameterBlock(reference);
}
