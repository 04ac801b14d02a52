// The toolbar and the window's keys: the tool buttons' names by filter,
// the toolbar's order, the split box's pictures by mode, the background box
// and the help menu, and the undo, redo, neutral, last and save keys with
// the focus anywhere in the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/artwork/artwork_resources.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/batch/pane_auto_hide.h"
#include "ui/preview/preview_view.h"
#include "ui/preview/thumbnail_widget.h"
#include "ui/window/custom_button.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

// Counts the paints a widget gets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
  int count = 0;
};

// A filter without in-preview controls, as far as the toolbar asks.
class NoInPreviewWindow : public TestFilterWindow {
 public:
  bool ShowsInPreviewButton() override { return false; }
};

// Counts what the keys reach where the slots would load presets.
class KeyWindow : public TestFilterWindow {
 public:
  void LoadNeutralSettings() override { ++neutralLoads; }
  void LoadLastSettings(QString) override { ++lastLoads; }
  void Beep() override { ++beeps; }

  int neutralLoads = 0;
  int lastLoads = 0;
  int beeps = 0;
};

class FilterWindowToolbarTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowTestApp();
    InitArtworkResources();
  }
  void SetUp() override {
    host_.SetHostKind(IHostAdapter::Standalone);
    host_.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 8, 8)));
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
  }
  void TearDown() override { DestroyGeneralFilter(general_); }

  // The toolbar's items, in order: a widget's object name, "split" for the
  // split box, "|" for a separator, "upload".
  static QStringList ToolbarItems(TestFilterWindow& window) {
    QStringList items;
    for (QAction* action : window.toolbar->actions()) {
      QWidget* widget = window.toolbar->widgetForAction(action);
      if (action->isSeparator()) items << QStringLiteral("|");
      else if (widget == window.splitModeBox) items << QStringLiteral("split");
      else if (widget == window.uploadButton) items << QStringLiteral("upload");
      else items << widget->objectName();
    }
    return items;
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  ScriptedPrompts prompts_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
};

TEST_F(FilterWindowToolbarTest, ToolButtonsAreNamedByWhetherTheFilterHasInPreviewControls) {
  struct Case {
    std::function<std::unique_ptr<TestFilterWindow>()> make;
    bool inPreview;
    const char* zoomName;
    QStringList items;
  };
  const QStringList tail = {QStringLiteral("split"), QStringLiteral("toolbarSpacer"),
                            QStringLiteral("OriginalButton"), QStringLiteral("|"),
                            QStringLiteral("upload"), QStringLiteral("toolbarHelpButton")};
  const Case cases[] = {
      {[] { return std::make_unique<TestFilterWindow>(); }, true, "MiddleTabTool",
       QStringList{QStringLiteral("RightTabTool")} + tail},
      {[] { return std::make_unique<NoInPreviewWindow>(); }, false, "RightTabTool", tail},
  };
  // The program's filter offers the in-preview controls.
  EXPECT_TRUE(GeneralFilter::Instance()->GetFilter()->PrefersInPreviewTool());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoomName);
    // The toolbar alone: the layout's initial tool choice comes after it.
    std::unique_ptr<TestFilterWindow> window = c.make();
    window->CreateActions();
    window->toolbar = window->BuildToolbar();
    EXPECT_EQ(window->inPreviewButton != nullptr, c.inPreview);
    EXPECT_EQ(window->handButton->objectName(), QStringLiteral("LeftTabTool"));
    EXPECT_EQ(window->zoomToolButton->objectName(), QString::fromLatin1(c.zoomName));
    EXPECT_EQ(ToolbarItems(*window), c.items);
    // The hand and zoom buttons are the window's, on no toolbar.
    EXPECT_EQ(window->handButton->parentWidget(), window.get());
    EXPECT_TRUE(window->handButton->isHidden());
    EXPECT_TRUE(window->zoomToolButton->isHidden());
    EXPECT_TRUE(window->handButton->isChecked());
    EXPECT_FALSE(window->zoomToolButton->isChecked());
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(window->handButton),
          static_cast<QAbstractButton*>(window->zoomToolButton),
          static_cast<QAbstractButton*>(window->inPreviewButton)}) {
      if (!button) continue;
      EXPECT_TRUE(button->isCheckable()) << button->objectName().toStdString();
      EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->objectName().toStdString();
    }
    EXPECT_FALSE(window->uploadButton->isEnabled());
    delete window->toolbar;
  }
}

TEST_F(FilterWindowToolbarTest, TheUploadButtonWaitsForTheSharingSetup) {
  struct Case {
    const char* key;
    const char* secret;
    bool enabled;
    const char* tip;
  };
  const Case cases[] = {
      {"", "", false, "Photo sharing is not set up in this installation."},
      {"0123456789abcdef0123456789abcdef", "", false,
       "Photo sharing is not set up in this installation."},
      {"0123456789abcdef0123456789abcdef", "fedcba9876543210", true,
       "Upload the image to Flickr with the current setting applied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    QSettings settings;
    settings.setValue(SettingsKeys::kFlickrApiKey, QString::fromLatin1(c.key));
    settings.setValue(SettingsKeys::kFlickrApiSecret, QString::fromLatin1(c.secret));
    settings.sync();
    auto window = std::make_unique<TestFilterWindow>();
    window->CreateActions();
    window->toolbar = window->BuildToolbar();
    EXPECT_EQ(window->uploadButton->isEnabled(), c.enabled);
    EXPECT_EQ(window->uploadButton->toolTip(), QString::fromLatin1(c.tip));
    delete window->toolbar;
  }
}

TEST_F(FilterWindowToolbarTest, ADoubleClickOnTheZoomToolIsReported) {
  CustomButton button;
  QSignalSpy doubleClicks(&button, &CustomButton::doubleClicked);
  QTest::mouseDClick(&button, Qt::LeftButton);
  EXPECT_EQ(doubleClicks.count(), 1);
}

// Where each split mode shows the original (grey) and the effect (blue), in
// the 24-pixel frame: the halves inside the frame, a pixel off the divider.
TEST_F(FilterWindowToolbarTest, EachSplitPictureShowsItsOwnMode) {
  const QRect top(4, 6, 16, 5), bottom(4, 13, 16, 5), left(4, 6, 7, 12), right(13, 6, 7, 12);
  const QRect whole(4, 6, 16, 12);
  struct Case {
    const char* mode;
    QRect original;  // empty: nowhere
    QRect effect;
  };
  const Case cases[] = {
      {"NO_SPLIT", QRect(), whole},     {"HORIZONTAL", top, bottom},  {"VERTICAL", left, right},
      {"HORIZONTAL_BA", bottom, top},   {"VERTICAL_BA", right, left},
  };
  // The share of a region's pixels that are neutral grey, or clearly blue.
  auto share = [](const QImage& image, const QRect& region, bool blue) {
    int hits = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
      for (int x = region.left(); x <= region.right(); ++x) {
        const QColor c = image.pixelColor(x, y);
        const bool neutral = std::abs(c.red() - c.blue()) < 12 && std::abs(c.red() - c.green()) < 12 &&
                             c.alpha() == 255;
        const bool isBlue = c.blue() - c.red() > 30 && c.alpha() == 255;
        hits += blue ? isBlue : neutral;
      }
    return double(hits) / (region.width() * region.height());
  };
  TestFilterWindow window;
  window.BuildUI();
  ASSERT_EQ(window.splitModeBox->count(), 5);
  ASSERT_EQ(SplitModeIconPaths().size(), 5);
  for (int mode = 0; mode < 5; ++mode) {
    const Case& c = cases[mode];
    QString path = SplitModeIconPaths()[mode];
    const QImage at1x = window.splitModeBox->itemIcon(mode).pixmap(QSize(24, 24)).toImage();
    const QImage at2x(path.replace(QStringLiteral(".png"), QStringLiteral("@2x.png")));
    for (int scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << c.mode << " at " << scale << "x");
      const QImage& image = scale == 1 ? at1x : at2x;
      ASSERT_EQ(image.size(), QSize(24, 24) * scale);
      const auto scaled = [scale](const QRect& r) {
        return QRect(r.topLeft() * scale, r.size() * scale);
      };
      if (!c.original.isEmpty()) {
        EXPECT_GT(share(image, scaled(c.original), false), 0.9);
      }
      EXPECT_GT(share(image, scaled(c.effect), true), 0.75);
      EXPECT_LT(share(image, scaled(c.effect), false), 0.05);
    }
  }
  EXPECT_EQ(window.splitModeBox->iconSize(), QSize(24, 24));
  EXPECT_EQ(window.splitModeBox->focusPolicy(), Qt::NoFocus);
}

TEST_F(FilterWindowToolbarTest, TheUploadPictureIsAnArrowOverATrayInEveryState) {
  TestFilterWindow window;
  window.BuildUI();
  const QIcon icon = window.uploadButton->icon();
  // In 24-pixel units: the tray's floor and walls and the arrow's shaft and
  // head are drawn; inside the tray beside the shaft, and above the head,
  // nothing is.
  const QPoint drawn[] = {{6, 19}, {18, 19}, {4, 16}, {20, 16}, {12, 12}, {12, 5}, {9, 7}, {14, 7}};
  const QPoint empty[] = {{7, 16}, {17, 16}, {12, 1}, {4, 4}, {20, 4}};
  struct Case {
    QIcon::Mode mode;
    int scale;
    int minimumGrey;  // the picture's grey: light at rest and under the pointer, dim disabled
    int maximumGrey;
  };
  const Case cases[] = {
      {QIcon::Normal, 1, 150, 255}, {QIcon::Active, 1, 230, 255}, {QIcon::Disabled, 1, 60, 130},
      {QIcon::Normal, 2, 150, 255}, {QIcon::Active, 2, 230, 255}, {QIcon::Disabled, 2, 60, 130},
  };
  const QString files[] = {QStringLiteral(":/icons/flickr_24_inactive"),
                           QStringLiteral(":/icons/flickr_24_active"),
                           QStringLiteral(":/icons/upload_24_disabled")};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.scale << "x");
    const QString base = files[c.mode == QIcon::Normal ? 0 : c.mode == QIcon::Active ? 1 : 2];
    const QImage image = c.scale == 1 ? icon.pixmap(QSize(24, 24), c.mode).toImage()
                                      : QImage(base + QStringLiteral("@2x.png"));
    ASSERT_EQ(image.size(), QSize(24, 24) * c.scale);
    const int middle = c.scale / 2;
    for (const QPoint& p : drawn) {
      const QColor colour = image.pixelColor(p * c.scale + QPoint(middle, middle));
      EXPECT_GT(colour.alpha(), 128) << p.x() << ", " << p.y();
      EXPECT_GE(colour.red(), c.minimumGrey) << p.x() << ", " << p.y();
      EXPECT_LE(colour.red(), c.maximumGrey) << p.x() << ", " << p.y();
    }
    for (const QPoint& p : empty)
      EXPECT_LT(image.pixelColor(p * c.scale + QPoint(middle, middle)).alpha(), 40)
          << p.x() << ", " << p.y();
  }
}

TEST_F(FilterWindowToolbarTest, TheBackgroundBoxShowsTheStoredMatte) {
  {
    QSettings settings;
    WriteSetting(settings, SharedSettings::kPreviewMatte, 2);
  }
  TestFilterWindow window;
  window.BuildUI();
  EXPECT_EQ(window.backgroundStyleBox->currentText(), QStringLiteral("Gray"));
  EXPECT_EQ(ReadIntSetting(QSettings(), SharedSettings::kPreviewMatte), 2);
  EXPECT_EQ(window.backgroundStyleBox->count(), 4);
  // Built and kept by the window, never shown.
  EXPECT_TRUE(window.backgroundStyleBox->isHidden());

  // Choosing another matte stores it, repaints the navigator, which shows
  // the matte too, and renders the preview again.
  ASSERT_NE(window.navigator, nullptr);
  window.resize(1200, 800);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 2000));
  ASSERT_TRUE(window.navigator->isVisible());
  PaintCounter paints(window.navigator);
  QCoreApplication::processEvents();
  paints.count = 0;
  QCoreApplication::processEvents();
  ASSERT_EQ(paints.count, 0) << "the navigator repaints on its own";
  window.redrawTimer->stop();
  window.quickPassEmitted = window.fullPassEmitted = true;

  const int white = window.backgroundStyleBox->findText(QStringLiteral("White"));
  ASSERT_EQ(white, 3);
  window.backgroundStyleBox->setCurrentIndex(white);
  EXPECT_EQ(ReadIntSetting(QSettings(), SharedSettings::kPreviewMatte), 3);
  EXPECT_FALSE(window.quickPassEmitted);
  EXPECT_FALSE(window.fullPassEmitted);
  EXPECT_TRUE(window.redrawTimer->isActive());
  QCoreApplication::processEvents();
  EXPECT_GE(paints.count, 1);
  window.hide();
}

// The layout's first tool: the in-preview tool where the filter prefers it
// and the window has its button, the hand otherwise.
TEST_F(FilterWindowToolbarTest, TheBuiltWindowStartsOnTheToolTheFilterPrefers) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TestFilterWindow>()> make;
    int toolMode;
    int viewTool;
  };
  const Case cases[] = {
      {"in-preview button", [] { return std::make_unique<TestFilterWindow>(); }, 1,
       PreviewView::InPreviewTool},
      {"no in-preview button", [] { return std::make_unique<NoInPreviewWindow>(); }, 0,
       PreviewView::HandTool},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TestFilterWindow> window = c.make();
    window->toolMode = -1;
    window->BuildUI();
    EXPECT_EQ(window->toolMode, c.toolMode);
    EXPECT_EQ(window->handButton->isChecked(), c.toolMode == 0);
    EXPECT_FALSE(window->zoomToolButton->isChecked());
    if (window->inPreviewButton) {
      EXPECT_EQ(window->inPreviewButton->isChecked(), c.toolMode == 1);
    }
    ASSERT_NE(window->previewView, nullptr);
    EXPECT_EQ(window->previewView->ChosenTool(), c.viewTool);
  }
}

TEST_F(FilterWindowToolbarTest, TheHelpButtonOpensItsMenuAtOnce) {
  TestFilterWindow window;
  window.BuildUI();
  EXPECT_EQ(window.helpButton->popupMode(), QToolButton::InstantPopup);
  EXPECT_EQ(window.helpButton->menu(), window.helpMenu);
  QStringList entries;
  for (QAction* action : window.helpMenu->actions())
    entries << (action->isSeparator() ? QStringLiteral("|") : action->text());
  EXPECT_EQ(entries, (QStringList{QStringLiteral("Online Help..."), QStringLiteral("|"),
                                  QStringLiteral("Preferences..."), QStringLiteral("About Daubery...")}));
  EXPECT_EQ(window.helpAction->shortcut(), QKeySequence(QKeySequence::HelpContents));
  EXPECT_EQ(window.preferencesAction->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_K));
  // No preferences dialog exists yet.
  EXPECT_FALSE(window.preferencesAction->isEnabled());
  // The developer actions: untranslated texts, no key.
  EXPECT_EQ(window.reloadStyleAction->text(), QStringLiteral("R"));
  EXPECT_EQ(window.clearStyleAction->text(), QStringLiteral("C"));
  EXPECT_EQ(window.scaleToggleAction->text(),
            WindowTestApp().IsHighDpiEnabled() ? QStringLiteral("@2X") : QStringLiteral("@1X"));
}

TEST_F(FilterWindowToolbarTest, TheWindowsKeysWorkWithTheFocusAnywhereAndOneUndoIsOneStep) {
  KeyWindow window;
  window.BuildUI();
  // Where a user may leave the focus: a view, text fields, the floating
  // strip, a button.
  auto* view = new QWidget(window.centralPanel);
  view->setFocusPolicy(Qt::StrongFocus);
  window.previewFake.view = view;
  auto* lineEdit = new QLineEdit(window.rightPaneWidget);
  auto* spinBox = new QSpinBox(window.rightPaneWidget);
  window.rightPaneWidget->layout()->addWidget(lineEdit);
  window.rightPaneWidget->layout()->addWidget(spinBox);
  window.batchPane->show();
  window.resize(1200, 800);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 2000));
  // Floating: the strip shows over the preview as under the pointer.
  window.batchPane->unDock();
  window.batchStrip->show();
  window.batchStrip->raise();

  ParameterMap steps[3];
  for (int i = 0; i < 3; ++i) {
    steps[i] = NewParameterMap();
    steps[i].insert(Code::SEna, QStringLiteral("step %1").arg(i));
  }
  QSignalSpy undos(&window, &FilterWindow::UndoOccured);
  QSignalSpy redos(&window, &FilterWindow::RedoOccured);
  QSignalSpy saves(&window, &FilterWindow::SaveCurrentSettings);

  struct Target {
    const char* name;
    QWidget* widget;
  };
  const Target targets[] = {
      {"view", view},
      {"line edit", lineEdit},
      {"spin box", spinBox},
      {"strip", window.batchStrip},
      {"OK button", window.okButton},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.name);
    t.widget->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), t.widget);
    window.undoSteps = {steps[0], steps[1], steps[2]};
    window.undoPosition = 0;
    undos.clear();
    redos.clear();
    saves.clear();
    window.neutralLoads = window.lastLoads = 0;

    QTest::keyClick(t.widget, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window.undoPosition, 1);
    EXPECT_EQ(undos.count(), 1);
    QTest::keyClick(t.widget, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(window.undoPosition, 0);
    EXPECT_EQ(redos.count(), 1);
    QTest::keyClick(t.widget, Qt::Key_F5);
    EXPECT_EQ(window.neutralLoads, 1);
    QTest::keyClick(t.widget, Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(window.lastLoads, 1);
    QTest::keyClick(t.widget, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(window.beeps, 0);
  }
  // The text fields kept their own text: the window's undo took the key.
  EXPECT_TRUE(lineEdit->text().isEmpty());
  window.hide();
}

}  // namespace
