// The window's widget tree: object names and grid cells, the buttons and
// shortcuts by host kind, the pane widths by character width, and the
// notice for a user folder that cannot be made.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTemporaryDir>
#include <QToolBar>
#include <memory>

#include "app/base/base_graphics_application.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/data_folders.h"
#include "params/settings_keys.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/artwork/artwork_resources.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/batch/notification_panel.h"
#include "ui/batch/pane_auto_hide.h"
#include "ui/preview/preview_view.h"
#include "ui/window/preset_browser.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

struct Cell {
  int row, column, rowSpan, columnSpan;
  // EXPECT_EQ needs this comparison, and it finds the stream operator below by argument lookup, so
  // a failed check prints "(1, 0, 1, 2)" and not raw bytes.
  bool operator==(const Cell& o) const {
    return row == o.row && column == o.column && rowSpan == o.rowSpan && columnSpan == o.columnSpan;
  }
};

std::ostream& operator<<(std::ostream& out, const Cell& c) {
  return out << "(" << c.row << ", " << c.column << ", " << c.rowSpan << ", " << c.columnSpan << ")";
}

Cell CellOf(QGridLayout* grid, QWidget* widget) {
  // A widget that is not in the grid keeps this value, which equals no expected cell, so a missing
  // widget fails the comparison like a misplaced one.
  Cell cell{-1, -1, 0, 0};
  const int index = grid->indexOf(widget);
  if (index >= 0) grid->getItemPosition(index, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
  return cell;
}

// The widgets of a box layout, in order.
QList<QWidget*> WidgetsOf(QLayout* layout) {
  QList<QWidget*> widgets;
  // A null layout gives an empty list. Spacers and nested layouts have no widget and are skipped,
  // so positions in the result can differ from positions in the layout.
  for (int i = 0; layout && i < layout->count(); ++i)
    if (QWidget* widget = layout->itemAt(i)->widget()) widgets << widget;
  return widgets;
}

class FilterWindowLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WindowTestApp();
    InitArtworkResources();
  }
  void TearDown() override {
    window_.reset();
    End();
    // A width of 7 or 8 set by the pane test must not carry over into the tests that follow.
    SetAverageCharWidthForTesting(0);
  }

  void Begin(int kind, int images) {
    // Ending the previous round first lets a test call Begin in a loop. The host gets its kind and
    // images before the general filter is created on top of it.
    End();
    host_ = std::make_unique<InMemoryHostAdapter>();
    host_->SetHostKind(kind);
    for (int i = 0; i < images; ++i)
      host_->AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 24, 16)),
                      InMemoryImageOptions());
    general_ = CreateGeneralFilter(host_.get(), 0);
    ASSERT_NE(general_, nullptr);
  }
  void End() {
    // The order matters: the window goes before the general filter, and the filter before the host
    // it was created with. The null checks make a repeated call harmless, as happens when Begin
    // follows TearDown's pattern of reset and End.
    window_.reset();
    if (general_) DestroyGeneralFilter(general_);
    general_ = nullptr;
    host_.reset();
  }
  TestFilterWindow& Build() {
    // The assignment would release an old window only after the new one was constructed, so
    // callers have none alive at this point. The returned reference is good until window_ is
    // reset.
    window_ = std::make_unique<TestFilterWindow>();
    window_->BuildUI();
    return *window_;
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  ScriptedPrompts prompts_;
  std::unique_ptr<InMemoryHostAdapter> host_;
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<TestFilterWindow> window_;
};

TEST_F(FilterWindowLayoutTest, TheTreeHasItsNamesAndGridCells) {
  Begin(IHostAdapter::Standalone, 2);
  TestFilterWindow& window = Build();

  auto* grid = qobject_cast<QGridLayout*>(window.centralWidget()->layout());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->spacing(), 0);
  EXPECT_EQ(grid->contentsMargins(), QMargins());

  struct Case {
    const char* name;
    Cell cell;
  };
  // The grid has three columns. The centre covers columns 1 and 2, the toolbar row covers 0 and 1
  // and leaves column 2 to the buttons, and the bottom pane runs across all three.
  const Case cases[] = {
      {"leftPane", {0, 0, 1, 1}},
      {"centralPanelWidget", {0, 1, 1, 2}},
      {"mainToolBar", {1, 0, 1, 2}},
      {"bottomRightWidget", {1, 2, 1, 1}},
      {"bottomPane", {2, 0, 1, 3}},
  };
  for (const Case& c : cases) {
    QWidget* widget = window.findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(widget, nullptr) << c.name;
    EXPECT_EQ(CellOf(grid, widget), c.cell) << c.name;
  }
  EXPECT_EQ(grid->columnStretch(0), 0);
  // Column 1 and row 0 are the ones that stretch, so extra room goes to the central panel while
  // the side panes and the toolbar row keep their own size.
  EXPECT_EQ(grid->columnStretch(1), 10);
  EXPECT_EQ(grid->columnStretch(2), 0);
  EXPECT_EQ(grid->rowStretch(0), 10);
  EXPECT_EQ(grid->rowStretch(1), 0);

  // The panes hold what they are for.
  EXPECT_EQ(window.leftPane->Payload(), window.presetBrowserWidget);
  EXPECT_EQ(window.rightPane->Payload(), window.rightPaneWidget);
  EXPECT_EQ(window.batchPane->Payload(), window.batchStrip);
  EXPECT_EQ(window.rightPaneWidget->objectName(), QStringLiteral("rightPaneWidget"));
  EXPECT_EQ(window.rightPaneWidget->parentWidget(), window.rightPane);
  EXPECT_EQ(window.batchStrip->minimumHeight(), 100);

  // The central panel: the preview column (notifications, then the view),
  // then the right pane.
  QLayout* central = window.centralPanel->layout();
  ASSERT_EQ(central->count(), 2);
  // A layout item answers layout() only when it holds a nested layout, so this also proves that
  // the first entry is the column and not a widget.
  QLayout* column = central->itemAt(0)->layout();
  ASSERT_NE(column, nullptr);
  // value() gives null for a missing index, so an empty column fails the check where operator[]
  // would assert.
  EXPECT_EQ(WidgetsOf(column).value(0), window.notificationsHolder);
  EXPECT_EQ(window.notificationsHolder->objectName(), QStringLiteral("notificationsWidget"));
  EXPECT_EQ(window.notificationPanel->parentWidget(), window.notificationsHolder);
  auto* holderGrid = qobject_cast<QGridLayout*>(window.notificationsHolder->layout());
  ASSERT_NE(holderGrid, nullptr);
  // The extra parentheses are needed because the preprocessor splits macro arguments at commas
  // inside braces.
  EXPECT_EQ(CellOf(holderGrid, window.notificationPanel), (Cell{0, 0, 1, 1}));
  EXPECT_EQ(window.notificationPanel->maximumWidth(), 800);
  EXPECT_EQ(central->itemAt(1)->widget(), window.rightPane);
  // The view and the parameter pane are checked only if the window made them; the rest of the tree
  // has to be there either way.
  if (window.previewView) {
    EXPECT_EQ(WidgetsOf(column).value(1), static_cast<QWidget*>(window.previewView));
  }
  if (window.parameterPane) {
    EXPECT_EQ(window.parameterPane->objectName(), QStringLiteral("settingsPane"));
    EXPECT_TRUE(window.rightPaneWidget->isAncestorOf(window.parameterPane));
  }

  // The toolbar row: stretch, toolbar, stretch.
  QLayout* row = window.toolbarRow->layout();
  ASSERT_EQ(row->count(), 3);
  // The spacers on both sides share the spare width, which keeps the toolbar in the middle of its
  // row.
  EXPECT_NE(row->itemAt(0)->spacerItem(), nullptr);
  EXPECT_EQ(row->itemAt(1)->widget(), window.toolbar);
  EXPECT_NE(row->itemAt(2)->spacerItem(), nullptr);

  EXPECT_EQ(window.okButton->objectName(), QStringLiteral("mainOKButton"));
  EXPECT_EQ(window.cancelButton->objectName(), QStringLiteral("mainCancelButton"));
  EXPECT_TRUE(window.okButton->isDefault());
}

TEST_F(FilterWindowLayoutTest, HostKindsDecideTheButtonsTheMenuBarTheShortcutsAndTheStrip) {
  struct Case {
    int kind;
    int images;
    const char* cancel;
    // The bottom-right row: O OK, + add, < previous, A select all, > next, X Cancel.
    const char* row;
    bool menuBarAndShortcuts;
    bool stripHidden;
  };
  // With one image the strip is hidden for the standalone and external kinds. The plugin row has
  // two images, so there the strip is hidden because of the kind and not the number.
  const Case cases[] = {
      {IHostAdapter::Standalone, 2, "Exit", "O+<A>X", true, false},
      {IHostAdapter::Standalone, 1, "Exit", "O+<A>X", true, true},
      {IHostAdapter::External, 2, "Exit", "O<A>X", false, false},
      {IHostAdapter::External, 1, "Exit", "O<A>X", false, true},
      {IHostAdapter::Plugin, 2, "Cancel", "OX", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.images << " images");
    Begin(c.kind, c.images);
    TestFilterWindow& window = Build();

    EXPECT_EQ(window.cancelButton->text(), QString::fromLatin1(c.cancel));
    QString row;
    for (QWidget* widget : WidgetsOf(window.bottomRightWidget->layout())) {
      // The buttons are read from the layout in order and turned into letters: an external host,
      // having no add button, gives "O<A>X". A widget that is none of these becomes '?', so an
      // unexpected one fails the comparison too.
      if (widget == window.okButton) row += 'O';
      else if (widget == window.addButton) row += '+';
      else if (widget == window.previousButton) row += '<';
      else if (widget == window.selectAllButton) row += 'A';
      else if (widget == window.nextButton) row += '>';
      else if (widget == window.cancelButton) row += 'X';
      else row += '?';
    }
    EXPECT_EQ(row, QString::fromLatin1(c.row));
    // The window is never shown, so isVisible would be false for everything in it. isHidden tells
    // whether the widget itself was hidden.
    EXPECT_EQ(!window.menuBar()->isHidden(), c.menuBarAndShortcuts);
    EXPECT_EQ(window.openShortcut != nullptr, c.menuBarAndShortcuts);
    EXPECT_EQ(window.removeShortcut != nullptr, c.menuBarAndShortcuts);
    if (window.openShortcut) {
      EXPECT_EQ(window.openShortcut->key(), QKeySequence(Qt::CTRL + Qt::Key_O));
      EXPECT_EQ(window.removeShortcut->key(), QKeySequence(Qt::CTRL + Qt::Key_F4));
      EXPECT_EQ(window.openShortcut->context(), Qt::WidgetWithChildrenShortcut);
    }
    EXPECT_EQ(window.batchPane->isHidden(), c.stripHidden);
  }
}

TEST_F(FilterWindowLayoutTest, PaneWidthsFollowTheCharacterWidth) {
  Begin(IHostAdapter::Standalone, 1);
  // The window is left unbuilt here. The widths are worked out anew on every call, so one window
  // serves for both character widths.
  TestFilterWindow window;
  struct Case {
    int w;
    int left, spacing, right, rightMinimum, rightInner;
  };
  // For 7: 105 + 200 = 305, 2 * 7 = 14, 147 + 280 = 427, 427 * 0.7 = 298.9 cut to 298, and 427 -
  // 14 = 413. For 8, 448 * 0.7 = 313.6 is cut to 313.
  const Case cases[] = {
      // 15w + 200, 2w, 21w + 280, (21w + 280) * 0.7 truncated, right - spacing
      {7, 305, 14, 427, 298, 413},
      {8, 320, 16, 448, 313, 432},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    SetAverageCharWidthForTesting(c.w);
    EXPECT_EQ(AverageCharWidth(), c.w);
    EXPECT_EQ(window.LeftPaneWidth(), c.left);
    EXPECT_EQ(window.PaneSpacing(), c.spacing);
    EXPECT_EQ(window.RightPaneWidth(), c.right);
    EXPECT_EQ(window.RightPaneMinimumWidth(), c.rightMinimum);
    EXPECT_EQ(window.RightPaneInnerWidth(), c.rightInner);
  }
  // The loop ends at 8, which would give 448. The width has to be set back before BuildUI, which
  // uses it for the minimum checked below.
  SetAverageCharWidthForTesting(7);
  window.BuildUI();
  EXPECT_EQ(window.bottomRightWidget->minimumWidth(), 427);
}

TEST_F(FilterWindowLayoutTest, AUserFolderThatCannotBeMadeShowsTheCriticalNoticeWithItsPath) {
  QTemporaryDir files;
  ASSERT_TRUE(files.isValid());
  // A plain file where a folder should be: nothing can be made below it.
  QFile blocker(files.filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The name carries markup, a percent sign and a "%1" of its own. It must come through the
  // message unchanged, so the path may not be treated as a pattern for another substitution.
  const QString userFolder = blocker.fileName() + QStringLiteral("/<b>50% & %1</b>");
  {
    // The inner scope destroys the QSettings object, which writes out its changes, before the
    // general filter and the window are made.
    QSettings settings;
    WriteSetting(settings, SharedSettings::kUserFolder, userFolder);
  }
  Begin(IHostAdapter::Standalone, 1);
  TestFilterWindow& window = Build();

  EXPECT_FALSE(window.notificationPanel->isHidden());
  const QString expected =
      QStringLiteral("Unable to access user folder '%1'. No user content will be loaded. Check that "
                     "the user folder can be accessed and restart the program.")
          .arg(userFolder + QLatin1Char('/') + ProductFolderName());
  QStringList texts;
  QLabel* shown = nullptr;
  // Every label's text is collected along the way, so a failure prints what the panel did show
  // next to the text that was missing.
  for (QLabel* label : window.notificationPanel->findChildren<QLabel*>()) {
    texts << label->text();
    if (label->text() == expected) shown = label;
  }
  ASSERT_NE(shown, nullptr) << texts.join(QLatin1Char('|')).toStdString();
  // The path's markup is shown as typed, never as rich text.
  EXPECT_EQ(shown->textFormat(), Qt::PlainText);
  // The window is built all the same.
  EXPECT_NE(window.okButton, nullptr);
  EXPECT_NE(window.batchStrip, nullptr);
}

TEST_F(FilterWindowLayoutTest, AUsableUserFolderShowsNoNotice) {
  Begin(IHostAdapter::Standalone, 1);
  TestFilterWindow& window = Build();
  // isHidden works on a window that is never shown, so it can tell a panel put away from one
  // waiting for its window.
  EXPECT_TRUE(window.notificationPanel->isHidden());
}

// A browser pane as the program's factory makes it: a child of the window
// with the two signals the window listens to.
class FactoryBrowser : public QWidget, public IPresetBrowser {
  Q_OBJECT

 public:
  // Being a child of the window, the browser is deleted by Qt along with it; nothing in the test
  // deletes it.
  explicit FactoryBrowser(QWidget* parent) : QWidget(parent) {}
  // The interface's method is const but hands out a widget that can be changed, hence the cast.
  QWidget* Widget() const override { return const_cast<FactoryBrowser*>(this); }
  void ShowAllSettings() override { ++shownAll; }

  int shownAll = 0;

 signals:
  // The bodies of these signals are generated by moc. As the class is defined in a .cpp file, the
  // .moc include at the end of the file is needed to compile them in.
  void AddUndoStep();
  void LoadNeutralSetting();
};

// A QPointer turns null when its object is deleted, which is how the test sees that the browser
// went with the window. It is at namespace scope because the factory is a free function.
QPointer<FactoryBrowser> madeBrowser;
int browsersMade = 0;

IPresetBrowser* MakeFactoryBrowser(FilterWindow* window) {
  ++browsersMade;
  madeBrowser = new FactoryBrowser(window);
  return madeBrowser.data();
}

TEST_F(FilterWindowLayoutTest, TheInstalledBrowserFillsTheLeftPaneAndGoesWithTheWindow) {
  Begin(IHostAdapter::Standalone, 1);
  // The installed factory is shared state, so the one found here is kept and put back after each
  // of the two rounds.
  const PresetBrowserFactory before = SetPresetBrowserFactory(&MakeFactoryBrowser);
  browsersMade = 0;
  // Build can't be used here, because the fake has to be taken away after the constructor and
  // before BuildUI.
  window_ = std::make_unique<TestFilterWindow>();
  // Without the test's fake the window asks the factory.
  window_->SetPresetBrowser(nullptr);
  window_->BuildUI();
  ASSERT_FALSE(madeBrowser.isNull());
  EXPECT_EQ(browsersMade, 1);
  EXPECT_EQ(window_->presetBrowserWidget, madeBrowser.data());
  EXPECT_EQ(window_->leftPane->Payload(), madeBrowser.data());
  // The interface is a second base class, so its address differs from the widget's. Both sides
  // have to be compared as IPresetBrowser pointers.
  EXPECT_EQ(&window_->PresetBrowser(), static_cast<IPresetBrowser*>(madeBrowser.data()));

  // Building the window may already have recorded steps, so the checks count from here.
  const int steps = window_->undoSteps.size();
  emit madeBrowser->AddUndoStep();
  EXPECT_EQ(window_->undoSteps.size(), steps + 1);
  // The neutral setting's road goes through the browser again.
  emit madeBrowser->LoadNeutralSetting();
  // Loading the neutral setting has to add at least one more step; how many exactly is left open.
  EXPECT_GE(window_->undoSteps.size(), steps + 2);

  window_.reset();
  EXPECT_TRUE(madeBrowser.isNull());
  SetPresetBrowserFactory(before);

  // A test's own browser keeps the factory out.
  SetPresetBrowserFactory(&MakeFactoryBrowser);
  Build();
  // The count is still 1 from the first window, so the factory was installed for this build but
  // not called.
  EXPECT_EQ(browsersMade, 1);
  SetPresetBrowserFactory(before);
}

}  // namespace

#include "filter_window_layout_test.moc"
