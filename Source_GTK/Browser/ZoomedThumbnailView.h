// The zoomed copy of a dialog's thumbnail: the geometry of the borderless window
// that floats over the dialog while the button is held, its content view (which
// asks the document for the preview every 0.1 s until it has drawn a final one),
// and the dialog window class that gives the thumbnail its key shortcuts.
// Main thread only.
#pragma once

#include <cairo.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "KIV/KIVCropRect2D.h"

class CSKDoc;
class ThumbnailControl;
class ThumbnailCropCallbacks;

// Where the zoomed window goes: its screen rectangle (origin top left, y down) and
// F, the largest side in points that the request size is made from.
struct ZoomedThumbnailFrame {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int fitSize = 0;
  bool anchorRight = false;
  bool anchorTop = false;
};

// The largest fit of the item (width and height already swapped for a quarter
// turn) inside the content area, placed at the thumbnail's corner farthest from
// the content's centre. Thumbnail rectangle in content coordinates (y down), its
// top-left corner on the screen. An empty frame when nothing fits.
ZoomedThumbnailFrame ComputeZoomedThumbnailFrame(int contentWidth, int contentHeight, int thumbX, int thumbY,
                                                 int thumbWidth, int thumbHeight, int thumbScreenX, int thumbScreenY,
                                                 int itemWidth, int itemHeight);

class ZoomedThumbnailView : public Gtk::DrawingArea {
 public:
  // Starts the loader timer; the view is opaque and draws top down.
  ZoomedThumbnailView(CSKDoc* document, unsigned long documentCell, long requestSize);
  ~ZoomedThumbnailView() override;
  ZoomedThumbnailView(const ZoomedThumbnailView&) = delete;
  ZoomedThumbnailView& operator=(const ZoomedThumbnailView&) = delete;

  // Stops the loader timer.
  void PrepareForClose();
  bool IsLoaderTimerRunning() const { return m_timer.connected(); }
  // Asks for the preview and redraws at once while no final one has been drawn.
  void FireLoaderTimer();
  // Draws the current preview into a context in view coordinates.
  void DrawRect(cairo_t* context);

  uint32_t GetProfileID();
  float GetPointToPixelScale();
  bool IsHighDPI();
  int32_t GetBitmapDimensionScaled(long pixels);
  long RequestSize() const { return m_requestSize; }
  bool DrawnAtFinalQuality() const { return m_bDrawnAtFinalQuality; }
  // The view's size (the allocation, or what SetBoundsSize gave before one).
  void SetBoundsSize(int width, int height);
  int BoundsWidth() const;
  int BoundsHeight() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  CSKDoc* m_pDocument;
  unsigned long m_documentItem;
  sigc::connection m_timer;
  long m_requestSize;
  bool m_bDrawnAtFinalQuality = false;
  std::unique_ptr<ThumbnailCropCallbacks> m_croppingCallbacks;
  std::unique_ptr<KIVCropRect2D> m_croppingRect;
  int m_boundsWidth = 0;
  int m_boundsHeight = 0;
};

// A dialog window that gives its thumbnail keyboard shortcuts: Ctrl+Alt+Z shows
// the zoomed copy while Z is held, Ctrl+Alt+T toggles the tag (the Mac Control key
// is Ctrl+Alt here), and its actions set the colour class and the rating.
class ZoomedThumbnailWindow : public Gtk::Window {
 public:
  ZoomedThumbnailWindow();
  ~ZoomedThumbnailWindow() override;

  // The dialog's thumbnail view (not owned).
  void SetThumbnailControl(ThumbnailControl* view) { thumbnailControl = view; }
  ThumbnailControl* GetThumbnailControl() const { return thumbnailControl; }
  // The key equivalents of the window's delegate: true when it took the event.
  void SetKeyEquivalentHandler(std::function<bool(GdkEventKey*)> handler) { m_keyEquivalents = std::move(handler); }
  // The shortcut rules for one key event; true when the event goes no further.
  bool SendKeyEvent(GdkEventKey* event);

  void SetColorClassNone();
  void SetColorClass1();
  void SetColorClass2();
  void SetColorClass3();
  void SetColorClass4();
  void SetColorClass5();
  void SetColorClass6();
  void SetColorClass7();
  void SetColorClass8();
  void Set0Stars();
  void Set1Stars();
  void Set2Stars();
  void Set3Stars();
  void Set4Stars();
  void Set5Stars();

 protected:
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_key_release_event(GdkEventKey* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;

 private:
  ThumbnailControl* thumbnailControl = nullptr;
  std::function<bool(GdkEventKey*)> m_keyEquivalents;
  // GTK reports an auto-repeat as another press without a release in between.
  bool m_tDown = false;
  bool m_zDown = false;
};
