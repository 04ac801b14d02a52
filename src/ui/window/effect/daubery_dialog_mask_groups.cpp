// The mask-effect groups: per medium, a preset box of the controls that one
// mask area's own stroke settings offer. They edit the area's keys, never
// the background's, so the window does not register them; the mask
// painting control wires them to the current area.
#include "ui/window/effect/daubery_dialog.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "filter/general_filter.h"
#include "params/four_char_code.h"
#include "ui/controls/parameter_control.h"
#include "ui/presets/preset_groupbox.h"
#include "ui/window/effect/effect_control_rows.h"

using namespace Code;

namespace {

// The kind opens each row and goes with the fields after it. In this table a slider has the range
// kLow to kHigh, a list has 0, 0 as its range and then its choices, and an offset dial has 0 to 90
// and an empty set of choices.
constexpr auto kSlider = EffectControlKind::Slider;
constexpr auto kList = EffectControlKind::List;
// The dial rows set an area's stroke direction relative to the background strokes, so they use the
// quarter kind with the range 0 to 90. The background's own Stroke Direction rows use the Dial
// kind and give no range.
constexpr auto kOffsetDial = EffectControlKind::QuarterDial;

// A mask area's sliders move the background value either way.
constexpr int kLow = -100;
// Every slider row in this table takes kLow and kHigh, so the range is symmetric about 0: an area
// can go as far below the midpoint as above it. The background sliders have other ranges,
// Posterization 3 to 12 for example, so the limits cannot be shared between the two tables.
constexpr int kHigh = 100;
constexpr bool kShown = true;  // stays visible while the group is closed
// A hidden row is still built and added to its group like the others; only the flag passed to
// AddControl differs. Each row in this table spells the flag out as its last field.
constexpr bool kHidden = false;

// Keys the groups' saved open state.
constexpr int kMaskEffectDisclosure = FourCC("DSse");

// One medium's code with the rows of its group. The lookup goes by code and not by position, so
// panels can be reordered freely, but it stops at the first match: a second entry for the same
// medium would never be reached.
struct MaskPanel {
  int medium;
  // Controls are added to the group in this order. A key occurs once within a panel but recurs
  // across panels with another meaning: BEbt is Paint Thickness for FiOP, Coverage for FiPA,
  // Pressure for FiPS, Shading Scale for FiCO and Pen Style Effect for FiST. Read a key's value
  // only together with its medium.
  std::vector<EffectControlRow> rows;
};

// QT_TRANSLATE_NOOP only marks the text for extraction and yields the English source unchanged,
// which is why it can initialize a constant. Translation happens later, by looking up this exact
// text in the context "DauberyDialog"; changing either one detaches the existing translations.
constexpr const char* kBrushSize = QT_TRANSLATE_NOOP("DauberyDialog", "Brush Size");
// The background tables have a constant of the same name with a different text. Both sit in
// unnamed namespaces, so each source file sees its own; the two would collide if the files were
// compiled as one unit.
constexpr const char* kBrushSizeTip = QT_TRANSLATE_NOOP(
    "DauberyDialog", "Relative size (to the background) of the brush strokes in the masked area");
// Seven panels show BEpr under this label. FiIN calls the same key Edge Detail, FiCO calls it Edge
// Strength, and FiST has no row for it.
constexpr const char* kPhotorealism = QT_TRANSLATE_NOOP("DauberyDialog", "Photorealism");
constexpr const char* kPhotorealismTip =
    QT_TRANSLATE_NOOP("DauberyDialog", "Amount the masked area resembles a photograph");
// The label does not settle the key: it stands on BEbt for FiOP and FiPO, but on BEco for FiIM.
// The background panels split the same way, between PTth and PTco.
constexpr const char* kPaintThickness = QT_TRANSLATE_NOOP("DauberyDialog", "Paint Thickness");
// Shared by FiOP and FiIM. FiPO has its own text without the remark on highlights, so an edit here
// does not reach it.
constexpr const char* kPaintThicknessTip =
    QT_TRANSLATE_NOOP("DauberyDialog",
                      "Density of the paint relative to the background. Lower values create a "
                      "softer look with less highlights.");
constexpr const char* kStrokeLength = QT_TRANSLATE_NOOP("DauberyDialog", "Stroke Length");
// For the four media that speak of brush strokes: FiOP, FiIM, FiWA and FiPO. FiPA, FiPS and FiIN
// use the same key and label but name their own kind of stroke in the row.
constexpr const char* kBrushStrokeLengthTip = QT_TRANSLATE_NOOP(
    "DauberyDialog", "The average length of the brush strokes in the masked area");
constexpr const char* kColorVariation = QT_TRANSLATE_NOOP("DauberyDialog", "Color Variation");
// FiCP shows the same label with a tooltip of its own, so a change of wording here has to be
// repeated in that row.
constexpr const char* kColorVariationTip = QT_TRANSLATE_NOOP(
    "DauberyDialog", "Randomly alter the colors for a more painterly look in the masked area");
// Four panels put this label on BEbs, each with a different list of choices. The same key
// therefore selects from another list after a change of medium.
constexpr const char* kBrushStyle = QT_TRANSLATE_NOOP("DauberyDialog", "Brush Style");
constexpr const char* kBrushStyleTip =
    QT_TRANSLATE_NOOP("DauberyDialog", "The style of the brush pattern");
// Coverage is BEco for FiWA, FiPO, FiPS and FiCP, but BEbt for FiPA, just as the background panels
// use PTco and PTth.
constexpr const char* kCoverage = QT_TRANSLATE_NOOP("DauberyDialog", "Coverage");
// Word for word the background panels' text. As translations are found by context and source text,
// both places share one entry as long as the wording stays the same.
constexpr const char* kPaintCoverageTip =
    QT_TRANSLATE_NOOP("DauberyDialog",
                      "The amount the painting covers the canvas. When coverage is high, more "
                      "brush strokes are placed on edges.");
// Stands on BEcu in the two pencil panels. FiIM shows that key as Stroke Curvature and FiST as
// Line Flexibility.
constexpr const char* kStrokeBend = QT_TRANSLATE_NOOP("DauberyDialog", "Stroke Bend");
constexpr const char* kStrokeBendTip = QT_TRANSLATE_NOOP(
    "DauberyDialog", "Low values keep strokes straight.  High values let them wander.");
constexpr const char* kPressure = QT_TRANSLATE_NOOP("DauberyDialog", "Pressure");
// Both pencil panels share this tooltip although their labels differ: Pencil Width for FiPS and
// Relative Pencil Width for FiCP.
constexpr const char* kPencilWidthTip = QT_TRANSLATE_NOOP(
    "DauberyDialog", "Relative size (to the background) of the pencil strokes in the masked area");
constexpr const char* kStrokeOffset = QT_TRANSLATE_NOOP("DauberyDialog", "Stroke Offset");
// Used by FiIN and FiCO on the same key, BEbs, but each with its own tooltip and its own list of
// patterns.
constexpr const char* kShadingPattern = QT_TRANSLATE_NOOP("DauberyDialog", "Shading Pattern");

// Screen order, the order the control pane builds them in; built on first
// use, after the shared lists exist.
const std::vector<MaskPanel>& MaskPanels() {
  // The usual pair that stays visible in a closed group is BEsi and BEpr. FiIN keeps BEsi and BEco
  // (Tone) instead, and FiST keeps only BEco (Number of Lines), leaving its BEsi row hidden.
  static const std::vector<MaskPanel> panels = {
      {FiOP,
       {
           {kSlider, BEsi, kBrushSize, kBrushSizeTip, kLow, kHigh, {}, kShown},
           {kSlider, BEpr, kPhotorealism, kPhotorealismTip, kLow, kHigh, {}, kShown},
           {kSlider, BEbt, kPaintThickness, kPaintThicknessTip, kLow, kHigh, {}, kHidden},
           {kSlider, BEbl, kStrokeLength, kBrushStrokeLengthTip, kLow, kHigh, {}, kHidden},
           {kSlider, BEcv, kColorVariation, kColorVariationTip, kLow, kHigh, {}, kHidden},
           {kList, BEbs, kBrushStyle, kBrushStyleTip, 0, 0, EffectLists::OilPaintBrushStyles(),
            kHidden},
       }},
      {FiPA,
       {
           {kSlider, BEsi, kBrushSize, kBrushSizeTip, kLow, kHigh, {}, kShown},
           {kSlider, BEpr, kPhotorealism, kPhotorealismTip, kLow, kHigh, {}, kShown},
           {kSlider, BEbt, kCoverage,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The amount the drawing covers the canvas in the masked area"),
            kLow, kHigh, {}, kHidden},
           {kSlider, BEbl, kStrokeLength,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The average length of the drawing strokes in the masked area"),
            kLow, kHigh, {}, kHidden},
           {kSlider, BEcv, kColorVariation, kColorVariationTip, kLow, kHigh, {}, kHidden},
           // The pastel kinds under the brush list's own label and tooltip.
           {kList, BEbs, kBrushStyle, kBrushStyleTip, 0, 0, EffectLists::PastelTypes(),
            kHidden},
       }},
      {FiIM,
       {
           {kSlider, BEsi, kBrushSize, kBrushSizeTip, kLow, kHigh, {}, kShown},
           {kSlider, BEpr, kPhotorealism, kPhotorealismTip, kLow, kHigh, {}, kShown},
           {kSlider, BEcu, QT_TRANSLATE_NOOP("DauberyDialog", "Stroke Curvature"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The amount the strokes bend. A low value yields straight "
                              "(unbending) strokes."),
            kLow, kHigh, {}, kHidden},
           {kSlider, BEbl, kStrokeLength, kBrushStrokeLengthTip, kLow, kHigh, {}, kHidden},
           {kSlider, BEco, kPaintThickness, kPaintThicknessTip, kLow, kHigh, {}, kHidden},
           {kSlider, BEcv, kColorVariation, kColorVariationTip, kLow, kHigh, {}, kHidden},
           {kList, BEbs, kBrushStyle, kBrushStyleTip, 0, 0, EffectLists::ImpastoBrushStyles(),
            kHidden},
       }},
      {FiWA,
       {
           {kSlider, BEsi, kBrushSize, kBrushSizeTip, kLow, kHigh, {}, kShown},
           {kSlider, BEpr, kPhotorealism, kPhotorealismTip, kLow, kHigh, {}, kShown},
           {kSlider, BEco, kCoverage, kPaintCoverageTip, kLow, kHigh, {}, kHidden},
           {kSlider, BEbl, kStrokeLength, kBrushStrokeLengthTip, kLow, kHigh, {}, kHidden},
           {kSlider, BEcv, kColorVariation, kColorVariationTip, kLow, kHigh, {}, kHidden},
           {kList, BEbs, kBrushStyle, kBrushStyleTip, 0, 0,
            EffectLists::WatercolorBrushStyles(), kHidden},
       }},
      {FiPO,
       {
           {kSlider, BEsi, kBrushSize, kBrushSizeTip, kLow, kHigh, {}, kShown},
           {kSlider, BEpr, kPhotorealism, kPhotorealismTip, kLow, kHigh, {}, kShown},
           {kSlider, BEco, kCoverage, kPaintCoverageTip, kLow, kHigh, {}, kHidden},
           {kSlider, BEbt, kPaintThickness,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "Density of the paint relative to the background. Lower values "
                              "create a softer look."),
            kLow, kHigh, {}, kHidden},
           {kSlider, BEbl, kStrokeLength, kBrushStrokeLengthTip, kLow, kHigh, {}, kHidden},
           {kSlider, BEcv, kColorVariation, kColorVariationTip, kLow, kHigh, {}, kHidden},
       }},
      {FiPS,
       {
           {kSlider, BEsi, QT_TRANSLATE_NOOP("DauberyDialog", "Pencil Width"), kPencilWidthTip,
            kLow, kHigh, {}, kShown},
           {kSlider, BEpr, kPhotorealism, kPhotorealismTip, kLow, kHigh, {}, kShown},
           {kSlider, BEcu, kStrokeBend, kStrokeBendTip, kLow, kHigh, {}, kHidden},
           {kSlider, BEco, kCoverage,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "Increase the density of the pencil strokes in the masked area"),
            kLow, kHigh, {}, kHidden},
           {kSlider, BEbt, kPressure,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "Higher values create darker strokes and higher contrast in the "
                              "masked area"),
            kLow, kHigh, {}, kHidden},
           {kSlider, BEbl, kStrokeLength,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The average length of the pencil strokes in the masked area"),
            kLow, kHigh, {}, kHidden},
           {kList, BEbs, QT_TRANSLATE_NOOP("DauberyDialog", "Pencil Type"),
            QT_TRANSLATE_NOOP("DauberyDialog", "The type of pencil"), 0, 0,
            EffectLists::PencilTypes(), kHidden},
           {kOffsetDial, BEsd, kStrokeOffset,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The direction of most of the pencil strokes relative to the "
                              "background strokes"),
            0, 90, {}, kHidden},
       }},
      {FiCP,
       {
           {kSlider, BEsi, QT_TRANSLATE_NOOP("DauberyDialog", "Relative Pencil Width"),
            kPencilWidthTip, kLow, kHigh, {}, kShown},
           {kSlider, BEpr, kPhotorealism, kPhotorealismTip, kLow, kHigh, {}, kShown},
           {kSlider, BEcu, kStrokeBend, kStrokeBendTip, kLow, kHigh, {}, kHidden},
           {kSlider, BEco, kCoverage,
            QT_TRANSLATE_NOOP("DauberyDialog", "Increase the density of the pencil strokes"),
            kLow, kHigh, {}, kHidden},
           {kSlider, BEbt, kPressure,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "Higher values create darker strokes and higher contrast"),
            kLow, kHigh, {}, kHidden},
           {kSlider, BEcv, kColorVariation,
            QT_TRANSLATE_NOOP(
                "DauberyDialog",
                "Randomly alter the colors for a more painterly look in the brushed area"),
            kLow, kHigh, {}, kHidden},
           {kOffsetDial, BEsd, kStrokeOffset,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The direction of most of the pen strokes relative to the "
                              "background strokes."),
            0, 90, {}, kHidden},
       }},
      {FiIN,
       {
           {kSlider, BEsi, QT_TRANSLATE_NOOP("DauberyDialog", "Pen Width"),
            QT_TRANSLATE_NOOP(
                "DauberyDialog",
                "Relative size (to the background) of the pen strokes in the masked area"),
            kLow, kHigh, {}, kShown},
           {kSlider, BEco, QT_TRANSLATE_NOOP("DauberyDialog", "Tone"),
            QT_TRANSLATE_NOOP(
                "DauberyDialog",
                "The tone (brightness) boundary between light and dark regions in the image"),
            kLow, kHigh, {}, kShown},
           {kSlider, BEpr, QT_TRANSLATE_NOOP("DauberyDialog", "Edge Detail"),
            QT_TRANSLATE_NOOP("DauberyDialog", "Increase the darkening around edges"), kLow,
            kHigh, {}, kHidden},
           {kSlider, BEbl, kStrokeLength,
            QT_TRANSLATE_NOOP("DauberyDialog", "The average length of the pen strokes"), kLow,
            kHigh, {}, kHidden},
           {kList, BEbs, kShadingPattern,
            QT_TRANSLATE_NOOP("DauberyDialog", "The type of drawing pattern"), 0, 0,
            EffectLists::InkShadingPatterns(), kHidden},
           {kOffsetDial, BEsd, kStrokeOffset,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The direction of most of the pen strokes relative to the "
                              "background strokes"),
            0, 90, {}, kHidden},
       }},
      {FiCO,
       {
           {kSlider, BEsi, QT_TRANSLATE_NOOP("DauberyDialog", "Feature Size"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "Controls the size of features and shading pattern in the masked "
                              "area"),
            kLow, kHigh, {}, kShown},
           {kSlider, BEpr, QT_TRANSLATE_NOOP("DauberyDialog", "Edge Strength"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "Increases the number and thickness of the black outlines in the "
                              "masked area"),
            kLow, kHigh, {}, kShown},
           {kSlider, BEco, QT_TRANSLATE_NOOP("DauberyDialog", "Shading"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The range of dark tones affected by shading. Higher values allow "
                              "the shading in more regions."),
            kLow, kHigh, {}, kHidden},
           {kSlider, BEbt, QT_TRANSLATE_NOOP("DauberyDialog", "Shading Scale"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The size of the pattern used in the shadows and dark regions"),
            kLow, kHigh, {}, kHidden},
           {kList, BEbs, kShadingPattern,
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "Pattern used to shade the shadows and dark regions of the image"),
            0, 0, EffectLists::ComicsShadingPatterns(), kHidden},
       }},
      {FiST,
       {
           {kSlider, BEco, QT_TRANSLATE_NOOP("DauberyDialog", "Number of Lines"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "Higher values cover more edges with lines in the masked area"),
            kLow, kHigh, {}, kShown},
           {kSlider, BEsi, QT_TRANSLATE_NOOP("DauberyDialog", "Pen Width"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The width of the pen relative to the choice of feature size in "
                              "the masked area"),
            kLow, kHigh, {}, kHidden},
           {kList, BEps, QT_TRANSLATE_NOOP("DauberyDialog", "Pen Style"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "Stylistic manner in which the pen strokes are drawn in the "
                              "masked area"),
            0, 0, EffectLists::PenStyles(), kHidden},
           {kSlider, BEbt, QT_TRANSLATE_NOOP("DauberyDialog", "Pen Style Effect"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The influence of the pen style on the lines in the masked area"),
            kLow, kHigh, {}, kHidden},
           {kSlider, BEcu, QT_TRANSLATE_NOOP("DauberyDialog", "Line Flexibility"),
            QT_TRANSLATE_NOOP("DauberyDialog",
                              "The ability of the pen strokes to hug the edges. Low values "
                              "produce straighter, more stylized lines."),
            kLow, kHigh, {}, kHidden},
       }},
  };
  // The table lives until the program ends and is never changed, so the caller may keep iterators
  // and row references without copying.
  return panels;
}

}  // namespace

// Finds the medium's rows, creates an untitled preset box for them, fills it through
// AddMaskEffectControl and records it in maskEffectGroupsByMedium. The group is returned without
// being placed in any layout here, so the caller decides where it goes. The dialog is handed to
// the box at construction.
PresetGroupbox* DauberyDialog::BuildMaskEffectGroup(int mediumCode) {
  const std::vector<MaskPanel>& panels = MaskPanels();
  const auto panel = std::find_if(panels.begin(), panels.end(), [mediumCode](const MaskPanel& p) {
    return p.medium == mediumCode;
  });
  // A code without a panel leaves before anything is created, so the map gets no entry for it.
  // Callers have to expect a null result.
  if (panel == panels.end()) return nullptr;

  GeneralFilter* filter = GeneralFilter::Instance();
  // Either the filter or its effect may be absent. The mode name is then empty and the group is
  // still built, with the preset folder "-LayerEffect"; with the mode name "Ink" it would be
  // "Ink-LayerEffect".
  const std::shared_ptr<Filter> effect = filter != nullptr ? filter->GetFilter() : nullptr;
  // The medium's preset folder name: "Paint", "Ink", "PencilSketch"...
  const QString modeName = effect != nullptr ? effect->GetModeName(mediumCode) : QString();
  // No title: the mask painting control frames the groups itself.
  auto* group = new PresetGroupbox(BEse, kMaskEffectDisclosure, this, QString(),
                                   tr("Select the preset for the currently selected mask"),
                                   modeName + QStringLiteral("-LayerEffect"), true, false);
  // As the box has no title, this label is what tells the user which preset the list selects.
  group->SetLabel(tr("Effect: "), tr("Preset for the currently selected mask"));
  // The group is the receiver, so Qt drops this connection by itself when the group is destroyed.
  if (filter != nullptr)
    connect(filter, &GeneralFilter::newSettingLoaded, group, &PresetGroupbox::VerifyPreset);
  // Table order becomes the order inside the group. The returned controls are not needed here,
  // since the group has already been given each one.
  for (const EffectControlRow& row : panel->rows)
    AddMaskEffectControl(MakeEffectControl(row), group, row.shownWhenClosed);
  // The cap applies to the whole box, while AddMaskEffectControl sets a minimum on each control in
  // it. The minimum has to stay below this cap for a control to fit.
  group->setMaximumWidth(RightPaneInnerWidth());
  // A QMap holds one value per key: building the same medium again would replace the pointer and
  // leave the earlier group alive under its Qt parent.
  maskEffectGroupsByMedium.insert(mediumCode, group);
  return group;
}

// Prepares one control for a mask-effect group and returns it. Both pointers must be non-null, as
// they are used without a check. Nothing here calls AddControlToPanel, the path the background
// controls take, so the window does not treat the control as one of its own.
ParameterControl* DauberyDialog::AddMaskEffectControl(ParameterControl* control,
                                                      PresetGroupbox* group,
                                                      bool shownWhenClosed) {
  // One less than the pane's minimum width, so that with a minimum of 250, for example, the
  // control asks for 249.
  control->setMinimumWidth(RightPaneMinimumWidth() - 1);
  // Values reach the control, but its changes go to the group and the mask
  // painting control only: they belong to the current mask area.
  connect(this, &FilterWindow::CurrentParametersChanged, control,
          &ParameterControl::SetValueWithKey);
  group->AddControl(control, shownWhenClosed, true);
  return control;
}
