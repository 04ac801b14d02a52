/*
 * Edits a colour on a two-dimensional field and a strip beside it, with an editor holding the
 * current colour. One component is dominant: the strip runs over it, the field over the two free
 * ones. A pick on the field sends the free values to the strip, which adds its dominant value and
 * passes the colour to the editor; a pick on the strip updates the field and the editor directly.
 * The editor's currentColorChanged sets both pickers, which emit nothing in answer. Hue has two
 * scales: degrees in the field, steps from 0 to 255 in the strip.
 */
#include "ui/controls/color_dialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <qdrawutil.h>
#include <cmath>

#include "params/settings_keys.h"

// Keeps the low byte of each RGB component, so 300 becomes 44; other colour spaces go through
// ToQColor.
QColor KWColorToQColor(const KWColor& color) {
  if (color.space == kColorSpaceRGB) {
    return QColor(color.components[0] & 0xFF, color.components[1] & 0xFF,
                  color.components[2] & 0xFF);
  }
  return color.ToQColor();
}

KWColor QColorToKWColor(const QColor& color) { return KWColor::FromQColor(color); }

// The table is indexed by component id, so its rows must stay in the order hue, saturation, value,
// red, green, blue. For an id outside it the outputs keep what they held, which is why
// RenderColorField presets them.
bool FreeComponentsOf(DominantComponentId dominant, DominantComponentId* first,
                      DominantComponentId* second) {
  // First free component (x, left to right) and second (y, bottom to top).
  static const DominantComponentId kFree[kComponentCount][2] = {
      {kSaturationComponent, kValueComponent}, {kHueComponent, kValueComponent},
      {kHueComponent, kSaturationComponent},   {kGreenComponent, kBlueComponent},
      {kRedComponent, kBlueComponent},         {kRedComponent, kGreenComponent}};
  if (dominant < 0 || dominant >= kComponentCount) return false;
  *first = kFree[dominant][0];
  *second = kFree[dominant][1];
  return true;
}

// Hue comes in degrees from 0 to 359, or -1 for a grey, which has none; the others run from 0 to
// 255.
float ComponentValueOfColor(const QColor& color, DominantComponentId component) {
  switch (component) {
    case kHueComponent: return float(color.hsvHue());
    case kSaturationComponent: return float(color.hsvSaturation());
    case kValueComponent: return float(color.value());
    case kRedComponent: return float(color.red());
    case kGreenComponent: return float(color.green());
    case kBlueComponent: return float(color.blue());
    default: return 0.0f;
  }
}

// width must be at least 2. In a field 260 wide x = 130 is hue 180, and the last column, 259, is
// exactly 360.
int FieldFirstValue(int x, int width, DominantComponentId firstComponent) {
  const int top = firstComponent == kHueComponent ? 360 : 255;
  return x * top / (width - 1);
}

// The top row is 255 and the bottom row 0, for a height of at least 2; at height 260 row 130 gives
// 255 - 127 = 128.
int FieldSecondValue(int y, int height) { return 255 - y * 255 / (height - 1); }

namespace {

// QColor::fromHsv refuses 360 degrees, which the field's right edge and the
// strip's top reach; it is the same hue as 0.
QColor HsvColor(int h, int s, int v) { return QColor::fromHsv(h > 0 ? h % 360 : h, s, v); }

QRgb HsvRgb(int h, int s, int v) { return HsvColor(h, s, v).rgb(); }

int Byte(int value) { return qBound(0, value, 255); }

// d is the dominant value, f and s the free ones in the order of FreeComponentsOf; a dominant hue
// is in degrees here.
QRgb FieldPixel(DominantComponentId dominant, int d, int f, int s) {
  switch (dominant) {
    case kHueComponent: return HsvRgb(d, f, s);
    case kSaturationComponent: return HsvRgb(f, Byte(d), s);
    case kValueComponent: return HsvRgb(f, s, Byte(d));
    case kRedComponent: return qRgb(Byte(d), f, s);
    case kGreenComponent: return qRgb(f, Byte(d), s);
    case kBlueComponent: return qRgb(f, s, Byte(d));
    default: return QColor().rgb();
  }
}

// One row of the strip: for hue the full spectrum whatever the free values.
QRgb StripRowPixel(DominantComponentId dominant, int e, int f1, int f2) {
  if (dominant == kHueComponent) return HsvRgb(StripHueDegrees(e), 255, 255);
  const QColor color = StripColor(dominant, e, f1, f2);
  return color.isValid() ? color.rgb() : QColor().rgb();
}

}  // namespace

QImage RenderColorField(DominantComponentId dominant, int dominantValue, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  DominantComponentId first = kHueComponent;
  DominantComponentId second = kSaturationComponent;
  FreeComponentsOf(dominant, &first, &second);
  QVector<int> columns(size.width());
  for (int x = 0; x < size.width(); ++x) columns[x] = FieldFirstValue(x, size.width(), first);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const int s = FieldSecondValue(y, size.height());
    for (int x = 0; x < size.width(); ++x) line[x] = FieldPixel(dominant, dominantValue, columns[x], s);
  }
  return image;
}

// Row 6 is 255 and row height - 7 is 0, so height must exceed 13. At height 268 row 261 gives 0
// and row 5 is capped at 255, but row 262 gives -1: the lower bound is left to the callers.
int StripValueOfRow(int row, int height) {
  const int d = height - 13;
  return qMin(255, 255 - ((row - 6) * 255) / d);
}

// The inverse of StripValueOfRow up to rounding: at height 140 value 100 lands on row 83, which
// reads back as 101.
int StripRowOfValue(int value, int height) {
  const int d = height - 13;
  return 6 + ((255 - value) * d) / 255;
}

// Spreads the steps over the full circle, rounded to the nearest degree: 128 gives 181 and 255
// gives 360, which HsvColor folds to 0.
int StripHueDegrees(int value) { return int(std::floor(value * 360 / 255.0 + 0.5)); }

QColor StripColor(DominantComponentId dominant, int dominantValue, int first, int second) {
  switch (dominant) {
    case kHueComponent: return HsvColor(StripHueDegrees(dominantValue), first, second);
    case kSaturationComponent: return HsvColor(first, dominantValue, second);
    case kValueComponent: return HsvColor(first, second, dominantValue);
    case kRedComponent: return QColor(dominantValue, first, second);
    case kGreenComponent: return QColor(first, dominantValue, second);
    case kBlueComponent: return QColor(first, second, dominantValue);
    default: return QColor();
  }
}

QImage RenderColorStrip(DominantComponentId dominant, int first, int second, QSize widgetSize) {
  QImage image(qMax(0, widgetSize.width() - 11), qMax(0, widgetSize.height() - 10),
               QImage::Format_RGB32);
  for (int i = 0; i < image.height(); ++i) {
    // Image row 0 is painted at widget row 6, hence the offset. The image reaches a little below
    // the row of value 0, and the bound keeps those last rows at 0.
    const int e = qBound(0, StripValueOfRow(i + 6, widgetSize.height()), 255);
    const QRgb pixel = StripRowPixel(dominant, e, first, second);
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(i));
    std::fill(line, line + image.width(), pixel);
  }
  return image;
}

// The field.

KWColorPicker::KWColorPicker(QWidget* parent) : QFrame(parent) {}

QSize KWColorPicker::sizeHint() const {
  return QSize(260 + 2 * frameWidth(), 260 + 2 * frameWidth());
}

// The stored values still belong to the old component, so the current colour is asked for; the
// answer through setCurrentColor refills them and repaints.
void KWColorPicker::setDominantColorComponent(DominantComponentId new_component) {
  dominant_ = new_component;
  FreeComponentsOf(new_component, &first_, &second_);
  emit needCurrentColor();
}

void KWColorPicker::setDominantValue(int value) {
  dominantValue_ = value;
  repaint();
}

void KWColorPicker::setCurrentColor(QColor color) {
  DominantComponentId first = 0;
  DominantComponentId second = 0;
  if (!FreeComponentsOf(dominant_, &first, &second)) return;
  dominantValue_ = int(ComponentValueOfColor(color, dominant_));
  firstValue_ = ComponentValueOfColor(color, first_);
  secondValue_ = ComponentValueOfColor(color, second_);
  repaint();
}

void KWColorPicker::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  const QRect contents = contentsRect();
  if (contents.width() < 2 || contents.height() < 2) return;
  // The free values are not part of the key: they move the marker, drawn on top, so a drag in the
  // field redraws without rendering the image again.
  if (cachedImage_.isNull() || cachedImage_.size() != contents.size() ||
      cachedComponent_ != dominant_ || cachedValue_ != dominantValue_) {
    cachedImage_ = QPixmap::fromImage(RenderColorField(dominant_, dominantValue_, contents.size()));
    cachedComponent_ = dominant_;
    cachedValue_ = dominantValue_;
    ++imageRenders_;
  }
  QPainter painter(this);
  painter.drawPixmap(contents.topLeft(), cachedImage_);
  int mx = 0;
  int my = 0;
  DominantComponentId first = 0;
  DominantComponentId second = 0;
  if (FreeComponentsOf(dominant_, &first, &second)) {
    const float top = first_ == kHueComponent ? 360.0f : 255.0f;
    // The reverse of FieldFirstValue: hue 180 in a width of 260 gives 129.5, cut to 129.
    mx = int(float(contents.width() - 1) * firstValue_ / top);
    my = int(float(contents.height() - 1) * (255.0f - secondValue_) / 255.0f);
  }
  const QPointF centre(contents.left() + mx, contents.top() + my);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, 1));
  painter.drawEllipse(centre, 7.0, 7.0);
  painter.setPen(QPen(Qt::white, 1));
  painter.drawEllipse(centre, 6.0, 6.0);
}

void KWColorPicker::Pick(const QPointF& position) {
  const QRect contents = contentsRect();
  const QPoint point = position.toPoint() - contents.topLeft();
  // A drag beyond the edge keeps picking along the edge.
  const int x = qBound(0, point.x(), contents.width() - 1);
  const int y = qBound(0, point.y(), contents.height() - 1);
  const float first = float(FieldFirstValue(x, contents.width(), first_));
  const float second = float(FieldSecondValue(y, contents.height()));
  if (first != firstValue_ || second != secondValue_) {
    firstValue_ = first;
    secondValue_ = second;
    repaint();
  }
  // Sent even when nothing changed, so a click on the marker still makes the strip report its
  // colour.
  emit newNonDominantValues({first_, firstValue_}, {second_, secondValue_});
}

void KWColorPicker::mousePressEvent(QMouseEvent* event) { Pick(event->localPos()); }

void KWColorPicker::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() != Qt::NoButton) Pick(event->localPos());
}

void KWColorPicker::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  cachedImage_ = QPixmap();
  repaint();
}

// The strip.

KWColorLuminancePicker::KWColorLuminancePicker(QWidget* parent) : QWidget(parent) {}

void KWColorLuminancePicker::setDominantColorComponent(DominantComponentId new_component) {
  dominant_ = new_component;
  FreeComponentsOf(new_component, &first_, &second_);
  emit needCurrentColor();
  repaint();
}

void KWColorLuminancePicker::setDominantValue(int v) {
  if (v == dominantValue_) return;
  dominantValue_ = qBound(0, v, 255);
  repaint();
}

// The strip holds the dominant value, so the full colour is put together here: this is how a pick
// on the field reaches the editor.
void KWColorLuminancePicker::setNonDominantComponentValues(KWColorComponentValue first,
                                                           KWColorComponentValue second) {
  first_ = first.component;
  firstValue_ = first.value;
  second_ = second.component;
  secondValue_ = second.value;
  repaint();
  emit newColor(ColorOfValues());
}

void KWColorLuminancePicker::setCurrentColor(QColor color) {
  DominantComponentId first = 0;
  DominantComponentId second = 0;
  if (!FreeComponentsOf(dominant_, &first, &second)) return;
  if (dominant_ == kHueComponent) {
    // hsvHueF runs from 0 to 1: hue 180 gives 0.5 and step 128, which reads back as 181 degrees,
    // since 256 steps cannot hold 360 degrees. A grey has hue -1, which the bound turns into 0.
    dominantValue_ = qBound(0, int(std::floor(color.hsvHueF() * 255 + 0.5)), 255);
  } else {
    dominantValue_ = int(ComponentValueOfColor(color, dominant_));
  }
  firstValue_ = ComponentValueOfColor(color, first_);
  secondValue_ = ComponentValueOfColor(color, second_);
  repaint();
}

QColor KWColorLuminancePicker::ColorOfValues() const {
  return StripColor(dominant_, dominantValue_, int(firstValue_), int(secondValue_));
}

void KWColorLuminancePicker::paintEvent(QPaintEvent*) {
  const int w = width();
  const int h = height();
  // StripValueOfRow needs more than 13 rows, and the image is 11 columns narrower than the widget.
  if (h <= 13 || w <= 11) return;
  // A hue strip shows the same spectrum whatever the free values are, so they enter the cache key
  // as 0 and a change of them does not render it again.
  const int first = dominant_ == kHueComponent ? 0 : int(firstValue_);
  const int second = dominant_ == kHueComponent ? 0 : int(secondValue_);
  const QSize imageSize(w - 11, h - 10);
  if (cachedImage_.isNull() || cachedImage_.size() != imageSize || cachedComponent_ != dominant_ ||
      cachedFirst_ != first || cachedSecond_ != second) {
    cachedImage_ = QPixmap::fromImage(RenderColorStrip(dominant_, first, second, size()));
    cachedComponent_ = dominant_;
    cachedFirst_ = first;
    cachedSecond_ = second;
    ++imageRenders_;
  }
  QPainter painter(this);
  painter.drawPixmap(QPointF(1.0, 6.0), cachedImage_);
  qDrawShadePanel(&painter, QRect(0, 4, w - 9, h - 8), palette(), true, 1, nullptr);
  const int y = StripRowOfValue(dominantValue_, h);
  // The tip sits just right of the panel at the row of the current value; the base reaches 7 rows
  // up and down.
  const QPolygon marker({QPoint(w - 9, y), QPoint(w - 2, y + 7), QPoint(w - 2, y - 7)});
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setBrush(Qt::white);
  painter.drawPolygon(marker);
}

void KWColorLuminancePicker::Pick(const QPointF& position) {
  const int value = StripValueOfRow(qRound(position.y()), height());
  if (value != dominantValue_) {
    dominantValue_ = qBound(0, value, 255);
    repaint();
  }
  // The field hears first and repaints for the new dominant value before the editor gets the
  // colour. It works in degrees, so a hue step is converted.
  emit newDominantValue(dominant_ == kHueComponent ? StripHueDegrees(dominantValue_)
                                                   : dominantValue_);
  emit newColor(ColorOfValues());
}

void KWColorLuminancePicker::mousePressEvent(QMouseEvent* event) { Pick(event->localPos()); }

void KWColorLuminancePicker::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() != Qt::NoButton) Pick(event->localPos());
}

// The dialog.

KWColorDialog::KWColorDialog(const KWColor& initial, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setSizeGripEnabled(false);
  setWindowTitle(tr("Select Color"));

  auto* top = new QHBoxLayout(this);
  top->setSizeConstraint(QLayout::SetFixedSize);
  const int halfSpacing = qMax(0, top->spacing()) / 2;
  auto* pickers = new QHBoxLayout;
  top->addLayout(pickers);
  pickers->addSpacing(halfSpacing);
  field_ = new KWColorPicker(this);
  field_->setAttribute(Qt::WA_NoSystemBackground);
  field_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  field_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pickers->addWidget(field_);
  pickers->addSpacing(halfSpacing);
  strip_ = new KWColorLuminancePicker(this);
  strip_->setFixedWidth(30);
  pickers->addWidget(strip_);
  pickers->addStretch();

  editor_ = new KWColorShower(this, initial);

  // All connected before a component or a colour is set below, so that what the editor emits then
  // already reaches both pickers.
  connect(strip_, &KWColorLuminancePicker::newColor, editor_, &KWColorShower::setColor);
  connect(editor_, &KWColorShower::DominantColorComponentChanged, field_,
          &KWColorPicker::setDominantColorComponent);
  connect(editor_, &KWColorShower::DominantColorComponentChanged, strip_,
          &KWColorLuminancePicker::setDominantColorComponent);
  connect(editor_, &KWColorShower::currentColorChanged, field_, &KWColorPicker::setCurrentColor);
  connect(editor_, &KWColorShower::currentColorChanged, strip_,
          &KWColorLuminancePicker::setCurrentColor);
  connect(strip_, &KWColorLuminancePicker::newDominantValue, field_,
          &KWColorPicker::setDominantValue);
  connect(field_, &KWColorPicker::newNonDominantValues, strip_,
          &KWColorLuminancePicker::setNonDominantComponentValues);
  connect(field_, &KWColorPicker::needCurrentColor, editor_, &KWColorShower::currentColorRequested);
  connect(strip_, &KWColorLuminancePicker::needCurrentColor, editor_,
          &KWColorShower::currentColorRequested);

  int component = ReadIntSetting(QSettings(), SharedSettings::kColorPickerComponentId);
  // The dialog never stores another code; one from elsewhere reads as value.
  if (component < 0 || component >= kComponentCount) component = kValueComponent;
  editor_->SelectDominantComponent(component);

  auto* column = new QVBoxLayout;
  top->addLayout(column);
  column->addWidget(editor_);
  buttons_ = new QDialogButtonBox(this);
  cancelButton_ = buttons_->addButton(QDialogButtonBox::Cancel);
  okButton_ = buttons_->addButton(QDialogButtonBox::Ok);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  okButton_->setDefault(true);
  column->addWidget(buttons_);
  editor_->retranslateStrings();
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  editor_->setKWColor(initial);
  editor_->currentColorRequested();
}

KWColor KWColorDialog::ExecAndGetColor() {
  exec();
  return ResultColor();
}

KWColor KWColorDialog::ResultColor() const {
  if (cancelled_) return editor_->OriginalColor();
  // A colour last edited as CMYK is returned as those four values, rounded to the nearest integer
  // (49.5 gives 50); going through the QColor would lose its colour space.
  if (!editor_->IsCmykLast()) return QColorToKWColor(editor_->CurrentColor());
  KWColor cmyk;
  cmyk.space = kColorSpaceCMYK;
  for (int i = 0; i < 4; ++i)
    cmyk.components[i] = int16_t(std::floor(editor_->CmykValues()[i] + 0.5f));
  return cmyk;
}

void KWColorDialog::done(int result) {
  // Slots of finished and accepted run inside this call, before the result fields below are set; a
  // listener that needs the colour has colorSelected, emitted after them.
  QDialog::done(result);
  if (result == QDialog::Accepted) {
    selectedColor_ = editor_->CurrentColor();
    cancelled_ = false;
    QSettings settings;
    // Stored on acceptance only, so a cancelled dialog leaves the remembered component as it was.
    WriteSetting(settings, SharedSettings::kColorPickerComponentId, editor_->DominantComponent());
    emit colorSelected(selectedColor_);
  } else {
    selectedColor_ = QColor();
    cancelled_ = true;
  }
}

void KWColorDialog::setVisible(bool visible) {
  // The dialog is already in the state asked for: without this return a second show of an open
  // dialog would clear selectedColor_.
  if (testAttribute(Qt::WA_WState_ExplicitShowHide) &&
      testAttribute(Qt::WA_WState_Hidden) != visible) {
    return;
  }
  if (visible) selectedColor_ = QColor();
  // Has to be off before QDialog::setVisible, which would otherwise show the dialog without
  // putting it on the screen.
  setAttribute(Qt::WA_DontShowOnScreen, false);
  QDialog::setVisible(visible);
}

void KWColorDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) editor_->retranslateStrings();
  QDialog::changeEvent(event);
}
