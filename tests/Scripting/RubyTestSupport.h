// What the scripting tests share: the bridge started once per test process, and
// small evaluation helpers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Foundation/AppFolders.h"
#include "KIV/KIV.h"
#include "Scripting/RubyBridge.h"
#include "Scripting/RubyContext.h"
#include "TestSupport.h"

// The interpreter keeps its objects in memory mappings the leak checker does not
// scan, so what it allocates looks unreferenced; only its own frames are excused.
// Fontconfig (text drawing) keeps its caches until exit. A template's HTTPS
// connection leaves OpenSSL's objects in the interpreter's memory too.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libruby-3.1.so\n"
         "leak:libfontconfig.so\n"
         "leak:libcrypto.so\n";
}
// The interpreter gives each of its threads a signal stack of its own and frees it
// at the thread's end without putting the old one back; the sanitizer would then
// unmap memory it never mapped. It keeps no signal stacks of its own here.
extern "C" __attribute__((weak, used)) const char* __asan_default_options() { return "use_sigaltstack=0"; }

namespace rubytest {

// Starts the bridge before the first test of the process and stops it after the
// last; the debug switch file holds INGEST_LOGGING ON.
class BridgeEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    std::string prefs = GetPreferencesFolder();
    MakeFolderPath(prefs);
    sktest::WriteFile(prefs + "SKDebug.txt", "INGEST_LOGGING ON\n");
    MakeFolderPath(GetDiskCacheFolder());
    SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
    KIVInit();  // the bitmaps load files through the image library
    ASSERT_EQ(RubyBridge::StartAndVerify(), "");
  }
  void TearDown() override { terminate_ruby_bridge(); }
};

// Answers every query through a function.
class FunctionHandler : public RubyToCppQueryHandler {
 public:
  using Fn = std::function<void(const std::vector<RubyQueryParam>&, std::vector<RubyQueryParam>&)>;
  explicit FunctionHandler(Fn fn) : m_fn(std::move(fn)) {}
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override {
    m_fn(params, results);
    return true;
  }

 private:
  Fn m_fn;
};

// The value of the code in a fresh context.
inline RubyQueryParam Value(const std::string& code, RubyToCppQueryHandler* handler = nullptr) {
  RubyContext context;
  context.SetQueryHandler(handler);
  context.EvalAsync(code);
  return context.WaitResult();
}

// The error text the code raises in a fresh context; "(no error)" when none.
inline std::string Error(const std::string& code, RubyToCppQueryHandler* handler = nullptr) {
  try {
    Value(code, handler);
  } catch (const RubyException& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace rubytest
