/*
 * Swaps itself in as provider; nested fakes must end in reverse order.
 */
#include "services/fake_pointer.h"

FakePointer::FakePointer(const QPoint& globalPos)
    : pos_(globalPos), previous_(SetCurrentPointerPosition(this)) {}

FakePointer::~FakePointer() { SetCurrentPointerPosition(previous_); }
