// Selection and what is shown: Next and Previous with wrap-around, Down and
// Up keeping a column, the keys, show modes with their automatic expanding,
// the search over names, categories and descriptions, highlighting and
// revealing, the item kept in place while the pane widens, and many presets.
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalSpy>

#include "browser_scene_fixture.h"

namespace {

// Sends key presses, show modes and search texts to a scene with seven presets and watches which
// one becomes current and what stays visible. The keys a to g follow the sorted order of
// categories and names, so an expected key can be read as a position. A selection takes effect at
// once while its loading waits for the next turn, which is why tests that count loads advance the
// clock by 1.
class NavigationTest : public BrowserSceneTest {
 protected:
  // "Oil": a b c d (two rows of two), "Pastel": e, "Watercolor": f g.
  void MakePresets() {
    // Builds a new scene with each call, so a test may call this in a loop and start without a
    // selection every time.
    MakeScene();
    LayOut();
    for (const char* key : {"a", "b", "c", "d"}) Add(key, "Oil", QString("Oil ") + key);
    Add("e", "Pastel", "Pastel e");
    Add("f", "Watercolor", "Wash f");
    Add("g", "Watercolor", "Wash g");
  }
  void Key(int key, bool autoRepeat = false) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    // Handled before the call returns and sent to the scene itself, so the view needs no keyboard
    // focus.
    QCoreApplication::sendEvent(scene_.get(), &event);
  }
};

// The categories are collapsed at the start and their presets still take part: "visible" here
// means not hidden by show mode or search. From d, Right crosses into the next category and
// reaches e; from g it wraps to a.
TEST_F(NavigationTest, RightAndLeftWrapAroundTheVisiblePresets) {
  struct {
    const char* current;
    int key;
    const char* expected;
  } const cases[] = {
      {"", Qt::Key_Right, "a"}, {"", Qt::Key_Left, "g"},  {"b", Qt::Key_Right, "c"},
      {"d", Qt::Key_Right, "e"}, {"g", Qt::Key_Right, "a"}, {"a", Qt::Key_Left, "g"},
      {"e", Qt::Key_Left, "d"},
  };
  for (const auto& c : cases) {
    MakePresets();
    if (*c.current) scene_->SelectSetting(c.current);
    Key(c.key);
    EXPECT_EQ(scene_->currentKey, c.expected) << c.current << " " << c.key;
  }
}

TEST_F(NavigationTest, WithOnlyTheSelectedPresetVisibleNothingLoads) {
  MakePresets();
  scene_->SetSettingData("c", SettingRole::SEus, true);
  scene_->SelectSetting("c");
  // Lets the load caused by the selection run before the spy is created, so the spy counts what
  // the arrow keys cause and nothing else.
  clock_.Advance(1);
  scene_->showUser();
  QSignalSpy undo(scene_.get(), &SettingsGraphicsScene::AddUndoStep);
  Key(Qt::Key_Right);
  Key(Qt::Key_Left);
  // A load requested by the keys would run in this turn, so the count is meaningful only after it.
  clock_.Advance(1);
  EXPECT_EQ(scene_->currentKey, "c");
  EXPECT_EQ(undo.count(), 0);
}

TEST_F(NavigationTest, RightWithEverythingHiddenShowsAllAndKeepsTheSearch) {
  MakePresets();
  QSignalSpy home(scene_.get(), &SettingsGraphicsScene::pressHome);
  QSignalSpy mode(scene_.get(), &SettingsGraphicsScene::showModeApplied);
  // No preset is recent, so this mode hides them all.
  scene_->showRecent();
  Key(Qt::Key_Right);
  EXPECT_EQ(home.count(), 1);
  EXPECT_EQ(scene_->showMode, kShowAll);
  ASSERT_FALSE(mode.isEmpty());
  EXPECT_EQ(mode.last().at(0).toInt(), kShowAll);

  scene_->filterTextChanged("nothing");
  // The search still has no match after the return to showing all. The key must not clear the text
  // to find a preset, so "a" stays hidden.
  Key(Qt::Key_Right);
  EXPECT_EQ(home.count(), 2);
  EXPECT_EQ(scene_->searchText, "nothing");
  EXPECT_FALSE(Thumbnail("a")->isVisible());
}

TEST_F(NavigationTest, DownKeepsItsColumnThroughShortRows) {
  MakePresets();
  // "b" is in the second column, and that column is the one remembered. Pastel has only a first
  // column, so e is chosen there, yet the next Down returns to the second column at g.
  scene_->SelectSetting("b");
  struct {
    int key;
    const char* expected;
  } const steps[] = {
      {Qt::Key_Down, "d"},  // straight down
      {Qt::Key_Down, "e"},  // a category of one
      {Qt::Key_Down, "g"},  // back in the second column
      {Qt::Key_Down, "b"},  // wrapped to the top
      {Qt::Key_Up, "g"},
      {Qt::Key_Up, "e"},
      {Qt::Key_Up, "d"},
  };
  // The steps share one scene and each starts where the last one ended, so their order matters.
  for (const auto& step : steps) {
    Key(step.key);
    EXPECT_EQ(scene_->currentKey, step.expected);
  }
}

TEST_F(NavigationTest, AnAutoRepeatedArrowMovesNothing) {
  MakePresets();
  scene_->SelectSetting("a");
  Key(Qt::Key_Right, true);
  Key(Qt::Key_Down, true);
  EXPECT_EQ(scene_->currentKey, "a");
}

// From no selection, three presses go through a, b and c within one turn. The load is put off to
// the next turn and then runs once, for c, so the user gets one undo step instead of three.
TEST_F(NavigationTest, ManySelectionsInOneTurnLoadOnce) {
  MakePresets();
  QSignalSpy undo(scene_.get(), &SettingsGraphicsScene::AddUndoStep);
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  Key(Qt::Key_Right);
  clock_.Advance(1);
  EXPECT_EQ(scene_->currentKey, "c");
  EXPECT_EQ(undo.count(), 1);
}

TEST_F(NavigationTest, RemovingAnotherPresetSelectsTheOneAfterTheSelected) {
  MakePresets();
  scene_->SelectSetting("b");
  // Here the second argument is true, and the selection moves on from b to c although the removed
  // preset was not the selected one.
  scene_->RemoveSetting("f", true);
  EXPECT_EQ(scene_->currentKey, "c");
}

TEST_F(NavigationTest, FavoritesThenAllContractsOnlyWhatFavoritesOpened) {
  MakePresets();
  // Opened by hand, before the show mode can open it. This is what must keep Pastel open when the
  // mode ends.
  Category("Pastel")->expand();
  FinishAnimations();
  scene_->SetSettingData("a", SettingRole::favs, true);
  scene_->SetSettingData("e", SettingRole::favs, true);
  scene_->showFavorite();
  FinishAnimations();
  // Oil was closed and holds the favourite a, so the mode opened it. Watercolor has no favourite
  // and is hidden as a whole.
  EXPECT_FALSE(Category("Oil")->isCollapsed());
  EXPECT_FALSE(Category("Watercolor")->isVisible());
  scene_->showAll();
  FinishAnimations();
  EXPECT_TRUE(Category("Oil")->isCollapsed());
  EXPECT_FALSE(Category("Pastel")->isCollapsed());
  EXPECT_TRUE(Category("Watercolor")->isVisible());
  // The record of automatically opened categories is used up by the return; leftovers would close
  // categories the user opens later.
  EXPECT_TRUE(scene_->autoExpanded.isEmpty());
}

TEST_F(NavigationTest, AHighlightInACollapsedCategoryOpensItAndScrollsItIn) {
  MakeScene(QSize(300, 400));
  ShowView();
  LayOut();
  for (int i = 0; i < 20; ++i) Add(QString("k%1").arg(i, 2, 10, QChar('0')), "Oil", QString("P%1").arg(i, 2, 10, QChar('0')));
  QSignalSpy factory(scene_.get(), &SettingsGraphicsScene::factorySettingSelected);
  scene_->HighlightSetting("k19");
  // The thumbnail has no final place while its category is opening, so scrolling is put off: the
  // scroll bar stays at 0 and the pending flag holds the job until the animation ends.
  EXPECT_TRUE(scene_->revealPending);
  EXPECT_EQ(Category("Oil")->animationDirection, 1);
  EXPECT_EQ(factory.count(), 1);
  EXPECT_EQ(view_->verticalScrollBar()->value(), 0);
  FinishAnimations();
  EXPECT_FALSE(scene_->revealPending);
  const QRectF inView = view_->mapToScene(view_->viewport()->rect()).boundingRect();
  EXPECT_TRUE(inView.contains(Thumbnail("k19")->sceneBoundingRect()));
  // The selection frame is a child of the selected thumbnail and so moves with it through later
  // layouts.
  EXPECT_EQ(scene_->selectionBorder->parentItem(), Thumbnail("k19"));
}

TEST_F(NavigationTest, TheThumbnailUnderTheGripKeepsItsPlaceWhileThePaneWidens) {
  MakeScene(QSize(300, 300));
  ShowView();
  LayOut();
  for (int i = 0; i < 20; ++i) Add(QString("k%1").arg(i, 2, 10, QChar('0')), "Oil", QString("P%1").arg(i, 2, 10, QChar('0')));
  Category("Oil")->expand();
  FinishAnimations();
  view_->verticalScrollBar()->setValue(400);
  const QPoint grip(250, 150);
  // Picks the item at that point of the view to be held in place, here at a height of 150.
  scene_->SetScrollAnchor(grip);
  // The anchor is stored as a general item, so the cast makes sure that a thumbnail was hit.
  auto* anchor = dynamic_cast<SettingThumbnail*>(scene_->scrollAnchor);
  ASSERT_NE(anchor, nullptr);
  const int screenY = view_->mapFromScene(anchor->scenePos()).y();
  for (int width : {320, 360, 420}) {
    view_->resize(width + 20, 300);
    scene_->SetViewWidth(width);
    // Wider panes mean larger cells, so the item moves within the scene and the scroll position
    // has to make up for it. One pixel of tolerance allows for rounding to whole scroll steps.
    EXPECT_NEAR(view_->mapFromScene(anchor->scenePos()).y(), screenY, 1) << width;
  }
  // Lets go of the anchor, as the end of dragging the grip would.
  scene_->scrollAnchor = nullptr;
}

TEST_F(NavigationTest, SearchShowsPresetsMatchingAnyTermAndEndsAsItBegan) {
  MakePresets();
  Category("Pastel")->expand();
  FinishAnimations();
  scene_->AddSetting("h", "Watercolor", "Dry brush", "Paint with little water");
  // The texts follow each other as during typing, and the result must depend on the last one
  // alone. "paint" occurs only in the description of h, and with a capital letter, so case is
  // ignored.
  for (const char* text : {"wash", "wash e", "\"wash f\"", "paint"}) scene_->filterTextChanged(text);
  EXPECT_TRUE(Thumbnail("h")->isVisible());
  EXPECT_FALSE(Thumbnail("f")->isVisible());
  FinishAnimations();
  EXPECT_FALSE(Category("Watercolor")->isCollapsed());

  // "e" first occurs inside "Pastel": no match there.
  scene_->filterTextChanged("wash e");
  for (const char* key : {"f", "g"}) EXPECT_TRUE(Thumbnail(key)->isVisible()) << key;
  for (const char* key : {"a", "e", "h"}) EXPECT_FALSE(Thumbnail(key)->isVisible()) << key;
  // Quotes turn the two words into one term, so g, which matched "wash" before, drops out.
  scene_->filterTextChanged("\"wash f\"");
  EXPECT_TRUE(Thumbnail("f")->isVisible());
  EXPECT_FALSE(Thumbnail("g")->isVisible());

  // A text of nothing but blanks ends the search. Watercolor, opened by the search, closes again,
  // while Pastel stays open as it was before.
  scene_->filterTextChanged("   ");
  FinishAnimations();
  EXPECT_TRUE(scene_->searchText.isEmpty());
  EXPECT_TRUE(scene_->expandedBeforeSearch.isEmpty());
  for (const auto& entry : scene_->settingItems) EXPECT_TRUE(entry.second->isVisible());
  EXPECT_TRUE(Category("Oil")->isCollapsed());
  EXPECT_FALSE(Category("Pastel")->isCollapsed());
  EXPECT_TRUE(Category("Watercolor")->isCollapsed());
}

// Mode and search must both agree: f is marked and matches, g matches but is not marked, a is
// marked but does not match.
TEST_F(NavigationTest, AShowModeChosenDuringASearchIsSearchedToo) {
  MakePresets();
  scene_->SetSettingData("f", SettingRole::SEus, true);
  scene_->SetSettingData("a", SettingRole::SEus, true);
  scene_->filterTextChanged("wash");
  scene_->showUser();
  EXPECT_TRUE(Thumbnail("f")->isVisible());
  EXPECT_FALSE(Thumbnail("g")->isVisible());
  EXPECT_FALSE(Thumbnail("a")->isVisible());
}

TEST_F(NavigationTest, AThousandPresetsInFortyCategories) {
  MakeScene();
  LayOut();
  QStringList expected;
  for (int c = 0; c < 40; ++c)
    for (int p = 0; p < 25; ++p) {
      const QString key = QString("c%1p%2").arg(c, 2, 10, QChar('0')).arg(p, 2, 10, QChar('0'));
      // Every fifth name holds markup and 300 extra characters, so plain-text handling and long
      // captions are met in bulk.
      Add(key, QString("Category %1").arg(c, 2, 10, QChar('0')),
          p % 5 == 0 ? QString("<b>%1</b> & %2").arg(p).arg(QString(300, QChar('n'))) : QString("Name %1").arg(p, 2, 10, QChar('0')));
      expected << key;
    }
  EXPECT_EQ(scene_->categories.size(), 40);
  EXPECT_EQ(scene_->OrderedSettingKeys().size(), 1000);
  scene_->filterTextChanged("<b>5</b>");
  int shown = 0;
  for (const auto& entry : scene_->settingItems) shown += entry.second->isVisible() ? 1 : 0;
  // "<b>5</b>" is found in one name per category, the one with p = 5; "<b>15</b>" does not contain
  // it. With 40 categories that makes 40.
  EXPECT_EQ(shown, 40);
  scene_->filterTextChanged("");
  scene_->collapseAll();
  FinishAnimations();
  scene_->RemoveAllSettings();
  EXPECT_TRUE(scene_->OrderedSettingKeys().isEmpty());
}

}  // namespace
