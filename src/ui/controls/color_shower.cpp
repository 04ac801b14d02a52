/*
 * Builds the numeric colour editor and keeps its boxes, hex field and swatch in step with one
 * colour, current_. An edit goes to the handler of its group, which rebuilds current_, refreshes
 * the other groups with their signals blocked, repaints the swatch and then emits
 * currentColorChanged. cmykLast_ records whether the colour was last set as CMYK, and cmyk_ holds
 * those components, because a trip through RGB need not give them back. The swatch feeds colours
 * in as well, by a drop or by a click on its lower half.
 */
#include "ui/controls/color_shower.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "color/local_color_conversion.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "ui/controls/color_dialog.h"

namespace {

// The CMYK fields exist only in the engine of the host's plug-in, whose
// host can convert into its own CMYK space.
bool HostShowsCmyk() {
  GeneralFilter* general = GeneralFilter::Instance();
  if (general == nullptr || general->GetHostAdapter() == nullptr) return false;
  const int kind = general->GetHostAdapter()->GetHostKind();
  if (kind == IHostAdapter::Standalone || kind == IHostAdapter::External) return false;
  // The local shared_ptr keeps the filter alive while it is being asked.
  const std::shared_ptr<Filter> filter = general->GetFilter();
  return filter && filter->AllowsCmykColors();
}

// Uses the installed conversion function, or ConvertColorLocally when there is none. The acquire
// load pairs with a release store of the pointer, so what was set up before that store is visible
// here. out is passed on as the caller filled it, so its starting values count if the function
// writes nothing.
void ConvertColorSpace(int32_t sourceSpace, const int16_t in[4], int32_t targetSpace,
                       int16_t out[4]) {
  ColorConversion convert = ColorConversionFunction.load(std::memory_order_acquire);
  if (convert == nullptr) convert = ConvertColorLocally;
  convert(sourceSpace, in, targetSpace, out);
}

// Sets a box without valueChanged. Otherwise a refresh would re-enter the edit handlers, which
// would rebuild current_ from the rounded numbers in the boxes.
void SetBoxValue(QSpinBox* box, int value) {
  const QSignalBlocker blocker(box);
  box->setValue(value);
}

}  // namespace

// Rounds to the nearest percent, so neighbouring components can share one: with full scale 255,
// 127 gives 49.8 and 128 gives 50.2, and both show as 50.
int PercentOfComponent(int x, float fullScale) {
  return int(std::floor(x * 100 / fullScale + 0.5));
}

// Drops the fraction: 50 percent of 255 is 127.5 and becomes 127. The loss is less than one
// component step, under 0.4 percent, so at full scale 255 every percent from 0 to 100 comes back
// unchanged through PercentOfComponent. The opposite trip is not exact: 128 shows as 50 and
// returns as 127.
int ComponentOfPercent(int p, float fullScale) {
  const float product = p * fullScale;
  return int(std::trunc(double(product) / 100.0));
}

// CMYK components run against the ink: 255 is no ink and 0 is full ink. A component of 51 leaves
// 204 of 255, which is 80 percent.
int InkPercentOfCmykComponent(float c, float fullScale) {
  return int(std::floor((255.0f - c) * 100 / fullScale + 0.5));
}

// The inverse of the function above: 80 percent is 204, and 255 - 204 gives 51 again.
int CmykComponentOfInkPercent(int p, float fullScale) {
  return 255 - ComponentOfPercent(p, fullScale);
}

// The mask drops alpha, and the padding keeps leading zeros: red 0, green 128, blue 255 gives
// 0080ff.
QString HexTextOfColor(const QColor& color) {
  return QStringLiteral("%1").arg(color.rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

// An invalid QColor stands for "no colour here"; the drag and drop handlers test for it with
// isValid.
QColor ColorOfMimeData(const QMimeData* data) {
  if (data == nullptr) return QColor();
  const QVariant value = data->colorData();
  if (!value.canConvert<QColor>()) return QColor();
  return value.value<QColor>();
}

KWColSpinBox::KWColSpinBox(QWidget* parent) : QSpinBox(parent) { setRange(0, 255); }

KWPercentSpinBox::KWPercentSpinBox(QWidget* parent, float fullScale)
    : QSpinBox(parent), fullScale_(fullScale) {
  setRange(0, 100);
}

HexStringValidator::HexStringValidator(QObject* parent)
    : QValidator(parent),
      digits_(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,6}"))) {}

// Works on copies, so the text and cursor of the line edit stay as they are while the blanks of
// the input mask are ignored. No digits or six are Acceptable and one to five are Intermediate,
// which lets the user pass through unfinished text such as "12 3". Anything that is not a hex
// digit, or a seventh digit, is Invalid.
QValidator::State HexStringValidator::validate(QString& input, int& pos) const {
  QString digits = input;
  digits.remove(QLatin1Char(' '));
  int digitsPos = pos;
  if (digits_.validate(digits, digitsPos) == Invalid) return Invalid;
  return digits.isEmpty() || digits.size() == 6 ? Acceptable : Intermediate;
}

// The original is converted for display once, here, and not at each paint. original_ keeps the
// KWColor itself, so a revert hands back the exact starting colour, CMYK components included.
KWColorShowLabel::KWColorShowLabel(const KWColor& initial, QWidget* parent)
    : QFrame(parent), current_(initial), original_(initial),
      originalShown_(KWColorToQColor(initial)) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setAcceptDrops(true);
}

QMimeData* KWColorShowLabel::CreateDragMimeData() const {
  auto* data = new QMimeData;
  data->setColorData(KWColorToQColor(current_));
  return data;
}

// paintEvent and mouseReleaseEvent both use this rectangle, so the area that reverts is the area
// that shows the original. The halves are equal by integer division; with an odd height the last
// row belongs to neither.
QRect KWColorShowLabel::LowerHalf() const {
  const QRect contents = contentsRect();
  const int half = contents.height() / 2;
  return QRect(contents.x(), contents.y() + half, contents.width(), half);
}

void KWColorShowLabel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  const QRect contents = contentsRect();
  const int half = contents.height() / 2;
  painter.fillRect(QRect(contents.x(), contents.y(), contents.width(), half),
                   KWColorToQColor(current_));
  painter.fillRect(LowerHalf(), originalShown_);
}

// A press alone does nothing yet: movement beyond the drag distance turns it into a drag, and a
// release before that makes it a click.
void KWColorShowLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = true;
  pressPosition_ = event->localPos().toPoint();
}

void KWColorShowLabel::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_) return;
  const QPoint position = event->localPos().toPoint();
  if ((position - pressPosition_).manhattanLength() <= QApplication::startDragDistance()) return;
  const QColor color = KWColorToQColor(current_);
  QPixmap pixmap(30, 20);
  pixmap.fill(color);
  {
    // The inner scope ends the painter before the pixmap is handed to the drag.
    QPainter painter(&pixmap);
    painter.drawRect(0, 0, 28, 18);
  }
  // The drag takes ownership of the mime data, and Qt deletes the drag object itself when the
  // operation is over.
  auto* drag = new QDrag(this);
  drag->setMimeData(CreateDragMimeData());
  drag->setPixmap(pixmap);
  // Cleared before exec, which runs its own event loop until the drop, so a release that arrives
  // during or after the drag is not taken for a click that reverts the colour.
  pressed_ = false;
  drag->exec(Qt::CopyAction);
}

void KWColorShowLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) return;
  pressed_ = false;
  if (LowerHalf().contains(event->localPos().toPoint())) emit colorReverted(original_);
}

void KWColorShowLabel::dragEnterEvent(QDragEnterEvent* event) {
  if (ColorOfMimeData(event->mimeData()).isValid()) {
    event->accept();
  } else {
    event->ignore();
  }
}

void KWColorShowLabel::dropEvent(QDropEvent* event) {
  const QColor color = ColorOfMimeData(event->mimeData());
  if (!color.isValid()) {
    event->ignore();
    return;
  }
  // The colour is stored as a KWColor and the signal is made from the stored value, so listeners
  // receive what the swatch now holds.
  current_ = QColorToKWColor(color);
  repaint();
  emit colorDropped(KWColorToQColor(current_).rgb());
  event->accept();
}

namespace {

constexpr float kFullScale = 255.0f;

}  // namespace

// Only current_ and the swatch take the initial colour here; the boxes are filled by setKWColor or
// setColor. Whether the CMYK boxes exist is decided once, at construction. The signals are
// connected after the widgets are built, so setting ranges and the first radio button reaches no
// handler.
KWColorShower::KWColorShower(QWidget* parent, const KWColor& initial)
    : QWidget(parent), current_(KWColorToQColor(initial)), cmykShown_(HostShowsCmyk()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  swatch_ = new KWColorShowLabel(initial, this);
  swatch_->setFixedSize(60, 60);
  column->addWidget(swatch_);
  auto* grid = new QGridLayout;
  grid->setContentsMargins(grid->spacing(), grid->spacing(), grid->spacing(), grid->spacing());
  column->addLayout(grid);

  // Stores the untranslated text beside each label, so retranslateStrings can set it again after a
  // language change. The labels stay empty until that call at the end of the constructor.
  auto addLabel = [this, grid](const char* text, int row, int col, Qt::Alignment alignment) {
    auto* label = new QLabel(this);
    label->setAlignment(alignment);
    grid->addWidget(label, row, col);
    labels_.append({label, text});
    return label;
  };
  const Qt::Alignment nameLeft = Qt::AlignLeft | Qt::AlignVCenter;
  const Qt::Alignment nameRight = Qt::AlignRight | Qt::AlignVCenter;
  const Qt::Alignment unit = Qt::Alignment();

  for (int c = 0; c < kComponentCount; ++c) {
    // The array index is the component code. The buttons share one parent, which makes them
    // mutually exclusive without a button group.
    radios_[c] = new QRadioButton(this);
    // Rows 1 to 3 for H, S, B and 5 to 7 for R, G, B; row 4 is a gap.
    grid->addWidget(radios_[c], c < 3 ? c + 1 : c + 2, 0, Qt::AlignRight);
  }
  radios_[kValueComponent]->setChecked(true);

  addLabel(QT_TRANSLATE_NOOP("KWColorDialog", "H:"), 1, 1, nameLeft);
  hue_ = new KWColSpinBox(this);
  // Hue is an angle, and 360 would be 0 again.
  hue_->setRange(0, 359);
  grid->addWidget(hue_, 1, 2);
  // The degree sign is the same in every language.
  grid->addWidget(new QLabel(QString(QChar(0x00B0)), this), 1, 3);

  addLabel(QT_TRANSLATE_NOOP("KWColorDialog", "S:"), 2, 1, nameLeft);
  saturation_ = new KWPercentSpinBox(this, kFullScale);
  grid->addWidget(saturation_, 2, 2);
  addLabel(QT_TRANSLATE_NOOP("KWColorDialog", "%"), 2, 3, unit);

  addLabel(QT_TRANSLATE_NOOP("KWColorDialog", "B:"), 3, 1, nameLeft);
  brightness_ = new KWPercentSpinBox(this, kFullScale);
  grid->addWidget(brightness_, 3, 2);
  addLabel(QT_TRANSLATE_NOOP("KWColorDialog", "%"), 3, 3, unit);

  auto* gap = new QLabel(this);
  gap->setContentsMargins(0, 0, 0, 0);
  gap->setMaximumHeight(1);
  grid->addWidget(gap, 4, 1);

  addLabel(QT_TRANSLATE_NOOP("KWColorDialog", "R:"), 5, 1, nameLeft);
  red_ = new KWColSpinBox(this);
  grid->addWidget(red_, 5, 2);
  addLabel(QT_TRANSLATE_NOOP("KWColorDialog", "G:"), 6, 1, nameLeft);
  green_ = new KWColSpinBox(this);
  grid->addWidget(green_, 6, 2);
  addLabel(QT_TRANSLATE_NOOP("KWColorDialog", "B:"), 7, 1, nameLeft);
  blue_ = new KWColSpinBox(this);
  grid->addWidget(blue_, 7, 2);

  addLabel(QT_TRANSLATE_NOOP("KWColorDialog", "#"), 8, 0, nameRight);
  hex_ = new QLineEdit(this);
  hex_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // 60 px holds the three pairs only in small fonts; the style sheet's
  // larger ones would scroll the first digit out of sight.
  hex_->ensurePolished();
  const QMargins margins = hex_->textMargins();
  hex_->setMaximumWidth(qMax(60, hex_->fontMetrics().horizontalAdvance(QStringLiteral("00 00 00")) +
                                     margins.left() + margins.right() + 20));
  // Six digits and the two blanks between the pairs.
  hex_->setMaxLength(8);
  hex_->setValidator(new HexStringValidator(hex_));
  // In the mask, H demands a hex digit and h allows one to be missing, so a single digit is enough
  // to satisfy it.
  hex_->setInputMask(QStringLiteral("Hh hh hh"));
  grid->addWidget(hex_, 8, 1, 1, 2);

  grid->setColumnMinimumWidth(4, 30);
  // Later code tests either cmykShown_ or the box pointer before it uses a CMYK box.
  if (cmykShown_) {
    static const char* const kInkNames[4] = {
        QT_TRANSLATE_NOOP("KWColorDialog", "C:"), QT_TRANSLATE_NOOP("KWColorDialog", "M:"),
        QT_TRANSLATE_NOOP("KWColorDialog", "Y:"), QT_TRANSLATE_NOOP("KWColorDialog", "K:")};
    for (int i = 0; i < 4; ++i) {
      addLabel(kInkNames[i], i + 1, 6, nameRight);
      cmykBoxes_[i] = new KWPercentSpinBox(this, kFullScale);
      grid->addWidget(cmykBoxes_[i], i + 1, 7);
      addLabel(QT_TRANSLATE_NOOP("KWColorDialog", "%"), i + 1, 8, unit);
    }
  }

  // The casts give the braced list a single element type, without which the loop would not
  // compile.
  for (QSpinBox* box : {hue_, static_cast<QSpinBox*>(saturation_), static_cast<QSpinBox*>(brightness_)})
    connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &KWColorShower::hsvEd);
  for (QSpinBox* box : {red_, green_, blue_})
    connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &KWColorShower::rgbEd);
  using Toggle = void (KWColorShower::*)(bool);
  const Toggle toggles[kComponentCount] = {
      &KWColorShower::HSV_H_Radio_Toggle, &KWColorShower::HSV_S_Radio_Toggle,
      &KWColorShower::HSV_V_Radio_Toggle, &KWColorShower::RGB_R_Radio_Toggle,
      &KWColorShower::RGB_G_Radio_Toggle, &KWColorShower::RGB_B_Radio_Toggle};
  for (int c = 0; c < kComponentCount; ++c)
    connect(radios_[c], &QRadioButton::toggled, this, toggles[c]);
  // textEdited reports only what the user types, unlike textChanged, so text set by ShowHex does
  // not come back as an edit.
  connect(hex_, &QLineEdit::textEdited, this, &KWColorShower::RawHexEdited);
  for (KWPercentSpinBox* box : cmykBoxes_) {
    if (box != nullptr)
      connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &KWColorShower::CMYKEdited);
  }
  connect(swatch_, &KWColorShowLabel::colorReverted, this,
          &KWColorShower::setColorAndEmitColorChanged);
  // A dropped colour becomes the editor's, so the swatch never shows a
  // colour that OK would not return.
  connect(swatch_, &KWColorShowLabel::colorDropped, this, [this](QRgb rgb) {
    setColorAndEmitColorChanged(KWColor::FromRGB(qRed(rgb), qGreen(rgb), qBlue(rgb)));
  });

  retranslateStrings();
  cmykLast_ = false;
}

void KWColorShower::retranslateStrings() {
  for (const TranslatedLabel& entry : labels_)
    entry.label->setText(QCoreApplication::translate("KWColorDialog", entry.text));
}

// Checks the button with its signal blocked and then emits once itself, so listeners hear of the
// choice exactly once, even if the button was already checked. The button that goes off may still
// signal, but RadioToggled ignores that.
void KWColorShower::SelectDominantComponent(DominantComponentId component) {
  if (component >= 0 && component < kComponentCount) {
    const QSignalBlocker blocker(radios_[component]);
    radios_[component]->setChecked(true);
  }
  dominant_ = component;
  emit DominantColorComponentChanged(component);
}

// Shows a colour without emitting anything. current_ is set first because the Show methods read
// it. For a CMYK colour the ink boxes come from its own components; for any other they are
// converted from current_.
void KWColorShower::setKWColor(const KWColor& color) {
  current_ = KWColorToQColor(color);
  if (color.space == kColorSpaceCMYK) {
    for (int i = 0; i < 4; ++i) cmyk_[i] = color.components[i];
    cmykLast_ = true;
    ShowCmykValues();
  } else {
    cmykLast_ = false;
    ShowCmykOfCurrentColor();
  }
  ShowHsv();
  ShowRgb();
  ShowHex();
  RefreshSwatch();
}

// Counts as an RGB choice, so remembered CMYK components no longer stand for the colour. It emits
// nothing, so a listener of currentColorChanged can call it without starting a loop.
void KWColorShower::setColor(QColor new_color) {
  cmykLast_ = false;
  current_ = new_color;
  ShowHsv();
  ShowRgb();
  ShowHex();
  ShowCmykOfCurrentColor();
  RefreshSwatch();
}

void KWColorShower::setColorAndEmitColorChanged(KWColor new_color) {
  setKWColor(new_color);
  emit currentColorChanged(current_);
}

// One slot serves the three boxes, so it reads them all. It leaves them alone afterwards, since
// they already hold the components of current_.
void KWColorShower::rgbEd() {
  cmykLast_ = false;
  current_ = QColor(red_->value(), green_->value(), blue_->value());
  ShowHsv();
  ShowCmykOfCurrentColor();
  ShowHex();
  RefreshSwatch();
  emit currentColorChanged(current_);
}

void KWColorShower::hsvEd() {
  cmykLast_ = false;
  // Hue 120, saturation 50 and brightness 100 give fromHsv(120, 127, 255). The colour stays in HSV
  // form, so its hue survives a saturation of 0, where RGB would lose it.
  current_ = QColor::fromHsv(hue_->value(), ComponentOfPercent(saturation_->value(), kFullScale),
                             ComponentOfPercent(brightness_->value(), kFullScale));
  ShowRgb();
  ShowCmykOfCurrentColor();
  ShowHex();
  RefreshSwatch();
  emit currentColorChanged(current_);
}

void KWColorShower::CMYKEdited() {
  cmykLast_ = true;
  int16_t in[4];
  // All four components are read again, even if one box changed, so each moves to a whole percent:
  // a stored 127 shows as 50 and comes back as 128. Where there is no box the stored component is
  // used.
  for (int i = 0; i < 4; ++i) {
    const KWPercentSpinBox* box = cmykBoxes_[i];
    if (box != nullptr) cmyk_[i] = float(CmykComponentOfInkPercent(box->value(), box->FullScale()));
    in[i] = int16_t(cmyk_[i]);
  }
  const QColor rgb = current_.toRgb();
  // Filled beforehand: a host that answers nothing keeps the colour.
  int16_t out[4] = {int16_t(rgb.red()), int16_t(rgb.green()), int16_t(rgb.blue()), 255};
  ConvertColorSpace(kColorSpaceCMYK, in, kColorSpaceRGB, out);
  // The conversion answers in 16-bit integers, and a value outside 0 to 255 would make the QColor
  // invalid.
  current_ = QColor(qBound(0, int(out[0]), 255), qBound(0, int(out[1]), 255),
                    qBound(0, int(out[2]), 255));
  // The ink boxes are not refreshed: converting back from RGB could give a different mix from the
  // one the user typed.
  ShowRgb();
  ShowHsv();
  ShowHex();
  RefreshSwatch();
  emit currentColorChanged(current_);
}

// Follows each keystroke and reads a short entry as a plain hex number, so "12 34 5" means 012345.
// Empty text does not parse and leaves current_ as it was. The hex field is not rewritten, because
// padding it to six digits would disturb the typing.
void KWColorShower::RawHexEdited(QString value) {
  cmykLast_ = false;
  value.remove(QLatin1Char(' '));
  bool parsed = false;
  const uint rgb = value.toUInt(&parsed, 16);
  if (!parsed) return;
  current_ = QColor::fromRgb(0xFF000000u | (rgb & 0xFFFFFFu));
  ShowHsv();
  ShowRgb();
  ShowCmykOfCurrentColor();
  RefreshSwatch();
  emit currentColorChanged(current_);
}

// Changing the choice toggles two buttons, one off and one on; only the one that goes on names the
// new component.
void KWColorShower::RadioToggled(DominantComponentId component, bool on) {
  if (!on) return;
  dominant_ = component;
  emit DominantColorComponentChanged(component);
}

// toggled carries just the on state, so each button has its own slot to supply the component code.
void KWColorShower::HSV_H_Radio_Toggle(bool on) { RadioToggled(kHueComponent, on); }
void KWColorShower::HSV_S_Radio_Toggle(bool on) { RadioToggled(kSaturationComponent, on); }
void KWColorShower::HSV_V_Radio_Toggle(bool on) { RadioToggled(kValueComponent, on); }
void KWColorShower::RGB_R_Radio_Toggle(bool on) { RadioToggled(kRedComponent, on); }
void KWColorShower::RGB_G_Radio_Toggle(bool on) { RadioToggled(kGreenComponent, on); }
void KWColorShower::RGB_B_Radio_Toggle(bool on) { RadioToggled(kBlueComponent, on); }

// Sends the present colour again, unchanged, to listeners that need it on demand.
void KWColorShower::currentColorRequested() { emit currentColorChanged(current_); }

void KWColorShower::ShowHsv() {
  // A colour without hue reports -1, which the box shows as its minimum.
  SetBoxValue(hue_, qMax(0, current_.hsvHue()));
  // Rounding affects the display only: a saturation of 128 shows as 50 while current_ keeps 128.
  // It becomes 127 once the user edits one of the HSV boxes.
  SetBoxValue(saturation_, PercentOfComponent(current_.hsvSaturation(), saturation_->FullScale()));
  SetBoxValue(brightness_, PercentOfComponent(current_.value(), brightness_->FullScale()));
}

void KWColorShower::ShowRgb() {
  SetBoxValue(red_, current_.red());
  SetBoxValue(green_, current_.green());
  SetBoxValue(blue_, current_.blue());
}

void KWColorShower::ShowHex() {
  const QSignalBlocker blocker(hex_);
  hex_->setText(HexTextOfColor(current_));
  hex_->setCursorPosition(0);  // show the first pair when the field is narrow
}

// Fills the boxes but leaves cmyk_ alone, since these inks are derived from current_ and were not
// chosen as CMYK.
void KWColorShower::ShowCmykOfCurrentColor() {
  if (!cmykShown_) return;
  const QColor rgb = current_.toRgb();
  const int16_t in[4] = {int16_t(rgb.red()), int16_t(rgb.green()), int16_t(rgb.blue()), 255};
  int16_t out[4] = {0, 0, 0, 0};
  ConvertColorSpace(kColorSpaceRGB, in, kColorSpaceCMYK, out);
  for (int i = 0; i < 4; ++i)
    SetBoxValue(cmykBoxes_[i], InkPercentOfCmykComponent(out[i], cmykBoxes_[i]->FullScale()));
}

// Shows the stored components directly, with no conversion, so a colour given as CMYK appears with
// its own inks.
void KWColorShower::ShowCmykValues() {
  if (!cmykShown_) return;
  for (int i = 0; i < 4; ++i)
    SetBoxValue(cmykBoxes_[i], InkPercentOfCmykComponent(cmyk_[i], cmykBoxes_[i]->FullScale()));
}

// repaint draws at once instead of waiting for the event loop, so the swatch is up to date before
// the edit handlers emit.
void KWColorShower::RefreshSwatch() {
  swatch_->SetCurrentColor(QColorToKWColor(current_));
  swatch_->repaint();
}
