#include "Source_GTK/Framework/CPopupMenuButton.h"

#include <gtk/gtk.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "Foundation/StringUtils.h"
#include "Source_GTK/Framework/SKGuard.h"

CPopupMenuButton::CPopupMenuButton() = default;

CPopupMenuButton::~CPopupMenuButton() = default;

void CPopupMenuButton::Attach(SKNativeObject nativeObject) {
  CButton::Attach(nativeObject);
  m_native.reset();
  if (auto* button = dynamic_cast<Gtk::MenuButton*>(nativeObject.AsWidget())) {
    m_native = std::make_unique<PopupMenuButton>(*button);
    m_native->SetPopupShunt(this);
  }
}

// The menu is not handed to the Gtk::MenuButton: GTK would show it before any
// handler of ours could refill it. The button's toggle shows it instead.
PopupMenuButton::PopupMenuButton(Gtk::MenuButton& button) : m_button(button) {
  // A menu button without a menu of its own starts insensitive.
  m_button.set_sensitive(true);
  m_button.set_direction(Gtk::ARROW_DOWN);
  m_menu.attach_to_widget(m_button);
  m_toggled = m_button.signal_toggled().connect([this] {
    if (!m_button.get_active()) return;
    SK_GUARD("PopupMenuButton::willPopupMenu", [&] {
      WillPopupMenu();
      GdkEvent* event = gtk_get_current_event();
      m_menu.popup_at_widget(&m_button, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, event);
      if (event) gdk_event_free(event);
    });
  });
  m_deactivated = m_menu.signal_deactivate().connect([this] { m_button.set_active(false); });
}

PopupMenuButton::~PopupMenuButton() {
  m_toggled.disconnect();
  m_deactivated.disconnect();
  if (m_menu.get_attach_widget()) m_menu.detach();
  ClearMenu();
}

// The entries are ours, not the menu's: they are deleted here, never left behind.
void PopupMenuButton::ClearMenu() {
  for (Gtk::Widget* child : m_menu.get_children()) {
    m_menu.remove(*child);
    delete child;
  }
}

bool PopupMenuButton::HasHandler(const char*) const {
  if (!m_shuntPopup) {
    SK_FRAMEWORK_LOG("PopupMenuButton with no popup shunt!  Call setPopupShunt!");
    return false;
  }
  if (!m_shuntPopup->m_handler) {
    SK_FRAMEWORK_LOG("PopupMenuButton with popup shunt but no PopupMenuHandler!");
    return false;
  }
  return true;
}

void PopupMenuButton::WillPopupMenu() {
  if (!HasHandler("willPopupMenu")) return;
  std::vector<PopupMenuItem>* items = m_shuntPopup->m_handler->GetPopupMenuItems(m_shuntPopup->m_commandID);
  if (!items) return;
  ClearMenu();
  // GTK menus have no hidden title entry: position i of the menu is entry i.
  for (size_t i = 0; i < items->size(); ++i) {
    const PopupMenuItem& item = (*items)[i];
    Gtk::MenuItem* menuItem;
    if (item.separator) {
      menuItem = new Gtk::SeparatorMenuItem;
    } else {
      std::string title = item.title;
      // Invalid UTF-8 is shown repaired, so every entry keeps its own menu item.
      SanitizeUTF8(title);
      if (item.marked) {
        auto* check = new Gtk::CheckMenuItem(title);
        check->set_active(true);
        menuItem = check;
      } else {
        menuItem = new Gtk::MenuItem(title);
      }
      const int index = static_cast<int>(i);
      menuItem->signal_activate().connect([this, index] { OnMenuItemChosen(index); });
    }
    menuItem->set_sensitive(!item.disabled);
    menuItem->show();
    m_menu.append(*menuItem);
  }
}

void PopupMenuButton::OnMenuItemChosen(int index) {
  if (!HasHandler("onMenuItemChosen")) return;
  m_shuntPopup->m_handler->OnPopupMenuCommand(m_shuntPopup->m_commandID, index);
}
