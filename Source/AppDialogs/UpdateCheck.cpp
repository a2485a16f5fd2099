/*
 * Asks the update server whether an update is available and keeps the date of the next start-up
 * check. Start reads the endpoints and passes them to a thread, where Run evaluates a Ruby script
 * and leaves its answer in two shared flags. ReportResult, called by the timer, does nothing until
 * the thread is done, then joins it, shows the answer and frees the checker; DetachAtShutdown
 * drops it without waiting. The pointer gCurrent links these calls and limits the program to one
 * check at a time.
 */
#include "AppDialogs/UpdateCheck.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Foundation/AppServiceSeams.h"
#include "Foundation/AppUtils.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Foundation/XMLDocument.h"
#include "Scripting/RubyContext.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/SettingsTable.h"

namespace UpdateCheck {

namespace {

constexpr char kEdition[] = "PRO";
constexpr int kMajor = 5, kMinor = 0, kUpdate = 0, kInternal = 0;
constexpr long kBuild = 1;
constexpr char kPlatform[] = "linux";

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

std::string Literal(const std::string& text) { return ruby_string_literal(text); }
// An empty text becomes nil, so that the script sees a missing fallback address, user or password
// as absent and not as an empty string.
std::string LiteralOrNil(const std::string& text) { return text.empty() ? "nil" : ruby_string_literal(text); }

// Set by Start and cleared by ReportResult or DetachAtShutdown. It has no lock, so these belong on
// one thread; Run works on its own arguments and does not read it.
UpdateChecker* gCurrent = nullptr;

}  // namespace

namespace {

constexpr SettingRow<Endpoints> kEndpointRows[] = {
    {"MakerWebSite", SettingKind::String, kDefaultWebSite, &Endpoints::webSite, kSettingReadOnly},
    {"SupportForumAddress", SettingKind::String, kDefaultSupportForum, &Endpoints::supportForum, kSettingReadOnly},
    {"UpdateServerHost", SettingKind::String, kDefaultHost, &Endpoints::host, kSettingReadOnly},
    {"UpdateServerFallbackAddress", SettingKind::String, "", &Endpoints::fallbackAddress, kSettingReadOnly},
    {"UpdateServerScheme", SettingKind::String, kDefaultScheme, &Endpoints::scheme, kSettingReadOnly},
    {"UpdateServerPort", SettingKind::Int, int32_t{kDefaultPort}, &Endpoints::port,
     kSettingReadOnly | kSettingKeptWhenMissing},
};
static_assert(SettingRowsAgree(kEndpointRows), "a row's member or default is not of its kind");

}  // namespace

Endpoints LoadEndpoints(CPreferences* p) {
  Endpoints e = SettingsRows::DefaultRows(kEndpointRows);
  if (!p) return e;
  // The scheme comes ahead of the other rows because the port's default depends on it. With "http"
  // stored and no port, the port becomes 80 and its row, kept when missing, leaves that standing;
  // a stored port replaces it. Any scheme other than "http" starts from 443.
  SettingsRows::LoadValueKeeping(kEndpointRows, &Endpoints::scheme, e, p);
  e.port = e.scheme == "http" ? 80 : kDefaultPort;
  SettingsRows::LoadRows(kEndpointRows, e, p);
  return e;
}

Endpoints GetEndpoints() { return LoadEndpoints(CPreferences::GetPreferences()); }

std::string QueryString() {
  char text[256];
  snprintf(text, sizeof text, "version=%s&vmaj=%d&vmin=%d&vupd=%d&vint=%d&build=%ld&beta=0&plat=%s", kEdition, kMajor,
           kMinor, kUpdate, kInternal, kBuild, kPlatform);
  return text;
}

std::string RequestPath() { return std::string("/cgi-bin/sk_update_query.cgi?") + QueryString() + "&query=1"; }

// Blank lines are skipped, so the line numbers in the error texts count lines with content.
// "myproxy\r\n\r\n8080\n" gives the host "myproxy" and port 8080, with user and password empty.
// Reading stops after four such lines. After an error the proxy may already hold the host, so use
// it only when the returned text is empty.
std::string ParseProxyFile(const std::string& text, Proxy& proxy) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size() && lines.size() < 4) {
    const size_t end = text.find_first_of("\r\n", at);
    const std::string line = Trim(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (!line.empty()) lines.push_back(line);
    if (end == std::string::npos) break;
    at = text.find_first_not_of("\r\n", end);
    if (at == std::string::npos) break;
  }
  proxy = Proxy();
  if (lines.empty()) return "Missing proxy host address at line 1";
  proxy.host = lines[0];
  if (lines.size() < 2) return "Missing proxy port at line 2 (typically the port should be 80 or 8080)";
  long port = 0;
  size_t digits = 0;
  // The loop ends as soon as the value passes 65535, so a long row of digits cannot overflow:
  // "99999999" stops at 99999 and is refused below.
  while (digits < lines[1].size() && isdigit(static_cast<unsigned char>(lines[1][digits])) && port <= 65535)
    port = port * 10 + (lines[1][digits++] - '0');
  if (digits == 0 || port == 0 || port > 65535)
    return "Invalid proxy port at line 2 (typically the port should be 80 or 8080)";
  proxy.port = static_cast<int>(port);
  if (lines.size() > 2) proxy.user = lines[2];
  if (lines.size() > 3) proxy.password = lines[3];
  return "";
}

std::string FindProxyFile() {
  // The file name is appended without a separator, so each folder must end in "/". The first file
  // that exists wins, even if it later proves unreadable.
  for (const std::string& folder : {AppUtils::GetPreferencesFolderPath(), std::string("/etc/skarda/")}) {
    const std::string path = folder + "http-proxy-settings.cfg";
    if (access(path.c_str(), F_OK) == 0) return path;
  }
  return "";
}

std::optional<Proxy> ChooseProxy() {
  const std::string path = FindProxyFile();
  if (!path.empty()) {
    std::string text, error;
    try {
      if (!ReadFileToString(path, text)) {
        error = "File read failed.";
      } else {
        Proxy proxy;
        error = ParseProxyFile(text, proxy);
        if (error.empty()) return proxy;
      }
      // This runs on the check's thread, hence the call meant for any thread. After the message
      // control falls through to the system's proxy.
      AppUtils::MessageBoxFromAnyThread(
          "An error occurred loading the proxy settings file at: " + path + "\n" + error, MB_OK, 0);
    } catch (...) {
      AppUtils::MessageBoxFromAnyThread(
          "An unknown error occurred loading the proxy settings file at: " + path, MB_OK, 0);
    }
  }
  Proxy system;
  // A system proxy without a host or with a port of 0 counts as none.
  if (AppUtils::GetSystemHTTPProxy(system.host, system.port, system.user, system.password) && !system.host.empty() &&
      system.port > 0)
    return system;
  return std::nullopt;
}

// The script's value is its last expression, the stripped body, which IsUpdateAvailable compares
// with the expected answer. Host, path and proxy texts enter through Literal or LiteralOrNil, so
// that quotes or "#{" in a setting stay text and do not become Ruby code; keep to this when adding
// a value.
std::string RequestScript(const Endpoints& e, const std::optional<Proxy>& proxy, const std::string& path) {
  // Anything but "http" counts as HTTPS, so a misspelt scheme does not lead to an unencrypted
  // request.
  const bool https = e.scheme != "http";
  std::string s;
  s += "require 'net/http'\nrequire 'resolv'\n";
  if (https) s += "require 'openssl'\n";
  s += "sk_host = " + Literal(e.host) + "\n";
  // A failed lookup gives nil and lets the fallback address step in. If that is nil as well,
  // ipaddr stays unset and Net::HTTP resolves the name itself.
  s += "sk_addr = begin\n  Resolv.getaddress(sk_host)\nrescue StandardError\n  nil\nend\n";
  s += "sk_addr = " + LiteralOrNil(e.fallbackAddress) + " if sk_addr.nil? || sk_addr.empty?\n";
  // Without a proxy the explicit nil matters: by default Net::HTTP would take one from the
  // environment's http_proxy.
  if (proxy)
    s += "sk_http = Net::HTTP.new(sk_host, " + std::to_string(e.port) + ", " + Literal(proxy->host) + ", " +
         std::to_string(proxy->port) + ", " + LiteralOrNil(proxy->user) + ", " + LiteralOrNil(proxy->password) + ")\n";
  else
    s += "sk_http = Net::HTTP.new(sk_host, " + std::to_string(e.port) + ", nil)\n";
  // Connect to the address, but keep the name for the Host header and the certificate.
  s += "sk_http.ipaddr = sk_addr if sk_addr\n";
  if (https) s += "sk_http.use_ssl = true\nsk_http.verify_mode = OpenSSL::SSL::VERIFY_PEER\n";
  s += "sk_http.open_timeout = 30\nsk_http.read_timeout = 60\n";
  s += "sk_response = sk_http.request_get(" + Literal(path) + ")\n";
  s += "raise 'no update reply' unless sk_response && sk_response.code == '200'\n";
  s += "sk_body = sk_response.body.to_s.strip\nraise 'empty update reply' if sk_body.empty?\nsk_body\n";
  return s;
}

// A failure is logged and answers false, the same value as a reply other than "update-available".
bool IsUpdateAvailable(const Endpoints& endpoints) {
  try {
    RubyContext context;
    const std::string script = RequestScript(endpoints, ChooseProxy(), RequestPath());
    return context.Eval(script) == "update-available";
  } catch (const std::exception& e) {
    SKLog("update check: %s", e.what());
  } catch (...) {
    SKLog("update check: unknown error");
  }
  return false;
}

bool IsUpdateAvailable() { return IsUpdateAvailable(GetEndpoints()); }

// The flags come as a shared pointer by value, so they stay alive if the checker is deleted first.
// Both handlers are needed because an exception that leaves a thread's function ends the program.
void UpdateChecker::Run(std::shared_ptr<Flags> flags, Endpoints endpoints) {
  flags->updateAvailable.store(false, std::memory_order_relaxed);
  try {
    AppUtils::LowerThreadPriority();
    if (IsUpdateAvailable(endpoints)) flags->updateAvailable.store(true, std::memory_order_relaxed);
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in UpdateChecker::operator()");
    SKLog("Exception description: %s", e.what());
  } catch (...) {
    SKLog("Unexpected exception in UpdateChecker::operator()");
  }
  // Last, and with release order: whoever reads done with acquire order also sees the
  // updateAvailable value stored before it, although that store is relaxed.
  flags->done.store(true, std::memory_order_release);
}

void UpdateChecker::Start(bool reportWhenUpToDate) {
  if (gCurrent) return;
  auto* checker = new UpdateChecker;
  checker->m_flags = std::make_shared<Flags>();
  checker->m_reportWhenUpToDate = reportWhenUpToDate;
  // GetEndpoints is evaluated before the thread starts, so the preferences are read on the
  // caller's thread.
  checker->m_thread = std::thread(&UpdateChecker::Run, checker->m_flags, GetEndpoints());
  // Assigned last, so a thread that fails to start leaves no check current and a later Start can
  // try again.
  gCurrent = checker;
}

bool UpdateChecker::IsRunning() { return gCurrent != nullptr; }
bool UpdateChecker::IsFinished() { return gCurrent && gCurrent->m_flags->done.load(std::memory_order_acquire); }

void UpdateChecker::ReportResult() {
  if (!gCurrent || AppUtils::IsModalDialogActive() || !gCurrent->m_flags->done.load(std::memory_order_acquire)) return;
  UpdateChecker* checker = gCurrent;
  // Cleared before the message box opens. If the timer ticks while the box is up, the nested call
  // finds no checker and returns instead of joining and deleting it twice.
  gCurrent = nullptr;
  // Hardly waits, since setting done is the thread's last step.
  checker->m_thread.join();
  if (checker->m_flags->updateAvailable.load(std::memory_order_relaxed)) {
    if (AppUtils::MessageBoxFromAnyThread(
            "A free update to Skarda is available.  Would you like to download it now?", MB_OKCANCEL, 0) == IDOK)
      OpenUpdatePage();
  } else if (checker->m_reportWhenUpToDate) {
    AppUtils::MessageBoxFromAnyThread("Update check complete: your Skarda application is up to date.", MB_OK, 0);
  }
  delete checker;
}

void UpdateChecker::DetachAtShutdown() {
  // Destroying a std::thread that is still joinable ends the program, so the detach must come
  // before the delete.
  if (!gCurrent) return;
  // The thread holds its own share of the flags.
  if (gCurrent->m_thread.joinable()) gCurrent->m_thread.detach();
  delete gCurrent;
  gCurrent = nullptr;
}

namespace {
// The application timer's work outside Foundation. Without the commit the
// settings store kept its write transaction open until quit: every other process
// on the same settings (sktool, a second start) waited on it.
class ProgramTimerHooks : public SKTimerHooksSeam {
 public:
  void FlushPreferencesDB() override { CPreferences::FlushPreferencesDB(); }
  void ReportUpdateCheckResult() override { UpdateChecker::ReportResult(); }
};
}  // namespace

SKTimerHooksSeam& ApplicationTimerHooks() {
  static ProgramTimerHooks hooks;
  return hooks;
}

// A check falls due at local midnight of the stored date: 2025, 3, 9 becomes tm_year 125, tm_mon 2
// and is due from 00:00 on 9 March. The -1 lets mktime work out daylight saving. Interval 4 is
// never due.
bool Schedule::IsDue(int interval, int year, int month, int day, time_t now) {
  if (interval == 4) return false;
  struct tm due {};
  due.tm_year = year - 1900;
  due.tm_mon = month - 1;
  due.tm_mday = day;
  due.tm_isdst = -1;
  return now >= mktime(&due);
}

// The days are added to tm_mday and mktime carries them over: 25 January plus 14 is day 39, which
// becomes 8 February. Counting days and not seconds keeps the date right across a clock change. An
// interval outside 0 to 3 adds nothing and gives today.
void Schedule::NextDate(int interval, time_t now, int& year, int& month, int& day) {
  static const int kDays[] = {1, 7, 14, 30};
  const int days = interval >= 0 && interval <= 3 ? kDays[interval] : 0;
  struct tm local {};
  localtime_r(&now, &local);
  local.tm_mday += days;
  local.tm_isdst = -1;
  mktime(&local);
  year = local.tm_year + 1900;
  month = local.tm_mon + 1;
  day = local.tm_mday;
}

void OpenOnlineManual() {
  const Endpoints e = GetEndpoints();
  char path[256];
  snprintf(path, sizeof path, "/cgi-bin/manual.cgi?version=%s&vmaj=%d&vmin=%d&vupd=%d&vint=%d&build=%ld&plat=%s&lang=en_US",
           kEdition, kMajor, kMinor, kUpdate, kInternal, kBuild, kPlatform);
  // The path brings its own leading "/", so the stored web site address should have no trailing
  // one. OpenUpdatePage builds its address in the same way.
  AppUtils::LaunchURL(e.webSite + path);
}

void OpenSupportForums() { AppUtils::LaunchURL(GetEndpoints().supportForum); }

void OpenUpdatePage() { AppUtils::LaunchURL(GetEndpoints().webSite + "/pages/skupdate.cgi?" + QueryString()); }

}  // namespace UpdateCheck

void CCheckForUpdatesDialog::CheckForUpdates(ApplicationSettings& s) {
  if (s.updateCheck2 == 4) return;
  if (UpdateCheck::Schedule::IsDue(s.updateCheck2, s.updateCheckYear, s.updateCheckMonth, s.updateCheckDay,
                                   time(nullptr))) {
    try {
      // The false keeps a start-up check quiet unless there is an update to offer.
      UpdateCheck::UpdateChecker::Start(false);
    } catch (...) {
    }
  }
  SetNextCheckDate(s);
}

void CCheckForUpdatesDialog::SetNextCheckDate(ApplicationSettings& s) {
  UpdateCheck::Schedule::NextDate(s.updateCheck2, time(nullptr), s.updateCheckYear, s.updateCheckMonth,
                                  s.updateCheckDay);
  // The new date is already in the settings passed in, even when there are no preferences to save
  // to.
  if (CPreferences* prefs = CPreferences::GetPreferences()) SaveApplicationPreferences(prefs);
}
