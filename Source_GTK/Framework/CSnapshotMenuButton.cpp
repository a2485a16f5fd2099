/*
 * Runs the snapshot menu of a settings dialog, from the click to the loaded or saved file. A click
 * makes SnapshotMenuButton have its CSnapshotMenuButton rebuild m_items, then turns each item into
 * a menu entry tagged with its index. Choosing an entry sends the item at that index back to
 * CSnapshotMenuButton, which loads a document through the handler or starts a save. Both halves
 * share m_items, so an index is good only until the next build. Dialogs, sounds and the modifier
 * key go through SnapshotMenuServices, which the program services can replace.
 */
#include "Source_GTK/Framework/CSnapshotMenuButton.h"

#include <gtk/gtk.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/PreferencesAccessibility.h"
#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SnapshotNameDialog.h"
#include "Source_GTK/Framework/ToolbarUtils.h"

std::string SnapshotMenuServices::RunNameDialog(const std::string& folder, const std::string& initialName,
                                                CWnd* owner) {
  return RunSnapshotNameDialog(folder, initialName, owner);
}

bool SnapshotMenuServices::IsOptionKeyDown() {
  GdkModifierType state = GdkModifierType(0);
  // GTK answers false when no current event carries a modifier state, as in a call made outside
  // event handling; the keyboard is asked then.
  if (gtk_get_current_event_state(&state)) return (state & GDK_MOD1_MASK) != 0;
  return AppUtils::IsOptionKeyDown();
}

void SnapshotMenuServices::RevealPath(const std::string& path) { AppUtils::RevealPathInFinder(path); }

void SnapshotMenuServices::Beep() { AppUtils::PlayAlertSound(); }

int SnapshotMenuServices::MessageBox(const std::string& text, int flags) {
  return AppUtils::MessageBox(text.c_str(), flags, 0);
}

SnapshotMenuServices& GetSnapshotMenuServices() {
  static SnapshotMenuServices real;
  // Looked up on each call, so a replacement takes effect at once, even after the real services
  // have been used.
  SnapshotMenuServices* services = GetProgramServices().snapshotMenus;
  return services ? *services : real;
}

// ---- CSnapshotMenuButton

CSnapshotMenuButton::CSnapshotMenuButton() = default;

CSnapshotMenuButton::~CSnapshotMenuButton() = default;

void CSnapshotMenuButton::Attach(SKNativeObject nativeObject) {
  CButton::Attach(nativeObject);
  // The old native half goes first, and with it its click connection. If the new object is no
  // Gtk::Button, none takes its place.
  m_native.reset();
  if (auto* button = dynamic_cast<Gtk::Button*>(nativeObject.AsWidget())) {
    m_native = std::make_unique<SnapshotMenuButton>(*button);
    m_native->SetPopupShunt(this);
  }
}

void CSnapshotMenuButton::SetSnapshotHandler(SnapshotMenuHandler* handler, CWnd* ownerDialog, bool alwaysWhite) {
  m_handler = handler;
  m_ownerDialog = ownerDialog;
  // Handler and owner are kept even without a native half, but the icon is set only when one
  // exists, so Attach has to come before this call for the lightning to show.
  if (!m_native) return;
  const bool white = alwaysWhite || !GetAccessibilitySettings().useLightUITheme;
  Gtk::Button& button = m_native->Button();
  if (Gtk::Image* image = ToolbarUtils::loadImage(white ? "WhiteLightning" : "BlackLightning")) {
    button.set_label("");
    button.set_image(*image);
    // Without this GTK may hide a button's image, depending on its settings.
    button.set_always_show_image(true);
    image->show();
  }
}

void CSnapshotMenuButton::SetSnapshotFolder(const std::string& folderName) {
  const std::string path = SnapshotFolderPath(folderName);
  if (path == m_folder) return;
  if (DiskUtils::CreateDirectoryPath(path)) {
    // Stored only once the directory exists; RunSave takes an empty m_folder to mean there is
    // nowhere to save.
    m_folder = path;
    BuildMenu();
    EnableWindow(true);
  } else {
    SK_FRAMEWORK_LOG("Unable to build directory path \"%s\" for snapshot button", path.c_str());
    EnableWindow(false);
  }
}

void CSnapshotMenuButton::BuildMenu() {
  ++m_buildCount;
  // Without a handler the list is still built, with saving off and no built-in names.
  const bool canSave = m_handler && m_handler->CanSaveSnapshots();
  std::vector<std::string> builtIns;
  if (m_handler && m_handler->HasBuiltInSnapshots(m_snapshotID)) m_handler->GetBuiltInSnapshotNames(m_snapshotID, builtIns);
  m_items = BuildSnapshotMenuItems(m_folder, canSave, builtIns);
}

void CSnapshotMenuButton::OnMenuItemChosen(const SnapshotMenuItem& item) {
  if (!m_handler) return;
  SnapshotMenuServices& services = GetSnapshotMenuServices();
  switch (item.kind) {
    case kSnapshotItemBuiltIn: {
      // With the key held, a file entry is shown in the file manager instead of loaded. A built-in
      // comes as XML text from the handler and has no path to show, hence the beep.
      if (services.IsOptionKeyDown()) {
        services.Beep();
        return;
      }
      std::string xml;
      m_handler->GetBuiltInSnapshot(m_snapshotID, item.value, xml);
      XMLDocument document;
      // The handler and the title are touched only after the text has parsed, so a broken snapshot
      // leaves the dialog's settings as they were.
      if (document.LoadFromString(xml)) {
        m_handler->LoadSnapshot(document, m_snapshotID);
        UpdateTitle(item.value);
      } else {
        services.MessageBox("Error loading built-in snapshot.", MB_OK);
      }
      return;
    }
    case kSnapshotItemFile: {
      // The value is a name the folder listing gave: it cannot lead elsewhere.
      const std::string path = PathUtils::AppendPathComponent(m_folder, item.value);
      if (services.IsOptionKeyDown()) {
        services.RevealPath(path);
        return;
      }
      XMLDocument document;
      if (document.LoadFromFile(path)) {
        m_handler->LoadSnapshot(document, m_snapshotID);
        UpdateTitle(item.value);
      } else {
        services.MessageBox("Error loading snapshot.", MB_OK);
      }
      return;
    }
    case kSnapshotItemSave:
      SaveSnapshot();
      return;
    default:
      return;
  }
}

void CSnapshotMenuButton::SaveSnapshot() { RunSave(false, 0); }

void CSnapshotMenuButton::SaveSnapshotEx(int extra) { RunSave(true, extra); }

// Asks until it has a usable path or the user cancels, then has the handler fill a document and
// writes it. The extra value reaches the handler only in the extended form.
void CSnapshotMenuButton::RunSave(bool extended, int extra) {
  if (!m_handler || m_folder.empty()) return;
  SnapshotMenuServices& services = GetSnapshotMenuServices();
  std::string lastName;
  std::string path;
  for (;;) {
    const std::string name = services.RunNameDialog(m_folder, lastName, m_ownerDialog);
    // Kept as the next round's initial name: if "Warm" exists and the user answers No, the dialog
    // opens again with "Warm" filled in.
    lastName = name;
    if (name.empty()) return;
    // The dialog cleans what is typed; a name that still would not stay a plain
    // file in the folder is asked for again.
    if (!SnapshotFilePathForName(m_folder, name, path)) continue;
    if (!DiskUtils::PathExists(path)) break;
    if (services.MessageBox("A snapshot with that name already exists, replace it?", MB_YESNO) != IDNO) break;
  }
  XMLDocument document;
  if (!document.NewDocument()) return;
  // The handler fills the document before the file is written, so when it fails, a snapshot the
  // user agreed to replace has not been overwritten by this method.
  const bool created = extended ? m_handler->SaveSnapshotEx(document, m_snapshotID, extra)
                                : m_handler->SaveSnapshot(document, m_snapshotID);
  if (!created) {
    services.MessageBox("The snapshot data was unable to be created.", MB_OK);
    return;
  }
  if (!WriteSnapshotFile(document, path)) {
    services.MessageBox("The snapshot failed to write to disk.", MB_OK);
    return;
  }
  UpdateTitle(PathUtils::GetLastPathComponent(path));
  // Puts the new file into m_items now, without waiting for the next click.
  BuildMenu();
}

void CSnapshotMenuButton::UpdateTitle(const std::string& nameOrFileName) {
  if (!m_handler) return;
  const std::string title = SnapshotTitleWithName(m_handler->GetSnapshotTitle(), nameOrFileName);
  // An empty result means no new title, and the dialog keeps its old one.
  if (!title.empty()) m_handler->SetSnapshotTitle(title);
}

// ---- SnapshotMenuButton

SnapshotMenuButton::SnapshotMenuButton(Gtk::Button& button) : m_button(button) {
  // The lambda holds this object's address and the button may live longer, so the connection is
  // kept for the destructor to cut.
  m_clicked = m_button.signal_clicked().connect([this] { OnButtonPressed(); });
}

SnapshotMenuButton::~SnapshotMenuButton() {
  m_clicked.disconnect();
  // The menu is a member and dies with this object, so the button must let go of it first.
  if (m_menu.get_attach_widget()) m_menu.detach();
  ClearMenu();
}

// The entries are ours, not the menu's: they are deleted here, never left behind.
void SnapshotMenuButton::ClearMenu() {
  // get_children returns a separate vector, so removing entries does not disturb the loop. Each is
  // taken out of the menu before it is deleted.
  for (Gtk::Widget* child : m_menu.get_children()) {
    m_menu.remove(*child);
    delete child;
  }
}

Gtk::Menu& SnapshotMenuButton::MenuForEvent() {
  ClearMenu();
  if (!m_shuntPopup) {
    SK_FRAMEWORK_LOG("SnapshotMenuButton with no popup shunt!  Call setPopupShunt!");
    return m_menu;
  }
  m_shuntPopup->BuildMenu();
  const std::vector<SnapshotMenuItem>& items = m_shuntPopup->m_items;
  for (size_t i = 0; i < items.size(); ++i) {
    Gtk::MenuItem* menuItem;
    if (items[i].separator) {
      menuItem = new Gtk::SeparatorMenuItem;
    } else {
      // File names need not be UTF-8; the menu shows them repaired.
      std::string title = items[i].title;
      SanitizeUTF8(title);
      menuItem = new Gtk::MenuItem(title);
      // Separators take up an index too: in save, separator, file, the file's tag is 2, matching
      // its place in m_items.
      const int tag = static_cast<int>(i);
      menuItem->signal_activate().connect([this, tag] { OnMenuItemChosen(tag); });
    }
    menuItem->show();
    m_menu.append(*menuItem);
  }
  return m_menu;
}

void SnapshotMenuButton::OnButtonPressed() {
  SK_GUARD("SnapshotMenuButton::onButtonPressed", [&] {
    Gtk::Menu& menu = MenuForEvent();
    // The menu is attached once and reused; GTK warns when a menu that is already attached is
    // attached again.
    if (!menu.get_attach_widget()) menu.attach_to_widget(m_button);
    // GTK hands out a copy that the caller must free, or null when no event is being handled.
    GdkEvent* event = gtk_get_current_event();
    menu.popup_at_widget(&m_button, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, event);
    if (event) gdk_event_free(event);
  });
}

void SnapshotMenuButton::OnMenuItemChosen(int tag) {
  if (!m_shuntPopup) {
    SK_FRAMEWORK_LOG("SnapshotMenuButton with no popup shunt!  Call setPopupShunt!");
    return;
  }
  // SetSnapshotFolder or a save can rebuild m_items after the menu was made, so a tag may lie past
  // the end of a shorter list.
  if (tag < 0 || static_cast<size_t>(tag) >= m_shuntPopup->m_items.size()) return;
  // A copy: the command may rebuild the entries.
  const SnapshotMenuItem item = m_shuntPopup->m_items[static_cast<size_t>(tag)];
  m_shuntPopup->OnMenuItemChosen(item);
}
