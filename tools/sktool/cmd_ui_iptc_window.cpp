// sktool ui iptc-window: the IPTC Info (or Stationery Pad) window over the
// stand-in dialog filled from a photo or metadata file, driven as a user would.
// OK stores the fields back into the photo when they changed.
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"
#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/IPTCPickListCommands.h"
#include "KIV/KIV.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/IPTCRec.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/CPopupMenuButton.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/PickListEditorInstall.h"

namespace {

const char kUsage[] =
    "usage: ui iptc-window [--pad] [--type TEXT] [--popup ROW:ENTRY] [--press ok|cancel] FILE  -- the IPTC Info "
    "(or Stationery Pad) window over FILE's fields; --type types into the focused field, --popup chooses ENTRY in "
    "the pop-up of the field on row ROW, --press presses the button once it shows (after what --popup opened has "
    "closed); OK writes changed fields into a photo and prints changed: yes|no, then the fields";

struct Photo {
  KIVImageInfoRec* info = nullptr;
  bool kivStarted = false;
  ~Photo() {
    if (info) KIVCloseImage(&info);
    if (kivStarted) KIVTerminate();
  }
};

bool IsMetadataFile(const std::string& path) {
  std::string extension = PathUtils::GetExtension(path);
  UppercaseString(extension);
  return extension == "XMP" || extension == "IPT";
}

bool ReadPhoto(Photo& photo, const std::string& path, IPTCRec& record, std::string& error) {
  if (int status = KIVInit()) {
    error = "the image library did not start: " + KIVStatusText(status);
    return false;
  }
  photo.kivStarted = true;
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = 0;
  if (KIVGetType(&prefs, path.c_str(), &type, false, true) != kKIVOK ||
      KIVGetDescription(&prefs, path.c_str(), type, &photo.info) != kKIVOK || !photo.info ||
      KIVGetImageInfo(&prefs, photo.info, 1) != kKIVOK) {
    error = "cannot read the photo " + path;
    return false;
  }
  const int status = KIVLoadIPTCForImage(&prefs, photo.info, &record, false);
  if (status != kKIVOK && status != kKIVBadJPEGData) {
    error = "cannot read the metadata of " + path + ": " + KIVStatusText(status);
    return false;
  }
  return true;
}

// Chooses the entry titled `title` in the pop-up of the field on `row`; false when
// there is no such pop-up or entry. What the entry opens runs before this returns.
bool ChooseInPopup(int row, const std::string& title) {
  IPTCDialogWindow* window = IPTCDialogWindow::Current();
  PopupMenuButton* popup = window ? window->PopupButton(IPTCPopupControlID(row, 0)) : nullptr;
  if (!popup) return false;
  popup->WillPopupMenu();
  for (Gtk::Widget* child : popup->Menu().get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == title) {
      item->activate();
      return true;
    }
  return false;
}

// Types, chooses in a pop-up and presses once the window is up (and its first tick
// has run).
void Drive(const std::string& text, const std::string& popup, const std::string& press) {
  Glib::signal_timeout().connect(
      [text, popup, press] {
        Gtk::Window* window = SKModal::InnermostWindow();
        if (!window || !window->get_visible()) return true;
        if (!text.empty())
          if (auto* view = dynamic_cast<SKTextView*>(window->get_focus())) view->ReplaceSelectedTextWithString(text);
        if (!popup.empty()) {
          const size_t colon = popup.find(':');
          if (colon == std::string::npos || !ChooseInPopup(std::atoi(popup.c_str()), popup.substr(colon + 1)))
            std::fprintf(stderr, "sktool: no pop-up entry %s\n", popup.c_str());
        }
        if (!press.empty())
          if (Gtk::Widget* button = SKFindWidgetWithTag(window, press == "ok" ? 1 : 2))
            if (auto* b = dynamic_cast<Gtk::Button*>(button)) b->clicked();
        return false;
      },
      300);
}

}  // namespace

int VerbIPTCWindow(const sktool::Args& args) {
  const sktool::Args pos = sktool::Positional(args, {"--type", "--popup", "--press"});
  if (pos.size() != 1) return sktool::Fail(kUsage);
  const bool pad = sktool::Flag(args, "--pad");
  std::string text, popup, press;
  sktool::Option(args, "--type", text);
  sktool::Option(args, "--popup", popup);
  sktool::Option(args, "--press", press);
  if (!press.empty() && press != "ok" && press != "cancel") return sktool::Fail(kUsage);

  // The dialogs and their windows, as the program installs them at its start (the
  // list editors behind the fields' pop-ups come with the program services).
  InstallIPTCDialogsWithEditors();
  CPreferences::GetPreferences();
  CIPTCStationeryLists::InitializeIPTCStationeryLists();
  int result = 0;
  {
    auto dialog = std::make_unique<CIPTCHeadlessDialog>(SettingsStore::Current(), pad);
    dialog->OnInitDialog();
    IPTCRec record;
    Photo photo;
    std::string error;
    // The library decides whether a folder may be written from the file's own folder.
    std::error_code ignored;
    const std::string path = std::filesystem::absolute(pos[0], ignored).string();
    const bool read = IsMetadataFile(path)
                          ? IPTCReadDialogMetadataFile(dialog->Settings().iptcXmp, &dialog->m_kivPrefs, path, pad, &record)
                          : ReadPhoto(photo, path, record, error);
    if (!read) {
      result = sktool::Fail(error.empty() ? "cannot read the metadata file " + path : error);
    } else {
      dialog->SetFieldsFromRecord(&record, 0);
      Drive(text, popup, press);
      if (RunIPTCDialogWindow(*dialog, pad) == 1) {
        bool changed = false, second = false;
        dialog->GetFieldsIntoRecord(&record, changed, second);
        std::printf("changed: %s\n", changed ? "yes" : "no");
        if (changed && photo.info &&
            KIVSaveIPTCForImage(&KIVPrefs::GetGlobalKIVPrefs(), photo.info, &record, true, true) != kKIVOK)
          result = sktool::Fail("cannot write " + path);
        for (const auto& [identifier, value] : dialog->FieldLines())
          std::printf("%s: %s\n", identifier.c_str(), value.c_str());
      } else {
        std::printf("cancelled\n");
        result = 2;
      }
    }
  }
  CIPTCStationeryLists::SaveAndRelease();
  CPreferences::TerminatePreferences();
  return result;
}
