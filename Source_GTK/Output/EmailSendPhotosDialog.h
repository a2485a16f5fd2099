// The Send Photos via E-mail dialog: the "SendPhotosDialog" layout, its settings
// (SendPhotosSettings), address completion over the comma-separated entry under the
// cursor, the To/Cc/Bcc address menus, snapshots, and on OK the attachment job and
// the hand-off to the mail composer. Reached from the contact sheet's Send Photos
// via E-mail command, its context menu and key. Main thread only.
#pragma once

#include <gtkmm/builder.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Output/EmailPhotosDialog.h"
#include "Source_GTK/Framework/CPopupMenuButton.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"

class CSKDoc;
class EmailAddressBook;
class JPEGSizingThread;

class SendPhotosDialog : public PopupMenuHandler, public SnapshotMenuHandler {
 public:
  enum : uint32_t { kToMenu = 1000, kCcMenu = 1001, kBccMenu = 1002 };
  // `singleCell` -1 sends `selection` (display order).
  SendPhotosDialog(CSKDoc* document, const std::vector<uint32_t>& selection, long singleCell);
  ~SendPhotosDialog() override;
  SendPhotosDialog(const SendPhotosDialog&) = delete;
  SendPhotosDialog& operator=(const SendPhotosDialog&) = delete;

  // Runs the dialog modally; after OK the job and the send step have run. True after OK.
  bool Run();

  Gtk::Dialog& Window() { return *m_dialog; }
  Gtk::Entry& RecipientField(uint32_t menuID);
  Gtk::MenuButton& RecipientMenuButton(uint32_t menuID);
  Gtk::Menu& RecipientMenu(uint32_t menuID);
  // The dialog whose modal run is under way, or null (tests drive it).
  static SendPhotosDialog* Running();
  // The words the field's completion offers for its text as it stands.
  std::vector<std::string> OfferedCompletions(uint32_t menuID);

  // ---- PopupMenuHandler ----
  std::vector<PopupMenuItem>* GetPopupMenuItems(uint32_t commandID) override;
  void OnPopupMenuCommand(uint32_t commandID, int index) override;
  // ---- SnapshotMenuHandler ----
  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  std::string GetSnapshotTitle() override;
  void SetSnapshotTitle(const std::string& title) override;

 private:
  template <class T>
  T* Widget(const char* id);
  void ReadControls(SendPhotosSettings& settings);
  void WriteControls(const SendPhotosSettings& settings);
  void SetUpCompletion(uint32_t menuID);
  void OnLimitToggled();
  void OnQualityChanged();
  void UpdateQualityBuddy();
  // Posts the size estimate of the current settings (nothing while the size limit is on).
  void UpdateJPEGEstimate();
  void OnResponse(int response);
  bool OnOK();

  CSKDoc* m_document;
  std::vector<uint32_t> m_selection;
  long m_singleCell;
  Glib::RefPtr<Gtk::Builder> m_builder;
  Gtk::Dialog* m_dialog = nullptr;
  std::string m_title;
  SendPhotosSettings m_settings;
  std::vector<std::string> m_completions;
  struct Recipient {
    Gtk::Entry* field = nullptr;
    Gtk::MenuButton* button = nullptr;
    CPopupMenuButton control;
    std::vector<PopupMenuItem> items;
    Glib::RefPtr<Gtk::EntryCompletion> completion;
  };
  Recipient m_recipients[3];
  CSnapshotMenuButton m_snapshotButton;
  int m_syncing = 0;
  bool m_accepted = false;
  bool m_optionKeyDown = false;
  std::unique_ptr<JPEGSizingThread> m_sizing;
  int64_t m_lastJpegSize = -1;
  int32_t m_lastJpegQuality = -1;
};

// The contact sheet's command: the dialog over the view's selection (cell -1) or one photo.
void RunSendPhotosDialog(ContactSheetViewRef view, uint32_t documentCell);
// Installs the SendPhotos preference copier. Main thread, at start-up.
void InstallSendPhotosViaEmail();
