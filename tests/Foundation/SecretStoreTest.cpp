#include <gtest/gtest.h>

#include <cstdlib>

#include "Foundation/AppUtils.h"
#include "Foundation/DesktopKeyring.h"
#include "Foundation/ProgramServices.h"
#include "KeyringTestSupport.h"
#include "ProgramServiceOverride.h"
#include "SecretServiceSupport.h"
#include "TestSupport.h"

namespace {

using namespace std::chrono_literals;

// Without a session bus (as on a server or in CI) nothing is stored: the answer is
// "not found", not an error, and nothing is made up.
TEST(SecretServiceProxyStore, FindsNothingWithoutASecretService) {
  const std::string dir = sktest::MakeTempDir("nobus");
  const char* before = getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string kept = before ? before : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir + "/no-such-socket").c_str(), 1);
  auto store = MakeSecretServiceProxyStore();
  std::string user = "u", password = "p", error;
  EXPECT_EQ(store->FindNetworkPassword("proxy.example.com", 3128, user, password, error),
            ProxySecretStore::Result::kNotFound);
  EXPECT_EQ(user, "u");
  EXPECT_EQ(password, "p");
  EXPECT_TRUE(error.empty()) << error;
  if (before)
    setenv("DBUS_SESSION_BUS_ADDRESS", kept.c_str(), 1);
  else
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

class KeyringProxyStore : public testing::Test {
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
  }
  // What another program (here the keyring's own tool) stored for the proxy, as a
  // network password.
  static void StoreProxyPassword() {
    const sktest::RunResult stored =
        sktest::Run({"secret-tool", "store", "--label=proxy", "xdg:schema", "org.gnome.keyring.NetworkPassword",
                     "server", "proxy.example.com", "port", "3128", "user", "alice", "protocol", "http"},
                    "s3cret proxy");
    ASSERT_EQ(stored.exitCode, 0) << stored.err;
  }
  KeyringWaits waits{4s};
  sktest::KeptBoxes boxes;
};

// The proxy's password another program stored is found by server and port, with its user.
TEST_F(KeyringProxyStore, FindsThePasswordStoredForTheProxy) {
  sktest::SecretService keyring(sktest::SecretService::Mode::kUnlocked);
  ASSERT_TRUE(keyring.ok()) << keyring.error();
  StoreProxyPassword();
  auto store = MakeSecretServiceProxyStore();
  std::string user, password, error;
  EXPECT_EQ(store->FindNetworkPassword("proxy.example.com", 3128, user, password, error),
            ProxySecretStore::Result::kFound)
      << error;
  EXPECT_EQ(user, "alice");
  EXPECT_EQ(password, "s3cret proxy");
  EXPECT_EQ(store->FindNetworkPassword("proxy.example.com", 8080, user, password, error),
            ProxySecretStore::Result::kNotFound);
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
}

// A locked keyring asks to be unlocked; nobody answers, so the search ends at the
// bound (its prompt dismissed) with an error that says so, and the keyring is not asked
// again this run.
TEST_F(KeyringProxyStore, ALockedKeyringNobodyUnlocksEndsTheSearchAtTheBound) {
  sktest::SecretService keyring(sktest::SecretService::Mode::kUnlocked);
  ASSERT_TRUE(keyring.ok()) << keyring.error();
  StoreProxyPassword();
  std::string problem;
  ASSERT_TRUE(keyring.Lock(problem)) << problem;
  ASSERT_TRUE(keyring.StartPrompter(problem)) << problem;
  auto store = MakeSecretServiceProxyStore();
  std::string user, password, error;
  sktest::PromptGuard guard(keyring, 30s);
  EXPECT_EQ(store->FindNetworkPassword("proxy.example.com", 3128, user, password, error),
            ProxySecretStore::Result::kError);
  guard.Stop();
  EXPECT_FALSE(guard.expired()) << "the search waited on the prompt until the guard ended it";
  EXPECT_TRUE(guard.sawPrompt());
  EXPECT_NE(error.find("not answered in time"), std::string::npos) << error;
  EXPECT_TRUE(password.empty());
  EXPECT_TRUE(sktest::WaitUntil([&] { return !keyring.PromptShowing(); }, 10)) << "the prompt stays";
  // Left alone: the next search does not prompt again.
  sktest::PromptGuard again(keyring, 30s);
  EXPECT_EQ(store->FindNetworkPassword("proxy.example.com", 3128, user, password, error),
            ProxySecretStore::Result::kError);
  EXPECT_LT(again.Stop(), waits.answer);
  EXPECT_FALSE(again.sawPrompt());
  // A lookup tells nothing to the user: there is no password to keep.
  EXPECT_TRUE(boxes.asked.empty()) << boxes.asked.front();
}

}  // namespace
