// The news-agency database update: a scripted dialog (SK::QW::NetworkUpdateDialog)
// that asks the address of the setting QWCustomUpdateURL for a newer database and
// hands a downloaded file back for checking and installing. Main thread.
#pragma once

#include <string>
#include <vector>

#include "NewsAgency/QWUpdateRun.h"
#include "Source_GTK/Scripting/DynDialog.h"

class CWnd;

class QWNetworkUpdateDialog : public DynDialog {
 public:
  explicit QWNetworkUpdateDialog(CWnd* parent = nullptr) : DynDialog(parent) {}
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override;
  // 1 checks and downloads a newer database, anything else only checks. Answers 0
  // up to date, 1 newer available, 2 any other outcome.
  int RunUpdate(int type);

 private:
  int m_updateType = 0;
  int m_updateResult = 0;
};

int RunQWNetworkUpdateDialog(int type);

// The preferences window's button that runs the update with downloading; it is
// enabled while the news-agency features are on.
Gtk::Widget* QWCreateUpdateButton();
