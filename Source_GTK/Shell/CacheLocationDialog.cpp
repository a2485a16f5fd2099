#include "Source_GTK/Shell/CacheLocationDialog.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/label.h>

#include "Foundation/AppFolders.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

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
    if (i) m_radioButtons[i].set_group(group);
    m_radioButtons[i].set_label(kOptionTitles[i]);
    content->pack_start(m_radioButtons[i], Gtk::PACK_SHRINK);
  }
  m_radioButtons[mfc_dialog.chosenOption].set_active(true);
  auto* row = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
  row->set_layout(Gtk::BUTTONBOX_END);
  row->set_spacing(8);
  auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
  cancel->signal_clicked().connect([this] { OnBnClickedCancel(); });
  auto* ok = Gtk::manage(new Gtk::Button("OK"));
  ok->signal_clicked().connect([this] { OnBnClickedOk(); });
  ok->set_can_default(true);
  row->pack_start(*cancel, Gtk::PACK_SHRINK);
  row->pack_start(*ok, Gtk::PACK_SHRINK);
  content->pack_end(*row, Gtk::PACK_SHRINK);
  m_window.add(*content);
  m_window.signal_delete_event().connect([this](GdkEventAny*) {
    OnBnClickedCancel();
    return true;
  });
  content->show_all();
  ok->grab_default();
}

void CacheLocationDialogController::OnBnClickedOk() {
  for (int i = 0; i < 3; ++i)
    if (m_radioButtons[i].get_active()) mfc_dialog.chosenOption = i;
  m_ok = true;
  SKModal::Abort(&m_window);
}

void CacheLocationDialogController::OnBnClickedCancel() {
  m_ok = false;
  SKModal::Abort(&m_window);
}

void CacheLocationDialogController::runDiskCacheChangedDialog(const std::string& oldFolder) {
  CacheLocationDialogController controller(oldFolder);
  controller.m_window.set_position(Gtk::WIN_POS_CENTER);
  SKTheme::skinWindow(controller.m_window);
  SKModal::RunForWindow(controller.m_window);
  controller.m_window.hide();
  if (controller.m_ok)
    controller.mfc_dialog.ApplyOK(SKLibUtils::GetDiskCachePath());
  else
    controller.mfc_dialog.ApplyCancel();
}
