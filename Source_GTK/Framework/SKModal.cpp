/*
 * Keeps a stack of running modal sessions, each with its own nested main loop, and ends one by
 * marking it and quitting its loop. RunForWindow blocks in that loop while Abort or AbortInnermost
 * is called from callbacks dispatched inside it. Session records are locals of RunForWindow, and
 * the shared list only points at them.
 */
#include "Source_GTK/Framework/SKModal.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace {

struct Session {
  Gtk::Window* window;
  Glib::RefPtr<Glib::MainLoop> loop;
  bool aborted = false;
};

std::vector<Session*>& Sessions() {
  static std::vector<Session*> sessions;
  return sessions;
}

int g_tracking = 0;

Gtk::Window* ActiveWindow(const Gtk::Window* except) {
  GList* windows = gtk_window_list_toplevels();
  Gtk::Window* active = nullptr;
  for (GList* l = windows; l && !active; l = l->next) {
    GtkWindow* w = GTK_WINDOW(l->data);
    if (gtk_window_is_active(w) && (!except || w != except->gobj())) active = Glib::wrap(w);
  }
  g_list_free(windows);
  return active;
}

}  // namespace

namespace SKModal {

void RunForWindow(Gtk::Window& window) {
  // Looked up before this session is pushed; afterwards the innermost window would be this one.
  Gtk::Window* parent = InnermostWindow();
  if (!parent) parent = ActiveWindow(&window);
  bool wasModal = window.get_modal();
  Gtk::Window* oldTransient = window.get_transient_for();
  if (parent && parent != &window) window.set_transient_for(*parent);
  window.set_modal(true);
  window.present();

  Session session{&window, Glib::MainLoop::create(false)};
  Sessions().push_back(&session);
  // An inner session that is still running keeps this loop from returning until
  // it ends, so nested sessions always end innermost first.
  while (!session.aborted) session.loop->run();
  // Must happen before the return, because the list holds the address of the local session.
  Sessions().erase(std::find(Sessions().begin(), Sessions().end(), &session));

  window.set_modal(wasModal);
  if (oldTransient)
    window.set_transient_for(*oldTransient);
  else if (parent && parent != &window)
    window.unset_transient_for();
}

bool Abort(Gtk::Window* window) {
  for (Session* s : Sessions()) {
    if (s->window == window && !s->aborted) {
      s->aborted = true;
      s->loop->quit();
      return true;
    }
  }
  return false;
}

bool AbortInnermost() {
  // Skips sessions already marked, so two calls in a row end two levels.
  for (auto it = Sessions().rbegin(); it != Sessions().rend(); ++it) {
    if (!(*it)->aborted) {
      (*it)->aborted = true;
      (*it)->loop->quit();
      return true;
    }
  }
  return false;
}

// Counts a session until its RunForWindow has come out of the loop, even if it is already marked
// aborted; IsRunningFor leaves such a session out.
int Depth() { return static_cast<int>(Sessions().size()); }

bool IsRunningFor(const Gtk::Window* window) {
  return std::any_of(Sessions().begin(), Sessions().end(),
                     [window](const Session* s) { return s->window == window && !s->aborted; });
}

Gtk::Window* InnermostWindow() { return Sessions().empty() ? nullptr : Sessions().back()->window; }

void SetTracking(bool tracking) { g_tracking = tracking ? 1 : 0; }
bool IsTracking() { return g_tracking != 0; }

}  // namespace SKModal
