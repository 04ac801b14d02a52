// ColorControl: edits one colour parameter, shown as a label, a colour
// swatch and a menu button. The value travels as KWColor text. The user
// picks a colour through the colour dialog (a click on the swatch), or from
// the menu: the eyedropper (any pixel of the screen), the host's foreground
// and background colours, black, white, or one of the six colours of the
// colour history that every colour control of the process shares.
//
// Every pick is reported as valueChanged, ValueChanged with the colour's
// text, then AddUndoStep. Picks through the dialog and the eyedropper also
// go onto the history; the others leave it as it was.
//
// The eyedropper grabs the mouse, so a release over another program's
// window still reaches it and picks the pixel there. Losing the grab,
// the application losing the focus, or Escape end it without a pick.
// GUI thread only.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRgb>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

#include "color/kw_color.h"
#include "ui/controls/parameter_control.h"

class ColorHistory;
class QAction;
class QLabel;
class QMenu;
class QToolButton;

// The clickable swatch: a black frame (grey when disabled) around the
// colour. A left click runs the colour dialog through the current colour
// dialog runner and reports an accepted colour as ColorPicked.
class ColorControlSwatch : public QWidget {
  Q_OBJECT

 public:
  explicit ColorControlSwatch(QWidget* parent = nullptr);

  KWColor Color() const { return color_; }
  // Shows color from now on; no signal.
  void SetColor(const KWColor& color);
  // What the swatch shows now: the eyedropper's preview while there is one.
  QColor ShownColor() const;
  // Shows color in place of the swatch's own until ClearPreview.
  void ShowPreview(const QColor& color);
  void ClearPreview();

 signals:
  void ColorPicked(KWColor color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  KWColor color_;
  std::optional<QColor> preview_;
  bool pressed_ = false;
  bool dialogOpen_ = false;
};

class ColorControl : public ParameterControl {
  Q_OBJECT

 public:
  // Created without a parent; the window puts it in a layout. The
  // eyedropper entry is in the menu only when eyedropperOffered.
  ColorControl(int key, const QString& label, const QString& tooltip, bool eyedropperOffered);
  ~ColorControl() override;

  QVector<int> Keys() override { return {key_}; }
  KWColor Color() const;
  bool IsEyedropperActive() const { return eyedropperActive_; }

  // A 16 x 16 swatch: a 1-pixel black frame, a 1-pixel white ring and a
  // 12 x 12 square of color, at the device pixel ratio given.
  static QPixmap MakeSwatchPixmap(const QColor& color, qreal ratio = 1.0);
  // The same at 1x and 2x.
  static QIcon MakeSwatchIcon(const QColor& color);

  // A new menu, made the control's menu and set on the menu button.
  void BuildMenu();

 public slots:
  void SetValueWithKey(int in_key, QVariant val) override;

 signals:
  void colorSelected(QRgb color);
  void valueChanged(KWColor color);
  void AddUndoStep();

 protected slots:
  void SwatchColorPicked(KWColor color);
  void EyedropperSelected();
  void ForegroundSelected();
  void BackgroundSelected();
  void WhiteSelected();
  void BlackSelected();
  void ColorHistorySelected();
  void EyeDropperColorSelected(QRgb color);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyColor(const KWColor& color);
  void PushColorHistory(const KWColor& color);
  void RefreshHistoryIcons();
  // Leaves eyedropper mode: filter, grab and cursor go; the swatch shows
  // its own colour again.
  void EndEyedropper();
  // Ends the mode as a pick of the pixel at globalPos; without one to
  // read, as a cancel.
  void FinishEyedropper(const QPoint& globalPos);
  bool EyedropperEventFilter(QEvent* event);

  std::shared_ptr<ColorHistory> history_;
  QLabel* label_ = nullptr;
  ColorControlSwatch* swatch_ = nullptr;
  QToolButton* menuButton_ = nullptr;
  std::unique_ptr<QMenu> menu_;
  std::array<QAction*, 6> historyActions_{};
  KWColor foregroundColor_;
  KWColor backgroundColor_;
  const KWColor white_ = KWColor::FromRGB(255, 255, 255);
  const KWColor black_ = KWColor::FromRGB(0, 0, 0);
  bool eyedropperActive_ = false;
  const bool eyedropperOffered_;
};
