/*
 * Turns the stored transparency style into a brush for painting and into a small icon for
 * choosing. The overloads without a style or a store fetch what is missing and pass it on to
 * TransparencyBrushOfStyle, where the style is decided. Colours and grid size are read from the
 * settings on each call and nothing is cached, so a changed preference shows at the next call. The
 * icon is drawn separately from the brush, so a new style needs a case in both switches.
 */
#include "ui/preview/transparency_brush.h"

#include <QPainter>
#include <QSettings>
#include <algorithm>

#include "color/kw_color.h"
#include "params/settings_keys.h"

namespace {

// The numbers are the values kept in the settings; renumbering them would change the meaning of
// preferences already stored.
enum Matte { kCheckerboard = 0, kBlack = 1, kGray = 2, kWhite = 3, kCustom = 4 };

// The range the preferences dialog stores. Smaller sizes down to one pixel
// are painted as stored; a size below that would give an empty tile, and a
// huge one an allocation that fails inside a paint.
constexpr int kSmallestStoredSquare = 2;
constexpr int kLargestSquare = 30;

// For example 0 and -5 give 2, 1 stays 1, 12 stays 12 and 50 gives 30.
int SquareSize(int stored) {
  if (stored < 1) return kSmallestStoredSquare;
  return std::min(stored, kLargestSquare);
}

// The setting's colour text over its default, opaque 8-bit RGB.
QColor SettingColor(const QSettings& settings, const SharedSetting& setting) {
  KWColor color;
  color.FromText(QString(setting.textDefault));
  color.FromText(ReadTextSetting(settings, setting));
  unsigned char rgb[3];
  color.ToRGB(rgb);
  return QColor(rgb[0], rgb[1], rgb[2]);
}

}  // namespace

// Two squares each way are the smallest piece that repeats without a seam. The size must be at
// least 1, which SquareSize ensures for the brush.
QImage CheckerboardTile(int squareSize, const QColor& first, const QColor& second) {
  const int s = squareSize;
  QImage tile(2 * s, 2 * s, QImage::Format_RGB32);
  tile.fill(first.rgb());
  const QRgb other = second.rgb();
  for (int y = 0; y < 2 * s; ++y) {
    // The cast relies on Format_RGB32, which stores each pixel as one 32-bit QRgb; another format
    // would need another way of writing.
    QRgb* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
    // The second colour fills the right half of the upper rows and the left half of the lower
    // ones. With s = 2, rows 0 and 1 get columns 2 and 3, rows 2 and 3 get columns 0 and 1.
    const int from = y < s ? s : 0;
    std::fill(line + from, line + from + s, other);
  }
  return tile;
}

QBrush TransparencyBrush(const QSettings& settings, const QBrush& unknownStyle) {
  return TransparencyBrushOfStyle(settings, ReadIntSetting(settings, SharedSettings::kPreviewMatte),
                                  unknownStyle);
}

QBrush TransparencyBrushOfStyle(const QSettings& settings, int style, const QBrush& unknownStyle) {
  switch (style) {
    case kCheckerboard: {
      const int size =
          SquareSize(ReadIntSetting(settings, SharedSettings::kPreviewCheckerboardSize));
      return QBrush(
          CheckerboardTile(size, SettingColor(settings, SharedSettings::kPreviewCheckerboardColor1),
                           SettingColor(settings, SharedSettings::kPreviewCheckerboardColor2)));
    }
    case kBlack: return QBrush(Qt::black);
    case kGray: return QBrush(Qt::gray);
    case kWhite: return QBrush(Qt::white);
    case kCustom: return QBrush(SettingColor(settings, SharedSettings::kCustomMatteColor));
    default: return unknownStyle;
  }
}

QBrush TransparencyBrush(const QBrush& unknownStyle) {
  const QSettings settings;
  return TransparencyBrush(settings, unknownStyle);
}

// The caller's brush is its own fallback: an unknown style hands it back and it is assigned to
// itself.
void GetBackgroundBrush(QBrush& brush) { brush = TransparencyBrush(brush); }

// All three colours are read whatever the style, since the other overload takes them together.
QImage BackgroundStyleIcon(const QSettings& settings, int style) {
  return BackgroundStyleIcon(style, SettingColor(settings, SharedSettings::kPreviewCheckerboardColor1),
                             SettingColor(settings, SharedSettings::kPreviewCheckerboardColor2),
                             SettingColor(settings, SharedSettings::kCustomMatteColor));
}

QImage BackgroundStyleIcon(int style, const QColor& color1, const QColor& color2,
                           const QColor& customMatte) {
  constexpr int n = kBackgroundStyleIconSize;
  QImage icon(n, n, QImage::Format_RGB32);
  // The frame comes from fills laid over each other: black on all 24 pixels, white on the inner
  // 22, black again on the inner 20. The order matters, as each fill covers the middle of the one
  // before.
  icon.fill(Qt::black);
  QPainter painter(&icon);
  painter.fillRect(QRect(1, 1, n - 2, n - 2), Qt::white);
  const QRect inside(2, 2, n - 4, n - 4);
  painter.fillRect(inside, Qt::black);
  switch (style) {
    case kCheckerboard: {
      painter.fillRect(inside, color1);
      // Half of 20 is 10, so the second quarter starts at (12, 12) and ends at (21, 21), just
      // inside the frame.
      const int half = inside.width() / 2;
      painter.fillRect(QRect(inside.topLeft(), QSize(half, half)), color2);
      painter.fillRect(QRect(inside.topLeft() + QPoint(half, half), QSize(half, half)), color2);
      break;
    }
    // The inside is already black; an unknown style ends with the same picture.
    case kBlack: break;
    case kGray: painter.fillRect(inside, Qt::gray); break;
    case kWhite: painter.fillRect(inside, Qt::white); break;
    case kCustom: painter.fillRect(inside, customMatte); break;
    default: break;
  }
  return icon;
}
