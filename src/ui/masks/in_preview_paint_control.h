// InPreviewPaintControl: the mask painting control of the effect window's
// "Detail Masking" panel. A parameter control for the mask key and the
// three area mask keys, with a graphics item for the preview scene. It
// lays out the medium's mask-effect group and relays the groups' values.
//
// This is the stand-in the effect window builds with: the groups' layout
// and wiring, the medium switch, the brush values and the interface. The
// painting itself comes with the mask painter, which keeps this interface.
// GUI thread only.
#pragma once

#include <QList>
#include <QMap>
#include <QVariant>
#include <QVector>

#include "masks/mask_layer_set.h"
#include "ui/controls/parameter_control.h"

class FilterWindow;
class PresetGroupbox;
class QEvent;
class QGraphicsItem;

class InPreviewPaintControl : public ParameterControl {
  Q_OBJECT

 public:
  // key: PBco; maskLayerKeys: PBm1, PBm2, PBm3; effectGroups: the window's
  // map from medium code to mask-effect group, complete at this call; the
  // groups become children of this control.
  InPreviewPaintControl(int key, const QVector<int>& maskLayerKeys, FilterWindow* window,
                        QMap<int, PresetGroupbox*>* effectGroups, QWidget* parent = nullptr);
  ~InPreviewPaintControl() override;

  QVector<int> Keys() override;

  // Show or hide the control, and repaint its item in the preview.
  virtual void ShowInPreview();
  virtual void HideInPreview();

  // The ten mask-effect groups, in the window's build order; not owned.
  void SetEffectGroups(const QList<PresetGroupbox*>& groups);
  const QList<PresetGroupbox*>& EffectGroups() const { return effectGroupList_; }

  // The item the window puts into the preview scene; owned here. A scene
  // destroyed first takes it along, and this is null from then on.
  QGraphicsItem* GraphicsItem() const;

  int CurrentFilterMode() const { return currentFilterMode_; }
  float BrushSize() const { return brushSize_; }
  float BrushFeather() const { return brushFeather_; }
  float BrushAmount() const { return brushAmount_; }
  bool IsShownInPreview() const { return shownInPreview_; }

  // The keys the mask-effect groups edit: each group's key, then its
  // controls' keys, each once.
  const QVector<int>& EffectKeys() const { return effectKeys_; }
  // The effect value kept for key ("0" until a group reports one); invalid
  // for a key no group edits and none reported.
  QVariant EffectValue(int key) const { return effectValues_.value(key); }

 public slots:
  // Reads the mask texts only as far as whether an area is painted, and
  // reports that as MasksAddedOrRemoved.
  void SetValueWithKey(int key, QVariant val) override;
  // Shows the medium's mask-effect group, hides the others.
  void SetFilterMode(int mediumCode);
  // Brush Size 40, Feather 50, Amount 100, stored as the last used.
  void DefaultsLoaded();
  // The brush values stored under "Brush Control (<key>)", with the same
  // defaults; a stored value that is no number reads as 0.
  void LastUsedLoaded();
  void cursorLeftEvent(QEvent* event);
  void cursorEnterEvent(QEvent* event);
  void EffectSliderChanged(int key, QVariant value);
  void EffectPresetChanged(int key, QVariant value);
  void AddStepToUndoStack();
  void UpdateDisclosureStates(bool open);

 signals:
  // True while at least one mask exists.
  void MasksAddedOrRemoved(bool any_masks);
  // A mouse press on the control in the preview.
  void SwitchToLayerTab();
  // A brush stroke starts.
  void CancelRender();
  // The brush size was changed.
  void SwitchToInpreviewControl();
  void SetEffectSlider(int key, QVariant value);
  void AddUndoStep();

 private:
  class Item;

  // The three brush values of the store, each defaulting as the painter's.
  void ReadBrushValues();
  // Writes the three brush values back to the store.
  void StoreBrushValues() const;
  bool AnyAreaPainted() const;

  MaskLayerSet maskLayers_;
  QVector<int> maskLayerKeys_;
  FilterWindow* window_ = nullptr;
  // A copy of the window's map: the window's members go before its
  // children, this control among them.
  QMap<int, PresetGroupbox*> effectGroups_;
  QList<PresetGroupbox*> effectGroupList_;
  // Owned here unless the scene holding it is destroyed first; the item
  // then clears this pointer.
  Item* item_ = nullptr;
  QVector<int> effectKeys_;
  QMap<int, QVariant> effectValues_;
  int currentFilterMode_;
  float brushSize_ = 40;
  float brushFeather_ = 50;
  float brushAmount_ = 100;
  bool shownInPreview_ = false;
  bool cursorOutside_ = false;
};
