// The colour dialog's component editor: the current/original swatch, the
// HSV, RGB and hexadecimal fields, the CMYK fields in the host plug-in's
// engine, and the six radio buttons that choose the dominant component.
//
// Every edit converts the colour into all other forms with the other
// fields' signals blocked, repaints the swatch and then emits
// currentColorChanged once. CMYK values typed or given as a CMYK colour are
// kept exactly; the editor remembers whether CMYK was set last, and the
// dialog then answers CMYK. Conversions to and from CMYK go through
// ColorConversionFunction; nothing else calls the host. GUI thread.
#pragma once

#include <QColor>
#include <QFrame>
#include <QMetaType>
#include <QPoint>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QValidator>
#include <QVector>
#include <QWidget>
#include <cstdint>

#include "color/kw_color.h"

class QDrag;
class QLabel;
class QLineEdit;
class QMimeData;
class QRadioButton;

// A colour component the dialog's strip and field work with.
using DominantComponentId = int;
enum : DominantComponentId {
  kHueComponent = 0,  // degrees 0..360 in the field, 0..255 in the strip
  kSaturationComponent = 1,
  kValueComponent = 2,
  kRedComponent = 3,
  kGreenComponent = 4,
  kBlueComponent = 5,
  kComponentCount = 6,
};

// One free component of the field with its value, in the field's scale.
struct KWColorComponentValue {
  int32_t component = 0;
  float value = 0.0f;
};
Q_DECLARE_METATYPE(KWColorComponentValue)

// The percent arithmetic of the fields; fullScale is 255 in the dialog.
// Saturation or brightness x shown in percent, rounded.
int PercentOfComponent(int x, float fullScale);
// Percent p back to a component, truncated.
int ComponentOfPercent(int p, float fullScale);
// A CMYK component (255 no ink) shown as percent of ink, rounded.
int InkPercentOfCmykComponent(float c, float fullScale);
// Percent of ink back to a CMYK component.
int CmykComponentOfInkPercent(int p, float fullScale);
// Six lowercase hexadecimal digits of the colour's red, green and blue.
QString HexTextOfColor(const QColor& color);
// The colour carried by drag-and-drop data; invalid when there is none.
QColor ColorOfMimeData(const QMimeData* data);

// A spin box over 0..255.
class KWColSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  explicit KWColSpinBox(QWidget* parent = nullptr);
};

// A spin box over 0..100 percent of a component whose full scale it keeps.
class KWPercentSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  KWPercentSpinBox(QWidget* parent, float fullScale);
  float FullScale() const { return fullScale_; }

 private:
  float fullScale_;
};

// Up to six hexadecimal digits, the input mask's blanks ignored: Acceptable
// when empty or complete, Intermediate in between.
class HexStringValidator : public QValidator {
  Q_OBJECT

 public:
  explicit HexStringValidator(QObject* parent = nullptr);
  State validate(QString& input, int& pos) const override;

 private:
  QRegularExpressionValidator digits_;
};

// The swatch: the current colour over the original one. A click on the
// lower half reverts; drags carry the current colour, drops replace it.
class KWColorShowLabel : public QFrame {
  Q_OBJECT

 public:
  KWColorShowLabel(const KWColor& initial, QWidget* parent = nullptr);

  const KWColor& CurrentColor() const { return current_; }
  // Shown at the next paint; the editor repaints at once.
  void SetCurrentColor(const KWColor& color) { current_ = color; }
  const KWColor& OriginalColor() const { return original_; }
  // The data a drag of the swatch carries.
  QMimeData* CreateDragMimeData() const;

 signals:
  void colorDropped(QRgb color);
  void colorReverted(KWColor original_color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QRect LowerHalf() const;

  KWColor current_;
  KWColor original_;
  // The original converted once: painting must not ask the host each time.
  QColor originalShown_;
  bool pressed_ = false;
  QPoint pressPosition_;
};

class KWColorShower : public QWidget {
  Q_OBJECT

 public:
  KWColorShower(QWidget* parent, const KWColor& initial);

  // Sets every form from the colour; emits nothing.
  void setKWColor(const KWColor& color);
  void retranslateStrings();

  QColor CurrentColor() const { return current_; }
  // Cyan, magenta, yellow and black on the KWColor scale (255 no ink).
  const float* CmykValues() const { return cmyk_; }
  bool IsCmykLast() const { return cmykLast_; }
  bool IsCmykShown() const { return cmykShown_; }
  DominantComponentId DominantComponent() const { return dominant_; }
  // Checks the component's radio button without its toggle slot running,
  // makes it dominant and emits DominantColorComponentChanged.
  void SelectDominantComponent(DominantComponentId component);
  KWColorShowLabel* Swatch() const { return swatch_; }
  KWColor OriginalColor() const { return swatch_->OriginalColor(); }

  // The fields, for the dialog's tests and the gallery.
  QSpinBox* HueBox() const { return hue_; }
  KWPercentSpinBox* SaturationBox() const { return saturation_; }
  KWPercentSpinBox* BrightnessBox() const { return brightness_; }
  KWColSpinBox* RedBox() const { return red_; }
  KWColSpinBox* GreenBox() const { return green_; }
  KWColSpinBox* BlueBox() const { return blue_; }
  QLineEdit* HexEdit() const { return hex_; }
  // Null when the CMYK fields are not shown; index 0..3 is C, M, Y, K.
  KWPercentSpinBox* CmykBox(int index) const { return cmykBoxes_[index]; }
  QRadioButton* ComponentRadio(DominantComponentId component) const { return radios_[component]; }

 public slots:
  void setColor(QColor new_color);
  void setColorAndEmitColorChanged(KWColor new_color);
  void rgbEd();
  void hsvEd();
  void CMYKEdited();
  void RawHexEdited(QString value);
  void HSV_H_Radio_Toggle(bool on);
  void HSV_S_Radio_Toggle(bool on);
  void HSV_V_Radio_Toggle(bool on);
  void RGB_R_Radio_Toggle(bool on);
  void RGB_G_Radio_Toggle(bool on);
  void RGB_B_Radio_Toggle(bool on);
  void currentColorRequested();

 signals:
  void currentColorChanged(QColor color);
  void DominantColorComponentChanged(DominantComponentId new_component);

 private:
  void RadioToggled(DominantComponentId component, bool on);
  void ShowHsv();
  void ShowRgb();
  void ShowHex();
  // The CMYK fields from the host's conversion of the current colour; the
  // CMYK values stay as they are.
  void ShowCmykOfCurrentColor();
  void ShowCmykValues();
  void RefreshSwatch();

  QColor current_;
  float cmyk_[4] = {255.0f, 255.0f, 255.0f, 255.0f};
  bool cmykLast_ = false;
  bool cmykShown_ = false;
  DominantComponentId dominant_ = kValueComponent;

  KWColorShowLabel* swatch_ = nullptr;
  QSpinBox* hue_ = nullptr;
  KWPercentSpinBox* saturation_ = nullptr;
  KWPercentSpinBox* brightness_ = nullptr;
  KWColSpinBox* red_ = nullptr;
  KWColSpinBox* green_ = nullptr;
  KWColSpinBox* blue_ = nullptr;
  QLineEdit* hex_ = nullptr;
  KWPercentSpinBox* cmykBoxes_[4] = {nullptr, nullptr, nullptr, nullptr};
  QRadioButton* radios_[kComponentCount] = {};

  // Labels whose texts retranslateStrings sets, with their source texts.
  struct TranslatedLabel {
    QLabel* label;
    const char* text;
  };
  QVector<TranslatedLabel> labels_;
};
