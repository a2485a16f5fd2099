/*
 * Shows the scripted update dialog and returns its outcome as a number. RunUpdate stores the type
 * before the script window is made, because the script's queries reach HandleRubyQuery, which
 * passes that type and the result member to QWAnswerUpdateQuery. Whatever the result member holds
 * when the modal loop ends is the return value.
 */
#include "Source_GTK/NewsAgency/QWNetworkUpdateDialog.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <sigc++/adaptors/track_obj.h>

#include "Foundation/DiskUtils.h"
#include "Foundation/SKLog.h"
#include "NewsAgency/QWCustomData.h"
#include "Scripting/RubyException.h"
#include "Settings/PreferencesApplication.h"

bool QWNetworkUpdateDialog::HandleRubyQuery(const std::vector<RubyQueryParam>& params,
                                            std::vector<RubyQueryParam>& results) {
  // Queries not taken here fall through to the base dialog, so its own queries keep working.
  if (QWAnswerUpdateQuery(params, results, m_updateType, m_updateResult, GetApplicationSettings().qwCustomUpdateURL))
    return true;
  return DynDialog::HandleRubyQuery(params, results);
}

int QWNetworkUpdateDialog::RunUpdate(int type) {
  m_updateType = type;
  // A folder that cannot be made shows as the script's failure to save into it.
  DiskUtils::CreateDirectoryPath(QWGetDatabaseFolderPath() + "/");
  try {
    CreateRubyDialog("QW::NetworkUpdateDialog", nullptr);
  } catch (const RubyException& e) {
    SKLog("QW update: the update dialog could not be made: %s", e.what());
    // Returns before RunModal, as there is no window to run.
    return 2;
  }
  RunModal();
  return m_updateResult;
}

int RunQWNetworkUpdateDialog(int type) {
  QWNetworkUpdateDialog dialog(nullptr);
  return dialog.RunUpdate(type);
}

Gtk::Widget* QWCreateUpdateButton() {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  auto* button = Gtk::manage(new Gtk::Button("Check for QW Data Update…"));
  button->set_name("checkForQWUpdatesButton");
  row->pack_start(*button, Gtk::PACK_SHRINK);
  button->signal_clicked().connect([] { RunQWNetworkUpdateDialog(1); });
  // The features can be switched on and off while the window is open.
  auto follow = [button] {
    const bool on = GetApplicationSettings().qwCustomFeaturesEnabled;
    if (button->get_sensitive() != on) button->set_sensitive(on);
    return true;
  };
  // Sets the first state at once instead of after 250 ms.
  follow();
  // The lambda holds a raw button pointer; track_obj drops the timeout when the button is
  // destroyed.
  Glib::signal_timeout().connect(sigc::track_obj(follow, *button), 250);
  row->show_all();
  return row;
}
