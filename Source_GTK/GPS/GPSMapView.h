// One map page in a window: the web view, the page-loaded handshake, the script
// calls (sent only once the page said "load_complete") and the page's messages,
// read from the view's own script dialogs, which are never shown; the map's tiles
// come from the program (GPS/GPSMapTiles.h). Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "GPS/GPSMapBridge.h"
#include "Source_GTK/Framework/SimpleBrowser.h"

namespace Gtk {
class Widget;
}

class GPSMapView {
 public:
  using MessageHandler = std::function<void(const GPSMapMessage&)>;

  GPSMapView();
  ~GPSMapView();
  GPSMapView(const GPSMapView&) = delete;
  GPSMapView& operator=(const GPSMapView&) = delete;

  // The web view to put in the window (managed); null without the web-view module.
  Gtk::Widget* Widget() const { return m_widget; }
  void SetMessageHandler(MessageHandler handler) { m_handler = std::move(handler); }
  // Loads one of the program's pages from the map server.
  void Load(const std::string& page);
  bool PageLoaded() const { return m_loaded; }
  // Sent only once the page has loaded; false when it was skipped.
  bool Run(const std::string& script);
  // The page's answer as a string, waiting at most `seconds` in a nested loop;
  // nothing before the page has loaded, for a non-string answer or a time-out.
  std::optional<std::string> AskString(const std::string& script, double seconds = 2.0);
  // The scripts sent so far (tests).
  const std::string& SentLog() const { return m_sent; }

  // The message of one script dialog of this view.
  void OnAlert(const char* message);
  // Why the map's tiles could not be loaded, as the page shows it; "" when they load.
  const std::string& TileProblem() const { return m_tileProblem; }
  // One tile answer for this view's page: a failure puts its words on the map, a
  // tile fetched from the server afterwards takes them off.
  void OnTileAnswer(bool ok, bool fromNetwork, const std::string& problem);
  // The live map view whose web view is `widget`, or null.
  static GPSMapView* ForWidget(void* widget);

 private:
  Gtk::Widget* m_widget = nullptr;
  SimpleBrowser m_browser;
  MessageHandler m_handler;
  bool m_loaded = false;
  std::string m_sent;
  std::string m_tileProblem;
  bool m_problemShown = false;
};
