// Web views in the window framework: SimpleBrowser wraps one (its CWnd object is
// the view) and loads addresses into it; SimpleBrowser4HTML shows one local page
// and decides which addresses it loads itself. The web views come from a module
// loaded on first use (SimpleBrowserModule.h). Main thread only.
#pragma once

#include <functional>
#include <string>

#include "Source_GTK/Framework/CWnd.h"

struct SKWebViewModule;

class SimpleBrowser : public CWnd {
 public:
  SimpleBrowser();
  ~SimpleBrowser() override;

  // A new web view for a window to hold (managed: its container owns it); null
  // when the web-view module cannot be loaded (logged once).
  static Gtk::Widget* CreateWebView();
  // The loaded module, or null when it cannot be loaded.
  static const SKWebViewModule* Module();

  // Loads the address into the attached view, ignoring cached data, giving up
  // after 60 seconds.
  void Navigate(const char* address);
  // The address the view shows; "" without a view.
  std::string CurrentAddress();
  // True when the browser dealt with the address itself and the view must not load it.
  virtual bool OnBeforeNavigate(const std::string& address);
  // Puts every navigation of the attached view to the browser: loads that are no
  // link click go ahead; a clicked link loads only when OnBeforeNavigate answers false.
  void DecideNavigationsHere();
  // The decision DecideNavigationsHere applies: true to load in the view.
  bool ShouldLoad(bool linkClicked, const std::string& address);
};

class SimpleBrowser4HTML : public SimpleBrowser {
 public:
  // Opens an address outside the program; the native services' URL opener by default.
  using URLOpener = std::function<void(const std::string&)>;

  explicit SimpleBrowser4HTML(const std::string& pageAddress = "");
  void SetPageAddress(const std::string& pageAddress);
  const std::string& PageAddress() const { return m_pageAddress; }
  // False for "about:blank" and for the page's own address (a "\" read as "/"):
  // the view loads those. Any other address is not loaded: a web, https or mail
  // address is handed to the opener, other schemes are logged and dropped.
  bool OnBeforeNavigate(const std::string& address) override;
  // Null restores the default.
  static void SetURLOpener(URLOpener opener);

 private:
  std::string m_pageAddress;
};
