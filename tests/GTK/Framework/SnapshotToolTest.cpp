// sktool ui snapshot and ui popup: a snapshot named through the name dialog lands
// cleaned in the dialog's folder as well-formed XML, is listed and loads back; the
// pop-up reports the index of the chosen entry with separators counted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"

namespace {

sktest::RunResult Ui(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {sktest::SktoolPath(), "ui"});
  return sktest::Run(arguments);
}

TEST(SnapshotToolTest, SavesListsAndLoadsASnapshot) {
  const std::string folder = std::string(getenv("XDG_CONFIG_HOME")) + "/Skarda/RenameDialogSettings/";
  sktest::RunResult saved = Ui({"snapshot", "--folder", "RenameDialogSettings", "--save", "my/set", "--value", "Ann"});
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  ASSERT_TRUE(std::filesystem::exists(folder + "my-set.snap"));
  sktest::RunResult lint = sktest::Run({"xmllint", "--noout", folder + "my-set.snap"});
  EXPECT_EQ(lint.exitCode, 0) << lint.err;

  sktest::RunResult listed = Ui({"snapshot", "--folder", "RenameDialogSettings", "--list"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, "my-set\n-\n[Defaults]\n[Studio]\n");

  sktest::RunResult loaded = Ui({"snapshot", "--folder", "RenameDialogSettings", "--load", "my-set"});
  EXPECT_EQ(loaded.out, "value=Ann\n") << loaded.err;

  // Saving again under the same name asks first (the tool answers Yes).
  saved = Ui({"snapshot", "--folder", "RenameDialogSettings", "--save", "my-set", "--value", "Bob"});
  EXPECT_NE(saved.out.find("message: A snapshot with that name already exists, replace it?"), std::string::npos);
  EXPECT_NE(sktest::ReadFile(folder + "my-set.snap").find("Bob"), std::string::npos);
}

TEST(SnapshotToolTest, PopupCountsSeparators) {
  sktest::RunResult chosen = Ui({"popup", "--entries", "a,-,b,c", "--choose", "c"});
  ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
  EXPECT_EQ(chosen.out, "3\n");
}

}  // namespace
