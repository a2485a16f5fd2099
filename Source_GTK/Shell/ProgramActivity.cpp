/*
 * Turns the is-active notifications of single GTK windows into one settled state for the program.
 * Windows that exist at construction are watched at once, later ones when they are mapped. Each
 * notification restarts a timer, and only when it runs out is the state compared and reported. The
 * static handlers reach the current watch through s_watch.
 */
#include "Source_GTK/Shell/ProgramActivity.h"

#include <gtk/gtk.h>

namespace {
constexpr const char* kWatchedKey = "sk-program-activity-watched";
ProgramActivityWatch* s_watch = nullptr;
}  // namespace

ProgramActivityWatch::ProgramActivityWatch(std::function<void(bool)> changed) : m_changed(std::move(changed)) {
  s_watch = this;
  m_mapHook = g_signal_add_emission_hook(
      g_signal_lookup("map", GTK_TYPE_WIDGET), 0,
      +[](GSignalInvocationHint* hint, guint count, const GValue* params, gpointer data) -> gboolean {
        return OnAnyMap(hint, count, params, data);
      },
      nullptr, nullptr);
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next) Watch(l->data);
  g_list_free(windows);
}

ProgramActivityWatch::~ProgramActivityWatch() {
  if (m_mapHook) g_signal_remove_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), m_mapHook);
  if (m_checkSource) g_source_remove(m_checkSource);
  if (s_watch == this) s_watch = nullptr;
}

bool ProgramActivityWatch::AnyWindowActive() {
  bool active = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l && !active; l = l->next) {
    GtkWindow* window = GTK_WINDOW(l->data);
    active = gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL && gtk_widget_get_visible(GTK_WIDGET(window)) &&
             gtk_window_is_active(window);
  }
  g_list_free(windows);
  return active;
}

void ProgramActivityWatch::QueueCheck() {
  // A pending check is dropped and started afresh: changes at 0 ms and 50 ms give one check, at
  // about 250 ms.
  if (m_checkSource) g_source_remove(m_checkSource);
  m_checkSource = g_timeout_add(
      kSettleMs,
      [](gpointer self) -> gboolean {
        auto* watch = static_cast<ProgramActivityWatch*>(self);
        // Cleared first because this source ends on return; a stale id would make a later
        // QueueCheck remove a source that is gone.
        watch->m_checkSource = 0;
        watch->Check();
        return G_SOURCE_REMOVE;
      },
      this);
}

void ProgramActivityWatch::Check() {
  const bool active = AnyWindowActive();
  if (active == m_active) return;
  // Stored before the callback, so IsActive() already gives the new value inside it.
  m_active = active;
  if (m_changed) m_changed(active);
}

void ProgramActivityWatch::OnActiveChanged() {
  if (s_watch) s_watch->QueueCheck();
}

int ProgramActivityWatch::OnAnyMap(void*, unsigned count, const void* params, void*) {
  const auto* values = static_cast<const GValue*>(params);
  if (count > 0 && G_VALUE_HOLDS_OBJECT(&values[0]))
    if (GObject* object = static_cast<GObject*>(g_value_get_object(&values[0])); object && GTK_IS_WINDOW(object))
      Watch(object);
  // TRUE keeps the emission hook installed for later windows.
  return TRUE;
}

void ProgramActivityWatch::Watch(void* window) {
  GObject* object = G_OBJECT(window);
  // A window hidden and shown again is mapped again; the mark stops a second handler.
  if (g_object_get_data(object, kWatchedKey)) return;
  g_object_set_data(object, kWatchedKey, GINT_TO_POINTER(1));
  g_signal_connect(object, "notify::is-active", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer) { OnActiveChanged(); }),
                   nullptr);
}
