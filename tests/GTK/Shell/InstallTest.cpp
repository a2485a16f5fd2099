// Installing as a Linux user expects: `cmake --install` lays the program, its helper
// programs, resources, desktop entries and icons under the prefix, and the installed
// program starts from there; desktop-file-validate passes on both entries, and the
// main entry offers every image type the library's modules read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

// The desktop entries are read from the source tree, so the tests that use this path need no
// installation first.
const std::string kDesktop = sktest::SourceTree() + "/Resources/desktop/";

bool IsExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// The value of `key` in the [Desktop Entry] group, "" when absent.
std::string DesktopValue(const std::string& file, const std::string& key) {
  // The first line that begins with the key wins and group headers are not looked at, so the value
  // comes from the main group as long as that group stands first in the file.
  std::istringstream in(sktest::ReadFile(file));
  std::string line;
  // Searching backwards from position 0 can match only at the start of the line. The = belongs to
  // the match, so asking for Name passes over a line such as Name[de]=.
  while (std::getline(in, line))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

// Empty parts are dropped, so the closing separator of a desktop list adds nothing: "a;b;" gives
// the two parts a and b. Being a set, the result also drops duplicates and the original order.
std::set<std::string> Split(const std::string& text, char separator) {
  std::set<std::string> parts;
  std::istringstream in(text);
  std::string part;
  while (std::getline(in, part, separator))
    if (!part.empty()) parts.insert(part);
  return parts;
}

}  // namespace

TEST(Install, DesktopEntriesValidateAndTheCardHandlerStaysHidden) {
  SK_SKIP_WITHOUT_PROGRAM("desktop-file-validate");
  for (const char* name : {"com.vantrell.Skarda.desktop", "com.vantrell.Skarda.CameraCard.desktop"}) {
    const sktest::RunResult r = sktest::Run({"desktop-file-validate", kDesktop + name});
    EXPECT_EQ(r.exitCode, 0) << name << ": " << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "") << name;  // no warnings either
  }
  const std::string card = kDesktop + "com.vantrell.Skarda.CameraCard.desktop";
  EXPECT_EQ(DesktopValue(card, "NoDisplay"), "true");
  // Compared whole, closing semicolon included, so a second type added to this entry fails here.
  EXPECT_EQ(DesktopValue(card, "MimeType"), "x-content/image-dcf;");
  // The camera-card launch recognises its own switch.
  EXPECT_EQ(DesktopValue(card, "Exec").rfind("skarda --camera-card ", 0), 0u);
}

TEST(Install, TheMainEntryOffersFoldersAndEveryTypeOfTheModules) {
  const sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "mime-types"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::set<std::string> modules = Split(r.out, '\n');
  // An empty list would let the loop below pass without checking a single type, so the size is
  // settled first.
  ASSERT_GE(modules.size(), 10u) << r.out;
  EXPECT_TRUE(modules.count("image/jpeg") && modules.count("image/x-nikon-nef")) << r.out;
  const std::set<std::string> offered = Split(DesktopValue(kDesktop + "com.vantrell.Skarda.desktop", "MimeType"), ';');
  EXPECT_TRUE(offered.count("inode/directory"));
  // The comparison runs one way: the entry may offer more than the modules read, as it does with
  // inode/directory.
  for (const std::string& type : modules) EXPECT_TRUE(offered.count(type)) << type << " is not offered";
}

TEST(Install, TheInstalledProgramFindsItsHelpersAndResources) {
  const std::string prefix = sktest::MakeTempDir("prefix");
  const sktest::RunResult install = sktest::Run({SK_CMAKE_COMMAND, "--install", sktest::BuildTree(), "--prefix", prefix});
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;

  const std::string libexec = prefix + "/libexec/skarda/";
  for (const char* program : {"Skarda", "SKNavigationAgent", "skarda-stillcaster", "skarda-crash-reporter"})
    EXPECT_TRUE(IsExecutable(libexec + program)) << program;
  // readlink writes no terminating zero. The zeroed buffer and the size reduced by one keep the
  // target a proper string.
  char target[4096] = {};
  ASSERT_GT(readlink((prefix + "/bin/skarda").c_str(), target, sizeof target - 1), 0);
  // The link is relative to the prefix's bin folder, so it names no absolute path and still holds
  // when the whole prefix is moved.
  EXPECT_EQ(std::string(target), "../libexec/skarda/Skarda");
  for (const char* file : {"share/skarda/ui", "share/skarda/images/0StarsOn.png",
                           "share/applications/com.vantrell.Skarda.desktop",
                           "share/applications/com.vantrell.Skarda.CameraCard.desktop",
                           "share/icons/hicolor/48x48/apps/com.vantrell.Skarda.png",
                           "share/icons/hicolor/256x256/apps/com.vantrell.Skarda.png",
                           "share/icons/hicolor/scalable/apps/com.vantrell.Skarda.svg"}) {
    // stat succeeds for folders as well as files, which the ui entry of the list needs.
    struct stat st;
    EXPECT_EQ(stat((prefix + "/" + file).c_str(), &st), 0) << file;
  }
  EXPECT_NE(access((prefix + "/share/skarda/Samples").c_str(), F_OK), 0) << "the sample folder is not installed";

  // The installed program starts through the link, away from the source tree.
  ASSERT_NE(getenv("DISPLAY"), nullptr) << "run GUI tests under xvfb-run";
  const std::string photos = sktest::MakeTempDir("photos");
  const std::string prefs = std::string(getenv("XDG_CONFIG_HOME")) + "/Skarda";
  ASSERT_EQ(system(("mkdir -p '" + prefs + "'").c_str()), 0);
  // Written before the launch, because the checks at the end search the log that this launch
  // leaves. XDG_CONFIG_HOME and XDG_CACHE_HOME must be set by then.
  sktest::WriteFile(prefs + "/SKDebug.txt", "STARTUP_LOGGING ON\n");
  const std::string suppressions = sktest::MakeTempDir("lsan") + "/lsan.supp";
  sktest::WriteFile(suppressions, "leak:libfontconfig.so\nleak:_dl_init\nleak:libdbus-1.so\n");
  // These two variables matter only to a build with the sanitizers. The slow unwinder follows
  // stacks through libraries built without frame pointers, so that the suppressions can match a
  // library by name.
  setenv("LSAN_OPTIONS", ("suppressions=" + suppressions).c_str(), 1);
  setenv("ASAN_OPTIONS", "fast_unwind_on_malloc=0", 1);
  setenv("SKARDA_QUIT_AFTER_LAUNCH", "1", 1);
  // The child inherits this environment. With both variables gone they cannot lead the program to
  // the source tree's resources.
  unsetenv("SK_SOURCE_DIR");
  unsetenv("SK_RESOURCES_DIR");
  const sktest::RunResult run = sktest::Run({prefix + "/bin/skarda", photos});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string log = sktest::ReadFile(std::string(getenv("XDG_CACHE_HOME")) + "/Skarda/SK.log");
  // This line has to be found first: the absence tested below would also hold for an empty log.
  EXPECT_NE(log.find("browser: tab for '" + photos), std::string::npos) << log;
  EXPECT_EQ(log.find("no ui folder"), std::string::npos) << log;
}
