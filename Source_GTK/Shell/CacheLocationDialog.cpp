/*
 * Asks what to do with the old disk cache once its folder has changed, and passes the answer on.
 * runDiskCacheChangedDialog builds the controller on the stack, runs the window, then calls
 * ApplyOK or ApplyCancel according to m_ok. The button handlers only record the answer and end the
 * modal run, so the cache itself is dealt with after the window has finished running.
 */
#include "Source_GTK/Shell/CacheLocationDialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "Foundation/AppFolders.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Shell/SmallDialogWindows.h"

namespace {

// The index is the option number: it picks the radio button, the title and the value of
// chosenOption, so the order must match what CDiskCacheChanged expects.
constexpr const char* kOptionTitles[3] = {"Delete the old cache", "Leave the old cache where it is",
                                          "Move the old cache to the new folder"};

}  // namespace

CacheLocationDialogController::CacheLocationDialogController(const std::string& oldFolder) : mfc_dialog(oldFolder) {
  m_window.set_title("Cache Location Changed");
  m_window.set_resizable(false);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 10));
  content->set_border_width(16);
  auto* text = Gtk::manage(new Gtk::Label("The cache folder has changed from\n" + oldFolder + "\nto\n" +
                                          SKLibUtils::GetDiskCachePath() +
                                          "\n\nThe ingest records move to the new folder. What should happen to "
                                          "the thumbnails and previews of the old cache?"));
  text->set_line_wrap(true);
  text->set_max_width_chars(60);
  text->set_xalign(0);
  content->pack_start(*text, Gtk::PACK_SHRINK);
  Gtk::RadioButton::Group group = m_radioButtons[0].get_group();
  for (int i = 0; i < 3; ++i) {
    // Button 0 supplies the group and the other two join it, which makes the three exclude one
    // another.
    if (i) m_radioButtons[i].set_group(group);
    m_radioButtons[i].set_label(kOptionTitles[i]);
    content->pack_start(m_radioButtons[i], Gtk::PACK_SHRINK);
  }
  // chosenOption indexes the array here, so the value mfc_dialog starts with must be 0, 1 or 2.
  m_radioButtons[mfc_dialog.chosenOption].set_active(true);
  SmallDialogs::AddButtonRow(*content, {{"Cancel", [this] { OnBnClickedCancel(); }}, {"OK", [this] { OnBnClickedOk(); }}});
  m_window.add(*content);
  SmallDialogs::OnCloseBox(m_window, [this] { OnBnClickedCancel(); });
  content->show_all();
}

void CacheLocationDialogController::OnBnClickedOk() {
  for (int i = 0; i < 3; ++i)
    if (m_radioButtons[i].get_active()) mfc_dialog.chosenOption = i;
  m_ok = true;
  SKModal::Abort(&m_window);
}

void CacheLocationDialogController::OnBnClickedCancel() {
  // chosenOption is left alone, since the caller takes the ApplyCancel path and any radio button
  // picked is not read.
  m_ok = false;
  SKModal::Abort(&m_window);
}

void CacheLocationDialogController::runDiskCacheChangedDialog(const std::string& oldFolder) {
  CacheLocationDialogController controller(oldFolder);
  SmallDialogs::RunCentred(controller.m_window);
  if (controller.m_ok)
    controller.mfc_dialog.ApplyOK(SKLibUtils::GetDiskCachePath());
  else
    controller.mfc_dialog.ApplyCancel();
}
