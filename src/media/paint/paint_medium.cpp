#include "media/paint/paint_medium.h"

// Until the medium's tasks land its row stays the stand-in.
void RegisterPaintMedium() {}
