#include "Source_GTK/GPS/GPSMapView.h"

#include <gtkmm.h>

#include <chrono>
#include <memory>

#include "Foundation/SKLog.h"
#include "Source_GTK/Framework/SimpleBrowserModule.h"

namespace {

void AlertCallback(void* userData, const char* message) { static_cast<GPSMapView*>(userData)->OnAlert(message); }

// Shared with the script's callback, which may come after the asker gave up.
struct Answer {
  bool done = false;
  bool isString = false;
  std::string text;
};

void AnswerCallback(void* userData, int isString, const char* text) {
  auto* holder = static_cast<std::shared_ptr<Answer>*>(userData);
  (*holder)->done = true;
  (*holder)->isString = isString != 0;
  if (text) (*holder)->text = text;
  delete holder;
}

}  // namespace

GPSMapView::GPSMapView() {
  m_widget = SimpleBrowser::CreateWebView();
  if (!m_widget) return;
  m_browser.Attach(m_widget);
  m_widget->set_size_request(420, 320);
  if (const SKWebViewModule* module = SimpleBrowser::Module()) module->setAlertHandler(m_widget->gobj(), AlertCallback, this);
}

GPSMapView::~GPSMapView() {
  if (m_widget)
    if (const SKWebViewModule* module = SimpleBrowser::Module()) module->setAlertHandler(m_widget->gobj(), nullptr, nullptr);
}

void GPSMapView::Load(const std::string& page) {
  const std::string address = GPSMapPageAddress(page);
  m_browser.Navigate(address.c_str());
}

bool GPSMapView::Run(const std::string& script) {
  if (!m_loaded || !m_widget) return false;
  const SKWebViewModule* module = SimpleBrowser::Module();
  if (!module) return false;
  m_sent += script + "\n";
  module->evaluateScript(m_widget->gobj(), script.c_str(), nullptr, nullptr);
  return true;
}

std::optional<std::string> GPSMapView::AskString(const std::string& script, double seconds) {
  if (!m_loaded || !m_widget) return std::nullopt;
  const SKWebViewModule* module = SimpleBrowser::Module();
  if (!module) return std::nullopt;
  m_sent += script + "\n";
  auto answer = std::make_shared<Answer>();
  module->evaluateScript(m_widget->gobj(), script.c_str(), AnswerCallback, new std::shared_ptr<Answer>(answer));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  GMainContext* context = g_main_context_default();
  while (!answer->done && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(context, FALSE)) g_usleep(2000);
  }
  if (!answer->done || !answer->isString) return std::nullopt;
  return answer->text;
}

void GPSMapView::OnAlert(const char* message) {
  const GPSMapMessage m = ParseGPSMapAlert(message ? message : "");
  if (m.kind == GPSMapMessage::kLoaded) m_loaded = true;
  if (m.kind != GPSMapMessage::kNone && m_handler) m_handler(m);
}
