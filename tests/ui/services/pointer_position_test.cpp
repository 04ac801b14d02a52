/*
 * Checks that the current pointer position comes from the real cursor until a FakePointer is
 * constructed, that nested fakes answer innermost first, and that each one hands back to its
 * predecessor when its scope ends.
 */
#include "ui/services/pointer_position.h"

#include <QCursor>
#include <gtest/gtest.h>

#include "services/fake_pointer.h"
#include "widgets/widget_test_app.h"

namespace {

TEST(PointerPositionTest, AnInstalledPointerAnswersUntilItGoes) {
  WidgetTestApp();
  IPointerPosition* system = &CurrentPointerPosition();
  EXPECT_EQ(system->GlobalPos(), QCursor::pos());
  {
    FakePointer pointer(QPoint(30, 40));
    EXPECT_EQ(CurrentPointerPosition().GlobalPos(), QPoint(30, 40));
    {
      FakePointer inner(QPoint(1, 2));
      EXPECT_EQ(CurrentPointerPosition().GlobalPos(), QPoint(1, 2));
    }
    // Moved after the inner fake is gone, so the new position shows that the outer one is
    // answering again.
    pointer.MoveTo(QPoint(5, 6));
    EXPECT_EQ(CurrentPointerPosition().GlobalPos(), QPoint(5, 6));
  }
  EXPECT_EQ(&CurrentPointerPosition(), system);
}

}  // namespace
