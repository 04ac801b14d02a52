/*
 * Checks that UrlCapture catches the addresses passed to OpenUrl, in order, for web, file and mail
 * schemes alike, and that a capture can be limited to named schemes and starts with an empty list.
 */
#include <gtest/gtest.h>

#include "services/url_capture.h"
#include "ui/services/url_opener.h"
#include "widgets/widget_test_app.h"

namespace {

TEST(UrlCapture, TheOpenerIsCaughtPerSchemeAndInOrder) {
  WidgetTestApp();
  const QList<QUrl> urls{QUrl("https://help.example.org/oil?lang=de-de"),
                         QUrl::fromLocalFile("/tmp/Daubery folder"),
                         QUrl("mailto:support@example.org"), QUrl("http://example.org")};
  {
    UrlCapture capture;
    for (const QUrl& url : urls) EXPECT_TRUE(OpenUrl(url)) << url.toString().toStdString();
    EXPECT_EQ(capture.Urls(), urls);
  }
  // A later capture starts empty and sees only its own schemes.
  UrlCapture https(QStringList{"https"});
  EXPECT_TRUE(OpenUrl(urls[0]));
  EXPECT_EQ(https.Urls(), QList<QUrl>{urls[0]});
}

}  // namespace
