// The filmstrip on screen: one drawing area with a horizontal and a vertical
// scroller sharing one adjustment, drawing the cells that show and forwarding
// clicks, keys and the wheel to the strip's model. It runs down beside the previews
// (its scroller at the right edge) and across under them, as the window's split
// view lies. Main thread only.
#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/scrollbar.h>

#include <functional>
#include <memory>

#include "KIV/KIVCropRect2D.h"
#include "Preview/CoreGraphicsCropCallbacks.h"
#include "Preview/FilmstripModel.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"

struct DocumentNotification;

class CGalleryView : public GalleryContainerView, public FilmstripHost {
 public:
  explicit CGalleryView(PreviewFilmstrip& model);
  ~CGalleryView() override;

  PreviewFilmstrip& Model() { return m_model; }
  Gtk::DrawingArea& Area() { return m_area; }
  Gtk::Scrollbar& HorizontalScroller() { return m_horizontal; }
  Gtk::Scrollbar& VerticalScroller() { return m_vertical; }
  // Called after a cell's update was taken, with the document cell.
  void SetCellUpdated(std::function<void(uint32_t)> f) { m_cellUpdated = std::move(f); }
  // Starts or stops following the document's cell updates.
  void ObserveDocument(bool on);
  void HandleCellUpdate(const DocumentNotification& note);

  // ---- FilmstripHost ----
  void Redraw() override { m_area.queue_draw(); }
  void RedrawRect(int32_t x, int32_t y, int32_t w, int32_t h) override { m_area.queue_draw_area(x, y, w, h); }
  void ScrollersChanged() override;
  uint32_t ThumbSizeInPixels() override;
  uint32_t ProfileID() override;

 protected:
  // A cell across and a scroller: what the strip asks of the pane that holds it.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  bool OnDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  double PointToPixelScale();

  PreviewFilmstrip& m_model;
  Gtk::DrawingArea m_area;
  Glib::RefPtr<Gtk::Adjustment> m_adjustment;
  Gtk::Scrollbar m_horizontal, m_vertical;
  std::unique_ptr<PreviewCropCallbacks> m_cropCallbacks;
  std::unique_ptr<KIVCropRect2D> m_crop;
  std::function<void(uint32_t)> m_cellUpdated;
  int m_observer = 0;
  bool m_settingScrollers = false;
};
