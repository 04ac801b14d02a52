// The browser scene as the preset store fills and edits it: categories and
// thumbnails in sorted order, replacing and removing, item data and the
// star, columns, the debounced width and scroll reactions, the picture size
// from the open image, and the header band each scene owns.
#include <QGraphicsRectItem>
#include <QSettings>
#include <QSignalSpy>
#include <functional>

#include "app/base/usage_maps.h"
#include "browser_scene_fixture.h"
#include "params/settings_keys.h"

namespace {

// Keeps the order in which the scene holds its categories and includes empty ones, so a comparison
// checks order as well as presence.
QStringList CategoryTitles(const SettingsGraphicsScene& scene) {
  QStringList titles;
  for (const CategoryObject* category : scene.categories) titles << category->title;
  return titles;
}

// One row of the order table: the operations run from first to last on a new scene, and the two
// lists are what must be there afterwards.
struct OrderCase {
  const char* what;
  // "key|Category|Name" adds, "-key" removes.
  QStringList operations;
  QStringList categories;
  QStringList keys;
};

class SceneOrderTest : public BrowserSceneTest, public testing::WithParamInterface<OrderCase> {};

// Compares categories and keys separately, because a category may stay in the scene after its last
// preset has gone and then shows up in the first list alone.
TEST_P(SceneOrderTest, KeepsCategoriesAndThumbnailsInSortedOrder) {
  MakeScene();
  for (const QString& operation : GetParam().operations) {
    if (operation.startsWith(QLatin1Char('-'))) {
      // The key is what follows the dash: "-b" removes b.
      scene_->RemoveSetting(operation.mid(1), false);
      continue;
    }
    // Splits "a|Oil|Fine" into key, category and name. A row must have all three parts, and none
    // of them may contain a bar.
    const QStringList parts = operation.split(QLatin1Char('|'));
    Add(parts[0], parts[1], parts[2]);
  }
  EXPECT_EQ(CategoryTitles(*scene_), GetParam().categories);
  EXPECT_EQ(scene_->OrderedSettingKeys(), GetParam().keys);
}

// Titles are compared in lower case, so "oil" and "Oil" tie and the one that arrived first stays
// in front; both come before "Pastel", which gives the keys a, c, b. Ties between names are
// settled by arrival in the same way.
const OrderCase kOrderCases[] = {
    {"categories by lower-cased title, names within them",
     {"a|Watercolor|Wash", "b|Oil Paint|Thick", "c|Oil Paint|Fine", "d|Comics|Bold"},
     {"Comics", "Oil Paint", "Watercolor"},
     {"d", "c", "b", "a"}},
    {"titles differing only in case make two categories, the second right after the first",
     {"a|oil|One", "b|Pastel|Two", "c|Oil|Three"},
     {"oil", "Oil", "Pastel"},
     {"a", "c", "b"}},
    {"names differing only in case keep their order of arrival",
     {"a|Oil|fine", "b|Oil|Fine", "c|Oil|FINE"},
     {"Oil"},
     {"a", "b", "c"}},
    {"a known key replaces its thumbnail and the category keeps its place",
     {"a|Comics|Bold", "b|Oil|Fine", "a|Comics|Bolder"},
     {"Comics", "Oil"},
     {"a", "b"}},
    {"a key moved to another category leaves the first one in place, empty",
     {"a|Comics|Bold", "b|Oil|Fine", "a|Pastel|Bold"},
     {"Comics", "Oil", "Pastel"},
     {"b", "a"}},
    {"the ordered keys are rebuilt after a removal and list collapsed categories",
     {"a|Comics|Bold", "b|Oil|Fine", "c|Oil|Thick", "-b"},
     {"Comics", "Oil"},
     {"a", "c"}},
};

// Turns each row into a test of its own, so one failing row does not keep the others from running.
INSTANTIATE_TEST_SUITE_P(Table, SceneOrderTest, testing::ValuesIn(kOrderCases));

TEST_F(BrowserSceneTest, OrderedKeysListHiddenPresetsToo) {
  MakeScene();
  LayOut();
  Add("a", "Oil", "Fine", true);
  Add("b", "Oil", "Thick");
  Add("c", "Pastel", "Soft");
  // Only "a" was added as a user preset. That hides b, and Pastel as a whole, but the ordered keys
  // must still list them all.
  scene_->showUser();
  ASSERT_FALSE(Thumbnail("b")->isVisible());
  ASSERT_FALSE(Category("Pastel")->isVisible());
  EXPECT_EQ(scene_->OrderedSettingKeys(), (QStringList{"a", "b", "c"}));
}

// Name and description are joined by a blank line; without a description the name stands alone,
// with no trailing line breaks.
TEST_F(BrowserSceneTest, TooltipIsTheNameAndTheDescriptionAsPlainText) {
  MakeScene();
  struct {
    QString description;
    QString tooltip;
  } const cases[] = {
      {QString(), "Fine"},
      {"Small strokes", "Fine\n\nSmall strokes"},
  };
  for (const auto& c : cases) {
    SettingThumbnail* thumbnail = Add("a", "Oil", "Fine", false, false, c.description);
    EXPECT_EQ(thumbnail->toolTip(), c.tooltip);
    EXPECT_EQ(thumbnail->nameItem->toolTip(), c.tooltip);
  }
  // Markup from a preset file shows as typed.
  SettingThumbnail* marked = Add("b", "Oil", "<b>Bold</b> & co", false, false, "a <i>b</i>");
  // The tooltip member keeps the text as it came, while the one handed to Qt is escaped. Qt would
  // otherwise take such a text for rich text and show "Bold" in bold instead of the tags.
  EXPECT_EQ(marked->tooltip, "<b>Bold</b> & co\n\na <i>b</i>");
  EXPECT_TRUE(marked->toolTip().contains("&lt;b&gt;Bold&lt;/b&gt; &amp; co"));
  EXPECT_FALSE(marked->toolTip().contains("<b>"));
}

TEST_F(BrowserSceneTest, RemovingTheLastPresetOfACategoryKeepsItHidden) {
  MakeScene();
  LayOut();
  Add("a", "Comics", "Bold");
  Add("b", "Oil", "Fine");
  scene_->RemoveSetting("a", false);
  CategoryObject* comics = Category("Comics");
  ASSERT_NE(comics, nullptr);
  EXPECT_FALSE(comics->isVisible());
  // The hidden category takes up no room: Oil moves up to 3, the top margin of the scene.
  EXPECT_DOUBLE_EQ(Category("Oil")->pos().y(), 3.0);
  // Unknown keys are no error.
  scene_->RemoveSetting("a", true);
  scene_->SetSettingData("a", SettingRole::SEus, true);
  scene_->RefreshThumbnail("a");
}

// Both presets have the same name in the same category, so a removal that searched by name could
// take the wrong one. It has to go by the thumbnail that belongs to the key.
TEST_F(BrowserSceneTest, RemovingOneOfTwoPresetsOfTheSameNameRemovesItsOwnThumbnail) {
  MakeScene();
  LayOut();
  Add("factory", "Oil", "Fine");
  SettingThumbnail* user = Add("user", "Oil", "Fine", true);
  scene_->RemoveSetting("factory", false);
  ASSERT_EQ(Thumbnail("user"), user);
  EXPECT_EQ(Category("Oil")->grid->thumbnails, QList<SettingThumbnail*>{user});
  // The lookup by name must lead to the survivor and not to the thumbnail just removed.
  EXPECT_EQ(Category("Oil")->grid->FindThumbnail("Fine"), user);
  scene_->RemoveSetting("user", false);
  EXPECT_TRUE(Category("Oil")->grid->thumbnails.isEmpty());
  EXPECT_EQ(Category("Oil")->grid->FindThumbnail("Fine"), nullptr);
}

TEST_F(BrowserSceneTest, RemovingTheSelectedPresetSelectsTheFirstVisibleOne) {
  MakeScene();
  LayOut();
  Add("a", "Comics", "Bold");
  Add("b", "Oil", "Fine");
  Add("c", "Oil", "Thick");
  scene_->SelectSetting("c");
  // Lets the load that follows the selection finish, so that it cannot mix with what the removal
  // triggers.
  clock_.Advance(1);
  ASSERT_EQ(scene_->currentKey, "c");
  scene_->RemoveSetting("c", true);
  // The choice is the first visible preset of the scene, not the neighbour: a in Comics is taken
  // although b is in the same category as c.
  EXPECT_EQ(scene_->currentKey, "a");
  // Qt deletes child items with their parent, so the frame must not stay behind on the removed
  // thumbnail.
  EXPECT_EQ(scene_->selectionBorder->parentItem(), Thumbnail("a"));
}

TEST_F(BrowserSceneTest, UnfavouringInFavoritesHidesAtOnceAndClosesTheGap) {
  MakeScene();
  LayOut();
  for (const char* key : {"a", "b", "c"}) {
    Add(key, "Oil", QString("Fine ") + key);
    scene_->SetSettingData(key, SettingRole::favs, true);
  }
  scene_->showFavorite();
  FinishAnimations();
  ASSERT_TRUE(Thumbnail("b")->isVisible());
  // Remembered before the change, so the test can show that c moves exactly into the gap.
  const QPointF secondPlace = Thumbnail("b")->pos();
  scene_->SetSettingData("b", SettingRole::favs, false);
  EXPECT_FALSE(Thumbnail("b")->isVisible());
  EXPECT_EQ(Thumbnail("c")->pos(), secondPlace);
  // Shown thumbnails carry their column, counted from 0; a hidden one has none, which is marked by
  // -1.
  EXPECT_EQ(Thumbnail("b")->data(SettingRole::kccl).toInt(), -1);
}

TEST_F(BrowserSceneTest, ColumnsToggleBetweenTwoAndThreeAndAreWrittenBack) {
  struct {
    int stored;
    int toggled;
  } const cases[] = {{2, 3}, {3, 2}, {5, 3}};
  for (const auto& c : cases) {
    {
      // The inner block ends the life of this settings object before the scene is made and reads
      // the value.
      QSettings settings;
      WriteSetting(settings, SharedSettings::kPresetNumberColumns, c.stored);
    }
    MakeScene();
    // A stored 5 is taken over as it is. The toggle then leads back to the usual pair, from 5 to
    // 3.
    EXPECT_EQ(scene_->columnCount, c.stored);
    scene_->toggleNumberOfColumns();
    EXPECT_EQ(scene_->columnCount, c.toggled) << c.stored;
    // Read through a new settings object, so the check sees what was written back and not a value
    // held by the scene.
    EXPECT_EQ(ReadIntSetting(QSettings(), SharedSettings::kPresetNumberColumns), c.toggled);
  }
}

TEST_F(BrowserSceneTest, AWidthChangeCountsOnlyWhenTheWidthChanged) {
  MakeScene();
  const QString event = QStringLiteral("VisualBrowser-NewSize");
  scene_->SetViewWidth(300);
  clock_.Advance(120);
  EXPECT_EQ(UsageCounters().value(event), 1);
  EXPECT_FALSE(scene_->IconSizeTimer().IsActive());
  // The same width again: nothing may be counted, even after the wait has run out.
  scene_->SetViewWidth(300);
  clock_.Advance(120);
  EXPECT_EQ(UsageCounters().value(event), 1);
  scene_->SetViewWidth(280);
  clock_.Advance(120);
  EXPECT_EQ(UsageCounters().value(event), 2);
}

TEST_F(BrowserSceneTest, PicturesAreAskedForOnceWidthAndScrollingAreStillFor50Ms) {
  MakeScene();
  LayOut();
  Add("a", "Oil", "Fine");
  Category("Oil")->expand();
  FinishAnimations();
  source_.requests.clear();
  Thumbnail("a")->needsRender = true;

  scene_->viewScrolled();
  clock_.Advance(30);
  scene_->viewScrolled();  // the clock starts over
  // 70 ms have passed since the first scroll but only 40 since the second, so a wait of 50 ms that
  // starts over is still running. The next 60 ms end it.
  clock_.Advance(40);
  EXPECT_TRUE(source_.requests.empty());
  clock_.Advance(60);
  EXPECT_EQ(source_.RequestedKeys(), QStringList{"a"});
  EXPECT_FALSE(scene_->ScrollTimer().IsActive());

  source_.requests.clear();
  Thumbnail("a")->needsRender = true;
  scene_->SetViewWidth(290);
  // One millisecond short of the 50, to pin down the length of the wait after a change of width.
  clock_.Advance(49);
  EXPECT_TRUE(source_.requests.empty());
  clock_.Advance(60);
  EXPECT_EQ(source_.RequestedKeys(), QStringList{"a"});
}

TEST_F(BrowserSceneTest, ThumbnailScaleAndPlacesFollowTheWidth) {
  // An image of 4 : 3 gives an 80 x 60 cell.
  OpenImage(400, 300);
  MakeScene();
  LayOut(300);
  ASSERT_DOUBLE_EQ(scene_->iconWidth, 80);
  ASSERT_DOUBLE_EQ(scene_->iconHeight, 60);
  Add("a", "Oil", "A");
  Add("b", "Oil", "B");
  Add("c", "Oil", "C");
  // A scale of 1.625 makes the 80 wide cell 130 wide. The first column starts at 20 and ends at
  // 150, and after a gap of 10 the second starts at 160.
  EXPECT_FLOAT_EQ(scene_->thumbnailScale, 1.625f);
  EXPECT_DOUBLE_EQ(Thumbnail("a")->pos().x(), 20);
  EXPECT_DOUBLE_EQ(Thumbnail("b")->pos().x(), 160);
  // With two columns the third thumbnail opens the second row, so it has the same x as the first
  // and a greater y.
  EXPECT_DOUBLE_EQ(Thumbnail("c")->pos().x(), 20);
  EXPECT_EQ(Thumbnail("c")->data(SettingRole::kccl).toInt(), 0);
  EXPECT_EQ(Thumbnail("b")->data(SettingRole::kccl).toInt(), 1);
  EXPECT_GT(Thumbnail("c")->pos().y(), Thumbnail("a")->pos().y());
}

// From a ratio of width to height of 0.5 upwards the width is fixed at 80 and the height follows:
// 4000 x 1000 gives 80 / 4 = 20. Below 0.5 the height is fixed at 60 and the width follows: 1000 /
// 2001 * 60 is about 29.985. The last two rows lie on either side of that limit.
TEST_F(BrowserSceneTest, PictureSizeFollowsTheImagesAspectRatio) {
  struct {
    int width;
    int height;
    double iconWidth;
    double iconHeight;
  } const cases[] = {
      {4000, 1000, 80, 20},
      {1000, 3000, 20, 60},
      {1000, 2000, 80, 160},      // exactly 0.5
      {1000, 2001, 29.985, 60},  // below 0.5
  };
  for (const auto& c : cases) {
    OpenImage(c.width, c.height);
    MakeScene();
    scene_->RefreshAllThumbnails();
    EXPECT_NEAR(scene_->iconWidth, c.iconWidth, 0.001) << c.width << "x" << c.height;
    EXPECT_NEAR(scene_->iconHeight, c.iconHeight, 0.001) << c.width << "x" << c.height;
  }
}

TEST_F(BrowserSceneTest, NoImageOrAnEmptyFilterRectangleGivesSquarePictures) {
  MakeScene();
  scene_->RefreshAllThumbnails();
  EXPECT_DOUBLE_EQ(scene_->iconWidth, 80);
  EXPECT_DOUBLE_EQ(scene_->iconHeight, 80);

  OpenImage(16, 16);
  host_.filterRectOverride = Rect(4, 4, 4, 10);  // no width
  // Proves that an image is open, so the square size below comes from the empty rectangle and not
  // from a missing image.
  ASSERT_NE(host_.GetCurrentImageID(), -1);
  scene_->RefreshAllThumbnails();
  EXPECT_DOUBLE_EQ(scene_->iconWidth, 80);
  EXPECT_DOUBLE_EQ(scene_->iconHeight, 80);
  ASSERT_FALSE(source_.thumbnailSizes.isEmpty());
  // The picture source must be told the same fallback size that the scene uses for its cells.
  EXPECT_EQ(source_.thumbnailSizes.last(), QSize(80, 80));
}

TEST_F(BrowserSceneTest, NarrowViewsKeepAPositiveScaleAndPictureSizes) {
  for (int width : {0, 30, 55}) {
    // The view gets a width of at least 1 while the layout below is still given the 0.
    MakeScene(QSize(std::max(width, 1), 600));
    for (int columns : {2, 3}) {
      // Set directly and before the layout, which derives the scale from it; the stored setting is
      // left alone.
      scene_->columnCount = columns;
      LayOut(width);
      SettingThumbnail* thumbnail = Add("a", "Oil", "Fine");
      Category("Oil")->expand();
      FinishAnimations();
      EXPECT_GT(scene_->thumbnailScale, 0.0f) << width << " " << columns;
      EXPECT_GT(thumbnail->scale(), 0.0);
      // At a tiny scale the size in pixels could round down to 0, and a picture of no width or
      // height cannot be rendered.
      const QSize needed = thumbnail->NeededPixelSize();
      EXPECT_GE(needed.width(), 1);
      EXPECT_GE(needed.height(), 1);
      for (const auto& request : source_.requests) {
        EXPECT_GE(request.size.width(), 1);
        EXPECT_GE(request.size.height(), 1);
      }
    }
  }
}

TEST_F(BrowserSceneTest, WithoutAVisibleCategoryTheSceneRectangleIsTheTopMargin) {
  MakeScene();
  LayOut();
  Add("a", "Oil", "Fine");
  scene_->showRecent();
  // With everything hidden the rectangle shrinks to the margin of 3 but does not become empty.
  EXPECT_EQ(scene_->sceneRect(), QRectF(0, 0, 1, 3));
}

TEST_F(BrowserSceneTest, TheSelectionFrameIsFiveUnitsAtAnyScale) {
  for (int width : {200, 300, 500}) {
    MakeScene();
    LayOut(width);
    Add("a", "Oil", "Fine");
    scene_->UpdateSelectionBorder();
    const QRectF frame = scene_->selectionBorder->rect();
    // The frame is a child of the scaled thumbnail, so its own units must be divided by the scale:
    // at 1.625 the border is about 3.08 wide there and 5 in the scene.
    EXPECT_NEAR(-frame.left() * scene_->thumbnailScale, 5.0, 1e-4) << width;
    // Two borders of 5 make 10. The frame encloses at least 60 units of width, so a narrow picture
    // does not narrow it any further.
    EXPECT_NEAR((frame.width() - std::max(60.0, scene_->iconWidth)) * scene_->thumbnailScale, 10.0,
                1e-4);
  }
}

TEST_F(BrowserSceneTest, EachSceneOwnsItsHeaderBandAndKeepsItWhenEmptied) {
  MakeScene();
  // A second scene on the same picture source, alive at the same time, to show that the band is
  // not shared between scenes.
  SettingsGraphicsScene other(&source_);
  QGraphicsRectItem* band = scene_->HeaderHighlight();
  EXPECT_NE(band, other.HeaderHighlight());
  EXPECT_EQ(band, scene_->HeaderHighlight());
  Add("a", "Oil", "Fine");
  // Puts the band where it would be deleted along with its category, so emptying the scene has to
  // detach it first.
  band->setParentItem(Category("Oil"));
  scene_->RemoveAllSettings();
  EXPECT_TRUE(scene_->categories.isEmpty());
  EXPECT_TRUE(scene_->settingItems.isEmpty());
  EXPECT_EQ(scene_->HeaderHighlight(), band);
  // The band stays in the scene, without a parent and hidden, ready for the next header.
  EXPECT_EQ(band->scene(), scene_.get());
  EXPECT_EQ(band->parentItem(), nullptr);
  EXPECT_FALSE(band->isVisible());
  // The scene is usable again.
  Add("b", "Oil", "Fine");
  EXPECT_EQ(scene_->OrderedSettingKeys(), QStringList{"b"});
}

TEST_F(BrowserSceneTest, EmptyingKeepsTheSelectionKeyModeAndColumns) {
  MakeScene();
  LayOut();
  Add("a", "Oil", "Fine", true);
  scene_->SelectSetting("a");
  scene_->showUser();
  scene_->RemoveAllSettings();
  // The key outlives its thumbnail, so code using it after emptying must expect that no item
  // belongs to it.
  EXPECT_EQ(scene_->currentKey, "a");
  EXPECT_EQ(scene_->showMode, kShowUser);
  // Both pointers refer to items that emptying deletes, so they must be null and not dangle until
  // the scene is filled again.
  EXPECT_EQ(scene_->selectionBorder, nullptr);
  EXPECT_EQ(scene_->scrollAnchor, nullptr);
}

}  // namespace
