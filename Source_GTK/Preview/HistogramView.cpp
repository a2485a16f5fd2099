/*
 * Draws the histogram picture of one document cell inside a one-pixel frame. SetDocument tells the
 * binding which cell is meant and how it renders, and the binding's answer decides whether the
 * held picture stays, is redrawn or is dropped. The picture is made late: dropping it queues a
 * draw, and on_draw has FetchPicture make a new one when none is held.
 */
#include "Source_GTK/Preview/HistogramView.h"

#include "Document/CSKDoc.h"
#include "KIV/KIVHistogram.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

SKImageInfoPtr InfoFor(CSKDoc* document, uint32_t cell, bool companion) {
  SKImageInfoPtr info;
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  if (companion)
    document->ItemCompanionImageInfoPtr(cell, info, prefs);
  else
    document->ItemImageInfoPtr(cell, info, prefs);
  return info;
}

}  // namespace

CHistogramView::CHistogramView() = default;

// The picture and its frame, 258 x 130; in a narrower column its right part is cut
// off rather than the column held open.
void CHistogramView::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 0;
  natural = 258;
}

void CHistogramView::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = 130; }

CHistogramView::~CHistogramView() = default;

void CHistogramView::MakeInvalid() {
  m_picture.reset();
  queue_draw();
}

void CHistogramView::SetDocument(CSKDoc* document, uint32_t cell) {
  m_document = document;
  using A = PreviewHistogramBinding::Action;
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  // A cell the document does not hold is bound as no document, and the movie, companion and
  // quality questions are then not asked about it.
  const bool bound = document && cell != 0xFFFFFFFF && document->ContainsDocumentCell(cell);
  const bool movie = bound && document->ItemIsAMovie(cell, prefs);
  const bool companion = bound && !movie && document->IsItemRenderingCompanion(cell);
  const bool high = bound && !movie && document->ItemRenderRequestsHighQuality(cell, prefs);
  switch (m_binding.Bind(bound ? document : nullptr, cell, movie, companion, high, m_picture != nullptr)) {
    case A::kNothing: break;
    case A::kRedraw: queue_draw(); break;
    case A::kInvalidateHistogram:
      // The image info's own histogram is invalidated before the bitmap is dropped, so that the
      // next draw does not build its picture from the old one.
      if (SKImageInfoPtr info = InfoFor(document, cell, companion)) KIVInvalidateHistogram(info.get());
      MakeInvalid();
      break;
    case A::kDiscard: MakeInvalid(); break;
  }
}

void CHistogramView::FetchPicture() {
  const uint32_t cell = m_binding.Cell();
  // WindowWillClose clears the binding but leaves m_document as it was, so the binding is asked
  // too before that pointer is used.
  if (m_picture || !m_document || !m_binding.Document() || cell == 0xFFFFFFFF) return;
  if (!m_document->ContainsDocumentCell(cell)) return;
  if (SKImageInfoPtr info = InfoFor(m_document, cell, m_binding.Companion()))
    m_picture.reset(KIVMacNewHistogramBitmap(info.get()));
}

bool CHistogramView::on_draw(const Cairo::RefPtr<Cairo::Context>& context) {
  cairo_t* cr = context->cobj();
  const int w = get_allocated_width(), h = get_allocated_height();
  if (!ThemeSetSourceColor(cr, "HistogramBackground")) cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_paint(cr);
  FetchPicture();
  if (m_picture) m_picture->Draw(cr, 1, 1, false);
  if (!ThemeSetSourceColor(cr, "HistogramFrame")) cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  cairo_set_line_width(cr, 1);
  // Half-pixel corners put the line exactly on pixels: at 258 x 130 it covers columns 0 and 257,
  // and the 256-wide picture fills 1 to 256 between them.
  cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
  cairo_stroke(cr);
  return true;
}
