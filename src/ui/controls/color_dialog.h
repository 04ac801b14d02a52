// The program's own modal colour picker: a 260 x 260 field of two colour
// components, a 30 px strip of the third (the dominant component), and the
// component editor with the OK and Cancel buttons.
//
// The editor holds the dialog's colour; the field and the strip keep copies
// of their component values and follow it through signals. Each picker
// keeps its gradient as a cached pixmap together with what it was drawn
// from, and draws it again only when that changed, so a marker drag repaints
// from the cache. The dominant component is remembered under "Color Picker
// Component Id" when the dialog is accepted. GUI thread.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "color/kw_color.h"
#include "ui/controls/color_shower.h"

class QDialogButtonBox;
class QPushButton;

// The same answers as KWColor::ToQColor and KWColor::FromQColor; an RGB
// colour needs no conversion, so it never reaches the host.
QColor KWColorToQColor(const KWColor& color);
KWColor QColorToKWColor(const QColor& color);

// The field's geometry and pixels, as plain functions. The two free
// components of a dominant one; false, leaving them, for a code out of 0..5.
bool FreeComponentsOf(DominantComponentId dominant, DominantComponentId* first,
                      DominantComponentId* second);
// A component's value in a colour, in the field's scale (hue in degrees,
// -1 without hue); 0 for an unknown code.
float ComponentValueOfColor(const QColor& color, DominantComponentId component);
// The axis values of contents column x (of width) and row y (of height).
int FieldFirstValue(int x, int width, DominantComponentId firstComponent);
int FieldSecondValue(int y, int height);
// The whole field for a dominant component and its value (field scale).
QImage RenderColorField(DominantComponentId dominant, int dominantValue, QSize size);

// The strip's geometry for a widget height: the value of a widget row and
// the row that marks a value.
int StripValueOfRow(int row, int height);
int StripRowOfValue(int value, int height);
// Strip value (0..255) of hue as degrees.
int StripHueDegrees(int value);
// The colour the strip's values make; invalid for an unknown code.
QColor StripColor(DominantComponentId dominant, int dominantValue, int first, int second);
// The strip's image, (width - 11) x (height - 10), for a widget of that size.
QImage RenderColorStrip(DominantComponentId dominant, int first, int second, QSize widgetSize);

class KWColorPicker : public QFrame {
  Q_OBJECT

 public:
  explicit KWColorPicker(QWidget* parent = nullptr);

  QSize sizeHint() const override;

  DominantComponentId DominantComponent() const { return dominant_; }
  int DominantValue() const { return dominantValue_; }
  KWColorComponentValue FirstValue() const { return {first_, firstValue_}; }
  KWColorComponentValue SecondValue() const { return {second_, secondValue_}; }
  // How often the gradient was drawn, for tests of the cache.
  int ImageRenders() const { return imageRenders_; }

 public slots:
  void setDominantColorComponent(DominantComponentId new_component);
  void setDominantValue(int value);
  void setCurrentColor(QColor color);

 signals:
  void newNonDominantValues(KWColorComponentValue _1stComponent,
                            KWColorComponentValue _2ndComponent);
  void needCurrentColor();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Pick(const QPointF& position);

  QPixmap cachedImage_;
  // What the cached image was drawn from.
  DominantComponentId cachedComponent_ = -1;
  int cachedValue_ = 0;
  int dominantValue_ = 100;
  DominantComponentId first_ = kHueComponent;
  float firstValue_ = 0.0f;
  DominantComponentId second_ = kSaturationComponent;
  float secondValue_ = 0.0f;
  DominantComponentId dominant_ = kValueComponent;
  int imageRenders_ = 0;
};

class KWColorLuminancePicker : public QWidget {
  Q_OBJECT

 public:
  explicit KWColorLuminancePicker(QWidget* parent = nullptr);

  DominantComponentId DominantComponent() const { return dominant_; }
  int DominantValue() const { return dominantValue_; }
  KWColorComponentValue FirstValue() const { return {first_, firstValue_}; }
  KWColorComponentValue SecondValue() const { return {second_, secondValue_}; }
  int ImageRenders() const { return imageRenders_; }

 public slots:
  void setDominantColorComponent(DominantComponentId new_component);
  void setDominantValue(int v);
  void setNonDominantComponentValues(KWColorComponentValue first, KWColorComponentValue second);
  void setCurrentColor(QColor color);

 signals:
  void newColor(QColor c);
  void newDominantValue(int dominant_value);
  void needCurrentColor();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Pick(const QPointF& position);
  QColor ColorOfValues() const;

  int dominantValue_ = 100;
  DominantComponentId first_ = kHueComponent;
  float firstValue_ = 100.0f;
  DominantComponentId second_ = kSaturationComponent;
  float secondValue_ = 100.0f;
  QPixmap cachedImage_;
  // What the cached image was drawn from; the dominant value is not part of
  // it, the rows show every value.
  DominantComponentId cachedComponent_ = -1;
  int cachedFirst_ = 0;
  int cachedSecond_ = 0;
  DominantComponentId dominant_ = kValueComponent;
  int imageRenders_ = 0;
};

class KWColorDialog : public QDialog {
  Q_OBJECT

 public:
  KWColorDialog(const KWColor& initial, QWidget* parent = nullptr);

  // Runs the dialog modally: the initial colour exactly when not accepted,
  // otherwise the editor's colour as RGB, or as CMYK when CMYK was set last.
  KWColor ExecAndGetColor();
  bool WasCancelled() const { return cancelled_; }
  // What ExecAndGetColor answers for the way the dialog was closed.
  KWColor ResultColor() const;
  QColor SelectedColor() const { return selectedColor_; }

  KWColorPicker* Field() const { return field_; }
  KWColorLuminancePicker* Strip() const { return strip_; }
  KWColorShower* Editor() const { return editor_; }
  QPushButton* OkButton() const { return okButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }

  void setVisible(bool visible) override;
  void done(int result) override;

 signals:
  void colorSelected(QColor color);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QDialogButtonBox* buttons_ = nullptr;
  KWColorPicker* field_ = nullptr;
  KWColorLuminancePicker* strip_ = nullptr;
  KWColorShower* editor_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QColor selectedColor_;
  bool cancelled_ = true;
};
