/*
 * Turns rows of panel data into Qt parameter controls and holds the choice lists that such rows
 * can use. The texts stay untranslated until MakeEffectControl runs; it looks up the label,
 * tooltip and list texts in one translation context and then picks the control class by the row's
 * kind. The list functions return references to tables that are built on the first call and kept
 * until the program ends. A row stores its entries by value, so filling a row from a list copies
 * it.
 */
#include "ui/window/effect/effect_control_rows.h"

#include <QCoreApplication>

#include "ui/controls/checkbox_control.h"
#include "ui/controls/color_control.h"
#include "ui/controls/list_box_control.h"
#include "ui/controls/rotation_control.h"
#include "ui/controls/slider_control.h"

namespace {

// The context has to match the one in the QT_TRANSLATE_NOOP marks below: Qt looks a text up by
// context and source text together, and returns the source text when it finds nothing.
QString Translated(const char* text) {
  return QCoreApplication::translate("DauberyDialog", text);
}

}  // namespace

ParameterControl* MakeEffectControl(const EffectControlRow& row) {
  const QString label = Translated(row.label);
  const QString tooltip = Translated(row.tooltip);
  // There is no default case, so a compiler with enum switch warnings on points here when a kind
  // is added without its case.
  switch (row.kind) {
    case EffectControlKind::Slider:
      // The range is read for this kind alone; a row that leaves it out gets 0 and 100 from the
      // struct's defaults.
      return new IntSliderControl(row.key, label, tooltip, row.minimum, row.maximum, 0);
    case EffectControlKind::List: {
      auto* list = new ListBoxControl(row.key, label, tooltip);
      // Each item carries its own value, so position and value may differ. An empty entries vector
      // leaves the list without items.
      for (const EffectListEntry& entry : row.entries)
        list->AddItem(entry.value, Translated(entry.text));
      return list;
    }
    case EffectControlKind::Dial:
      return new RotationControl(row.key, label, tooltip, false);
    case EffectControlKind::QuarterDial:
      return new RotationControl(row.key, label, tooltip, true);
    case EffectControlKind::Color:
      return new ColorControl(row.key, label, tooltip, true);
    case EffectControlKind::Checkbox:
      return new CheckboxControl(row.key, label, tooltip);
  }
  // Reached only when kind holds a number that is no enumerator, for example after a cast.
  return nullptr;
}

namespace EffectLists {

// A static inside the function is built on first use, so a table of rows that is itself static can
// call this during its own initialisation, whatever order the source files are initialised in.
const std::vector<EffectListEntry>& OilPaintBrushStyles() {
  // QT_TRANSLATE_NOOP only marks the literal for the translation tools and leaves it as it is, so
  // the stored pointers stay valid for the whole run.
  static const std::vector<EffectListEntry> entries = {
      {0, QT_TRANSLATE_NOOP("DauberyDialog", "Default Brush")},
      {1, QT_TRANSLATE_NOOP("DauberyDialog", "Soft Brush")},
      {2, QT_TRANSLATE_NOOP("DauberyDialog", "Rough Brush")},
      {3, QT_TRANSLATE_NOOP("DauberyDialog", "Bristle Brush")},
  };
  return entries;
}

const std::vector<EffectListEntry>& ImpastoBrushStyles() {
  static const std::vector<EffectListEntry> entries = {
      {0, QT_TRANSLATE_NOOP("DauberyDialog", "Default Brush")},
      {1, QT_TRANSLATE_NOOP("DauberyDialog", "Thick Bristles")},
      {2, QT_TRANSLATE_NOOP("DauberyDialog", "Fine Bristles")},
      {3, QT_TRANSLATE_NOOP("DauberyDialog", "Texture")},
  };
  return entries;
}

const std::vector<EffectListEntry>& WatercolorBrushStyles() {
  static const std::vector<EffectListEntry> entries = {
      {0, QT_TRANSLATE_NOOP("DauberyDialog", "Default Brush")},
      {1, QT_TRANSLATE_NOOP("DauberyDialog", "Dry Brush")},
      {2, QT_TRANSLATE_NOOP("DauberyDialog", "Wet Brush")},
      {3, QT_TRANSLATE_NOOP("DauberyDialog", "Wash")},
  };
  return entries;
}

const std::vector<EffectListEntry>& PastelTypes() {
  static const std::vector<EffectListEntry> entries = {
      {0, QT_TRANSLATE_NOOP("DauberyDialog", "Soft Pastel")},
      {1, QT_TRANSLATE_NOOP("DauberyDialog", "Hard Pastel")},
      {2, QT_TRANSLATE_NOOP("DauberyDialog", "Oil Pastel")},
      {3, QT_TRANSLATE_NOOP("DauberyDialog", "Wax Crayon")},
  };
  return entries;
}

const std::vector<EffectListEntry>& PencilTypes() {
  static const std::vector<EffectListEntry> entries = {
      {0, QT_TRANSLATE_NOOP("DauberyDialog", "Default Pencil")},
      {1, QT_TRANSLATE_NOOP("DauberyDialog", "Hard Pencil")},
      {2, QT_TRANSLATE_NOOP("DauberyDialog", "Charcoal")},
      {3, QT_TRANSLATE_NOOP("DauberyDialog", "Sketch")},
  };
  return entries;
}

const std::vector<EffectListEntry>& InkShadingPatterns() {
  // Value 0 is the second item on screen here, so code has to go by the value and not by the
  // index.
  static const std::vector<EffectListEntry> entries = {
      {1, QT_TRANSLATE_NOOP("DauberyDialog", "Dense")},
      {0, QT_TRANSLATE_NOOP("DauberyDialog", "Sparse")},
      {2, QT_TRANSLATE_NOOP("DauberyDialog", "Dense Stipple")},
      {3, QT_TRANSLATE_NOOP("DauberyDialog", "Sparse Stipple")},
  };
  return entries;
}

const std::vector<EffectListEntry>& ComicsShadingPatterns() {
  static const std::vector<EffectListEntry> entries = {
      {0, QT_TRANSLATE_NOOP("DauberyDialog", "Default")},
      {1, QT_TRANSLATE_NOOP("DauberyDialog", "Angled")},
      {2, QT_TRANSLATE_NOOP("DauberyDialog", "Lattice")},
      {3, QT_TRANSLATE_NOOP("DauberyDialog", "Braided")},
  };
  return entries;
}

const std::vector<EffectListEntry>& PenStyles() {
  // This list ends at value 2 while the other lists here run to 3, so a 3 carried over from one of
  // them has no entry.
  static const std::vector<EffectListEntry> entries = {
      {0, QT_TRANSLATE_NOOP("DauberyDialog", "Tapered Stroke")},
      {1, QT_TRANSLATE_NOOP("DauberyDialog", "Fat Stroke")},
      {2, QT_TRANSLATE_NOOP("DauberyDialog", "Wavy Stroke")},
  };
  return entries;
}

}  // namespace EffectLists
