/*
 * Shows one preset category as a header that opens and closes a grid of thumbnails. CategoryObject
 * handles the header, its highlight, file drops and the animation; ThumbGrid, its child, keeps the
 * thumbnails sorted, places them in columns and controls their captions, stars and spinners. The
 * scale of the grid is the open or closed state: toggle() starts a timer whose steps change the
 * scale and make the scene lay the categories out again. Icon size, column count and the highlight
 * band belong to the scene and are shared by its categories, so a grid cannot be laid out before
 * the scene knows its icon size.
 */
#include "ui/presets/category_object.h"

#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QMimeData>
#include <QPainter>
#include <algorithm>

#include "ui/presets/setting_thumbnail.h"
#include "ui/presets/settings_graphics_scene.h"
#include "ui/services/clock.h"
#include "ui/services/screen_info.h"

namespace {

// Below this a layout in a very narrow view would mirror the items.
constexpr double kMinimumGridScale = 0.01;
constexpr int kGridSpacing = 10;

// The lower bounds keep the scale computation in LayOutThumbnails() from dividing by zero.
// AddThumbnail() uses the same 60 and 15 for its caption, so a change here belongs there too.
double CellWidth(const SettingsGraphicsScene* scene) { return std::max(60.0, scene->iconWidth); }
double CellHeight(const SettingsGraphicsScene* scene) { return std::max(15.0, scene->iconHeight); }

}  // namespace

CategoryObject::CategoryObject(const QString& categoryTitle, SettingsGraphicsScene* scene)
    : QGraphicsObject(nullptr), title(categoryTitle), owner(scene) {
  scene->addItem(this);
  arrowItem = new QGraphicsPixmapItem(QPixmap(QStringLiteral(":/icons/D-Arrow-Side-Passive")), this);
  arrowItem->setPos(5, 6);
  // The arrow turns about its centre; the default origin, its top left corner, would swing it out
  // of place.
  arrowItem->setTransformOriginPoint(arrowItem->boundingRect().center());
  arrowItem->setRotation(-90);
  titleItem = new QGraphicsSimpleTextItem(title, this);
  titleItem->setPos(20, 0);
  QFont font(QStringLiteral("*"));
  font.setPointSizeF(10.5);
  titleItem->setFont(font);
  titleItem->setBrush(QBrush(Qt::white));
  grid = new ThumbGrid(this);
  // A new category starts closed, which the arrow's -90 degrees above matches.
  grid->setScale(collapsedGridScale);
  grid->setPos(0, ScaleForScreenDpi(20));
  setAcceptHoverEvents(true);
  setAcceptDrops(true);
  setFlag(QGraphicsItem::ItemIsFocusable);
  animationTimer = CurrentClock().CreateTimer(this, IClock::Repeat::kRepeating,
                                              [this] { AnimationStep(); });
}

CategoryObject::~CategoryObject() {
  // The band belongs to the scene and outlives every category.
  DetachHeaderHighlight();
}

double CategoryObject::thumbScale() const { return grid ? grid->scale() : 0; }

void CategoryObject::setThumbScale(double scale) {
  grid->setScale(scale);
  if (owner) owner->LayOutCategories();
  // The arrow follows the scale in a straight line: 0 gives -90 degrees, 0.5 gives -45 and 1 gives
  // 0.
  arrowItem->setRotation(scale * 90 - 90);
}

// The exact comparison works because the last animation step sets animationEnd itself and not an
// interpolated value.
bool CategoryObject::isCollapsed() const { return double(grid->scale()) == double(collapsedGridScale); }

void CategoryObject::toggle() {
  // One animation per category: a new one takes over from the current scale.
  animationTimer->Stop();
  animationStart = grid->scale();
  // A category that is still closing is turned round and opens; one that is open or still opening
  // closes.
  if (isCollapsed() || animationDirection == -1) {
    animationEnd = 1;
    grid->setScale(0.01);
    if (owner) owner->LayOutCategories();
    // The arrow angle that setThumbScale() would give for 0.01: 0.01 * 90 - 90.
    arrowItem->setRotation(-89.1);
  } else {
    animationEnd = collapsedGridScale;
    // Captions and stars ignore the grid's scale: they would stay at full
    // size over a shrinking grid.
    grid->HideOverlays();
  }
  animationStartMs = CurrentClock().ElapsedMs();
  animationTimer->Start(kAnimationFrameMs);
  animationDirection = animationEnd == 1.0 ? 1 : -1;
}

void CategoryObject::AnimationStep() {
  // Progress comes from the time elapsed and not from counting ticks, so late ticks make the
  // movement coarser but not longer. The cap at 1 sends an overdue tick to the final step.
  const double progress =
      std::min(1.0, double(CurrentClock().ElapsedMs() - animationStartMs) / kAnimationMs);
  if (progress < 1.0) {
    setThumbScale(animationStart + (animationEnd - animationStart) * progress);
    return;
  }
  animationTimer->Stop();
  setThumbScale(animationEnd);
  animationEnded();
}

void CategoryObject::animationEnded() {
  animationDirection = 0;
  grid->UpdateOverlays();
  // The scroll to the current preset waits until no category is moving, since positions still
  // shift before that. The request is dropped afterwards even if the key has no thumbnail.
  if (owner && owner->revealPending && !owner->currentKey.isEmpty() &&
      !owner->IsAnyCategoryAnimating()) {
    if (SettingThumbnail* thumbnail = owner->settingItems.value(owner->currentKey).second)
      thumbnail->ensureVisible(QRectF(), 50, 50);
    owner->revealPending = false;
  }
  if (owner) owner->RequestVisibleThumbnails();
  arrowItem->setRotation(isCollapsed() ? -90 : 0);
}

void CategoryObject::expand() {
  if (isCollapsed() || animationDirection == -1) toggle();
}

void CategoryObject::contract() {
  // While the category is already closing, this first toggle() turns it round to open and the
  // second one below sends it back to closing. While it is opening, the first is enough and leaves
  // the direction at -1.
  if (!isCollapsed()) toggle();
  if (animationDirection == 1) toggle();
}

void CategoryObject::SetWidth(int newWidth) {
  width = newWidth;
  // Before the first width the title shows whole.
  if (newWidth >= 0)
    titleItem->setText(QFontMetrics(titleItem->font()).elidedText(title, Qt::ElideMiddle, newWidth));
  // An unchanged width skips the grid's layout, so a new column count or icon size needs its own
  // call of LayOutThumbnails().
  if (grid->gridWidth != newWidth) {
    grid->gridWidth = newWidth;
    grid->LayOutThumbnails();
  }
}

QRectF CategoryObject::boundingRect() const {
  QRectF bounds = QRectF(0, 0, width, 0).united(arrowItem->boundingRect());
  // The grid counts at its current scale: one 200 high adds 100 at scale 0.5. The scene's layout
  // thus sees the category grow and shrink during the animation.
  bounds.setHeight(bounds.height() + titleItem->boundingRect().height() +
                   grid->mapRectToParent(grid->boundingRect()).height());
  return bounds;
}

// Nothing to draw here: arrow, title and grid are child items that paint themselves.
void CategoryObject::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

// One rectangle serves both the highlight and the click test, so what lights up is also what
// reacts.
QRectF CategoryObject::HeaderBand() const {
  const QRectF arrow = arrowItem->boundingRect();
  return QRectF(arrow.left(), arrow.top() - 2, width + 5, titleItem->boundingRect().height() + 4);
}

void CategoryObject::DetachHeaderHighlight() {
  QGraphicsRectItem* band = owner ? owner->ExistingHeaderHighlight() : nullptr;
  // The scene has a single band, and another category may have taken it over already; only the
  // current parent may let it go.
  if (band && band->parentItem() == this) {
    band->setParentItem(nullptr);
    band->hide();
  }
}

void CategoryObject::hoverMoveEvent(QGraphicsSceneHoverEvent* event) {
  if (owner && event->pos().y() < grid->pos().y()) {
    QGraphicsRectItem* band = owner->HeaderHighlight();
    band->setParentItem(this);
    band->show();
    band->setRect(HeaderBand());
  } else {
    DetachHeaderHighlight();
  }
}

void CategoryObject::hoverLeaveEvent(QGraphicsSceneHoverEvent*) { DetachHeaderHighlight(); }

void CategoryObject::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // Taken inside the band, so the release comes here.
  if (HeaderBand().contains(event->pos()))
    event->accept();
  else
    QGraphicsObject::mousePressEvent(event);
}

void CategoryObject::mouseMoveEvent(QGraphicsSceneMouseEvent*) {}

void CategoryObject::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
  // The release must lie in the band as well, so dragging away from the header before letting go
  // cancels the click.
  if (HeaderBand().contains(event->pos())) toggle();
}

void CategoryObject::focusInEvent(QFocusEvent* event) {
  // Keeps focus that comes from the Tab key or from code and gives up focus gained in other ways,
  // such as by a mouse click.
  if (event->reason() != Qt::TabFocusReason && event->reason() != Qt::OtherFocusReason && scene())
    scene()->setFocusItem(nullptr, Qt::OtherFocusReason);
}

void CategoryObject::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
  if (SettingsGraphicsScene::AcceptsFileDrops(event->mimeData()->hasUrls()))
    event->accept();
  else
    event->ignore();
}

void CategoryObject::dropEvent(QGraphicsSceneDragDropEvent* event) {
  // Tested again because dragEnterEvent() only decides whether the drag may enter; the drop is a
  // separate event.
  if (!SettingsGraphicsScene::AcceptsFileDrops(event->mimeData()->hasUrls())) return;
  QGraphicsObject::dropEvent(event);
  SettingsGraphicsScene::DeliverDroppedUrls(event->mimeData()->urls());
}

// ---- ThumbGrid ---------------------------------------------------------

ThumbGrid::ThumbGrid(CategoryObject* category) : QGraphicsItem(category) {
  setFlag(QGraphicsItem::ItemIsFocusable);
}

CategoryObject* ThumbGrid::Category() const { return static_cast<CategoryObject*>(parentItem()); }

SettingThumbnail* ThumbGrid::AddThumbnail(const QString& name, const QString& description) {
  const SettingsGraphicsScene* owner = SettingsGraphicsScene::Of(this);
  auto* thumbnail = new SettingThumbnail(this);
  auto* caption = new SettingName(thumbnail);
  thumbnail->nameItem = caption;
  const double iconWidth = owner ? owner->iconWidth : -1;
  const double iconHeight = owner ? owner->iconHeight : -1;
  // A negative icon size means the scene does not know it yet; the caption then gets the width -1
  // in place of a real one.
  caption->SetRect(QRectF(0, 0, iconWidth < 0 ? -1 : qRound(std::max(60.0, iconWidth)), 20));
  caption->setPos(0, std::max(15.0, iconHeight));
  // Captions do not shrink with the grid, so in a closed category they must start hidden.
  if (double(scale()) == double(collapsedGridScale)) caption->hide();
  thumbnail->SetFavorite(false);
  thumbnail->starItem->hide();
  thumbnail->SetTooltipText(description.isEmpty()
                                ? name
                                : QStringLiteral("%1\n\n%2").arg(name, description));
  // The name has to be set before InsertThumbnail(), which sorts and indexes by it.
  thumbnail->name = name;
  caption->text = name;
  InsertThumbnail(thumbnail);
  return thumbnail;
}

void ThumbGrid::InsertThumbnail(SettingThumbnail* thumbnail) {
  // Sorted without regard to letter case, and a new entry goes behind its equals: "BETA" lands
  // after "Beta" and before "gamma".
  const QString lower = thumbnail->name.toLower();
  int index = 0;
  while (index < thumbnails.size() && !(thumbnails[index]->name.toLower() > lower)) ++index;
  thumbnails.insert(index, thumbnail);
  thumbnailsByName.insert(thumbnail->name, thumbnail);
}

SettingThumbnail* ThumbGrid::FindThumbnail(const QString& name) const {
  return thumbnailsByName.value(name, nullptr);
}

QStringList ThumbGrid::SettingKeys() const {
  QStringList keys;
  for (const SettingThumbnail* thumbnail : thumbnails) keys << thumbnail->Key();
  return keys;
}

void ThumbGrid::LayOutThumbnails() {
  SettingsGraphicsScene* owner = SettingsGraphicsScene::Of(this);
  if (!owner || gridWidth == -1 || owner->iconWidth < 0 || owner->iconHeight < 0) return;
  const int n = std::max(1, owner->columnCount);
  const double cellWidth = CellWidth(owner);
  const double cellHeight = CellHeight(owner);
  // Solves for the scale at which n cells and their gaps fill the width. For a width of 460, 4
  // columns and cells of 100: (450 - 50) / 4 / 100 = 1, which puts the cells at x = 20, 130, 240
  // and 350 and leaves 10 free at the right edge.
  const double k =
      std::max(kMinimumGridScale,
               (double(gridWidth - kGridSpacing) - kGridSpacing * (n + 1)) / n / cellWidth);
  owner->thumbnailScale = float(k);
  int row = 0;
  int column = 0;
  double captionHeight = 0;
  bool placed = false;
  for (SettingThumbnail* thumbnail : thumbnails) {
    captionHeight = thumbnail->nameItem->boundingRect().height();
    thumbnail->setScale(k);
    // Visibility is asked relative to this grid because the category itself may have been hidden
    // below by an earlier layout. A plain isVisible() would then be false for every thumbnail, and
    // the category could not come back.
    if (!thumbnail->isVisibleTo(this)) {
      thumbnail->setData(SettingRole::kccl, -1);
      continue;
    }
    // The row changes only when another visible thumbnail needs a place. With 4 columns, 4
    // thumbnails leave row at 0 and 5 raise it to 1, so a full last row is not followed by an
    // empty one.
    if (column == n) {
      column = 0;
      ++row;
    }
    thumbnail->setData(SettingRole::kccl, column);
    thumbnail->setPos(kGridSpacing * (column + 1) + kGridSpacing + column * cellWidth * k,
                      kGridSpacing + row * (captionHeight + kGridSpacing + cellHeight * k));
    thumbnail->PlaceOverlays();
    ++column;
    placed = true;
  }
  // Qt has to hear of the change before boundingRect() returns something else, so this stands
  // ahead of the new gridHeight.
  prepareGeometryChange();
  gridHeight = int(kGridSpacing + (row + 1) * (captionHeight + kGridSpacing + k * cellHeight));
  // A category with no thumbnail left to show disappears together with its header.
  Category()->setVisible(placed);
  update();
}

void ThumbGrid::HideOverlays() {
  for (SettingThumbnail* thumbnail : thumbnails) {
    thumbnail->starItem->hide();
    thumbnail->nameItem->hide();
    if (thumbnail->spinnerItem) thumbnail->spinnerItem->hide();
  }
}

void ThumbGrid::UpdateOverlays() {
  // The overlays are shown only at full size; the final animation step sets exactly 1, so this
  // comparison holds for an opened grid.
  if (scale() != 1.0) {
    HideOverlays();
    return;
  }
  for (SettingThumbnail* thumbnail : thumbnails) {
    thumbnail->starItem->setVisible(thumbnail->IsFavorite());
    thumbnail->PlaceOverlays();
    thumbnail->nameItem->show();
    if (thumbnail->spinnerItem) thumbnail->spinnerItem->show();
  }
}

void ThumbGrid::ShowPlaceholders() {
  for (SettingThumbnail* thumbnail : thumbnails) thumbnail->ShowPlaceholder();
}

QRectF ThumbGrid::boundingRect() const { return QRectF(0, 0, gridWidth, gridHeight); }

void ThumbGrid::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  const QRectF bounds = boundingRect();
  const QRectF inner(bounds.x() + 1, bounds.y() + 1, bounds.width() - 2, bounds.height() - 2);
  painter->fillRect(inner, QColor(70, 70, 70));
  painter->drawRect(inner);
}

void ThumbGrid::mousePressEvent(QGraphicsSceneMouseEvent* event) {
  // Squared distances are compared, so this start value limits the search to about 3162 units from
  // the click.
  int best = 10000000;
  SettingThumbnail* nearest = nullptr;
  for (SettingThumbnail* thumbnail : thumbnails) {
    if (!thumbnail->isVisible()) continue;
    const QPointF centre = thumbnail->mapToParent(thumbnail->boundingRect().center());
    const QPointF offset = centre - event->pos();
    const double distance = offset.x() * offset.x() + offset.y() * offset.y();
    if (distance < best) {
      nearest = thumbnail;
      best = int(distance);
    }
  }
  // A press in the gap between thumbnails selects the one whose centre is nearest; hidden ones
  // were passed over above.
  if (nearest)
    if (SettingsGraphicsScene* owner = SettingsGraphicsScene::Of(this)) owner->PressSelect(nearest);
  event->accept();
}
