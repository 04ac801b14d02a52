// Painting with the mouse, the brush and its controls, the add and erase
// modes, the overlay's show and hide, and the three throttled redraws
// (brush 200 ms, current area 500 ms, hover images 1000 ms).
#include <QGraphicsItem>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <new>

#include "host/host_adapter.h"
#include "params/four_char_code.h"
#include "ui/masks/in_preview_paint_control.h"
#include "ui/services/clock.h"

namespace {

constexpr int kBrushIntervalMs = 200;
constexpr int kCurrentMaskIntervalMs = 500;
constexpr int kHoverMasksIntervalMs = 1000;
constexpr float kMarkerHitViewPixels = 8;

void Clear(OverlayBuffer& buffer) {
  if (!buffer.image.isNull()) buffer.image.fill(Qt::transparent);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundHalfAway(double v) { return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

}  // namespace

// The buffer a running stroke is drawn into. FinishStroke relies on this choice: only with the
// overlay hidden does the stroke still have to be added to currentMaskBuffer.
OverlayBuffer& InPreviewPaintControl::LiveBuffer() {
  return maskOverlayVisible ? currentMaskBuffer : strokeBuffer;
}

// Finds the marker at p, in item coordinates. Kind 1 is the current area's marker and kind 2
// another one; the callers treat kind 0 as no hit.
InPreviewPaintControl::MarkerHit InPreviewPaintControl::HitTestMarkers(const QPointF& p) const {
  MarkerHit hit;
  if (!MarkersFit()) return hit;
  const float z = float(Zoom());
  const float f = kMarkerHitViewPixels / z;
  // A squared distance of twice the marker radius. At zoom 2, f is 4 and the limit 64, so a marker
  // is hit within 8 image pixels, or 16 on screen.
  float best = 4 * f * f;
  for (int i = 0; i < maskLayers.layerCount && i < MaskLayerSet::kSlotCount; ++i) {
    const QPointF m = AreaMarkerPosition(i, z);
    const float dx = float(p.x()) - float(m.x());
    const float dy = float(p.y()) - float(m.y());
    const float d = dx * dx + dy * dy;
    if (d < best) {
      // The current marker ends the search, even if a later one lies nearer; an earlier one that
      // is nearer has already lowered the limit and wins.
      if (i == maskLayers.currentLayer) return MarkerHit{1, i};
      hit = MarkerHit{2, i};
      best = d;
    }
  }
  return hit;
}

// ---- Mouse ----------------------------------------------------------------------

void InPreviewPaintControl::MousePress(QGraphicsSceneMouseEvent* event) {
  if (ShowingOriginal()) {
    clearFocus();
    event->ignore();
    return;
  }
  emit SwitchToLayerTab();
  const Rect filter = FilterRect();
  if (event->button() != Qt::LeftButton) return;
  // Markers come before painting: a press on one selects its area and starts no stroke.
  const MarkerHit hit = HitTestMarkers(event->pos());
  if (hit.kind != 0) {
    SelectLayer(hit.index);
    return;
  }
  // Strokes are fractions of the filter rectangle: none without one.
  if (filter.IsEmpty()) return;
  // A press with no area first makes the one default area to paint into.
  if (CurrentSlot() < 0) {
    ResetToDefaultArea(effectKeys);
    currentMaskText = QStringLiteral("Reset");
  }
  // The order matters: the dab is made from brushStroke, so the stroke has to carry the present
  // settings first.
  RenewBrushStroke();
  UpdateBrush();
  // Without a dab, painting stays false, and the moves and the release that follow do nothing.
  if (brushImage) {
    emit CancelRender();
    painting = true;
    brushStroke->Begin(event->pos(), LiveBuffer(), brushImage, filter);
  }
  RepaintItem();
}

void InPreviewPaintControl::MouseMove(QGraphicsSceneMouseEvent* event) {
  brushPosition = event->pos();
  if (ShowingOriginal()) {
    clearFocus();
    event->ignore();
    return;
  }
  // The button alone is not enough: a rebuild during the stroke clears painting, and points must
  // not go on into the emptied buffers.
  if ((event->buttons() & Qt::LeftButton) && painting) {
    brushStroke->AddPoint(event->pos(), LiveBuffer(), brushImage, FilterRect());
    RepaintItem();
  }
}

void InPreviewPaintControl::MouseRelease(QGraphicsSceneMouseEvent* event) {
  if (event->button() == Qt::LeftButton && painting) {
    FinishStroke();
    RepaintItem();
  }
}

// Ends the stroke and commits it to the current area. Reached from the button's release and from
// the cursor leaving; clearing painting first means that a release after leaving cannot commit it
// twice.
void InPreviewPaintControl::FinishStroke() {
  painting = false;
  const int slot = CurrentSlot();
  // A stroke without points (no filter rectangle at its start) is dropped.
  if (slot < 0 || !brushStroke || brushStroke->points.empty()) {
    Clear(strokeBuffer);
    RenewBrushStroke();
    return;
  }
  BrushMask& mask = *maskLayers.masks[size_t(slot)];
  // The mask now shares this stroke object, so RenewBrushStroke has to replace it below; otherwise
  // the next stroke would change the committed one.
  mask.strokes.push_back(brushStroke);
  // Recorded by hand, because the overlay receives just the new stroke here and not a full redraw.
  currentMaskText = mask.ToText();
  // With the overlay shown, the stroke was drawn into currentMaskBuffer as it went, and a replay
  // would apply it twice.
  if (!maskOverlayVisible && !currentMaskBuffer.image.isNull()) {
    // The replay makes its own dab; without memory for it the overlay is
    // left empty and redrawn at the next update.
    try {
      brushStroke->Paint(currentMaskBuffer, AreaColor(slot), nullptr);
    } catch (const std::bad_alloc&) {
      Clear(currentMaskBuffer);
      currentMaskText.clear();
    }
  }
  // Comes after painting is cleared and the overlay and its text are up to date: only then can
  // UpdateHoverMaskNow take the current area's image as a copy of the overlay.
  UpdateHoverMask(true);
  Clear(strokeBuffer);
  RefreshAreas();
  RenewBrushStroke();
  ShowCurrentAreaEffect();
  EmitMaskParameters(true);
  UpdateAreaButtons();
}

void InPreviewPaintControl::HoverMove(QGraphicsSceneHoverEvent* event) {
  if (ShowingOriginal()) {
    if (item != nullptr) GraphicsItem()->setCursor(Qt::OpenHandCursor);
    clearFocus();
    event->ignore();
    return;
  }
  brushPosition = event->pos();
  const MarkerHit hit = HitTestMarkers(event->pos());
  if (!FilterRect().IsEmpty() && item != nullptr) {
    if (hit.kind == 0) {
      GraphicsItem()->setCursor(Qt::BlankCursor);
    } else {
      GraphicsItem()->setCursor(Qt::PointingHandCursor);
      // The first hover over a marker after a rebuild draws the images at once. ApplyCursorMode
      // does the same work through a timer, because it is called from Paint.
      if (!hoverMaskValid) {
        UpdateHoverMask(true);
        hoverMaskValid = true;
        RepaintItem();
      }
    }
  }
  // Paint reads this pair to choose the hovered area's image and to decide whether the brush is
  // drawn.
  if (MarkersFit() && (hit.index != hoverDotArea || hit.kind != cursorMode)) {
    hoverDotArea = hit.index;
    cursorMode = hit.kind;
  }
  // Real pointer movement ends the centred display that the brush controls switch on.
  brushInCentre = false;
  AnnounceGeometryChange();
  RepaintItem();
}

void InPreviewPaintControl::cursorLeftEvent(QEvent*) {
  cursorOutside = true;
  // Leaving the item counts as letting go of the button, so the points drawn so far are kept.
  if (painting) FinishStroke();
  RepaintItem();
}

void InPreviewPaintControl::cursorEnterEvent(QEvent*) {
  AnnounceGeometryChange();
  cursorOutside = false;
  RepaintItem();
}

// ---- Brush ----------------------------------------------------------------------

void InPreviewPaintControl::RenewBrushStroke() {
  // The settings are percentages: size 25 becomes 0.25. Only the size is clamped. Erasing is
  // carried by the sign, so amount 60 becomes -0.6. The values go in when the stroke is made,
  // which is why each change of a setting or mode renews it.
  const float size = std::clamp(brushSize * 0.01f, 0.0f, 1.0f);
  const float amount = brushAmount * 0.01f;
  brushStroke = std::make_shared<MaskBrushStroke>(size, brushFeather * 0.01f,
                                                  eraseMode ? -amount : amount);
}

// Reached from timers and paint: an allocation failure leaves no dab,
// and the next call tries again.
void InPreviewPaintControl::UpdateBrush() {
  try {
    UpdateBrushNow();
  } catch (const std::bad_alloc&) {
    brushImage.reset();
  }
}

// Draws the dab at once if the interval has passed, otherwise arranges one later call. Drawn at
// 1000 ms, it is due after 1200; a call at 1050 defers to about 1250, one at 1100 returns, and the
// deferred one draws with the settings of that moment.
void InPreviewPaintControl::UpdateBrushNow() {
  if (!brushStroke) RenewBrushStroke();
  const int64_t now = CurrentClock().ElapsedMs();
  if (!brushDueSet || now > brushDue) {
    // The whole image's size, not the clipped part, so the dab does not depend on how much of the
    // image is in view.
    const QRectF visible = VisibleImageRect(false, true);
    const int w = RoundHalfAway(visible.width());
    const int h = RoundHalfAway(visible.height());
    // With an empty size nothing is drawn; control falls through to the deferred call, which tries
    // again.
    if (w > 0 && h > 0) {
      // Before there is an area, the dab takes the first slot's colour.
      const int slot = std::max(0, CurrentSlot());
      brushImage = brushStroke->MakeBrushImage(Rect(0, 0, w, h), AreaColor(slot));
      brushPending = false;
      brushDueSet = true;
      brushDue = now + kBrushIntervalMs;
      RepaintItem();
      return;
    }
  } else if (brushPending) {
    return;
  }
  brushPending = true;
  DeferCall(kBrushIntervalMs, &InPreviewPaintControl::UpdateBrush);
}

void InPreviewPaintControl::ShowBrushInCenter(bool state) {
  brushInCentre = state;
  if (state) brushPosition = ViewCentre();
  RepaintItem();
}

void InPreviewPaintControl::DrawBrushSizeCenter(int, QVariant value) {
  emit SwitchToInpreviewControl();
  brushInCentre = true;
  brushSize = float(value.toInt());
  brushPosition = ViewCentre();
  // Reads the size stored above, and UpdateBrush in turn reads the stroke, so the three steps must
  // keep this order. The feather and flow handlers below follow the same path.
  RenewBrushStroke();
  UpdateBrush();
  RepaintItem();
}

void InPreviewPaintControl::BrushFeatherChanged(int, QVariant value) {
  brushInCentre = true;
  brushFeather = float(value.toInt());
  brushPosition = ViewCentre();
  RenewBrushStroke();
  UpdateBrush();
  RepaintItem();
}

void InPreviewPaintControl::BrushFlowChanged(int, QVariant value) {
  brushInCentre = true;
  brushAmount = float(value.toInt());
  brushPosition = ViewCentre();
  RenewBrushStroke();
  UpdateBrush();
  RepaintItem();
}

void InPreviewPaintControl::PaintButtonChanged(bool value) {
  // Only switching on counts. A false value, such as one caused by setChecked in the other
  // handler, must not change the mode.
  if (!value) return;
  eraseMode = false;
  RenewBrushStroke();
  eraseButton->setChecked(false);
  addButton->setChecked(true);
  // Hides the overlay only if erase mode showed it; one that was already visible stays.
  if (overlayForcedByErase) {
    overlayForcedByErase = false;
    // No check box answers the signal in this window: hide it here.
    MaskOverlayChanged(false);
    emit SetMaskOverlayCheckbox(false);
  }
}

void InPreviewPaintControl::EraseButtonChanged(bool value) {
  if (!value) return;
  eraseMode = true;
  RenewBrushStroke();
  addButton->setChecked(false);
  eraseButton->setChecked(true);
  if (!maskOverlayVisible) {
    overlayForcedByErase = true;
    // Erasing what cannot be seen: show the areas while erasing.
    MaskOverlayChanged(true);
    emit SetMaskOverlayCheckbox(true);
  }
}

void InPreviewPaintControl::MaskOverlayChanged(bool state) {
  // A repeated state does nothing, so a signal that comes back with the value just set ends here.
  if (state == maskOverlayVisible) return;
  if (state) UpdateCurrentMask();
  maskOverlayVisible = state;
  RepaintItem();
}

// ---- Current area's overlay ------------------------------------------------------

void InPreviewPaintControl::UpdateCurrentMask() {
  try {
    UpdateCurrentMaskNow();
  } catch (const std::bad_alloc&) {
    Clear(currentMaskBuffer);
    currentMaskText.clear();
  }
}

// Redraws the current area's overlay if its text has changed, at most once per interval. A call
// that comes too early arranges one deferred call, and further ones add nothing while it is
// pending.
void InPreviewPaintControl::UpdateCurrentMaskNow() {
  const int slot = CurrentSlot();
  if (slot < 0 || currentMaskBuffer.image.isNull() || currentMaskBuffer.visibleRect.width() <= 0 ||
      currentMaskBuffer.visibleRect.height() <= 0 || currentMaskBuffer.fullRect.width() <= 0 ||
      currentMaskBuffer.fullRect.height() <= 0)
    return;
  const int64_t now = CurrentClock().ElapsedMs();
  if (now >= currentMaskDue) {
    const QString text = AreaText(slot);
    if (text != currentMaskText) {
      Clear(currentMaskBuffer);
      Clear(strokeBuffer);
      // The real text is recorded only after the strokes are in, so a half-drawn overlay never
      // passes for a finished one.
      currentMaskText = QStringLiteral("Reset");
      // The host's selection is the ground of the first area, so it has to be drawn before the
      // strokes.
      if (slot == 0) currentMaskBuffer.DrawMask(hostSelectionMask.get(), AreaColor(0));
      PaintStrokes(maskLayers.masks[size_t(slot)]->strokes, currentMaskBuffer, &noAbort,
                   AreaColor(slot));
      currentMaskText = text;
      // Makes the slot's hover image count as outdated, so that the next line renews it. The call
      // is forced only while the hover images are not valid; otherwise it keeps to its own
      // interval.
      areaMaskTexts[slot] = QStringLiteral("Reset");
      UpdateHoverMask(!hoverMaskValid);
      ShowCurrentAreaEffect();
      UpdateAreaButtons();
    }
    currentMaskPending = false;
    currentMaskDue = now + kCurrentMaskIntervalMs;
  } else if (!currentMaskPending) {
    currentMaskPending = true;
    DeferCall(kCurrentMaskIntervalMs, &InPreviewPaintControl::UpdateCurrentMask);
  }
}

// ---- Hover images ----------------------------------------------------------------

void InPreviewPaintControl::UpdateHoverMask(bool force) {
  try {
    UpdateHoverMaskNow(force);
  } catch (const std::bad_alloc&) {
    // Partly redrawn images cannot be told from finished ones, so all slots are emptied and marked
    // for redrawing.
    for (int i = 0; i < MaskLayerSet::kSlotCount; ++i) {
      Clear(areaBuffers[i]);
      areaMaskTexts[i] = QStringLiteral("Reset");
      areaDrawn[i] = false;
    }
    hoverMaskValid = false;
  }
}

// Each slot is either left alone, copied from the current overlay or redrawn from its strokes. A
// forced call ignores the interval but still skips images known to be good.
void InPreviewPaintControl::UpdateHoverMaskNow(bool force) {
  const int64_t now = CurrentClock().ElapsedMs();
  if (!force && now <= hoverMasksDue) {
    if (!hoverMasksPending) {
      hoverMasksPending = true;
      DeferCall(kHoverMasksIntervalMs, &InPreviewPaintControl::UpdateHoverMask);
    }
    return;
  }
  // One read of the host's selection serves every image redrawn here.
  bool selectionRead = false;
  for (int i = 0; i < MaskLayerSet::kSlotCount; ++i) {
    const QString text = AreaText(i);
    if (text == areaMaskTexts[i] && !force) continue;
    OverlayBuffer& buffer = areaBuffers[i];
    // Only a selection read anew can change an image drawn from the same
    // text at the same geometry; the current area's overlay holds it too.
    const bool selectionFree = i != 0 || (!hostSelectionMask && !HostHasSelection());
    const bool sameAsCurrent = i == maskLayers.currentLayer && !painting && currentMaskText == text &&
                               !buffer.image.isNull() &&
                               buffer.image.size() == currentMaskBuffer.image.size() && selectionFree;
    // The text does not cover a change of the host's selection, so the first slot is skipped only
    // if no selection was held and the host has none now.
    if (force && areaDrawn[i] && text == areaMaskTexts[i] && selectionFree) continue;
    // Copying spares a replay of the strokes. An unforced call copies the current area even if the
    // overlay is behind; a forced one only if it matches.
    if (i == maskLayers.currentLayer && (!force || sameAsCurrent)) {
      areaDrawn[i] = false;
      if (!buffer.image.isNull() && buffer.image.size() == currentMaskBuffer.image.size()) {
        buffer.image = currentMaskBuffer.image.copy();
        // A copy taken during a stroke, or from an outdated overlay, stays marked as not drawn, so
        // the next forced call does not skip it.
        areaDrawn[i] = !painting && currentMaskText == text;
      }
    } else {
      Clear(buffer);
      if (!selectionRead) {
        hostSelectionMask = ReadHostSelection(currentMaskBuffer);
        selectionRead = true;
      }
      if (i == 0) buffer.DrawMask(hostSelectionMask.get(), AreaColor(0));
      if (AreaPainted(i) && !buffer.image.isNull() && buffer.visibleRect.width() > 0 &&
          buffer.visibleRect.height() > 0 && buffer.fullRect.width() > 0 &&
          buffer.fullRect.height() > 0)
        PaintStrokes(maskLayers.masks[size_t(i)]->strokes, buffer, &noAbort, AreaColor(i));
      areaDrawn[i] = !buffer.image.isNull();
    }
    areaMaskTexts[i] = text;
  }
  if (maskLayers.currentLayer != -1) SelectLayer(maskLayers.currentLayer);
  hoverMasksPending = false;
  hoverMasksDue = now + kHoverMasksIntervalMs;
}

// Returns null when there is no host or no selection. Otherwise the mask covers the whole image at
// the buffer's scale, not just the visible part.
std::shared_ptr<SingleChannelImage<unsigned char>> InPreviewPaintControl::ReadHostSelection(
    const OverlayBuffer& buffer) {
  IHostAdapter* host = Host();
  if (host == nullptr || !host->HasSelection()) return nullptr;
  const int w = RoundHalfAway(buffer.fullRect.width());
  const int h = RoundHalfAway(buffer.fullRect.height());
  const Rect rect(0, 0, std::max(0, w), std::max(0, h));
  auto image = std::make_shared<SingleChannelImage<unsigned char>>(rect);
  // Gives a defined value to pixels that the read may leave untouched.
  if (!rect.IsEmpty()) image->Fill(0, rect);
  // A failed read leaves the image as the host left it; nothing to report.
  host->ReadScaledMaskPixels(*image, Point{rect.Width(), rect.Height()});
  return image;
}
