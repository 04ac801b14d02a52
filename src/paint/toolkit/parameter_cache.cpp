/*
 * Remembers the last stored parameters behind a validity flag, which is tested before the maps so
 * that an emptied cache cannot match an empty parameter map.
 */
#include "paint/toolkit/parameter_cache.h"

void ParameterCache::Invalidate() {
  invalid = true;
  parameters.clear();
  scale = 0.0;
}

bool ParameterCache::Matches(const ParameterMap& params) const {
  return !invalid && ParameterMapsEqual(parameters, params);
}

void ParameterCache::Store(const ParameterMap& params, double newScale) {
  parameters = params;
  scale = newScale;
  invalid = false;
}

bool ParameterCache::HasChanged(const ParameterMap& params, int key) const {
  return invalid || GetIntParameter(parameters, key) != GetIntParameter(params, key);
}
