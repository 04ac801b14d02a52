#include "ui/masks/in_preview_paint_control.h"

#include <QGraphicsItem>
#include <QPainter>

#include "params/four_char_code.h"

// Draws nothing until the mask painter lands.
class InPreviewPaintControl::Item : public QGraphicsItem {
 public:
  QRectF boundingRect() const override { return QRectF(); }
  void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

InPreviewPaintControl::InPreviewPaintControl(int key, const QVector<int>& maskLayerKeys,
                                             FilterWindow* window,
                                             QMap<int, PresetGroupbox*>* effectGroups,
                                             QWidget* parent)
    : ParameterControl(key, parent),
      maskLayerKeys_(maskLayerKeys),
      window_(window),
      effectGroups_(effectGroups),
      item_(std::make_unique<Item>()),
      currentFilterMode_(Code::FiOP) {}

InPreviewPaintControl::~InPreviewPaintControl() = default;

QVector<int> InPreviewPaintControl::Keys() { return QVector<int>{key_} + maskLayerKeys_; }

void InPreviewPaintControl::ShowInPreview() { shownInPreview_ = true; }

void InPreviewPaintControl::HideInPreview() { shownInPreview_ = false; }

void InPreviewPaintControl::SetEffectGroups(const QList<PresetGroupbox*>& groups) {
  effectGroupList_ = groups;
}

QGraphicsItem* InPreviewPaintControl::GraphicsItem() const { return item_.get(); }

void InPreviewPaintControl::SetValueWithKey(int, QVariant) {}

void InPreviewPaintControl::SetFilterMode(int mediumCode) { currentFilterMode_ = mediumCode; }

void InPreviewPaintControl::DefaultsLoaded() {
  brushSize_ = 40;
  brushFeather_ = 50;
  brushAmount_ = 100;
}

void InPreviewPaintControl::LastUsedLoaded() {}

void InPreviewPaintControl::cursorLeftEvent(QEvent*) { cursorOutside_ = true; }

void InPreviewPaintControl::cursorEnterEvent(QEvent*) { cursorOutside_ = false; }

void InPreviewPaintControl::EffectSliderChanged(int, QVariant) {}

void InPreviewPaintControl::EffectPresetChanged(int, QVariant) {}

void InPreviewPaintControl::AddStepToUndoStack() { emit AddUndoStep(); }

void InPreviewPaintControl::UpdateDisclosureStates(bool) {}
