#pragma once
// A case that runs sktool over copies of camera files, with configuration and cache
// folders of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace sktest {

class SktoolCopiesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    SK_SKIP_WITHOUT_PROGRAM("exiftool");
    setenv("XDG_CONFIG_HOME", MakeTempDir("config").c_str(), 1);
    setenv("XDG_CACHE_HOME", MakeTempDir("cache").c_str(), 1);
    dir = MakeTempDir("photos");
  }
  RunResult Tool(std::vector<std::string> args) {
    args.insert(args.begin(), SktoolPath());
    return sktest::Run(args);
  }
  // A writable copy of a file of the shared test data under `name` ("" when it is missing).
  std::string Copy(const std::string& relative, const std::string& name) {
    namespace fs = std::filesystem;
    const std::string from = TestDataPath(relative);
    if (from.empty() || !fs::exists(from)) return std::string();
    fs::copy_file(from, dir + "/" + name);
    fs::permissions(dir + "/" + name, fs::perms::owner_write, fs::perm_options::add);
    return dir + "/" + name;
  }
  std::string dir;
};

}  // namespace sktest
