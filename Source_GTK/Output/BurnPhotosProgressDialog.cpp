/*
 * Runs one burn inside a modal loop, driven by a 200 ms timer on the main thread. The first tick
 * starts the burn and each tick polls it, maps its state to text, percent and button state, and
 * ends the loop once there is a result. Cancel only asks the burn to stop, so the loop ends on a
 * later tick. The file tree is held by reference and must outlive the call.
 */
#include "Source_GTK/Output/BurnPhotosProgressDialog.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>

#include "Source_GTK/Framework/SKModal.h"

BurnPhotosProgressDialog::BurnPhotosProgressDialog(Gtk::Window& parent, const BurnFileTree& tree,
                                                   const BurnDevice& device, const std::string& discName, bool verify)
    : window("Burning Disc", parent, true), burnLayout(tree), device(device), discName(discName), verify(verify) {
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  box->set_border_width(12);
  progressMessage.set_halign(Gtk::ALIGN_START);
  progressMessage.set_text("Preparing disc.");
  box->pack_start(progressMessage, Gtk::PACK_SHRINK);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  progressIndicator.set_size_request(320, -1);
  row->pack_start(progressIndicator, Gtk::PACK_EXPAND_WIDGET);
  row->pack_start(progressPercent, Gtk::PACK_SHRINK);
  box->pack_start(*row, Gtk::PACK_SHRINK);
  window.get_content_area()->pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
  cancelButton = window.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  // Takes away the close button, leaving Cancel as the visible way out.
  window.set_deletable(false);
  window.show_all_children();
  placement.Restore();
  cancelButton->signal_clicked().connect([this] { onCancelButton(); });
  // The tick needs a running main loop, so the burn starts only once the modal loop runs.
  statusTimer = Glib::signal_timeout().connect([this] { return fireStatusTimer(); }, 200);
}

int BurnPhotosProgressDialog::runBurnPhotosProgressDialog(Gtk::Window& parent, const BurnFileTree& tree,
                                                          const BurnDevice& device, const std::string& discName,
                                                          bool verify) {
  BurnPhotosProgressDialog dialog(parent, tree, device, discName, verify);
  SKModal::RunForWindow(dialog.window);
  // The timer's lambda holds this stack object, so it is cut off before the dialog goes.
  dialog.stopStatusTimer();
  dialog.placement.Save();
  dialog.window.hide();
  return dialog.getBurnResult();
}

void BurnPhotosProgressDialog::onCancelButton() {
  // The window stays until the child has ended; that tick applies its row.
  burnResult = 2;
  burnObject.Cancel();
}

bool BurnPhotosProgressDialog::fireStatusTimer() {
  if (!burnStarted) {
    burnStarted = true;
    progressIndicator.set_fraction(0);
    burnObject.Start(burnLayout, device, discName, verify);
  }
  burnObject.Poll();
  const DiscBurn::ProgressParser& progress = burnObject.Progress();
  const DiscBurn::BurnStatusView view = DiscBurn::MapBurnStatus(progress.State(), progress.Fraction());
  // A negative result means the burn is still going.
  if (view.result >= 0) {
    // A cancelled burn ends as failed; the cancel is what the user asked for.
    if (!(burnResult == 2 && view.result == 0)) burnResult = view.result;
    statusTimer.disconnect();
    SKModal::Abort(&window);
    return false;
  }
  if (!view.message.empty()) progressMessage.set_text(view.message);
  if (view.showsPercent) {
    // The view counts in percent and the bar from 0 to 1, so 50 becomes 0.5.
    progressIndicator.set_fraction(view.value / 100.0);
    progressPercent.set_text(view.percentText);
  }
  cancelButton->set_sensitive(view.cancelEnabled);
  return true;
}
