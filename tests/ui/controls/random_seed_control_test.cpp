/*
 * Exercises a seed field and its random button against two sources of truth: the seed the window
 * last handed to the control, and the seed held by the general filter. Typed text is judged when
 * the field loses focus, so the tests edit through EditField and then compare the field with the
 * window's log. The filter instance must exist before a seed is set or judged, and the window must
 * be active for focus to move. The fake window only logs reports, so the filter's seed stays as
 * SetFilterSeed left it.
 */
#include "ui/controls/random_seed_control.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "controls/fake_filter_window.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/four_char_code.h"
#include "widgets/widget_test_app.h"

namespace {

constexpr int kKey = FourCC("RndS");

// The seed control in an active window beside the filter it reads the
// current seed from.
class RandomSeedControlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WidgetTestApp(); }

  void SetUp() override {
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(GeneralFilter::Instance(), nullptr);
    control_ = new RandomSeedControl(kKey);
    window_.AddControl(control_);
    field_ = control_->findChild<QLineEdit*>();
    button_ = control_->findChild<QPushButton*>();
    ASSERT_TRUE(field_ && button_);
    window_.show();
    window_.activateWindow();
    // A widget gets focus only in an active window; without this wait the focus-out that commits
    // an edit might not happen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  void TearDown() override { DestroyGeneralFilter(general_); }

  // Writes straight into the filter's parameters, so the field keeps its text and nothing is
  // logged.
  void SetFilterSeed(int seed) { GeneralFilter::Instance()->CurrentParameters()[kKey] = seed; }

  // Focus into the field, replace its text by typing when typed is not
  // null, focus out.
  void EditField(const char* typed) {
    field_->setFocus();
    EXPECT_TRUE(field_->hasFocus());
    // Null and "" differ: null leaves the text untouched, while "" deletes it and types nothing,
    // leaving the field empty.
    if (typed) {
      field_->selectAll();
      QTest::keyClick(field_, Qt::Key_Backspace);
      QTest::keyClicks(field_, typed);
    }
    field_->clearFocus();
  }

  // Declared first and so destroyed last, after TearDown has destroyed the filter that was created
  // with it.
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  FakeFilterWindow window_;
  RandomSeedControl* control_ = nullptr;
  QLineEdit* field_ = nullptr;
  QPushButton* button_ = nullptr;
};

TEST_F(RandomSeedControlTest, ATypedSeedIsTakenOnFocusOutWhenItIsNew) {
  const QString value = QString("value %1 ").arg(kKey);
  struct Case {
    const char* name;
    int shown;          // handed in by the window
    int filterSeed;     // the filter's current seed
    const char* typed;  // null: focus in and out without typing
    const char* shows;
    QStringList log;
  };
  // Empty and 0 are rejected and the shown seed returns. 321 is accepted but not reported, because
  // the filter already holds it. The field takes four digits, so 12345 appears as 1234; merely
  // passing through the field must not report that cut number as a new seed.
  const Case cases[] = {
      {"emptied", 500, 500, "", "500", {}},
      {"zero", 500, 500, "0", "500", {}},
      {"the filter's own seed", 500, 321, "321", "321", {}},
      {"another seed", 500, 500, "42", "42", {value + "42", "undo"}},
      {"the highest seed", 500, 500, "9999", "9999", {value + "9999", "undo"}},
      {"a fifth digit", 500, 500, "12345", "1234", {value + "1234", "undo"}},
      {"not edited", 500, 321, nullptr, "500", {}},
      {"a long seed shown cut, not edited", 12345, 12345, nullptr, "1234", {}},
      {"a long seed shown cut, emptied", 12345, 12345, "", "1234", {}},
  };
  for (const Case& c : cases) {
    window_.SetParameter(kKey, c.shown);
    SetFilterSeed(c.filterSeed);
    window_.ClearEvents();
    EditField(c.typed);
    EXPECT_EQ(field_->text(), c.shows) << c.name;
    EXPECT_EQ(window_.Log(), c.log) << c.name;
  }
}

TEST_F(RandomSeedControlTest, OnlyAnEditSinceTheFieldWasLastSetIsTaken) {
  window_.SetParameter(kKey, 500);
  SetFilterSeed(500);
  EditField("42");
  EXPECT_EQ(window_.Log().size(), 2);
  window_.ClearEvents();

  // 42 still differs from the filter's 500, so comparing the two would report it again; what
  // prevents this is that no edit has happened since.
  EditField(nullptr);  // the filter still holds 500; 42 was already taken
  window_.SetParameter(kKey, 77);
  EditField(nullptr);
  EXPECT_TRUE(window_.Log().isEmpty()) << window_.Log().join(", ").toStdString();
  EXPECT_EQ(field_->text(), "77");

  EditField("0");  // restores the stored seed, which then is a shown value
  EditField(nullptr);
  EXPECT_TRUE(window_.Log().isEmpty()) << window_.Log().join(", ").toStdString();
  // A rejected entry goes back to 77, the seed last handed to the control, and not to the filter's
  // 500.
  EXPECT_EQ(field_->text(), "77");
}

TEST_F(RandomSeedControlTest, EveryPressDrawsAndReportsASeedBelowTheHighest) {
  QTest::mouseClick(button_, Qt::LeftButton);
  ASSERT_EQ(window_.Log().size(), 2);
  EXPECT_EQ(window_.Log().last(), "undo");
  EXPECT_EQ(window_.Events().first().value.toString(), field_->text());

  constexpr int kPresses = 10000;
  window_.ClearEvents();
  for (int i = 0; i < kPresses; ++i) button_->click();
  const auto& events = window_.Events();
  ASSERT_EQ(events.size(), 2 * kPresses);
  QSet<int> drawn;
  // Each press logs a pair, the value at the even index and its undo step right after, so 10000
  // presses make 20000 events.
  for (int i = 0; i < events.size(); i += 2) {
    ASSERT_EQ(events[i].kind, FakeFilterWindow::Event::kValueChanged);
    ASSERT_EQ(events[i + 1].kind, FakeFilterWindow::Event::kUndoStep);
    const int seed = events[i].value.toInt();
    ASSERT_GE(seed, 1);
    ASSERT_LE(seed, 9998);
    drawn << seed;
  }
  // The very last event is an undo step, so the last seed sits one before it.
  EXPECT_EQ(field_->text(), events[events.size() - 2].value.toString());
  // 10000 even draws from 9998 seeds give about 63 percent distinct ones, some 6300, which leaves
  // 5000 a wide margin.
  EXPECT_GT(drawn.size(), 5000);  // a drawn sequence, not one seed over and over
}

TEST_F(RandomSeedControlTest, ShowsTheSeedSilentlyAndTextsAreTranslatable) {
  window_.SetParameter(kKey, 1234);
  // A seed under another key must not replace the 1234 shown.
  window_.SetParameter(FourCC("PIsd"), 99);
  EXPECT_EQ(field_->text(), "1234");
  EXPECT_TRUE(window_.Events().isEmpty());
  EXPECT_EQ(button_->text(), "Random Seed");
  EXPECT_EQ(control_->toolTip(), "Controls the random aspect of the filter");
  EXPECT_EQ(field_->maxLength(), 4);
}

}  // namespace
