/*
 * Covers the preview's error value and the reporter that shows it. The error turns a code into a
 * message and has to survive copying through Qt's type system as well as being thrown. The
 * reporter gets a callback in place of a box and a map for its counts, so the tests can report
 * further errors or throw while the box counts as open.
 */
#include "ui/preview/preview_error.h"

#include <gtest/gtest.h>

#include <QVariant>
#include <stdexcept>

namespace {

TEST(PreviewErrorTest, MessagesByCode) {
  struct Case {
    int code;
    const char* message;
  } cases[] = {
      // Two spaces after the full stop.
      {-1,
       "A general error occurred during previewing.  Restarting the application may fix the "
       "problem."},
      {-108, "The filter ran out of available memory while rendering the preview image."},
      {5, ""},
      {1, ""},
      {0, ""},
  };
  for (const Case& c : cases) {
    const PreviewErrorException error(c.code);
    EXPECT_EQ(error.Message(), QString::fromUtf8(c.message)) << c.code;
    EXPECT_EQ(error.Code(), c.code);
  }
}

TEST(PreviewErrorTest, TravelsAsACopyableQtValue) {
  const PreviewErrorException error(-108);
  // Queued connections find the type by the name in the signal's signature.
  const int id = QMetaType::type("PreviewErrorException");
  ASSERT_NE(id, int(QMetaType::UnknownType));
  // Qt copies the error knowing only its id, as a queued signal does. The copy belongs to the test
  // and must be destroyed with the same id.
  void* copy = QMetaType::create(id, &error);
  EXPECT_EQ(static_cast<PreviewErrorException*>(copy)->Message(), error.Message());
  QMetaType::destroy(id, copy);

  const QVariant carried = QVariant::fromValue(error);
  EXPECT_EQ(carried.value<PreviewErrorException>().Code(), -108);
  try {
    throw error;
  } catch (const std::exception& caught) {
    // The cast to a reference throws std::bad_cast if the caught object is not the full error
    // type.
    EXPECT_EQ(dynamic_cast<const PreviewErrorException&>(caught).Message(), error.Message());
  }
}

class PreviewErrorReporterTest : public ::testing::Test {
 protected:
  QMap<QString, int> counters;
  QStringList shown;
  std::function<void()> whileOpen;
  // The reporter writes its counts into the fixture's own map, so counters is declared before it
  // and outlives it.
  PreviewErrorReporter reporter{[this](const QString& message) {
                                  shown << message;
                                  // The reporter must already count as showing when the callback
                                  // runs, since that is what makes it drop nested errors.
                                  EXPECT_TRUE(reporter.ErrorShowing());
                                  if (whileOpen) whileOpen();
                                },
                                counters};
};

// Errors that come while the box is open (another tile, a paint from the
// box's own event loop) are dropped: one box, one count.
TEST_F(PreviewErrorReporterTest, OneBoxAtATime) {
  whileOpen = [this] {
    reporter.ShowError(PreviewErrorException(-1));
    reporter.ShowError(PreviewErrorException(-108));
  };
  reporter.ShowError(PreviewErrorException(-108));
  EXPECT_EQ(shown, QStringList{PreviewErrorException(-108).Message()});
  EXPECT_EQ(counters.value("PreviewErrorDisplayed"), 1);
  EXPECT_FALSE(reporter.ErrorShowing());

  // Once closed, the next error shows again and counts on.
  whileOpen = nullptr;
  reporter.ShowError(PreviewErrorException(5));
  EXPECT_EQ(shown.size(), 2);
  // Code 5 has no message, yet it still opens a box with empty text and is counted.
  EXPECT_EQ(shown.last(), QString());
  EXPECT_EQ(counters.value("PreviewErrorDisplayed"), 2);
}

TEST_F(PreviewErrorReporterTest, ABoxThatFailsDoesNotBlockTheNext) {
  whileOpen = [] { throw std::runtime_error("no box"); };
  EXPECT_THROW(reporter.ShowError(PreviewErrorException(-1)), std::runtime_error);
  // The showing state has to be reset when the callback throws too, or later errors would be
  // dropped.
  EXPECT_FALSE(reporter.ErrorShowing());
  whileOpen = nullptr;
  reporter.ShowError(PreviewErrorException(-1));
  EXPECT_EQ(shown.size(), 2);
  // Two messages but one count: shown is filled before the callback throws, while the count goes
  // up only for a box that returns.
  EXPECT_EQ(counters.value("PreviewErrorDisplayed"), 1);
}

}  // namespace
