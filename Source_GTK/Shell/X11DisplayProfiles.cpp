/*
 * Reads the monitor layout and each monitor's ICC profile into m_monitors and gives copies of them
 * to the colour management. Start() reads once, then hooks the root window's property events and
 * the screen's monitors-changed signal; both end in Schedule(), which folds a burst into one
 * Reload() on the main loop. m_lock guards the monitor list, the main index and the read count. A
 * display ID is a plain index into m_monitors, so it holds only until the next Reload().
 */
#include "Source_GTK/Shell/X11DisplayProfiles.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <lcms2.h>

#include <cstring>
#include <memory>

#include "Foundation/SKLog.h"

namespace {

// Far above any real display profile; a larger property is not read.
constexpr long kMaxProfileBytes = 32L * 1024 * 1024;

Display* XDisplayOrNull() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

std::vector<uint8_t> ReadProperty(Display* x, const std::string& name) {
  std::vector<uint8_t> bytes;
  // True asks only for an atom that already exists; None means no client has named such a
  // property, and the list stays empty.
  const Atom atom = XInternAtom(x, name.c_str(), True);
  if (atom == None) return bytes;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Xlib counts the length in 32-bit units, hence the division by 4: 33554432 bytes are asked for
  // as 8388608. A nonzero after means part was left unread, and a cut profile is not used. With
  // format 8, count is in bytes.
  if (XGetWindowProperty(x, DefaultRootWindow(x), atom, 0, kMaxProfileBytes / 4, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 8 && after == 0)
    bytes.assign(data, data + count);
  if (data) XFree(data);
  return bytes;
}

GdkFilterReturn PropertyFilter(GdkXEvent* native, GdkEvent*, gpointer self) {
  auto* event = static_cast<XEvent*>(native);
  if (event->type != PropertyNotify) return GDK_FILTER_CONTINUE;
  auto* source = static_cast<X11DisplayProfiles*>(self);
  char* name = XGetAtomName(event->xproperty.display, event->xproperty.atom);
  // The prefix match takes the base name and every numbered one, so with "_ICC_PROFILE" a change
  // to "_ICC_PROFILE_2" counts too.
  if (name && std::strncmp(name, source->AtomName(0).c_str(), source->AtomName(0).size()) == 0) source->Schedule();
  if (name) XFree(name);
  return GDK_FILTER_CONTINUE;
}

std::unique_ptr<X11DisplayProfiles>& Installed() {
  static std::unique_ptr<X11DisplayProfiles> source;
  return source;
}

}  // namespace

X11DisplayProfiles::X11DisplayProfiles(std::string atomBase) : m_atomBase(std::move(atomBase)) {}

X11DisplayProfiles::~X11DisplayProfiles() {
  // The idle callback holds a bare pointer to this object, so a pending turn must go before the
  // object does.
  if (m_idle) g_source_remove(m_idle);
  if (!m_started) return;
  GdkScreen* screen = gdk_screen_get_default();
  if (screen && m_monitorsChanged) g_signal_handler_disconnect(screen, m_monitorsChanged);
  if (GdkWindow* root = screen ? gdk_screen_get_root_window(screen) : nullptr)
    gdk_window_remove_filter(root, PropertyFilter, this);
}

std::string X11DisplayProfiles::AtomName(int monitor) const {
  return monitor == 0 ? m_atomBase : m_atomBase + "_" + std::to_string(monitor);
}

void X11DisplayProfiles::Start() {
  Reload();
  GdkScreen* screen = gdk_screen_get_default();
  if (m_started || !screen || !XDisplayOrNull()) return;
  m_started = true;
  GdkWindow* root = gdk_screen_get_root_window(screen);
  // Adds to the mask the root window already has; without the property bit X sends no
  // PropertyNotify and the filter sees no profile change.
  gdk_window_set_events(root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root, PropertyFilter, this);
  m_monitorsChanged = g_signal_connect_swapped(
      screen, "monitors-changed", G_CALLBACK(+[](gpointer self) { static_cast<X11DisplayProfiles*>(self)->Schedule(); }),
      this);
}

void X11DisplayProfiles::Schedule() {
  if (m_idle) return;
  m_idle = g_idle_add(
      +[](gpointer self) -> gboolean {
        auto* source = static_cast<X11DisplayProfiles*>(self);
        // Cleared first, so a change arriving from here on can book a new turn, and the destructor
        // doesn't remove a source that has already ended.
        source->m_idle = 0;
        source->Reload();
        return G_SOURCE_REMOVE;
      },
      this);
}

void X11DisplayProfiles::Reload() {
  std::vector<Monitor> monitors;
  int primary = 0;
  GdkDisplay* display = gdk_display_get_default();
  Display* x = XDisplayOrNull();
  const int count = display ? gdk_display_get_n_monitors(display) : 0;
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    if (gdk_monitor_is_primary(monitor)) primary = i;
    Monitor m{area.x, area.y, area.width, area.height, {}};
    if (x) m.profile = ReadProperty(x, AtomName(i));
    monitors.push_back(std::move(m));
  }
  const bool missing = monitors.empty() || monitors[size_t(primary)].profile.empty();
  bool changed = false;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // The first read is no change: InstallDisplayProfileSource() announces that one itself once
    // the source is set.
    changed = m_reads > 0;
    m_monitors = std::move(monitors);
    m_primary = primary;
    ++m_reads;
    if (missing && !m_loggedMissing) {
      m_loggedMissing = true;
      SKLog("display profile: the main display has no %s property; sRGB serves", AtomName(primary).c_str());
    }
  }
  // Outside our lock: the colour management asks us again under its own.
  if (changed && KIVGetDisplayProfileSource() == this) CColorManagement::DisplayProfilesChanged();
}

int X11DisplayProfiles::Reads() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_reads;
}

uint32_t X11DisplayProfiles::GetMainDisplayID() {
  std::lock_guard<std::mutex> hold(m_lock);
  return uint32_t(m_primary);
}

bool X11DisplayProfiles::GetDisplayIDAtPoint(int32_t x, int32_t y, int64_t* displayID) {
  std::lock_guard<std::mutex> hold(m_lock);
  for (size_t i = 0; i < m_monitors.size(); ++i) {
    const Monitor& m = m_monitors[i];
    // Right and bottom edges are outside: with two 1920-wide monitors side by side, x = 1919 is on
    // the first and x = 1920 on the second.
    if (x >= m.x && y >= m.y && x < m.x + m.width && y < m.y + m.height) {
      if (displayID) *displayID = int64_t(i);
      return true;
    }
  }
  return false;
}

bool X11DisplayProfiles::GetDisplayProfile(uint32_t displayID, std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> hold(m_lock);
  if (displayID >= m_monitors.size() || m_monitors[displayID].profile.empty()) return false;
  bytes = m_monitors[displayID].profile;
  return true;
}

void InstallDisplayProfileSource() {
  if (Installed()) return;
  Installed() = std::make_unique<X11DisplayProfiles>();
  Installed()->Start();
  KIVSetDisplayProfileSource(Installed().get());
  CColorManagement::DisplayProfilesChanged();
}

void UninstallDisplayProfileSource() {
  if (!Installed()) return;
  // The pointer is withdrawn before the object is destroyed, and only if it is still ours.
  if (KIVGetDisplayProfileSource() == Installed().get()) KIVSetDisplayProfileSource(nullptr);
  Installed().reset();
}

bool MainDisplayHasProfile() {
  KIVDisplayProfileSource* source = KIVGetDisplayProfileSource();
  std::vector<uint8_t> bytes;
  if (!source || !source->GetDisplayProfile(source->GetMainDisplayID(), bytes)) return false;
  cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
  if (!profile) return false;
  cmsCloseProfile(profile);
  return true;
}
