// The view of a dialog's thumbnail control: draws the control's preview centred
// with its crop box and frame, the optional gadgets (tag box, colour class,
// rating) along the bottom edge, edits them by mouse and context menu, and opens
// the zoomed copy while the button is held on the picture. Inert until
// CThumbnailControl::SetItem binds it. Main thread only.
#pragma once

#include <cairo.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/menu.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <memory>

#include "Browser/RoundRectPaths.h"

class CThumbnailControl;
class ZoomedThumbnailView;

class ThumbnailControl : public Gtk::DrawingArea {
 public:
  // Loads the shared images once, builds the three paths and starts the
  // mouse-polling timer.
  ThumbnailControl();
  ~ThumbnailControl() override;
  ThumbnailControl(const ThumbnailControl&) = delete;
  ThumbnailControl& operator=(const ThumbnailControl&) = delete;

  // ---- Binding (CThumbnailControl::SetItem) ----
  void SetThumbnailControl(CThumbnailControl* control) { m_pThumbnailControl = control; }
  CThumbnailControl* GetThumbnailControl() const { return m_pThumbnailControl; }
  // Forgets the zoomed window without closing it.
  void ClearZoomedWindow();

  // ---- Window ----
  // Stops the polling timer and the watch of the window.
  void ParentWindowWillClose();
  bool IsPollingTimerRunning() const { return m_timer.connected(); }
  void FireMousePollingTimer();
  // Whether the pointer lies in the bounds.
  bool MouseInRect();
  void ResetCursorRects();

  // ---- Display ----
  uint32_t GetProfileID();
  float GetPointToPixelScale();
  bool IsHighDPI();
  int32_t ThumbSizeInPixels(double points);
  // The view's size (the allocation, or what SetBoundsSize gave before one).
  int BoundsWidth() const;
  int BoundsHeight() const;
  // Lays the view out for a size without a window (drawing into an offscreen context).
  void SetBoundsSize(int width, int height);
  // One drawing pass into a context in view coordinates for the dirty rectangle.
  void DrawRect(cairo_t* context, const SKFloatRect& dirty);
  void DrawTagBoxWithPressedState(bool pressed);

  // ---- Gadgets ----
  // Whether gadgets are shown, hit-tested and editable now.
  bool GadgetsActive();
  void TagBoxRect(SKFloatRect* rect);
  void ColorClassRect(SKFloatRect* rect);
  void RatingRect(SKFloatRect* rect);
  bool TestTagBox(double x, double y);
  bool TestColorClassButton(double x, double y);
  // True inside the rating strip with the star value 0..5 in *starValue (when not
  // null); with relax only the horizontal position counts.
  bool TestRatingArea(double x, double y, long* starValue, bool relax);
  void ClickOnRatingsAt(double x, double y);
  // The edits: each does nothing unless gadgets are on (and, for tag and rating,
  // the item has its full image information).
  void SetRating(int16_t rating);
  void ToggleTag();
  void SetColorClass(int16_t colorClass);
  void OnContextSetColorClass(int16_t colorClass) { SetColorClass(colorClass); }

  // ---- Mouse (null events come from the keyboard shortcuts) ----
  void MouseDown(const GdkEventButton* event);
  void MouseDragged(const GdkEventMotion* event);
  void MouseUp(const GdkEventButton* event);
  void MouseMoved(double x, double y);
  void MouseEntered();
  void MouseExited();
  void RightMouseDown(const GdkEventButton* event);
  // The colour-class menu (nine items), owned by the caller; null without gadgets.
  Gtk::Menu* MenuForEvent(const GdkEventButton* event);

  // ---- Zoomed copy ----
  bool IsZoomed() const { return m_zoomedWindow != nullptr; }
  void KillZoomedThumbnail();
  Gtk::Window* ZoomedWindow() const { return m_zoomedWindow.get(); }
  ZoomedThumbnailView* ZoomedView() const { return m_zoomedThumbnailView; }
  long GadgetButtonPressed() const { return m_gadgetButtonPressed; }
  bool MouseButtonIsDown() const { return m_mouseButtonIsDown; }
  // The cursor last set on the view: 0 arrow, 1 zoom in, 2 zoom out.
  int CurrentCursor() const { return m_cursor; }

  static constexpr int kCursorArrow = 0;
  static constexpr int kCursorZoomIn = 1;
  static constexpr int kCursorZoomOut = 2;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  bool on_motion_notify_event(GdkEventMotion* event) override;
  bool on_enter_notify_event(GdkEventCrossing* event) override;
  bool on_leave_notify_event(GdkEventCrossing* event) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  // Whether the view's window is the active one (tests answer for it).
  virtual bool IsInKeyWindow();
  // The pointer in view coordinates; false when it cannot be read.
  virtual bool PointerPosition(double* x, double* y);
  void SetCursor(int cursor);

 private:
  void OpenZoomedWindow();
  void ViewDidMoveToWindow();
  void StopPollingTimer();

  CThumbnailControl* m_pThumbnailControl = nullptr;
  std::unique_ptr<Gtk::Window> m_zoomedWindow;
  ZoomedThumbnailView* m_zoomedThumbnailView = nullptr;
  int m_trackingRect = -1;
  sigc::connection m_timer;
  long m_gadgetButtonPressed = -1;
  bool m_mouseButtonIsDown = false;
  cairo_path_t* m_colorClassRoundRect = nullptr;
  cairo_path_t* m_colorClassNoneRoundRect = nullptr;
  cairo_path_t* m_fiveStarRatingRoundRect = nullptr;

  // Toolkit state: the watched window, the size laid out for without one, the cursor.
  Gtk::Window* m_watchedWindow = nullptr;
  sigc::connection m_windowWillClose;
  sigc::connection m_hierarchyChanged;
  int m_boundsWidth = 0;
  int m_boundsHeight = 0;
  int m_cursor = kCursorArrow;
};
