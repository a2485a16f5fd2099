// A pull-down button whose menu the owning dialog fills each time it opens (pick
// lists, recent sequences, addresses) and which reports the chosen entry back by
// its position. CPopupMenuButton is the control object; PopupMenuButton its native
// half over a Gtk::MenuButton. Main thread only.
#pragma once

#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Foundation/PopupMenuItem.h"
#include "Source_GTK/Framework/CButton.h"

// Implemented by the dialog that owns pop-up menu buttons.
class PopupMenuHandler {
 public:
  virtual ~PopupMenuHandler() {}
  // The entries for the button with that command id, owned by the handler and
  // valid until the chosen command is handled; null keeps the menu as it is.
  virtual std::vector<PopupMenuItem>* GetPopupMenuItems(uint32_t commandID) = 0;
  // The entry at `index` of the last answer (separators count) was chosen.
  virtual void OnPopupMenuCommand(uint32_t commandID, int index) = 0;
};

class PopupMenuButton;

class CPopupMenuButton : public CButton {
 public:
  CPopupMenuButton();
  ~CPopupMenuButton() override;
  // A Gtk::MenuButton gets its native half, bound to this object.
  void Attach(SKNativeObject nativeObject) override;
  PopupMenuButton* Native() const { return m_native.get(); }

  // Set by the owning dialog when it builds its controls.
  CWnd* m_ownerDialog = nullptr;
  PopupMenuHandler* m_handler = nullptr;
  uint32_t m_commandID = 0;

 private:
  std::unique_ptr<PopupMenuButton> m_native;
};

class PopupMenuButton {
 public:
  explicit PopupMenuButton(Gtk::MenuButton& button);
  ~PopupMenuButton();
  PopupMenuButton(const PopupMenuButton&) = delete;
  PopupMenuButton& operator=(const PopupMenuButton&) = delete;

  void SetPopupShunt(CPopupMenuButton* shunt) { m_shuntPopup = shunt; }
  // Refills the menu from the handler (before it opens).
  void WillPopupMenu();
  // The entry at `index` of the menu was chosen.
  void OnMenuItemChosen(int index);
  Gtk::Menu& Menu() { return m_menu; }
  Gtk::MenuButton& Button() const { return m_button; }

 private:
  void ClearMenu();
  bool HasHandler(const char* when) const;
  Gtk::MenuButton& m_button;
  CPopupMenuButton* m_shuntPopup = nullptr;
  Gtk::Menu m_menu;
  sigc::connection m_toggled;
  sigc::connection m_deactivated;
};
