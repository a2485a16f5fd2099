// The update check: the request against local servers (query string, replies, the
// proxy file and a local proxy), the schedule, and the report that waits for modal
// dialogs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppDialogs/UpdateCheck.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppFolders.h"
#include "Foundation/AppServiceSeams.h"
#include "Foundation/AppTimerWork.h"
#include "Foundation/AppUtilsCommon.h"
#include "LocalHTTPServer.h"
#include "Scripting/RubyBridge.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "tests/Scripting/RubyTestSupport.h"
#include "tests/Settings/SqliteProbe.h"
#include "tests/support/ProgramServiceOverride.h"
#include "Foundation/ScopedProgramService.h"
#include "tests/support/TestSupport.h"

using namespace UpdateCheck;

namespace {

// Takes the place of the program's message boxes: each text is recorded and answered at once, so
// nothing waits for a user and a test can check what would have been shown.
class RecordingBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int) override {
    shown.push_back(text);
    // A box without flags is answered with 1, any other with 2, which are the values of IDOK and
    // IDCANCEL.
    return flags == 0 ? 1 : 2;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return modal; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> shown;
  // A test switches this to make the checker believe that a modal dialog is open or has closed.
  bool modal = false;
};

// The scheme is plain http, because the Python helper serves no TLS. The name and the numeric
// address differ, which lets a test see which of them a request carries.
Endpoints Local(int port) {
  Endpoints e;
  e.host = "localhost";
  e.fallbackAddress = "127.0.0.1";
  e.port = port;
  e.scheme = "http";
  return e;
}

// The condition is tested before the deadline, so it runs at least once, and a result that arrives
// during the last sleep still counts. The steady clock keeps the limit right when the system time
// is changed. The parameter is a plain function pointer, so only lambdas without captures fit.
bool WaitUntil(bool (*done)(), int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// No separator is added here, so the folder path has to end in a slash.
std::string ProxyFile() { return AppUtils::GetPreferencesFolderPath() + "http-proxy-settings.cfg"; }

// The Ruby bridge is started once for all the tests of the suite, while the recorded boxes and the
// proxy file start afresh for each test.
class UpdateCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // With one of these variables set, a request could go to a real proxy instead of the local
    // server.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(name);
    const std::string cache = sktest::MakeTempDir("cache");
    SKLibUtils::SetDiskCachePath(cache);
    MakeFolderPath(GetPreferencesFolder());
    ASSERT_EQ(RubyBridge::StartAndVerify(), "");
  }
  static void TearDownTestSuite() { terminate_ruby_bridge(); }
  void SetUp() override {
    if (!sktest::HaveProgram("python3")) SK_MISSING("python3");
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
    // A file left behind would send the requests of the next test through its proxy, so it is
    // removed both before and after each test.
    std::remove(ProxyFile().c_str());
  }
  void TearDown() override {
    // `boxes` is a member of the fixture and dies with it, so the program must not keep its
    // address.
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    std::remove(ProxyFile().c_str());
  }
  RecordingBoxes boxes;
};

}  // namespace

// The endpoints are set up outside the program: a first start reads the vendor's,
// a port not stored is the scheme's own, and every stored value is read.
TEST(UpdateCheckEndpoints, AFirstStartReadsTheDefaultsAndEveryStoredValueIsRead) {
  struct Stored {
    const char* scheme;  // null: none stored
    int port;            // 0: none stored
    int expectedPort;
  } ports[] = {{nullptr, 0, 443}, {"http", 0, 80}, {"https", 0, 443}, {"http", 8080, 8080}, {nullptr, 1, 1}};
  // The port follows the scheme only when none is stored: http gives 80, https or no scheme 443.
  // In the last row the stored port 1 is kept while the scheme still falls back to https.
  for (const Stored& c : ports) {
    SCOPED_TRACE(std::string(c.scheme ? c.scheme : "no scheme") + " " + std::to_string(c.port));
    // New preferences for each row, so that no key carries over from the row before.
    std::unique_ptr<CPreferences> p(CPreferences::CreateXMLPreferences());
    if (c.scheme) p->SetString("UpdateServerScheme", c.scheme);
    if (c.port) p->SetInt("UpdateServerPort", c.port);
    const Endpoints e = LoadEndpoints(p.get());
    EXPECT_EQ(e.port, c.expectedPort);
    EXPECT_EQ(e.scheme, c.scheme ? c.scheme : "https");
  }
  std::unique_ptr<CPreferences> empty(CPreferences::CreateXMLPreferences());
  // Null and empty preferences have to give the same defaults. The fallback address has none and
  // stays empty.
  for (const Endpoints& e : {LoadEndpoints(nullptr), LoadEndpoints(empty.get())}) {
    EXPECT_EQ(e.webSite, "https://www.vantrell.com");
    EXPECT_EQ(e.supportForum, "https://www.vantrell.com/forums/");
    EXPECT_EQ(e.host, "updates.vantrell.com");
    EXPECT_EQ(e.fallbackAddress, "");
    EXPECT_EQ(e.scheme, "https");
    EXPECT_EQ(e.port, 443);
  }
  std::unique_ptr<CPreferences> p(CPreferences::CreateXMLPreferences());
  p->SetString("MakerWebSite", "https://maker.example.org");
  p->SetString("SupportForumAddress", "https://forum.example.org/");
  p->SetString("UpdateServerHost", "updates.example.org");
  p->SetString("UpdateServerFallbackAddress", "192.0.2.7");
  const Endpoints e = LoadEndpoints(p.get());
  EXPECT_EQ(e.webSite, "https://maker.example.org");
  EXPECT_EQ(e.supportForum, "https://forum.example.org/");
  EXPECT_EQ(e.host, "updates.example.org");
  EXPECT_EQ(e.fallbackAddress, "192.0.2.7");
}

TEST_F(UpdateCheckTest, RequestSendsTheQueryAndReadsTheReply) {
  // This string lacks the final "&query=1", which the request adds and the recorded target below
  // shows.
  EXPECT_EQ(QueryString(), "version=PRO&vmaj=5&vmin=0&vupd=0&vint=0&build=1&beta=0&plat=linux");
  struct Case {
    int status;
    const char* body;
    bool available;
  };
  // White space around the reply is ignored, but the rest must match exactly, including case, and
  // nothing may follow it. The right text with status 301 is still no update.
  const Case cases[] = {{200, "update-available\n", true}, {200, "  update-available", true},
                        {200, "Update-Available", false},  {200, "update-available now", false},
                        {200, "", false},                  {301, "update-available", false}};
  // The server gives its replies in turn, so each row must cause exactly one request. A second
  // request for a row would shift the replies of all the rows after it.
  std::vector<std::pair<int, std::string>> replies;
  for (const Case& c : cases) replies.emplace_back(c.status, c.body);
  sktest::LocalHTTPServer server(replies);
  ASSERT_GT(server.Port(), 0);
  for (const Case& c : cases) {
    EXPECT_EQ(IsUpdateAvailable(Local(server.Port())), c.available) << c.status << " " << c.body;
    EXPECT_EQ(server.Query("r['method'] + ' ' + r['target']"),
              "GET /cgi-bin/sk_update_query.cgi?version=PRO&vmaj=5&vmin=0&vupd=0&vint=0&build=1&beta=0&plat=linux"
              "&query=1");
    // Connected by address, named by host.
    EXPECT_EQ(server.Query("r['headers']['Host']"), "localhost:" + std::to_string(server.Port()));
  }
  // Nobody listening: no update, no exception.
  EXPECT_FALSE(IsUpdateAvailable(Local(1)));
  // A check that cannot connect answers false and opens no box.
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(UpdateCheckTest, ProxyFileRules) {
  struct Case {
    const char* text;
    const char* error;
    const char* host;
    int port;
    const char* user;
  };
  // The second row shows the tolerant side: blank lines at the top are skipped, spaces and
  // carriage returns are trimmed, "3128abc" counts as 3128, and lines after the password are
  // ignored. A port of 0 is rejected with the same message as a word.
  const Case cases[] = {
      {"proxy.lan\n8080\n", "", "proxy.lan", 8080, ""},
      {"\r\n\r\n  proxy.lan  \r\n3128abc\r\nme\r\npw\r\nignored\n", "", "proxy.lan", 3128, "me"},
      {"", "Missing proxy host address at line 1", "", 0, ""},
      {"proxy.lan\n", "Missing proxy port at line 2 (typically the port should be 80 or 8080)", "proxy.lan", 0, ""},
      {"proxy.lan\nport\n", "Invalid proxy port at line 2 (typically the port should be 80 or 8080)", "proxy.lan", 0,
       ""},
      {"proxy.lan\n0\n", "Invalid proxy port at line 2 (typically the port should be 80 or 8080)", "proxy.lan", 0, ""},
  };
  for (const Case& c : cases) {
    Proxy proxy;
    EXPECT_EQ(ParseProxyFile(c.text, proxy), c.error) << c.text;
    // After an error only the message counts; the host and port columns of such a row are not
    // compared.
    if (*c.error) continue;
    EXPECT_EQ(proxy.host, c.host);
    EXPECT_EQ(proxy.port, c.port);
    EXPECT_EQ(proxy.user, c.user);
  }
}

TEST_F(UpdateCheckTest, ProxyFromTheFileSeesTheAbsoluteRequest) {
  sktest::LocalHTTPServer proxy(200, "update-available");
  ASSERT_GT(proxy.Port(), 0);
  sktest::WriteFile(ProxyFile(), "127.0.0.1\n" + std::to_string(proxy.Port()) + "\n");
  // The check names port 9 as the server, but the answer comes from the proxy. The proxy receives
  // the whole URL with the host name in it, not the numeric address.
  EXPECT_TRUE(IsUpdateAvailable(Local(9)));
  EXPECT_EQ(proxy.Query("r['target']"),
            "http://localhost:9/cgi-bin/sk_update_query.cgi?version=PRO&vmaj=5&vmin=0&vupd=0&vint=0&build=1&beta=0"
            "&plat=linux&query=1");
  // A broken file: its message, then a direct connection.
  sktest::LocalHTTPServer server(200, "update-available");
  // With the port line missing, the file cannot be used. The user is told once, and the check
  // still succeeds by a direct connection.
  sktest::WriteFile(ProxyFile(), "127.0.0.1\n");
  EXPECT_TRUE(IsUpdateAvailable(Local(server.Port())));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], "An error occurred loading the proxy settings file at: " + ProxyFile() +
                                "\nMissing proxy port at line 2 (typically the port should be 80 or 8080)");
}

// The dates are built from the local clock, as tm_year counts from 1900 and tm_mon from 0.
TEST_F(UpdateCheckTest, Schedule) {
  struct tm today {};
  const time_t now = time(nullptr);
  localtime_r(&now, &today);
  const int y = today.tm_year + 1900, m = today.tm_mon + 1, d = today.tm_mday;
  // The stored day itself is already due, and so is a date long past. The value 4 is never due,
  // even with a date in 2001.
  EXPECT_TRUE(Schedule::IsDue(0, y, m, d, now));
  EXPECT_TRUE(Schedule::IsDue(2, 2001, 1, 1, now));
  EXPECT_FALSE(Schedule::IsDue(4, 2001, 1, 1, now));
  EXPECT_FALSE(Schedule::IsDue(0, y + 1, m, d, now));
  int ny = 0, nm = 0, nd = 0;
  Schedule::NextDate(7, now, ny, nm, nd);  // outside 0-3: today
  EXPECT_EQ(std::vector<int>({ny, nm, nd}), std::vector<int>({y, m, d}));
  Schedule::NextDate(3, now, ny, nm, nd);
  // The value 3 is the thirty-day interval: 30 * 86400 = 2592000 seconds after now.
  const time_t later = now + 30 * 86400;
  struct tm then {};
  localtime_r(&later, &then);
  EXPECT_EQ(nd, then.tm_mday);

  // Never: no check, the date stays; a past date: the date moves (the check fails fast).
  CPreferences::GetPreferences()->SetInt("UpdateServerPort", 1);
  // Together with port 1 this leads to a connection that is refused at once, so the check ends
  // without a real server.
  CPreferences::GetPreferences()->SetString("UpdateServerScheme", "http");
  CPreferences::GetPreferences()->SetString("UpdateServerHost", "localhost");
  ApplicationSettings& s = GetApplicationSettings();
  s.updateCheck2 = 4;
  s.updateCheckYear = 2001;
  CCheckForUpdatesDialog::CheckForUpdates(s);
  EXPECT_FALSE(UpdateChecker::IsRunning());
  EXPECT_EQ(s.updateCheckYear, 2001);
  // The date is still in 2001, so changing the interval from never to 0 is enough to make a check
  // due.
  s.updateCheck2 = 0;
  CCheckForUpdatesDialog::CheckForUpdates(s);
  EXPECT_TRUE(UpdateChecker::IsRunning());
  // Packing a date as year, month and day gives numbers that sort like dates: 2 January 2001
  // becomes 20010102. The date has moved while the check is still unreported, so it does not wait
  // for the result.
  EXPECT_EQ(s.updateCheckYear * 10000 + s.updateCheckMonth * 100 + s.updateCheckDay >= y * 10000 + m * 100 + d, true);
  ASSERT_TRUE(WaitUntil([] { return UpdateChecker::IsFinished(); }, 30));
  // A finished check still counts as running until ReportResult has taken its result, so this call
  // is needed before another check can start.
  UpdateChecker::ReportResult();
  EXPECT_FALSE(UpdateChecker::IsRunning());
  EXPECT_TRUE(boxes.shown.empty()) << "a silent check says nothing when up to date";
}

TEST_F(UpdateCheckTest, ReportWaitsForModalDialogsAndCheckNowStartsNoSecondCheck) {
  // Any reply other than "update-available" means up to date, so "no" leads to the message
  // expected at the end.
  sktest::LocalHTTPServer server(200, "no");
  ASSERT_GT(server.Port(), 0);
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetString("UpdateServerHost", "localhost");
  prefs->SetString("UpdateServerScheme", "http");
  prefs->SetInt("UpdateServerPort", server.Port());
  UpdateChecker::Start(true);
  UpdateChecker::Start(false);  // Check Now while one runs: nothing new
  boxes.modal = true;
  ASSERT_TRUE(WaitUntil([] { return UpdateChecker::IsFinished(); }, 30));
  // Under a modal dialog the call returns without using up the result. The check stays open, and a
  // later call can still report it.
  UpdateChecker::ReportResult();
  EXPECT_TRUE(UpdateChecker::IsRunning()) << "reported under a modal dialog";
  EXPECT_TRUE(boxes.shown.empty());
  boxes.modal = false;
  UpdateChecker::ReportResult();
  EXPECT_FALSE(UpdateChecker::IsRunning());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0], "Update check complete: your Skarda application is up to date.");
  // A single request on the server proves that the second Start sent nothing, which the single box
  // alone would not show.
  EXPECT_EQ(server.Requests().size(), 1u);
}

// Other processes open the same settings: the application timer commits them
// shortly after a change, not only at quit.
TEST_F(UpdateCheckTest, TheApplicationTimerCommitsTheSettings) {
  // The hooks are installed for this test only and are taken back when the object goes out of
  // scope.
  ScopedProgramService hooks(&ProgramServices::timerHooks, &ApplicationTimerHooks());
  CPreferences::GetPreferences()->SetInt("TimerCommitted", 3);
  // Another connection sees the value only once it is committed.
  EXPECT_TRUE(WaitUntil([] {
    // No event loop runs here, so the test drives the timer itself, one tick for each poll of
    // WaitUntil. The query has to return exactly one row, so a missing key does not pass.
    AppUtils::ApplicationTimerTick();
    return sktest::QueryColumn(GetPreferencesDBPath(), "select hex(value) from key_value where key='TimerCommitted'") ==
           std::vector<std::string>{"83"};
  }, 30));
}
