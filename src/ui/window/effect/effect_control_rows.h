// The effect window's panels as data: one row per parameter control, in
// screen order. The pane's groups, the medium panels and the mask-effect
// groups are tables of rows, and MakeEffectControl turns a row into its control. Texts are source
// texts of the "DauberyDialog" translation context (marked where the tables
// are written, translated here). GUI thread only.
#pragma once

#include <vector>

class ParameterControl;

enum class EffectControlKind {
  Slider,       // IntSliderControl over minimum..maximum
  List,         // ListBoxControl with the row's entries
  Dial,         // full-circle RotationControl: a direction
  QuarterDial,  // quarter RotationControl: an offset of 0..90 degrees
  Color,        // ColorControl with the "Eyedropper" entry
  Checkbox,     // CheckboxControl
};

struct EffectListEntry {
  int value;
  const char* text;
};

struct EffectControlRow {
  EffectControlKind kind;
  int key;
  const char* label;
  const char* tooltip;
  int minimum = 0;
  int maximum = 100;
  // A list's entries in screen order, which is not always value order.
  std::vector<EffectListEntry> entries = {};
  // Stays visible while its preset group's disclosure is closed.
  bool shownWhenClosed = false;
};

// A new control without a parent, texts translated.
ParameterControl* MakeEffectControl(const EffectControlRow& row);

// The lists that a medium's background panel and its mask-effect group
// share, entries in screen order.
namespace EffectLists {
const std::vector<EffectListEntry>& OilPaintBrushStyles();
const std::vector<EffectListEntry>& ImpastoBrushStyles();
const std::vector<EffectListEntry>& WatercolorBrushStyles();
const std::vector<EffectListEntry>& PastelTypes();
const std::vector<EffectListEntry>& PencilTypes();
// "Dense" (1) before "Sparse" (0).
const std::vector<EffectListEntry>& InkShadingPatterns();
const std::vector<EffectListEntry>& ComicsShadingPatterns();
const std::vector<EffectListEntry>& PenStyles();
}  // namespace EffectLists
