// The notification bar, the two feedback slots and the resize limits.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSysInfo>
#include <QTest>
#include <QUrlQuery>
#include <algorithm>
#include <memory>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/settings_keys.h"
#include "reports/analytics.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "services/url_capture.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/batch/notification_panel.h"
#include "ui/batch/pane_auto_hide.h"
#include "ui/window/modal_dialog_runner.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

// Types into the dialog it is given and closes it with the scripted result.
class ScriptedDialogRunner : public IModalDialogRunner {
 public:
  // Installing keeps the runner that was current before, and the destructor puts it back. Runners
  // in nested scopes must therefore end in reverse order, as automatic objects do.
  ScriptedDialogRunner() : previous_(SetCurrentModalDialogRunner(this)) {}
  ~ScriptedDialogRunner() override { SetCurrentModalDialogRunner(previous_); }

  QString name;
  QString feedback;
  int result = QDialog::Accepted;
  int runs = 0;

  int Run(QDialog& dialog) override {
    ++runs;
    // findChild gives null when the dialog has no such field, so a dialog with just one of the two
    // kinds still runs. The text goes into the first match only.
    if (QLineEdit* edit = dialog.findChild<QLineEdit*>()) edit->setText(name);
    if (QPlainTextEdit* edit = dialog.findChild<QPlainTextEdit*>()) edit->setPlainText(feedback);
    // The dialog is never executed: no event loop starts, and the caller gets the scripted result
    // at once.
    return result;
  }

 private:
  IModalDialogRunner* previous_;
};

// Searches the whole tree below the panel and also finds a hidden button, so callers test
// isHidden() to learn whether the link is offered.
QPushButton* LearnMoreButton(NotificationPanel& panel) {
  for (QPushButton* button : panel.findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("Learn More")) return button;
  return nullptr;
}

// The counters are totals, and a missing key reads as 0. Tests compare a difference and not the
// total.
int WindowResized() { return UsageCounters().value(QStringLiteral("WindowResized")); }

class FilterWindowNotifyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }
  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
    // Cleared before the window is made, so an entry written by its constructor would still show
    // up in a test that expects an empty log.
    Analytics::Instance().Reset();
    window_ = std::make_unique<TestFilterWindow>();
  }
  void TearDown() override {
    // The window goes before the general filter it was created after, so the filter exists for the
    // window's whole life.
    window_.reset();
    Analytics::Instance().Reset();
    DestroyGeneralFilter(general_);
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<TestFilterWindow> window_;
};

TEST_F(FilterWindowNotifyTest, EveryOverloadShowsTheLinkOnlyForANonZeroInfoType) {
  QWidget* companion = new QWidget(window_.get());
  NotificationPanel* panel = new NotificationPanel(companion);
  // The panel is built on the companion and then moved to the window. The companion is no longer
  // its parent, yet the checks below expect the two to show and hide together.
  panel->setParent(window_.get());
  window_->notificationPanel = panel;
  const QString infoUrl = QStringLiteral("https://help.velquor.example/tips");

  enum Overload { kFull, kWithoutUrl, kWithoutInfo };
  struct Case {
    Overload overload;
    NotifyInfoType infoType;
    bool link;
    const char* opened;  // what Learn More opens; empty: nothing
  } const cases[] = {
      {kFull, 1, true, "https://help.velquor.example/tips"},
      {kFull, -2, true, "https://help.velquor.example/tips"},
      {kFull, 0, false, ""},
      {kWithoutUrl, 3, true, ""},
      {kWithoutUrl, 0, false, ""},
      {kWithoutInfo, 0, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.overload << " " << c.infoType);
    // Each case starts from a hidden panel. Otherwise the message of the case before would already
    // satisfy the checks that the panel is shown.
    window_->HideNotifyPanel();
    ASSERT_TRUE(panel->isHidden());
    const QString message = QStringLiteral("Message %1").arg(c.infoType);
    switch (c.overload) {
      case kFull: window_->ShowNotifyPanel(kNotifyTip, message, c.infoType, infoUrl); break;
      case kWithoutUrl: window_->ShowNotifyPanel(kNotifyTip, message, c.infoType); break;
      case kWithoutInfo: window_->ShowNotifyPanel(kNotifyTip, message); break;
    }
    EXPECT_FALSE(panel->isHidden());
    EXPECT_FALSE(companion->isHidden());
    // Each message builds its row anew.
    QPushButton* learnMore = LearnMoreButton(*panel);
    ASSERT_NE(learnMore, nullptr);
    // The button exists even without a link and is then just hidden. isHidden() reads the widget's
    // own flag, so this works although the window itself is never shown here.
    EXPECT_EQ(!learnMore->isHidden(), c.link);
    // A new capture for each case keeps a URL opened by an earlier one out of the comparison.
    UrlCapture capture;
    if (c.link) learnMore->click();
    // first() must not be called on an empty list. With info type 3 and no URL the click opens
    // nothing, which gives the empty string the table expects.
    const QString opened = capture.Urls().isEmpty() ? QString() : capture.Urls().first().toString();
    EXPECT_EQ(opened, QString::fromUtf8(c.opened));
  }
  window_->HideNotifyPanel();
  EXPECT_TRUE(panel->isHidden());
  EXPECT_TRUE(companion->isHidden());
}

TEST_F(FilterWindowNotifyTest, WithoutAPanelNotificationsChangeNothing) {
  ASSERT_EQ(window_->notificationPanel, nullptr);
  window_->ShowNotifyPanel(kNotifyCritical, QStringLiteral("No panel"), 1, QStringLiteral("x"));
  window_->HideNotifyPanel();
}

TEST_F(FilterWindowNotifyTest, OnlyAnAcceptedFeedbackDialogAddsItsTextToTheReport) {
  ScriptedDialogRunner runner;
  // Quotes, markup and a line break reach the report.
  runner.name = QStringLiteral("Ann \"A\" <b>");
  runner.feedback = QStringLiteral("Slow & <odd>\nsecond line");
  runner.result = QDialog::Rejected;
  window_->mailFeedback();
  // Shows that the dialog did run, so the empty log below comes from the rejection and not from a
  // dialog that never opened.
  EXPECT_EQ(runner.runs, 1);
  EXPECT_TRUE(Analytics::Instance().Log().isEmpty());

  runner.result = QDialog::Accepted;
  window_->mailFeedback();
  EXPECT_EQ(runner.runs, 2);
  // The same text was typed in both runs, so the single entry belongs to the accepted one.
  EXPECT_EQ(Analytics::Instance().Log().size(), 1);
  // Entries are JSON strings: the quotes and the line break escaped.
  EXPECT_EQ(Analytics::Instance().Values("Feedback", "Feedback"),
            QStringList("\"Ann \\\"A\\\" <b>::Slow & <odd>\\nsecond line\""));
}

TEST_F(FilterWindowNotifyTest, BetaMailLinkCarriesTheAddressSubjectAndSystem) {
  const QString body = QStringLiteral("OS is Linux (%1)").arg(QSysInfo::prettyProductName());
  struct Case {
    const char* configured;  // null: the setting is absent
    const char* address;
  } const cases[] = {
      {nullptr, "feedback@velquor.example"},
      {"beta-team@velquor.example", "beta-team@velquor.example"},
  };
  for (const Case& c : cases) {
    QSettings settings;
    if (c.configured) {
      WriteSetting(settings, SharedSettings::kFeedbackMailAddress, QString::fromUtf8(c.configured));
    } else {
      // The absent case needs the key gone, not empty, so that the default address is used.
      settings.remove(SharedSettings::kFeedbackMailAddress.Path());
    }
    settings.sync();
    const QUrl url = window_->getBetaEmailUrl();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QString::fromUtf8(c.address));
    const QUrlQuery query(url);
    // FullyDecoded turns the percent escapes of the link back into plain text, spaces included.
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded),
              QStringLiteral("Daubery 4 Beta Feedback"));
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), body);
    // Subject and body are the only query items; the address is in the path.
    EXPECT_EQ(query.queryItems().size(), 2);
  }
}

TEST_F(FilterWindowNotifyTest, ResizingLimitsTheStripAndTheBrowserAndCountsEveryResize) {
  auto* strip = new MultipleThumbnailsWidget(window_.get(), 75, 0.0f, 1, false, 0, false);
  window_->batchStrip = strip;
  QWidget browser;
  browser.setMinimumWidth(100);
  window_->browserFake.widget = &browser;
  QWidget view;
  // This minimum is the 320 in the expected browser width below, and the browser's own minimum is
  // the 100 there.
  view.setMinimumWidth(320);
  window_->previewFake.view = &view;
  window_->resize(1200, 800);
  window_->show();
  // Read after the first resize and show(), so only the resizes of the loop are counted.
  const int before = WindowResized();

  struct Case {
    int width, height;
    int stripMaximum;  // the height × 0.66, truncated
  } const cases[] = {
      {1600, 1000, 660},
      {1500, 301, 198},  // 198.66
      {1400, 50, 33},
      // Too narrow for the browser's minimum: the maximum stays at it.
      {700, 400, 264},
  };
  int resizes = 0;
  for (const Case& c : cases) {
    window_->resize(c.width, c.height);
    ++resizes;
    // The limits below are computed from the requested size, so they mean nothing if the window
    // did not take it.
    ASSERT_EQ(window_->size(), QSize(c.width, c.height));
    EXPECT_EQ(strip->maximumHeight(), c.stripMaximum) << c.height;
    // What is left after the view's minimum, the right pane and 150 more pixels. At width 700 that
    // is 230 minus the right pane, which falls below 100 once the pane is wider than 130.
    EXPECT_EQ(browser.maximumWidth(),
              std::max(100, c.width - 320 - window_->RightPaneWidth() - 150))
        << c.width;
  }
  // Every case differs in size from the one before it, since a resize to the same size would send
  // no event.
  EXPECT_EQ(WindowResized() - before, resizes);
}

TEST_F(FilterWindowNotifyTest, OnlyAVisibleBatchPaneFollowsTheWindow) {
  QWidget* payload = new QWidget(window_.get());
  payload->setMinimumSize(200, 90);
  auto* pane = new PaneAutoHide(window_.get(), PaneAutoHide::kBottom, payload,
                                QStringLiteral("bottomPane"));
  pane->unDock();
  pane->setGeometry(0, 700, 900, PaneAutoHide::kStripThickness);
  window_->batchPane = pane;
  window_->resize(900, 720);
  window_->show();
  // Above the payload's minimum size, which would change it otherwise.
  const QRect untouched(5, 6, 250, 100);

  for (const bool visible : {false, true}) {
    pane->setVisible(visible);
    // Set after setVisible(), so that a layout done on showing the pane is not mistaken for a
    // reaction to the resize.
    payload->setGeometry(untouched);
    window_->resize(1000, 760);
    // Back to the starting size, so the second round begins with the same window as the first.
    window_->resize(900, 720);
    EXPECT_EQ(payload->geometry() != untouched, visible) << visible;
  }
}

}  // namespace
