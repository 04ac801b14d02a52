// A browser thumbnail: when it asks for its picture and at what size, what
// it keeps of a delivered one, its spinner, its context menu through the
// prompt service, its star, presses and its caption.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsSceneContextMenuEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "browser_scene_fixture.h"
#include "presets/store/settings_manager.h"
#include "services/scripted_prompts.h"

namespace {

// Runs browser thumbnails against a picture source that merely records requests, so a test decides
// by hand when, and in what size, a picture arrives. Time is moved by hand too, through the clock,
// which makes waits and animations repeatable. Tests that need the real preset store go through
// StoreUserPreset.
class ThumbnailTest : public BrowserSceneTest {
 protected:
  void TearDown() override {
    // The store is a singleton that was given this test's scene. It has to drop that pointer and
    // be released before the base class tears down, or the next test would meet a store that still
    // refers to this scene.
    if (storeUsed_) {
      SettingsManager::Instance().SetScene(nullptr);
      SettingsManager::ReleaseInstance();
    }
    BrowserSceneTest::TearDown();
  }

  // n presets in "Oil", expanded and idle, their pictures delivered.
  void ExpandedOil(int n, const QSize& viewSize = QSize(300, 600)) {
    MakeScene(viewSize);
    LayOut();
    // Numbers are padded to two digits because thumbnails are sorted by name: unpadded, "P10"
    // would come before "P2" and the last key would no longer be the lowest in the view.
    for (int i = 0; i < n; ++i) Add(QString("k%1").arg(i, 2, 10, QChar('0')), "Oil", QString("P%1").arg(i, 2, 10, QChar('0')));
    Category("Oil")->expand();
    FinishAnimations();
    DeliverAll();
  }
  void DeliverAll() {
    // Works on a copy with the list already emptied, so a request made during a delivery would
    // neither disturb the loop nor be lost.
    const auto requests = source_.requests;
    source_.requests.clear();
    // The size is the one needed now, not the one in the request: a picture of an outdated size is
    // dropped. The cast relies on the thumbnails being the clients of this source.
    for (const auto& request : requests)
      source_.Deliver(request, static_cast<SettingThumbnail*>(request.client)->NeededPixelSize());
  }
  // A user preset the real store knows, shown in the scene.
  QString StoreUserPreset(const QString& name) {
    // Set before the store is first touched, so TearDown releases it even if a later step fails.
    storeUsed_ = true;
    SettingsManager& store = SettingsManager::Instance();
    store.SetScene(scene_.get());
    // Starts with a slash so that it can be appended to the folder as it is; "Mine" gives
    // "/Oil__Mine.f1s".
    const QString relative = "/Oil__" + name + ".f1s";
    // The store chooses the key, so tests must use the returned one instead of making up their
    // own.
    const QString key = store.RegisterEntry("Oil", name, relative, QString(), true, false, 0);
    store.AddToScene(key);
    const QString folder = SettingsManager::UserPresetFolder();
    if (!folder.isEmpty() && QDir().mkpath(folder)) {
      QFile file(folder + relative);
      if (file.open(QIODevice::WriteOnly)) file.write("<setting/>");
    }
    return key;
  }

  bool storeUsed_ = false;
};

TEST_F(ThumbnailTest, OnlyThumbnailsInViewOfExpandedIdleCategoriesAsk) {
  ExpandedOil(12, QSize(300, 400));
  Add("p", "Pastel", "Soft");  // collapsed
  source_.requests.clear();
  // Marks the collapsed and the scrolled-out thumbnails as well, so a missing request can only
  // come from where a thumbnail is, not from it being up to date.
  for (const auto& entry : scene_->settingItems) entry.second->needsRender = true;
  scene_->RequestVisibleThumbnails();
  QStringList asked = source_.RequestedKeys();
  ASSERT_FALSE(asked.isEmpty());
  EXPECT_FALSE(asked.contains("p"));
  EXPECT_FALSE(asked.contains("k11")) << "below the view";
  const QRectF inView = view_->mapToScene(view_->rect()).boundingRect();
  for (const QString& key : asked) EXPECT_TRUE(Thumbnail(key)->sceneBoundingRect().intersects(inView));

  // Scrolled down, the later ones ask after the debounce.
  source_.requests.clear();
  view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
  // A scroll starts a wait and asks for nothing itself, hence the empty list right after it. The
  // 100 ms that follow are longer than the wait of 50 ms.
  scene_->viewScrolled();
  EXPECT_TRUE(source_.requests.empty());
  clock_.Advance(100);
  EXPECT_TRUE(source_.RequestedKeys().contains("k11"));

  // A picture of the needed size and no render wanted: nothing.
  DeliverAll();
  // The deliveries had the needed size and so cleared needsRender; even a direct call then finds
  // nothing to ask for.
  scene_->RequestVisibleThumbnails();
  EXPECT_TRUE(source_.requests.empty());
}

TEST_F(ThumbnailTest, AnimatingCategoriesAskWhenTheirAnimationEnds) {
  ExpandedOil(2);
  CategoryObject* oil = Category("Oil");
  // ExpandedOil leaves the category open, so it is closed first to give the later expand something
  // to animate.
  oil->contract();
  FinishAnimations();
  source_.requests.clear();
  for (SettingThumbnail* thumbnail : oil->grid->thumbnails) thumbnail->needsRender = true;
  oil->expand();
  // The expansion is still running after 100 ms. Until it ends, neither the passing time nor the
  // direct call may ask for pictures.
  clock_.Advance(100);
  scene_->RequestVisibleThumbnails();
  EXPECT_TRUE(source_.requests.empty());
  FinishAnimations();
  EXPECT_EQ(source_.requests.size(), 2u);
}

TEST_F(ThumbnailTest, APictureOfAnOldSizeIsDroppedButItsSpinnerGoes) {
  // An image has to be open, because without one a request shows the placeholder and no spinner.
  OpenImage(400, 300);
  ExpandedOil(1);
  SettingThumbnail* thumbnail = Thumbnail("k00");
  thumbnail->needsRender = true;
  thumbnail->RequestThumbnail();
  ASSERT_EQ(source_.requests.size(), 1u);
  ASSERT_NE(thumbnail->spinnerItem, nullptr);
  const QSize oldSize = source_.requests.back().size;
  // Copies of a pixmap share its cache key, so an equal key later proves that the picture was not
  // replaced.
  const QPixmap meanwhile = thumbnail->pixmap();

  // Changes the needed size while the first request is still under way with the old one.
  scene_->SetViewWidth(200);  // smaller cells
  ASSERT_NE(thumbnail->NeededPixelSize(), oldSize);
  source_.Deliver(source_.requests.back(), oldSize);
  EXPECT_EQ(thumbnail->spinnerItem, nullptr);
  EXPECT_EQ(thumbnail->pixmap().cacheKey(), meanwhile.cacheKey());
  // The flag has to survive the dropped picture; otherwise the thumbnail would never ask for the
  // right size.
  EXPECT_TRUE(thumbnail->needsRender);

  source_.requests.clear();
  // Lets the wait started by the width change run out. It asks once more, this time with the new
  // size.
  clock_.Advance(100);
  ASSERT_EQ(source_.requests.size(), 1u);
  EXPECT_EQ(source_.requests.back().size, thumbnail->NeededPixelSize());
  source_.Deliver(source_.requests.back(), thumbnail->NeededPixelSize());
  EXPECT_FALSE(thumbnail->needsRender);
  EXPECT_EQ(thumbnail->pixmap().size(), thumbnail->NeededPixelSize());
  EXPECT_EQ(scene_->SpinnerCount(), 0);
  // Hits and views take the cell, not the picture's pixel rectangle.
  EXPECT_EQ(thumbnail->shape().boundingRect(), thumbnail->boundingRect());
}

TEST_F(ThumbnailTest, AFailedPictureLeavesThePlaceholderWithoutSpinnerUntilARefresh) {
  OpenImage(400, 300);
  ExpandedOil(2);
  SettingThumbnail* failing = Thumbnail("k00");
  SettingThumbnail* pending = Thumbnail("k01");
  source_.requests.clear();
  failing->needsRender = true;
  pending->needsRender = true;
  failing->RequestThumbnail();
  pending->RequestThumbnail();
  // Requests are kept in the order of the calls: index 0 belongs to k00 and index 1 to k01.
  ASSERT_EQ(source_.requests.size(), 2u);
  ASSERT_NE(failing->spinnerItem, nullptr);

  failing->ThumbnailFailed();
  EXPECT_EQ(failing->spinnerItem, nullptr);
  EXPECT_EQ(failing->pixmap().cacheKey(), source_.PlaceholderPixmap().cacheKey());
  EXPECT_NE(pending->spinnerItem, nullptr) << "the others stay busy";
  // One timer turns the spinners of the whole scene, so it must go on until the last pending
  // picture has arrived.
  EXPECT_TRUE(scene_->SpinnerTimer().IsActive());
  source_.Deliver(source_.requests[1], pending->NeededPixelSize());
  EXPECT_FALSE(scene_->SpinnerTimer().IsActive());

  // Scrolling or a layout does not ask again; a refresh does.
  source_.requests.clear();
  // A failed picture counts as settled. Were it asked for again here, a preset that cannot be
  // drawn would be tried anew with every scroll.
  scene_->RequestVisibleThumbnails();
  EXPECT_TRUE(source_.requests.empty());
  // Showing the placeholder makes the thumbnail ask again. k01 already has its picture, so k00 is
  // the sole request.
  failing->ShowPlaceholder();
  scene_->RequestVisibleThumbnails();
  EXPECT_EQ(source_.RequestedKeys(), QStringList{"k00"});
}

// No image is opened here, which is the difference from the spinner tests: with nothing to render
// there is nothing to wait for.
TEST_F(ThumbnailTest, WithoutAnImageARequestShowsThePlaceholderWithoutSpinner) {
  ExpandedOil(1);
  SettingThumbnail* thumbnail = Thumbnail("k00");
  thumbnail->ShowPlaceholder();
  thumbnail->RequestThumbnail();
  EXPECT_EQ(thumbnail->spinnerItem, nullptr);
  EXPECT_EQ(thumbnail->pixmap().size(), source_.PlaceholderPixmap().size());
  EXPECT_FALSE(scene_->SpinnerTimer().IsActive());
}

TEST_F(ThumbnailTest, SpinnersTurnWhileAnyIsPendingAndStartHiddenOnATinyGrid) {
  OpenImage(400, 300);
  ExpandedOil(2);
  SettingThumbnail* first = Thumbnail("k00");
  SettingThumbnail* second = Thumbnail("k01");
  first->needsRender = true;
  first->RequestThumbnail();
  ASSERT_NE(first->spinnerItem, nullptr);
  EXPECT_TRUE(first->spinnerItem->isVisible());
  EXPECT_EQ(first->spinnerItem->pixmap().size(), QSize(40, 40));
  EXPECT_TRUE(scene_->SpinnerTimer().IsActive());
  // Three periods of 80 ms turn the spinner by 90 degrees, 30 for each period.
  clock_.Advance(80 * 3);
  EXPECT_DOUBLE_EQ(first->spinnerItem->rotation(), 90);

  // At this scale the spinner is created but hidden. It still counts as pending, as the timer
  // checks below show.
  Category("Oil")->grid->setScale(0.05);
  second->needsRender = true;
  second->RequestThumbnail();
  ASSERT_NE(second->spinnerItem, nullptr);
  EXPECT_FALSE(second->spinnerItem->isVisible());
  Category("Oil")->grid->setScale(1);

  source_.Deliver(source_.requests[0], first->NeededPixelSize());
  EXPECT_TRUE(scene_->SpinnerTimer().IsActive());
  source_.Deliver(source_.requests[1], second->NeededPixelSize());
  EXPECT_FALSE(scene_->SpinnerTimer().IsActive());

  // A removed thumbnail takes its spinner along.
  first->needsRender = true;
  // The first picture has arrived by now, so a new request is needed to have a spinner that the
  // removal can take along.
  first->RequestThumbnail();
  ASSERT_TRUE(scene_->SpinnerTimer().IsActive());
  scene_->RemoveSetting("k00", false);
  EXPECT_EQ(scene_->SpinnerCount(), 0);
  EXPECT_FALSE(scene_->SpinnerTimer().IsActive());
}

// Being recent outweighs being a user preset: both recent rows offer nothing but "Export". The
// static entry list and the menu that really opens are compared with the same row, so they cannot
// drift apart.
TEST_F(ThumbnailTest, ContextMenuEntriesFollowThePresetsKind) {
  struct {
    bool user;
    bool recent;
    QStringList entries;
  } const cases[] = {
      {false, false, {"Save to Users Preset"}},
      {true, false, {"Delete", "", "Edit Name, Category, or Comment", "Export"}},
      {false, true, {"Export"}},
      {true, true, {"Export"}},
  };
  MakeScene();
  LayOut();
  ScriptedPrompts prompts;
  for (const auto& c : cases) {
    EXPECT_EQ(SettingThumbnail::MenuEntries(c.user, c.recent), c.entries);
    // The key is the same in every round, so Add replaces the thumbnail and the pointer from the
    // round before must not be used again.
    SettingThumbnail* thumbnail = Add("a", "Oil", "Fine", c.user, c.recent);
    QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
    event.setScreenPos(QPoint(40, 50));
    // Goes straight to the item, so the test does not depend on where the thumbnail lies or
    // whether its category is open.
    scene_->sendEvent(thumbnail, &event);
    EXPECT_TRUE(event.isAccepted());
    ASSERT_FALSE(prompts.Calls().isEmpty());
    EXPECT_EQ(prompts.Calls().last().kind, PromptRecord::Kind::kMenu);
    EXPECT_EQ(prompts.Calls().last().menu.entries, c.entries);
    EXPECT_EQ(prompts.Calls().last().menu.screenPos, QPoint(40, 50));
  }
}

TEST_F(ThumbnailTest, DeleteFromTheMenuAsksOneTurnLaterAndOnlyYesRemoves) {
  MakeScene();
  LayOut();
  const QString key = StoreUserPreset("Mine");
  ASSERT_NE(Thumbnail(key), nullptr);
  const QString path = SettingsManager::Instance().SettingFilePath(key);
  // Without this check a file that was never written would pass as deleted at the end.
  ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
  ScriptedPrompts prompts;
  // "No" comes first because it leaves preset and file in place for the second round.
  for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    // Both answers are queued before the event, since the menu is answered while the event is
    // being handled.
    prompts.AnswerMenu("Delete");
    prompts.AnswerMessage(answer);
    QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
    scene_->sendEvent(Thumbnail(key), &event);
    EXPECT_EQ(scene_->pendingDeleteKey, key);
    // Each round records a menu and then a question. After the menu the count is 1 or 3; an even
    // count would mean the question came in the same turn.
    EXPECT_EQ(prompts.Calls().size() % 2, 1) << "nothing asked yet";
    clock_.Advance(1);
    EXPECT_TRUE(scene_->pendingDeleteKey.isEmpty());
    EXPECT_EQ(prompts.Calls().last().message.text,
              "Are you sure you want to delete 'Mine'? This operation cannot be undone.");
    EXPECT_EQ(Thumbnail(key) != nullptr, answer == QMessageBox::No);
    EXPECT_EQ(QFileInfo::exists(path), answer == QMessageBox::No);
  }
}

// The real store is used because the star's state ends up in its favourites file. A click handled
// twice would switch the star on and off again, which the first check would catch.
TEST_F(ThumbnailTest, ALeftClickOnTheStarTogglesOnceAndSelects) {
  MakeScene();
  LayOut();
  const QString key = StoreUserPreset("Mine");
  Category("Oil")->expand();
  FinishAnimations();
  ShowView();
  SettingThumbnail* thumbnail = Thumbnail(key);
  const QPointF star = thumbnail->starItem->mapToScene(QPointF(10, 10));
  // The star shows while the mouse is over the thumbnail, so the move has to come before the
  // click.
  QTest::mouseMove(view_->viewport(), view_->mapFromScene(star));
  ASSERT_TRUE(thumbnail->starItem->isVisible());
  Click(star);
  EXPECT_TRUE(thumbnail->IsFavorite());
  EXPECT_EQ(scene_->currentKey, key);
  QFile favourites(SettingsManager::UserPresetFolder() + "/Fav.dat");
  ASSERT_TRUE(favourites.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(favourites.readAll()).contains(key));
  // Closed before the next click, so that no open handle is in the way should the store write the
  // file again.
  favourites.close();
  Click(star);
  EXPECT_FALSE(thumbnail->IsFavorite());
}

TEST_F(ThumbnailTest, OnlyALeftPressOnAThumbnailOrCaptionSelects) {
  ExpandedOil(2);
  ShowView();
  // Starts from the other preset, so an unwanted selection by the right or middle button would
  // show as a changed key.
  scene_->SelectSetting("k00");
  SettingThumbnail* other = Thumbnail("k01");
  const QPointF picture = other->sceneBoundingRect().center();
  const QPointF caption = other->nameItem->mapToScene(other->nameItem->boundingRect().center());
  for (const QPointF& point : {picture, caption}) {
    Press(point, Qt::RightButton);
    Press(point, Qt::MiddleButton);
    EXPECT_EQ(scene_->currentKey, "k00");
  }
  Press(caption, Qt::LeftButton);
  EXPECT_EQ(scene_->currentKey, "k01");
  Press(picture, Qt::LeftButton);
  EXPECT_EQ(scene_->currentKey, "k01");
}

TEST_F(ThumbnailTest, ALongCaptionIsShortenedInTheMiddle) {
  MakeScene();
  LayOut();
  const QString name = QString("Begin") + QString(300, QChar('x')) + "End";
  SettingThumbnail* thumbnail = Add("a", "Oil", name);
  // The same metrics shorten and measure the text; with another font the width check would mean
  // nothing.
  const QFontMetrics metrics{QFont()};
  const QString shown = thumbnail->nameItem->ShownText(metrics);
  EXPECT_LT(shown.size(), name.size());
  const int ellipsis = shown.indexOf(QChar(0x2026));
  // The ellipsis may be neither the first nor the last character: a piece of the beginning and a
  // piece of the end must both remain.
  ASSERT_GT(ellipsis, 0) << shown.toStdString();
  ASSERT_LT(ellipsis, shown.size() - 1) << shown.toStdString();
  EXPECT_TRUE(name.startsWith(shown.left(ellipsis)));
  EXPECT_TRUE(name.endsWith(shown.mid(ellipsis + 1)));
  // The shortened text has to stay at least 6 units narrower than the caption's own box.
  EXPECT_LE(metrics.horizontalAdvance(shown), thumbnail->nameItem->boundingRect().width() - 6);
}

}  // namespace

namespace {

// Uses the real thumbnail factory, whose queue outlives a scene. Requests of a scene that is gone
// must leave the queue, or the factory would later deliver to deleted thumbnails.
TEST_F(BrowserSceneTest, ASceneTornDownWithPicturesPendingLeavesNothingQueued) {
  OpenImage(64, 48);
  auto scene = std::make_unique<SettingsGraphicsScene>();  // the thumbnail factory
  QGraphicsView view(scene.get());
  view.resize(300, 600);
  scene->SetViewWidth(300);
  scene->RefreshAllThumbnails();
  for (const char* key : {"a", "b", "c"}) scene->AddSetting(key, "Oil", key, QString());
  scene->FindCategory("Oil")->expand();
  FinishAnimations();
  // Makes sure that requests are waiting; an empty queue would make the check after the reset pass
  // without proving anything.
  ASSERT_FALSE(ThumbnailFactory::Instance().Queue().isEmpty());
  scene.reset();
  EXPECT_TRUE(ThumbnailFactory::Instance().Queue().isEmpty());
  // Gives timers left behind by the scene a chance to fire before the factory itself is destroyed.
  clock_.Advance(100);
  ThumbnailFactory::Destroy();
}

}  // namespace
