// How far a list of brush dabs reaches, for the media whose dab renderer
// draws only dabs centred in its bounds.
#pragma once

#include <vector>

#include "paint/toolkit/brush_dab.h"
#include "paint/toolkit/work_to_image_transform.h"

// How far a dab reaches from its start centre, in image pixels. Bounds grown
// by this let in every dab that touches them, so tiles cut differently paint
// alike.
int DabReach(const std::vector<BrushDab>& dabs, const WorkToImageTransformF& t);
