#include "Source_GTK/Framework/HTMLBrowserMessageBox.h"

#include <gtkmm/frame.h>

#include "Foundation/MessageBoxQueue.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemedBoxes.h"
#include "Source_GTK/Framework/SimpleBrowserModule.h"

HTMLBrowserMessageBox::HTMLBrowserMessageBox(const std::string& address) : m_browser(address), m_url(address) {}

bool HTMLBrowserMessageBox::OnInitDialog() {
  CDialog::OnInitDialog();
  RestoreWindowSize();
  m_browser.Navigate(m_url.c_str());
  return true;
}

void HTMLBrowserMessageBox::SaveWhileShowing() {
  Gtk::Window* window = GetDialogWindow();
  // A hidden window has no place to keep.
  if (!window || !window->get_visible()) return;
  SaveWindowSize();
  if (SKWindowController* controller = GetNativeObject().Controller()) controller->SaveFrame();
}

void HTMLBrowserMessageBox::OnOK() {
  SaveWhileShowing();
  CDialog::OnOK();
}

void HTMLBrowserMessageBox::OnCancel() {
  SaveWhileShowing();
  CDialog::OnCancel();
}

void HTMLBrowserMessageBox::OnDestroy() {
  SaveWhileShowing();
  CDialog::OnDestroy();
}

const std::string& HTMLBrowserMessageBox::GetPositionName() {
  static const std::string name = "HTMLBrowserMessageBox";
  return name;
}

HTMLBrowserMessageBoxController::HTMLBrowserMessageBoxController(const std::string& address)
    : SKWindowController("HTMLBrowserMessageBox") {
  auto* dialog = new HTMLBrowserMessageBox(address);
  SetDialog(dialog);
  Gtk::Window* window = GetWindow();
  if (!window) return;
  if (!RestoreFrame()) window->move(0, 0);
  Gtk::Frame* frame = nullptr;
  GetBuilder()->get_widget("browserFrame", frame);
  dialog->m_webView = SimpleBrowser::CreateWebView();
  if (frame && dialog->m_webView) {
    // The page area is white, also while the page loads.
    auto* page = Gtk::manage(new PlainBackgroundView());
    page->set_name("pageBackground");
    frame->add(*page);
    page->show();
    page->add(*dialog->m_webView);
    dialog->m_webView->show();
    dialog->m_browser.Attach(dialog->m_webView);
  }
  SKTheme::skinWindow(*window);
  window->signal_hide().connect([this] { windowWillClose(); });
}

HTMLBrowserMessageBoxController::~HTMLBrowserMessageBoxController() { windowWillClose(); }

void HTMLBrowserMessageBoxController::WindowWillShow() {
  if (HTMLBrowserMessageBox* box = dialog()) box->m_browser.DecideNavigationsHere();
}

void HTMLBrowserMessageBoxController::windowWillClose() {
  HTMLBrowserMessageBox* box = dialog();
  if (!box || !box->m_webView) return;
  if (const SKWebViewModule* module = SimpleBrowser::Module())
    module->setPolicyHandler(box->m_webView->gobj(), nullptr, nullptr);
}

void ShowHTMLMessageBox(const std::string& address, CWnd* /*callingDialog*/) {
  HTMLBrowserMessageBoxController controller(address);
  if (!controller.GetWindow()) return;
  AppUtils::RunModalDialog(controller.dialog());
}
