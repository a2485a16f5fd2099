#include <gtest/gtest.h>

#include <cstdlib>

#include "Foundation/AppUtils.h"
#include "TestSupport.h"

namespace {

// Without a session bus (as on a server or in CI) nothing is stored: the answer is
// "not found", not an error, and nothing is made up.
TEST(SecretServiceProxyStore, FindsNothingWithoutASecretService) {
  const std::string dir = sktest::MakeTempDir("nobus");
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir + "/no-such-socket").c_str(), 1);
  auto store = MakeSecretServiceProxyStore();
  std::string user = "u", password = "p", error;
  EXPECT_EQ(store->FindNetworkPassword("proxy.example.com", 3128, user, password, error),
            ProxySecretStore::Result::kNotFound);
  EXPECT_EQ(user, "u");
  EXPECT_EQ(password, "p");
  EXPECT_TRUE(error.empty()) << error;
}

}  // namespace
