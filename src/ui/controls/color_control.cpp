/*
 * Shows a colour, lets the user replace it and announces the change. Whatever its source, a pick
 * runs through ApplyColor, which updates the swatch and then emits the signals; a value set from
 * outside goes through SetValueWithKey, which emits nothing. The eyedropper is a mode held in
 * eyedropperActive_: EyedropperSelected installs an application-wide event filter, a cursor and a
 * mouse grab, and EndEyedropper undoes all three on each way out. Other controls can change the
 * shared history, so a mouse press on the menu button rebuilds the menu.
 */
#include "ui/controls/color_control.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "ui/artwork/artwork_resources.h"
#include "ui/controls/color_dialog_runner.h"
#include "ui/controls/color_history.h"
#include "ui/services/screen_info.h"
#include "ui/services/screen_pixel.h"

namespace {

const char kEyedropperIcon[] = ":/icons/eyedropper_16_normal.png";
const char kMenuButtonIcon[] = ":/icons/color_picker_menu_16_normal.png";
// The dropper's tip is the picture's bottom-left pixel.
constexpr int kEyedropperHotSpotX = 0;
constexpr int kEyedropperHotSpotY = 15;

using HostColorGetter = void (IHostAdapter::*)(int&, HostColor&);

// A colour of the current host; the default grey without a host.
KWColor HostColorOf(HostColorGetter getter) {
  KWColor color;
  const GeneralFilter* filter = GeneralFilter::Instance();
  IHostAdapter* host = filter != nullptr ? filter->GetHostAdapter() : nullptr;
  if (host == nullptr) return color;
  int model = kColorSpaceRGB;
  HostColor hostColor;
  (host->*getter)(model, hostColor);
  // The space is set first because ComponentCount is asked of the colour in that space; components
  // beyond the count become 0.
  color.space = model;
  const int used = color.ComponentCount();
  for (int i = 0; i < 4; ++i) color.components[i] = i < used ? hostColor.components[i] : 0;
  return color;
}

// These types arrive as QMouseEvent, which EyedropperEventFilter casts to; a wheel event is not
// among them and passes through.
bool IsMouseButtonEvent(QEvent::Type type) {
  return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
         type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove;
}

}  // namespace

// ---- ColorControlSwatch -------------------------------------------------

ColorControlSwatch::ColorControlSwatch(QWidget* parent) : QWidget(parent) {}

void ColorControlSwatch::SetColor(const KWColor& color) {
  color_ = color;
  update();
}

// The preview only covers color_: Color() keeps returning the parameter's own colour while the
// eyedropper moves.
QColor ColorControlSwatch::ShownColor() const { return preview_ ? *preview_ : color_.ToQColor(); }

void ColorControlSwatch::ShowPreview(const QColor& color) {
  preview_ = color;
  update();
}

void ColorControlSwatch::ClearPreview() {
  preview_.reset();
  update();
}

void ColorControlSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The frame as four 1-pixel bands rather than a stroked rectangle, so it
  // lies on whole pixels at every device pixel ratio.
  const int w = width(), h = height();
  const QColor frame = isEnabled() ? QColor(Qt::black) : QColor(0x99, 0x99, 0x99);
  painter.fillRect(QRect(0, 0, w, 1), frame);
  painter.fillRect(QRect(0, h - 1, w, 1), frame);
  painter.fillRect(QRect(0, 0, 1, h), frame);
  painter.fillRect(QRect(w - 1, 0, 1, h), frame);
  if (!isEnabled()) return;
  // Both corners are inclusive: a 32 x 24 swatch is filled from 2 to 29 across and 2 to 21 down,
  // 28 x 20 pixels, which leaves a 1-pixel gap inside the frame.
  painter.fillRect(QRect(QPoint(2, 2), QPoint(w - 3, h - 3)), ShownColor());
}

void ColorControlSwatch::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = true;
}

void ColorControlSwatch::mouseReleaseEvent(QMouseEvent* event) {
  // pressed_ stays set while the dialog runs, so dialogOpen_ is what keeps a release handled in
  // the nested event loop from opening a second dialog. The position of the release is not tested.
  if (event->button() == Qt::LeftButton && pressed_ && !dialogOpen_) {
    dialogOpen_ = true;
    // The dialog runs its own event loop, in which the swatch may go.
    QPointer<ColorControlSwatch> self(this);
    bool cancelled = true;
    const KWColor chosen =
        CurrentColorDialogRunner().Run(color_, QApplication::activeWindow(), &cancelled);
    if (!self) return;
    dialogOpen_ = false;
    color_ = chosen;
    if (!cancelled) {
      emit ColorPicked(color_);
      update();
    }
  }
  pressed_ = false;
}

// ---- ColorControl -------------------------------------------------------

ColorControl::ColorControl(int key, const QString& label, const QString& tooltip,
                           bool eyedropperOffered)
    : ParameterControl(key),
      history_(ColorHistory::Shared()),
      foregroundColor_(HostColorOf(&IHostAdapter::GetForegroundColor)),
      backgroundColor_(HostColorOf(&IHostAdapter::GetBackgroundColor)),
      eyedropperOffered_(eyedropperOffered) {
  InitArtworkResources();
  setToolTip(tooltip);

  label_ = new QLabel(label, this);
  swatch_ = new ColorControlSwatch(this);
  swatch_->setFixedSize(32, 24);
  connect(swatch_, &ColorControlSwatch::ColorPicked, this, &ColorControl::SwatchColorPicked);

  menuButton_ = new QToolButton(this);
  menuButton_->setObjectName(QStringLiteral("colorControlButton"));
  menuButton_->setIcon(QIcon(QString::fromLatin1(kMenuButtonIcon)));
  BuildMenu();
  menuButton_->setPopupMode(QToolButton::InstantPopup);
  menuButton_->setStyleSheet(QStringLiteral(
      "QToolButton#colorControlButton {padding-left:9px;padding-right:11px;padding-top:3px;"
      "padding-bottom:3px;}"));
  menuButton_->installEventFilter(this);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(swatch_);
  layout->addWidget(menuButton_);
  layout->setAlignment(Qt::AlignLeft);
  layout->setContentsMargins(0, 0, 0, 0);
}

ColorControl::~ColorControl() {
  // Never leave the application filtered, grabbed or with our cursor.
  EndEyedropper();
  // menu_ is freed with the members, before the base class deletes the child button, so the button
  // has to let go of it first.
  if (menuButton_ != nullptr) menuButton_->setMenu(nullptr);
}

KWColor ColorControl::Color() const { return swatch_->Color(); }

QPixmap ColorControl::MakeSwatchPixmap(const QColor& color, qreal ratio) {
  QPixmap pixmap(DevicePixelSize(QSize(16, 16), ratio));
  // Set before the painter opens, so the rectangles below are in logical pixels: at ratio 2 the
  // white ring is two device pixels wide.
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::black);
  QPainter painter(&pixmap);
  painter.fillRect(QRect(1, 1, 14, 14), Qt::white);
  painter.fillRect(QRect(2, 2, 12, 12), color);
  return pixmap;
}

QIcon ColorControl::MakeSwatchIcon(const QColor& color) {
  QIcon icon;
  icon.addPixmap(MakeSwatchPixmap(color, 1.0));
  icon.addPixmap(MakeSwatchPixmap(color, 2.0));
  return icon;
}

// Fills the new menu completely before the button switches to it. The actions belong to the menu,
// so the pointers in historyActions_ have to be replaced in the same call that frees the old menu;
// its six slots are the upper limit for ColorHistory::kSize.
void ColorControl::BuildMenu() {
  auto menu = std::make_unique<QMenu>();
  if (eyedropperOffered_)
    menu->addAction(QIcon(QString::fromLatin1(kEyedropperIcon)), tr("Eyedropper"), this,
                    &ColorControl::EyedropperSelected);
  menu->addSeparator();
  menu->addAction(MakeSwatchIcon(foregroundColor_.ToQColor()), tr("Foreground Color"), this,
                  &ColorControl::ForegroundSelected);
  menu->addAction(MakeSwatchIcon(backgroundColor_.ToQColor()), tr("Background Color"), this,
                  &ColorControl::BackgroundSelected);
  menu->addSeparator();
  menu->addAction(MakeSwatchIcon(QColor(0, 0, 0)), tr("Black"), this,
                  &ColorControl::BlackSelected);
  menu->addAction(MakeSwatchIcon(QColor(255, 255, 255)), tr("White"), this,
                  &ColorControl::WhiteSelected);
  menu->addSeparator();
  for (int i = 0; i < ColorHistory::kSize; ++i) {
    QAction* action = menu->addAction(MakeSwatchIcon(history_->Entry(i).ToQColor()),
                                      tr("History %1").arg(i), this,
                                      &ColorControl::ColorHistorySelected);
    action->setData(i);
    historyActions_[size_t(i)] = action;
  }
  menuButton_->setMenu(menu.get());
  // The button has let go of the previous menu, which goes now.
  menu_ = std::move(menu);
}

void ColorControl::SetValueWithKey(int in_key, QVariant val) {
  if (in_key != key_) return;
  // Parsed into a fresh colour, so text that is no colour shows grey.
  KWColor color;
  color.FromText(val.toString());
  swatch_->SetColor(color);
}

// The swatch changes first, so a listener that calls Color() already gets the new colour.
void ColorControl::ApplyColor(const KWColor& color) {
  swatch_->SetColor(color);
  emit valueChanged(color);
  emit ValueChanged(key_, QVariant(color.ToText()));
  emit AddUndoStep();
}

void ColorControl::PushColorHistory(const KWColor& color) { history_->Push(color); }

// Updates the icons of the present menu; a slot is null until BuildMenu has run. Other controls
// pick up the shared history when their own button is next pressed.
void ColorControl::RefreshHistoryIcons() {
  for (int i = 0; i < ColorHistory::kSize; ++i)
    if (QAction* action = historyActions_[size_t(i)])
      action->setIcon(MakeSwatchIcon(history_->Entry(i).ToQColor()));
}

void ColorControl::SwatchColorPicked(KWColor color) {
  ApplyColor(color);
  PushColorHistory(color);
  RefreshHistoryIcons();
}

void ColorControl::ForegroundSelected() { ApplyColor(foregroundColor_); }
void ColorControl::BackgroundSelected() { ApplyColor(backgroundColor_); }
void ColorControl::WhiteSelected() { ApplyColor(white_); }
void ColorControl::BlackSelected() { ApplyColor(black_); }

void ColorControl::ColorHistorySelected() {
  // sender() is the triggered action, and null when the slot is called directly. The colour is
  // read from the history at this moment, not from the icon.
  const auto* action = qobject_cast<QAction*>(sender());
  if (action == nullptr) return;
  bool isIndex = false;
  const int index = action->data().toInt(&isIndex);
  if (!isIndex || index < 0 || index >= ColorHistory::kSize) return;
  ApplyColor(history_->Entry(index));
}

void ColorControl::EyeDropperColorSelected(QRgb color) {
  // QColor(QRgb) ignores the alpha, so the picked colour is opaque.
  ApplyColor(KWColor::FromQColor(QColor(color)));
}

void ColorControl::EyedropperSelected() {
  // A second start would push another override cursor, while EndEyedropper restores just one.
  if (eyedropperActive_) return;
  eyedropperActive_ = true;
  qApp->installEventFilter(this);
  QApplication::setOverrideCursor(QCursor(QPixmap(QString::fromLatin1(kEyedropperIcon)),
                                          kEyedropperHotSpotX, kEyedropperHotSpotY));
  // The grab brings the release over another program's window here too.
  swatch_->grabMouse();
  // grabMouse reports no failure, so the grab is checked here; without it a click outside the
  // program would not arrive and the mode would stay on.
  if (QWidget::mouseGrabber() != swatch_) EndEyedropper();
}

void ColorControl::EndEyedropper() {
  if (!eyedropperActive_) return;
  // Cleared first, so a nested call returns at once and events sent during the teardown are not
  // taken as eyedropper input.
  eyedropperActive_ = false;
  qApp->removeEventFilter(this);
  if (QWidget::mouseGrabber() == swatch_) swatch_->releaseMouse();
  QApplication::restoreOverrideCursor();
  swatch_->ClearPreview();
}

void ColorControl::FinishEyedropper(const QPoint& globalPos) {
  const std::optional<QRgb> pixel = CurrentScreenPixelReader().PixelAt(globalPos);
  // The mode ends before any signal goes out, so a listener may open a dialog or start the
  // eyedropper again without meeting the old grab.
  EndEyedropper();
  if (!pixel) return;
  // Heard before the value signals: the colour is applied here, not by a
  // connection of colorSelected, which would run ahead of every listener.
  emit colorSelected(*pixel);
  EyeDropperColorSelected(*pixel);
  PushColorHistory(KWColor::FromQColor(QColor(*pixel)));
  RefreshHistoryIcons();
}

// Installed in two places: on the menu button from construction on, and on the application while
// the eyedropper runs. Returning false after BuildMenu lets the button handle the press itself and
// pop up the new menu.
bool ColorControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == menuButton_ && event->type() == QEvent::MouseButtonPress &&
      !eyedropperActive_) {
    // Keeps the host colours and the history icons current at every opening.
    BuildMenu();
    return false;
  }
  if (eyedropperActive_) return EyedropperEventFilter(event);
  return false;
}

bool ColorControl::EyedropperEventFilter(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::ApplicationDeactivate ||
      (type == QEvent::ApplicationStateChange &&
       static_cast<QApplicationStateChangeEvent*>(event)->applicationState() !=
           Qt::ApplicationActive)) {
    EndEyedropper();
    return false;
  }
  if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    EndEyedropper();
    // Consumed, so that Escape does not also close a dialog around the control.
    return true;
  }
  if (!IsMouseButtonEvent(type)) return false;
  if (QWidget::mouseGrabber() != swatch_) {
    // Someone else holds the mouse now: the event is theirs.
    EndEyedropper();
    return false;
  }
  const auto* mouse = static_cast<QMouseEvent*>(event);
  switch (type) {
    case QEvent::MouseMove:
      // Where no pixel can be read the last preview stays.
      if (const std::optional<QRgb> pixel = CurrentScreenPixelReader().PixelAt(mouse->globalPos()))
        swatch_->ShowPreview(QColor(*pixel));
      return true;
    // The button is not tested, so releasing any mouse button picks.
    case QEvent::MouseButtonRelease:
      FinishEyedropper(mouse->globalPos());
      return true;
    // Presses are swallowed, or the swatch, which holds the grab, would take them as the start of
    // a click on itself.
    default:
      return true;
  }
}
