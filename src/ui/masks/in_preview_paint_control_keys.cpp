// The mask tool's keys (the control filters the application's events while
// the in-preview tool is active) and the area commands.
#include <QApplication>
#include <QComboBox>
#include <QGraphicsItem>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

#include "params/four_char_code.h"
#include "ui/masks/in_preview_paint_control.h"

namespace {

// Turns key events into mask tool settings and holds the commands that clear, reset and reorder
// areas. A true result from the event filter consumes the key; false lets it travel on, which
// keeps typing in text fields intact. E and the overlay keys switch when tapped and act
// temporarily when held: auto-repeat sets shortcutKeyHeld, and the final release reads it. The
// commands change maskLayers first, then refresh the display and emit the new texts.
bool IsTextEntry(const QObject* object) {
  return qobject_cast<const QLineEdit*>(object) != nullptr ||
         qobject_cast<const QTextEdit*>(object) != nullptr ||
         qobject_cast<const QComboBox*>(object) != nullptr;
}

}  // namespace

bool InPreviewPaintControl::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  // Keys are left alone during a stroke, so the brush cannot change under it. The null test comes
  // first because the item may have gone with its scene.
  if (painting || item == nullptr || !GraphicsItem()->isVisible()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const bool repeat = key->isAutoRepeat();

  if (type == QEvent::KeyRelease) {
    if (IsTextEntry(watched)) return false;
    switch (key->key()) {
      case Qt::Key_E:
        // Qt can report auto-repeat as release and press pairs, so a repeated release means the
        // key is still down.
        if (repeat) {
          shortcutKeyHeld = true;
        } else if (shortcutKeyHeld) {
          // After a hold, letting go returns to painting; after a tap this is skipped and erasing
          // stays on.
          eraseMode = false;
          emit SetPaintMode(true);
        }
        return true;
      case Qt::Key_M:
      case Qt::Key_O:
        if (repeat) {
          shortcutKeyHeld = true;
        } else if (shortcutKeyHeld) {
          if (maskOverlayVisible) RepaintItem();
          maskOverlayVisible = false;
          emit SetMaskOverlayCheckbox(false);
        } else {
          emit SetMaskOverlayCheckbox(maskOverlayVisible);
        }
        return true;
      default:
        return false;
    }
  }

  // The focus widget is checked as well, because an application-wide filter also sees key events
  // on their way through other objects.
  if (IsTextEntry(watched) || IsTextEntry(QApplication::focusWidget())) return false;
  const bool plain = key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier;
  switch (key->key()) {
    case Qt::Key_B:
      if (!repeat) {
        eraseMode = false;
        emit SetPaintMode(true);
      }
      return true;
    case Qt::Key_E:
      if (repeat) {
        shortcutKeyHeld = true;
        return true;
      }
      shortcutKeyHeld = false;
      if (!eraseMode) {
        eraseMode = true;
        emit SetEraseMode(true);
        return true;
      }
      // Already erasing, so there is nothing to switch and the key ends up unconsumed.
      break;
    case Qt::Key_M:
    case Qt::Key_O:
      if (repeat) {
        shortcutKeyHeld = true;
      } else {
        shortcutKeyHeld = false;
        const bool shown = !maskOverlayVisible;
        // The mask is refreshed only when the overlay is about to appear.
        if (shown) UpdateCurrentMask();
        RepaintItem();
        maskOverlayVisible = shown;
        emit SetMaskOverlayCheckbox(shown);
      }
      return true;
    case Qt::Key_R:
      Reset();
      return true;
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
      if (plain) {
        const int step = key->key() == Qt::Key_BracketLeft ? -1 : 1;
        emit SetBrushSizeSlider(FourCC("PBsi"), int(brushSize) + step);
        // Read back from the slider instead of using the sum, so the brush takes the value the
        // slider really holds.
        brushSize = float(sizeSlider->Value());
        RenewBrushStroke();
        RepaintItem();
        return true;
      }
      break;
    default:
      break;
  }

  // Digits belong to a spin box that is being typed in. The test stands this late so that the
  // letter shortcuts above still work there.
  if (qobject_cast<QSpinBox*>(watched) != nullptr) return false;
  if (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9) {
    const int digit = key->key() - Qt::Key_0;
    // 1 to 9 give 10 to 90, and 0 gives 100.
    const int amount = digit == 0 ? 100 : 10 * digit;
    emit SetFlowSlider(FourCC("PBfl"), amount);
    brushInCentre = true;
    brushAmount = float(amount);
    RenewBrushStroke();
    UpdateBrush();
    RepaintItem();
    return true;
  }
  return false;
}

void InPreviewPaintControl::ClearCurrentMask() {
  const int slot = CurrentSlot();
  if (slot >= 0) maskLayers.masks[size_t(slot)]->strokes.clear();
  // Must follow the clearing, since it enables the effect boxes by looking for remaining strokes.
  ShowCurrentAreaEffect();
  ApplyCursorMode(cursorMode);
  // Wiped directly, so the old strokes do not stay on view until the deferred redraw.
  if (!currentMaskBuffer.image.isNull()) currentMaskBuffer.image.fill(Qt::transparent);
  if (!strokeBuffer.image.isNull()) strokeBuffer.image.fill(Qt::transparent);
  currentMaskText = QStringLiteral("Reset");
  UpdateCurrentMask();
  UpdateAreaButtons();
  RefreshAreas();
  EmitMaskParameters(true);
  RepaintItem();
}

void InPreviewPaintControl::Reset() {
  // Runs from the last area down, so removals do not shift the indexes still to come. Area 0
  // survives with its effect values and loses only its strokes.
  for (int i = maskLayers.layerCount - 1; i >= 1; --i) maskLayers.RemoveLayer(i);
  if (maskLayers.layerCount == 0) ResetToDefaultArea(effectKeys);
  maskLayers.currentLayer = 0;
  maskLayers.masks[0]->strokes.clear();
  // Area 0 is current now and nothing is painted: the box and the panel's
  // indicator say so at once, not when the throttled redraw comes.
  ShowCurrentAreaEffect();
  RefreshAreas();
  UpdateCurrentMask();
  EmitMaskParameters(true);
}

void InPreviewPaintControl::moveLayers(int start, int end) {
  const int count = maskLayers.layerCount;
  // Rows count from the opposite end to areas: with three areas, row 0 is area 2 and row 2 is area
  // 0.
  const int a = count - 1 - start;
  const int b = count - 1 - end;
  if (count > 1 && a >= 0 && a < count && b >= 0 && b < count) {
    // Strokes and effect values are swapped together, so each area keeps its own effect.
    std::swap(maskLayers.masks[size_t(a)], maskLayers.masks[size_t(b)]);
    std::swap(maskLayers.parameters[size_t(a)], maskLayers.parameters[size_t(b)]);
    maskLayers.currentLayer = b;
  }
  currentMaskText = QStringLiteral("Reset");
  RefreshAreas();
  UpdateCurrentMask();
  UpdateHoverMask(false);
  EmitMaskParameters(false);
}
