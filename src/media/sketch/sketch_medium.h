// The pencil-sketch medium (FiPS): hatching, cross-hatching, shading dabs
// and outlines in pencil on paper. Built over media/common and the stroke
// toolkit; nothing here knows widgets, hosts or other media.
#pragma once

// Registers its row (FiPS) in both depths.
void RegisterSketchMedium();
