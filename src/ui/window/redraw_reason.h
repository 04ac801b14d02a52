// Why the filter window's redraw clock is asked to act: the 10 ms tick, a
// change of the view's geometry (zoom, scroll, resize) or of the picture's
// content. The preview view sends the second with its geometryChanged.
#pragma once

enum RedrawReason { RedrawTimerTick = 1, RedrawGeometryChanged = 2, RedrawContentChanged = 3 };
