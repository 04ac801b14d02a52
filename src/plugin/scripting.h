// The host's scripting: the stored parameters it keeps between runs, the
// descriptor it hands in when a step is played or a script runs, and the
// step the plug-in records at the end of a run.
#pragma once

#include "plugin/parameter_map.h"

// The automation companion's run, as the host's action-control suite knows it.
inline constexpr const char *kAutomationRunId = "Running from Daubery 4 Plyscope";

// True without descriptor parameters or when their play mode asks for the
// dialog.
bool ShouldShowDialog();
// Replaces the map by the host's stored block; a block that cannot be read
// leaves it as it was.
void LoadStoredParameters(PluginParameterMap &map);
// Reads the descriptor into the module's and the call state's flags and,
// for a run not played by the automation, into the map.
void ReadDescriptorParameters(PluginParameterMap &map);
// Builds the recorded step from the map (with the new-layer record first
// when the run's output goes to a new layer) and hands it to the host.
void WriteDescriptorParameters(const PluginParameterMap &map);
