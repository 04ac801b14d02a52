/*
 * Clamps preset percentages to their ranges: PercentParameter turns 250 into 100, RelativePercent
 * turns -130 into -100.
 */
#include "media/common/medium_parameters.h"

#include <algorithm>

int PercentParameter(const ParameterMap& params, int key) { return std::clamp(GetIntParameter(params, key), 0, 100); }

int RelativePercent(int value) { return std::clamp(value, -100, 100); }
