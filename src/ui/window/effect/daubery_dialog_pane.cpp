// The effect window's control pane: the style list above the panels, then
// "Background", "Detail Masking", "Colors", "Lighting" and "Canvas" with
// their preset groups, the hidden Debug group and the canvas switch.
#include <QEvent>
#include <QFrame>
#include <QGraphicsItem>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QList>
#include <QSize>
#include <QToolButton>
#include <QVBoxLayout>

#include "filter/general_filter.h"
#include "params/four_char_code.h"
#include "ui/controls/checkbox_control.h"
#include "ui/controls/list_box_control.h"
#include "ui/controls/radio_group_control.h"
#include "ui/controls/random_seed_control.h"
#include "ui/controls/roll_up_control.h"
#include "ui/masks/in_preview_paint_control.h"
#include "ui/presets/preset_groupbox.h"
#include "ui/preview/preview_scene.h"
#include "ui/preview/preview_view.h"
#include "ui/window/control_layout_widget.h"
#include "ui/window/effect/daubery_dialog.h"
#include "ui/window/effect/effect_control_rows.h"

using namespace Code;

namespace {

// Disclosure codes: they key the groups' saved open states.
constexpr int kColorsDisclosure = FourCC("DSco");
constexpr int kLightingDisclosure = FourCC("DSli");
constexpr int kVignetteDisclosure = FourCC("DSvi");
constexpr int kCanvasDisclosure = FourCC("DSca");

using Kind = EffectControlKind;

// The canvas textures in screen order, which is not the order of the codes.
const std::vector<EffectListEntry> kCanvasTextures = {
    {FourCC("CVp0"), QT_TRANSLATE_NOOP("DauberyDialog", "None")},
    {FourCC("CVp3"), QT_TRANSLATE_NOOP("DauberyDialog", "Canvas, close weave")},
    {FourCC("CVpB"), QT_TRANSLATE_NOOP("DauberyDialog", "Canvas, cloth")},
    {FourCC("CVp1"), QT_TRANSLATE_NOOP("DauberyDialog", "Canvas, default")},
    {FourCC("CVp9"), QT_TRANSLATE_NOOP("DauberyDialog", "Canvas, rough weave")},
    {FourCC("CVpG"), QT_TRANSLATE_NOOP("DauberyDialog", "Paper, cold press")},
    {FourCC("CVp5"), QT_TRANSLATE_NOOP("DauberyDialog", "Paper, rough")},
    {FourCC("CVpC"), QT_TRANSLATE_NOOP("DauberyDialog", "Paper, hot press")},
    {FourCC("CVpF"), QT_TRANSLATE_NOOP("DauberyDialog", "Paper, natural fiber")},
    {FourCC("CVp4"), QT_TRANSLATE_NOOP("DauberyDialog", "Paper, parchment")},
    {FourCC("CVp7"), QT_TRANSLATE_NOOP("DauberyDialog", "Paper, drawing paper")},
    {FourCC("CVpA"), QT_TRANSLATE_NOOP("DauberyDialog", "Other, brick wall")},
    {FourCC("CVp8"), QT_TRANSLATE_NOOP("DauberyDialog", "Other, cardboard")},
    {FourCC("CVpD"), QT_TRANSLATE_NOOP("DauberyDialog", "Other, leather")},
    {FourCC("CVpE"), QT_TRANSLATE_NOOP("DauberyDialog", "Other, wood")},
};

// Colors and Tone share their first two rows: a value of either key reaches
// the slider of whichever group is shown.
const EffectControlRow kBrightnessRow =
    {Kind::Slider, CObb, QT_TRANSLATE_NOOP("DauberyDialog", "Brightness"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Brighten or darken the image"), -100, 100, {}, true};
const EffectControlRow kContrastRow =
    {Kind::Slider, COcb, QT_TRANSLATE_NOOP("DauberyDialog", "Contrast"),
     QT_TRANSLATE_NOOP("DauberyDialog",
                       "Control how dramatic the differences are between highlights and shadows"),
     -100, 100, {}, true};

// The two shared rows are copied into this table, so they have to be defined above it: objects at
// namespace scope in one file are initialised from top to bottom, and a table placed before them
// would copy rows that are not yet built.
const std::vector<EffectControlRow> kColorsRows = {
    kBrightnessRow,
    kContrastRow,
    {Kind::Slider, COsb, QT_TRANSLATE_NOOP("DauberyDialog", "Saturation"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Affects the vividness of the colors"),
     -100, 100, {}, true},
    {Kind::Slider, COwa, QT_TRANSLATE_NOOP("DauberyDialog", "Temperature (cool/warm)"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Positive values warm the image, negative values cool it"),
     -100, 100, {}, true},
};

// A row's last value is its shownWhenClosed flag, which AddPresetGroupRows hands to the group. It
// is true throughout this table and the Colors one, so closing either group leaves its rows in
// view.
const std::vector<EffectControlRow> kToneRows = {
    kBrightnessRow,
    kContrastRow,
    {Kind::Checkbox, PSau, QT_TRANSLATE_NOOP("DauberyDialog", "Automatic Color Conversion"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Standard color to grayscale conversion"),
     0, 100, {}, true},
    {Kind::Slider, PSrc, QT_TRANSLATE_NOOP("DauberyDialog", "Red Channel Strength (%)"),
     QT_TRANSLATE_NOOP("DauberyDialog",
                       "Amount that red influences the grayscale conversion. A high value makes "
                       "reds become a light tone."), 0, 100, {}, true},
    {Kind::Slider, PSgc, QT_TRANSLATE_NOOP("DauberyDialog", "Green Channel Strength (%)"),
     QT_TRANSLATE_NOOP("DauberyDialog",
                       "Amount that green influences the grayscale conversion. A high value makes "
                       "greens become a light tone."), 0, 100, {}, true},
    {Kind::Slider, PSbc, QT_TRANSLATE_NOOP("DauberyDialog", "Blue Channel Strength (%)"),
     QT_TRANSLATE_NOOP("DauberyDialog",
                       "Amount that blue influences the grayscale conversion. A high value makes "
                       "blues become a light tone."), 0, 100, {}, true},
};

// Direction and Angle stand between the sliders and the colour, in one row.
const std::vector<EffectControlRow> kLightingSliders = {
    {Kind::Slider, Brgh, QT_TRANSLATE_NOOP("DauberyDialog", "Highlight Brightness"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Intensity of the shiny highlights"), 0, 100, {}, true},
    {Kind::Slider, Shrp, QT_TRANSLATE_NOOP("DauberyDialog", "Highlight Size"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Size of the shiny highlights"), 0, 100, {}, true},
};

// These rows bypass AddPresetGroupRows, so their shownWhenClosed flags are not what the group
// receives. BuildControls passes one flag for the pair when it adds their common layout; keep the
// two in step when changing either.
const std::vector<EffectControlRow> kLightingDials = {
    {Kind::Dial, Drct, QT_TRANSLATE_NOOP("DauberyDialog", "Direction"),
     QT_TRANSLATE_NOOP("DauberyDialog", "The direction of the light (0 to 360 degrees)."),
     0, 100, {}, false},
    {Kind::QuarterDial, INcl, QT_TRANSLATE_NOOP("DauberyDialog", "Angle"),
     QT_TRANSLATE_NOOP("DauberyDialog",
                       "Angle formed between the light and the page (Inclination)"),
     0, 100, {}, false},
};

// A table of its own, because the colour has to be added after the dial layout. Joined to the
// sliders' table, it would land above Direction and Angle.
const std::vector<EffectControlRow> kLightingColor = {
    {Kind::Color, Clr_, QT_TRANSLATE_NOOP("DauberyDialog", "Highlight Color"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Color of the shiny highlights"), 0, 100, {}, false},
};

// Only Amount carries a true flag, so it is the one vignette control that stays in view when the
// group is closed. Size runs from -100 to 100 because it shrinks or enlarges around a middle
// value, while the other sliders start at 0.
const std::vector<EffectControlRow> kVignetteRows = {
    {Kind::Slider, BKva, QT_TRANSLATE_NOOP("DauberyDialog", "Amount"),
     QT_TRANSLATE_NOOP("DauberyDialog",
                       "Intensity of vignette. If you set the value to 0, the vignette will "
                       "disappear."), 0, 100, {}, true},
    {Kind::Slider, BKvs, QT_TRANSLATE_NOOP("DauberyDialog", "Size"),
     QT_TRANSLATE_NOOP("DauberyDialog",
                       "The radius of the vignette. Negative values shrink the vignette, positive "
                       "values enlarge it."), -100, 100, {}, false},
    {Kind::Slider, BKvf, QT_TRANSLATE_NOOP("DauberyDialog", "Softness"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Controls how abruptly the art fades to the canvas color"),
     0, 100, {}, false},
    {Kind::Slider, BKda, QT_TRANSLATE_NOOP("DauberyDialog", "Distortion"),
     QT_TRANSLATE_NOOP("DauberyDialog",
                       "Randomly displace the edge of the vignette for a more handmade look"),
     0, 100, {}, false},
    {Kind::Color, BKvc, QT_TRANSLATE_NOOP("DauberyDialog", "Color"),
     QT_TRANSLATE_NOOP("DauberyDialog", "The color of the canvas"), 0, 100, {}, false},
};

// Thickness, Zoom and Texture are the controls the canvas switch greys.
const std::vector<EffectControlRow> kCanvasRows = {
    {Kind::Slider, CVpa, QT_TRANSLATE_NOOP("DauberyDialog", "Thickness"),
     QT_TRANSLATE_NOOP("DauberyDialog",
                       "The strength of the canvas effect on the media and lighting"),
     0, 100, {}, true},
    {Kind::Slider, CVcs, QT_TRANSLATE_NOOP("DauberyDialog", "Zoom"),
     QT_TRANSLATE_NOOP("DauberyDialog", "The size of the canvas pattern"), 0, 100, {}, false},
    {Kind::List, CVpt, QT_TRANSLATE_NOOP("DauberyDialog", "Texture"),
     QT_TRANSLATE_NOOP("DauberyDialog", "The pattern used for the canvas"),
     0, 100, kCanvasTextures, false},
    {Kind::Color, CVct, QT_TRANSLATE_NOOP("DauberyDialog", "Color"),
     QT_TRANSLATE_NOOP("DauberyDialog", "The color of the canvas"), 0, 100, {}, false},
    {Kind::Checkbox, CVpr, QT_TRANSLATE_NOOP("DauberyDialog", "Preserve Transparency"),
     QT_TRANSLATE_NOOP("DauberyDialog",
                       "When selected, the canvas will not overwrite the transparency of the "
                       "layer"), 0, 100, {}, false},
};

// The hidden Debug group.
const std::vector<EffectControlRow> kDebugRows = {
    {Kind::Checkbox, DEc1, QT_TRANSLATE_NOOP("DauberyDialog", "Scribble"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Debug Checkbox1"), 0, 100, {}, false},
    {Kind::Checkbox, DEc2, QT_TRANSLATE_NOOP("DauberyDialog", "Cross Hatch"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Debug Checkbox2"), 0, 100, {}, false},
    {Kind::Checkbox, DEc3, QT_TRANSLATE_NOOP("DauberyDialog", "Tone"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Debug Checkbox2"), 0, 100, {}, false},
    {Kind::Checkbox, DEc4, QT_TRANSLATE_NOOP("DauberyDialog", "Edge"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Debug Checkbox2"), 0, 100, {}, false},
    {Kind::Slider, DEs1, QT_TRANSLATE_NOOP("DauberyDialog", "Debug Slider1"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Debug Slider"), 0, 100, {}, false},
    {Kind::Slider, DEs2, QT_TRANSLATE_NOOP("DauberyDialog", "Debug Slider2"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Debug Slider"), 0, 100, {}, false},
    {Kind::Slider, DEs3, QT_TRANSLATE_NOOP("DauberyDialog", "Debug Slider3"),
     QT_TRANSLATE_NOOP("DauberyDialog", "Debug Slider"), 0, 100, {}, false},
};

// The background panels, in the order they stack in "Background"; comics
// and stylize follow their mode groups.
const int kBackgroundOrder[] = {FiOP, FiIM, FiWA, FiPO, FiPA, FiPS, FiIN, FiCP};

// The mask-effect groups, in the order the mask control receives them.
const int kMaskEffectOrder[] = {FiOP, FiPA, FiIM, FiWA, FiPO, FiPS, FiCP, FiIN, FiCO, FiST};

}  // namespace

// Builds the pane from top to bottom, since the order of the AddControlPanel calls is the order of
// the panels. It has to run once per window: a second run would connect the window's own signals
// again, so that one InPreviewToolSelected would call ActivateLayerTab twice. Each panel comes
// from a qobject_cast, which gives null when the result is not a KWRollUpControl, hence the null
// checks and the fallbacks further down.
void DauberyDialog::BuildControls() {
  // The panel every medium's background controls go into.
  backgroundRollUp = qobject_cast<KWRollUpControl*>(
      AddControlPanel(tr("Background"), QStringLiteral("Background"), true));

  // The style list, framed like a panel body, above the panels.
  auto* styleLayout = new QVBoxLayout;
  // The list may be null. The frame is then still made, around an empty layout, so the code below
  // can use it without a check.
  if (QWidget* styleList = BuildArtisticStyleCombo()) styleLayout->addWidget(styleList);
  QFrame* styleFrame = CreateControlFrame(QStringLiteral("RollUpFrame"), styleLayout);
  // The sum is a double and the cast cuts off its fraction. With a pane width of 300 and a spacing
  // of 10 it is 300 - 3 + 7.5 = 304.5, which gives a fixed width of 304.
  styleFrame->setFixedWidth(static_cast<int>(RightPaneWidth() - 3 + 0.75 * PaneSpacing()));
  if (settingsPane != nullptr) {
    settingsPane->AddTopWidget(styleFrame);
  } else {
    // Without the pane the frame still belongs to the window.
    styleFrame->setParent(this);
    // Qt shows a window's children along with it unless they were hidden explicitly. Without this
    // call the frame, which no layout places here, would appear over the window's other content.
    styleFrame->hide();
  }

  // The background panels, the two mode groups and the seed.
  backgroundControlsByMedium.clear();
  // FiCO and FiST are missing from this order on purpose of layout: their controls are built
  // further down, each after its mode group, so that the mode buttons stand above the controls
  // they belong to. A new medium without a mode group only needs an entry in kBackgroundOrder.
  for (int medium : kBackgroundOrder) BuildBackgroundControls(medium, backgroundRollUp);

  comicsModeGroup =
      new RadioGroupControl(COsm, tr("Comics Mode"), tr("The main mode of the filter"), 2, 1);
  comicsModeGroup->AddButton(COcm, tr("Color"), QString());
  // Qt reads a single ampersand in button text as the mark of a shortcut key, so it is doubled
  // here to appear as "Black & White".
  comicsModeGroup->AddButton(CObm, tr("Black && White"), QString());
  AddControlToPanel(comicsModeGroup, backgroundRollUp, true);
  BuildBackgroundControls(FiCO, backgroundRollUp);

  stylizeModeGroup = new RadioGroupControl(STsm, tr("Stylize Mode"),
                                           tr("The main mode of the filter"), 1, 2);
  stylizeModeGroup->AddButton(STcm, tr("Colored Illustration"), QString());
  stylizeModeGroup->AddButton(STla, tr("Line Art"), QString());
  AddControlToPanel(stylizeModeGroup, backgroundRollUp, true);
  BuildBackgroundControls(FiST, backgroundRollUp);

  // The seed belongs to no single medium. It is added after the last background controls and so
  // ends up at the bottom of the panel.
  AddControlToPanel(new RandomSeedControl(RndS), backgroundRollUp, true);

  // One mask-effect group per medium.
  maskEffectGroupsByMedium.clear();
  QList<PresetGroupbox*> maskEffectGroups;
  for (int medium : kMaskEffectOrder) {
    // A medium without a group is skipped, so the list can be shorter than kMaskEffectOrder and a
    // position in it does not identify a medium. If the second of the ten entries gave null, the
    // third medium's group would sit at index 1.
    if (PresetGroupbox* group = BuildMaskEffectGroup(medium)) maskEffectGroups << group;
  }

  // The mask painting control lays the groups out itself.
  maskPaintControl =
      new InPreviewPaintControl(PBco, {PBm1, PBm2, PBm3}, this, &maskEffectGroupsByMedium);
  maskPaintControl->setMaximumWidth(RightPaneInnerWidth());
  // The list gives the control the groups in their order. The constructor was also given the
  // address of maskEffectGroupsByMedium, not a copy, so the control sees later changes to that map
  // and the map has to stay alive as long as the control uses it.
  maskPaintControl->SetEffectGroups(maskEffectGroups);

  // "Detail Masking", closed unless the user left it open.
  maskingRollUp = qobject_cast<KWRollUpControl*>(
      AddControlPanel(tr("Detail Masking"), QStringLiteral("Detail Masking"), false));
  if (maskingRollUp != nullptr) {
    maskingRollUp->SetIndicatorPixmap(
        QIcon(QStringLiteral(":/icons/green-dot-20x20")).pixmap(QSize(20, 20)));
  }

  // Masks, the pointer over the preview and the panel's toggles.
  connect(maskPaintControl, &InPreviewPaintControl::MasksAddedOrRemoved, this,
          &DauberyDialog::UpdateMaskIndicators);
  // Without a preview view there is nothing to report the pointer, and the mask control simply
  // gets no enter or leave calls from here.
  if (previewView != nullptr) {
    connect(previewView, &PreviewView::previewLeft, maskPaintControl,
            &InPreviewPaintControl::cursorLeftEvent);
    connect(previewView, &PreviewView::previewEntered, maskPaintControl,
            &InPreviewPaintControl::cursorEnterEvent);
  }
  // This covers later toggles only. The state the panel starts in is applied by the direct call to
  // LayersVisibilityToggled further down.
  if (maskingRollUp != nullptr) {
    connect(maskingRollUp, &KWRollUpControl::VisibilityToggled, this,
            &DauberyDialog::LayersVisibilityToggled);
  }

  // The automatic-opening check box is made and wired, but no panel
  // shows it.
  activateLayerCheckbox = new CheckboxControl(
      BEla, tr("Show controls when masking"),
      tr("This section will automatically open when brushing the mask or when the mask tool is "
         "selected"));
  // No layout takes this check box, so the window has to be made its parent: that gives it an
  // owner that deletes it. The hide() that follows keeps it from showing up with the window.
  activateLayerCheckbox->setParent(this);
  activateLayerCheckbox->hide();
  activateLayerCheckbox->setMinimumWidth(RightPaneInnerWidth());
  // The flag is set here, before the signals are wired, and the emit below copies it into the
  // check box. Automatic opening therefore starts switched on whenever the controls are built.
  activateLayerTab = true;
  connect(this, &DauberyDialog::SetActivateLayerCheckbox, activateLayerCheckbox,
          &CheckboxControl::SetValueWithKey);
  // The way back: a change of the check box reaches SetActivateLayer, while
  // SetActivateLayerCheckbox carries the window's value to the box. Both directions use the key
  // BEla.
  connect(activateLayerCheckbox, &CheckboxControl::ValueChanged, this,
          &DauberyDialog::SetActivateLayer);
  // This has to come after the connections above, because a Qt signal reaches only the slots
  // connected at the moment it is emitted. Emitted earlier, the value would never arrive at the
  // check box.
  emit SetActivateLayerCheckbox(BEla, activateLayerTab);

  // Choosing the mask tool or brushing opens the panel; a stroke stops
  // the running render.
  connect(this, &FilterWindow::InPreviewToolSelected, this, &DauberyDialog::ActivateLayerTab);
  connect(maskPaintControl, &InPreviewPaintControl::SwitchToLayerTab, this,
          &DauberyDialog::ActivateLayerTab);
  connect(maskPaintControl, &InPreviewPaintControl::CancelRender, this,
          &DauberyDialog::RenderWait);

  // The control in its panel and its item in the preview.
  AddInPreviewControl(maskPaintControl, maskingRollUp);
  // The item may go with the scene first; it tells the control when it does.
  if (previewScene != nullptr && maskPaintControl->GraphicsItem() != nullptr)
    previewScene->addItem(maskPaintControl->GraphicsItem());
  connect(maskPaintControl, &InPreviewPaintControl::SwitchToInpreviewControl, this,
          &DauberyDialog::setInPreviewTool);

  // The starting tool follows the panel's saved state.
  const bool maskingOpen = maskingRollUp != nullptr && maskingRollUp->SavedOpenState();
  // With no masking panel maskingOpen is false, so the window starts with the hand tool. The mask
  // control's connections and its preview item are set up before this point, so a tool chosen here
  // finds them in place.
  if (maskingOpen) {
    setInPreviewTool();
  } else {
    setHandDrag();
  }
  // Called directly with the saved state, so that the start goes through the same slot as a later
  // toggle. The panel pointer can be null here, always together with false, and the slot has to
  // accept that pair.
  LayersVisibilityToggled(maskingOpen, maskingRollUp);

  // "Colors" with the Colors and Tone groups and the hidden Debug
  // group.
  colorsRollUp = qobject_cast<KWRollUpControl*>(
      AddControlPanel(tr("Colors"), QStringLiteral("Colors"), true));
  // The panel may be null: BuildColorPanels passes it on to PlacePresetGroup, which then keeps the
  // groups hidden in the window.
  BuildColorPanels(colorsRollUp);

  debugGroup = AddGroupBox(tr("Debug"), colorsRollUp);
  for (const EffectControlRow& row : kDebugRows)
    AddControlToWidget(MakeEffectControl(row), debugGroup, true);
  // Its keys still get controls, so the debug values reach the window.
  debugGroup->hide();

  // "Lighting": the Lighting and Vignette groups.
  auto* lightingRollUp = qobject_cast<KWRollUpControl*>(
      AddControlPanel(tr("Lighting"), QStringLiteral("Lighting"), true));

  lightingPresetGroup = new PresetGroupbox(PRli, kLightingDisclosure, this, tr("Lighting"),
                                           tr("Select the preset for the lighting"),
                                           QStringLiteral("Lighting"), true, false);
  PlacePresetGroup(lightingPresetGroup, lightingRollUp);
  // The order of the three additions is the order on screen: the two sliders first, then the row
  // of dials, then the highlight colour.
  AddPresetGroupRows(kLightingSliders, lightingPresetGroup, true);
  // Direction and Angle side by side, added to the group as one row.
  auto* lightDirectionRow = new QHBoxLayout;
  lightDirectionRow->setContentsMargins(0, 0, 0, 0);
  for (const EffectControlRow& row : kLightingDials) {
    ParameterControl* dial = MakeEffectControl(row);
    // The dials do not pass through AddPresetGroupControl, so they have to be registered by hand.
    // They also skip the minimum width set there, which is meant for a control that has a whole
    // row to itself, not for two sharing one.
    RegisterControl(dial, true);
    // The layout is not yet installed in a widget, so adding a dial to it does not give the dial a
    // parent. That happens when the layout is put into one.
    lightDirectionRow->addWidget(dial);
  }
  // The single flag covers both dials, so they cannot be shown separately when the group is
  // closed. It matches the false in their rows.
  lightingPresetGroup->AddControlLayout(lightDirectionRow, false);
  AddPresetGroupRows(kLightingColor, lightingPresetGroup, true);

  vignettePresetGroup = new PresetGroupbox(PRvi, kVignetteDisclosure, this, tr("Vignette"),
                                           tr("Select the preset for the vignette"),
                                           QStringLiteral("Vignette"), true, false);
  // The same panel as the Lighting group, so Vignette stands below it and both open and close with
  // "Lighting", while each keeps its own disclosure key.
  PlacePresetGroup(vignettePresetGroup, lightingRollUp);
  AddPresetGroupRows(kVignetteRows, vignettePresetGroup, true);

  // "Canvas" and its untitled group.
  canvasRollUp = qobject_cast<KWRollUpControl*>(
      AddControlPanel(tr("Canvas"), QStringLiteral("Canvas"), true));
  canvasPresetGroup = new PresetGroupbox(PRca, kCanvasDisclosure, this, QString(),
                                         tr("Select the preset for the paper type"),
                                         QStringLiteral("Canvas"), true, false);
  PlacePresetGroup(canvasPresetGroup, canvasRollUp);
  // The returned list follows kCanvasRows entry by entry, which the fixed positions below depend
  // on.
  const QList<ParameterControl*> canvas =
      AddPresetGroupRows(kCanvasRows, canvasPresetGroup, true);
  // Positions 0, 1 and 2 are Thickness, Zoom and Texture in kCanvasRows. A row inserted before
  // Texture would shift them, and the canvas switch would then act on the wrong controls. Color
  // and Preserve Transparency, at 3 and 4, are left out, so the switch does not grey them.
  ParameterControl* thickness = canvas.at(0);
  ParameterControl* zoom = canvas.at(1);
  ParameterControl* texture = canvas.at(2);
  canvasControls.clear();
  canvasControls << texture << thickness << zoom << texture;

  // The canvas switch in the panel's title bar.
  auto* canvasSwitch = new QToolButton;
  canvasSwitch->setObjectName(QStringLiteral("RollUpOnOffButton"));
  canvasSwitch->setCheckable(true);
  // Set before toggled is connected below. The other way round, a stored state of "on" would
  // change the fresh button and call ClickedDisableCanvasBool as if the user had pressed it.
  canvasSwitch->setChecked(CanvasEnabled());
  canvasSwitch->setContentsMargins(0, 0, 0, 0);
  canvasSwitch->setToolTip(
      tr("Completely disable the canvas from all settings (can be re-enabled later)"));
  QIcon switchIcon;
  // The On and Off pictures follow the button's checked state, and the Active ones are for the
  // pointer resting on it. Qt picks among the four by itself, so no code has to swap icons when
  // the switch is toggled.
  switchIcon.addFile(QStringLiteral(":/icons/switched-on.png"), QSize(), QIcon::Normal, QIcon::On);
  switchIcon.addFile(QStringLiteral(":/icons/switched-on-hover.png"), QSize(), QIcon::Active,
                     QIcon::On);
  switchIcon.addFile(QStringLiteral(":/icons/switched-off.png"), QSize(), QIcon::Normal,
                     QIcon::Off);
  switchIcon.addFile(QStringLiteral(":/icons/switched-off-hover.png"), QSize(), QIcon::Active,
                     QIcon::Off);
  canvasSwitch->setIcon(switchIcon);
  // The slot receives the checked state, and checked stands for an enabled canvas, as the
  // CanvasEnabled() call above shows. Its argument is therefore true when the canvas is switched
  // on, despite the word "Disable" in its name.
  connect(canvasSwitch, &QToolButton::toggled, this, &DauberyDialog::ClickedDisableCanvasBool);
  if (canvasRollUp != nullptr) {
    canvasRollUp->AddTitleWidget(canvasSwitch);
  } else {
    // With no title bar to hold it, the switch is owned by the window and hidden, while its
    // connection stays in place.
    canvasSwitch->setParent(this);
    canvasSwitch->hide();
  }

  // The canvas controls start in the stored canvas state.
  UpdateCanvasControls();
  // Set last, when all the controls above exist. The slots and updates that run during the build,
  // such as LayersVisibilityToggled and UpdateCanvasControls, run before this assignment.
  controlsBuilt = true;
}

// Puts two alternative groups into one panel, Colors first and Tone below it. Both are untitled,
// and nothing here chooses between them. They differ in preset key, PRco and PRto, so each keeps
// its own preset choice.
void DauberyDialog::BuildColorPanels(KWRollUpControl* rollUp) {
  colorsPresetGroup = new PresetGroupbox(PRco, kColorsDisclosure, this, QString(),
                                         tr("Select the preset for the image colors"),
                                         QStringLiteral("Colors"), true, false);
  PlacePresetGroup(colorsPresetGroup, rollUp);
  // Registered beside Tone's: both groups have a Brightness and a Contrast.
  AddPresetGroupRows(kColorsRows, colorsPresetGroup, false);

  // The same disclosure key as Colors: the two share one saved open state.
  tonePresetGroup = new PresetGroupbox(PRto, kColorsDisclosure, this, QString(),
                                       tr("Select the preset for the image tone"),
                                       QStringLiteral("Tone"), true, false);
  PlacePresetGroup(tonePresetGroup, rollUp);
  // Also passed as not unique. CObb and COcb are already registered for the Colors sliders, and
  // Tone's pair has to be kept next to them for a value of either key to reach both sliders.
  AddPresetGroupRows(kToneRows, tonePresetGroup, false);
}

// Ties a group to the window in both directions: changed parameters go in through SetValueWithKey,
// and the user's choice comes out through ValueChanged. Call it once per group, since Qt keeps
// repeated connections and would then run each slot twice for one signal. PlacePresetGroup already
// makes this call for the groups it places.
void DauberyDialog::ConnectPresetGroup(PresetGroupbox* group) {
  connect(this, &FilterWindow::CurrentParametersChanged, group, &PresetGroupbox::SetValueWithKey);
  connect(group, &PresetGroupbox::ValueChanged, this, &FilterWindow::OnUIParameterChanged);
  // Without a filter instance this one connection is left out: the group still exchanges values
  // with the window but does not verify its preset when a setting is loaded.
  if (GeneralFilter* filter = GeneralFilter::Instance()) {
    connect(filter, &GeneralFilter::newSettingLoaded, group, &PresetGroupbox::VerifyPreset);
  }
  // This holds for each group that is placed, including Lighting, Vignette and Canvas, so the slot
  // is not called for background groups alone, whatever its name suggests.
  connect(group, &PresetGroupbox::disclosureClicked, this,
          &DauberyDialog::UpdateBackgroundDisclosureStates);
  connect(group, &PresetGroupbox::AddUndoStep, this, &FilterWindow::AddStepToUndoStack);
}

// Registers a control with the window and adds it to the group, then returns the same pointer so
// that the caller can collect it. Both steps are needed: registration ties the control to the
// window, and the group gives it its place on screen. Pass unique as false when another control
// has the same key.
ParameterControl* DauberyDialog::AddPresetGroupControl(ParameterControl* control,
                                                       PresetGroupbox* group,
                                                       bool shownWhenClosed,
                                                       bool setMinimumWidth, bool unique) {
  if (setMinimumWidth) control->setMinimumWidth(RightPaneMinimumWidth());
  RegisterControl(control, unique);
  group->AddControl(control, shownWhenClosed, true);
  return control;
}

// Makes one control per row and returns them in the order of the rows, so index i in the result
// belongs to rows[i]; an empty table gives an empty list. BuildControls relies on this when it
// takes the canvas controls by position. The unique flag applies to the whole table, so one shared
// key means passing false for all of its rows.
QList<ParameterControl*> DauberyDialog::AddPresetGroupRows(
    const std::vector<EffectControlRow>& rows, PresetGroupbox* group, bool unique) {
  QList<ParameterControl*> controls;
  for (const EffectControlRow& row : rows) {
    controls << AddPresetGroupControl(MakeEffectControl(row), group, row.shownWhenClosed, true,
                                      unique);
  }
  return controls;
}

// Connects the group before placing it, so a group is wired even when there is no panel to hold
// it. Callers add the rows afterwards.
void DauberyDialog::PlacePresetGroup(PresetGroupbox* group, KWRollUpControl* rollUp) {
  ConnectPresetGroup(group);
  // The minimum and the maximum are the same, which fixes the width: with an inner width of 280
  // the group stays at 280 whatever its rows ask for. The height remains free, so the group can
  // grow and shrink as it is opened and closed.
  group->setMinimumWidth(RightPaneInnerWidth());
  group->setMaximumWidth(RightPaneInnerWidth());
  if (rollUp != nullptr) {
    rollUp->AddWidget(group);
  } else {
    // Without a panel the group still belongs to the window and its controls can still be
    // registered. The explicit hide() keeps it from appearing when the window is shown.
    group->setParent(this);
    group->hide();
  }
}
