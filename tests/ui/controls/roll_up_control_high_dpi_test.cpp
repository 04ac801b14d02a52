// The roll-up arrows on a screen of device pixel ratio 2. A process of its
// own: Qt reads the scale factor once, when the application is made.
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QToolButton>

#include "services/settings_sandbox.h"
#include "ui/artwork/artwork_resources.h"
#include "ui/controls/roll_up_control.h"

namespace {

// Made at the first test, so listing the tests needs no display; never
// destroyed, as the offscreen platform keeps its screen to the end.
QApplication& App() {
  static QApplication* app = [] {
    qputenv("QT_SCALE_FACTOR", "2");
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    static int argc = 1;
    static char name[] = "roll_up_high_dpi_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

QImage Picture(const QString& path) { return QImage(path).convertToFormat(QImage::Format_ARGB32); }

QToolButton* ArrowOf(KWRollUpControl& panel) {
  for (QToolButton* button : panel.findChildren<QToolButton*>())
    if (button->autoRaise()) return button;
  return nullptr;
}

TEST(RollUpControlHighDpiTest, ApplicationRunsAtTwice) { EXPECT_EQ(App().devicePixelRatio(), 2.0); }

TEST(RollUpControlHighDpiTest, QtFindsTheDoubledPictureOfEveryArrowName) {
  App();
  InitArtworkResources();
  const struct {
    const char* name;
    QSize size;
  } arrows[] = {
      {":/icons/D-Arrow-Side-Passive", {11, 7}}, {":/icons/D-Arrow-Side-Hover", {11, 7}},
      {":/icons/R-Arrow-Side-Passive", {7, 11}}, {":/icons/R-Arrow-Side-Hover", {7, 11}},
      {":/icons/L-Arrow-Side-Passive", {7, 11}}, {":/icons/L-Arrow-Side-Hover", {7, 11}},
  };
  for (const auto& arrow : arrows) {
    SCOPED_TRACE(arrow.name);
    const QPixmap shown = QIcon(QLatin1String(arrow.name)).pixmap(arrow.size);
    EXPECT_EQ(shown.devicePixelRatio(), 2.0);
    EXPECT_EQ(shown.size(), arrow.size * 2);
    // Drawn at 2x, not the 1x picture scaled up.
    EXPECT_EQ(shown.toImage().convertToFormat(QImage::Format_ARGB32),
              Picture(QLatin1String(arrow.name) + QLatin1String("@2x")));
  }
}

TEST(RollUpControlHighDpiTest, PanelArrowsAreSharp) {
  App();
  SettingsSandbox sandbox;
  const struct {
    bool rightAligned;
    bool open;
    const char* passive;
    const char* hover;
    QSize size;
  } cases[] = {
      {false, true, ":/icons/D-Arrow-Side-Passive@2x", ":/icons/D-Arrow-Side-Hover@2x", {11, 7}},
      {false, false, ":/icons/R-Arrow-Side-Passive@2x", ":/icons/R-Arrow-Side-Hover@2x", {7, 11}},
      {true, false, ":/icons/L-Arrow-Side-Passive@2x", ":/icons/L-Arrow-Side-Hover@2x", {7, 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.passive);
    KWRollUpControl panel(QStringLiteral("Canvas"), QStringLiteral("Canvas"), 17, true, nullptr, c.rightAligned,
                          c.open);
    const QIcon icon = ArrowOf(panel)->icon();
    EXPECT_EQ(icon.pixmap(c.size, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32),
              Picture(QLatin1String(c.passive)));
    EXPECT_EQ(icon.pixmap(c.size, QIcon::Active).toImage().convertToFormat(QImage::Format_ARGB32),
              Picture(QLatin1String(c.hover)));
  }
}

}  // namespace
