// Parameters that size work or memory, read from presets (outside input):
// held to their controls' ranges so a hostile file cannot ask for gigabytes
// of textures or unbounded loops. In-range values come back unchanged.
#pragma once

#include "params/parameter_map.h"

// GetIntParameter held to 0..100 (brush size, stroke length, texture
// scale and the like).
int PercentParameter(const ParameterMap& params, int key);
// A painted area's relative value, held to -100..100.
int RelativePercent(int value);
