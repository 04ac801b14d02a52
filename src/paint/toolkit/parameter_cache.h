// ParameterCache: the parameters of a medium's last stroke build, so the
// set-up task rebuilds only when they changed.
#pragma once

#include "params/parameter_map.h"

struct ParameterCache {
  bool invalid = true;
  ParameterMap parameters;
  double scale = 0.0;  // kept, never compared

  void Invalidate();
  // False while invalid.
  bool Matches(const ParameterMap& params) const;
  void Store(const ParameterMap& params, double newScale);
  // True while invalid or when key's integer value differs.
  bool HasChanged(const ParameterMap& params, int key) const;
};
