// The update script's work without its window (sktool qw-update, then the same in
// this process) against Python's file server on 127.0.0.1: a good archive installs
// into the qw folder and becomes the current database, the same file again is up to
// date, and a newer file that is no database (wrong password, damage), a missing
// file, a refused address or a server that is gone leave the current database as it
// was and say why.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "NewsAgency/QWCustomData.h"
#include "NewsAgency/QWUpdateRun.h"
#include "QWFileServer.h"
#include "QWTestData.h"
#include "Scripting/RubyBridge.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "tests/Scripting/RubyTestSupport.h"  // the sanitizer options the interpreter needs
#include "tests/support/TestSupport.h"

namespace {

std::string CurrentPathInTheStore() {
  const std::string out = sktest::Run({sktest::SktoolPath(), "prefs", "get", "QWCustomDataPath"}).out;
  const size_t at = out.find("value: ");
  return at == std::string::npos ? "" : out.substr(at + 7, out.find('\n', at) - at - 7);
}

// Moves a served file's time forward, so the server has something newer.
void MakeNewer(const std::string& path, int seconds) {
  utimbuf times{};
  times.actime = times.modtime = std::time(nullptr) + seconds;
  utime(path.c_str(), &times);
}

size_t FilesIn(const std::string& folder) {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 0;
  return n;
}

}  // namespace

TEST(QWUpdateTool, InstallsNewerDataAndKeepsTheCurrentOneOnEveryFailure) {
  SK_SKIP_WITHOUT_PROGRAM("zip");
  const std::string served = sktest::MakeTempDir("served");
  const auto entries = std::vector<std::pair<std::string, std::string>>{{"data.xml", qwtest::FixtureXML()}};
  qwtest::MakeArchive(served, "qw.zip", "mulbiron", entries);
  qwtest::FileServer server(served);
  ASSERT_GT(server.Port(), 0);
  const std::string qwFolder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Skarda/qw";

  // The tool installs and stores the new current path.
  const sktest::RunResult tool =
      sktest::Run({"timeout", "120", sktest::SktoolPath(), "qw-update", "--url", server.URL("qw.zip")});
  ASSERT_EQ(tool.exitCode, 0) << tool.out << tool.err;
  ASSERT_EQ(tool.out.rfind("newer_available\n" + qwFolder + "/QWData-", 0), 0u) << tool.out;
  const std::string installed = tool.out.substr(16, tool.out.find('\n', 16) - 16);
  EXPECT_EQ(CurrentPathInTheStore(), installed);
  EXPECT_NE(sktest::Run({sktest::SktoolPath(), "qw-dump", installed}).out.find("Harbor"), std::string::npos);

  // The same run in this process, from the stored settings on.
  CPreferences::GetPreferences();
  ApplicationSettings& settings = GetApplicationSettings();
  ASSERT_EQ(settings.qwCustomDataPath, installed);
  ASSERT_NE(QWCustom::GetQWCustom(), nullptr);
  ASSERT_EQ(RubyBridge::StartAndVerify(), "");
  const QWUpdateOutcome again = QWRunUpdateWithoutWindow(1, server.URL("qw.zip"));
  EXPECT_EQ(again.result, "up_to_date") << again.message << again.error;
  const QWUpdateOutcome check = QWRunUpdateWithoutWindow(0, server.URL("qw.zip"));
  EXPECT_EQ(check.result, "up_to_date") << check.message;

  struct Case {
    const char* name;
    std::function<std::string()> serve;  // makes the served file, answers its URL
    const char* result;
    const char* says;
  } cases[] = {
      {"wrong password",
       [&] {
         qwtest::MakeArchive(served, "qw.zip", "wrong", entries);
         MakeNewer(served + "/qw.zip", 60);
         return server.URL("qw.zip");
       },
       "invalid", "wrong archive password"},
      {"damaged archive",
       [&] {
         sktest::WriteFile(served + "/qw.zip", "PK\x03\x04 not really a zip archive");
         MakeNewer(served + "/qw.zip", 120);
         return server.URL("qw.zip");
       },
       "invalid", "damaged archive"},
      {"missing file", [&] { return server.URL("gone.zip"); }, "failed", "404"},
      {"plain http elsewhere", [] { return std::string("http://example.com/qw.zip"); }, "failed", "https://"},
      {"no address", [] { return std::string(); }, "failed", "QWCustomUpdateURL"},
      {"server gone",
       [&] {
         server.Stop();
         return server.URL("qw.zip");
       },
       "failed", "update failed"},
  };
  for (const Case& c : cases) {
    const QWUpdateOutcome u = QWRunUpdateWithoutWindow(1, c.serve());
    EXPECT_TRUE(u.ran) << c.name << ": " << u.error;
    EXPECT_EQ(u.result, c.result) << c.name << ": " << u.message;
    EXPECT_NE(u.message.find(c.says), std::string::npos) << c.name << ": " << u.message;
    EXPECT_TRUE(u.installedPath.empty()) << c.name;
    EXPECT_EQ(settings.qwCustomDataPath, installed) << c.name;
    EXPECT_TRUE(QWCustom::IsLoaded()) << c.name;
    EXPECT_EQ(FilesIn(qwFolder), 1u) << c.name << ": a refused download is left behind";
  }
  // A newer good file replaces the current one, which goes.
  qwtest::FileServer second(served);
  qwtest::MakeArchive(served, "qw.zip", "mulbiron", entries);
  MakeNewer(served + "/qw.zip", 180);
  const QWUpdateOutcome newer = QWRunUpdateWithoutWindow(1, second.URL("qw.zip"));
  EXPECT_EQ(newer.result, "newer_available") << newer.message;
  EXPECT_EQ(settings.qwCustomDataPath, newer.installedPath);
  EXPECT_TRUE(QWCustom::IsLoaded());
  EXPECT_EQ(FilesIn(qwFolder), 1u);
  QWCustom::SaveWriteInsAndRelease();
  terminate_ruby_bridge();
}
