// The one-up preview's input: presses, drags, releases, the wheel, touchpad
// gestures, keys and cursors; the crop tool's host; the photo's commands.
#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <gdkmm/seat.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesPreview.h"
#include "Source_GTK/Preview/COneUpPreview.h"
#include "Source_GTK/Preview/MovieView.h"
#include "Source_GTK/Preview/PreviewCursors.h"

namespace {

// Turns GTK events on the view into widget clicks, panning, zooming, crop drags and photo
// commands. A press decides who owns the drag: a marks widget through m_gadgetButtonPressed, the
// movie view, or the crop tool. Motion and release then follow that choice until the release
// clears it. Pans go through OffsetChange, which hands them to the container when the previews
// scroll in step. Commands change the document first, then call ItemUpdated, and move to another
// photo last. Most handlers need a window that is not busy, but drag and key state is cleaned up
// even without one.
KIVPrefs* Prefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

// The keys held now: Ctrl without Alt is Command, Ctrl with Alt is Control.
struct Mods {
  // Command and control are never both set, but option is also set along with control: Ctrl+Alt
  // gives control and option, Ctrl alone gives only command.
  bool command = false, control = false, option = false, shift = false;
};

Mods LiveMods() {
  Mods m;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return m;
  // Asks the keymap for the state at this moment, not an event's copy, so the cursor timer and key
  // handlers, which need the keys held now, can use it as well.
  const guint state = gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display));
  const bool ctrl = state & GDK_CONTROL_MASK, alt = state & GDK_MOD1_MASK;
  m.command = ctrl && !alt;
  m.control = ctrl && alt;
  m.option = alt;
  m.shift = state & GDK_SHIFT_MASK;
  return m;
}

}  // namespace

// Sets the view's cursor for the part of the crop box under the pointer.
class OneUpCropCallbacks : public PreviewCropCallbacks {
 public:
  explicit OneUpCropCallbacks(COneUpPreview* view) : m_view(view) {}
  void SetCursor(int kind) override {
    switch (kind) {
      case 0: m_view->SetCursor(SKCursors::CropCursor()); break;
      case 1: m_view->SetCursor(SKCursors::MoveCropCursor()); break;
      case 2: m_view->SetCursor(SKCursors::RotateCropCursor()); break;
      case 3: m_view->SetCursor(SKCursors::SizeCropCursor()); break;
      // An empty cursor makes GDK fall back to the parent window's cursor.
      default: m_view->SetCursor({}); break;
    }
  }

 private:
  COneUpPreview* m_view;
};

std::unique_ptr<PreviewCropCallbacks> MakeOneUpCropCallbacks(COneUpPreview* view) {
  return std::make_unique<OneUpCropCallbacks>(view);
}

// ---- Zoom and pan ----

void COneUpPreview::MaxZoomDisplayOffset(int32_t* maxH, int32_t* maxV) const {
  *maxH = *maxV = 0;
  // Both outputs are already zero here, so a photo whose size is not known gets no panning range
  // instead of leftover values.
  int32_t w = 0, h = 0;
  if (!MaxRenderSize(m_item, &w, &h)) return;
  const int rotation = m_document->ItemRotation(m_item, Prefs());
  PreviewMaxZoomOffset(Geometry(), w, h, rotation, m_zoomFactor, maxH, maxV);
}

bool COneUpPreview::ClampDisplayOffset() {
  // In step, the offset is left alone here, because OffsetChange sends such pans through the
  // container. The result is false whenever no clamping was tried.
  const bool synch = m_window && m_window->ZoomState().synch;
  if (!m_zoomOn || m_item == kPreviewNoCell || synch) return false;
  int32_t mh = 0, mv = 0;
  MaxZoomDisplayOffset(&mh, &mv);
  return PreviewClampOffset(m_displayOffset, mh, mv);
}

bool COneUpPreview::WouldClipDeltaH(int32_t delta[2]) {
  int32_t mh = 0, mv = 0;
  MaxZoomDisplayOffset(&mh, &mv);
  // Only the horizontal part of the delta is passed on, by address; the vertical part is left to
  // WouldClipDeltaV.
  return PreviewWouldClipDelta(m_displayOffset[0], mh, &delta[0]);
}

bool COneUpPreview::WouldClipDeltaV(int32_t delta[2]) {
  int32_t mh = 0, mv = 0;
  MaxZoomDisplayOffset(&mh, &mv);
  return PreviewWouldClipDelta(m_displayOffset[1], mv, &delta[1]);
}

// Adds the delta as it comes, without clamping to this photo's range. A caller that wants the
// limits kept asks WouldClipDeltaH and WouldClipDeltaV beforehand.
void COneUpPreview::SynchScrollByDelta(const int32_t delta[2]) {
  m_displayOffset[0] += delta[0];
  m_displayOffset[1] += delta[1];
  m_cropTool->UpdateItemCrop();
  queue_draw();
}

void COneUpPreview::OffsetChange(int32_t dh, int32_t dv) {
  // In step, this view's own offset is not touched here. The container gets the delta, and the
  // return keeps it from being added a second time below.
  if (m_window && m_window->ZoomState().synch && m_container) {
    const int32_t delta[2] = {dh, dv};
    m_container->SynchScrollByDelta(delta);
    return;
  }
  m_displayOffset[0] += dh;
  m_displayOffset[1] += dv;
  // Clamping comes before the crop update and the redraw, so both work with the final offset.
  ClampDisplayOffset();
  m_cropTool->UpdateItemCrop();
  queue_draw();
}

void COneUpPreview::AdvanceToNextPhoto() {
  // Without a window, or on the last photo, this quietly does nothing, so the commands can call it
  // unconditionally once their preference allows.
  if (m_window && m_window->CanSelectNext()) m_window->NextPhoto();
}

void COneUpPreview::SetCurrentTool(int tool) {
  m_cropTool->SetCurrentTool(tool);
  // The movie view has a crop tool of its own. Both are set, so the choice holds when the item
  // changes between photo and movie.
  m_movieView->Crop().Tool().SetCurrentTool(tool);
  UpdateCursor();
}

// ---- Crop host ----

bool COneUpPreview::ReadCrop(KIVNormalizedCrop* crop) {
  return HaveItem() && m_document->ItemNormalizedCrop(m_item, true, Prefs(), crop);
}

bool COneUpPreview::StoreCrop(const KIVNormalizedCrop& crop, bool writeThrough) {
  // The cell number may outlive its cell in the document, so membership is checked before anything
  // is written.
  if (!HaveItem() || !m_document->ContainsDocumentCell(m_item)) return false;
  const bool ok = m_document->SetItemNormalizedCrop(m_item, true, Prefs(), &crop, writeThrough);
  if (!ok) SKLog("COneUpPreview: the crop of %s could not be stored", m_document->ItemName(m_item).c_str());
  return ok;
}

uint32_t COneUpPreview::Capabilities() { return HaveItem() ? m_document->ItemCapabilities(m_item, true) : 0; }

bool COneUpPreview::ImageRect(KIVRect2D* rect, int* rotation) {
  int32_t w = 0, h = 0;
  // On false the rectangle is not written, though the rotation may already have been; callers must
  // go by the result. A rectangle without area also counts as failure, for example left 10 and
  // right 10.
  if (!HaveItem() || !MaxRenderSize(m_item, &w, &h)) return false;
  *rotation = m_document->ItemRotation(m_item, Prefs());
  KIVRect r;
  if (!Geometry().GetScaledImageRect(w, h, *rotation, &r) || r.right <= r.left || r.bottom <= r.top) return false;
  *rect = {{double(r.left), double(r.top)}, {double(r.right), double(r.bottom)}};
  return true;
}

void COneUpPreview::SetModalToolMode(bool on) {
  if (m_window) m_window->SetModalToolMode(on);
}

void COneUpPreview::SetBusy(bool busy) { AppUtils::SetBusy(busy); }

void COneUpPreview::SetPrecaching(bool on) {
  // GetCache is reached only when a cache exists, so asking about precaching does not touch it
  // before then.
  if (!SKCache::CacheExists()) return;
  if (on) SKCache::GetCache()->EnablePrecaching();
  else SKCache::GetCache()->DisablePrecaching();
}

void COneUpPreview::ItemUpdated() {
  // The document is told about m_item as it is now. A command must therefore call this before
  // advancing, or the notice could name the next photo instead of the changed one.
  if (HaveItem()) m_document->MessageUpdateItem(m_item, 0);
  if (m_window) m_window->UpdatePreviewControls();
  queue_draw();
}

// ---- Commands ----

void COneUpPreview::RotateCW() {
  if (!HaveItem()) return;
  // ImageRect reads the rotation from the document, so the document is turned before the crop tool
  // updates against it.
  m_document->RotateItemCW(m_item, Prefs());
  m_cropTool->UpdateItemCrop();
  ItemUpdated();
}

void COneUpPreview::RotateCCW() {
  if (!HaveItem()) return;
  m_document->RotateItemCCW(m_item, Prefs());
  m_cropTool->UpdateItemCrop();
  ItemUpdated();
}

void COneUpPreview::ToggleTag() {
  if (!HaveItem()) return;
  m_document->ToggleItemTag(m_item, Prefs());
  // Selects this preview after the tag is changed but before the update and the advance, so the
  // window's next-photo step starts with it selected.
  if (m_container) m_container->SetSelectedPreview(*this, m_item, false);
  ItemUpdated();
  if (StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::advanceWhenTagged)) AdvanceToNextPhoto();
}

void COneUpPreview::SetColorClass(int colorClass) {
  // Classes 0 to 8 are taken; -1 or 9 is ignored without a message. The check also comes before
  // the narrowing to int16_t.
  if (!HaveItem() || colorClass < 0 || colorClass > 8) return;
  m_document->SetItemColorClass(m_item, int16_t(colorClass), Prefs());
  ItemUpdated();
  if (StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::advanceWhenClassed)) AdvanceToNextPhoto();
}

void COneUpPreview::SetRating(int rating) {
  // Ratings run from 0 to 5, where 0 is accepted as a value and not treated as missing.
  if (!HaveItem() || rating < 0 || rating > 5) return;
  m_document->SetItemRating(m_item, int16_t(rating), true, Prefs());
  ItemUpdated();
  if (StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::advanceWhenRated)) AdvanceToNextPhoto();
}

// ---- Events ----

bool COneUpPreview::Busy() { return !m_window || m_window->SheetIsBusy(); }

bool COneUpPreview::OnGadget(int32_t x, int32_t y) {
  // Hidden marks cannot be hit, so their places then count as plain picture and a double-click
  // there may close the window.
  if (!ItemShowsMarks()) return false;
  const PreviewWidgetGeometry g = WidgetGeometry();
  return g.TagBoxRect().Contains(x, y) || g.SoundButtonRect().Contains(x, y) || g.ColorClassRect().Contains(x, y) ||
         g.StarValue(x, y, false) >= 0;
}

bool COneUpPreview::on_button_press_event(GdkEventButton* event) {
  // Returning true swallows the press, so a busy sheet does not let it reach the parent widgets.
  if (!m_window || Busy()) return true;
  grab_focus();
  // A left press selects the preview; the context menu acts on its photo and
  // leaves the selection alone.
  if (event->button == 1 && m_container && &m_container->SelectedPreview() != this) MadeFirstResponder();
  if (event->x < 0 || event->y < 0) return true;
  // Releases carry no click count: the press does.
  if (event->type == GDK_2BUTTON_PRESS) {
    // GTK sends press, release, press, double press, release. The second plain press sets the
    // count to 1, this event raises it to 2, and the final release reads 2.
    m_clickCount = 2;
    return true;
  }
  // A triple press ends here; the plain press before it has already put the count back to 1.
  if (event->type != GDK_BUTTON_PRESS) return true;
  m_clickCount = 1;
  const int32_t x = int32_t(event->x), y = int32_t(event->y);
  // Both positions start at the press, so the first motion measures its pan from there and not
  // from an earlier drag.
  m_mouseDownLoc[0] = m_lastMouseMoveLoc[0] = x;
  m_mouseDownLoc[1] = m_lastMouseMoveLoc[1] = y;
  if (!HaveItem()) return true;
  if (event->button == 3) {
    if (Gtk::Menu* menu = BuildContextMenu(event->x, event->y)) menu->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
    return true;
  }
  if (event->button != 1) return true;
  const Mods mods = LiveMods();
  if (ItemShowsMarks()) {
    const PreviewWidgetGeometry g = WidgetGeometry();
    const auto redraw = [this](const OverlayRect& r) {
      // The extra pixel takes in the right and bottom edges: left 10 and right 29 give a width of
      // 20.
      queue_draw_area(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
    };
    if (g.SoundButtonRect().Contains(x, y)) {
      // The codes are -1 for none, 0 for the tag box, 1 for the sound button and 2 for the rating.
      // The first two act only at the release, so sliding off the widget cancels them.
      m_gadgetButtonPressed = 1;
      redraw(g.SoundButtonRect());
      return true;
    }
    if (g.TagBoxRect().Contains(x, y)) {
      m_gadgetButtonPressed = 0;
      redraw(g.TagBoxRect());
      return true;
    }
    if (g.ColorClassRect().Contains(x, y)) {
      if (Gtk::Menu* menu = BuildContextMenu(event->x, event->y))
        menu->popup_at_pointer(reinterpret_cast<GdkEvent*>(event));
      return true;
    }
    if (m_ratingDrag->Press(g, x, y)) {
      m_gadgetButtonPressed = 2;
      return true;
    }
  }
  // The movie's picture, strip and crop tool take what the widgets left.
  if (ShowsMovie()) {
    m_movieView->ButtonPress(event, false);
    return true;
  }
  // While zoomed, Ctrl+click only turns the zoom off; the click's position does not matter.
  if (mods.command && m_zoomOn) {
    if (m_window) m_window->ToggleZoomCheckbox();
    return true;
  }
  if (mods.command) {
    int32_t w = 0, h = 0;
    const bool haveSize = MaxRenderSize(m_item, &w, &h);
    SKImageInfoPtr info;
    m_document->ItemShallowImageInfoPtr(m_item, info, false);
    // The factor comes from the window, because the zoom is still off here and the view's own
    // factor need not be the one about to be used.
    const PreviewZoomState z = m_window ? m_window->ZoomState() : PreviewZoomState();
    PreviewZoomToPointOffset(Geometry(), w, h, m_document->ItemRotation(m_item, Prefs()), haveSize, info != nullptr,
                             z.factor, x, y, m_displayOffset);
    // The offset is written before the zoom is switched on, so the zoomed picture can come up at
    // the clicked point. The crop update follows, when both are set.
    if (m_window) m_window->ToggleZoomCheckbox();
    m_cropTool->UpdateItemCrop();
    return true;
  }
  // Whatever is left goes to the crop tool. Whether it enters its crop loop decides if the
  // following motion crops or may pan.
  m_cropTool->Press(event->x, event->y, mods.option, m_spaceBarDown);
  return true;
}

bool COneUpPreview::on_motion_notify_event(GdkEventMotion* event) {
  m_pointerInside = true;
  if (!(event->state & GDK_BUTTON1_MASK)) {
    UpdateCursor();
    return true;
  }
  if (!m_window || Busy()) return true;
  // Positions left of or above the view become 0, so -7 pans as 0. The movie view and the crop
  // tool get the unclamped event position.
  const int32_t px = std::max<int32_t>(0, int32_t(event->x)), py = std::max<int32_t>(0, int32_t(event->y));
  if (HaveItem()) {
    const Mods mods = LiveMods();
    const bool panKeys = mods.option || m_spaceBarDown || m_cropTool->CurrentTool() == 0;
    if (m_gadgetButtonPressed == -1 && ShowsMovie()) {
      m_movieView->Motion(event->x, event->y, true);
    } else if (m_gadgetButtonPressed == -1 && m_zoomOn && panKeys && !m_cropTool->InCropLoop()) {
      SetCursor(SKCursors::GrabHandCursor());
      // Last position minus current one: dragging from x 120 to 100 gives 20, so the offset grows
      // and the picture follows the pointer to the left.
      OffsetChange(m_lastMouseMoveLoc[0] - px, m_lastMouseMoveLoc[1] - py);
      m_mouseDownLoc[0] = px;
      m_mouseDownLoc[1] = py;
    } else if (m_gadgetButtonPressed == -1 && m_cropTool->InCropLoop()) {
      m_cropTool->Drag(event->x, event->y, mods.shift);
    } else if (m_gadgetButtonPressed == 2 && m_ratingDrag->Active()) {
      m_ratingDrag->Drag(WidgetGeometry(), px, py);
    }
  }
  // Updated after every button drag, whichever branch ran, so each pan step covers only the
  // movement since the previous event.
  m_lastMouseMoveLoc[0] = px;
  m_lastMouseMoveLoc[1] = py;
  return true;
}

bool COneUpPreview::on_button_release_event(GdkEventButton* event) {
  const Mods mods = LiveMods();
  // The drag's counts come back at every release, wherever it happens.
  const int32_t px = std::max<int32_t>(0, int32_t(event->x)), py = std::max<int32_t>(0, int32_t(event->y));
  // Taken before the code is reset, so the crop tool and the movie view learn that the press began
  // on a widget.
  const bool overlay = m_gadgetButtonPressed != -1;
  // Ends the crop drag ahead of the busy test; otherwise a sheet that became busy during the drag
  // would leave the crop loop running.
  if (m_cropTool->InCropLoop()) m_cropTool->Release(event->x, event->y, mods.shift, overlay);
  if (!m_window || Busy()) {
    m_gadgetButtonPressed = -1;
    return true;
  }
  if (ShowsMovie() && event->button == 1) {
    // A double-click closes only on the margin beside the picture and the strip.
    const bool doubleClick = m_clickCount == 2;
    m_clickCount = 1;
    // When the movie view does not use the release, it falls through to the widgets below, so
    // tagging and rating work for movies too.
    if (m_movieView->ButtonRelease(event, overlay || OnGadget(px, py), doubleClick)) {
      m_gadgetButtonPressed = -1;
      return true;
    }
  } else if (event->button == 1 && PreviewDoubleClickCloses(m_clickCount, OnGadget(px, py), mods.command)) {
    // State is reset before the close, and nothing of the view is touched after it.
    m_clickCount = 1;
    m_gadgetButtonPressed = -1;
    m_window->PerformClose();
    return true;
  }
  if (HaveItem() && ItemShowsMarks()) {
    const PreviewWidgetGeometry g = WidgetGeometry();
    if (m_gadgetButtonPressed == 0 && g.TagBoxRect().Contains(px, py)) {
      ToggleTag();
    } else if (m_gadgetButtonPressed == 1 && g.SoundButtonRect().Contains(px, py)) {
      PlaySounds();
    } else if (m_gadgetButtonPressed == 2 && m_ratingDrag->Active()) {
      // The drag ends before the update goes out, and the advance comes last so that the update
      // still concerns the rated photo.
      m_ratingDrag->Release();
      ItemUpdated();
      if (StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::advanceWhenRated))
        AdvanceToNextPhoto();
    }
  }
  // Catches a rating drag the branch above did not end, for instance when the marks were hidden
  // before the release.
  if (m_ratingDrag->Active()) m_ratingDrag->Release();
  if (m_gadgetButtonPressed == 0 || m_gadgetButtonPressed == 1) queue_draw();  // the pressed picture goes
  m_gadgetButtonPressed = -1;
  UpdateCursor();
  return true;
}

bool COneUpPreview::OnGrabBroken(GdkEventGrabBroken*) {
  // A drag whose release never comes still gives its counts back.
  m_cropTool->CancelDrag();
  m_movieView->Crop().Tool().CancelDrag();
  // Panning and cropping need -1 here, and a press on the plain picture does not reset it, so a
  // leftover code would block later drags.
  m_gadgetButtonPressed = -1;
  return false;
}

void COneUpPreview::on_unmap() {
  m_cropTool->CancelDrag();
  m_movieView->Crop().Tool().CancelDrag();
  // The key's release may go elsewhere once the view is hidden, which would leave space-drag
  // panning stuck on.
  m_spaceBarDown = false;
  Gtk::DrawingArea::on_unmap();
}

bool COneUpPreview::on_focus_out_event(GdkEventFocus* event) {
  // After the focus is gone the release of the space bar goes to another widget, so the bar is
  // counted as up now.
  m_spaceBarDown = false;
  return Gtk::DrawingArea::on_focus_out_event(event);
}

bool COneUpPreview::on_scroll_event(GdkEventScroll* event) {
  if (!m_window || Busy()) return true;
  PreviewWheelInput in;
  // The wheel's sense: turning it down is negative.
  switch (event->direction) {
    case GDK_SCROLL_UP: in.deltaY = 1; break;
    case GDK_SCROLL_DOWN: in.deltaY = -1; break;
    case GDK_SCROLL_LEFT: in.deltaX = 1; break;
    case GDK_SCROLL_RIGHT: in.deltaX = -1; break;
    case GDK_SCROLL_SMOOTH: {
      // The source device is asked because the event's own device can be the merged master
      // pointer, which does not tell a touchpad from a mouse.
      const bool touchpad = gdk_device_get_source(gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event))) ==
                            GDK_SOURCE_TOUCHPAD;
      PreviewSmoothScrollDeltas(event->delta_x, event->delta_y, touchpad, &in);
      break;
    }
  }
  const Mods mods = LiveMods();
  in.option = mods.option;
  in.shift = mods.shift;
  in.style = StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::zoomStyleScrollWheel);
  in.sensitivity = StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::scrollWheelSensitivity);
  in.zoomOn = m_zoomOn;
  in.inCropLoop = m_cropTool->InCropLoop();
  const PreviewWheelResult r = PreviewWheel(in);
  switch (r.action) {
    case PreviewWheelAction::kNext: AdvanceToNextPhoto(); break;
    case PreviewWheelAction::kPrevious:
      if (m_window->CanSelectPrevious()) m_window->PreviousPhoto();
      break;
    case PreviewWheelAction::kZoomIn: m_window->IncreaseZoom(); break;
    case PreviewWheelAction::kZoomOut: m_window->DecreaseZoom(); break;
    case PreviewWheelAction::kPan:
      OffsetChange(r.dh, r.dv);
      // The last position moves first and the press position then takes its new value: with 200
      // and a pan of 15, both become 215.
      m_mouseDownLoc[0] = m_lastMouseMoveLoc[0] += r.dh;
      m_mouseDownLoc[1] = m_lastMouseMoveLoc[1] += r.dv;
      break;
    case PreviewWheelAction::kNone: break;
  }
  return true;
}

bool COneUpPreview::HandleTouchpad(GdkEvent* event) {
  if (event->type == GDK_TOUCHPAD_PINCH) {
    const GdkEventTouchpadPinch& p = event->touchpad_pinch;
    if (!m_window || Busy() || !HaveItem()) return true;
    // The scale is relative to the start of the pinch, so the base is 1.0. Scales of 1.2 and then
    // 1.5 give steps of 0.2 and 0.3.
    if (p.phase == GDK_TOUCHPAD_GESTURE_PHASE_BEGIN) m_pinchBase = 1.0;
    if (p.phase != GDK_TOUCHPAD_GESTURE_PHASE_UPDATE) return true;
    // GDK gives the scale since the start; the steps are its changes.
    const double m = p.scale - m_pinchBase;
    m_pinchBase = p.scale;
    if (m == 0) return true;
    int32_t w = 0, h = 0;
    if (!MaxRenderSize(m_item, &w, &h)) return true;
    // With the zoom off, the pinch starts from the fitted scale, so the first step continues from
    // the size on screen.
    const double base =
        m_zoomOn ? m_zoomFactor : PreviewFittedScale(Geometry(), w, h, m_document->ItemRotation(m_item, Prefs()));
    const double factor = PreviewPinchFactor(m_zoomOn, base, m);
    int32_t cx = 0, cy = 0;
    Geometry().DisplayCenter(&cx, &cy);
    // The pinch point's distance from the centre, scaled by the new factor: 500 against a centre
    // of 400 at 1.5 gives an offset of 150. It is set before the window applies the zoom.
    m_displayOffset[0] = int32_t((p.x - cx) * factor);
    m_displayOffset[1] = int32_t((p.y - cy) * factor);
    m_window->AdjustZoomTo(factor);
    return true;
  }
  if (event->type == GDK_TOUCHPAD_SWIPE) {
    const GdkEventTouchpadSwipe& s = event->touchpad_swipe;
    // The deltas come with the updates (the end carries none): the swipe's way is their sum.
    if (s.phase == GDK_TOUCHPAD_GESTURE_PHASE_BEGIN) m_swipeDX = 0;
    // Summed even while the sheet is busy, but used only at the end: steps of -40 and -25 make
    // -65, which goes to the next photo. A sum of 0 goes nowhere.
    m_swipeDX += s.dx;
    if (s.phase == GDK_TOUCHPAD_GESTURE_PHASE_CANCEL) m_swipeDX = 0;
    if (!m_window || Busy() || s.phase != GDK_TOUCHPAD_GESTURE_PHASE_END) return true;
    const double dx = m_swipeDX;
    m_swipeDX = 0;
    // The next and previous calls name no preview, so the selection is switched first when the
    // swipe was made on the other one.
    if (m_container && &m_container->SelectedPreview() != this) m_container->ToggleSelectedPreview();
    if (dx < 0) AdvanceToNextPhoto();
    else if (dx > 0 && m_window->CanSelectPrevious()) m_window->PreviousPhoto();
    return true;
  }
  return false;
}

bool COneUpPreview::on_key_press_event(GdkEventKey* event) {
  // False, unlike the pointer handlers' true, lets the key go on to other handlers.
  if (!m_window || Busy()) return false;
  if (ShowsMovie()) return m_movieView->KeyPress(event);
  const Mods mods = LiveMods();
  int arrow = -1;
  switch (event->keyval) {
    case GDK_KEY_Left: arrow = 0; break;
    case GDK_KEY_Right: arrow = 1; break;
    case GDK_KEY_Up: arrow = 2; break;
    case GDK_KEY_Down: arrow = 3; break;
    default: break;
  }
  // Ctrl+Alt also sets option, so control has to be ruled out to leave Alt alone.
  const bool alt = mods.option && !mods.command && !mods.control;
  if (alt && m_zoomOn && arrow >= 0) {
    int32_t d[2];
    PreviewArrowPanDelta(arrow, mods.shift, d);
    OffsetChange(d[0], d[1]);
    return true;
  }
  if (alt && !m_zoomOn && m_cropTool->CurrentTool() == 1 && m_cropTool->ItemHasCrop()) {
    // With the zoom off there is nothing to pan, so the arrows move the existing crop instead.
    // Other Alt keys in this state are reported as unhandled.
    if (arrow >= 0) m_cropTool->Nudge(arrow, mods.shift);
    return arrow >= 0;
  }
  if (event->keyval == GDK_KEY_space) {
    // Key repeat only sets this again; the flag lasts until the key's release, a loss of focus or
    // unmapping.
    m_spaceBarDown = true;
    UpdateCursor();
    return true;
  }
  return false;
}

bool COneUpPreview::on_key_release_event(GdkEventKey* event) {
  // The movie view hears of the release even when no movie is shown now, since the key may have
  // gone down while one was.
  m_movieView->KeyRelease(event);
  if (event->keyval == GDK_KEY_space) {
    m_spaceBarDown = false;
    UpdateCursor();
  }
  return false;
}

bool COneUpPreview::on_enter_notify_event(GdkEventCrossing* event) {
  m_pointerInside = true;
  // The keys go to the preview under the pointer; which one is selected stays.
  if (get_mapped() && !has_focus()) grab_focus();
  // While inside, a timer follows Alt for the grab hand without a mouse move.
  if (!m_modifierKeyTimer.connected())
    m_modifierKeyTimer = Glib::signal_timeout().connect(
        [this] {
          // Alt changes the cursor only while zoomed, so the tick does nothing otherwise. The
          // callback holds a bare pointer to the view and must be disconnected before the view
          // goes.
          if (m_zoomOn && m_pointerInside) UpdateCursor();
          return true;
        },
        100);
  UpdateCursor();
  return Gtk::DrawingArea::on_enter_notify_event(event);
}

bool COneUpPreview::on_leave_notify_event(GdkEventCrossing* event) {
  m_pointerInside = false;
  m_modifierKeyTimer.disconnect();
  SetCursor({});
  return Gtk::DrawingArea::on_leave_notify_event(event);
}

void COneUpPreview::SetCursor(const Glib::RefPtr<Gdk::Cursor>& cursor) {
  // Before the view is realized it has no GDK window, and the cursor is then dropped.
  if (auto window = get_window()) window->set_cursor(cursor);
}

void COneUpPreview::UpdateCursor() {
  // Only the active window's view that has the keys follows the pointer.
  auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (!get_window() || !top || !top->is_active() || !has_focus()) return;
  if (!HaveItem()) {
    SetCursor({});
    return;
  }
  // A busy sheet keeps the cursor it has, whereas a view without an item goes back to the default.
  if (Busy()) return;
  int x = 0, y = 0;
  Gdk::ModifierType mask;
  auto device = get_display()->get_default_seat()->get_pointer();
  // The position is read from the device because key presses and the timer, which also lead here,
  // carry none.
  get_window()->get_device_position(device, x, y, mask);
  if (x < 0 || y < 0 || x >= get_allocated_width() || y >= get_allocated_height()) return;
  const Mods mods = LiveMods();
  if (ItemShowsMarks()) {
    const PreviewWidgetGeometry g = WidgetGeometry();
    if (g.TagBoxRect().Contains(x, y) || g.SoundButtonRect().Contains(x, y) || g.ColorClassRect().Contains(x, y)) {
      SetCursor({});
      return;
    }
  }
  // The same zoom, key and tool test lets a drag pan in the motion handler; change both together
  // or the hand will promise a pan that does not happen.
  if (m_zoomOn && (mods.option || m_spaceBarDown || m_cropTool->CurrentTool() == 0)) {
    SetCursor(SKCursors::GrabHandCursor());
    return;
  }
  if (m_cropTool->CurrentTool() == 1) {
    // A visible crop box picks the cursor itself, by the part under the pointer; without one, the
    // cursor shows that a drag would start a crop.
    if (m_croppingRect->IsVisible()) m_croppingRect->MouseMoved(x, y);
    else SetCursor(SKCursors::CropCursor());
    return;
  }
  SetCursor({});
}
