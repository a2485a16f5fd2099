#include "Source_GTK/Framework/SimpleBrowser.h"

#include <dlfcn.h>

#include <algorithm>

#include "Foundation/AppUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Source_GTK/Framework/SimpleBrowserModule.h"

namespace {

constexpr double kLoadTimeoutSeconds = 60;
constexpr char kModuleName[] = "libskarda-webview.so";

const SKWebViewModule* LoadModule() {
  // Beside the program (build tree and installed program alike).
  const std::string path = PathUtils::AppendPathComponent(AppUtils::GetBundleContentsPath(), kModuleName);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SKLog("SimpleBrowser: no web views: %s", dlerror());
    return nullptr;
  }
  using Get = const SKWebViewModule* (*)();
  auto get = reinterpret_cast<Get>(dlsym(handle, "SKWebViewModuleGet"));
  const SKWebViewModule* module = get ? get() : nullptr;
  if (!module || module->version != kSKWebViewModuleVersion) {
    SKLog("SimpleBrowser: %s is not the web-view module this program needs", path.c_str());
    return nullptr;
  }
  return module;
}

std::string WithSlashes(std::string address) {
  std::replace(address.begin(), address.end(), '\\', '/');
  return address;
}

SimpleBrowser4HTML::URLOpener& Opener() {
  static SimpleBrowser4HTML::URLOpener opener;
  return opener;
}

int PolicyCallback(void* userData, int linkClicked, const char* uri) {
  return static_cast<SimpleBrowser*>(userData)->ShouldLoad(linkClicked != 0, uri ? uri : "") ? 1 : 0;
}

GtkWidget* ViewWidget(SimpleBrowser& browser) {
  Gtk::Widget* widget = browser.GetNativeObject().AsWidget();
  return widget ? widget->gobj() : nullptr;
}

}  // namespace

SimpleBrowser::SimpleBrowser() = default;

SimpleBrowser::~SimpleBrowser() {
  // The view may outlive the browser inside its window: it must not call back. A
  // browser that got no view never loads the module here.
  if (GtkWidget* view = ViewWidget(*this))
    if (const SKWebViewModule* module = Module()) module->setPolicyHandler(view, nullptr, nullptr);
}

const SKWebViewModule* SimpleBrowser::Module() {
  static const SKWebViewModule* module = LoadModule();
  return module;
}

Gtk::Widget* SimpleBrowser::CreateWebView() {
  const SKWebViewModule* module = Module();
  if (!module) return nullptr;
  GtkWidget* view = module->create();
  return view ? Gtk::manage(Glib::wrap(view)) : nullptr;
}

void SimpleBrowser::Navigate(const char* address) {
  const SKWebViewModule* module = Module();
  GtkWidget* view = ViewWidget(*this);
  if (!module || !view || !address) return;
  module->load(view, address, kLoadTimeoutSeconds);
}

std::string SimpleBrowser::CurrentAddress() {
  const SKWebViewModule* module = Module();
  GtkWidget* view = ViewWidget(*this);
  return module && view ? module->currentURI(view) : "";
}

bool SimpleBrowser::OnBeforeNavigate(const std::string&) { return true; }

void SimpleBrowser::DecideNavigationsHere() {
  const SKWebViewModule* module = Module();
  if (GtkWidget* view = ViewWidget(*this); module && view) module->setPolicyHandler(view, PolicyCallback, this);
}

bool SimpleBrowser::ShouldLoad(bool linkClicked, const std::string& address) {
  return !linkClicked || !OnBeforeNavigate(address);
}

SimpleBrowser4HTML::SimpleBrowser4HTML(const std::string& pageAddress) { SetPageAddress(pageAddress); }

void SimpleBrowser4HTML::SetPageAddress(const std::string& pageAddress) { m_pageAddress = WithSlashes(pageAddress); }

void SimpleBrowser4HTML::SetURLOpener(URLOpener opener) { Opener() = std::move(opener); }

bool SimpleBrowser4HTML::OnBeforeNavigate(const std::string& address) {
  const std::string asked = WithSlashes(address);
  if (asked == "about:blank") return false;
  if (!asked.empty() && m_pageAddress.size() >= asked.size() &&
      m_pageAddress.compare(m_pageAddress.size() - asked.size(), asked.size(), asked) == 0)
    return false;
  if (!AppUtils::IsLaunchableURL(address)) {
    SKLog("SimpleBrowser4HTML: a link that is no web or mail address is not followed");
    return true;
  }
  if (Opener())
    Opener()(address);
  else
    AppUtils::LaunchURL(address);
  return true;
}
