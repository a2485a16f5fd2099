// `sktool ui tabbar`: a notebook in the program's tab style with the tabs given;
// prints each tab's place and state and can write a picture of the bar.
#include <cairo.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/notebook.h>
#include <gtkmm/window.h>

#include "Foundation/StringUtils.h"
#include "Sktool.h"
#include "Source_GTK/Framework/SKTabBar.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

// Handles only what is already pending and returns at once; the caller adds the sleeps that let
// later events arrive.
void PumpTabBar() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// Succeeds only when the entire text is one non-negative decimal number that fits an int: "12"
// passes, while "", "12x", "+5" and "-1" fail. Callers must go by the return value.
bool ParseCount(const std::string& text, int& out) {
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  return result.ec == std::errc() && result.ptr == text.data() + text.size() && out >= 0;
}

}  // namespace

int VerbTabBar(const sktool::Args& args) {
  std::string list, text, png;
  if (!sktool::Option(args, "--tabs", list) || list.empty()) return sktool::Fail("tabbar needs --tabs TITLE[:COUNT],…");
  if (!IsValidUTF8(list)) return sktool::Fail("--tabs needs UTF-8 text");
  std::vector<std::string> items;
  SplitCommas(list, items);
  int select = 0, width = 640;
  // The order of the tests matters: select is compared with the number of tabs only after it has
  // been parsed. With three tabs, 0 to 2 are accepted.
  if (sktool::Flag(args, "--select") &&
      (!sktool::Option(args, "--select", text) || !ParseCount(text, select) || select >= static_cast<int>(items.size())))
    return sktool::Fail("--select needs a tab index from 0 to " + std::to_string(items.size() - 1));
  if (sktool::Flag(args, "--width") &&
      (!sktool::Option(args, "--width", text) || !ParseCount(text, width) || width < 100 || width > 4000))
    return sktool::Fail("--width needs 100-4000");
  if (sktool::Flag(args, "--png") && !sktool::Option(args, "--png", png)) return sktool::Fail("--png needs a file");
  // The theme and style sheet are installed before any widget is built, so the first layout
  // already uses them.
  SKThemeRegisterAtStartup(true);
  SKThemeInstallCSS();

  Gtk::Window window;
  Gtk::Notebook notebook;
  SKTabBar bar(notebook);
  bar.SetStyleNamed(sktool::Flag(args, "--plain") ? "plain" : SKTabStyle::Name());
  bar.SetAddTabAction([] {});
  // Owns the pages for the whole run. Growing the vector moves only the pointers, so the boxes
  // that the notebook refers to keep their addresses.
  std::vector<std::unique_ptr<Gtk::Box>> pages;
  for (const std::string& item : items) {
    std::string title = item;
    int count = 0;
    // The last colon splits title from count, so "10:30:2" gives the title "10:30" with count 2.
    // If no valid count follows it, as in "Note:abc", the colon stays part of the title.
    const size_t colon = item.rfind(':');
    if (colon != std::string::npos && ParseCount(item.substr(colon + 1), count)) title = item.substr(0, colon);
    pages.push_back(std::make_unique<Gtk::Box>());
    pages.back()->set_size_request(-1, 60);
    // GtkNotebook refuses to switch to a page whose child is hidden, and set_current_page runs
    // before show_all, so each page is shown here.
    pages.back()->show();
    SKTabCellView& cell = bar.AppendTab(*pages.back(), title);
    // Captured by value because count is local to this pass of the loop, while the cell calls the
    // provider later.
    cell.SetCountProvider([count] { return count; });
  }
  notebook.set_current_page(select);
  window.add(notebook);
  window.set_default_size(width, -1);
  window.show_all();
  window.present();
  // Twenty rounds of 10 ms give the window about 200 ms to be mapped and laid out; the allocations
  // read below mean nothing before that.
  for (int n = 0; n < 20; ++n) {
    PumpTabBar();
    g_usleep(10000);
  }
  for (int n = 0; n < notebook.get_n_pages(); ++n) {
    Gtk::Widget* page = notebook.get_nth_page(n);
    SKTabCellView* cell = SKTabBar::CellOf(notebook, *page);
    const Gtk::Allocation a = cell->get_allocation();
    const Gtk::Allocation base = notebook.get_allocation();
    const SKTabCell state = cell->CellState();
    // Positions are printed relative to the notebook: a cell at 112 in a notebook at 12 prints
    // x=100.
    std::printf("tab %d x=%d width=%d height=%d selected=%d count=%d title=%s\n", n, a.get_x() - base.get_x(),
                a.get_width(), a.get_height(), state.selected ? 1 : 0, cell->Count(), cell->Title().c_str());
  }
  if (!png.empty()) {
    const SKTabRect header = bar.HeaderBounds();
    // The image is as wide as the notebook but only as high as the header, so drawing the whole
    // notebook leaves just the bar in the picture. The minimum of 1 avoids an empty image.
    const int w = notebook.get_allocated_width(), h = std::max(1, static_cast<int>(header.height));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(notebook.gobj()), cr);
    cairo_destroy(cr);
    // The status is kept so that the surface can be released before the test, on success and
    // failure alike.
    const cairo_status_t status = cairo_surface_write_to_png(surface, png.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) return sktool::Fail("cannot write " + png + ": " + cairo_status_to_string(status));
  }
  return 0;
}
