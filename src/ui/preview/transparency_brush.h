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
// The brush of the given style, its colours and grid from the store.
QBrush TransparencyBrushOfStyle(const QSettings& settings, int style,
                                const QBrush& unknownStyle = QBrush());

// The preferences' form of the brush: brush takes the stored style; a style
// the program does not know leaves it as the caller passed it.
void GetBackgroundBrush(QBrush& brush);

// The 24 x 24 picture of transparency style `style` (0..4) for a choice
// box: a black, white and black frame two pixels wide round a 20 x 20
// inside filled as the style paints, the grid's colour 2 in its top-left
// and bottom-right 10 x 10 quarters. Colours from the given store.
QImage BackgroundStyleIcon(const QSettings& settings, int style);
// The same picture from colours given: the grid's two, the custom matte.
QImage BackgroundStyleIcon(int style, const QColor& color1, const QColor& color2,
                           const QColor& customMatte);
constexpr int kBackgroundStyleIconSize = 24;

// A 2s x 2s opaque tile: `first` at the top-left and bottom-right s x s
// squares, `second` at the other two.
QImage CheckerboardTile(int squareSize, const QColor& first, const QColor& second);
