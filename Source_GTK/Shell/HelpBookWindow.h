// The program's help: the HTML pages of the help folder among the resources,
// shown in a window of their own. Links between the pages stay in the window, a
// link to the web opens in the user's browser. Without a web view the index opens
// in the desktop's default application for it. Main thread only.
#pragma once

#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <string>
#include <vector>

class HelpBookWindow : public Gtk::Window {
 public:
  // The index page of the help folder; "" when no help is installed.
  static std::string IndexPath();
  // Shows the help window at the page (a file name in the help folder), making it
  // on first use; false when there is no help to show.
  static bool ShowPage(const std::string& page = "index.html");
  // The window when it was made (tests and the menu read it), else null.
  static HelpBookWindow* Existing();

  // The address the window shows; "" without a web view.
  std::string CurrentAddress() const;
  Gtk::Widget* WebView() const { return m_view; }

 private:
  HelpBookWindow();
  void Load(const std::string& address, bool remember);
  void GoBack();
  void GoForward();
  void UpdateButtons();
  // True to let the view load the address itself.
  bool Decide(bool linkClicked, const std::string& address);
  static int OnPolicy(void* self, int linkClicked, const char* uri);
  bool on_key_press_event(GdkEventKey* event) override;

  std::string m_folderAddress;  // "file:///…/help/"
  Gtk::Widget* m_view = nullptr;
  Gtk::Button m_back{"Back"};
  Gtk::Button m_forward{"Forward"};
  Gtk::Button m_contents{"Contents"};
  std::vector<std::string> m_backList;
  std::vector<std::string> m_forwardList;
};
