// The preset browser's items for one preset: SettingThumbnail (the picture
// of the current image rendered with the preset, in a thin frame, with a
// favourite star and, while its picture is pending, a spinner), its caption
// SettingName, and the SelectionBorder behind the selected one.
//
// A thumbnail asks its scene's thumbnail source for a picture only while it
// is visible, in view and in an expanded, idle category, and only when its
// picture lacks the needed size or needsRender is set; a picture of another
// size is dropped. Sizes are scene units, pictures device pixels (times the
// interface's device pixel ratio). GUI thread.
#pragma once

#include <QFontMetrics>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include "ui/preview/thumbnail_factory.h"

class SettingName;
class SettingsGraphicsScene;
class ThumbGrid;

class MyPixmapItem : public QGraphicsPixmapItem {
 public:
  using QGraphicsPixmapItem::QGraphicsPixmapItem;

  QRectF boundingRect() const override;
  // The cell: the pixmap's own shape is in its pixels, not the cell's units.
  QPainterPath shape() const override;
  // The picture centred in the cell, framed with the painter's pen.
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
             QWidget* widget) override;

  double pictureWidth = 0;
  double pictureHeight = 0;
  double cellWidth = -1;
  double cellHeight = -1;
  double scaleAtUpdate = 1;
};

class SettingThumbnail : public MyPixmapItem, public FactoryClient {
 public:
  static constexpr int kSpinnerSize = 40;

  // A child of grid with an empty picture; the grid adds caption and star.
  explicit SettingThumbnail(ThumbGrid* grid);
  ~SettingThumbnail() override;

  ThumbGrid* Grid() const;
  QString Key() const;
  bool IsFavorite() const;
  bool IsUser() const;
  bool IsRecent() const;

  // The picture size the thumbnail needs now, in device pixels, at least
  // 1 x 1.
  QSize NeededPixelSize() const;
  void RequestThumbnail();
  // FactoryClient: the finished picture; kept only at the needed size.
  void ReceiveThumbnail(QPixmap pixmap) override;
  // FactoryClient: no picture comes; the placeholder stays, without a
  // spinner, and is asked for again only at the next refresh.
  void ThumbnailFailed() override;
  void ShowPlaceholder();
  // Places the star in the top right corner and sizes the caption.
  void PlaceOverlays();
  // Stores favs and rebuilds the star.
  void SetFavorite(bool favorite);
  void SetTooltipText(const QString& text);
  // The context menu's entries for the preset's kind; "" is a separator.
  static QStringList MenuEntries(bool isUser, bool isRecent);
  // Runs a menu entry's action on the preset of key; by key, since the
  // menu's loop may have removed the thumbnail meanwhile.
  static void RunMenuEntry(SettingsGraphicsScene* scene, const QString& key, const QString& entry);

  QGraphicsPixmapItem* starItem = nullptr;
  SettingName* nameItem = nullptr;
  QString name;
  QString tooltip;  // as given; searched by the filter
  QGraphicsPixmapItem* spinnerItem = nullptr;
  bool needsRender = false;

 protected:
  bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;
  void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
  void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
  void dropEvent(QGraphicsSceneDragDropEvent* event) override;
  void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
  void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
  void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;

 private:
  void SetPicture(const QPixmap& pixmap);
  void RemoveSpinner();
  bool Collapsed() const;
};

class SettingName : public QGraphicsItem {
 public:
  SettingName(SettingThumbnail* thumbnail);

  QRectF boundingRect() const override { return rect; }
  // White, centred, elided in the middle to the rectangle less 3 each side.
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
             QWidget* widget) override;
  void SetRect(const QRectF& newRect);
  // The text as painted with metrics: elided in the middle to fit.
  QString ShownText(const QFontMetrics& metrics) const;

  QRectF rect;
  QString text;

 protected:
  void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
  void dropEvent(QGraphicsSceneDragDropEvent* event) override;
  void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
};

// The white rectangle behind the selected thumbnail.
class SelectionBorder : public QGraphicsRectItem {
 public:
  using QGraphicsRectItem::QGraphicsRectItem;
};
