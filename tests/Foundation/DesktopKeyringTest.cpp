// The desktop's keyring through the program's calls, on a secret service of the test's
// own: what it takes it keeps, and what it does not take (no service, a prompt nobody
// answers, a prompt that cannot be shown) is kept for the run, with one notice.
#include "Foundation/DesktopKeyring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "Foundation/ProgramServices.h"
#include "KeyringTestSupport.h"
#include "ProgramServiceOverride.h"
#include "SecretServiceSupport.h"
#include "TestSupport.h"

namespace {

using DesktopKeyring::Answer;
using namespace std::chrono_literals;

const SecretSchema* TestSchema() {
  static const SecretSchema schema = {"org.skarda.test.KeyringCall",
                                      SECRET_SCHEMA_NONE,
                                      {{"item", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Whether any file under the folder holds the text.
bool AnyFileHolds(const std::string& folder, const std::string& text) {
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec) && sktest::ReadFile(it->path()).find(text) != std::string::npos) return true;
  return false;
}

class DesktopKeyringTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = sktest::SecretService::MissingProgram(); !missing.empty())
      SK_MISSING("the program " << missing);
    sktest::SetProgramService(&ProgramServices::keyringWaits, &waits);
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
  }
  void TearDown() override {
    sktest::SetProgramService(&ProgramServices::keyringWaits, nullptr);
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    DesktopKeyring::ResetRunForTests();
  }
  KeyringWaits waits{4s};
  sktest::KeptBoxes boxes;
};

// What the keyring takes is there for another process to read, and what another
// process stored the program finds.
TEST_F(DesktopKeyringTest, AnUnlockedKeyringKeepsWhatIsStoredAndGivesWhatOthersStored) {
  sktest::SecretService keyring(sktest::SecretService::Mode::kUnlocked);
  ASSERT_TRUE(keyring.ok()) << keyring.error();
  EXPECT_EQ(DesktopKeyring::Store(TestSchema(), "a test item", "p\"w $1 ü", {{"item", "one"}}), Answer::kDone);
  const sktest::RunResult tool = sktest::Run({"secret-tool", "lookup", "item", "one"});
  EXPECT_EQ(tool.exitCode, 0) << tool.err;
  EXPECT_EQ(tool.out, "p\"w $1 ü");

  // The schema's name is an attribute the lookup matches.
  ASSERT_EQ(sktest::Run({"secret-tool", "store", "--label=theirs", "xdg:schema", "org.skarda.test.KeyringCall", "item",
                         "two"},
                        "from another program")
                .exitCode,
            0);
  std::optional<std::string> found;
  EXPECT_EQ(DesktopKeyring::Lookup(TestSchema(), {{"item", "two"}}, found), Answer::kDone);
  EXPECT_EQ(found, "from another program");
  EXPECT_EQ(DesktopKeyring::Lookup(TestSchema(), {{"item", "none such"}}, found), Answer::kDone);
  EXPECT_FALSE(found);
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
}

// A prompt that cannot be shown (no prompter to show it) fails at once: the password
// is kept for the run, well within the bound.
TEST_F(DesktopKeyringTest, APromptThatCannotBeShownFailsAtOnce) {
  sktest::SecretService keyring(sktest::SecretService::Mode::kPrompting);
  ASSERT_TRUE(keyring.ok()) << keyring.error();
  keyring.EndPrompter();
  waits.answer = 60s;
  sktest::PromptGuard guard(keyring, 30s);
  EXPECT_EQ(DesktopKeyring::Store(TestSchema(), "a test item", "unshown", {{"item", "three"}}), Answer::kFailed);
  const auto took = guard.Stop();
  EXPECT_FALSE(guard.expired());
  EXPECT_LT(took, waits.answer / 2);
  std::optional<std::string> found;
  EXPECT_EQ(DesktopKeyring::Lookup(TestSchema(), {{"item", "three"}}, found), Answer::kDone);
  EXPECT_EQ(found, "unshown");
  EXPECT_EQ(boxes.asked, (std::vector<std::string>{DesktopKeyring::KeptUntilQuitText(Answer::kFailed)}));
}

// No secret service on the bus: kept for the run, one notice for two passwords, and
// nothing of them on disk.
TEST_F(DesktopKeyringTest, WithoutASecretServiceThePasswordsAreKeptForTheRunWithOneNotice) {
  ASSERT_NE(sktest::SecretService::BusAddress(), "");
  EXPECT_EQ(DesktopKeyring::Store(TestSchema(), "a test item", "first kept", {{"item", "four"}}), Answer::kNoService);
  EXPECT_EQ(DesktopKeyring::Store(TestSchema(), "a test item", "second kept", {{"item", "five"}}), Answer::kNoService);
  std::optional<std::string> found;
  EXPECT_EQ(DesktopKeyring::Lookup(TestSchema(), {{"item", "four"}}, found), Answer::kDone);
  EXPECT_EQ(found, "first kept");
  EXPECT_EQ(DesktopKeyring::Lookup(TestSchema(), {{"item", "five"}}, found), Answer::kDone);
  EXPECT_EQ(found, "second kept");
  EXPECT_EQ(boxes.asked, (std::vector<std::string>{DesktopKeyring::KeptUntilQuitText(Answer::kNoService)}));
  EXPECT_FALSE(AnyFileHolds(sktest::TempRoot(), "first kept"));
  // A new run forgets them.
  DesktopKeyring::ResetRunForTests();
  EXPECT_EQ(DesktopKeyring::Lookup(TestSchema(), {{"item", "four"}}, found), Answer::kNoService);
  EXPECT_FALSE(found);
}

}  // namespace
