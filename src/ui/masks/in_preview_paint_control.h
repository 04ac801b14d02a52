// InPreviewPaintControl: the mask painter of the effect window's "Detail
// Masking" panel. A parameter control for `PBco` and the three area stroke
// texts `PBm1`..`PBm3`, holding the "Mask Effect" box (the medium's
// per-area effect group) and the "Mask Tool" box (Add/Erase, Size,
// Feather, Amount), and a graphics item over the preview that draws the
// current area, the area markers, the brush and the empty-mask hint and
// takes the mouse.
//
// The item is a member that forwards to the control, so the widget and the
// item keep their own names (show, update, cursor...). The window removes
// it from the preview scene before the scene goes; should a scene be
// destroyed first anyway, the item tells the control.
//
// One class over several files: construction and the brush settings here,
// the areas (_areas.cpp), the overlay and its drawing (_overlay.cpp), the
// mouse and the brush (_painting.cpp), the effect values (_effects.cpp),
// the keys and commands (_keys.cpp). Time and deferred calls go through
// the clock service. GUI thread only.
#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/image.h"
#include "image/rect.h"
#include "image/render_exception.h"
#include "masks/brush_mask.h"
#include "masks/mask_brush_stroke.h"
#include "masks/mask_layer_set.h"
#include "ui/masks/in_preview_parameter_control.h"
#include "ui/masks/mask_tool_widgets.h"

class ClockTimeLine;
class DisclosureLayout;
class FilterWindow;
class IHostAdapter;
class PresetGroupbox;
class QEvent;
class QGraphicsItem;
class QGraphicsSceneHoverEvent;
class QGraphicsSceneMouseEvent;
class QGraphicsView;
class QPainter;

class InPreviewPaintControl : public InPreviewParameterControl {
  Q_OBJECT

 public:
  // key: PBco; areaKeys: PBm1, PBm2, PBm3; effectBoxes: the window's map
  // from medium code to mask-effect box, complete at this call and copied;
  // the boxes become children of this control.
  InPreviewPaintControl(int key, const QVector<int>& areaKeys, FilterWindow* window,
                        QMap<int, PresetGroupbox*>* effectBoxes, QWidget* parent = nullptr);
  ~InPreviewPaintControl() override;

  QVector<int> Keys() override;
  void ShowInPreview() override;
  void HideInPreview() override;

  // The widgets enabled only while an area is painted (the ten boxes, in
  // the window's build order); not owned.
  void SetEffectGroups(const QList<PresetGroupbox*>& groups);
  const QList<PresetGroupbox*>& EffectGroups() const { return effectWidgets; }

  // The item the window puts into the preview scene; owned here. A scene
  // destroyed first takes it along, and this is null from then on.
  QGraphicsItem* GraphicsItem() const;

  // ---- State, for the window and for tests ---------------------------------
  int CurrentFilterMode() const { return currentFilterMode; }
  float BrushSize() const { return brushSize; }
  float BrushFeather() const { return brushFeather; }
  float BrushAmount() const { return brushAmount; }
  bool IsShownInPreview() const { return shownInPreview; }
  bool IsEraseMode() const { return eraseMode; }
  bool IsMaskOverlayVisible() const { return maskOverlayVisible; }
  bool IsPainting() const { return painting; }
  double HintPhase() const { return hintPhase; }
  int CursorMode() const { return cursorMode; }
  const MaskLayerSet& MaskLayers() const { return maskLayers; }
  // The keys the mask-effect boxes edit: each box's key, then its
  // controls' keys, each once.
  QVector<int> EffectKeys() const;
  // The current area's value for key; invalid when it has none.
  QVariant EffectValue(int key) const;
  const OverlayBuffer& CurrentMaskBuffer() const { return currentMaskBuffer; }
  const OverlayBuffer& StrokeBuffer() const { return strokeBuffer; }
  const OverlayBuffer& AreaBuffer(int slot) const { return areaBuffers[slot]; }
  const QString& AreaMaskText(int slot) const { return areaMaskTexts[slot]; }
  const std::shared_ptr<QImage>& BrushImage() const { return brushImage; }
  InPreviewButtonControl* NewAreaButton() const { return newAreaButton; }
  InPreviewButtonControl* DeleteAreaButton() const { return deleteAreaButton; }
  InPreviewButtonControl* AddButton() const { return addButton; }
  InPreviewButtonControl* EraseButton() const { return eraseButton; }
  BrushSliderControl* SizeSlider() const { return sizeSlider; }
  BrushSliderControl* FeatherSlider() const { return featherSlider; }
  BrushSliderControl* AmountSlider() const { return amountSlider; }

  // ---- Areas ------------------------------------------------------------------
  void EmitMaskParameters(bool withUndo);
  // Markers are drawn and hit only while the image shows larger than 150
  // view pixels both ways.
  bool MarkersFit() const;
  // In scene coordinates.
  QPointF AreaMarkerPosition(int area, float zoom) const;
  // The current area's strokes; none while there is no area.
  std::shared_ptr<BrushMask> CurrentBrushMask() const;

  // ---- Overlay --------------------------------------------------------------
  // The preview image's rectangle in the first view, in view pixels (or in
  // image pixels of the view's scale above zoom 1).
  QRectF VisibleImageRect(bool clipToView, bool imageScale) const;
  void ApplyCursorMode(int mode);
  void SetMaskOverlayVisible(bool visible);

  // ---- Painting ---------------------------------------------------------------
  void RenewBrushStroke();
  void FinishStroke();

  // ---- Effect values -----------------------------------------------------------
  void ShowCurrentAreaEffect();
  void EnableEffectWidgets(bool enabled);
  void ResetToDefaultArea(const std::vector<int>& keys);
  void UpdateAreaButtons();
  void RefreshAreas();

  bool eventFilter(QObject* watched, QEvent* event) override;

 public slots:
  void SetValueWithKey(int key, QVariant val) override;
  void SetFilterMode(int mediumCode);
  void AddStepToUndoStack();

  void EffectPresetChanged(int keyChanged, QVariant value);
  void NewLayerMask();
  void DeleteLayerMask();
  void SelectLayer(int layerNumber);
  void ShowMaskHover(int index);
  void ShowNoMaskHover();
  void SetAnimationFrame(int frameNumber);
  void SetAnimationFrame2(int frameNumber);

  void RebuildBufferAndBrush(bool force);
  void RebuildBufferAndBrush() { RebuildBufferAndBrush(false); }

  void cursorLeftEvent(QEvent* event);
  void cursorEnterEvent(QEvent* event);
  void MaskOverlayChanged(bool state);
  void SetVisible(bool visible);
  void ShowBrushInCenter(bool state);
  void SetBrushSize(int value);
  void SetFeatherSize(int value);
  void SetFlow(int value);
  void DrawBrushSizeCenter(int key, QVariant value);
  void BrushFeatherChanged(int key, QVariant value);
  void BrushFlowChanged(int key, QVariant value);
  void PaintButtonChanged(bool value);
  void EraseButtonChanged(bool value);
  void UpdateCurrentMask();
  void UpdateBrush();

  void moveLayers(int start, int end);
  void Reset();
  void ClearCurrentMask();
  void DefaultsLoaded();
  void LastUsedLoaded();

  void UpdateHoverMask(bool force);
  void UpdateHoverMask() { UpdateHoverMask(false); }
  void ShowMask0Hover();
  void CancelNoMaskHover();

  void EffectSliderChanged(int key, QVariant value);
  void UpdateDisclosureStates(bool openState);

 signals:
  void AddUndoStep();
  void SwitchToInpreviewControl();
  void SwitchToLayerTab();
  void CancelRender();
  void SetBrushSizeSlider(int key, QVariant val);
  void SetFeatherSizeSlider(int key, QVariant val);
  void SetFlowSlider(int key, QVariant val);
  void SetPaintMode(bool on);
  void SetEraseMode(bool on);
  void SetMaskOverlayCheckbox(bool on);
  void SetEffectSlider(int key, QVariant value);
  void StartTimeLine();
  void StartTimeLine2();
  // True while something is painted (or the host has a selection).
  void MasksAddedOrRemoved(bool anyMasks);

 private:
  class Item;
  friend class Item;

  // Construction steps.
  void BuildMaskEffectBox();
  DisclosureLayout* BuildMaskToolBox();

  // What the item does, in the control's terms.
  QRectF ItemBoundingRect() const;
  void Paint(QPainter* painter);
  void PaintHint(QPainter* painter, int left, int top, int width, int height, int viewWidth,
                 int viewHeight);
  void HoverMove(QGraphicsSceneHoverEvent* event);
  void MousePress(QGraphicsSceneMouseEvent* event);
  void MouseMove(QGraphicsSceneMouseEvent* event);
  void MouseRelease(QGraphicsSceneMouseEvent* event);
  void RepaintItem();
  void AnnounceGeometryChange();

  // Surroundings.
  QGraphicsView* FirstView() const;
  QRectF SceneRect() const;
  // The preview's zoom, at least 0.001.
  double Zoom() const;
  IHostAdapter* Host() const;
  Rect FilterRect() const;
  bool HostHasSelection() const;
  bool ShowingOriginal() const;
  // The filter's current parameters; null without a filter.
  QMap<int, QVariant>* FilterParameters() const;
  QPointF ViewCentre() const;

  // Areas.
  int CurrentSlot() const;  // the current index clamped to the areas; -1 without one
  bool AreaPainted(int slot) const;
  bool AreaInUse(int slot) const;
  QString AreaText(int slot) const;
  QColor AreaColor(int slot) const;
  OverlayBuffer& LiveBuffer();
  // kind 0 none, 1 the current area's marker, 2 another area's.
  struct MarkerHit {
    int kind = 0;
    int index = -1;
  };
  MarkerHit HitTestMarkers(const QPointF& scenePos) const;
  std::shared_ptr<SingleChannelImage<unsigned char>> ReadHostSelection(const OverlayBuffer& buffer);
  void ReadBrushSettings();
  void DeferCall(int delayMs, void (InPreviewPaintControl::*slot)());
  void UpdateBrushNow();
  void UpdateCurrentMaskNow();
  void UpdateHoverMaskNow(bool force);
  void RebuildBuffersNow(bool force);

  MaskLayerSet maskLayers;
  std::vector<int> effectKeys;
  QMap<int, PresetGroupbox*> effectBoxes;
  FilterWindow* filterWindow = nullptr;
  BrushSliderControl* sizeSlider = nullptr;
  BrushSliderControl* featherSlider = nullptr;
  BrushSliderControl* amountSlider = nullptr;
  InPreviewButtonControl* addButton = nullptr;
  InPreviewButtonControl* eraseButton = nullptr;
  InPreviewButtonControl* newAreaButton = nullptr;
  InPreviewButtonControl* deleteAreaButton = nullptr;
  bool cursorOutside = false;
  float brushSize = 40;
  float brushFeather = 50;
  float brushAmount = 100;
  bool eraseMode = false;
  bool brushInCentre = false;
  bool maskOverlayVisible = false;
  bool overlayForcedByErase = false;
  bool shortcutKeyHeld = false;
  bool hoverMaskValid = false;
  QList<PresetGroupbox*> effectWidgets;
  std::shared_ptr<SingleChannelImage<unsigned char>> hostSelectionMask;
  DummyAbortTester noAbort;
  bool painting = false;
  QPointF brushPosition;
  OverlayBuffer currentMaskBuffer;
  OverlayBuffer strokeBuffer;
  OverlayBuffer areaBuffers[3];
  int64_t currentMaskDue = 0;
  bool currentMaskPending = false;
  int64_t hoverMasksDue = 0;
  bool hoverMasksPending = false;
  bool brushDueSet = false;  // unset: the first rebuild is not delayed
  int64_t brushDue = 0;
  bool brushPending = false;
  QString currentMaskText;
  QString areaMaskTexts[3];
  // Whether the slot's hover image was drawn from its text at the buffers'
  // present geometry.
  bool areaDrawn[3] = {false, false, false};
  std::shared_ptr<QImage> brushImage;
  std::shared_ptr<MaskBrushStroke> brushStroke;
  int maskKey;
  std::vector<int> areaMaskKeys;
  int currentFilterMode;
  OutlineStyle areaStyles[3];
  OutlineStyle brushStyle;
  ClockTimeLine* maskHoverTimeLine = nullptr;  // children of the control
  ClockTimeLine* hintTimeLine = nullptr;
  double hintPhase = 1.0;
  int cursorMode = 0;
  int hoverDotArea = -1;
  bool shownInPreview = false;
  // The forced hover refresh of ApplyCursorMode waits for the end of the
  // paint that asked for it.
  bool hoverRefreshPosted = false;
  Item* item = nullptr;
};
