#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Framework/SKWindowFrames.h"

#include <gdk/gdkkeysyms.h>

#include <gio/gio.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>

#include <cinttypes>
#include <climits>
#include <cstdio>

#include "Foundation/AppFolders.h"
#include "Foundation/MessageBoxQueue.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SKScreenFit.h"

namespace {

bool IsDirectory(const std::string& path) { return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR); }

std::string FramesFile() { return GetPreferencesFolder() + "UserDefaults.ini"; }
constexpr const char* kFramesGroup = "WindowFrames";

}  // namespace

std::string SKUIFolder() {
  if (const char* dir = getenv("SK_RESOURCES_DIR"); dir && *dir) {
    std::string ui = std::string(dir) + "/ui/";
    if (IsDirectory(ui)) return ui;
  }
  std::string resources = GetResourcesFolder();
  if (!resources.empty() && IsDirectory(resources + "ui/")) return resources + "ui/";
  // Programs of the build tree (tests, tools) find the sources' resources.
  if (const char* source = getenv("SK_SOURCE_DIR"); source && *source) {
    std::string ui = std::string(source) + "/Resources/ui/";
    if (IsDirectory(ui)) return ui;
  }
  return "";
}

SKWindowController::SKWindowController(const std::string& uiName) {
  std::string base = uiName;
  size_t slash = base.rfind('/');
  if (slash != std::string::npos) base = base.substr(slash + 1);
  if (base.size() > 3 && base.compare(base.size() - 3, 3, ".ui") == 0) base.resize(base.size() - 3);
  m_frameName = base;
  SK_GUARD("SKWindowController::SKWindowController", [&] {
    m_builder = Gtk::Builder::create();
    bool isFile = uiName.size() > 3 && uiName.compare(uiName.size() - 3, 3, ".ui") == 0 &&
                  g_file_test(uiName.c_str(), G_FILE_TEST_IS_REGULAR);
    if (isFile) {
      m_builder->add_from_file(uiName);
    } else if (!uiName.empty() && uiName[0] == '/') {
      m_builder->add_from_resource(uiName);
    } else {
      std::string folder = SKUIFolder();
      if (folder.empty()) {
        SK_FRAMEWORK_LOG("SKWindowController: no ui folder for %s", uiName.c_str());
        return;
      }
      m_builder->add_from_file(folder + uiName + ".ui");
    }
    TakeWindow("window");
  });
}

SKWindowController::SKWindowController(const Glib::RefPtr<Gtk::Builder>& builder, const std::string& frameName)
    : m_builder(builder), m_frameName(frameName) {
  SK_GUARD("SKWindowController::SKWindowController", [&] { TakeWindow("window"); });
}

SKWindowController::~SKWindowController() {
  m_dialog.reset();
  m_window.reset();
}

void SKWindowController::TakeWindow(const std::string& windowId) {
  if (!m_builder) return;
  Gtk::Window* window = nullptr;
  GObject* object = m_builder->get_object(windowId) ? m_builder->get_object(windowId)->gobj() : nullptr;
  if (object && GTK_IS_WINDOW(object)) {
    m_builder->get_widget(windowId, window);
  } else {
    for (const Glib::RefPtr<Glib::Object>& candidate : m_builder->get_objects()) {
      if (GTK_IS_WINDOW(candidate->gobj())) {
        const char* name = gtk_buildable_get_name(GTK_BUILDABLE(candidate->gobj()));
        if (name) m_builder->get_widget(name, window);
        break;
      }
    }
  }
  if (!window) {
    SK_FRAMEWORK_LOG("SKWindowController: %s has no window", m_frameName.c_str());
    return;
  }
  // Top-level windows of a builder belong to whoever takes them: this controller.
  m_window.reset(window);
  m_window->get_style_context()->add_class("sk-window");
  m_window->signal_delete_event().connect([this](GdkEventAny*) { return !WindowShouldClose(); }, false);
  ApplyTags();
  BindStandardButtons();
  SKFitPanesToScreen(m_builder, *m_window);
}

void SKWindowController::ApplyTags() {
  for (const Glib::RefPtr<Glib::Object>& object : m_builder->get_objects()) {
    if (!GTK_IS_WIDGET(object->gobj())) continue;
    const char* name = gtk_buildable_get_name(GTK_BUILDABLE(object->gobj()));
    if (name) SKApplyTagFromBuilderId(*Glib::wrap(GTK_WIDGET(object->gobj())), name);
  }
}

void SKWindowController::BindStandardButtons() {
  if (auto* ok = dynamic_cast<Gtk::Button*>(GetOutletWithTag(IDOK)))
    ok->signal_clicked().connect([this] { OnBnClickedOk(); });
  if (auto* cancel = dynamic_cast<Gtk::Button*>(GetOutletWithTag(IDCANCEL))) {
    cancel->signal_clicked().connect([this] { OnBnClickedCancel(); });
    // Escape is the Cancel button's key, as users of dialogs expect.
    m_window->signal_key_press_event().connect([cancel](GdkEventKey* event) {
      const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
      if (event->keyval != GDK_KEY_Escape || mods != 0 || !cancel->is_sensitive()) return false;
      cancel->clicked();
      return true;
    });
  }
}

Gtk::Widget* SKWindowController::GetOutlet(const std::string& id) const {
  if (!m_builder) return nullptr;
  Glib::RefPtr<Glib::Object> object = m_builder->get_object(id);
  if (!object || !GTK_IS_WIDGET(object->gobj())) return nullptr;
  return Glib::wrap(GTK_WIDGET(object->gobj()));
}

Gtk::Widget* SKWindowController::GetOutletWithTag(int32_t tag) const {
  return m_window ? SKFindWidgetWithTag(m_window.get(), tag) : nullptr;
}

void SKWindowController::SetDialog(CDialog* dialog) {
  m_dialog.reset(dialog);
  if (m_dialog) m_dialog->Attach(SKNativeObject(this));
}

bool SKWindowController::AttachOutlet(CWnd& control, int32_t tag) {
  Gtk::Widget* widget = GetOutletWithTag(tag);
  if (!widget) return false;
  control.Attach(SKNativeObject(widget));
  return true;
}

int SKWindowController::RunModal() {
  if (!m_dialog) return IDCANCEL;
  return AppUtils::RunModalDialog(m_dialog.get());
}

void SKWindowController::ShowWindow() {
  if (!m_window) return;
  WindowWillShow();
  m_window->present();
}

void SKWindowController::OnTimer(uint32_t timerID) {
  if (m_dialog) m_dialog->OnTimer(timerID);
}

void SKWindowController::OnBnClickedOk() {
  if (m_dialog) m_dialog->OnOK();
}

void SKWindowController::OnBnClickedCancel() {
  if (m_dialog) m_dialog->OnCancel();
}

bool SKWindowController::WindowShouldClose() {
  // A dialog whose window just went away would leave its modal loop running.
  OnBnClickedCancel();
  return false;
}

void SKWindowController::CenterWindow() {
  if (m_window) m_window->set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
}

bool SKRestoreWindowFrame(Gtk::Window& window, const std::string& frameName) {
  if (frameName.empty()) return false;
  GKeyFile* file = g_key_file_new();
  bool restored = false;
  if (g_key_file_load_from_file(file, FramesFile().c_str(), G_KEY_FILE_NONE, nullptr)) {
    gchar* value = g_key_file_get_string(file, kFramesGroup, frameName.c_str(), nullptr);
    int x, y, w, h;
    if (value && sscanf(value, "%d %d %d %d", &x, &y, &w, &h) == 4 && w > 0 && h > 0) {
      window.move(x, y);
      window.resize(w, h);
      restored = true;
    }
    g_free(value);
  }
  g_key_file_free(file);
  return restored;
}

void SKSaveWindowFrame(Gtk::Window& window, const std::string& frameName) {
  if (frameName.empty()) return;
  int x = 0, y = 0, w = 0, h = 0;
  window.get_position(x, y);
  window.get_size(w, h);
  std::string path = FramesFile();
  g_mkdir_with_parents(path.substr(0, path.rfind('/')).c_str(), 0700);
  GKeyFile* file = g_key_file_new();
  g_key_file_load_from_file(file, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  char value[64];
  snprintf(value, sizeof value, "%d %d %d %d", x, y, w, h);
  g_key_file_set_string(file, kFramesGroup, frameName.c_str(), value);
  GError* error = nullptr;
  if (!g_key_file_save_to_file(file, path.c_str(), &error)) {
    SK_FRAMEWORK_LOG("SKWindowController: cannot save the frame of %s: %s", frameName.c_str(),
                     error ? error->message : "");
    g_clear_error(&error);
  }
  g_key_file_free(file);
}

bool SKWindowController::RestoreFrame() { return m_window && SKRestoreWindowFrame(*m_window, m_frameName); }

void SKWindowController::SaveFrame() const {
  if (m_window) SKSaveWindowFrame(*m_window, m_frameName);
}
