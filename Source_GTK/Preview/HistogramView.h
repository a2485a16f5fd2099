// The histogram of the primary preview's photo in the side panels: the image
// library's 256 x 128 picture drawn at (1, 1) at its own size inside a themed
// background and frame, kept until the photo or the way it renders changes.
// Main thread only.
#pragma once

#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <memory>

#include "Preview/PreviewSidePanelsModel.h"

class CSKDoc;
class KIVMacBitmap;

class CHistogramView : public Gtk::DrawingArea {
 public:
  CHistogramView();
  ~CHistogramView() override;

  void SetDocument(CSKDoc* document, uint32_t cell);
  // Forgets the document; the picture stays until the next binding replaces it.
  void WindowWillClose() { m_binding.WindowWillClose(); }
  void MakeInvalid();
  bool HasPicture() const { return m_picture != nullptr; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;

 private:
  void FetchPicture();
  CSKDoc* m_document = nullptr;
  PreviewHistogramBinding m_binding;
  std::unique_ptr<KIVMacBitmap> m_picture;
};
