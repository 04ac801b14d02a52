/*
 * Tests a NotificationPanel through its child widgets, the companion widget shown with it and the
 * settings it writes. A test sets a message with SetNotification(), which does not show it, then
 * calls ShowNotification() and may click a button. Dismissing stores the state of the tick for
 * that kind of message, and a later ShowNotification() hides the panel if the kind was silenced.
 * The fixture holds the panel and its companion, while the captured log is a static list that the
 * link test clears for each case.
 */
#include "ui/batch/notification_panel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QtTest/QTest>

#include "services/settings_sandbox.h"
#include "services/url_capture.h"
#include "ui/artwork/artwork_resources.h"
#include "widgets/widget_test_app.h"

namespace {

// A Qt message handler is a plain function and cannot capture, so the list has to be reachable
// from outside the test.
QStringList& CapturedLog() {
  static QStringList log;
  return log;
}

// Takes messages of every type and does not pass them on, so anything Qt logs while this is
// installed counts.
void CaptureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
  CapturedLog() << message;
}

class NotificationPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp() makes GoogleTest skip the test body.
    ASSERT_TRUE(sandbox_.IsValid());
  }

  QPushButton* Button(const QString& text) const {
    for (QPushButton* button : panel_.findChildren<QPushButton*>())
      if (button->text() == text) return button;
    return nullptr;
  }
  QCheckBox* Check() const { return panel_.findChild<QCheckBox*>(); }
  // The text label is told from the icon label by having no pixmap. This relies on the panel
  // holding just these two labels, which ANewMessageReplacesTheRow checks.
  QLabel* Message() const {
    for (QLabel* label : panel_.findChildren<QLabel*>())
      if (label->pixmap(Qt::ReturnByValue).isNull()) return label;
    return nullptr;
  }
  QImage Icon() const {
    for (QLabel* label : panel_.findChildren<QLabel*>())
      if (!label->pixmap(Qt::ReturnByValue).isNull())
        return label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32);
    return QImage();
  }
  // The message shown, then dismissed with or without the tick.
  void ShowAndDismiss(NotifyType type, bool tick) {
    panel_.SetNotification(type, "Message", false, QString());
    // For a kind already silenced this leaves the panel hidden. The tick and the click below still
    // reach their widgets, which is how DismissWithoutTheTickClearsAnEarlierTick can undo the
    // silence.
    panel_.ShowNotification();
    Check()->setChecked(tick);
    QTest::mouseClick(Button("Dismiss"), Qt::LeftButton);
  }

  QApplication& app_ = WidgetTestApp();  // before any widget
  // Declared before the panel, so it is constructed earlier and destroyed later. The companion
  // likewise outlives the panel, which is given its address.
  SettingsSandbox sandbox_;
  QWidget companion_;
  NotificationPanel panel_{&companion_};
};

// What a person tells the pictures by: a red error disc, an amber warning
// triangle and a pale yellow bulb, sampled away from their white and dark
// marks.
TEST(NotificationIcons, ErrorIsRedWarningAmberTipYellow) {
  WidgetTestApp();
  InitArtworkResources();
  // The body points are pixels of the 32x32 picture. Both hue bounds are inclusive, so the amber
  // and yellow ranges meet at 45.
  const struct {
    const char* path;
    QPoint body;
    int hueLow, hueHigh;  // degrees
  } cases[] = {
      {":/icons/errorIcon", {8, 16}, 0, 10},
      {":/icons/warningIcon", {10, 24}, 30, 45},
      {":/icons/tipIcon", {16, 10}, 45, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const QImage image(c.path);
    ASSERT_EQ(image.size(), QSize(32, 32));
    // These resource names have no extension, so the suffix goes at the very end.
    EXPECT_EQ(QImage(QString(c.path) + "@2x").size(), QSize(64, 64));
    const QColor colour = image.pixelColor(c.body);
    // Full opacity shows that the point lies on the shape and not on a transparent surround or a
    // soft edge.
    EXPECT_EQ(colour.alpha(), 255);
    // Grey has no hue (Qt reports -1), so the colour must be clearly saturated for the range below
    // to mean anything.
    EXPECT_GT(colour.hsvSaturation(), 150);
    EXPECT_GE(colour.hsvHue(), c.hueLow);
    EXPECT_LE(colour.hsvHue(), c.hueHigh);
  }
}

TEST_F(NotificationPanelTest, EachKindHasItsIconAndControls) {
  // Critical messages offer no way to dismiss them, with or without a link. The bare 7 gets the
  // tip's icon and controls. One panel serves all cases in turn, so the update case also shows
  // that the controls missing from the critical ones come back.
  const struct {
    NotifyType type;
    bool hasInfo;
    const char* icon;  // the resource its label shows
    bool dismissable;
  } cases[] = {
      {kNotifyTip, false, ":/icons/tipIcon", true},
      {kNotifyWarning, true, ":/icons/warningIcon", true},
      {kNotifyCritical, false, ":/icons/errorIcon", false},
      {kNotifyCritical, true, ":/icons/errorIcon", false},
      {kNotifyUpdate, true, ":/icons/tipIcon", true},
      {7, false, ":/icons/tipIcon", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " info " << c.hasInfo);
    panel_.SetNotification(c.type, "Something happened.", c.hasInfo, "https://example.org/");
    const QImage expected = QImage(c.icon).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(Icon(), expected);
    // The panel is never shown here, so isVisible() would be false for every child. isHidden()
    // tells whether the widget itself is hidden.
    EXPECT_EQ(!Button("Dismiss")->isHidden(), c.dismissable);
    EXPECT_EQ(!Check()->isHidden(), c.dismissable);
    EXPECT_EQ(!Button("Learn More")->isHidden(), c.hasInfo);
    EXPECT_FALSE(Check()->isChecked());
  }
}

TEST_F(NotificationPanelTest, ANewMessageReplacesTheRow) {
  panel_.SetNotification(kNotifyWarning, "First", true, "https://example.org/");
  panel_.SetNotification(kNotifyTip, "Second", true, "https://example.org/");
  // The search is recursive and no events run between the two calls, so widgets of the first row
  // that were only queued for deletion would still be counted.
  EXPECT_EQ(panel_.findChildren<QLabel*>().size(), 2);
  EXPECT_EQ(panel_.findChildren<QPushButton*>().size(), 2);
  EXPECT_EQ(panel_.findChildren<QCheckBox*>().size(), 1);
  EXPECT_EQ(Message()->text(), "Second");
}

TEST_F(NotificationPanelTest, ThePanelAndItsCompanionShowAndHideTogether) {
  EXPECT_TRUE(panel_.isHidden());
  EXPECT_TRUE(companion_.isHidden());
  panel_.SetNotification(kNotifyCritical, "Error", false, QString());
  EXPECT_TRUE(panel_.isHidden());  // setting does not show
  panel_.ShowNotification();
  EXPECT_FALSE(panel_.isHidden());
  EXPECT_FALSE(companion_.isHidden());
  panel_.HideNotification();
  EXPECT_TRUE(panel_.isHidden());
  EXPECT_TRUE(companion_.isHidden());
}

TEST_F(NotificationPanelTest, DontShowAgainSilencesOnlyThatKind) {
  ShowAndDismiss(kNotifyTip, true);
  EXPECT_TRUE(panel_.isHidden());
  EXPECT_TRUE(companion_.isHidden());
  {
    QSettings settings;
    EXPECT_EQ(settings.value("NotificationDismiss/NotificationTip"), QVariant(true));
    // The other kind has no entry at all, rather than one holding false.
    EXPECT_FALSE(settings.contains("NotificationDismiss/NotificationWarning"));
  }

  // The words differ from the dismissed message: silencing goes by kind, not by text.
  panel_.SetNotification(kNotifyTip, "Another tip, other words", false, QString());
  panel_.ShowNotification();
  EXPECT_TRUE(panel_.isHidden());
  EXPECT_TRUE(companion_.isHidden());

  // Besides showing that another kind still appears, this leaves the panel visible for the last
  // step.
  panel_.SetNotification(kNotifyWarning, "A warning", false, QString());
  panel_.ShowNotification();
  EXPECT_FALSE(panel_.isHidden());

  // A silenced kind hides a panel that was showing.
  panel_.SetNotification(kNotifyTip, "A tip", false, QString());
  panel_.ShowNotification();
  EXPECT_TRUE(panel_.isHidden());
}

TEST_F(NotificationPanelTest, DismissWithoutTheTickClearsAnEarlierTick) {
  ShowAndDismiss(7, true);
  EXPECT_EQ(QSettings().value("NotificationDismiss/NotificationNone"), QVariant(true));
  // Dismissing without the tick writes false over the stored true; the key is not removed.
  ShowAndDismiss(7, false);
  EXPECT_EQ(QSettings().value("NotificationDismiss/NotificationNone"), QVariant(false));
  panel_.ShowNotification();
  EXPECT_FALSE(panel_.isHidden());
}

TEST_F(NotificationPanelTest, LearnMoreOpensOnlyWebLinks) {
  // A link opens only with a web scheme, a host and strictly valid syntax. The scheme may be in
  // capitals, as the last case shows.
  const struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"", false},
      {"file:///etc/passwd", false},
      {"javascript:x", false},
      {"mailto:someone@example.org", false},
      {"https://", false},                 // no host
      {"http://exa mple.org/", false},     // invalid when strict
      {"https://help.example.org/oil?lang=en", true},
      {"HTTP://example.org/tips", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // The refused schemes are captured as well, so that opening such a link would show up in
    // Urls(). A new capture for each case starts without earlier links.
    UrlCapture capture({"http", "https", "file", "javascript", "mailto"});
    CapturedLog().clear();
    // The handler is global to the process. It is installed before SetNotification(), so a message
    // logged at either step counts, and the previous one is put back before the checks.
    const QtMessageHandler previous = qInstallMessageHandler(CaptureLog);
    panel_.SetNotification(kNotifyTip, "More about it", true, c.url);
    QTest::mouseClick(Button("Learn More"), Qt::LeftButton);
    qInstallMessageHandler(previous);
    if (c.opened) {
      ASSERT_EQ(capture.Urls().size(), 1);
      EXPECT_EQ(capture.Urls()[0], QUrl(c.url, QUrl::StrictMode));
      EXPECT_TRUE(CapturedLog().isEmpty());
    } else {
      EXPECT_TRUE(capture.Urls().isEmpty());
      // A refused link is logged; an empty one is simply no link.
      EXPECT_EQ(CapturedLog().size(), *c.url ? 1 : 0) << CapturedLog().join("\n").toStdString();
    }
  }
}

TEST_F(NotificationPanelTest, TheMessageIsPlainText) {
  panel_.SetNotification(kNotifyCritical, "<b>x</b> <a href=\"https://example.org\">link</a>",
                         false, QString());
  // Under QLabel's default format these tags would be taken for rich text; as plain text they
  // appear literally.
  EXPECT_EQ(Message()->textFormat(), Qt::PlainText);
  EXPECT_FALSE(Message()->openExternalLinks());
  EXPECT_EQ(Message()->text(), "<b>x</b> <a href=\"https://example.org\">link</a>");
}

TEST_F(NotificationPanelTest, AShortMessageTakesOnlyItsWidthAndAHugeOneStillLaysOut) {
  panel_.setMaximumWidth(800);
  panel_.SetNotification(kNotifyTip, "Short.", false, QString());
  panel_.ShowNotification();
  // Sizes are settled only once the window has been laid out and exposed, so the widths below are
  // read after that.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel_, 5000));
  // The bold label fits its text on one line: nothing is wrapped away.
  const QFontMetrics metrics(Message()->font());
  EXPECT_GE(Message()->width(), metrics.horizontalAdvance("Short."));
  // The label's own maximum is limited to its text, with one pixel to spare: text 40 pixels wide
  // allows at most 41.
  EXPECT_LE(Message()->maximumWidth(), metrics.horizontalAdvance("Short.") + 1);

  QString words;
  while (words.size() < 100000) words += QStringLiteral("word ");
  // The words can wrap at their spaces, while the run of x has no place to break and would push
  // the panel wider if its length set the width.
  for (const QString& huge : {words, QString(100000, 'x')}) {
    panel_.SetNotification(kNotifyWarning, huge, true, "https://example.org/");
    // Layout changes arrive as posted events, so they must be processed before the width is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(Message()->text(), huge);
    EXPECT_LE(panel_.width(), 800);
  }
}

}  // namespace
