// One preset category of the browser: a header (disclosure arrow and
// title) above a ThumbGrid of its presets' thumbnails. Collapsing and
// expanding animate the grid's scale (thumbScale) between 0 and 1 over
// 200 ms on the clock service, one animation at a time per category; each
// step lays the scene's categories out again. A click on the header band
// toggles; a press on the grid selects the nearest visible thumbnail.
// GUI thread.
#pragma once

#include <QGraphicsItem>
#include <QGraphicsObject>
#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>
#include <memory>

class ClockTimer;
class QGraphicsPixmapItem;
class QGraphicsSimpleTextItem;
class SettingThumbnail;
class SettingsGraphicsScene;
class ThumbGrid;

// The grid scale that means collapsed.
constexpr float collapsedGridScale = 0.0f;

class CategoryObject : public QGraphicsObject {
  Q_OBJECT
  Q_PROPERTY(double thumbScale READ thumbScale WRITE setThumbScale)

 public:
  static constexpr int kAnimationMs = 200;
  static constexpr int kAnimationFrameMs = 16;

  // Adds itself to scene as a top-level item, collapsed.
  CategoryObject(const QString& title, SettingsGraphicsScene* scene);
  ~CategoryObject() override;

  double thumbScale() const;
  // Scales the grid, lays the categories out and turns the arrow with it.
  void setThumbScale(double scale);

  // Starts expanding from collapsed or contracting, else contracting; a
  // running animation stops first and the new one starts from its scale.
  void toggle();
  // Fits the title (elided in the middle) and the grid to width.
  void SetWidth(int width);
  bool IsAnimating() const { return animationDirection != 0; }

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
             QWidget* widget) override;

  QGraphicsPixmapItem* arrowItem = nullptr;
  QGraphicsSimpleTextItem* titleItem = nullptr;
  ThumbGrid* grid = nullptr;
  int width = 0;
  QString title;
  int animationDirection = 0;  // +1 expanding, -1 contracting

 public slots:
  void animationEnded();
  void expand();
  bool isCollapsed() const;
  void contract();

 protected:
  void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
  void dropEvent(QGraphicsSceneDragDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  void AnimationStep();
  // The band's rectangle over the arrow and title, category coordinates.
  QRectF HeaderBand() const;
  void DetachHeaderHighlight();

  SettingsGraphicsScene* owner = nullptr;
  std::unique_ptr<ClockTimer> animationTimer;
  double animationStart = 0;
  double animationEnd = 0;
  int64_t animationStartMs = 0;
};

class ThumbGrid : public QGraphicsItem {
 public:
  explicit ThumbGrid(CategoryObject* category);

  CategoryObject* Category() const;
  // A new thumbnail of name, child of this grid, in sorted place.
  SettingThumbnail* AddThumbnail(const QString& name, const QString& description);
  // Before the first thumbnail whose lower-cased name sorts after its own.
  void InsertThumbnail(SettingThumbnail* thumbnail);
  SettingThumbnail* FindThumbnail(const QString& name) const;
  QStringList SettingKeys() const;
  // Places the visible thumbnails in columnCount columns filling gridWidth.
  void LayOutThumbnails();
  // Stars, captions and spinners follow the scale once an animation ended.
  void UpdateOverlays();
  void HideOverlays();
  void ShowPlaceholders();

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
             QWidget* widget) override;

  int gridWidth = -1;
  int gridHeight = 0;
  QList<SettingThumbnail*> thumbnails;  // sorted by lower-cased name
  QMap<QString, SettingThumbnail*> thumbnailsByName;

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};
