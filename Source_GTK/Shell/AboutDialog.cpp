/*
 * Fills the About box and opens the credits page from it. runAboutDialog keeps the controller on
 * its stack for the modal run; the constructor makes the dialog, ties its two text controls to the
 * window and adds the credits link. OnInitDialog then writes the texts, and a click on the link
 * looks the page up afresh.
 */
#include "Source_GTK/Shell/AboutDialog.h"

#include <glib.h>
#include <gtkmm/box.h>

#include "Foundation/AppFolders.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Source_GTK/Framework/HTMLBrowserMessageBox.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

constexpr char kLegalNotice[] =
    "Copyright \u00A9 the Skarda developers. All rights reserved.\n"
    "Skarda uses libraries of other authors under their own licences; "
    "the credits name them.";

}  // namespace

std::string AboutVersionText() { return "Skarda Version 5.0, " + SKGetBuildText(); }

// Only the folder is checked, so a Credits folder without credits.html still yields an address.
// The conversion takes an absolute path and escapes it, a space becoming %20; its result is copied
// because the GLib string must be freed here.
std::string AboutCreditsAddress() {
  const std::string resources = GetResourcesFolder();
  if (resources.empty()) return "";
  const std::string folder = PathUtils::AppendPathComponent(resources, "Credits");
  if (!DiskUtils::IsDirectory(folder)) return "";
  const std::string page = PathUtils::AppendPathComponent(folder, "credits.html");
  gchar* uri = g_filename_to_uri(page.c_str(), nullptr, nullptr);
  if (!uri) return "";
  std::string address = uri;
  g_free(uri);
  return address;
}

bool CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_versionStatic.SetWindowText(AboutVersionText().c_str());
  m_copyrightStatic.SetWindowText(kLegalNotice);
  return true;
}

void CAboutDlg::OnCreditsLink() {
  const std::string address = AboutCreditsAddress();
  if (address.empty()) return;
  ShowHTMLMessageBox(address, this);
}

AboutDialogController::AboutDialogController() : SKWindowController("AboutDialog") {
  auto* dialog = new CAboutDlg;
  SetDialog(dialog);
  // Without a window there are no controls to attach; runAboutDialog makes the same test and
  // returns 0.
  if (!GetWindow()) return;
  SKTheme::skinWindow(*GetWindow());
  AttachOutlet(dialog->m_versionStatic, CAboutDlg::kVersionStaticID);
  AttachOutlet(dialog->m_copyrightStatic, CAboutDlg::kCopyrightStaticID);
  // A missing control or one that is no Gtk::Box gives null here, and the box then opens without
  // the link.
  if (auto* place = dynamic_cast<Gtk::Box*>(GetOutletWithTag(CAboutDlg::kCreditsPlaceID))) {
    auto* link = Gtk::manage(new ClickableText("Credits"));
    SKSetTag(*link, CAboutDlg::kCreditsLinkID);
    link->signal_action().connect([dialog] { dialog->OnCreditsLink(); });
    place->pack_start(*link, Gtk::PACK_SHRINK);
    link->show();
    dialog->m_creditsLink = link;
  }
}

int AboutDialogController::runAboutDialog() {
  AboutDialogController controller;
  if (!controller.GetWindow()) return 0;
  return controller.RunModal() == IDOK ? 1 : 0;
}
