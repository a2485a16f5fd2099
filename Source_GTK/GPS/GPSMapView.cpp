/*
 * Connects a web view to the program in both directions: scripts go in through the web-view
 * module, and messages come back as alerts that OnAlert parses. Scripts are held off until the
 * page reports that it has loaded. Tile requests from the page go to the shared tile service, and
 * each answer also reaches the view that asked, which keeps the page's problem text up to date.
 * LiveViews lists the existing views, so that a late tile answer can tell whether its view is
 * still there.
 */
#include "Source_GTK/GPS/GPSMapView.h"

#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Foundation/SKLog.h"
#include "GPS/GPSMapTiles.h"
#include "Source_GTK/Framework/SimpleBrowserModule.h"

namespace {

void AlertCallback(void* userData, const char* message) { static_cast<GPSMapView*>(userData)->OnAlert(message); }

// Shared with the script's callback, which may come after the asker gave up.
struct Answer {
  bool done = false;
  bool isString = false;
  std::string text;
};

// The holder is a heap copy of the shared pointer made by AskString, so the Answer outlives an
// asker that timed out. It is deleted here, so one request may be answered only once.
void AnswerCallback(void* userData, int isString, const char* text) {
  auto* holder = static_cast<std::shared_ptr<Answer>*>(userData);
  (*holder)->done = true;
  (*holder)->isString = isString != 0;
  if (text) (*holder)->text = text;
  delete holder;
}

// Never destroyed: a view that a static owner ends at exit still finds it.
std::vector<GPSMapView*>& LiveViews() {
  static auto* views = new std::vector<GPSMapView*>;
  return *views;
}

// An answer without a content type is passed on as image/png.
void AnswerTile(void* request, const GPSTileAnswer& answer) {
  const SKWebViewModule* module = SimpleBrowser::Module();
  if (!module) return;
  if (answer.ok) {
    const std::string type = answer.contentType.empty() ? "image/png" : answer.contentType;
    module->finishRequest(request, answer.body.data(), answer.body.size(), type.c_str(), nullptr);
  } else {
    module->finishRequest(request, nullptr, 0, nullptr, answer.problem.c_str());
  }
}

void OnTileRequest(void*, void* request, const char* uri, GtkWidget* view) {
  int z = 0, x = 0, y = 0;
  // An address that is no tile still gets an answer, a failure, so the request does not stay open.
  if (!uri || !ParseGPSTileRequest(uri, z, x, y)) {
    AnswerTile(request, GPSTileAnswer{false, false, "", "", "not a map tile"});
    return;
  }
  GPSTileService::Shared().Request(z, x, y, [request, view](const GPSTileAnswer& answer) {
    AnswerTile(request, answer);
    // The view may have closed while the tile was on its way.
    if (GPSMapView* map = GPSMapView::ForWidget(view)) map->OnTileAnswer(answer.ok, answer.fromNetwork, answer.problem);
  });
}

std::string ProblemScript(const std::string& text) { return "skTileProblem('" + GPSScriptLiteral(text) + "')"; }

}  // namespace

// Compares addresses only and never follows the given pointer, so it can be asked about a widget
// that is already gone.
GPSMapView* GPSMapView::ForWidget(void* widget) {
  if (!widget) return nullptr;
  for (GPSMapView* view : LiveViews())
    if (view->m_widget && static_cast<void*>(view->m_widget->gobj()) == widget) return view;
  return nullptr;
}

// Acts only when the state changes: a first failure is logged and shown, the same failure again
// does nothing, and the next tile from the network sends an empty text that clears it.
void GPSMapView::OnTileAnswer(bool ok, bool fromNetwork, const std::string& problem) {
  if (ok && !fromNetwork) return;  // a cached tile says nothing about the server
  const std::string now = ok ? "" : problem;
  if (now == m_tileProblem) return;
  m_tileProblem = now;
  if (!now.empty()) SKLog("map: %s", now.c_str());
  // Run returns false before the page has loaded; OnAlert then sends the text later.
  m_problemShown = Run(ProblemScript(m_tileProblem));
}

GPSMapView::GPSMapView() {
  LiveViews().push_back(this);
  m_widget = SimpleBrowser::CreateWebView();
  if (!m_widget) return;
  if (const SKWebViewModule* module = SimpleBrowser::Module()) module->registerScheme(kGPSTileScheme, OnTileRequest, nullptr);
  m_browser.Attach(m_widget);
  m_widget->set_size_request(420, 320);
  if (const SKWebViewModule* module = SimpleBrowser::Module()) module->setAlertHandler(m_widget->gobj(), AlertCallback, this);
}

GPSMapView::~GPSMapView() {
  // Runs even without a widget, since the constructor lists the view before it tries to create
  // one. The alert handler goes too, because it carries this pointer.
  std::erase(LiveViews(), this);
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
  // Only scripts that are really handed to the module enter the log.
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
  // Pumps the main loop without blocking and sleeps 2 ms when it is idle. Other handlers can run
  // during the wait, so callers must expect their own state to change.
  GMainContext* context = g_main_context_default();
  while (!answer->done && std::chrono::steady_clock::now() < deadline) {
    if (!g_main_context_iteration(context, FALSE)) g_usleep(2000);
  }
  if (!answer->done || !answer->isString) return std::nullopt;
  return answer->text;
}

void GPSMapView::OnAlert(const char* message) {
  const GPSMapMessage m = ParseGPSMapAlert(message ? message : "");
  if (m.kind == GPSMapMessage::kLoaded) {
    // Set before the handler is called, so the handler can already run scripts on the page.
    m_loaded = true;
    // A problem found before the page could show it.
    if (!m_tileProblem.empty() && !m_problemShown) m_problemShown = Run(ProblemScript(m_tileProblem));
  }
  if (m.kind != GPSMapMessage::kNone && m_handler) m_handler(m);
}
