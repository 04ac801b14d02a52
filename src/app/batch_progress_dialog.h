// StandAloneProgressAbort: the small dialog that shows how far a render to
// files has come (the current image and, for several images, the batch) and
// offers Cancel. The render-and-save driver reports to it and polls it.
//
// It works the same shown or hidden: a run without a window keeps it hidden
// and only polls it. It never closes itself: Cancel sets the cancelled flag,
// which stays set; Escape sets it too and hides the dialog.
#pragma once

#include <QDialog>
#include <QFontMetrics>
#include <QString>

#include "host/host_adapter.h"

class QLabel;
class QProgressBar;
class QPushButton;

class StandAloneProgressAbort : public QDialog, public ProgressAbortDelegate {
  Q_OBJECT

 public:
  // multipleImages adds the batch bar and label.
  explicit StandAloneProgressAbort(bool multipleImages, QWidget* parent = nullptr);
  ~StandAloneProgressAbort() override;

  bool IsAborted() override;
  // fraction 0..1 (outside values clamp, NaN reads as 0); the text loses its
  // beginning to an ellipsis when wider than the image bar.
  void SetProgress(double fraction, QString text) override;
  // index images done out of count; ignored without a batch bar and unless
  // 0 <= index < count.
  void SetImageProgress(int index, int count) override;

 private slots:
  void onCancel();

 private:
  QProgressBar* imageBar_;
  QLabel* imageLabel_;
  QProgressBar* batchBar_ = nullptr;
  QLabel* batchLabel_ = nullptr;
  QPushButton* cancelButton_;
  QFontMetrics statusMetrics_;
  bool cancelled_ = false;
};
