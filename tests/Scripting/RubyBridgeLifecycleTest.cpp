// The bridge's life: before it starts, the module folder, a start that fails and
// exits, quit, and a script that will not stop. The interpreter starts once per
// process: the cases that start it where an earlier case may have stopped it run
// in a new run of the program (a death test's "threadsafe" child) that shares this
// one's home, where the main log is read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "RubyTestSupport.h"

namespace {

std::string SourceScripts() { return std::string(getenv("SK_SOURCE_DIR")) + "/Resources/ruby/script/"; }

// A copy of the program's script folder with extra files; named, when given a name,
// so that a death test's child makes the same folder as its parent.
std::string ScriptFolderWith(const std::vector<std::pair<std::string, std::string>>& files,
                             const std::string& name = "") {
  std::string folder = name.empty() ? sktest::MakeTempDir("scripts") : sktest::TempRoot() + "/" + name;
  std::filesystem::create_directories(folder);
  sktest::WriteFile(folder + "/rubybridge.skr", sktest::ReadFile(SourceScripts() + "rubybridge.skr"));
  for (const auto& [name, text] : files) {
    std::string path = folder + "/" + name;
    if (name.back() == '/') {
      mkdir(path.c_str(), 0700);
    } else {
      sktest::WriteFile(path, text);
    }
  }
  return folder;
}

std::string MainLog() { return sktest::ReadFile(GetDiskCacheFolder() + "SK.log"); }

void UseCacheFolder() {
  MakeFolderPath(GetDiskCacheFolder());
  SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
}

TEST(RubyBridgeLifecycle, BeforeTheStartNothingRuns) {
  EXPECT_THROW(RubyContext(), RubyBridgeNotInitialized);
  EXPECT_EQ(RubyBridge::PopPendingContext(), nullptr);
  auto first = std::make_shared<RubyContextData>();
  auto second = std::make_shared<RubyContextData>();
  RubyBridge::AddPendingContext(first);
  RubyBridge::AddPendingContext(second);
  EXPECT_EQ(RubyBridge::PopPendingContext(), second);
  EXPECT_EQ(RubyBridge::PopPendingContext(), first);
  EXPECT_EQ(RubyBridge::PopPendingContext(), nullptr);
}

TEST(RubyBridgeLifecycle, ModulesLoadMainFirstThenInByteOrderAndQuitStopsTheBridge) {
  const char* record = "($sk_order ||= []) << File.basename(__FILE__)\n";
  std::string folder = ScriptFolderWith({{"a.skr", record},
                                         {"B.skr", record},
                                         {"c.txt", "raise 'not a module'"},
                                         {"d.skr/", ""},
                                         {"d.skr/e.skr", "raise 'in a sub-folder'"},
                                         {"sub/", ""},
                                         {"sub/f.skr", "raise 'in a sub-folder'"}});
  EXPECT_EQ(RubyBridge::ListScriptModules(folder + "/"),
            (std::vector<std::string>{"rubybridge.skr", "B.skr", "a.skr"}));
  setenv("SK_SCRIPT_FOLDER", folder.c_str(), 1);
  UseCacheFolder();
  ASSERT_EQ(RubyBridge::StartAndVerify(), "");
  {
    RubyContext context;
    EXPECT_EQ(context.Eval("$sk_order.join(',')"), "B.skr,a.skr");
    EXPECT_EQ(context.Eval("SK::RubyBridge.pop_new_context.inspect"), "nil");
  }
  terminate_ruby_bridge();
  EXPECT_THROW(RubyContext(), RubyBridgeNotInitialized);
}

TEST(RubyBridgeLifecycle, AModuleThatRaisesFailsTheStartAndExits255) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("SK_TEST_SHARED_ROOT", sktest::TempRoot().c_str(), 1);
  std::string folder =
      ScriptFolderWith({{"bad.skr", "raise 'boom'\n"}, {"late.skr", "$sk_late = true\n"}}, "scripts-raise");
  setenv("SK_SCRIPT_FOLDER", folder.c_str(), 1);
  setenv("SK_SCRIPT_SELFTEST_SECONDS", "1", 1);
  UseCacheFolder();
  EXPECT_EXIT(initialize_ruby_bridge(), testing::ExitedWithCode(255), "");
  unsetenv("SK_TEST_SHARED_ROOT");
  unsetenv("SK_SCRIPT_SELFTEST_SECONDS");  // the short self-test is this case's alone
  std::string log = MainLog();
  EXPECT_NE(log.find("ruby modules load: failed loading " + folder + "/bad.skr"), std::string::npos) << log;
  EXPECT_NE(log.find("RubyWorkerThread: bootstrap failed: boom - ["), std::string::npos) << log;
  EXPECT_NE(log.find("Error: Skarda Scripting Engine failed to initialize. (Reason: test 1: timeout awaiting "
                     "result.)\nIf problem persists, try reinstalling Skarda.\nApplication will now exit."),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("late.skr"), std::string::npos) << log;
}

TEST(RubyBridgeLifecycle, AScriptThatNeverStopsDoesNotHoldTheQuit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("SK_TEST_SHARED_ROOT", sktest::TempRoot().c_str(), 1);
  unsetenv("SK_SCRIPT_SELFTEST_SECONDS");
  // A module that makes the run loop deaf to the quit flag.
  std::string folder =
      ScriptFolderWith({{"deaf.skr", "class << SK::RubyBridge; def terminating?; false; end; end\n"}}, "scripts-deaf");
  setenv("SK_SCRIPT_FOLDER", folder.c_str(), 1);
  UseCacheFolder();
  // The process leaves with 0 although the caller asked for 3: the bridge took the exit.
  EXPECT_EXIT(
      {
        if (!RubyBridge::StartAndVerify().empty()) exit(9);
        RubyContext context;
        context.EvalAsync("loop { }");
        terminate_ruby_bridge();
        exit(3);
      },
      testing::ExitedWithCode(0), "");
  unsetenv("SK_TEST_SHARED_ROOT");
  EXPECT_NE(MainLog().find("terminate_ruby_bridge: ruby_worker did not stop within 5 s"), std::string::npos)
      << MainLog();
}

}  // namespace
