// A browser category: its header, the 200 ms animation of its grid on the
// fake clock, header clicks, presses on the grid, its focus rule and the
// file drops it passes to the main window.
#include <QGraphicsPixmapItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSimpleTextItem>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "browser_scene_fixture.h"
#include "window/window_test_application.h"

namespace {

class CategoryTest : public BrowserSceneTest {
 protected:
  // Category "Oil" with three presets, expanded and idle.
  CategoryObject* ExpandedOil() {
    // Each call builds a new scene, so category and thumbnail pointers from an earlier call are no
    // longer valid afterwards.
    MakeScene();
    LayOut();
    Add("a", "Oil", "A");
    Add("b", "Oil", "B");
    Add("c", "Oil", "C");
    CategoryObject* oil = Category("Oil");
    // expand() only starts the animation. FinishAnimations moves the clock 50 ms past its length,
    // which leaves the grid at full scale.
    oil->expand();
    FinishAnimations();
    return oil;
  }
  // 30 across and 5 down from the category's own corner, a spot inside the header, converted to
  // scene coordinates for the mouse helpers.
  QPointF HeaderPoint(CategoryObject* category) const { return category->mapToScene(QPointF(30, 5)); }
};

TEST_F(CategoryTest, ANewCategoryIsCollapsedAndShowsOnlyItsHeader) {
  MakeScene();
  LayOut();
  Add("a", "Oil", "Fine");
  CategoryObject* oil = Category("Oil");
  EXPECT_TRUE(oil->isCollapsed());
  EXPECT_EQ(oil->animationDirection, 0);
  // The arrow is turned by -90 degrees when collapsed and stands at 0 when expanded.
  EXPECT_DOUBLE_EQ(oil->arrowItem->rotation(), -90);
  EXPECT_DOUBLE_EQ(oil->boundingRect().height(),
                   oil->arrowItem->boundingRect().height() + oil->titleItem->boundingRect().height());
  EXPECT_EQ(oil->arrowItem->pixmap().size(), QSize(11, 7));
}

TEST_F(CategoryTest, ExpandingRunsTwoHundredMillisecondsOnTheClock) {
  CategoryObject* oil = ExpandedOil();
  oil->contract();
  FinishAnimations();
  ASSERT_TRUE(oil->isCollapsed());
  // The expansion inside ExpandedOil has already asked for pictures. Clearing the list here makes
  // the count of three at the end belong to the toggle below.
  source_.requests.clear();
  const qreal collapsedHeight = oil->boundingRect().height();

  oil->toggle();
  EXPECT_EQ(oil->animationDirection, 1);
  clock_.Advance(100);
  // Half of the 200 ms has passed, so the scale should be near 0.5. The wide bounds leave room for
  // the steps in which the animation advances.
  EXPECT_GT(oil->thumbScale(), 0.3);
  EXPECT_LT(oil->thumbScale(), 0.7);
  // The arrow turns in step with the grid: at a scale of 0.5 it stands at 0.5 * 90 - 90 = -45
  // degrees.
  EXPECT_NEAR(oil->arrowItem->rotation(), oil->thumbScale() * 90 - 90, 1e-9);
  EXPECT_GT(oil->boundingRect().height(), collapsedHeight);
  // Pictures wait for the end.
  EXPECT_TRUE(source_.requests.empty());
  // 100 + 120 = 220 ms, past the end of the 200 ms animation, so the final values must be exact.
  clock_.Advance(120);
  EXPECT_EQ(oil->animationDirection, 0);
  EXPECT_DOUBLE_EQ(oil->thumbScale(), 1.0);
  EXPECT_DOUBLE_EQ(oil->arrowItem->rotation(), 0);
  EXPECT_EQ(source_.requests.size(), 3u);
  EXPECT_TRUE(Thumbnail("a")->nameItem->isVisible());
}

TEST_F(CategoryTest, AToggleWhileContractingTurnsBackFromTheCurrentScale) {
  CategoryObject* oil = ExpandedOil();
  oil->toggle();
  ASSERT_EQ(oil->animationDirection, -1);
  clock_.Advance(100);
  const double turned = oil->thumbScale();
  ASSERT_GT(turned, 0.3);
  ASSERT_LT(turned, 0.7);
  // Captions and stars keep their size while the grid scales: hidden.
  EXPECT_FALSE(Thumbnail("a")->nameItem->isVisible());

  oil->toggle();
  EXPECT_EQ(oil->animationDirection, 1);
  clock_.Advance(20);
  // 20 ms after turning back, the scale has grown from where it was. An expansion restarted from
  // zero would be at about 0.1 here, below turned, which is at least 0.3.
  EXPECT_GT(oil->thumbScale(), turned);
  EXPECT_LT(oil->thumbScale(), 1.0);
  FinishAnimations();
  EXPECT_DOUBLE_EQ(oil->thumbScale(), 1.0);
  EXPECT_EQ(oil->animationDirection, 0);
}

TEST_F(CategoryTest, ContractAndExpandOnAnIdleCategoryInThatStateChangeNothing) {
  CategoryObject* oil = ExpandedOil();
  // Already expanded and idle: direction 0 right after the call means that no animation was
  // started.
  oil->expand();
  EXPECT_EQ(oil->animationDirection, 0);
  EXPECT_DOUBLE_EQ(oil->thumbScale(), 1.0);
  oil->contract();
  FinishAnimations();
  oil->contract();
  EXPECT_EQ(oil->animationDirection, 0);
  EXPECT_TRUE(oil->isCollapsed());
  // A contracting category told to contract goes on contracting.
  oil->expand();
  FinishAnimations();
  oil->contract();
  // 50 of the 200 ms are over, so the second contract() meets a running animation and must leave
  // its direction at -1.
  clock_.Advance(50);
  oil->contract();
  EXPECT_EQ(oil->animationDirection, -1);
  FinishAnimations();
  EXPECT_TRUE(oil->isCollapsed());
}

TEST_F(CategoryTest, CollapseAllContractsEveryCategory) {
  CategoryObject* oil = ExpandedOil();
  // Pastel has not been expanded, so collapseAll() also meets a category that is collapsed
  // already.
  Add("d", "Pastel", "Soft");
  scene_->collapseAll();
  FinishAnimations();
  EXPECT_TRUE(oil->isCollapsed());
  EXPECT_TRUE(Category("Pastel")->isCollapsed());
}

TEST_F(CategoryTest, AClickOnTheHeaderToggles) {
  CategoryObject* oil = ExpandedOil();
  ShowView();
  Click(HeaderPoint(oil));
  EXPECT_EQ(oil->animationDirection, -1);
  FinishAnimations();
  Click(HeaderPoint(oil));
  EXPECT_EQ(oil->animationDirection, 1);
  // Clicks on the header toggle the category and must not select a preset.
  EXPECT_TRUE(scene_->currentKey.isEmpty());
}

TEST_F(CategoryTest, APressOnTheGridSelectsTheNearestVisibleThumbnailWithAnyButton) {
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    // A fresh scene for each button, so currentKey starts out empty and the selection is due to
    // this button's press.
    CategoryObject* oil = ExpandedOil();
    ShowView();
    QSignalSpy undo(scene_.get(), &SettingsGraphicsScene::AddUndoStep);
    // The empty second cell of the last row: the third thumbnail is nearest.
    const QPointF below(Thumbnail("b")->sceneBoundingRect().center().x(),
                        Thumbnail("c")->sceneBoundingRect().center().y());
    // itemAt returns the topmost item, so this makes sure that the press lands on the grid itself
    // and not on a thumbnail.
    ASSERT_EQ(dynamic_cast<ThumbGrid*>(scene_->itemAt(below, QTransform())), oil->grid) << button;
    Press(below, button);
    EXPECT_EQ(scene_->currentKey, "c") << button;
    EXPECT_EQ(oil->animationDirection, 0);
    // The selection is immediate but the undo step is not: it is signalled once the clock moves,
    // so the count is 0 here and 1 after a millisecond.
    EXPECT_EQ(undo.count(), 0);
    clock_.Advance(1);
    EXPECT_EQ(undo.count(), 1);
    // The same preset again loads nothing.
    Press(below, button);
    clock_.Advance(1);
    EXPECT_EQ(undo.count(), 1);
  }
}

TEST_F(CategoryTest, APressOnAGridWithoutVisibleThumbnailsSelectsNothing) {
  CategoryObject* oil = ExpandedOil();
  ShowView();
  const QPointF inside = oil->grid->mapToScene(oil->grid->boundingRect().center());
  // Hidden thumbnails stay in the grid's list, so the search for the nearest one has to skip them
  // by visibility and ends up with none.
  for (SettingThumbnail* thumbnail : oil->grid->thumbnails) thumbnail->hide();
  Press(inside);
  clock_.Advance(1);
  EXPECT_TRUE(scene_->currentKey.isEmpty());
}

TEST_F(CategoryTest, AClickedCategoryGivesUpFocus) {
  CategoryObject* oil = ExpandedOil();
  struct {
    Qt::FocusReason reason;
    bool keeps;
  } const cases[] = {
      {Qt::MouseFocusReason, false},
      {Qt::ActiveWindowFocusReason, false},
      {Qt::TabFocusReason, true},
      {Qt::OtherFocusReason, true},
  };
  ShowView();
  for (const auto& c : cases) {
    // Qt ignores setFocusItem for the item that already has the focus. Clearing it first makes
    // each case deliver a focus event with its own reason.
    scene_->setFocusItem(nullptr);
    scene_->setFocusItem(oil, c.reason);
    EXPECT_EQ(scene_->focusItem() == oil, c.keeps) << c.reason;
  }
}

TEST_F(CategoryTest, TheHeaderBandFollowsThePointerAndStaysWithTheScene) {
  CategoryObject* oil = ExpandedOil();
  ShowView();
  QTest::mouseMove(view_->viewport(), view_->mapFromScene(HeaderPoint(oil)));
  QGraphicsRectItem* band = scene_->HeaderHighlight();
  // The scene has one highlight band, which it hangs under the category below the pointer.
  EXPECT_EQ(band->parentItem(), oil);
  EXPECT_TRUE(band->isVisible());
  EXPECT_EQ(band->rect(), QRectF(0, -2, oil->width + 5, oil->titleItem->boundingRect().height() + 4));
  // Removing the settings deletes the categories, and a QGraphicsItem deletes its children. The
  // band must be detached before that, which the two checks below confirm: no parent, still in the
  // scene.
  scene_->RemoveAllSettings();
  EXPECT_EQ(band->parentItem(), nullptr);
  EXPECT_EQ(band->scene(), scene_.get());
  // A scene that goes while the band is a category's child frees it once.
  Add("b", "Pastel", "Soft");
  // Leaves the band as a category's child on purpose, then destroys the scene. There is nothing to
  // compare afterwards; a second deletion would show up as a crash or a memory checker's report.
  scene_->HeaderHighlight()->setParentItem(Category("Pastel"));
  view_.reset();
  scene_.reset();
}

// Drops of files on a header, a thumbnail or a caption.
class DropTest : public CategoryTest, public testing::WithParamInterface<int> {};

TEST_P(DropTest, FilesReachTheMainWindowOnlyInStandAloneUse) {
  const int hostKind = GetParam();
  host_.SetHostKind(hostKind);
  CategoryObject* oil = ExpandedOil();
  auto window = std::make_shared<DropRecordingWindow>();
  ScopedMainWindow installed(window);
  const QList<QUrl> urls{QUrl::fromLocalFile("/tmp/photo.jpg")};
  QMimeData files;
  files.setUrls(urls);
  QMimeData text;
  text.setText("not a file");
  const QList<QGraphicsItem*> targets{oil, Thumbnail("a"), Thumbnail("a")->nameItem};
  for (QGraphicsItem* target : targets) {
    for (const QMimeData* data : {static_cast<const QMimeData*>(&files), static_cast<const QMimeData*>(&text)}) {
      QGraphicsSceneDragDropEvent enter(QEvent::GraphicsSceneDragEnter);
      enter.setMimeData(data);
      // The event starts out accepted, so an item that does not want the data has to refuse it
      // actively.
      enter.setAccepted(true);
      scene_->sendEvent(target, &enter);
      EXPECT_EQ(enter.isAccepted(), hostKind == 1 && data == &files) << hostKind;
      // The drop is sent even where the enter event was refused, so the drop handler has to check
      // host kind and data by itself.
      QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
      drop.setMimeData(data);
      scene_->sendEvent(target, &drop);
    }
  }
  // For host kind 1, the three targets each pass on the file drop and ignore the text drop, which
  // gives 3. The other kinds pass on nothing.
  const int expected = hostKind == 1 ? 3 : 0;
  ASSERT_EQ(window->drops.size(), expected);
  for (const QList<QUrl>& dropped : window->drops) EXPECT_EQ(dropped, urls);
}

INSTANTIATE_TEST_SUITE_P(HostKinds, DropTest, testing::Values(1, 2, 3));

}  // namespace
