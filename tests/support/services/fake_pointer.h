// A pointer that stays where the test puts it. Installs itself as the
// current pointer-position provider and restores the previous one when
// destroyed.
#pragma once

#include <QPoint>

#include "ui/services/pointer_position.h"

class FakePointer : public IPointerPosition {
 public:
  explicit FakePointer(const QPoint& globalPos = QPoint(-10000, -10000));
  ~FakePointer() override;
  FakePointer(const FakePointer&) = delete;
  FakePointer& operator=(const FakePointer&) = delete;

  void MoveTo(const QPoint& globalPos) { pos_ = globalPos; }
  // Somewhere no window of a test lies.
  void MoveAway() { pos_ = QPoint(-10000, -10000); }
  QPoint GlobalPos() const override { return pos_; }

 private:
  QPoint pos_;
  IPointerPosition* previous_ = nullptr;
};
