// The batch strip's items: next and previous, removal, framed icons and the
// colours they show, the scroll hint and the soft scroll range.
#include <gtest/gtest.h>

#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <climits>
#include <vector>

#include "batch/batch_test_application.h"
#include "batch/batch_test_images.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/batch/strip_icon.h"
#include "ui/batch/strip_navigation.h"

namespace {

// The item size given to each strip. Icons may be larger: a strip's maximum item size is at least
// twice this, 150 pixels.
constexpr int kItemSize = 75;

// Gives each test its own host, filter and settings. Tests build their strips as locals, so these
// are gone before TearDown destroys the filter, and the filter is gone before the host it points
// to.
class StripItemsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BatchTestApp(); }
  void SetUp() override { general_ = CreateGeneralFilter(&host_, 0); }
  void TearDown() override { DestroyGeneralFilter(general_); }

  // A strip as the window makes it, with count items of IDs 10, 11, ...
  std::unique_ptr<MultipleThumbnailsWidget> Strip(int count, bool wrapAround = false) {
    auto strip = std::make_unique<MultipleThumbnailsWidget>(nullptr, kItemSize, 0.0f, 1, false, 0, wrapAround);
    const auto picture = SolidBatchImage(40, 30, PixelFormat::RGB(), 90, 90, 90);
    // IDs start at 10 so that a row cannot pass for an ID: row 3 holds image 13.
    for (int i = 0; i < count; ++i)
      strip->AddImage(10 + i, *picture, QStringLiteral("photo-%1.jpg").arg(i), QString());
    return strip;
  }

  // Reads each item's own flag in row order, as a check that does not rely on the strip's
  // SelectedImageIDs.
  static std::vector<int> SelectedRows(const MultipleThumbnailsWidget& strip) {
    std::vector<int> rows;
    for (int row = 0; row < strip.count(); ++row)
      if (strip.item(row)->isSelected()) rows.push_back(row);
    return rows;
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  ScopedFakeBatchWindow window_;
};

TEST_F(StripItemsTest, ItemsCarryTheImageIDTheToolTipAndNoNameText) {
  auto strip = Strip(0);
  EXPECT_EQ(strip->objectName(), QStringLiteral("MultiThumbWidget"));
  const auto picture = SolidBatchImage(40, 30, PixelFormat::RGB(), 0, 0, 0);
  strip->AddImage(7, *picture, QStringLiteral("a.jpg"), QString());
  strip->AddImage(8, *picture, QStringLiteral("b.jpg"), QStringLiteral("B, 40 x 30"));
  ASSERT_EQ(strip->count(), 2);
  EXPECT_EQ(MultipleThumbnailsWidget::ImageIDOf(strip->item(0)), 7);
  EXPECT_EQ(strip->item(0)->toolTip(), QStringLiteral("a.jpg")) << "an empty tool tip falls back to the name";
  EXPECT_EQ(strip->item(1)->toolTip(), QStringLiteral("B, 40 x 30"));
  EXPECT_TRUE(strip->item(0)->text().isEmpty()) << "names are not shown";
  EXPECT_EQ(strip->ItemOfImage(8), strip->item(1));
  // An unknown ID gives null, which the removal tests use to show that an item is gone.
  EXPECT_EQ(strip->ItemOfImage(9), nullptr);
  EXPECT_EQ(strip->ThumbnailQueue().size(), 2) << "each item waits for its painting";
  EXPECT_GE(strip->MaximumItemSize(), 2 * kItemSize);
}

TEST(StripNavigation, NextAndPreviousRowsByTheRule) {
  // Only stepping back from no current row depends on wrap: it gives 0 without and 4 with. Plain
  // modulo arithmetic would give (-1 - 1 + 5) % 5 = 3, so -1 needs a case of its own. A single
  // item steps to itself both ways.
  struct Case {
    int current;
    int count;
    bool wrap;
    int next;
    int previous;
  } const cases[] = {
      // Without wrap the ends hold; no current row (-1) steps to row 0.
      {2, 5, false, 3, 1}, {4, 5, false, 4, 3}, {0, 5, false, 1, 0}, {-1, 5, false, 0, 0},
      // With wrap the last goes to 0 and 0 to the last; none steps back to the last.
      {2, 5, true, 3, 1},  {4, 5, true, 0, 3},  {0, 5, true, 1, 4},  {-1, 5, true, 0, 4},
      {0, 1, true, 0, 0},  {0, 1, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "current " << c.current << " of " << c.count << ", wrap " << c.wrap);
    EXPECT_EQ(NextStripRow(c.current, c.count, c.wrap), c.next);
    EXPECT_EQ(PreviousStripRow(c.current, c.count, c.wrap), c.previous);
  }
}

TEST_F(StripItemsTest, NextAndPreviousMoveTheCurrentRowAndReportImageIDs) {
  enum Step { kNext, kPrevious };
  struct Case {
    const char* what;
    bool wrap;
    int startRow;  // -1: no current row
    Step step;
    int row;
    std::vector<int> signal;  // (old, new) image IDs; empty: none
  } const cases[] = {
      {"next in the middle", false, 2, kNext, 3, {12, 13}},
      {"next on the last without wrap", false, 4, kNext, 4, {}},
      {"next on the last with wrap", true, 4, kNext, 0, {14, 10}},
      {"previous on row 0 without wrap", false, 0, kPrevious, 0, {}},
      {"previous on row 0 with wrap", true, 0, kPrevious, 4, {10, 14}},
      // Nothing was current, so there is no old image to report.
      {"previous with no current row", false, -1, kPrevious, 0, {}},
      {"next with no current row", false, -1, kNext, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto strip = Strip(5, c.wrap);
    if (c.startRow >= 0) strip->SetCurrentImageRow(c.startRow, QItemSelectionModel::ClearAndSelect, false, false, true);
    ASSERT_EQ(strip->currentRow(), c.startRow);
    // Attached after the start row is set, so that only the change made by the step is counted.
    QSignalSpy changes(strip.get(), &MultipleThumbnailsWidget::CurrentItemChangedSignal);
    if (c.step == kNext) {
      strip->GotoNextImage();
    } else {
      strip->GotoPreviousImage();
    }
    EXPECT_EQ(strip->currentRow(), c.row);
    // Holds in the silent cases too: from no current row, row 0 becomes current and selected
    // although no signal is sent.
    EXPECT_EQ(SelectedRows(*strip), std::vector<int>{c.row}) << "the current row is selected alone";
    if (c.signal.empty()) {
      EXPECT_EQ(changes.count(), 0);
    } else {
      // Exactly one signal per step, with IDs and not rows: wrapping from row 4 to row 0 reports
      // 14 and 10.
      ASSERT_EQ(changes.count(), 1);
      EXPECT_EQ(changes.at(0).at(0).toInt(), c.signal[0]);
      EXPECT_EQ(changes.at(0).at(1).toInt(), c.signal[1]);
    }
  }
}

TEST_F(StripItemsTest, ARowPastTheEndOrAnEmptyStripChangesNothing) {
  auto strip = Strip(3);
  strip->SetCurrentImageRow(1, QItemSelectionModel::ClearAndSelect, false, false, true);
  QSignalSpy changes(strip.get(), &MultipleThumbnailsWidget::CurrentItemChangedSignal);
  // Row 3 is the first one past the end of three items, and 7 lies well beyond. Both are ignored
  // as a whole; they are not clamped to the last row.
  strip->SetCurrentImageRow(3, QItemSelectionModel::ClearAndSelect, true, false, true);
  strip->SetCurrentImageRow(7, QItemSelectionModel::ClearAndSelect, true, false, true);
  EXPECT_EQ(strip->currentRow(), 1);
  EXPECT_EQ(SelectedRows(*strip), std::vector<int>{1});
  EXPECT_EQ(changes.count(), 0);

  // Wrap is on here because a step taken modulo the count would divide by zero with no items.
  auto empty = Strip(0, true);
  QSignalSpy none(empty.get(), &MultipleThumbnailsWidget::CurrentItemChangedSignal);
  empty->GotoNextImage();
  empty->GotoPreviousImage();
  EXPECT_EQ(empty->currentRow(), -1);
  EXPECT_EQ(none.count(), 0);
}

TEST_F(StripItemsTest, RemovalMakesTheRowBeforeTheFirstRemovedCurrent) {
  struct Case {
    const char* what;
    QList<int> removedIDs;
    int currentRow;  // after the removal
    int currentID;
    int count;
  } const cases[] = {
      {"rows 0 and 3", {10, 13}, 0, 11, 3},
      {"rows 2 and 3", {12, 13}, 1, 11, 3},
      {"unknown IDs", {99, -1}, 0, 10, 5},
      {"the last row", {14}, 3, 13, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto strip = Strip(5);
    // Row 4 current, rows 1 and 4 selected: the removal selects one row only.
    strip->SetCurrentImageRow(4, QItemSelectionModel::ClearAndSelect, false, false, true);
    // Adds a second selected row without moving the current one, so the check below proves that
    // the old selection is dropped and not merely kept.
    strip->item(1)->setSelected(true);
    QSignalSpy changes(strip.get(), &MultipleThumbnailsWidget::CurrentItemChangedSignal);
    strip->filesRemoved(c.removedIDs);
    EXPECT_EQ(strip->count(), c.count);
    EXPECT_EQ(strip->currentRow(), c.currentRow);
    EXPECT_EQ(MultipleThumbnailsWidget::ImageIDOf(strip->currentItem()), c.currentID);
    EXPECT_EQ(SelectedRows(*strip), std::vector<int>{c.currentRow});
    // How many signals a removal sends is left open; what counts is that the last one names the
    // image that ends up current.
    ASSERT_GE(changes.count(), 1) << "there was a current row";
    EXPECT_EQ(changes.last().at(1).toInt(), c.currentID);
    for (int id : c.removedIDs) EXPECT_EQ(strip->ItemOfImage(id), nullptr);
    // An entry left behind would stand for an item that no longer exists. With unknown IDs nothing
    // is removed and all five stay queued.
    EXPECT_EQ(strip->ThumbnailQueue().size(), c.count) << "removed items leave the queue";
  }
}

// With no item left there is neither an old nor a new image to name, so both IDs are 0. The one
// signal still has to come, so that listeners learn that the strip is empty.
TEST_F(StripItemsTest, RemovingTheLastItemsReportsZeroAndZero) {
  auto strip = Strip(2);
  strip->SetCurrentImageRow(1, QItemSelectionModel::ClearAndSelect, false, false, true);
  QSignalSpy changes(strip.get(), &MultipleThumbnailsWidget::CurrentItemChangedSignal);
  strip->filesRemoved({10, 11});
  EXPECT_EQ(strip->count(), 0);
  EXPECT_TRUE(strip->ThumbnailQueue().isEmpty());
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(changes.at(0).at(0).toInt(), 0);
  EXPECT_EQ(changes.at(0).at(1).toInt(), 0);
}

TEST_F(StripItemsTest, SelectAllNoneAndCurrentOnly) {
  auto strip = Strip(4);
  strip->SetCurrentImageRow(2, QItemSelectionModel::ClearAndSelect, false, false, true);
  // Watches the list's own signal, which Qt sends only when the selection really changes. The
  // second SelectAll(false) changes nothing, so the strip has to send it itself.
  QSignalSpy selection(strip.get(), &QListWidget::itemSelectionChanged);

  strip->SelectAll(true);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(SelectedRows(*strip), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(strip->SelectedImageIDs(), (QList<int>{10, 11, 12, 13}));
  strip->SelectAll(false);
  EXPECT_TRUE(SelectedRows(*strip).empty());
  strip->SelectAll(false);
  EXPECT_GE(selection.count(), 3) << "reported even when nothing changed";

  // Selecting everything leaves row 2 current, which is what SelectCurrentOnly then falls back to.
  strip->SelectAll(true);
  strip->SelectCurrentOnly();
  EXPECT_EQ(strip->SelectedImageIDs(), QList<int>{12});
  EXPECT_EQ(strip->currentRow(), 2);
}

// ---- Framed icons ----

QImage NormalPixmapImage(const QIcon& icon, int size) {
  // One fixed format with plain alpha lets pixels be compared with qRgb values, whose alpha is
  // 255.
  return icon.pixmap(QSize(size, size), QIcon::Normal, QIcon::Off).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(StripItemsTest, AnImageLargerThanTheItemGetsNoIcon) {
  auto strip = Strip(0);
  const int size = strip->MaximumItemSize();
  // One pixel too many in either direction is enough. The size itself still fits, as the next test
  // shows for 64 in 64.
  for (const QSize& tooLarge : {QSize(size + 1, 10), QSize(10, size + 1)}) {
    SCOPED_TRACE(testing::Message() << tooLarge.width() << " x " << tooLarge.height());
    const auto picture = SolidBatchImage(tooLarge.width(), tooLarge.height(), PixelFormat::RGB(), 10, 20, 30);
    EXPECT_TRUE(strip->MakeThumbnailIcon(*picture, size, size).isNull());
    strip->AddImage(1, *picture, QStringLiteral("big.jpg"), QString());
    // The item is added all the same, but its decoration is left unset instead of holding an empty
    // icon. Both passes use ID 1, so the item is found by its position at the end.
    EXPECT_FALSE(strip->item(strip->count() - 1)->data(Qt::DecorationRole).isValid());
  }
}

TEST_F(StripItemsTest, AnImageOfTheItemSizeFillsThePixmapFromTheOrigin) {
  auto strip = Strip(0);
  const auto picture = SolidBatchImage(64, 64, PixelFormat::RGB(), 10, 200, 30);
  const QIcon icon = strip->MakeThumbnailIcon(*picture, 64, 64);
  ASSERT_FALSE(icon.isNull());
  const QImage drawn = NormalPixmapImage(icon, 64);
  // QIcon may return a smaller pixmap than asked for, and the pixel positions below need the full
  // size.
  ASSERT_EQ(drawn.size(), QSize(64, 64));
  EXPECT_EQ(drawn.pixel(0, 0), qRgb(10, 200, 30)) << "no shadow inside: it falls outside the pixmap";
  EXPECT_EQ(drawn.pixel(63, 63), qRgb(10, 200, 30));
  EXPECT_FALSE(icon.pixmap(QSize(64, 64), QIcon::Selected, QIcon::Off).isNull()) << "a selected form too";
}

TEST_F(StripItemsTest, ASmallerImageIsCentredInItsSoftShadow) {
  auto strip = Strip(0);
  const int size = 100;
  // 40 x 30 in 100 x 100: the picture spans x 30..69, y 35..64.
  const auto picture = SolidBatchImage(40, 30, PixelFormat::RGB(), 250, 250, 250);
  const QImage drawn = NormalPixmapImage(strip->MakeThumbnailIcon(*picture, size, size), size);
  EXPECT_EQ(drawn.pixel(30, 35), qRgb(250, 250, 250));
  EXPECT_EQ(drawn.pixel(69, 64), qRgb(250, 250, 250));
  // Columns 29 and 70 are the first ones outside the picture on either side.
  EXPECT_EQ(qAlpha(drawn.pixel(29, 50)), qAlpha(drawn.pixel(70, 50))) << "the same shadow on both sides";

  // Outward from the left edge, from the top edge and from a corner, the
  // shadow's alpha falls off to nothing; it is black.
  struct Walk {
    const char* what;
    int x, y, dx, dy;
  } const walks[] = {{"left", 29, 50, -1, 0}, {"top", 50, 34, 0, -1}, {"corner", 29, 34, -1, -1}};
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.what);
    // Above the largest alpha, 255, so the first pixel passes the comparison.
    int previous = 256;
    for (int step = 0; step < 12; ++step) {
      const QRgb pixel = drawn.pixel(w.x + step * w.dx, w.y + step * w.dy);
      EXPECT_LE(qAlpha(pixel), previous);
      // A fully transparent pixel has no colour worth checking.
      if (qAlpha(pixel) > 0) {
        EXPECT_EQ(qRed(pixel), 0);
      }
      previous = qAlpha(pixel);
    }
    EXPECT_GT(qAlpha(drawn.pixel(w.x, w.y)), 0) << "a shadow next to the picture";
    // The walk to the left covers x 29 to 18 and this reads x 17, which is 13 pixels from the
    // picture's edge at 30.
    EXPECT_EQ(qAlpha(drawn.pixel(w.x + 12 * w.dx, w.y + 12 * w.dy)), 0) << "and none 13 pixels out";
  }
  EXPECT_EQ(qAlpha(drawn.pixel(5, 5)), 0);
}

TEST_F(StripItemsTest, AGrabOfTheStripShowsTheShadowDarkerThanTheStripAroundIt) {
  // As in the window: a child, so it starts small and its icons are
  // 2 x 75 wide; a grid of that size shows them unscaled.
  QWidget container;
  // The grid is the height less 2, so 152 gives cells of 150, twice the item size.
  container.resize(400, 152);
  // Not deleted here: the container is its parent and deletes it.
  auto* strip = new MultipleThumbnailsWidget(&container, kItemSize, 0.0f, 1, false, 0, false);
  strip->resize(400, 152);
  container.show();
  strip->SetItemSizes(strip->width(), strip->height());
  const auto picture = SolidBatchImage(40, 30, PixelFormat::RGB(), 250, 250, 250);
  strip->AddImage(1, *picture, QStringLiteral("a.jpg"), QString());
  // The grab paints the icon over the strip's background, and the opaque format then holds the
  // blended colours, so gray values show what the user sees.
  const QImage shot = strip->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect cell = strip->visualItemRect(strip->item(0));
  ASSERT_TRUE(cell.isValid());

  // Find the picture's left edge on the middle row of the item, then read
  // the shadow's fall-off to the strip's own background outward from it.
  const int y = cell.center().y();
  int left = -1;
  for (int x = cell.left(); x <= cell.right(); ++x) {
    // The picture is 250 and the strip has to be darker. On a background this bright the search
    // would stop at the cell's edge and the assertion after the loop would fail.
    if (qRed(shot.pixel(x, y)) >= 240) {
      left = x;
      break;
    }
  }
  // More than 12 pixels of room also keeps the walk below, which goes to left - 13, inside the
  // cell.
  ASSERT_GT(left, cell.left() + 12) << "the picture sits inside its cell";
  // Far outside the shadow: a 40-pixel picture centred in 150 starts 55 pixels in, and its shadow
  // ends about 13 pixels before that.
  const int background = qGray(shot.pixel(cell.left() + 5, y));
  const int nextToPicture = qGray(shot.pixel(left - 1, y));
  EXPECT_LT(nextToPicture, background) << "the shadow darkens the strip";
  int previous = nextToPicture;
  for (int x = left - 2; x >= left - 13; --x) {
    EXPECT_GE(qGray(shot.pixel(x, y)), previous) << "lighter outward at x " << x;
    previous = qGray(shot.pixel(x, y));
  }
  EXPECT_EQ(previous, background) << "back to the strip 13 pixels out";
}

// Red tells the byte orders apart, since swapping the first and third channel would show blue. The
// bytes are checked first as a QImage and then in the finished icon, so a failure points to the
// stage that mixed them up.
TEST_F(StripItemsTest, PureRedShowsRedInEveryByteOrder) {
  auto strip = Strip(0);
  struct Case {
    const char* what;
    PixelFormat format;
  } const cases[] = {
      {"RGB", PixelFormat::RGB()},
      {"RGBA, alpha last", PixelFormat::RGBA()},
      {"ARGB, the placeholder's alpha first", PixelFormat(kColorModelRGB, 3, true, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto picture = SolidBatchImage(20, 20, c.format, 255, 0, 0, 255);
    const QImage seen = ImageBytesAsQImage(*picture).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(seen.pixel(10, 10), qRgb(255, 0, 0));
    const QImage drawn = NormalPixmapImage(strip->MakeThumbnailIcon(*picture, 40, 40), 40);
    // The 20 x 20 picture covers 10 to 29 of the 40 x 40 pixmap, so this point lies inside it and
    // not in the shadow.
    EXPECT_EQ(drawn.pixel(20, 20), qRgb(255, 0, 0)) << "red, not blue";
  }
}

TEST(StripIcon, ImageBytesAsQImageBorrowsOrRefuses) {
  // Five pixels of three bytes make 15 to a row, not a multiple of four. QImage would assume 16
  // unless told the row length, so the buffer's own rowBytes has to be passed on.
  const auto rgb = SolidBatchImage(5, 3, PixelFormat::RGB(), 1, 2, 3);
  const QImage borrowed = ImageBytesAsQImage(*rgb);
  EXPECT_EQ(borrowed.format(), QImage::Format_RGB888);
  EXPECT_EQ(borrowed.size(), QSize(5, 3));
  // The QImage points into the image's buffer, so the image has to outlive it.
  EXPECT_EQ(borrowed.constBits(), rgb->buffer.pixels) << "no copy";
  EXPECT_EQ(borrowed.bytesPerLine(), rgb->buffer.rowBytes);

  const auto gray = SolidBatchImage(4, 4, PixelFormat::OneChannel(), 77, 77, 77);
  EXPECT_EQ(ImageBytesAsQImage(*gray).format(), QImage::Format_Grayscale8);
  const auto cmyk = SolidBatchImage(4, 4, PixelFormat(kColorModelCMYK, 4, false, 1, 1), 0, 0, 0);
  EXPECT_TRUE(ImageBytesAsQImage(*cmyk).isNull()) << "no Qt form for four colour channels";
  // An empty rectangle has no pixels to point at and gives a null QImage, as an unsupported format
  // does.
  const Image<unsigned char> empty(PixelFormat::RGB(), Rect());
  EXPECT_TRUE(ImageBytesAsQImage(empty).isNull());
}

// ---- Scroll hint and soft range ----

class StripScrollTest : public StripItemsTest {
 protected:
  // 100 items on a 50-pixel grid in a 600-pixel strip: 5000 pixels of
  // items, so the view can scroll about 4400.
  std::unique_ptr<MultipleThumbnailsWidget> WideStrip() {
    auto strip = Strip(100);
    strip->resize(600, 52);  // d = 52 - 2: a 50 x 50 grid
    // The grid is worked out from the height passed here, so the resize has to come first.
    strip->SetItemSizes(strip->width(), strip->height());
    // Shown, so the viewport takes the strip's size.
    strip->show();
    return strip;
  }
};

// The edge zone includes 50 pixels: scrolled to 1000, item 21 starts at 50 and is centred;
// scrolled to 999, it starts at 51 and stays. In a 600-pixel view, centring scrolls to about 1050
// + 25 - 300 = 775.
TEST_F(StripScrollTest, AnItemFiftyPixelsFromTheEdgeIsCentredAndOneFurtherInStays) {
  struct Case {
    int scrollValue;  // item 21 starts at 1050 in the content
    bool centred;
  } const cases[] = {{1000, true}, {999, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "left edge at " << 1050 - c.scrollValue << " px");
    auto strip = WideStrip();
    ASSERT_EQ(strip->gridSize(), QSize(50, 50));
    ASSERT_GT(strip->SoftScrollMaximum(), 4000);
    strip->StripScrollBar()->setValue(c.scrollValue);
    // Makes sure that the item really starts at the distance the case is about.
    ASSERT_EQ(strip->visualItemRect(strip->item(21)).left(), 1050 - c.scrollValue);
    strip->SetCurrentImageRow(21, QItemSelectionModel::ClearAndSelect, false, false, false);
    const QRect after = strip->visualItemRect(strip->item(21));
    if (c.centred) {
      EXPECT_NEAR(after.center().x(), strip->viewport()->width() / 2, 1) << "in the middle of the strip";
    } else {
      EXPECT_EQ(strip->StripScrollBar()->value(), c.scrollValue) << "nothing scrolls";
    }
  }
}

// The same position as the centred case above. With NoUpdate the item, already in full view,
// causes no scrolling.
TEST_F(StripScrollTest, WithoutSelectionFlagsAnItemNearTheEdgeIsOnlyKeptInView) {
  auto strip = WideStrip();
  strip->StripScrollBar()->setValue(1000);
  strip->SetCurrentImageRow(21, QItemSelectionModel::NoUpdate, false, false, false);
  EXPECT_EQ(strip->StripScrollBar()->value(), 1000);
}

TEST_F(StripScrollTest, CentringNearTheStartStaysInsideTheSoftRange) {
  auto strip = WideStrip();
  strip->StripScrollBar()->setValue(0);
  // Centring item 1 would need 50 + 25 - 300 = -225, so the value stops at 0. For item 99 it would
  // need 4950 + 25 - 300 = 4675, beyond the end at about 4400.
  strip->SetCurrentImageRow(1, QItemSelectionModel::ClearAndSelect, false, false, false);
  EXPECT_EQ(strip->StripScrollBar()->value(), 0) << "not pulled before the first item";
  strip->SetCurrentImageRow(99, QItemSelectionModel::ClearAndSelect, false, false, false);
  EXPECT_EQ(strip->StripScrollBar()->value(), strip->SoftScrollMaximum()) << "nor past the last";
}

// The scroll bar's own range is opened to the limits of int, and the strip keeps the real ends
// itself as the soft range. Each range change must update the soft ends, bring the value back
// between them and leave the bar wide open.
TEST_F(StripScrollTest, TheSoftRangeKeepsTheValueClampedAfterARangeChange) {
  auto strip = WideStrip();
  QScrollBar* bar = strip->StripScrollBar();
  EXPECT_EQ(bar->minimum(), INT_MIN) << "the bar itself lets a drag pull past the ends";
  EXPECT_EQ(bar->maximum(), INT_MAX);

  struct Case {
    int value;
    int minRange, maxRange;
    int clamped;
  } const cases[] = {{2000, 0, 1500, 1500}, {-300, 0, 1500, 0}, {700, 0, 1500, 700}, {700, 800, 900, 800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " in [" << c.minRange << ", " << c.maxRange << "]");
    bar->setValue(c.value);
    // Called directly, as if the list had reported a new range, so that the ends are known
    // exactly.
    strip->OnRangeChanged(c.minRange, c.maxRange);
    EXPECT_EQ(strip->SoftScrollMinimum(), c.minRange);
    EXPECT_EQ(strip->SoftScrollMaximum(), c.maxRange);
    EXPECT_EQ(bar->value(), c.clamped);
    EXPECT_EQ(bar->minimum(), INT_MIN);
    EXPECT_EQ(bar->maximum(), INT_MAX);
  }

  // The strip's own widening comes back as a range change and is ignored.
  strip->OnRangeChanged(INT_MIN, 10);
  // Still the ends from the last case. Taking over the reported ones would make INT_MIN the soft
  // start and leave nothing to clamp to.
  EXPECT_EQ(strip->SoftScrollMinimum(), 800);
  EXPECT_EQ(strip->SoftScrollMaximum(), 900);
}

TEST_F(StripScrollTest, ARangeChangeEndsARunningAnimationAtItsEnd) {
  auto strip = WideStrip();
  strip->StripScrollBar()->setValue(0);
  // The fourth argument asks for the animated move. Row 60 starts at 3000, far from the view at 0,
  // so there is a long way to go.
  strip->SetCurrentImageRow(60, QItemSelectionModel::ClearAndSelect, false, true, false);
  QPropertyAnimation* animation = strip->ScrollAnimation();
  ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
  EXPECT_EQ(animation->duration(), 500);
  EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::OutCubic);
  const int end = animation->endValue().toInt();
  EXPECT_GT(end, 0);

  // Passes the same range again, so clamping cannot alter the result and only the handling of the
  // running animation is tested.
  strip->OnRangeChanged(0, strip->SoftScrollMaximum());
  EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
  // No events are processed in between, so the animation has hardly begun. Merely stopping it
  // would leave the bar near 0; it has to jump to the end value.
  EXPECT_EQ(strip->StripScrollBar()->value(), end);
}

}  // namespace
