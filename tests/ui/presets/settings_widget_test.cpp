// The preset browser widget: what it reads and writes of the settings, its
// rows of buttons and their wiring, the delete button's place holder, the
// filter buttons, the grip's drag inside and outside the auto-hiding pane,
// and that closing it leaves no scene behind.
#include "ui/presets/settings_widget.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/image.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "presets/store/settings_manager.h"
#include "services/fake_screen_info.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/batch/pane_auto_hide.h"
#include "ui/presets/line_edit_with_button.h"
#include "ui/presets/resize_handler.h"
#include "ui/presets/settings_category_helper.h"
#include "ui/presets/settings_graphics_scene.h"
#include "ui/preview/preset_source.h"
#include "ui/preview/thumbnail_factory.h"
#include "ui/window/preset_browser.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

// Drives a SettingsWidget through real clicks, key strokes and emitted signals, then reads the
// outcome from its scene, its layout, the settings store and the usage counters. The fixture sets
// up a settings sandbox, a one-screen setup and a general filter before any widget exists, because
// a widget reads its stored width and columns while it is constructed. A test therefore stores its
// values first, calls Make, and acts on the widget it gets back. The grip tests add a press, drag
// and release whose distances count from the press. The last tests close widgets and whole windows
// and check that the scene, the global instance pointer and the preset source go with them.
class SettingsWidgetTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { WindowTestApp(); }

  void SetUp() override {
    // A fatal failure here skips the test body, so no widget is made over an unusable settings
    // store.
    ASSERT_TRUE(sandbox_.IsValid());
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
  }
  void TearDown() override {
    // The widget goes first: closing it writes its width to the settings and takes its scene out
    // of the SettingsManager, so sandbox, manager and filter must all still exist.
    widget_.reset();
    SettingsManager::ReleaseInstance();
    DestroyGeneralFilter(general_);
  }

  // A widget takes this value up only at its construction, so call Store before Make.
  static void Store(const SharedSetting& setting, int value) {
    QSettings settings;
    WriteSetting(settings, setting, value);
  }
  // Opens its own QSettings at each call, so a check sees what the store holds now and not what
  // the widget remembers. The result is an invalid QVariant when nothing is stored, and its
  // toInt() is 0.
  static QVariant Stored(const SharedSetting& setting) {
    QSettings settings;
    return settings.value(setting.Path());
  }

  // The new widget is constructed before the assignment destroys the one held so far. In a loop
  // the old widget thus writes its width after the new one has read the settings. The returned
  // reference holds until the next Make or a reset of widget_.
  SettingsWidget& Make(FilterWindow* parent = nullptr) {
    widget_ = std::make_unique<SettingsWidget>(parent);
    return *widget_;
  }

  // Declared first and so destroyed last, after every member that might still touch the settings.
  SettingsSandbox sandbox_;
  TestClock clock_;
  ScriptedPrompts prompts_;
  // The width of 1000 is what the size hint's height comes from: 1000 / 4 = 250.
  FakeScreenInfo screens_{{FakeScreenInfo::Screen(QRect(0, 0, 1000, 800), 96, 1)}};
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  // Stays empty in tests where a window or a pane owns the browser; holding such a widget here too
  // would delete it twice.
  std::unique_ptr<SettingsWidget> widget_;
};

// The spacers of a box layout at each index, as a text: "W" a widget, "S" a
// spacer, "L" a layout.
QString Shape(QLayout* layout) {
  QString shape;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    // The order of the questions decides the letter: an item that is neither widget nor spacer
    // counts as a layout. A label, a stretch and a button give "WSW".
    shape += item->widget() ? QLatin1Char('W') : item->spacerItem() ? QLatin1Char('S')
                                                                     : QLatin1Char('L');
  }
  return shape;
}

// Without a stored width the browser prefers 400. Stored values are raised to at least 100, so 50
// gives 100, while 100 and 101 on either side of the limit and the large 650 pass unchanged.
TEST_F(SettingsWidgetTest, StoredWidthBecomesThePreferredWidth) {
  const struct {
    int stored;  // -1: none
    int preferred;
  } cases[] = {{-1, 400}, {50, 100}, {100, 100}, {101, 101}, {650, 650}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // The widget of the round before writes its own width when Make replaces it. Removing the key
    // keeps the "none" case true wherever it stands in the table.
    QSettings().remove(SharedSettings::kSettingsWidgetWidth.Path());
    if (c.stored >= 0) Store(SharedSettings::kSettingsWidgetWidth, c.stored);
    SettingsWidget& widget = Make();
    // A quarter of the first screen's width.
    EXPECT_EQ(widget.sizeHint(), QSize(c.preferred, 250));
    EXPECT_EQ(widget.minimumWidth(), 100);
  }
}

// Only 3 gives three columns; 5 and 0 fall back to 2 like a missing value.
TEST_F(SettingsWidgetTest, StoredColumnsAreTwoOrThreeAndTheStartCountsNoToggle) {
  const struct {
    int stored;  // -1: none
    int columns;
  } cases[] = {{-1, 2}, {2, 2}, {3, 3}, {5, 2}, {0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    QSettings().remove(SharedSettings::kPresetNumberColumns.Path());
    if (c.stored >= 0) Store(SharedSettings::kPresetNumberColumns, c.stored);
    // A planted count: finding the key gone after Make proves that setting up the columns leaves
    // no toggle on record, and not just that nothing was added.
    UsageCounters()[QStringLiteral("ToggleNumberColumns")] = 7;
    SettingsWidget& widget = Make();
    EXPECT_EQ(widget.Scene()->columnCount, c.columns);
    // The corrected number is written back, so a stored 5 reads 2 as soon as the widget exists.
    EXPECT_EQ(Stored(SharedSettings::kPresetNumberColumns).toInt(), c.columns);
    EXPECT_FALSE(UsageCounters().contains(QStringLiteral("ToggleNumberColumns")));
    // The tooltip names what a click would do, not the present state: two columns offer three.
    EXPECT_EQ(widget.ColumnsButton()->toolTip(),
              c.columns == 2 ? QStringLiteral("Show thumbnails in three columns")
                             : QStringLiteral("Show thumbnails in two columns"));
  }
}

// Starts at two columns, as nothing is stored, so three clicks give 3, 2, 3. The counter goes up
// by one on each click in either direction, and the store follows at once rather than on closing.
TEST_F(SettingsWidgetTest, TheColumnButtonTogglesCountsAndStores) {
  SettingsWidget& widget = Make();
  const int expected[] = {3, 2, 3};
  int clicks = 0;
  for (int columns : expected) {
    QTest::mouseClick(widget.ColumnsButton(), Qt::LeftButton);
    ++clicks;
    EXPECT_EQ(widget.Scene()->columnCount, columns);
    EXPECT_EQ(Stored(SharedSettings::kPresetNumberColumns).toInt(), columns);
    EXPECT_EQ(UsageCounters().value(QStringLiteral("ToggleNumberColumns")), clicks);
  }
  EXPECT_EQ(widget.ColumnsButton()->toolTip(), QStringLiteral("Show thumbnails in two columns"));
}

TEST_F(SettingsWidgetTest, RowsHoldTheirButtonsWithTheirTextsAndStyles) {
  SettingsWidget& widget = Make();
  EXPECT_EQ(widget.objectName(), QStringLiteral("SettingsWidget"));
  EXPECT_EQ(widget.View()->styleSheet(),
            QStringLiteral("QGraphicsView{background-color:#292929; }"));
  EXPECT_EQ(widget.View()->alignment(), Qt::AlignLeft | Qt::AlignTop);
  EXPECT_EQ(widget.View()->scene(), widget.Scene());
  EXPECT_EQ(widget.styleSheet(),
            QStringLiteral("QPushButton:checked{background-color: #999999;color:black}"));

  const struct {
    QPushButton* button;
    const char* text;
    const char* tooltip;
  } filters[] = {
      {widget.AllButton(), "All", "Show all presets, including user presets"},
      {widget.FavoritesButton(), "Favorites", "Show presets that have been marked as favorites"},
      {widget.UserButton(), "User", "Show user presets"},
      {widget.RecentButton(), "Recent", "Show recently used presets"},
  };
  for (const auto& f : filters) {
    EXPECT_EQ(f.button->text(), QString::fromLatin1(f.text));
    EXPECT_EQ(f.button->toolTip(), QString::fromLatin1(f.tooltip));
    EXPECT_TRUE(f.button->isCheckable());
  }

  // Ends with the closing brace but has no opening one; each entry below puts its own selector and
  // brace in front. The texts are compared exactly, so the tab in the delete button's style
  // counts.
  const QString size =
      QStringLiteral("min-width:25px;max-width:25px;min-height:25px;max-height:25px;}");
  const struct {
    QToolButton* button;
    const char* tooltip;
    QString styleSheet;
  } tools[] = {
      {widget.DeleteButton(), "Delete the selected preset", "QToolButton{\t" + size},
      {widget.NewPresetButton(), "Create a new preset", "QToolButton{" + size},
      {widget.ResetButton(), "Reset controls to their default values", "QToolButton{" + size},
      {widget.CollapseAllButton(), "Collapse all preset categories", QString()},
      {widget.ColumnsButton(), "Show thumbnails in three columns", QString()},
  };
  for (const auto& t : tools) {
    EXPECT_EQ(t.button->toolTip(), QString::fromLatin1(t.tooltip));
    EXPECT_EQ(t.button->styleSheet(), t.styleSheet) << t.tooltip;
    EXPECT_TRUE(t.button->autoRaise()) << t.tooltip;
    EXPECT_FALSE(t.button->icon().isNull()) << t.tooltip;
  }

  // The title row: the label, a stretch, delete, new, a stretch, reset.
  EXPECT_EQ(Shape(widget.TitleRow()), QStringLiteral("WSWWSW"));
  auto* title = qobject_cast<QLabel*>(widget.TitleRow()->itemAt(0)->widget());
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("Presets"));
  EXPECT_DOUBLE_EQ(title->font().pointSizeF(), 12.75);
  EXPECT_EQ(title->styleSheet(), QStringLiteral("* { font-size:12.75pt; }"));
  // Shape tells only the kind of each item, so the places of single buttons are checked by index.
  EXPECT_EQ(widget.TitleRow()->itemAt(2)->widget(), widget.DeleteButton());
  EXPECT_EQ(widget.TitleRow()->itemAt(5)->widget(), widget.ResetButton());

  EXPECT_EQ(widget.Grip()->minimumWidth(), 7);
  EXPECT_EQ(widget.Grip()->cursor().shape(), Qt::SizeHorCursor);
  EXPECT_EQ(widget.Grip()->parentWidget(), &widget);
}

// The selector is never shown, yet its entries and their order matter: each row's item data
// carries the code that a choice reports.
TEST_F(SettingsWidgetTest, TheHiddenMediumSelectorListsTheTenMedia) {
  SettingsWidget& widget = Make();
  SettingsCategoryHelper* helper = widget.CategoryHelper();
  ASSERT_NE(helper, nullptr);
  EXPECT_TRUE(helper->isHidden());
  const struct {
    const char* text;
    int code;
  } media[] = {
      {"Color Pencil", Code::FiCP}, {"Comics", Code::FiCO},      {"Impasto", Code::FiIM},
      {"Oil Paint", Code::FiOP},    {"Pastel", Code::FiPA},      {"Pen & Ink", Code::FiIN},
      {"Pencil Sketch", Code::FiPS}, {"Pointillism", Code::FiPO}, {"Stylize", Code::FiST},
      {"Watercolor", Code::FiWA},
  };
  ASSERT_EQ(helper->count(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(helper->itemText(i), QString::fromUtf8(media[i].text));
    EXPECT_EQ(helper->itemData(i).toInt(), media[i].code);
  }
  QSignalSpy chosen(helper, &SettingsCategoryHelper::CategoryChanged);
  // The signal is emitted directly because a hidden box can't be clicked. Index 3 is "Oil Paint",
  // so the helper must translate it to the code FiOP and send that, not the index.
  emit helper->activated(3);
  ASSERT_EQ(chosen.count(), 1);
  EXPECT_EQ(chosen.first().first().toInt(), Code::FiOP);
}

// Selecting a factory preset hides the delete button and selecting a user preset shows it. The
// hidden button stays in the layout, so both shapes have four widgets; the additional "S" fills
// the room the button no longer takes. Repeated steps of the same kind show that a second hide
// adds no second spacer and a second show removes no stretch.
TEST_F(SettingsWidgetTest, AHiddenDeleteButtonLeavesOneSpacerInItsPlace) {
  SettingsWidget& widget = Make();
  widget.resize(400, 600);
  // isVisible() is true only if all parents are shown too, so without this line the button would
  // count as hidden in every step.
  widget.show();
  SettingsGraphicsScene* scene = widget.Scene();
  const struct {
    bool user;
    bool shown;
    const char* shape;
  } steps[] = {
      {false, false, "WSSWWSW"}, {true, true, "WSWWSW"},   {false, false, "WSSWWSW"},
      {false, false, "WSSWWSW"}, {true, true, "WSWWSW"},   {true, true, "WSWWSW"},
  };
  for (const auto& step : steps) {
    if (step.user)
      emit scene->userSettingSelected();
    else
      emit scene->factorySettingSelected();
    EXPECT_EQ(widget.DeleteButton()->isVisible(), step.shown);
    EXPECT_EQ(Shape(widget.TitleRow()), QString::fromLatin1(step.shape));
  }
  // The last step left a user preset selected with the button shown, so the call has something to
  // undo.
  widget.ClearSelection();
  EXPECT_FALSE(widget.DeleteButton()->isVisible());
  EXPECT_EQ(Shape(widget.TitleRow()), QStringLiteral("WSSWWSW"));
}

// A preset is found by category, name and whether it is the user's; the delete button follows the
// kind of the preset found.
TEST_F(SettingsWidgetTest, SelectingByNameHighlightsTheStoresPresetOrClearsTheSelection) {
  SettingsWidget& widget = Make();
  widget.resize(400, 600);
  widget.show();
  SettingsManager& store = SettingsManager::Instance();
  const QString user = store.RegisterEntry(QStringLiteral("Oil"), QStringLiteral("Thick"),
                                           sandbox_.Folder() + QStringLiteral("/Oil__Thick.f1s"),
                                           QString(), true, false, Code::FiOP);
  const QString factory = store.RegisterEntry(
      QStringLiteral("Oil"), QStringLiteral("Thin"),
      sandbox_.Folder() + QStringLiteral("/Oil__Thin.f1s"), QString(), false, false, Code::FiOP);
  // Needs the widget to exist already, as the store adds the buttons to the scene that the widget
  // gave it.
  store.AddToScene(user);
  store.AddToScene(factory);
  ASSERT_TRUE(widget.Scene()->settingItems.contains(user));
  ASSERT_TRUE(widget.Scene()->settingItems.contains(factory));

  const struct {
    const char* name;
    bool isUser;
    QString key;
    bool deleteShown;
  } cases[] = {
      {"Thick", true, user, true},
      {"Thin", false, factory, false},
      {"Thick", true, user, true},
      // The store knows no such preset: nothing stays selected.
      {"Thick", false, QString(), false},
  };
  // The order of the cases matters: the last one asks for a factory "Thick" when only the user's
  // exists, right after that user preset was selected. An unchanged selection would show up as the
  // old key and a visible delete button.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    widget.SelectSettingByName(QStringLiteral("Oil"), QString::fromLatin1(c.name), c.isUser);
    EXPECT_EQ(widget.Scene()->currentKey, c.key);
    EXPECT_EQ(widget.DeleteButton()->isVisible(), c.deleteShown);
  }
}

TEST_F(SettingsWidgetTest, TheSearchFieldAndTheViewsWidthDriveTheScene) {
  SettingsWidget& widget = Make();
  widget.resize(420, 600);
  widget.show();
  QGraphicsView* view = widget.View();
  // Room for the scroll bar is taken off even while it is hidden, so its appearance later doesn't
  // cut into the grid.
  EXPECT_EQ(widget.Scene()->viewWidth, view->width() - view->verticalScrollBar()->width());
  widget.resize(520, 600);
  EXPECT_EQ(widget.Scene()->viewWidth, view->width() - view->verticalScrollBar()->width());
  // With the scroll bar shown, the grids still end inside the viewport.
  view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  widget.resize(480, 600);
  EXPECT_EQ(widget.Scene()->viewWidth, view->viewport()->width());

  // The blanks typed around the word don't reach the scene, while clearing the field passes on an
  // empty search.
  QTest::keyClicks(widget.SearchField(), "  fine ");
  EXPECT_EQ(widget.Scene()->searchText, QStringLiteral("fine"));
  widget.SearchField()->clear();
  EXPECT_TRUE(widget.Scene()->searchText.isEmpty());
}

TEST_F(SettingsWidgetTest, ShowAllChecksAllWhateverWasChosen) {
  SettingsWidget& widget = Make();
  // Moves the choice away from All first; otherwise the checks below could pass without
  // ShowAllSettings doing anything.
  QTest::mouseClick(widget.RecentButton(), Qt::LeftButton);
  EXPECT_TRUE(widget.RecentButton()->isChecked());
  widget.ShowAllSettings();
  EXPECT_EQ(widget.Scene()->showMode, 0);
  EXPECT_TRUE(widget.AllButton()->isChecked());
  EXPECT_FALSE(widget.RecentButton()->isChecked());
  EXPECT_FALSE(widget.FavoritesButton()->isChecked());
  EXPECT_FALSE(widget.UserButton()->isChecked());
}

// The widget passes on its scene's undo request once. LoadNeutralSetting has two sources, the
// reset button and the scene's pressHome, hence the count of 2.
TEST_F(SettingsWidgetTest, SignalsReachTheWindowsSignals) {
  SettingsWidget& widget = Make();
  QSignalSpy undo(&widget, &SettingsWidget::AddUndoStep);
  QSignalSpy neutral(&widget, &SettingsWidget::LoadNeutralSetting);
  emit widget.Scene()->AddUndoStep();
  EXPECT_EQ(undo.count(), 1);
  QTest::mouseClick(widget.ResetButton(), Qt::LeftButton);
  emit widget.Scene()->pressHome();
  EXPECT_EQ(neutral.count(), 2);

  // Clears what earlier tests may have counted, so that exactly 1 is expected after one click.
  UsageCounters().remove(QStringLiteral("CollapseAll"));
  QTest::mouseClick(widget.CollapseAllButton(), Qt::LeftButton);
  EXPECT_EQ(UsageCounters().value(QStringLiteral("CollapseAll")), 1);
}

// ---- The grip -------------------------------------------------------------

class SettingsWidgetGripTest : public SettingsWidgetTest {
 protected:
  void Press(SettingsWidget& widget) {
    // Taken before the press is sent, since a drag can move the grip and with it the meaning of
    // the local point (3, 10).
    pressAt_ = widget.Grip()->mapToGlobal(QPoint(3, 10));
    QTest::mousePress(widget.Grip(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 10));
  }
  // The pointer dx right of where it was pressed; the grip moves with the
  // browser's edge, the pointer's screen position is what counts.
  void Drag(SettingsWidget& widget, int dx) {
    const QPoint global = pressAt_ + QPoint(dx, 0);
    // Built by hand to carry a screen position along with the held left button. The local position
    // is worked out afresh on each call because the grip may have moved since the last one.
    // NoButton is right for the event's own button: a move presses nothing.
    QMouseEvent move(QEvent::MouseMove, QPointF(widget.Grip()->mapFromGlobal(global)),
                     QPointF(global), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget.Grip(), &move);
  }
  // Sends the release at the same local point wherever the grip now is; the width stays as the
  // last drag left it.
  static void Release(SettingsWidget& widget) {
    QTest::mouseRelease(widget.Grip(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 10));
  }

  // Set by Press, so Drag needs a Press before it. It outlasts Release, which lets a test send a
  // move after the button is up.
  QPoint pressAt_;
};

// Each width is the 450 at the press plus dx, held between 400 and the window's maximum. So -200
// would give 250 and stops at 400, and -10 after the 5000 gives 440: a drag past a limit leaves no
// offset behind.
TEST_F(SettingsWidgetGripTest, ADragStopsAt400LeftAndAtTheWindowsMaximumRight) {
  auto window = std::make_shared<TestFilterWindow>();
  window->resize(1600, 900);
  ScopedMainWindow main(window);
  const int maximum = window->MaxSettingsPaneWidth();
  // Keeps the maximum clear of the 480 in the table, which would otherwise be cut off.
  ASSERT_GT(maximum, 500);

  // Below 400 on purpose: the drag to the left still stops at 400, so the stored width doesn't set
  // that limit.
  Store(SharedSettings::kSettingsWidgetWidth, 300);
  SettingsWidget& widget = Make();
  widget.resize(450, 600);
  widget.show();
  Press(widget);
  const struct {
    int dx;
    int width;
  } moves[] = {{-20, 430}, {-200, 400}, {30, 480}, {5000, maximum}, {-10, 440}};
  for (const auto& m : moves) {
    Drag(widget, m.dx);
    EXPECT_EQ(widget.width(), m.width) << m.dx;
    EXPECT_EQ(widget.PreferredWidth(), m.width) << m.dx;
  }
  Release(widget);
  // Would make the browser 550 wide if the grip were still being dragged.
  Drag(widget, 100);
  EXPECT_EQ(widget.width(), 440) << "a move after the release changes nothing";
}

// Widening needs a main window to give the maximum. Without one, 500 + 50 stays at 500, while 500
// - 50 gives 450.
TEST_F(SettingsWidgetGripTest, WithoutAMainWindowTheGripOnlyNarrows) {
  SettingsWidget& widget = Make();
  widget.resize(500, 600);
  widget.show();
  Press(widget);
  Drag(widget, 50);
  EXPECT_EQ(widget.width(), 500);
  Drag(widget, -50);
  EXPECT_EQ(widget.width(), 450);
  Release(widget);
}

TEST_F(SettingsWidgetGripTest, ASmallWindowNeverTakesTheBrowserBelowItsMinimum) {
  auto window = std::make_shared<TestFilterWindow>();
  window->resize(300, 400);
  ScopedMainWindow main(window);
  // The case needs a maximum below the browser's minimum of 100, so that the two limits contradict
  // each other. The minimum must win: 100 + 10 ends at 100, neither at the small maximum nor at
  // the usual left stop of 400.
  ASSERT_LT(window->MaxSettingsPaneWidth(), 100);

  Store(SharedSettings::kSettingsWidgetWidth, 100);
  SettingsWidget& widget = Make();
  widget.resize(100, 400);
  widget.show();
  Press(widget);
  Drag(widget, 10);
  EXPECT_EQ(widget.width(), 100);
  EXPECT_EQ(widget.PreferredWidth(), 100);
  // The size hint is built from the preferred width, so a tiny or negative maximum taken over
  // there would show here.
  EXPECT_GT(widget.sizeHint().width(), 0);
  Release(widget);
}

TEST_F(SettingsWidgetGripTest, InsideTheAutoHidingPaneOnlyThePreferredWidthChanges) {
  auto window = std::make_shared<TestFilterWindow>();
  window->resize(1600, 900);
  ScopedMainWindow main(window);
  QWidget frame;
  frame.resize(1200, 700);
  // Not made through Make: the pane becomes its parent and frame deletes both at the end of the
  // test. As frame is declared after main and window, it goes before them.
  auto* widget = new SettingsWidget(nullptr);
  auto* pane = new PaneAutoHide(&frame, PaneAutoHide::kLeft, widget, QStringLiteral("leftPane"));
  ASSERT_NE(qobject_cast<PaneAutoHide*>(widget->parentWidget()), nullptr);
  frame.show();
  // Read once the frame is shown, when the pane has given the browser its width.
  const int before = widget->width();
  const int preferred = widget->PreferredWidth();
  Press(*widget);
  Drag(*widget, 60);
  EXPECT_EQ(widget->width(), before);
  // The drag starts from the actual width, not from the preferred one, and keeps the lower limit
  // of 400: from 300 it would give 400, from 450 it would give 510.
  EXPECT_EQ(widget->PreferredWidth(), std::max(400, before + 60));
  // Rules out that the expected value was the preferred width all along.
  EXPECT_NE(widget->PreferredWidth(), preferred);
  Release(*widget);
  (void)pane;
}

// ---- Lifetime -------------------------------------------------------------

TEST_F(SettingsWidgetTest, ClosingWritesTheWidthAndLeavesNoSceneBehind) {
  // Repeated because something left over from one round would only disturb the next.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    SettingsWidget& widget = Make();
    EXPECT_EQ(settingsWidgetInstance.data(), &widget);
    // A QPointer turns null when its object is destroyed. No events are processed before the
    // check, so the scene has to be deleted with the widget and not at some later time.
    QPointer<SettingsGraphicsScene> scene = widget.Scene();
    ASSERT_EQ(SettingsManager::Instance().Scene(), widget.Scene());
    // A different width each round, so the value stored by the round before can't pass for this
    // one.
    widget.resize(420 + round, 500);
    // A direct reset rather than another Make, which would already have put a new scene and
    // instance in place of the old ones.
    widget_.reset();
    EXPECT_TRUE(scene.isNull());
    EXPECT_EQ(SettingsManager::Instance().Scene(), nullptr);
    EXPECT_TRUE(settingsWidgetInstance.isNull());
    EXPECT_EQ(Stored(SharedSettings::kSettingsWidgetWidth).toInt(), 420 + round);
  }
}

TEST_F(SettingsWidgetTest, WhileItLivesTheThumbnailsFindTheCataloguesPresetFiles) {
  const QString folder = sandbox_.Folder() + QStringLiteral("/Oil__Thick.f1s");
  const QString key = SettingsManager::Instance().RegisterEntry(
      QStringLiteral("Oil"), QStringLiteral("Thick"), folder, QString(), true, false, Code::FiOP);
  {
    SettingsWidget& widget = Make();
    (void)widget;
    const PresetSource* source = ThumbnailFactory::Instance().CurrentPresetSource();
    ASSERT_NE(source, nullptr);
    // Without this the next comparison could succeed with two empty paths.
    ASSERT_FALSE(SettingsManager::Instance().SettingFilePath(key).isEmpty());
    EXPECT_EQ(source->PresetFilePath(key), SettingsManager::Instance().SettingFilePath(key));
    EXPECT_TRUE(source->PresetFilePath(QStringLiteral(">/none.f1s")).isEmpty());
    // Ends the widget's life while the block still hides source from the code after it; the
    // factory must no longer hand out that pointer.
    widget_.reset();
  }
  EXPECT_EQ(ThumbnailFactory::Instance().CurrentPresetSource(), nullptr);
}

TEST_F(SettingsWidgetTest, EachWindowMakesItsBrowserAndTakesItsSceneAlongWhenItCloses) {
  host_.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 24, 16)),
                 InMemoryImageOptions());
  // The factory is global to the process, so the test keeps the installed one and puts it back at
  // the end.
  const PresetBrowserFactory before = InstalledPresetBrowserFactory();
  InstallSettingsWidget();
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    auto window = std::make_unique<TestFilterWindow>();
    // Leaves the window without a browser, so the one found after BuildUI comes from the installed
    // factory.
    window->SetPresetBrowser(nullptr);
    window->BuildUI();
    auto* browser = qobject_cast<SettingsWidget*>(window->presetBrowserWidget);
    ASSERT_NE(browser, nullptr);
    // The cast gives both sides the interface's type; with several bases the address of that part
    // can differ from the widget's own.
    EXPECT_EQ(&window->PresetBrowser(), static_cast<IPresetBrowser*>(browser));
    EXPECT_EQ(settingsWidgetInstance.data(), browser);
    QPointer<SettingsGraphicsScene> scene = browser->Scene();
    EXPECT_EQ(SettingsManager::Instance().Scene(), browser->Scene());

    // The browser's requests reach the window.
    const int steps = window->undoSteps.size();
    emit browser->AddUndoStep();
    EXPECT_EQ(window->undoSteps.size(), steps + 1);

    // The window owns its browser, so closing it has to clear the scene, the manager's pointer and
    // the instance in one go.
    window.reset();
    EXPECT_TRUE(scene.isNull());
    EXPECT_EQ(SettingsManager::Instance().Scene(), nullptr);
    EXPECT_TRUE(settingsWidgetInstance.isNull());
  }
  SetPresetBrowserFactory(before);
}

}  // namespace
