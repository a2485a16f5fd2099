/*
 * Holds two previews in one Gtk::Fixed and gives each the frame that the container model chooses.
 * A new allocation is handed to the model, which places the panes through LayoutPane in
 * coordinates relative to this container. Until SetModel has supplied a model, pane A fills the
 * whole area.
 */
#include "Source_GTK/Preview/CPreviewContainer.h"

CPreviewContainer::CPreviewContainer() {
  set_has_window(false);
  put(m_a, 0, 0);
  put(m_b, 0, 0);
  m_a.show();
  m_b.hide();
  set_hexpand(true);
  set_vexpand(true);
  set_size_request(200, 150);
}

void CPreviewContainer::SetModel(PreviewContainerModel* model) {
  m_model = model;
  m_a.SetContainer(model);
  m_b.SetContainer(model);
}

void CPreviewContainer::GetBounds(double* x, double* y, double* w, double* h) {
  const Gtk::Allocation a = get_allocation();
  *x = 0;
  *y = 0;
  *w = a.get_width();
  *h = a.get_height();
}

void CPreviewContainer::LayoutPane(PreviewPane& pane, double x, double y, double w, double h, bool visible) {
  const int i = &pane == static_cast<PreviewPane*>(&m_a) ? 0 : 1;
  COneUpPreview& view = i == 0 ? m_a : m_b;
  const Gtk::Allocation base = get_allocation();
  // The container has no window of its own, so child frames need its origin added: base x 10 and
  // pane x 100 give 110. A size of 0.6 truncates to 0 and is raised to 1.
  m_frames[i] = Gtk::Allocation(base.get_x() + int(x), base.get_y() + int(y), std::max(1, int(w)), std::max(1, int(h)));
  m_visible[i] = visible;
  // In one-photo mode B is hidden rather than moved out of sight.
  if (visible && !view.get_visible()) view.show();
  if (!visible && view.get_visible()) view.hide();
  if (visible) view.size_allocate(m_frames[i]);
  view.queue_draw();
}

void CPreviewContainer::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Fixed::on_size_allocate(allocation);
  if (m_model) {
    m_model->AdjustSubviews();
  } else {
    m_a.size_allocate(allocation);
  }
}

bool CPreviewContainer::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  cr->set_source_rgb(0.5, 0.5, 0.5);
  cr->paint();
  return Gtk::Fixed::on_draw(cr);
}
