// The lightning button of the settings dialogs: its menu saves the dialog's
// settings as a named snapshot (a ".snap" XML file in the dialog's own folder under
// the preferences folder), lists the saved and the built-in snapshots and loads one
// back. CSnapshotMenuButton holds the commands; SnapshotMenuButton is its native
// half over a Gtk::Button, which pops up a menu rebuilt each time. Main thread only.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/menu.h>

#include <memory>
#include <string>
#include <vector>

#include "Settings/SnapshotFiles.h"
#include "Source_GTK/Framework/CButton.h"
#include "Source_GTK/Framework/SnapshotMenuHandler.h"

// The outside services the commands use; ProgramServices::snapshotMenus replaces
// them (tests watch them so).
class SnapshotMenuServices {
 public:
  virtual ~SnapshotMenuServices() = default;
  // The snapshot name dialog; "" when cancelled.
  virtual std::string RunNameDialog(const std::string& folder, const std::string& initialName, CWnd* owner);
  // Alt held in the event that chose the entry (else the keyboard's state).
  virtual bool IsOptionKeyDown();
  virtual void RevealPath(const std::string& path);
  virtual void Beep();
  // Flags and results as AppUtils::MessageBox: 0 OK, 4 Yes/No; 6 Yes, 7 No.
  virtual int MessageBox(const std::string& text, int flags);
};
// The snapshot menus of the program services, else the real ones.
SnapshotMenuServices& GetSnapshotMenuServices();

class SnapshotMenuButton;

class CSnapshotMenuButton : public CButton {
 public:
  CSnapshotMenuButton();
  ~CSnapshotMenuButton() override;

  // A Gtk::Button gets its native half, bound to this object.
  void Attach(SKNativeObject nativeObject) override;

  // Stores handler and owner and shows the white or black lightning.
  void SetSnapshotHandler(SnapshotMenuHandler* handler, CWnd* ownerDialog, bool alwaysWhite = false);
  // The folder of that name under the preferences folder, created when missing;
  // the button is disabled when it cannot be.
  void SetSnapshotFolder(const std::string& folderName);
  void BuildMenu();
  void OnMenuItemChosen(const SnapshotMenuItem& item);
  void SaveSnapshot();
  void SaveSnapshotEx(int extra);
  void UpdateTitle(const std::string& nameOrFileName);

  SnapshotMenuButton* Native() const { return m_native.get(); }
  // How often the menu was built (a folder set twice builds once).
  int BuildCount() const { return m_buildCount; }

  CWnd* m_ownerDialog = nullptr;
  std::string m_folder;
  int32_t m_snapshotID = 0;
  std::vector<SnapshotMenuItem> m_items;
  SnapshotMenuHandler* m_handler = nullptr;

 private:
  void RunSave(bool extended, int extra);
  std::unique_ptr<SnapshotMenuButton> m_native;
  int m_buildCount = 0;
};

// The native half: a click pops up the menu of the control object's entries.
class SnapshotMenuButton {
 public:
  explicit SnapshotMenuButton(Gtk::Button& button);
  ~SnapshotMenuButton();
  SnapshotMenuButton(const SnapshotMenuButton&) = delete;
  SnapshotMenuButton& operator=(const SnapshotMenuButton&) = delete;

  void SetPopupShunt(CSnapshotMenuButton* shunt) { m_shuntPopup = shunt; }
  // Rebuilds the control object's entries and the menu from them.
  Gtk::Menu& MenuForEvent();
  // What a click does: builds the menu and shows it below the button.
  void OnButtonPressed();
  void OnMenuItemChosen(int tag);
  Gtk::Button& Button() const { return m_button; }
  Gtk::Menu& Menu() { return m_menu; }

 private:
  void ClearMenu();
  Gtk::Button& m_button;
  CSnapshotMenuButton* m_shuntPopup = nullptr;
  Gtk::Menu m_menu;
  sigc::connection m_clicked;
};
