// A modal window showing one web page (the About box's credits): the page loads in
// the window, a clicked link opens in the user's browser. It reopens at the place
// and size it was left at. Main thread only.
#pragma once

#include <string>

#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Framework/SimpleBrowser.h"

class HTMLBrowserMessageBox : public CDialog, public CWindowPositionSize {
 public:
  explicit HTMLBrowserMessageBox(const std::string& address);
  // Restores place and size and loads the page.
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnDestroy() override;
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override;

  SimpleBrowser4HTML m_browser;
  Gtk::Widget* m_webView = nullptr;  // not owned
  std::string m_url;

 private:
  void SaveWhileShowing();
};

class HTMLBrowserMessageBoxController : public SKWindowController {
 public:
  explicit HTMLBrowserMessageBoxController(const std::string& address);
  ~HTMLBrowserMessageBoxController() override;
  HTMLBrowserMessageBox* dialog() const { return static_cast<HTMLBrowserMessageBox*>(GetDialog()); }
  bool shouldCascadeWindows() const { return false; }
  // The view's navigations go to the dialog's browser while the window shows.
  void WindowWillShow() override;
  void windowWillClose();
};

// Shows the page at the address modally. The calling dialog is accepted and not used.
void ShowHTMLMessageBox(const std::string& address, CWnd* callingDialog = nullptr);
