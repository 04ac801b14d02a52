// The brush behind transparent pixels, as the preferences set it in
// "FilterDialog": "Preview Matte" 0 a checkerboard ("Preview Checkerboard
// Size", "... Color 1", "... Color 2"), 1 black, 2 the toolkit's gray,
// 3 white, 4 "Custom Matte Color". The preview scene and the navigator ask
// for it on every paint; it reads the settings each time.
#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>

class QSettings;

// From the given settings store. A style the program does not know gives
// `unknownStyle` back unchanged.
QBrush TransparencyBrush(const QSettings& settings, const QBrush& unknownStyle = QBrush());
// The same from the application's own settings store.
QBrush TransparencyBrush(const QBrush& unknownStyle = QBrush());

// A 2s x 2s opaque tile: `first` at the top-left and bottom-right s x s
// squares, `second` at the other two.
QImage CheckerboardTile(int squareSize, const QColor& first, const QColor& second);
