/*
 * Shows the help pages in a single reusable window, or on the desktop when no web view module is
 * present. ShowPage checks that the page exists, creates the window on first use and loads the
 * page. The window keeps its own Back and Forward lists of addresses: Load records pages opened by
 * the program, Decide records links followed inside the view. Decide also holds the view to the
 * help folder and sends web and mail links outside.
 */
#include "Source_GTK/Shell/HelpBookWindow.h"

#include <gtkmm/box.h>
#include <gtkmm/buttonbox.h>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/StringUtils.h"
#include "Source_GTK/Framework/SimpleBrowser.h"
#include "Source_GTK/Framework/SimpleBrowserModule.h"

namespace {

// Set by the first ShowPage that has a web view module, then reused; closing the window hides it
// and leaves this pointer valid.
HelpBookWindow* gWindow = nullptr;

std::string FileAddress(const std::string& path) {
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  // g_filename_to_uri returns null for a path it cannot convert, such as a relative one; the
  // address is then empty. g_free accepts null.
  std::string address = uri ? uri : "";
  g_free(uri);
  return address;
}

// The address without its "#part".
std::string PageOf(const std::string& address) { return address.substr(0, address.find('#')); }

}  // namespace

std::string HelpBookWindow::IndexPath() {
  const std::string resources = GetResourcesFolder();
  if (resources.empty()) return "";
  // Joined without a separator, so the resources folder has to end in a slash.
  const std::string index = resources + "help/index.html";
  return DiskUtils::PathExists(index) ? index : "";
}

HelpBookWindow* HelpBookWindow::Existing() { return gWindow; }

// Returns false when the book, the page or the web view is unavailable, and true once the page was
// handed to the window or the desktop.
bool HelpBookWindow::ShowPage(const std::string& page) {
  const std::string index = IndexPath();
  if (index.empty()) return false;
  // Cuts only the file name and keeps the slash: "/a/help/index.html" gives "/a/help/". The folder
  // address made from it ends in a slash too, so the prefix test in Decide does not match a
  // sibling such as "/a/help2/".
  const std::string folder = index.substr(0, index.size() - std::string("index.html").size());
  if (!DiskUtils::PathExists(folder + page)) return false;
  if (!SimpleBrowser::Module()) {
    // No web view in this installation: the desktop shows the page.
    AppUtils::LaunchURL(FileAddress(folder + page));
    return true;
  }
  if (!gWindow) gWindow = new HelpBookWindow();
  if (!gWindow->m_view) return false;
  // Set before loading, because Decide refuses the book's pages while this address is empty.
  gWindow->m_folderAddress = FileAddress(folder);
  // A page opened while the window was hidden adds no Back entry; one that replaces a visible page
  // does.
  gWindow->Load(FileAddress(folder + page), gWindow->get_visible());
  gWindow->present();
  return true;
}

HelpBookWindow::HelpBookWindow() {
  set_title("Skarda Help");
  set_default_size(760, 620);
  set_position(Gtk::WIN_POS_CENTER);
  auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  buttons->set_border_width(6);
  for (Gtk::Button* button : {&m_back, &m_forward, &m_contents}) buttons->pack_start(*button, Gtk::PACK_SHRINK);
  column->pack_start(*buttons, Gtk::PACK_SHRINK);
  m_view = SimpleBrowser::CreateWebView();
  if (m_view) {
    column->pack_start(*m_view, Gtk::PACK_EXPAND_WIDGET);
    SimpleBrowser::Module()->setPolicyHandler(m_view->gobj(), &HelpBookWindow::OnPolicy, this);
  }
  add(*column);
  m_back.signal_clicked().connect([this] { GoBack(); });
  m_forward.signal_clicked().connect([this] { GoForward(); });
  m_contents.signal_clicked().connect([this] { Load(m_folderAddress + "index.html", true); });
  // Closing hides: the next Help shows the same window.
  signal_delete_event().connect([this](GdkEventAny*) {
    hide();
    // True stops GTK's further handling of the close, so the window and its history lists survive.
    return true;
  });
  show_all();
  UpdateButtons();
}

std::string HelpBookWindow::CurrentAddress() const {
  const SKWebViewModule* module = SimpleBrowser::Module();
  return module && m_view ? module->currentURI(m_view->gobj()) : "";
}

// With remember set, the page being left goes onto the Back list and the Forward list is emptied,
// unless no page is loaded or the address is the same. GoBack and GoForward pass false: they have
// already moved the entries, and remembering would wipe the Forward list.
void HelpBookWindow::Load(const std::string& address, bool remember) {
  const std::string current = CurrentAddress();
  if (remember && !current.empty() && current != address) {
    m_backList.push_back(current);
    m_forwardList.clear();
  }
  SimpleBrowser::Module()->load(m_view->gobj(), address.c_str(), 60);
  UpdateButtons();
}

void HelpBookWindow::GoBack() {
  if (m_backList.empty()) return;
  // The current page must be saved before Load replaces it. With A and B on the Back list and C
  // showing, C goes onto the Forward list, B is loaded and A remains.
  m_forwardList.push_back(CurrentAddress());
  const std::string address = m_backList.back();
  m_backList.pop_back();
  Load(address, false);
}

void HelpBookWindow::GoForward() {
  if (m_forwardList.empty()) return;
  m_backList.push_back(CurrentAddress());
  const std::string address = m_forwardList.back();
  m_forwardList.pop_back();
  Load(address, false);
}

void HelpBookWindow::UpdateButtons() {
  m_back.set_sensitive(!m_backList.empty());
  m_forward.set_sensitive(!m_forwardList.empty());
}

// Answers whether the view may go to an address. Loads that are not link clicks pass for the
// book's own pages and the blank page.
bool HelpBookWindow::Decide(bool linkClicked, const std::string& address) {
  const bool inBook = !m_folderAddress.empty() && StartsWith(address, m_folderAddress);
  if (!linkClicked) return inBook || address == "about:blank";
  if (inBook) {
    // A link within the page only scrolls; one to another page can be gone back from.
    const std::string current = CurrentAddress();
    // The view follows an allowed link itself, without Load, so the history is recorded here. From
    // "a.html#x" to "a.html#y" both sides reduce to "a.html" and nothing is added.
    if (PageOf(address) != PageOf(current) && !current.empty()) {
      m_backList.push_back(current);
      m_forwardList.clear();
      UpdateButtons();
    }
    return true;
  }
  if (StartsWith(address, "http://") || StartsWith(address, "https://") || StartsWith(address, "mailto:"))
    AppUtils::LaunchURL(address);
  // Refusing keeps the help page in place, both for links handed to the desktop and for other
  // schemes, which are dropped.
  return false;
}

// Plain function for the module's callback; self is the window given to setPolicyHandler. A null
// address becomes an empty one, which Decide refuses.
int HelpBookWindow::OnPolicy(void* self, int linkClicked, const char* uri) {
  return static_cast<HelpBookWindow*>(self)->Decide(linkClicked != 0, uri ? uri : "") ? 1 : 0;
}

bool HelpBookWindow::on_key_press_event(GdkEventKey* event) {
  // Only a bare Escape hides the window; with Ctrl, Alt or Shift held, the key goes on to the base
  // class.
  if (event->keyval == GDK_KEY_Escape && !(event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK))) {
    hide();
    return true;
  }
  if ((event->state & GDK_MOD1_MASK) && event->keyval == GDK_KEY_Left) {
    GoBack();
    return true;
  }
  if ((event->state & GDK_MOD1_MASK) && event->keyval == GDK_KEY_Right) {
    GoForward();
    return true;
  }
  return Gtk::Window::on_key_press_event(event);
}
