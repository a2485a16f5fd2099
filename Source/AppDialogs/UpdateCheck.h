// The update check: the request to the update server (a script of the embedded
// interpreter, HTTPS with peer verification by default), the proxy settings file,
// the check's thread and its report, the start-up schedule and the web links.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class CPreferences;
struct ApplicationSettings;
class RubyContext;
class SKTimerHooksSeam;

namespace UpdateCheck {

inline constexpr char kDefaultWebSite[] = "https://www.vantrell.com";
inline constexpr char kDefaultSupportForum[] = "https://www.vantrell.com/forums/";
inline constexpr char kDefaultHost[] = "updates.vantrell.com";
inline constexpr char kDefaultScheme[] = "https";
inline constexpr int kDefaultPort = 443;

// The endpoint settings, set up outside the program (a table of read-only rows in
// UpdateCheck.cpp); a port not stored is the scheme's own.
struct Endpoints {
  std::string webSite = kDefaultWebSite;
  std::string supportForum = kDefaultSupportForum;
  std::string host = kDefaultHost;
  std::string fallbackAddress;
  int port = kDefaultPort;
  std::string scheme = kDefaultScheme;
};
// Null preferences give the defaults.
Endpoints LoadEndpoints(CPreferences* preferences);
// The program's preferences' endpoints.
Endpoints GetEndpoints();

// "version=PRO&vmaj=5&vmin=0&vupd=0&vint=0&build=1&beta=0&plat=linux".
std::string QueryString();
// "/cgi-bin/sk_update_query.cgi?<query>&query=1".
std::string RequestPath();

struct Proxy {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
};
// Reads "http-proxy-settings.cfg": "" and the proxy, or the error text of its rule.
std::string ParseProxyFile(const std::string& text, Proxy& proxy);
// The proxy file in use: the preferences folder's, then /etc/skarda's; "" for none.
std::string FindProxyFile();

// The script of one request: resolve, connect (through the proxy when given), GET
// the path, the trimmed body of a 200 reply. Every outside text is a literal.
std::string RequestScript(const Endpoints& endpoints, const std::optional<Proxy>& proxy, const std::string& path);
// The proxy to use: the file's (its errors shown through the message box queue, then
// skipped), else the system's; none for a direct connection.
std::optional<Proxy> ChooseProxy();

// True only when the server answered "update-available"; never throws.
bool IsUpdateAvailable(const Endpoints& endpoints);
bool IsUpdateAvailable();

// One check on a thread of its own; at most one exists.
class UpdateChecker {
 public:
  // Starts a check unless one is current (that one keeps its report flag).
  static void Start(bool reportWhenUpToDate);
  // On every timer tick: reports a finished check once no modal dialog runs.
  static void ReportResult();
  // At quit: the running check is left to end alone.
  static void DetachAtShutdown();
  static bool IsRunning();
  // A current check whose thread has ended (waiting for its report).
  static bool IsFinished();

  // The body of the check; the endpoint settings are read on the main thread.
  struct Flags {
    std::atomic<bool> updateAvailable{false};
    std::atomic<bool> done{false};
  };
  static void Run(std::shared_ptr<Flags> flags, Endpoints endpoints);

 private:
  std::thread m_thread;
  std::shared_ptr<Flags> m_flags;
  bool m_reportWhenUpToDate = false;
};

// The application timer's hooks: the settings store's commit and the checker's
// report; the start-up hands them over in ProgramServices::timerHooks.
SKTimerHooksSeam& ApplicationTimerHooks();

// The start-up schedule and the next check date.
struct Schedule {
  // Whether a check is due at `now`, and the next date to store; none: store nothing.
  static bool IsDue(int interval, int year, int month, int day, time_t now);
  static void NextDate(int interval, time_t now, int& year, int& month, int& day);
};

void OpenOnlineManual();
void OpenSupportForums();
void OpenUpdatePage();

}  // namespace UpdateCheck

// The update settings dialog's portable half.
class CCheckForUpdatesDialog {
 public:
  // Both read and write the schedule in `settings`.
  static void CheckForUpdates(ApplicationSettings& settings);
  static void SetNextCheckDate(ApplicationSettings& settings);
};
