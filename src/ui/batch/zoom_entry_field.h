// The zoom entry field: a line edit where the user types the preview's zoom
// as a percentage ("50", "50%", "12.5 %") or as a ratio ("1:2", "3:1").
// Enter or leaving the field commits; the window connects zoomEntered to the
// preview view's setZoomLevel and shows the view's zoom with ShowZoom.
#pragma once

#include <QLineEdit>
#include <QLocale>
#include <QString>
#include <optional>

// The zoom range of the preview device.
constexpr double kMinimumEntryZoom = 0.01;
constexpr double kMaximumEntryZoom = 32.0;

// The zoom factor a typed text asks for, clamped to the device range; none
// for text that names no positive finite zoom. The decimal separator is "."
// or the locale's own.
std::optional<double> ParseZoomEntry(const QString& text, const QLocale& locale);

// The zoom as shown: a whole percentage from 10 % up, one decimal below
// ("6.3%"), with the locale's decimal separator.
QString FormatZoomEntry(double zoom, const QLocale& locale);

class ZoomEntryField : public QLineEdit {
  Q_OBJECT

 public:
  explicit ZoomEntryField(QWidget* parent = nullptr);

 public slots:
  void ShowZoom(double zoom);

 signals:
  void zoomEntered(double zoom);

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Commit();
  void RestoreShownZoom();

  QString shownText_;
};
