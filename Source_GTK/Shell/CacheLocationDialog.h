// The question at quit after the disk-cache folder changed: what to do with the old
// folder's cache (delete, keep, move); Cancel undoes the change. Main thread only.
#pragma once

#include <gtkmm/radiobutton.h>
#include <gtkmm/window.h>

#include <string>

#include "AppDialogs/DiskCacheChanged.h"

class CacheLocationDialogController {
 public:
  explicit CacheLocationDialogController(const std::string& oldFolder);
  // Runs the question and applies the answer.
  static void runDiskCacheChangedDialog(const std::string& oldFolder);

  void OnBnClickedOk();
  void OnBnClickedCancel();

  Gtk::Window m_window;
  Gtk::RadioButton m_radioButtons[3];
  CDiskCacheChanged mfc_dialog;
  bool m_ok = false;
};
