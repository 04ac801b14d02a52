// The background roll-up's medium panels: one table of controls per medium,
// and for stylize the framed "Pen" preset group. Only the current medium's
// widgets are shown; the medium switch reads backgroundControlsByMedium.
#include "ui/window/effect/daubery_dialog.h"

#include <algorithm>
#include <vector>

#include "params/four_char_code.h"
#include "ui/controls/parameter_control.h"
#include "ui/controls/roll_up_control.h"
#include "ui/presets/preset_groupbox.h"
#include "ui/window/effect/effect_control_rows.h"

using namespace Code;

namespace {

// The kind opens each row. Sliders and dials mostly stop after the tooltip and leave the range to
// the row type's defaults; lists must write 0, 0 to reach the choices that follow.
constexpr auto kSlider = EffectControlKind::Slider;
constexpr auto kList = EffectControlKind::List;
// For the background's absolute stroke direction, key PIsd. The mask-effect groups set an offset
// from it instead and use the quarter dial.
constexpr auto kDial = EffectControlKind::Dial;
constexpr auto kColor = EffectControlKind::Color;

// Keys the pen group's saved open state.
constexpr int kPenDisclosure = FourCC("DSpe");

// One medium's code with its background rows. BuildBackgroundControls searches by code and takes
// the first match, so the position of a panel has no effect on which one is found. FiST is the
// only medium whose panel is not its complete set of controls: its pen controls are in
// PenGroupRows.
struct MediumPanel {
  int medium;
  // The rows are added to the roll-up in this order. Fields left out at the end take the row
  // type's defaults, and since initialization is positional, a later field can be set only by
  // writing those before it.
  std::vector<EffectControlRow> rows;
};

// Tooltips several media share, word for word.
constexpr const char* kBrushSizeTip = QT_TRANSLATE_NOOP(
    "DauberyDialog", "Size of features in the rendering.  Smaller gives more detailed results.");
// Seven panels use this on PTet. FiIN and FiCO give the same key another label and tooltip, and
// FiST has no such row.
constexpr const char* kPhotorealismTip = QT_TRANSLATE_NOOP(
    "DauberyDialog", "Higher values make the art look more like the original photo");
// Shared by FiOP, FiIM, FiWA and FiPO. FiPA, FiPS and FiIN describe their own strokes in the row,
// and FiCP offers no stroke length.
constexpr const char* kBrushStrokeLengthTip =
    QT_TRANSLATE_NOOP("DauberyDialog", "The average length of the brush strokes");
// Here all six panels with color variation share one text, FiCP included, whereas the mask-effect
// rows give FiCP a separate one.
constexpr const char* kColorVariationTip =
    QT_TRANSLATE_NOOP("DauberyDialog", "Randomly alter the colors for a more painterly look");
// Serves the three brush lists of FiOP, FiIM and FiWA. FiPA uses the same key, PTbp, but labels it
// Pastel Type with a tooltip of its own.
constexpr const char* kBrushStyleTip =
    QT_TRANSLATE_NOOP("DauberyDialog", "The style of the brush pattern");
// Only FiWA and FiPO share this. The pencil media have kPencilCoverageTip, and FiPA's text is
// written in its row.
constexpr const char* kPaintCoverageTip =
    QT_TRANSLATE_NOOP("DauberyDialog",
                      "The amount the painting covers the canvas. When coverage is high, more "
                      "brush strokes are placed on edges.");
// The background value also sets the size of the features, which the mask-effect text for the
// pencils does not claim; keep the two wordings apart.
constexpr const char* kPencilWidthTip = QT_TRANSLATE_NOOP(
    "DauberyDialog",
    "Controls the width of the pencil and the size of the features in the rendering");
constexpr const char* kStrokeBendTip = QT_TRANSLATE_NOOP(
    "DauberyDialog", "Low values keep strokes straight.  High values let them wander.");
// Goes with PTco in both pencil panels, the key that means Tone for FiIN and Paint Thickness for
// FiIM.
constexpr const char* kPencilCoverageTip =
    QT_TRANSLATE_NOOP("DauberyDialog", "Increase the density of the pencil strokes");
constexpr const char* kPressureTip =
    QT_TRANSLATE_NOOP("DauberyDialog", "Higher values create darker strokes and higher contrast");
// For the two pencil panels only; FiIN has the same dial and label but speaks of pen strokes.
constexpr const char* kPencilDirectionTip =
    QT_TRANSLATE_NOOP("DauberyDialog", "The direction of most of the pencil strokes");
// For FiCO and FiST, the two media whose PTbs slider is labelled Feature Size and not after a
// brush, pencil or pen.
constexpr const char* kFeatureSizeTip = QT_TRANSLATE_NOOP(
    "DauberyDialog", "Controls the size of features, halftone dots and shading pattern");
// Belongs to the STcl sliders of FiCO and FiST, which are the only rows in these panels with a
// range of their own, 3 to 12. The mask-effect groups have no counterpart, so a mask area cannot
// change it.
constexpr const char* kPosterizationTip = QT_TRANSLATE_NOOP(
    "DauberyDialog",
    "The amount of color reduction in the image. Low values result in less colors.");

// These labels are untranslated source text, like the tooltips above. A label names what the user
// sees and not a key, so check the row before assuming which parameter it edits.
constexpr const char* kBrushSize = QT_TRANSLATE_NOOP("DauberyDialog", "Brush Size");
constexpr const char* kPhotorealism = QT_TRANSLATE_NOOP("DauberyDialog", "Photorealism");
// Edits PTth for FiOP and FiPO but PTco for FiIM. FiPO shows both keys, PTco as Coverage and PTth
// as this.
constexpr const char* kPaintThickness = QT_TRANSLATE_NOOP("DauberyDialog", "Paint Thickness");
constexpr const char* kStrokeLength = QT_TRANSLATE_NOOP("DauberyDialog", "Stroke Length");
constexpr const char* kColorVariation = QT_TRANSLATE_NOOP("DauberyDialog", "Color Variation");
// On PTco for FiWA, FiPO and both pencil media, but on PTth for FiPA, where the amount of paint
// has no slider of its own.
constexpr const char* kCoverage = QT_TRANSLATE_NOOP("DauberyDialog", "Coverage");
constexpr const char* kPencilWidth = QT_TRANSLATE_NOOP("DauberyDialog", "Pencil Width");
constexpr const char* kStrokeBend = QT_TRANSLATE_NOOP("DauberyDialog", "Stroke Bend");
// The third label for PTth, next to Paint Thickness and Coverage; FiCO adds a fourth, Halftoning.
constexpr const char* kPressure = QT_TRANSLATE_NOOP("DauberyDialog", "Pressure");
constexpr const char* kStrokeDirection = QT_TRANSLATE_NOOP("DauberyDialog", "Stroke Direction");
constexpr const char* kFeatureSize = QT_TRANSLATE_NOOP("DauberyDialog", "Feature Size");
constexpr const char* kPosterization = QT_TRANSLATE_NOOP("DauberyDialog", "Posterization");
// FiIN and FiCO put this on PTbp with different lists, so the same stored key selects from another
// set of patterns in each.
constexpr const char* kShadingPattern = QT_TRANSLATE_NOOP("DauberyDialog", "Shading Pattern");

// Screen order; built on first use, after the shared lists exist.
const std::vector<MediumPanel>& BackgroundPanels() {
  static const std::vector<MediumPanel> panels = {
      {FiOP,
       {
           {kSlider, PTbs, kBrushSize, kBrushSizeTip},
           {kSlider, PTet, kPhotorealism, kPhotorealismTip},
           {kSlider, PTth, kPaintThickness,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The density of the paint. Lower values create a softer look with "
                              "less highlights.")},
           {kSlider, PTma, kStrokeLength, kBrushStrokeLengthTip},
           {kSlider, COcv, kColorVariation, kColorVariationTip},
           {kList, PTbp, QT_TRANSLATE_NOOP("DauberyDialog", "Brush Style"), kBrushStyleTip, 0, 0,
            EffectLists::OilPaintBrushStyles()},
       }},
      {FiIM,
       {
           {kSlider, PTbs, kBrushSize, kBrushSizeTip},
           {kSlider, PTet, kPhotorealism, kPhotorealismTip},
           {kSlider, PTsc, QT_TRANSLATE_NOOP("DauberyDialog", "Stroke Curvature"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The amount the strokes bend. A low value yields straight "
                              "(unbending) strokes.")},
           {kSlider, PTma, kStrokeLength, kBrushStrokeLengthTip},
           {kSlider, PTco, kPaintThickness,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The amount and thickness of the paint. Lower values create a "
                              "softer look with less highlights.")},
           {kSlider, COcv, kColorVariation, kColorVariationTip},
           {kList, PTbp, QT_TRANSLATE_NOOP("DauberyDialog", "Brush Style"), kBrushStyleTip, 0, 0,
            EffectLists::ImpastoBrushStyles()},
       }},
      {FiWA,
       {
           {kSlider, PTbs, kBrushSize, kBrushSizeTip},
           {kSlider, PTet, kPhotorealism, kPhotorealismTip},
           {kSlider, PTco, kCoverage, kPaintCoverageTip},
           {kSlider, PTma, kStrokeLength, kBrushStrokeLengthTip},
           {kSlider, COcv, kColorVariation, kColorVariationTip},
           {kList, PTbp, QT_TRANSLATE_NOOP("DauberyDialog", "Brush Style"), kBrushStyleTip, 0, 0,
            EffectLists::WatercolorBrushStyles()},
       }},
      {FiPO,
       {
           {kSlider, PTbs, kBrushSize, kBrushSizeTip},
           {kSlider, PTet, kPhotorealism, kPhotorealismTip},
           {kSlider, PTco, kCoverage, kPaintCoverageTip},
           {kSlider, PTth, kPaintThickness,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The density of the paint. Lower values create a softer look")},
           {kSlider, PTma, kStrokeLength, kBrushStrokeLengthTip},
           {kSlider, COcv, kColorVariation, kColorVariationTip},
       }},
      {FiPA,
       {
           {kSlider, PTbs, kBrushSize, kBrushSizeTip},
           {kSlider, PTet, kPhotorealism, kPhotorealismTip},
           {kSlider, PTth, kCoverage,
            QT_TRANSLATE_NOOP("DauberyDialog", "The amount the drawing covers the canvas")},
           {kSlider, PTma, kStrokeLength,
            QT_TRANSLATE_NOOP("DauberyDialog", "The average length of the drawing strokes")},
           {kSlider, COcv, kColorVariation, kColorVariationTip},
           {kList, PTbp, QT_TRANSLATE_NOOP("DauberyDialog", "Pastel Type"),
            QT_TRANSLATE_NOOP("DauberyDialog", "The type of pastel used for drawing strokes"), 0,
            0, EffectLists::PastelTypes()},
       }},
      {FiPS,
       {
           {kSlider, PTbs, kPencilWidth, kPencilWidthTip},
           {kSlider, PTet, kPhotorealism, kPhotorealismTip},
           {kSlider, PTsc, kStrokeBend, kStrokeBendTip},
           {kSlider, PTco, kCoverage, kPencilCoverageTip},
           {kSlider, PTth, kPressure, kPressureTip},
           {kSlider, PTma, kStrokeLength,
            QT_TRANSLATE_NOOP("DauberyDialog", "The average length of the pencil strokes")},
           {kList, PTbp, QT_TRANSLATE_NOOP("DauberyDialog", "Pencil Type"),
            QT_TRANSLATE_NOOP("DauberyDialog", "The type of pencil"), 0, 0,
            EffectLists::PencilTypes()},
           {kDial, PIsd, kStrokeDirection, kPencilDirectionTip},
       }},
      {FiIN,
       {
           {kSlider, PTbs, QT_TRANSLATE_NOOP("DauberyDialog", "Pen Width"),
            QT_TRANSLATE_NOOP(
                "DauberyDialog",
                "Controls the width of the pen and the size of the features in the rendering")},
           {kSlider, PTco, QT_TRANSLATE_NOOP("DauberyDialog", "Tone"),
            QT_TRANSLATE_NOOP(
                "DauberyDialog",
                "The tone (brightness) boundary between light and dark regions in the image")},
           {kSlider, PTet, QT_TRANSLATE_NOOP("DauberyDialog", "Edge Detail"),
            QT_TRANSLATE_NOOP("DauberyDialog", "Increase the darkening around edges")},
           {kSlider, PTma, kStrokeLength,
            QT_TRANSLATE_NOOP("DauberyDialog", "The average length of the pen strokes")},
           {kList, PTbp, kShadingPattern,
            QT_TRANSLATE_NOOP("DauberyDialog", "The type of drawing pattern"), 0, 0,
            EffectLists::InkShadingPatterns()},
           {kDial, PIsd, kStrokeDirection,
            QT_TRANSLATE_NOOP("DauberyDialog", "The direction of most of the pen strokes")},
       }},
      {FiCP,
       {
           {kSlider, PTbs, kPencilWidth, kPencilWidthTip},
           {kSlider, PTet, kPhotorealism, kPhotorealismTip},
           {kSlider, PTsc, kStrokeBend, kStrokeBendTip},
           {kSlider, PTco, kCoverage, kPencilCoverageTip},
           {kSlider, PTth, kPressure, kPressureTip},
           {kSlider, COcv, kColorVariation, kColorVariationTip},
           {kDial, PIsd, kStrokeDirection, kPencilDirectionTip},
       }},
      {FiCO,
       {
           {kSlider, PTbs, kFeatureSize, kFeatureSizeTip},
           {kSlider, PTet, QT_TRANSLATE_NOOP("DauberyDialog", "Edge Strength"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "Increases the number and thickness of the black outlines")},
           {kSlider, PTth, QT_TRANSLATE_NOOP("DauberyDialog", "Halftoning"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The opacity of the halftone dots in color mode, the thresold for "
                              "the halftoning in black and white mode")},
           {kSlider, STtr, QT_TRANSLATE_NOOP("DauberyDialog", "Shading"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The range of dark tones affected by shading. Higher values allow "
                              "the shading in more regions.")},
           {kSlider, COss, QT_TRANSLATE_NOOP("DauberyDialog", "Shading Scale"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The size of the pattern used in the shadows and dark regions")},
           {kSlider, STcl, kPosterization, kPosterizationTip, 3, 12},
           {kList, PTbp, kShadingPattern,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "Pattern used to shade the shadows and dark regions of the image"),
            0, 0, EffectLists::ComicsShadingPatterns()},
       }},
      {FiST,
       {
           {kSlider, PTbs, kFeatureSize, kFeatureSizeTip},
           {kSlider, STtr, QT_TRANSLATE_NOOP("DauberyDialog", "Shadow Threshold"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "Higher values increase the area covered by shadows")},
           {kSlider, STcl, kPosterization, kPosterizationTip, 3, 12},
       }},
  };
  // The reference stays valid until the program ends, so the panel found in it can be walked
  // without a copy.
  return panels;
}

// Inside the stylize "Pen" group; only the number of lines stays when the
// group is closed.
const std::vector<EffectControlRow>& PenGroupRows() {
  // The first row writes out 0, 100 and the empty choices only to reach its last field, the flag
  // that keeps it visible. The others omit the flag and so take its default.
  static const std::vector<EffectControlRow> rows = {
      {kSlider, STnl, QT_TRANSLATE_NOOP("DauberyDialog", "Number of Lines"),
       QT_TRANSLATE_NOOP("DauberyDialog", "Higher values cover more edges with lines"), 0, 100,
       {}, true},
      {kSlider, STpw, QT_TRANSLATE_NOOP("DauberyDialog", "Pen Width"),
       QT_TRANSLATE_NOOP("DauberyDialog",
                         "The width of the pen relative to the choice of feature size")},
      {kColor, STec, QT_TRANSLATE_NOOP("DauberyDialog", "Pen Color"),
       QT_TRANSLATE_NOOP("DauberyDialog", "The color of the pen lines and shading")},
      {kList, PTst, QT_TRANSLATE_NOOP("DauberyDialog", "Pen Style"),
       QT_TRANSLATE_NOOP("DauberyDialog", "Stylistic manner in which the pen strokes are drawn"),
       0, 0, EffectLists::PenStyles()},
      {kSlider, STss, QT_TRANSLATE_NOOP("DauberyDialog", "Pen Style Effect"),
       QT_TRANSLATE_NOOP("DauberyDialog", "The influence of the pen style on the lines")},
      {kSlider, STpa, QT_TRANSLATE_NOOP("DauberyDialog", "Line Flexibility"),
       QT_TRANSLATE_NOOP("DauberyDialog",
                         "The ability of the pen strokes to hug the edges. Low values produce "
                         "straighter, more stylized lines.")},
  };
  return rows;
}

}  // namespace

// Builds one medium's controls into the roll-up and files each under the medium's code, the index
// by which the medium switch finds what to show or hide. For FiST it then adds the framed pen
// group. There is no check for an earlier call: calling it twice for a medium would add and file a
// second set, so call it once per medium.
void DauberyDialog::BuildBackgroundControls(int mediumCode, KWRollUpControl* rollUp) {
  const std::vector<MediumPanel>& panels = BackgroundPanels();
  const auto panel = std::find_if(panels.begin(), panels.end(), [mediumCode](const MediumPanel& p) {
    return p.medium == mediumCode;
  });
  // An unknown code adds nothing. The test also comes before the pen group, so FiST needs its
  // entry in the table for that group to be built at all.
  if (panel == panels.end()) return;

  // Each medium has its own control of a shared key; all of them are
  // registered for it and receive its values.
  for (const EffectControlRow& row : panel->rows) {
    // AddControlToPanel places the control in the roll-up and hands it back, so the same pointer
    // can be filed below.
    ParameterControl* control = AddControlToPanel(MakeEffectControl(row), rollUp, false);
    // A QMultiMap keeps every entry under the one code: FiOP ends up with six. Qt returns values
    // of equal keys newest first, so do not take that sequence for the screen order.
    backgroundControlsByMedium.insert(mediumCode, control);
  }
  // The other media are complete once their rows are in.
  if (mediumCode != FiST) return;

  stylizePenGroup = new PresetGroupbox(BEpe, kPenDisclosure, this, tr("Pen"),
                                       tr("Select the preset for the pen layer"),
                                       QStringLiteral("Stylize-Pen"), true, false);
  // Connects the box before its rows go in, so the wiring exists when AddPresetGroupRows starts
  // adding controls.
  ConnectPresetGroup(stylizePenGroup);
  // The rows are made and registered here; the returned list is not needed, as the group is shown
  // and hidden as a whole.
  AddPresetGroupRows(PenGroupRows(), stylizePenGroup, true);
  // Limits the framed box to the inner width of the pane, as is done for the mask-effect groups.
  stylizePenGroup->setMaximumWidth(RightPaneInnerWidth());
  // Wired as a preset group, not registered: its controls are.
  rollUp->AddWidget(stylizePenGroup);
  // One entry stands for the whole frame with its six controls, so FiST has four entries: three
  // sliders and this group. The pen controls must not be filed singly as well, or the switch would
  // override the visibility that the closed group gives them.
  backgroundControlsByMedium.insert(FiST, stylizePenGroup);
}
