/*
 * Lists the monitors through a replaceable provider and works out where a window frame stays
 * reachable. The placement rule is plain arithmetic on its arguments: it asks neither GDK nor the
 * provider, so a caller gathers the screens, the main index and the title bar height first.
 */
#include "Source_GTK/Framework/SKScreens.h"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <algorithm>

namespace {

class GdkScreenProvider : public SKScreenProvider {
 public:
  std::vector<SKScreen> Screens() const override {
    std::vector<SKScreen> screens;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return screens;
    int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      if (!monitor) continue;
      GdkRectangle geometry, workarea;
      gdk_monitor_get_geometry(monitor, &geometry);
      gdk_monitor_get_workarea(monitor, &workarea);
      screens.push_back({{double(geometry.x), double(geometry.y), double(geometry.width), double(geometry.height)},
                         {double(workarea.x), double(workarea.y), double(workarea.width), double(workarea.height)}});
    }
    return screens;
  }
  int MainScreenIndex() const override {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return -1;
    int n = gdk_display_get_n_monitors(display);
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    for (int i = 0; i < n; ++i)
      if (gdk_display_get_monitor(display, i) == primary) return i;
    // Reached when the display names no primary monitor; the first one then stands in for it.
    return n > 0 ? 0 : -1;
  }
};

std::shared_ptr<SKScreenProvider>& Installed() {
  static std::shared_ptr<SKScreenProvider> provider;
  return provider;
}

// Typical height of a window manager's title bar, for windows not yet decorated.
constexpr double kDefaultTitleBarHeight = 32;
constexpr double kMinimumVisibleWidth = 72;

}  // namespace

// The installed provider may be freed by the next SKSetScreenProvider, so the reference must not
// be kept across that call.
const SKScreenProvider& SKGetScreenProvider() {
  static GdkScreenProvider gdkProvider;
  if (Installed()) return *Installed();
  return gdkProvider;
}

void SKSetScreenProvider(std::shared_ptr<SKScreenProvider> provider) { Installed() = std::move(provider); }

int VisibleScreenHeight() {
  std::vector<SKScreen> screens = SKGetScreenProvider().Screens();
  return screens.empty() ? 0 : static_cast<int>(screens.front().visible.height);
}

double TitleBarHeight() {
  // The decoration of a window on screen tells the real height; before any window
  // is decorated a typical one serves.
  GList* windows = gtk_window_list_toplevels();
  double height = 0;
  for (GList* l = windows; l && height <= 0; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    GdkWindow* gdkWindow = gtk_widget_get_window(w);
    if (!gtk_widget_get_mapped(w) || !gdkWindow || !gtk_window_get_decorated(GTK_WINDOW(w))) continue;
    GdkRectangle frame;
    int originX = 0, originY = 0;
    gdk_window_get_frame_extents(gdkWindow, &frame);
    gdk_window_get_origin(gdkWindow, &originX, &originY);
    // The content's top less the frame's top: a frame at y 100 with its content at 132 gives 32. A
    // result of 0 sends the loop on to the next window.
    height = originY - frame.y;
  }
  g_list_free(windows);
  return height > 0 ? height : kDefaultTitleBarHeight;
}

SKFrame SKPlaceWindowFrame(SKFrame r, const std::vector<SKScreen>& screens, int mainIndex, double titleBarHeight) {
  const SKFrame* chosen = nullptr;
  double bestArea = 0;
  for (const SKScreen& screen : screens) {
    const SKFrame& v = screen.visible;
    double left = std::max(r.x, v.x), right = std::min(r.x + r.width, v.x + v.width);
    double top = std::max(r.y, v.y), bottom = std::min(r.y + r.height, v.y + v.height);
    if (right <= left || bottom <= top) continue;
    double area = (right - left) * (bottom - top);
    // The strict comparison lets the earlier screen win when two overlaps are equal.
    if (area > bestArea) {
      bestArea = area;
      chosen = &v;
    }
  }
  bool fallback = chosen == nullptr;
  SKFrame s;
  if (chosen)
    s = *chosen;
  else if (mainIndex >= 0 && mainIndex < static_cast<int>(screens.size()))
    s = screens[mainIndex].visible;

  // Capping the size comes first: the position steps below rely on a frame no larger than the work
  // area.
  r.width = std::min(r.width, s.width);
  r.height = std::min(r.height, s.height);
  if (fallback) {
    r.x = std::max(r.x, s.x);
    if (r.y + r.height > s.y + s.height) r.y = s.y + s.height - r.height;
  }
  if (r.y < s.y) r.y = s.y;
  // The title bar must stay above the bottom of the work area to be grabbed.
  if (r.y + titleBarHeight > s.y + s.height) r.y = s.y + s.height - titleBarHeight;
  if (fallback) {
    // The width is already capped, so this shift cannot push the left edge past the work area's.
    if (r.x + r.width > s.x + s.width) r.x -= r.x + r.width - (s.x + s.width);
  } else {
    // With a work area from 0 to 1920, a window 400 wide at x -380 shows only 20, so it moves to
    // 72 - 400 = -328. One at x 1900 moves back to 1920 - 72 = 1848. A window no wider than the
    // minimum goes to the left edge instead.
    if (r.x + r.width - s.x < kMinimumVisibleWidth)
      r.x = r.width > kMinimumVisibleWidth ? s.x + kMinimumVisibleWidth - r.width : s.x;
    if (r.x > s.x + s.width - kMinimumVisibleWidth) r.x = s.x + s.width - kMinimumVisibleWidth;
  }
  return r;
}
