/*
 * Supplies the widgets and drawing styles for mask painting. The slider and the button both report
 * the pointer entering and leaving through signals, after the base class has handled the event.
 * The slider also writes its value to the settings under a name made from its key. The outline
 * style is a fixed table of pens and brushes that painting code picks from by index, so the order
 * of its entries is part of its interface.
 */
#include "ui/masks/mask_tool_widgets.h"

#include <QLinearGradient>
#include <QPixmap>
#include <QSettings>

#include "params/settings_keys.h"

BrushSliderControl::BrushSliderControl(int key, const QString& label, const QString& tooltip,
                                       int min, int max)
    : IntSliderControl(key, label, tooltip, min, max, 0) {
  setMouseTracking(true);
  setEnabled(true);
  setFocusPolicy(Qt::StrongFocus);
}

QString BrushSliderControl::SettingKey(int key) {
  return QString(SettingsKeys::kBrushControl).arg(key);
}

// Both arguments are ignored: what is saved is the control's present value, so the new value has
// to be set before this is called.
void BrushSliderControl::StoreValueInRegistry(int, QVariant) {
  QSettings settings;
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  settings.setValue(SettingKey(key_), int(Value()));
}

void BrushSliderControl::enterEvent(QEvent* event) {
  IntSliderControl::enterEvent(event);
  emit mouseOnSlider(true);
}

void BrushSliderControl::leaveEvent(QEvent* event) {
  IntSliderControl::leaveEvent(event);
  emit mouseOnSlider(false);
}

// The button is made without a parent, so the caller has to give it one or delete it.
InPreviewButtonControl* InPreviewButtonControl::Make(const QString& text, const QString& iconPath,
                                                     const QString& tooltip) {
  auto* button = new InPreviewButtonControl();
  if (!iconPath.isEmpty()) {
    const QPixmap pixmap(iconPath);
    button->setIcon(QIcon(pixmap));
    // Uses the picture's own size, so the icon is not scaled down to the style's default.
    button->setIconSize(pixmap.size());
  }
  button->setText(text);
  button->setToolTip(tooltip);
  button->setMaximumWidth(80);
  button->setMouseTracking(true);
  return button;
}

void InPreviewButtonControl::enterEvent(QEvent* event) {
  QPushButton::enterEvent(event);
  emit mouseOnButton(true);
}

void InPreviewButtonControl::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  emit mouseOnButton(false);
}

namespace {

// Fractions are cut off, not rounded: 164 * 0.7 = 114.8 gives 114. The result is opaque, whatever
// the alpha of c.
QColor Scaled(const QColor& c, double factor) {
  return QColor(int(c.red() * factor), int(c.green() * factor), int(c.blue() * factor));
}

QColor Halved(const QColor& c) { return QColor(c.red() / 2, c.green() / 2, c.blue() / 2); }

QPen CosmeticPen(const QColor& color, int width) {
  QPen pen(color);
  pen.setWidth(width);
  // A cosmetic pen keeps its width in screen pixels at any zoom, although the brush is painted in
  // item coordinates.
  pen.setCosmetic(true);
  return pen;
}

QBrush VerticalGradient(const QColor& top, const QColor& bottom) {
  QLinearGradient gradient(0, 0, 0, 1);
  // The coordinates 0 to 1 span the bounding box of the shape being filled, so one brush suits
  // markers of any size.
  gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
  gradient.setColorAt(0, top);
  gradient.setColorAt(1, bottom);
  return QBrush(gradient);
}

}  // namespace

// Pens 0 to 3 are solid and 4 to 7 dashed; in each group the last two are the wide, darker
// versions, and each odd one is the lighter twin of the pen before it. Paint lays pen 0 over 2 and
// pen 4 over 6. Many entries start as copies, so an earlier one must be complete before it is
// copied.
OutlineStyle OutlineStyle::Make() {
  const QColor grey(Qt::gray);
  const QColor dim = Scaled(grey, 0.7);
  const QColor dimHalf = Halved(dim);
  const QColor greyHalf = Halved(grey);
  OutlineStyle style;
  QPen* p = style.pens;
  p[0] = CosmeticPen(dim, 1);
  p[1] = p[0];
  p[1].setColor(grey);
  p[2] = p[0];
  p[2].setWidth(2);
  p[2].setColor(dimHalf);
  p[3] = p[2];
  p[3].setColor(greyHalf);
  p[4] = p[0];
  p[4].setDashPattern({10, 10});
  p[5] = p[4];
  p[5].setColor(grey);
  p[6] = p[4];
  p[6].setWidth(2);
  p[6].setColor(dimHalf);
  // Dash lengths count in pen widths: 5 at width 2 is 10 pixels, the same as 10 at width 1, so the
  // dashes of pens 4 and 6 line up.
  p[6].setDashPattern({5, 5});
  p[7] = p[6];
  p[7].setColor(greyHalf);
  p[8] = CosmeticPen(Qt::black, 1);
  p[8].setCapStyle(Qt::RoundCap);
  p[9] = CosmeticPen(grey, 1);
  p[9].setCapStyle(Qt::RoundCap);
  style.brushes[0] = VerticalGradient(dim, dimHalf);
  style.brushes[1] = VerticalGradient(grey, greyHalf);
  return style;
}
