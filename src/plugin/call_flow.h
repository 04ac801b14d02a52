// One run: start, continue and finish, each giving its selector's result.
#pragma once

#include <cstdint>

int16_t StartFilter();
int16_t ContinueFilter();
int16_t FinishFilter();

class FilterGlobals;
class PluginParameterMap;

// Whether the result may go to a new layer; also told to the engine.
bool HostAllowsNewLayer();

// The image information with the host's sizes, or 'SSow' x 'SSoh' for both
// rectangles when the map holds both as descriptor integers.
void SendImageInformation(FilterGlobals& call, const PluginParameterMap& map, int selector);

// Identifiers whose conversion by the host's action-control suite tells
// what the host offers: new-layer output, and its 16-bit restriction.
inline constexpr const char* kNewLayerOutputId = "Velquor Daubery 4 New Layer Output";
inline constexpr const char* kNewLayerRestrictionId = "Velquor Daubery 4 New Layer 16-bit Restriction";
