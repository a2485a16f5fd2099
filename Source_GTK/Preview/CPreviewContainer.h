// The view of the preview window that holds the two large previews and lays them
// out as the container model says (one photo, top and bottom, side by side).
// Main thread only.
#pragma once

#include <gtkmm/fixed.h>

#include <algorithm>
#include <functional>
#include <string>

#include "Preview/PreviewContainerModel.h"
#include "Source_GTK/Preview/COneUpPreview.h"

class CPreviewContainer : public Gtk::Fixed, public PreviewContainerHost {
 public:
  CPreviewContainer();
  COneUpPreview& OneUpViewA() { return m_a; }
  COneUpPreview& OneUpViewB() { return m_b; }
  // The model that drives the layout (not owned).
  void SetModel(PreviewContainerModel* model);
  // Where the title goes (the window).
  void SetTitleTarget(std::function<std::string()> get, std::function<void(const std::string&)> set) {
    m_getTitle = std::move(get);
    m_setTitle = std::move(set);
  }

  // ---- PreviewContainerHost ----
  void LayoutPane(PreviewPane& pane, double x, double y, double w, double h, bool visible) override;
  void GetBounds(double* x, double* y, double* w, double* h) override;
  std::string WindowTitle() override { return m_getTitle ? m_getTitle() : ""; }
  void SetWindowTitle(const std::string& title) override {
    if (m_setTitle) m_setTitle(title);
  }
  void TellOthersAboutSelectedCell(uint32_t cell) override {
    if (m_tellOthers) m_tellOthers(cell);
  }
  void SetTellOthers(std::function<void(uint32_t)> tell) { m_tellOthers = std::move(tell); }
  void PostPreviewCellSelected(uint32_t cell) override {
    if (m_cellSelected) m_cellSelected(cell);
  }
  // The side panels follow the primary preview's photo.
  void SetCellSelected(std::function<void(uint32_t)> f) { m_cellSelected = std::move(f); }
  std::string FilmstripStatusMessage() override { return m_filmstripStatus ? m_filmstripStatus() : ""; }
  void SetFilmstripStatus(std::function<std::string()> f) { m_filmstripStatus = std::move(f); }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  COneUpPreview m_a, m_b;
  PreviewContainerModel* m_model = nullptr;
  Gtk::Allocation m_frames[2];
  bool m_visible[2] = {true, false};
  std::function<std::string()> m_getTitle;
  std::function<void(const std::string&)> m_setTitle;
  std::function<void(uint32_t)> m_tellOthers;
  std::function<void(uint32_t)> m_cellSelected;
  std::function<std::string()> m_filmstripStatus;
};
