// DauberyDialog: the effect window the program shows. A FilterWindow with
// the "Artistic Style:" list, one background panel per medium (only the
// current medium's shown), the Colors and Tone groups that swap with the
// medium, Lighting, Vignette, the Canvas group with its on/off switch, the
// hidden Debug group, the ten mask-effect groups and the "Detail Masking"
// panel with the mask painting control.
//
// One class over several files: daubery_dialog.cpp (construction, the
// style list, the medium switch, pane width, neutral setting, the preset
// and in-preview wiring), _pane.cpp (BuildControls and the common groups),
// _masking.cpp (the masking panel, its tip and indicator, the canvas
// switch), _media.cpp (the per-medium background panels and the stylize
// pen group) and _mask_groups.cpp (the per-medium mask-effect groups).
// The containers do not own what they point to; Qt parents do. GUI thread
// only.
#pragma once

#include <QMap>
#include <QMultiMap>
#include <QVariant>
#include <QList>
#include <QVector>
#include <vector>

#include "ui/window/filter_window.h"

class CheckboxControl;
struct EffectControlRow;
class InPreviewPaintControl;
class KWRollUpControl;
class ListBoxControl;
class ParameterControl;
class PresetGroupbox;
class QGroupBox;
class QWidget;
class RadioGroupControl;

class DauberyDialog : public FilterWindow {
  Q_OBJECT

 public:
  explicit DauberyDialog(QWidget* parent = nullptr);
  ~DauberyDialog() override;

  // ---- Overrides ---------------------------------------------------------
  bool DefersInitialTool() override;
  void ConnectPresetSignals() override;
  QString InPreviewToolTip() override;
  void BuildControls() override;
  void SetControlsValue(int key, QVariant value) override;
  // By the logical horizontal DPI of the window's screen (the primary one
  // before showing); 290 without a screen.
  int RightPaneWidth() override;
  bool ShowsUploadButton() override;
  bool ShowsInPreviewButton() override;

  // The "Artistic Style:" list, registered as the only control of FiMO.
  ListBoxControl* BuildArtisticStyleCombo();

  // The canvas is on: "Disable Canvas" of the filter's sub-group, negated.
  static bool CanvasEnabled();

  // The pane width for a logical horizontal DPI; dpi <= 0 means no screen.
  static int PaneWidthForDpi(qreal dpi);

 public slots:
  void UserFolderPathChanged() override;
  void ManageinPreviewControlVisibility() override;

 signals:
  void SetActivateLayerCheckbox(int key, QVariant value);

 protected slots:
  void LoadNeutralSettings() override;
  void ClickedDisableCanvas(int value);
  void ClickedDisableCanvasBool(bool value);
  void UpdateMaskIndicators(bool any_masks);

 public slots:
  void SetActivateLayer(int key, QVariant value);
  void UpdateBackgroundDisclosureStates(bool open_state);
  void ActivateLayerTab();
  void RenderWait();
  void OnModeChanged(int key, QVariant mode);
  void LayersVisibilityToggled(bool visible, KWRollUpControl* control);

 protected:
  // ---- Medium switch -----------------------------------------------------
  void SwitchMedium(int mediumCode);

  // ---- Control pane ------------------------------------------------------
  void BuildColorPanels(KWRollUpControl* rollUp);
  // The five connections between the window and a preset group.
  void ConnectPresetGroup(PresetGroupbox* group);
  ParameterControl* AddPresetGroupControl(ParameterControl* control, PresetGroupbox* group,
                                          bool shownWhenClosed, bool setMinimumWidth,
                                          bool unique);
  // A group's rows in table order, each made, registered and added.
  QList<ParameterControl*> AddPresetGroupRows(const std::vector<EffectControlRow>& rows,
                                              PresetGroupbox* group, bool unique);
  // Connects a preset group, gives it the groups' width and appends it to
  // the panel, before its controls are added.
  void PlacePresetGroup(PresetGroupbox* group, KWRollUpControl* rollUp);

  // ---- Per-medium panels -------------------------------------------------
  void BuildBackgroundControls(int mediumCode, KWRollUpControl* rollUp);
  PresetGroupbox* BuildMaskEffectGroup(int mediumCode);
  // Adds a control to a mask-effect group: shown-when-closed flag, minimum
  // width of the group controls less one, not registered with the window.
  ParameterControl* AddMaskEffectControl(ParameterControl* control, PresetGroupbox* group,
                                         bool shownWhenClosed);

  // ---- Canvas switch -----------------------------------------------------
  void UpdateCanvasControls();

  // ---- Members -----------------------------------------------------------
  InPreviewPaintControl* maskPaintControl = nullptr;
  bool controlsBuilt = false;
  KWRollUpControl* backgroundRollUp = nullptr;
  KWRollUpControl* colorsRollUp = nullptr;
  KWRollUpControl* maskingRollUp = nullptr;
  QMultiMap<int, QWidget*> backgroundControlsByMedium;
  QMap<int, PresetGroupbox*> maskEffectGroupsByMedium;
  RadioGroupControl* comicsModeGroup = nullptr;
  RadioGroupControl* stylizeModeGroup = nullptr;
  QGroupBox* debugGroup = nullptr;
  PresetGroupbox* colorsPresetGroup = nullptr;
  PresetGroupbox* tonePresetGroup = nullptr;
  PresetGroupbox* canvasPresetGroup = nullptr;
  CheckboxControl* activateLayerCheckbox = nullptr;
  bool activateLayerTab = true;
  int currentMedium = -1;
  KWRollUpControl* canvasRollUp = nullptr;
  QVector<QWidget*> canvasControls;

  // ---- Groups a moved user folder re-points -----------------------------
  // Not owned; filled as the pane builds them.
  PresetGroupbox* lightingPresetGroup = nullptr;
  PresetGroupbox* vignettePresetGroup = nullptr;
  PresetGroupbox* stylizePenGroup = nullptr;

  // The masking tip is shown once per process.
  static bool maskingTipPending;

  friend class TestDauberyDialog;
};
