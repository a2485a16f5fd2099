// Mouse gestures on the grid: clicks that select, toggle or extend, the rectangle
// of a selection drag with its auto-scroll timer, double clicks that preview or
// edit, hover buttons, the wheel and the toolbar controls; and the drawing area's
// GTK signals that feed them. Ctrl stands for Command and Alt for Option; the
// right button belongs to the context menu. Main thread only.
#include <glib-object.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "Browser/ContactSheetCommandServices.h"
#include "Cache/SKCache.h"
#include "Document/OpenInApplication.h"
#include "Foundation/AppUtils.h"
#include "Foundation/SKLog.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVThumbnails.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesPreview.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"

namespace {

// Bits of a cell's selection byte: the state itself, and a mark that it changed and needs drawing
// by DrawChangedSelections. A newly selected cell holds 3, a newly deselected one 2.
constexpr uint8_t kSelected = 1;
constexpr uint8_t kChanged = 2;
// About 11 ticks a second; a tick with the pointer above or below the view scrolls by one cell
// height.
constexpr unsigned kDragTimerMilliseconds = 90;

// Which modifier toggles a single cell and which extends a range.
void ModifierRoles(guint state, bool* toggle, bool* extend) {
  const bool command = (state & GDK_CONTROL_MASK) != 0;
  const bool shift = (state & GDK_SHIFT_MASK) != 0;
  const bool option = (state & GDK_MOD1_MASK) != 0;
  // The roles follow the user's setting, and a modifier without a role is ignored: under the
  // default case Ctrl does nothing, and a Ctrl-click acts like a plain one.
  switch (StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::extendType)) {
    case 1:
      *toggle = command;
      *extend = shift;
      break;
    case 0:
      *toggle = shift;
      *extend = command;
      break;
    default:
      *toggle = shift;
      *extend = option;
      break;
  }
}

// Adds the scroll offset to turn view coordinates into grid coordinates: y 10 with the view
// starting at 400 gives 410. Callers must first reject or clamp negative values, because
// converting a negative double to an unsigned integer is undefined.
_UnsPoint Logical(double x, double y, uint32_t visibleStart) {
  _UnsPoint p;
  p.x = static_cast<uint32_t>(x);
  p.y = static_cast<uint32_t>(y + visibleStart);
  return p;
}

// The pointer in the area's coordinates; false when the area has no window.
bool PointerInArea(Gtk::DrawingArea& area, double* x, double* y, bool* buttonDown) {
  // An area that isn't realized has no GdkWindow. On any false return x and y keep the caller's
  // values, so they must not be used as a position.
  GdkWindow* window = area.get_window() ? area.get_window()->gobj() : nullptr;
  if (!window) return false;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  GdkModifierType mask = static_cast<GdkModifierType>(0);
  gdk_window_get_device_position_double(window, pointer, x, y, &mask);
  // The button is read from the device now, not from an event, so callers on a timer or in idle
  // time see its present state.
  if (buttonDown) *buttonDown = (mask & GDK_BUTTON1_MASK) != 0;
  return true;
}

}  // namespace

// ---- The drawing area's signals ----

CContactSheetView::GridEvents::GridEvents(CContactSheetView* view) {
  Gtk::DrawingArea& area = view->DrawingArea();
  // The base grid's own wheel and key handlers would act before the busy and hover
  // checks here; these replace them.
  GObject* object = G_OBJECT(area.gobj());
  // The blocking matches by signal alone and hits each handler connected so far. It must therefore
  // run before the connections below, or it would silence them too.
  for (const char* name : {"scroll-event", "key-press-event"}) {
    const guint id = g_signal_lookup(name, GTK_TYPE_WIDGET);
    g_signal_handlers_block_matched(object, G_SIGNAL_MATCH_ID, id, 0, nullptr, nullptr, nullptr);
  }
  // GTK delivers just the event kinds asked for. The smooth mask brings touchpad deltas, handled
  // beside the stepped wheel directions.
  area.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                  Gdk::BUTTON1_MOTION_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::SCROLL_MASK |
                  Gdk::SMOOTH_SCROLL_MASK);
  // Needed for grab_focus to work and so for key events to arrive at all.
  area.set_can_focus(true);
  area.signal_button_press_event().connect(
      [view](GdkEventButton* event) {
        // The Mac's Control-click is Ctrl+Alt with the first button here.
        const guint controlKey = GDK_CONTROL_MASK | GDK_MOD1_MASK;
        // Tested ahead of the first-button code, so a Ctrl+Alt press opens the menu and leaves the
        // selection alone.
        if (event->type == GDK_BUTTON_PRESS &&
            (event->button == 3 || (event->button == 1 && (event->state & controlKey) == controlKey))) {
          view->ShowContextMenu(event);
          return true;
        }
        if (event->button != 1) return false;
        // GDK sends a plain press before the double press, so MouseDown has already run for the
        // second click. Just the count is raised here, and the release that follows hands it to
        // MouseUp, where double clicks act.
        if (event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS) {
          view->m_gridEvents.clickCount = event->type == GDK_2BUTTON_PRESS ? 2 : 3;
          return true;
        }
        view->m_gridEvents.clickCount = 1;
        // A click gives the grid the keyboard, also from a text field, so that the
        // keys that follow (Return, the single-key commands) act on the photos; an
        // open rename field loses its focus here and closes without renaming.
        if (!view->DrawingArea().has_focus()) view->DrawingArea().grab_focus();
        view->MouseDown(event->x, event->y, event->state, 1);
        return true;
      },
      false);
  area.signal_button_release_event().connect(
      [view](GdkEventButton* event) {
        if (event->button != 1) return false;
        view->MouseUp(event->x, event->y, event->state, view->m_gridEvents.clickCount);
        return true;
      },
      false);
  area.signal_motion_notify_event().connect(
      [view](GdkEventMotion* event) {
        // With the first button held, motion belongs to the gesture MouseDown began; otherwise it
        // only drives hover.
        if (event->state & GDK_BUTTON1_MASK) view->MouseDragged(event->x, event->y, event->state);
        else view->MouseMoved(event->x, event->y);
        return true;
      },
      false);
  area.signal_scroll_event().connect(
      [view](GdkEventScroll* event) {
        double dx = 0, dy = 0;
        // Up is positive for ContactSheetScrollWheel, while GDK's smooth dy is positive downwards,
        // hence the changed sign: a dy of 0.5 arrives as -0.5.
        if (event->direction == GDK_SCROLL_UP) view->ContactSheetScrollWheel(1, 0);
        else if (event->direction == GDK_SCROLL_DOWN) view->ContactSheetScrollWheel(-1, 0);
        else if (event->direction == GDK_SCROLL_SMOOTH &&
                 gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy))
          view->ContactSheetScrollWheel(-dy, 0);
        else return false;
        return true;
      },
      false);
  area.signal_key_press_event().connect(
      [view](GdkEventKey* event) {
        GridEvents& events = view->m_gridEvents;
        // X delivers an auto-repeat as presses without releases in between.
        const bool repeat = events.heldKeycode != 0 && events.heldKeycode == event->hardware_keycode;
        events.heldKeycode = event->hardware_keycode;
        return view->KeyDownWithModifiers(event->keyval, event->state, repeat);
      },
      false);
  area.signal_key_release_event().connect(
      [view](GdkEventKey* event) {
        // Just the latest key counts. Releasing an earlier one while a later one is still down
        // leaves the later one's repeat intact.
        if (view->m_gridEvents.heldKeycode == event->hardware_keycode) view->m_gridEvents.heldKeycode = 0;
        return false;
      },
      false);
}

// ---- Mouse down ----

void CContactSheetView::MouseDown(double x, double y, guint state, int clickCount) {
  // Cleared ahead of the early returns, so that the release after a refused press finds no control
  // left from an earlier gesture.
  m_cellWhoseButtonWasPressed = kNoCell;
  m_cellButtonPressed = -1;
  if (m_resourcesDeallocated) return;
  if (x < 0 || y < 0 || IsBusy()) return;
  // Both flags hold for the whole gesture: MouseDragged reads them and MouseUp clears them, so
  // letting go of the modifier halfway changes nothing.
  ModifierRoles(state, &m_toggleSelectionInProgress, &m_extendSelectionInProgress);

  const _UnsPoint point = Logical(x, y, m_visibleStart);
  m_cellOver = LogicalPointToCellIndex(&point);
  const unsigned cursorType = WindowHooks().CursorType();
  (void)clickCount;

  if (m_cellOver != kNoCell) {
    const uint32_t documentCell = VisibleCellToDocumentCell(m_cellOver);
    bool nameHit = false;
    // The controls in a cell are tested before selection, and a press on one, apart from the name,
    // leaves the selection as it is.
    if (m_pDocument && documentCell != kNoCell && m_pDocument->ItemHasDeepImageInfo(documentCell)) {
      if (m_pDocument->ItemCapabilities(documentCell, false) & 4) {
        if (TestTagBox(point)) {
          HideHoverButtons();
          HideTooltip();
          // The press just draws the box as pressed. MouseUp does the tagging, and only if the
          // pointer is still over the box, so moving away cancels it.
          DrawTagBoxAtCell(m_cellOver, true);
          m_cellWhoseButtonWasPressed = m_cellOver;
          // m_cellButtonPressed codes: 0 tag box, 1 sound, 2 name, 3 rating, -1 none. MouseUp
          // switches on them, so both places must agree.
          m_cellButtonPressed = 0;
          return;
        }
        if (TestRatingArea(point, m_cellOver, nullptr, false)) {
          HideHoverButtons();
          HideTooltip();
          m_cellWhoseButtonWasPressed = m_cellOver;
          m_cellButtonPressed = 3;
          // Ratings respond at the press and follow the drag; RatingReleasedAtCell ends the
          // gesture in MouseUp.
          ClickOnRatingsAtCell(m_cellOver, point);
          return;
        }
        if (TestColorClassButton(point)) {
          // The colour-class pop-up is the context menu's; it opens from the right button.
          HideHoverButtons();
          HideTooltip();
          return;
        }
      }
      if (TestSoundButton(point)) {
        HideHoverButtons();
        HideTooltip();
        DrawSoundButtonAtCell(m_cellOver, true);
        m_cellWhoseButtonWasPressed = m_cellOver;
        m_cellButtonPressed = 1;
        return;
      }
      if (TestNameButton(point)) {
        HideHoverButtons();
        HideTooltip();
        m_cellWhoseButtonWasPressed = m_cellOver;
        m_cellButtonPressed = 2;
        // No return: a press on the name goes on to the selection code. It skips the hover button
        // test, and renaming waits for the release of a double click.
        nameHit = true;
      }
    }
    if (!nameHit) {
      // -1 means no hover button. A hit is kept until MouseUp, which runs its command if the
      // release is over the same button.
      m_hoverButtonPressed = TestHoverButton(point);
      if (m_hoverButtonPressed != -1) {
        DrawHoverButtonsAtCell(m_cellOver, m_hoverButtonPressed);
        return;
      }
      HideHoverButtons();
      HideTooltip();
    }
    // With cursor type 1 a press in the zoom area zooms and doesn't select, while a press
    // elsewhere in the cell selects as usual. Types other than 0 and 1 never select a cell.
    if (cursorType == 1) {
      if (TestZoomArea(point)) {
        _UnsRect r;
        DrawingRectForCell(&r, m_cellOver);
        SKIntRect thumb;
        thumb.left = static_cast<int32_t>(r.left);
        thumb.right = static_cast<int32_t>(r.right);
        // Back from grid to view coordinates: a cell top of 900 with the view starting at 600
        // becomes 300. The cast to signed comes first because a partly scrolled-off cell has a
        // negative top.
        thumb.top = static_cast<int32_t>(r.top) - static_cast<int32_t>(m_visibleStart);
        thumb.bottom = static_cast<int32_t>(r.bottom) - static_cast<int32_t>(m_visibleStart);
        const SKIntRect zoom = BestZoomRectForThumbRect(thumb);
        // An empty rectangle starts no zoom, but the press is still used up.
        if (zoom.right > zoom.left && zoom.bottom > zoom.top) {
          // Stays set until MouseUp; meanwhile MouseDragged only asks for a redraw.
          m_modalOperationInProgress |= kContactSheetBusyZoomedCell;
          if (m_zoomProgressIndicator) {
            // Centres the indicator: edges 100 and 300 give 200. Widget margins can't be negative,
            // hence the lower limit of 0.
            m_zoomProgressIndicator->set_margin_left(std::max(0, zoom.left + (zoom.right - zoom.left) / 2));
            m_zoomProgressIndicator->set_margin_top(std::max(0, zoom.top + (zoom.bottom - zoom.top) / 2));
          }
          StartZoomTimer();
        }
        return;
      }
    } else if (cursorType != 0) {
      return;
    }
  }

  // Selection.
  if (m_cellOver == kNoCell && !m_toggleSelectionInProgress && !m_extendSelectionInProgress) {
    m_grid.ClearSelectedItemsMarkingChanges(true);
    SetNumItemsSelected(0);
    // Without an initial anchor, a drag that begins on empty space selects nothing, because
    // MouseDragged returns when it finds none.
    m_grid.SetInitialAnchor(kNoCell);
  } else {
    if (VisibleCellToDocumentCell(m_cellOver) == kNoCell) return;
    const uint8_t selection = m_grid.VisibleCellSelection(m_cellOver);
    if (m_toggleSelectionInProgress) {
      // The exclusive-or flips the selected bit and the changed bit is then set: 0 becomes 3, 1
      // becomes 2.
      const uint8_t flipped = static_cast<uint8_t>(((selection ^ kSelected) | kChanged));
      m_grid.SetVisibleCellSelection(m_cellOver, flipped);
      // The value this first cell took is what a drag paints on the cells it crosses, so one drag
      // either selects or deselects and never alternates.
      m_shiftSelectValue = (flipped & kSelected) != 0;
      if (m_shiftSelectValue) m_grid.SetAnchors(m_cellOver, m_cellOver);
      m_userScrolled = false;
      SetNumItemsSelected(m_grid.CalcNumItemsSelected());
      m_curMegabytesSelected = -1.0f;
      if (NumItemsSelected() == 0) m_grid.SetAnchors(kNoCell, kNoCell);
    } else if (m_extendSelectionInProgress && m_grid.InitialAnchor() != kNoCell) {
      // Extending needs a fixed end. Without an initial anchor the click is treated as a plain one
      // by the branches below.
      m_grid.ExtendSelectionTo(m_cellOver);
    } else if (selection & kSelected) {
      // A press on a selected cell keeps the whole selection, because it may start a drag of
      // several photos. If it turns out to be a click, MouseUp reduces the selection to this cell.
      m_startingDragOperation = true;
      // gtk_get_current_event returns a copy that the caller owns, so the former one is freed
      // before it is replaced.
      if (m_dragMouseDownEvent) gdk_event_free(m_dragMouseDownEvent);
      m_dragMouseDownEvent = gtk_get_current_event();
      return;
    } else {
      m_grid.ClearSelectedItemsMarkingChanges(true);
      m_grid.SetAnchors(m_cellOver, m_cellOver);
      m_userScrolled = false;
      m_grid.SetVisibleCellSelection(m_cellOver, kSelected | kChanged);
      SetNumItemsSelected(1);
      m_curMegabytesSelected = -1.0f;
    }
  }
  m_grid.DrawChangedSelections();
  SetStatusSelected(NumItemsSelected());
  SelectionChangedInternally();
}

// ---- Mouse dragged ----

void CContactSheetView::MouseDragged(double x, double y, guint /*state*/) {
  if (m_resourcesDeallocated) return;
  // A drag of photos may go on after the window has lost the keyboard; the other gestures stop.
  if (!IsInKeyWindow() && !m_startingDragOperation) return;
  if (m_modalOperationInProgress != 0 && m_modalOperationInProgress != kContactSheetBusyZoomedCell) return;
  UpdateCursor(x, y);
  // Kept before clamping: a pointer above the view has a negative y, and the scroll test below
  // needs it.
  const double viewY = y;
  x = std::max(0.0, x);
  y = std::max(0.0, y);
  const _UnsPoint point = Logical(x, y, m_visibleStart);

  if (m_hoverButtonPressed != -1) {
    const int32_t now = TestHoverButton(point);
    // The button looks pressed only while the pointer is over the one first hit, which shows
    // whether a release would count.
    DrawHoverButtonsAtCell(m_cellOver, now == m_hoverButtonPressed ? now : -1);
    return;
  }
  if (m_cellWhoseButtonWasPressed != kNoCell) {
    if (m_cellButtonPressed == 3) {
      SKLog("mouseDragged: after click on ratings area with cell %lu",
            static_cast<unsigned long>(m_cellWhoseButtonWasPressed));
      ClickOnRatingsAtCell(m_cellWhoseButtonWasPressed, point);
    }
    // A gesture that began on a cell control never turns into a selection drag.
    return;
  }
  if (m_modalOperationInProgress & kContactSheetBusyZoomedCell) {
    SetNeedsDisplay();
    return;
  }

  m_cellOver = LogicalPointToCellIndex(&point);
  // A pointer held still outside the view sends no motion events, so the timer repeats this call
  // and the grid keeps scrolling. Coming back inside stops it.
  if (viewY >= 0 && viewY < BoundsHeight()) {
    RemoveDragTimer();
  } else {
    if (viewY >= BoundsHeight()) ScrollBy(static_cast<long>(m_cellHeight), true);
    else ScrollBy(-static_cast<long>(m_cellHeight), true);
    StartDragTimer();
  }
  if (m_cellOver == kNoCell) return;

  if (m_toggleSelectionInProgress) {
    const uint8_t selection = m_grid.VisibleCellSelection(m_cellOver);
    // Cells that already have the painted value are left alone, which saves a recount and a redraw
    // on each motion within one cell.
    if (((selection & kSelected) != 0) == m_shiftSelectValue) return;
    m_grid.SetVisibleCellSelection(m_cellOver, static_cast<uint8_t>((m_shiftSelectValue ? kSelected : 0) | kChanged));
    SetNumItemsSelected(m_grid.CalcNumItemsSelected());
    m_curMegabytesSelected = -1.0f;
    if (NumItemsSelected() == 1) {
      m_grid.SetAnchors(m_cellOver, m_cellOver);
      m_userScrolled = false;
    } else if (NumItemsSelected() == 0) {
      m_grid.SetAnchors(kNoCell, kNoCell);
      m_userScrolled = false;
    }
  } else if (m_startingDragOperation) {
    // The drag gets the stored press event rather than the current motion, so it starts from where
    // the button went down.
    DragSelectedItemsFromEvent(m_dragMouseDownEvent);
    SetNumItemsSelected(m_grid.CalcNumItemsSelected());
    return;
  } else {
    if (m_grid.InitialAnchor() == kNoCell) return;
    m_grid.ExtendSelectionTo(m_cellOver);
  }
  m_grid.DrawChangedSelections();
  SetStatusSelected(NumItemsSelected());
  SelectionChangedInternally();
}

// ---- Drag timer ----

void CContactSheetView::StartDragTimer() {
  // MouseDragged calls this on each motion outside the view; a running timer is kept so that ticks
  // don't pile up.
  if (m_dragTimer.connected()) return;
  m_dragTimer = Glib::signal_timeout().connect(
      [this] {
        FireDragTimer();
        // True keeps the timeout repeating until RemoveDragTimer disconnects it.
        return true;
      },
      kDragTimerMilliseconds);
  m_dragScrollTimerActive = true;
}

void CContactSheetView::RemoveDragTimer() {
  m_dragTimer.disconnect();
  m_dragScrollTimerActive = false;
}

void CContactSheetView::FireDragTimer() {
  if (!IsInKeyWindow()) return;
  double x = 0, y = 0;
  // Passes the pointer's present position on as a drag. The state can be 0 because MouseDragged
  // doesn't read it.
  if (PointerInArea(DrawingArea(), &x, &y, nullptr)) MouseDragged(x, y, 0);
}

// ---- Mouse up ----

void CContactSheetView::MouseUp(double x, double y, guint state, int clickCount) {
  if (m_resourcesDeallocated) return;
  const bool option = (state & GDK_MOD1_MASK) != 0;
  x = std::max(0.0, x);
  y = std::max(0.0, y);
  const _UnsPoint point = Logical(x, y, m_visibleStart);

  bool activated = false;
  // A release in a window without the keyboard only brings that window forward; the flag keeps the
  // same click from also running a command.
  if (!IsInKeyWindow()) {
    if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel()); window && window->get_is_toplevel()) {
      window->present();
      activated = true;
    }
  }
  m_toggleSelectionInProgress = false;
  m_extendSelectionInProgress = false;
  RemoveDragTimer();

  const uint32_t pressedCell = m_cellWhoseButtonWasPressed;
  const int32_t pressedControl = m_cellButtonPressed;
  // No control or selection command runs in this case, but a zoom in progress must end here, since
  // the release is what closes it.
  if (IsBusy() || activated) {
    m_startingDragOperation = false;
    if (m_modalOperationInProgress & kContactSheetBusyZoomedCell) {
      m_modalOperationInProgress &= ~kContactSheetBusyZoomedCell;
      StopZoomTimer();
    }
  } else if (pressedCell != kNoCell) {
    // Sound and tag act only if the release is still over them. Rating needs no such test, as it
    // already followed the pointer.
    switch (pressedControl) {
      case 2:
        if (clickCount >= 2) RenameVisibleCell(pressedCell);
        break;
      case 1:
        if (TestSoundButton(point)) SoundButtonClickedAtCell(pressedCell);
        break;
      case 3:
        RatingReleasedAtCell(pressedCell, point);
        break;
      case 0:
        if (TestTagBox(point)) TagBoxClickedAtCell(pressedCell);
        break;
      default:
        break;
    }
  } else if (const uint32_t cell = LogicalPointToCellIndex(&point); cell != kNoCell) {
    const uint32_t documentCell = VisibleCellToDocumentCell(cell);
    // Quick clicks on a hover button, such as rotating twice, also count as a double click, so
    // they are kept out and handled as button presses below.
    if (clickCount >= 2 && m_hoverButtonPressed == -1) {
      m_startingDragOperation = false;
      const bool previewFirst =
          StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::doubleClickDoesPreview) != 0;
      if (documentCell != kNoCell && m_pDocument) {
        if (option == previewFirst) {
          SKImageInfoPtr info;
          m_pDocument->ItemImageInfoPtr(documentCell, info, &KIVPrefs::GetGlobalKIVPrefs());
          bool can = false;
          // The preview needs both answers: a result of 0 from the call and the flag set to true.
          if (info && KIVCanPreview(&KIVPrefs::GetGlobalKIVPrefs(), info.get(), &can) == 0 && can) {
            HideHoverButtons();
            HideTooltip();
            RunPreviewWithInitialDocumentCell(documentCell);
          }
        } else {
          EditDocumentItem(m_pDocument, documentCell, GetLaunchingSettings().editRawPlusJPEGEditsRaw != 0);
        }
      }
    } else if (m_startingDragOperation) {
      // The press hit an already selected cell and left the selection alone. This release reduces
      // it to the one cell: with five photos selected, a plain click on one of them leaves just
      // that one.
      m_startingDragOperation = false;
      m_grid.ClearSelectedItemsMarkingChanges(true);
      m_grid.SetInitialAnchor(cell);
      m_userScrolled = false;
      m_grid.SetVisibleCellSelection(cell, kSelected | kChanged);
      SetNumItemsSelected(1);
      m_curMegabytesSelected = -1.0f;
      m_grid.DrawChangedSelections();
      SelectionChangedInternally();
    }
    if (m_hoverButtonPressed == -1) {
      // Followers hear of a single selection on release, not on press, and just when the release
      // is on the anchor cell, so a selection drag doesn't notify them along the way.
      if (cell == m_grid.InitialAnchor() && NumItemsSelected() == 1) SingleSelectionDidChange(documentCell);
    } else {
      m_startingDragOperation = false;
      DrawHoverButtonsAtCell(m_cellOver, -1);
      // Releasing elsewhere cancels the command; the buttons were already drawn unpressed above.
      if (TestHoverButton(point) == m_hoverButtonPressed) {
        switch (m_hoverButtonPressed) {
          case 0:
            RotateCellCW(cell);
            break;
          case 1:
            RotateCellCCW(cell);
            break;
          case 2: {
            ContactSheetItemViewer viewer(this);
            Services().RunIPTCInfo(Handle(), documentCell, &viewer);
            SetNeedsDisplay();
            break;
          }
          case 3:
            HideHoverButtons();
            HideTooltip();
            RunPreviewWithInitialDocumentCell(documentCell);
            break;
          default:
            break;
        }
      }
    }
  }

  // Runs after whichever branch was taken, also when busy, so a control drawn as pressed doesn't
  // stay that way.
  if (pressedCell != kNoCell) {
    if (pressedControl == 1) DrawSoundButtonAtCell(pressedCell, false);
    else if (pressedControl == 0) DrawTagBoxAtCell(pressedCell, false);
  }
  // The gesture state is cleared last because the code above still reads it; a leftover hover
  // button would make the next drag act on it.
  m_startingDragOperation = false;
  m_cellWhoseButtonWasPressed = kNoCell;
  m_cellButtonPressed = -1;
  m_hoverButtonPressed = -1;
  SetStatusSelected(NumItemsSelected());
}

// ---- Hover and tracking ----

void CContactSheetView::MouseMoved(double x, double y) {
  if (m_resourcesDeallocated || !IsInKeyWindow() || IsBusy()) return;
  UpdateCursor(x, y);
  if (x < 0 || y < 0 || x >= BoundsWidth() || y >= BoundsHeight()) {
    m_cellOver = kNoCell;
    return;
  }
  const _UnsPoint point = Logical(x, y, m_visibleStart);
  m_cellOver = LogicalPointToCellIndex(&point);
  if (m_cellOver != kNoCell) {
    // Hover buttons are drawn once on entering a cell, while the tooltip is updated on each
    // motion.
    if (m_cellOver != m_lastCellOver) DrawHoverButtonsAtCell(m_cellOver, -1);
    ShowTooltip(x, y);
  } else if (m_lastCellOver != kNoCell) {
    // Runs once on leaving the cells, since m_lastCellOver becomes kNoCell just below.
    HideHoverButtons();
    HideTooltip();
  }
  m_lastCellOver = m_cellOver;
}

void CContactSheetView::MouseEntered() {
  if (m_resourcesDeallocated) return;
  // During a rename the hover state is left alone, but the cursor and tooltip are still refreshed.
  // The Z key also comes through here to show its new cursor.
  if (!(m_modalOperationInProgress & kContactSheetBusyRenaming)) {
    CThumbnailView::MouseEntered();
    RemoveDragTimer();
  }
  double x = 0, y = 0;
  if (PointerInArea(DrawingArea(), &x, &y, nullptr)) {
    UpdateCursor(x, y);
    ShowTooltip(x, y);
  }
}

void CContactSheetView::MouseExited() {
  if (m_resourcesDeallocated) return;
  if (!(m_modalOperationInProgress & kContactSheetBusyRenaming)) {
    m_cellOver = kNoCell;
    CThumbnailView::MouseExited();
    HideHoverButtons();
    HideTooltip();
  }
  // Done even during a rename. A null cursor makes the window use its parent's.
  if (GdkWindow* window = DrawingArea().get_window() ? DrawingArea().get_window()->gobj() : nullptr)
    gdk_window_set_cursor(window, nullptr);
}

bool CContactSheetView::MouseClickIsInSelection(double x, double y) {
  if (x < 0 || y < 0 || !m_pDocument) return false;
  const _UnsPoint point = Logical(x, y, m_visibleStart);
  const uint32_t cell = LogicalPointToCellIndex(&point);
  return cell != kNoCell && VisibleCellToDocumentCell(cell) != kNoCell && (m_grid.VisibleCellSelection(cell) & kSelected);
}

// ---- Wheel ----

void CContactSheetView::ContactSheetScrollWheel(double deltaY, double pointDeltaY) {
  if (m_resourcesDeallocated || IsBusy()) return;
  // Remembered to tell whether the wheel moved the view; at either end of the grid it may not.
  const uint32_t before = m_visibleStart;
  if (m_lastCellOver != kNoCell) {
    // Hover buttons are off while the content moves under the pointer, and the cell that had them
    // is redrawn without them.
    EnableHoverButtons(false);
    HideHoverButtons();
    RedrawCell(m_lastCellOver);
    // Forgetting the cell makes the next MouseMoved treat the one under the pointer as new and
    // draw its buttons again.
    m_lastCellOver = kNoCell;
  }
  ScrollWheel(deltaY, pointDeltaY);
  EnableHoverButtons(true);
  if (m_visibleStart == before) return;
  // Hover state and a selection drag catch up with the cell now under the mouse.
  Glib::signal_idle().connect_once(sigc::track_obj(
      [this] {
        // Scrolling under a still pointer sends no motion event, so one is imitated from the
        // present position. It runs when the main loop is idle, and track_obj drops the call if
        // the view is destroyed first.
        double x = 0, y = 0;
        bool down = false;
        if (!PointerInArea(DrawingArea(), &x, &y, &down)) return;
        if (down) MouseDragged(x, y, 0);
        else MouseMoved(x, y);
      },
      *this));
}

// ---- Toolbar actions ----

void CContactSheetView::OnThumbnailSize(double sliderValue) {
  if (!m_initialUpdateCalled) return;
  // Slider values 0 to 14 cover 64 to 512 in steps of 32: 4 gives 192. Fractions are cut off and
  // values outside are clamped.
  const double points = sliderValue * 32.0 + 64.0;
  const uint32_t size = static_cast<uint32_t>(std::clamp(std::trunc(points), 64.0, 512.0));
  if (size == m_thumbSize) return;
  // Read before the size changes, because the new layout puts other cells at the top; scrolling
  // back to it keeps the user's place.
  const uint32_t topLeft = TopLeftVisibleCell();
  m_thumbSize = size;
  RecalcCellSizes();
  ScrollToCell(topLeft);
  ResetPrecacheIndex();
}

void CContactSheetView::OnSortPopup(int index) {
  if (index < 0) return;
  ContactSheetWindow* window = m_contactSheetWindow;
  // The entry just past the custom sorts opens the dialog. The slot chosen there replaces the
  // index: slot 2 becomes kSortByFirstCustom + 2, and the code goes on as if that entry had been
  // picked.
  if (index == kSortByFirstCustom + kCustomSortCount) {
    int slot = 0;
    if (!Services().RunCustomSortDialog(&slot) || slot < 0 || slot >= kCustomSortCount) {
      // After a cancelled dialog or a slot out of range the sort is unchanged, so the pop-up is
      // brought back in line with it.
      WindowHooks().AdjustSortPopup(window);
      return;
    }
    index = slot + kSortByFirstCustom;
  }
  if (index > kSortByFirstCustom + kCustomSortCount) return;
  if (index >= kSortByFirstCustom) {
    const CustomSort& custom = GetContactSheetSettings().customSorts[index - kSortByFirstCustom];
    // The slot's keys are set before the sort type is switched to it, so the type doesn't take
    // effect with the keys of another slot.
    m_grid.SetCustomSort(custom.primary, custom.secondary, custom.secondaryReversed);
  }
  m_grid.SetSortType(index);
  WindowHooks().AdjustSortPopup(window);
  // With Option held, the arrangement is taken before UpdateAll runs. The flag then records that
  // an arrangement is already present.
  if (index == kSortByArrangement && AppUtils::IsOptionKeyDown()) {
    m_grid.ArrangeAsShown();
    m_haveLoadedArrangement = true;
  }
  UpdateAll();
}

void CContactSheetView::OnReverseCheckbox(bool reversed) {
  m_grid.SetSortReversed(reversed);
  UpdateAll();
}

void CContactSheetView::OnViewByPopup(int viewType) {
  // Set before UpdateAll, which has to work from the new view type.
  m_grid.SetViewType(viewType);
  UpdateAll();
}
