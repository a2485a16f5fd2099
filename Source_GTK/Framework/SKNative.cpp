/*
 * Wraps a window controller, widget or action in one handle that can tell what it currently holds,
 * and stores small marks on widgets as GObject data. Widgets and actions are held by a weak
 * reference, so a handle never keeps them alive; each query looks the object up again and finds
 * nothing once it is gone. The tag, mark and tab view functions further down work on widgets
 * directly, without a handle.
 */
#include "Source_GTK/Framework/SKNative.h"

#include <gtk/gtk.h>

#include <cstdlib>

#include "Source_GTK/Framework/SKWindowController.h"

// GLib tracks a GWeakRef by its address, so it must not be copied or moved; hence the deleted
// copies and the shared_ptr around it.
struct SKNativeObject::WeakRef {
  explicit WeakRef(GObject* object) { g_weak_ref_init(&ref, object); }
  ~WeakRef() { g_weak_ref_clear(&ref); }
  WeakRef(const WeakRef&) = delete;
  WeakRef& operator=(const WeakRef&) = delete;
  // Main thread only: the object cannot go away between the unref and the use.
  GObject* Get() {
    // The strong reference that g_weak_ref_get answers is given back at once, so the result is
    // borrowed and callers must not unref it.
    gpointer object = g_weak_ref_get(&ref);
    if (object) g_object_unref(object);
    return static_cast<GObject*>(object);
  }
  GWeakRef ref;
};

SKNativeObject::SKNativeObject(SKWindowController* controller) : m_controller(controller) {}

SKNativeObject::SKNativeObject(Gtk::Widget* widget) {
  if (widget) m_ref = std::make_shared<WeakRef>(G_OBJECT(widget->gobj()));
}

SKNativeObject::SKNativeObject(const Glib::RefPtr<Gio::SimpleAction>& action) {
  if (action) m_ref = std::make_shared<WeakRef>(G_OBJECT(action->gobj()));
}

SKNativeKind SKNativeObject::Kind() const {
  if (m_controller) return SKNativeKind::kWindowController;
  GObject* object = m_ref ? m_ref->Get() : nullptr;
  if (!object) return SKNativeKind::kNone;
  // GtkWindow derives from GtkWidget, so the window test must come first.
  if (GTK_IS_WINDOW(object)) return SKNativeKind::kWindow;
  if (GTK_IS_WIDGET(object)) return SKNativeKind::kWidget;
  if (G_IS_SIMPLE_ACTION(object)) return SKNativeKind::kAction;
  return SKNativeKind::kNone;
}

SKWindowController* SKNativeObject::Controller() const { return m_controller; }

Gtk::Widget* SKNativeObject::AsWidget() const {
  GObject* object = m_ref ? m_ref->Get() : nullptr;
  if (!object || !GTK_IS_WIDGET(object)) return nullptr;
  return Glib::wrap(GTK_WIDGET(object));
}

Gtk::Window* SKNativeObject::AsWindow() const {
  GObject* object = m_ref ? m_ref->Get() : nullptr;
  if (!object || !GTK_IS_WINDOW(object)) return nullptr;
  return Glib::wrap(GTK_WINDOW(object));
}

Gio::SimpleAction* SKNativeObject::AsAction() const {
  GObject* object = m_ref ? m_ref->Get() : nullptr;
  if (!object || !G_IS_SIMPLE_ACTION(object)) return nullptr;
  // Passing true takes an extra reference for the temporary RefPtr, which drops it again at the
  // end of the statement; the result is borrowed.
  return Glib::wrap(G_SIMPLE_ACTION(object), true).operator->();
}

Gtk::Window* SKNativeObject::OwningWindow() const {
  if (m_controller) return m_controller->GetWindow();
  Gtk::Widget* widget = AsWidget();
  if (!widget) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(widget->gobj());
  // For a widget that is not in a window GTK answers the topmost ancestor, which may be any
  // widget, hence the type test.
  if (!top || !GTK_IS_WINDOW(top)) return nullptr;
  return Glib::wrap(GTK_WINDOW(top));
}

namespace {

// Layout containers and drawing areas are plain views: they can be hidden but have
// no enabled state of their own.
bool IsPlainView(GtkWidget* w) {
  if (GTK_IS_DRAWING_AREA(w)) return true;
  // Buttons, combo boxes and the others listed below are containers in GTK too and have to be
  // excluded by name; an entry or label is no container and already counts as a control.
  if (!GTK_IS_CONTAINER(w)) return false;
  return !(GTK_IS_BUTTON(w) || GTK_IS_COMBO_BOX(w) || GTK_IS_TREE_VIEW(w) || GTK_IS_TEXT_VIEW(w) ||
           GTK_IS_MENU_ITEM(w) || GTK_IS_LIST_BOX(w) || GTK_IS_ICON_VIEW(w));
}

}  // namespace

uint32_t SKNativeObject::Capabilities() const {
  switch (Kind()) {
    case SKNativeKind::kNone:
      return 0;
    case SKNativeKind::kWindowController:
      return kCapWindow | kCapClose;
    case SKNativeKind::kAction:
      return kCapSetEnabled;
    case SKNativeKind::kWindow:
      return kCapOrderOut | kCapMakeKeyAndFront | kCapTitle | kCapWindow | kCapClose | kCapContentView;
    case SKNativeKind::kWidget:
      break;
  }
  // Only a live widget that is not a window gets here, so AsWidget is not null. A GtkEntry ends
  // with the base set plus enabled and string value, a GtkBox with the base set alone.
  GtkWidget* w = AsWidget()->gobj();
  uint32_t caps = kCapSetHidden | kCapSuperview | kCapNeedsDisplay | kCapWindow;
  if (GTK_IS_TEXT_VIEW(w)) return caps | kCapSetEditable;
  if (!IsPlainView(w)) caps |= kCapSetEnabled;
  if (GTK_IS_ENTRY(w) || GTK_IS_LABEL(w)) caps |= kCapStringValue;
  if (GTK_IS_BUTTON(w)) caps |= kCapTitle;
  return caps;
}

bool SKNativeObject::operator==(const SKNativeObject& other) const {
  // A controller's handle never equals a handle on its window. Empty handles and handles whose
  // object is gone all compare equal, since both sides are null.
  if (m_controller || other.m_controller) return m_controller == other.m_controller;
  GObject* a = m_ref ? m_ref->Get() : nullptr;
  GObject* b = other.m_ref ? other.m_ref->Get() : nullptr;
  return a == b;
}

namespace {
constexpr const char* kTagKey = "sk-tag";
constexpr const char* kCellTagKey = "sk-cell-tag";
constexpr const char* kProUIKey = "sk-pro-ui";
constexpr const char* kParentTabKey = "sk-parent-tab-view";

// Tags are stored boxed so that tag 0 and "no tag" stay apart.
void SetIntData(GObject* object, const char* key, int32_t value) {
  auto* boxed = new int32_t(value);
  g_object_set_data_full(object, key, boxed, [](gpointer p) { delete static_cast<int32_t*>(p); });
}
const int32_t* GetIntData(GObject* object, const char* key) {
  return static_cast<const int32_t*>(g_object_get_data(object, key));
}

bool ParseNumber(const std::string& text, int32_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long v = strtoll(text.c_str(), &end, 10);
  // Trailing characters fail, and so does an overflowing number, because strtoll then answers a
  // limit outside the int32_t range. On failure out is untouched.
  if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}
}  // namespace

void SKSetTag(Gtk::Widget& widget, int32_t tag) { SetIntData(G_OBJECT(widget.gobj()), kTagKey, tag); }

int32_t SKGetTag(const Gtk::Widget& widget) {
  const int32_t* tag = GetIntData(G_OBJECT(const_cast<GtkWidget*>(widget.gobj())), kTagKey);
  return tag ? *tag : 0;
}

void SKSetCellTag(Gtk::Widget& widget, int32_t tag) { SetIntData(G_OBJECT(widget.gobj()), kCellTagKey, tag); }

bool SKGetCellTag(const Gtk::Widget& widget, int32_t& tag) {
  const int32_t* stored = GetIntData(G_OBJECT(const_cast<GtkWidget*>(widget.gobj())), kCellTagKey);
  if (!stored) return false;
  tag = *stored;
  return true;
}

bool SKApplyTagFromBuilderId(Gtk::Widget& widget, const std::string& id) {
  int32_t value = 0;
  if (id.rfind("tag_", 0) == 0 && ParseNumber(id.substr(4), value)) {
    SKSetTag(widget, value);
    return true;
  }
  if (id.rfind("cell_", 0) == 0) {
    // Digits start at index 5, after cell_. In cell_3_7 the separator is at 6, the group is 3 and
    // the stored tag is 7; the group only has to be a number.
    size_t sep = id.find('_', 5);
    int32_t group = 0;
    if (sep != std::string::npos && ParseNumber(id.substr(5, sep - 5), group) &&
        ParseNumber(id.substr(sep + 1), value)) {
      SKSetCellTag(widget, value);
      return true;
    }
  }
  return false;
}

namespace {
GtkWidget* FindWithTag(GtkWidget* w, int32_t tag) {
  const int32_t* own = GetIntData(G_OBJECT(w), kTagKey);
  if (own && *own == tag) return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GtkWidget* found = nullptr;
  // gtk_container_forall also reaches internal children such as a dialog's
  // action area, where .ui files put the buttons.
  struct Search {
    int32_t tag;
    GtkWidget** found;
  } search{tag, &found};
  gtk_container_forall(
      GTK_CONTAINER(w),
      [](GtkWidget* child, gpointer data) {
        auto* s = static_cast<Search*>(data);
        // The walk cannot be stopped early, so once something is found the remaining children are
        // skipped; the first match in depth-first order wins.
        if (!*s->found) *s->found = FindWithTag(child, s->tag);
      },
      &search);
  return found;
}
}  // namespace

Gtk::Widget* SKFindWidgetWithTag(Gtk::Widget* root, int32_t tag) {
  if (!root) return nullptr;
  GtkWidget* found = FindWithTag(root->gobj(), tag);
  return found ? Glib::wrap(found) : nullptr;
}

void SKSetProUI(Gtk::Widget& widget, bool proUI) { SetIntData(G_OBJECT(widget.gobj()), kProUIKey, proUI ? 1 : 0); }

int SKGetProUIMark(const Gtk::Widget& widget) {
  // A widget class that answers for itself takes precedence over the stored mark; -1 means neither
  // exists.
  if (auto* marker = dynamic_cast<const ProUIClass*>(&widget)) return marker->isProUI() ? 1 : 0;
  const int32_t* mark = GetIntData(G_OBJECT(const_cast<GtkWidget*>(widget.gobj())), kProUIKey);
  return mark ? *mark : -1;
}

void SKSetParentTabView(Gtk::Widget& page, Gtk::Widget* tabView) {
  if (!tabView) {
    g_object_set_data(G_OBJECT(page.gobj()), kParentTabKey, nullptr);
    return;
  }
  // The reference is weak so that a page does not keep its tab view alive, and on the heap because
  // its address has to stay fixed until the deleter clears it.
  auto* ref = g_new0(GWeakRef, 1);
  g_weak_ref_init(ref, tabView->gobj());
  g_object_set_data_full(G_OBJECT(page.gobj()), kParentTabKey, ref, [](gpointer p) {
    g_weak_ref_clear(static_cast<GWeakRef*>(p));
    g_free(p);
  });
}

Gtk::Widget* SKGetParentTabView(const Gtk::Widget& page) {
  auto* ref = static_cast<GWeakRef*>(g_object_get_data(G_OBJECT(const_cast<GtkWidget*>(page.gobj())), kParentTabKey));
  if (!ref) return nullptr;
  gpointer object = g_weak_ref_get(ref);
  if (!object) return nullptr;
  g_object_unref(object);
  return Glib::wrap(GTK_WIDGET(object));
}
