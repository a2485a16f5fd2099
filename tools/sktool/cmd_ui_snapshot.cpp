// sktool ui snapshot / ui popup: a snapshot button over a small test handler and
// a pull-down pop-up button, driven as a user would.
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/window.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Sktool.h"
#include "Foundation/ScopedProgramService.h"
#include "Source_GTK/Framework/CPopupMenuButton.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SnapshotNameDialog.h"

namespace {

// One text value; two built-in snapshots. Listing uses a handler that only loads.
class ToolHandler : public SnapshotMenuHandler {
 public:
  // Takes the text of the root's Value child, the same place SaveSnapshot writes it, so a saved
  // value comes back unchanged in `value`, which VerbSnapshot prints.
  bool LoadSnapshot(XMLDocument& document, int) override {
    value = XMLDocument::GetContent(document.FindChild(document.GetRootElement(), "Value"));
    return true;
  }
  bool SaveSnapshot(XMLDocument& document, int) override {
    document.AddTextChild(document.CreateRootElement("SktoolSnapshot"), "Value", value);
    return true;
  }
  // VerbSnapshot clears canSave when --list is given, so the menu is then built for a handler that
  // cannot save.
  bool CanSaveSnapshots() override { return canSave; }
  bool HasBuiltInSnapshots(int) override { return true; }
  void GetBuiltInSnapshotNames(int, std::vector<std::string>& names) override { names = {"Defaults", "Studio"}; }
  // Builds the same document shape that SaveSnapshot writes, so LoadSnapshot reads both kinds
  // alike: "Studio" yields the value "Studio value".
  void GetBuiltInSnapshot(int, const std::string& name, std::string& xml) override {
    xml = "<SktoolSnapshot><Value>" + name + " value</Value></SktoolSnapshot>";
  }
  std::string value;
  bool canSave = true;
};

// Replacing an existing snapshot is answered Yes (and said).
class ToolServices : public SnapshotMenuServices {
 public:
  // Only flags of exactly 4 get the answer 6; other values, including 4 combined with further
  // bits, get 1.
  int MessageBox(const std::string& text, int flags) override {
    std::printf("message: %s\n", text.c_str());
    return flags == 4 ? 6 : 1;
  }
};

// Types `name` into the name dialog once it shows, then presses OK.
void AnswerNameDialog(const std::string& name) {
  // The timeout runs from whichever main loop is active, so it still fires while a modal dialog
  // keeps the caller waiting. Returning true tries again 10 ms later, until a visible window has
  // both the name entry and the button; returning false removes the timer after a single answer.
  Glib::signal_timeout().connect(
      [name] {
        Gtk::Window* window = SKModal::InnermostWindow();
        if (!window || !window->get_visible()) return true;
        auto* entry = dynamic_cast<Gtk::Entry*>(SKFindWidgetWithTag(window, CSnapshotNameDialog::kNameEditID));
        auto* ok = dynamic_cast<Gtk::Button*>(SKFindWidgetWithTag(window, 1));
        if (!entry || !ok) return true;
        entry->set_text(name);
        ok->clicked();
        return false;
      },
      10);
}

}  // namespace

int VerbSnapshot(const sktool::Args& args) {
  std::string folder, save, load, value;
  if (!sktool::Option(args, "--folder", folder)) return sktool::Fail("snapshot needs --folder NAME");
  sktool::Option(args, "--save", save);
  sktool::Option(args, "--load", load);
  sktool::Option(args, "--value", value);
  const bool list = sktool::Flag(args, "--list");
  if (save.empty() && load.empty() && !list) return sktool::Fail("snapshot needs --save NAME, --load TITLE or --list");

  Gtk::Window window;
  Gtk::Box box;
  Gtk::Button native;
  window.add(box);
  box.add(native);
  window.show_all();
  ToolHandler handler;
  handler.value = value;
  handler.canSave = !list;
  ToolServices services;
  // Declared after services and before button. Locals are destroyed in reverse order, so the
  // button goes first, then this registration, and the services object it points to last.
  ScopedProgramService<SnapshotMenuServices*> tool(&ProgramServices::snapshotMenus, &services);
  CSnapshotMenuButton button;
  button.Attach(SKNativeObject(&native));
  button.SetSnapshotHandler(&handler, nullptr);
  button.SetSnapshotFolder(folder);
  // An insensitive button after SetSnapshotFolder is taken as the sign that the folder could not
  // be made.
  if (!native.is_sensitive()) return sktool::Fail("cannot make the snapshot folder " + folder);

  int result = 0;
  if (!save.empty()) {
    // The answer has to be scheduled before SaveSnapshot, since the name dialog opens inside that
    // call and nothing after it runs until the dialog closes.
    AnswerNameDialog(save);
    button.SaveSnapshot();
    std::printf("%s\n", button.m_folder.c_str());
  }
  if (!load.empty()) {
    // Built after any save, so --save X --load X in one run can find the entry just stored.
    button.BuildMenu();
    const SnapshotMenuItem* chosen = nullptr;
    // There is no early exit, so when several entries share the title the last one is chosen.
    // Separators are skipped whatever their title.
    for (const SnapshotMenuItem& item : button.m_items)
      if (!item.separator && item.title == load) chosen = &item;
    if (!chosen) {
      result = sktool::Fail("no snapshot entry " + load);
    } else {
      // `chosen` points into m_items, so the item is copied first; the copy stays valid even if
      // handling the choice rebuilds that vector.
      const SnapshotMenuItem item = *chosen;
      button.OnMenuItemChosen(item);
      std::printf("value=%s\n", handler.value.c_str());
    }
  }
  if (list) {
    // Built again, so the listing shows the entries as they stand after a save or load in the same
    // run.
    button.BuildMenu();
    for (const SnapshotMenuItem& item : button.m_items) std::printf("%s\n", item.separator ? "-" : item.title.c_str());
  }
  return result;
}

namespace {

// Lends the button its item list and records the index of the command that comes back. The list is
// handed out by pointer, so the handler must outlive the button; VerbPopup declares it first for
// that reason.
class ToolPopupHandler : public PopupMenuHandler {
 public:
  std::vector<PopupMenuItem>* GetPopupMenuItems(uint32_t) override { return &items; }
  void OnPopupMenuCommand(uint32_t, int index) override { chosen = index; }
  std::vector<PopupMenuItem> items;
  // Stays -1 until a command arrives, so a printed -1 means that the activated entry sent none.
  int chosen = -1;
};

}  // namespace

int VerbPopup(const sktool::Args& args) {
  std::string entries, choose;
  if (!sktool::Option(args, "--entries", entries)) return sktool::Fail("popup needs --entries A,-,B (- a separator, *A marked)");
  if (!sktool::Option(args, "--choose", choose)) return sktool::Fail("popup needs --choose TITLE");
  ToolPopupHandler handler;
  std::vector<std::string> titles;
  TokenizeString(titles, entries, ",");
  for (const std::string& title : titles) {
    PopupMenuItem item;
    // "A,-,*B" becomes a plain entry A, a separator with no title, and a marked entry titled B,
    // the star being stripped.
    item.separator = title == "-";
    item.marked = !title.empty() && title[0] == '*';
    if (!item.separator) item.title = item.marked ? title.substr(1) : title;
    handler.items.push_back(item);
  }

  Gtk::Window window;
  Gtk::Box box;
  Gtk::MenuButton native;
  window.add(box);
  box.add(native);
  window.show_all();
  CPopupMenuButton button;
  button.Attach(SKNativeObject(&native));
  // The handler and command ID are set before the click, so they are in place when the menu asks
  // for its items; the loop after the click lets the menu appear.
  button.m_handler = &handler;
  button.m_commandID = 1;
  native.clicked();
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  Gtk::Menu& menu = button.Native()->Menu();
  Gtk::MenuItem* target = nullptr;
  // The first entry with the label wins, since later matches are ignored once target is set.
  for (Gtk::Widget* child : menu.get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && !target && item->get_label() == choose) target = item;
  // Closes the menu before the result is tested, so it does not stay open when the entry is
  // missing either.
  menu.deactivate();
  if (!target) return sktool::Fail("no entry " + choose);
  target->activate();
  std::printf("%d\n", handler.chosen);
  return 0;
}
