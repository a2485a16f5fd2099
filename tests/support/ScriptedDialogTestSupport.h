// What the tests of scripted dialogs on real windows share: the toolkit and the
// scripting bridge, started once per test process. GUI test programs only.
#pragma once

#include <gtest/gtest.h>

#include "Foundation/AppFolders.h"
#include "Scripting/RubyBridge.h"
#include "tests/support/GtkTestSupport.h"

namespace sktest {

class DialogBridgeEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    EnsureGtk();
    MakeFolderPath(GetDiskCacheFolder());
    SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
    ASSERT_EQ(RubyBridge::StartAndVerify(), "");
  }
  void TearDown() override { terminate_ruby_bridge(); }
};

}  // namespace sktest
