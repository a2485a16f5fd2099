// The built-in crash reporter's portable half: which crash log the start-up offers,
// the SK.log excerpt, the form encoding, and the POST against a local server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AppDialogs/CrashReporterCore.h"
#include "Settings/CPreferences.h"
#include "Foundation/SKLog.h"
#include "LocalHTTPServer.h"
#include "tests/support/TestSupport.h"

namespace {

using CrashReporter::Decide;

// Sets access and modification time together, in whole seconds, so the checks below can compare
// exact values. A failed ASSERT_EQ leaves only this helper; the test that called it goes on.
void SetDate(const std::string& path, time_t when) {
  struct utimbuf times = {when, when};
  ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

// Reads the settings file itself, so a date counts only once it has been written there. An empty
// answer means the key is absent. When the key stands on a last line without a newline, the count
// becomes huge and substr stops at the end of the text.
std::string StoredDateLine() {
  const std::string text = sktest::ReadFile(CrashReporter::SettingsFilePath());
  const size_t at = text.find("SK_LastCrashDate=");
  return at == std::string::npos ? "" : text.substr(at, text.find('\n', at) - at);
}

}  // namespace

TEST(CrashReporter, DecisionTable) {
  struct Case {
    // The stored date, the log's date and the executable's date; nullopt means that the date is
    // not there. In `store`, nullopt means that no date is kept.
    std::optional<int64_t> last, crash, exe;
    bool offer;
    std::optional<int64_t> store;
  };
  // In each row `store` equals `crash`, whatever `offer` says. In the last row 90 is later than
  // the program's 50 but earlier than the stored 100, so nothing is offered, yet the stored date
  // still goes back to 90.
  const Case cases[] = {
      {100, 100, 50, false, 100},                    // same date as stored: nothing new
      {100, std::nullopt, 50, false, std::nullopt},  // no log: key removed
      {100, 200, 50, true, 200},                     // a later log
      {std::nullopt, 40, 50, false, 40},             // first start, log older than the program
      {std::nullopt, 60, 50, true, 60},              // first start, newer log
      {std::nullopt, 60, std::nullopt, true, 60},    // executable date unknown
      {std::nullopt, std::nullopt, 50, false, std::nullopt},
      {100, 90, 50, false, 90},  // an older log than stored
  };
  for (const Case& c : cases) {
    const CrashReporter::Decision d = Decide(c.last, c.crash, c.exe);
    // An absent date is printed as -1, which tells the failing row apart from the others.
    EXPECT_EQ(d.offer, c.offer) << c.last.value_or(-1) << " " << c.crash.value_or(-1);
    EXPECT_EQ(d.store, c.store) << c.last.value_or(-1) << " " << c.crash.value_or(-1);
  }
}

// Names are compared as text, which works as a date order because the year comes first and the
// numbers are zero-padded. "Zeta.crash" and "skarda_2099.crash" both sort after the expected name,
// so only a case-sensitive prefix check keeps them out.
TEST(CrashReporter, NewestNameIsTheLastSortedWithTheProductPrefix) {
  EXPECT_EQ(CrashReporter::NewestCrashLogName({"Skarda_2020-01-01-000000.crash", "Skarda_2021-05-01-000000.crash",
                                               "Zeta.crash", "skarda_2099.crash", "Skarda"}),
            "Skarda_2021-05-01-000000.crash");
  // The bare product name is not a log name either, and with no candidate left the answer is
  // nullopt rather than an empty string.
  EXPECT_EQ(CrashReporter::NewestCrashLogName({"Skarda", "skarda_2030.crash", ".", ".."}), std::nullopt);
}

// The steps depend on their order: each check may rewrite the stored date, and the next check
// compares with it.
TEST(CrashReporter, StartUpCheckStoresTheDateAndOffersEachLogOnce) {
  const std::string folder = sktest::MakeTempDir("crashes");
  // The program's file lies in the parent of the log folder, so the folder itself holds nothing
  // but logs.
  const std::string exe = folder + "/../exe";
  sktest::WriteFile(exe, "x");
  // 1000 is the limit for a first start: the log dated 2000 below is newer than the program, the
  // one dated 500 is older.
  SetDate(exe, 1000);
  // No log yet: nothing offered, nothing stored.
  EXPECT_EQ(CrashReporter::CheckForRecentCrash(folder, exe), "");
  EXPECT_EQ(StoredDateLine(), "");
  // Two logs: the name that sorts last wins whatever the dates.
  sktest::WriteFile(folder + "/Skarda_2030-01-02-000000.crash", "signal 11\n");
  sktest::WriteFile(folder + "/Skarda_2030-01-01-000000.crash", "signal 6\n");
  // The name that sorts last gets the earlier date. A choice by file date would offer the other
  // log and store 3000 instead of 2000.
  SetDate(folder + "/Skarda_2030-01-02-000000.crash", 2000);
  SetDate(folder + "/Skarda_2030-01-01-000000.crash", 3000);
  EXPECT_EQ(CrashReporter::CheckForRecentCrash(folder, exe), folder + "/Skarda_2030-01-02-000000.crash");
  EXPECT_EQ(StoredDateLine(), "SK_LastCrashDate=2000");
  // The stored 2000 now equals the log's date, so the same log is not offered a second time.
  EXPECT_EQ(CrashReporter::CheckForRecentCrash(folder, exe), "");
  // Logs gone: the key goes; a later log older than the program is not offered.
  std::filesystem::remove(folder + "/Skarda_2030-01-02-000000.crash");
  std::filesystem::remove(folder + "/Skarda_2030-01-01-000000.crash");
  EXPECT_EQ(CrashReporter::CheckForRecentCrash(folder, exe), "");
  EXPECT_EQ(StoredDateLine(), "");
  // With the key removed, this check counts as a first start: 500 is compared with the program's
  // 1000 alone.
  sktest::WriteFile(folder + "/Skarda_2031-01-01-000000.crash", "old\n");
  SetDate(folder + "/Skarda_2031-01-01-000000.crash", 500);
  EXPECT_EQ(CrashReporter::CheckForRecentCrash(folder, exe), "");
  // The date is stored although the log was not offered.
  EXPECT_EQ(StoredDateLine(), "SK_LastCrashDate=500");
  // An unreadable folder stores nothing.
  EXPECT_EQ(CrashReporter::CheckForRecentCrash(folder + "/missing", exe), "");
  // A missing folder is not treated like an empty one: the empty folder removed the key above,
  // while here the 500 stays.
  EXPECT_EQ(StoredDateLine(), "SK_LastCrashDate=500");
}

TEST(CrashReporter, LogsThatGiveNothingToSend) {
  const std::string folder = sktest::MakeTempDir("logs");
  sktest::WriteFile(folder + "/empty", "");
  // The byte E9 is é in Latin-1. In UTF-8 it would open a three-byte sequence, and the newline
  // after it cannot continue one, so the file is not valid UTF-8 and gives no log.
  sktest::WriteFile(folder + "/latin1", "caf\xe9\n");
  sktest::WriteFile(folder + "/good", "signal 11\n");
  EXPECT_EQ(CrashReporter::ReadCrashLog(folder + "/empty"), std::nullopt);
  EXPECT_EQ(CrashReporter::ReadCrashLog(folder + "/latin1"), std::nullopt);
  EXPECT_EQ(CrashReporter::ReadCrashLog(folder + "/missing"), std::nullopt);
  EXPECT_EQ(CrashReporter::ReadCrashLog(folder + "/good"), "signal 11\n");
}

// The banner is a line of exactly 80 stars, and the excerpt starts after its newline. With two
// runs in the log only the second comes back.
TEST(CrashReporter, ExcerptIsTheTextAfterTheLastBanner) {
  const std::string banner(80, '*');
  const std::string log = banner + "\nSkarda version 1\nfirst run\n" + banner + "\nSkarda version 2\nsecond run\n";
  EXPECT_EQ(CrashReporter::LogExcerpt(log), "Skarda version 2\nsecond run\n");
  EXPECT_EQ(CrashReporter::LogExcerpt("no banner\n" + std::string(79, '*') + "\n"), std::nullopt);
  // 81 stars are not the banner line.
  EXPECT_EQ(CrashReporter::LogExcerpt(banner + "\nrun\n*" + banner + "\nnot this\n"), "run\n*" + banner + "\nnot this\n");
  const std::string cache = sktest::MakeTempDir("cache");
  // Here a missing SK.log gives a fixed text, not nullopt as LogExcerpt does without a banner, so
  // the caller has a string to send either way.
  EXPECT_EQ(CrashReporter::FindLastSKLogExcerpt(cache), CrashReporter::kSKLogNotFound);
  sktest::WriteFile(cache + "/SK.log", log);
  EXPECT_EQ(CrashReporter::FindLastSKLogExcerpt(cache), "Skarda version 2\nsecond run\n");
}

// Letters, digits, '-' and '_' pass unchanged, a space becomes '+', and other bytes become '%'
// with two lower-case hex digits. The escaping works on bytes, so é, which is C3 A9 in UTF-8,
// turns into two escapes.
TEST(CrashReporter, FormEncoding) {
  EXPECT_EQ(CrashReporter::FormEncode("a b&c"), "a+b%26c");
  EXPECT_EQ(CrashReporter::FormEncode("\xc3\xa9"), "%c3%a9");
  EXPECT_EQ(CrashReporter::FormEncode("x.y~z-_Z9"), "x%2ey%7ez-_Z9");
  EXPECT_EQ(CrashReporter::FormEncode("\n/"), "%0a%2f");
  // An empty value keeps its name and '=', so the field still reaches the server.
  EXPECT_EQ(CrashReporter::ReportBody({{"a", "1 2"}, {"b", ""}}), "a=1+2&b=");
}

TEST(CrashReporter, ServerAddressesAreHttpsOrThisMachine) {
  for (const char* ok : {"https://reports.example.org", "http://127.0.0.1:8766", "http://localhost", "http://[::1]:80/"})
    EXPECT_TRUE(CrashReporter::IsAllowedServerAddress(ok)) << ok;
  // The second address begins with the loopback address but names another host, so a comparison by
  // prefix would let it through. The last one has the right scheme but no host.
  for (const char* bad : {"http://reports.example.org", "http://127.0.0.1.example.org", "ftp://127.0.0.1", "file:///x",
                          "https://"})
    EXPECT_FALSE(CrashReporter::IsAllowedServerAddress(bad)) << bad;
  EXPECT_FALSE(CrashReporter::SendCrashReport("http://reports.example.org", "a=1").ok);
}

TEST(CrashReporter, TheServerAddressIsTheStoredOneElseTheVendors) {
  std::unique_ptr<CPreferences> p(CPreferences::CreateXMLPreferences());
  // Null preferences are accepted and give the same default as preferences without the key.
  EXPECT_EQ(CrashReporter::ServerAddress(nullptr), "https://www.vantrell.com");
  EXPECT_EQ(CrashReporter::ServerAddress(p.get()), "https://www.vantrell.com");
  p->SetString("CrashReportServerAddress", "http://127.0.0.1:8766");
  EXPECT_EQ(CrashReporter::ServerAddress(p.get()), "http://127.0.0.1:8766");
}

TEST(CrashReporter, PostCarriesThePathTheHeaderAndTheFiveFields) {
  if (!sktest::HaveProgram("python3")) SK_MISSING("python3");
  sktest::LocalHTTPServer server(200, "thanks");
  // Port() stays 0 when the helper's port file has not appeared after 200 waits of 50 ms, about
  // ten seconds. Stopping here avoids a post to port 0.
  ASSERT_GT(server.Port(), 0);
  const std::string body = CrashReporter::ReportBody(
      CrashReporter::ReportFields("signal 11\n", "Skarda version 5\n", "it quit & went é", "a@example.org"));
  // The address ends in a slash and the path begins with one; the recorded target must still have
  // a single slash there.
  const CrashReporter::SendResult sent = CrashReporter::SendCrashReport(server.URL() + "/", body, 20);
  EXPECT_TRUE(sent.ok) << sent.error;
  EXPECT_EQ(server.Query("r['method'] + ' ' + r['target']"), "POST /cgi-bin/maccrashreport.cgi");
  EXPECT_EQ(server.Query("r['headers']['X-Skarda-Bug-Report']"), "SK 4");
  EXPECT_EQ(server.Query("sorted(r['fields'].keys())"),
            "['buildVersion', 'crashDescription', 'crashExcerptOfSKLog', 'crashLog', 'emailAddress']");
  EXPECT_EQ(server.Query("r['fields']['crashLog']"), "signal 11\n");
  // The '&' would end the field early if it were sent unescaped, and the é shows that the UTF-8
  // bytes survive the trip.
  EXPECT_EQ(server.Query("r['fields']['crashDescription']"), "it quit & went é");
  EXPECT_EQ(server.Query("r['fields']['emailAddress']"), "a@example.org");
  EXPECT_EQ(server.Query("r['fields']['buildVersion']"), SKGetBuildText());
  // The parsed fields look the same however the sender escaped them, so the '@' as %40 and the '.'
  // as %2e can only be checked in the raw body.
  EXPECT_NE(server.Query("r['body']").find("emailAddress=a%40example%2eorg"), std::string::npos);
}

// Status 200 alone is not success: the server must also send some text. An empty reply fails with
// an empty error, while a failed transfer brings its own text, so the two can be told apart.
TEST(CrashReporter, EmptyReplyOrNoServerIsAFailure) {
  if (!sktest::HaveProgram("python3")) SK_MISSING("python3");
  sktest::LocalHTTPServer server(200, "");
  ASSERT_GT(server.Port(), 0);
  const CrashReporter::SendResult empty = CrashReporter::SendCrashReport(server.URL(), "a=1", 20);
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.error, "");
  // A port nobody listens on: the transfer's error text.
  const CrashReporter::SendResult refused = CrashReporter::SendCrashReport("http://127.0.0.1:1", "a=1", 20);
  EXPECT_FALSE(refused.ok);
  EXPECT_FALSE(refused.error.empty());
}
