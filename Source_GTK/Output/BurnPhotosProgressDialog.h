// The progress window of one disc burn: starts xorriso on the first tick, shows its
// state every 0.2 s ("Preparing disc.", "Writing disc...", the percent), Cancel
// interrupts it. Main thread only.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <string>

#include "Output/DiscBurn.h"
#include "Source_GTK/Framework/SKWindowPlacement.h"


class BurnPhotosProgressDialog {
 public:
  // 0 the burn failed, 1 it finished, 2 the user cancelled it.
  static int runBurnPhotosProgressDialog(Gtk::Window& parent, const BurnFileTree& tree, const BurnDevice& device,
                                         const std::string& discName, bool verify);

  int getBurnResult() const { return burnResult; }
  void stopStatusTimer() { statusTimer.disconnect(); }
  void onCancelButton();

 private:
  BurnPhotosProgressDialog(Gtk::Window& parent, const BurnFileTree& tree, const BurnDevice& device,
                           const std::string& discName, bool verify);
  bool fireStatusTimer();

  Gtk::Dialog window;
  SKWindowPlacement placement{window, "BurnPhotosProgressDialog"};
  Gtk::ProgressBar progressIndicator;
  Gtk::Label progressPercent;
  Gtk::Label progressMessage;
  Gtk::Button* cancelButton = nullptr;
  sigc::connection statusTimer;
  DiscBurn::Burn burnObject;
  const BurnFileTree& burnLayout;
  BurnDevice device;
  std::string discName;
  bool verify;
  bool burnStarted = false;
  int burnResult = 0;
};
