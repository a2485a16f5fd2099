// The native facade: one handle for whatever a window object wraps (a window
// controller, a window, a view or control widget, or an action) with capability
// queries in place of asking an object which messages it answers. Main thread only.
//
// Ownership, decided once for the framework:
// - Widgets built in code are made with Gtk::manage() and belong to their GTK
//   parent; a window object that built one removes it from its parent when it is
//   destroyed and never deletes it with `delete`.
// - Top-level windows built in code (CreateEx, CDialog::Create) belong to the window
//   object that built them (a std::unique_ptr<Gtk::Window>).
// - Widgets of a .ui file belong to their window, the window to its controller.
// - A handle never owns anything: it holds a weak reference that turns null when GTK
//   destroys the object with its parent, so a window object outliving its widget
//   does nothing instead of touching freed memory.
#pragma once

#include <giomm/simpleaction.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <memory>
#include <string>

class SKWindowController;

// What a native object answers, by the names of the operations that ask for it.
enum SKCapability : uint32_t {
  kCapOrderOut = 1u << 0,          // can be ordered out and in (windows)
  kCapSetHidden = 1u << 1,         // can be hidden in place (views)
  kCapSetEnabled = 1u << 2,        // has an enabled state (controls, actions)
  kCapSetEditable = 1u << 3,       // has an editable state (text views)
  kCapStringValue = 1u << 4,       // has a text value (entries, labels)
  kCapTitle = 1u << 5,             // has a title (windows, buttons)
  kCapWindow = 1u << 6,            // sits in a window (views, controllers, windows)
  kCapClose = 1u << 7,             // can be closed (windows, controllers)
  kCapSuperview = 1u << 8,         // has a parent view (widgets)
  kCapNeedsDisplay = 1u << 9,      // can be redrawn (widgets)
  kCapContentView = 1u << 10,      // holds a content view (windows)
  kCapMakeKeyAndFront = 1u << 11,  // can be brought to the front (windows)
};

enum class SKNativeKind { kNone, kWindowController, kWindow, kWidget, kAction };

class SKNativeObject {
 public:
  SKNativeObject() = default;
  SKNativeObject(SKWindowController* controller);  // NOLINT: a handle converts freely
  SKNativeObject(Gtk::Widget* widget);             // NOLINT
  SKNativeObject(const Glib::RefPtr<Gio::SimpleAction>& action);  // NOLINT

  // kNone once the object is gone.
  SKNativeKind Kind() const;
  bool IsNull() const { return Kind() == SKNativeKind::kNone; }
  explicit operator bool() const { return !IsNull(); }
  bool Answers(SKCapability capability) const { return (Capabilities() & capability) != 0; }
  uint32_t Capabilities() const;

  SKWindowController* Controller() const;
  // The object itself when it is a window.
  Gtk::Window* AsWindow() const;
  // The object itself when it is a widget (a window counts as one).
  Gtk::Widget* AsWidget() const;
  Gio::SimpleAction* AsAction() const;
  // The window the object sits in: a controller's window, a widget's top-level
  // window, a window itself. Null when there is none.
  Gtk::Window* OwningWindow() const;

  bool operator==(const SKNativeObject& other) const;

 private:
  struct WeakRef;
  std::shared_ptr<WeakRef> m_ref;
  SKWindowController* m_controller = nullptr;
};

// Tags: the integer by which dialogs find their controls. A .ui object whose id is
// "tag_<n>" carries tag n; "cell_<group>_<n>" marks the cell n of a radio group
// (the group itself is "tag_<group>"). Code-built controls get their id as tag.
void SKSetTag(Gtk::Widget& widget, int32_t tag);
// 0 when the widget has no tag.
int32_t SKGetTag(const Gtk::Widget& widget);
void SKSetCellTag(Gtk::Widget& widget, int32_t tag);
bool SKGetCellTag(const Gtk::Widget& widget, int32_t& tag);
// Reads the tag or cell tag from a builder id; false when the id carries none.
bool SKApplyTagFromBuilderId(Gtk::Widget& widget, const std::string& id);
// The first widget (depth first, the root included) under `root` with the tag; null when none.
Gtk::Widget* SKFindWidgetWithTag(Gtk::Widget* root, int32_t tag);

// A view or window of this class shows the dark look: SKGetProUIMark (and so
// IsProUI) finds it for everything inside it, without a mark being set.
class ProUIClass {
 public:
  virtual ~ProUIClass() = default;
  virtual bool isProUI() const { return true; }
};

// The dark-look mark of code-built windows and of views that answer it.
void SKSetProUI(Gtk::Widget& widget, bool proUI);
// 1 yes, 0 no, -1 when the object does not answer.
int SKGetProUIMark(const Gtk::Widget& widget);
// The notebook a tab page belongs to, for pages not currently in a window.
void SKSetParentTabView(Gtk::Widget& page, Gtk::Widget* tabView);
Gtk::Widget* SKGetParentTabView(const Gtk::Widget& page);
