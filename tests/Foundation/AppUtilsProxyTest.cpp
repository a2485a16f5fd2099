#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "Foundation/AppUtils.h"
#include "TestSupport.h"

namespace {

TEST(ProxyURL, Forms) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    int port;
    const char* user;
    const char* password;
  } cases[] = {
      {"http://proxy.example:3128/", true, "proxy.example", 3128, "", ""},
      {"http://proxy.example:3128", true, "proxy.example", 3128, "", ""},
      {"proxy.example:8080", true, "proxy.example", 8080, "", ""},
      {"  HTTP://Proxy:80  \n", true, "Proxy", 80, "", ""},
      {"https://secure.example:443/path?q", true, "secure.example", 443, "", ""},
      {"http://proxy.example", true, "proxy.example", 0, "", ""},
      {"http://ann:s%40cret@proxy.example:3128/", true, "proxy.example", 3128, "ann", "s@cret"},
      {"http://ann@proxy.example:3128", true, "proxy.example", 3128, "ann", ""},
      {"[::1]:8080", true, "::1", 8080, "", ""},
      {"http://[fe80::1]/", true, "fe80::1", 0, "", ""},
      {"", false, "", 0, "", ""},
      {"   ", false, "", 0, "", ""},
      {"http://", false, "", 0, "", ""},
      {"http://:3128", false, "", 0, "", ""},
      {"proxy.example:notaport", false, "", 0, "", ""},
      {"proxy.example:0", false, "", 0, "", ""},
      {"proxy.example:70000", false, "", 0, "", ""},
      {"socks5://proxy.example:1080", false, "", 0, "", ""},
      {"http://[::1", false, "", 0, "", ""},
      {"http://user:pw@", false, "", 0, "", ""},
  };
  for (const Case& c : cases) {
    std::string host = "x", user = "x", password = "x";
    int port = -1;
    EXPECT_EQ(AppUtils::ParseProxyURL(c.url, host, port, user, password), c.ok) << c.url;
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
    EXPECT_EQ(user, c.user) << c.url;
    EXPECT_EQ(password, c.password) << c.url;
  }
}

struct FakeStore : ProxySecretStore {
  Result result = Result::kNotFound;
  std::string server;
  int port = 0;
  int asked = 0;
  Result FindNetworkPassword(const std::string& s, int p, std::string& user, std::string& password,
                             std::string& error) override {
    ++asked;
    server = s;
    port = p;
    if (result == Result::kFound) {
      user = "proxyuser";
      password = "hunter2";
    } else if (result == Result::kError) {
      error = "locked";
    }
    return result;
  }
};

class SystemProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) unsetenv(name);
    store = std::make_shared<FakeStore>();
    AppUtils::SetProxySecretStore(store);
  }
  void TearDown() override { AppUtils::SetProxySecretStore(nullptr); }
  bool Get() { return AppUtils::GetSystemHTTPProxy(host, port, user, password); }
  std::shared_ptr<FakeStore> store;
  std::string host, user = "stale", password = "stale";
  int port = 0;
};

TEST_F(SystemProxyTest, EnvironmentProxyWithStoredCredentials) {
  setenv("http_proxy", "http://proxy.example:3128/", 1);
  store->result = ProxySecretStore::Result::kFound;
  ASSERT_TRUE(Get());
  EXPECT_EQ(host, "proxy.example");
  EXPECT_EQ(port, 3128);
  EXPECT_EQ(user, "proxyuser");
  EXPECT_EQ(password, "hunter2");
  EXPECT_EQ(store->server, "proxy.example");
  EXPECT_EQ(store->port, 3128);
}

TEST_F(SystemProxyTest, NoStoredItemOrAStoreErrorStillGivesTheProxy) {
  setenv("HTTPS_PROXY", "secure.example:8443", 1);
  ASSERT_TRUE(Get());
  EXPECT_EQ(host, "secure.example");
  EXPECT_EQ(port, 8443);
  EXPECT_EQ(user, "");
  EXPECT_EQ(password, "");
  store->result = ProxySecretStore::Result::kError;
  user = password = "stale";
  ASSERT_TRUE(Get());
  EXPECT_EQ(user, "");
  EXPECT_EQ(password, "");
}

TEST_F(SystemProxyTest, CredentialsInTheURLWinOverTheStore) {
  setenv("http_proxy", "http://ann:pw@proxy.example:3128", 1);
  store->result = ProxySecretStore::Result::kFound;
  ASSERT_TRUE(Get());
  EXPECT_EQ(user, "ann");
  EXPECT_EQ(password, "pw");
  EXPECT_EQ(store->asked, 0);
}

TEST_F(SystemProxyTest, AProxyWithoutPortIsNotUsable) {
  setenv("http_proxy", "http://proxy.example/", 1);
  store->result = ProxySecretStore::Result::kFound;
  EXPECT_FALSE(Get());
  EXPECT_EQ(user, "");
  EXPECT_EQ(password, "");
  EXPECT_EQ(store->asked, 0);
}

TEST_F(SystemProxyTest, NoEnvironmentAndNoSettingsSchemaDoesNotAbort) {
  // An empty schema folder and the memory backend: the desktop settings are absent.
  std::string schemas = sktest::MakeTempDir("schemas");
  setenv("GSETTINGS_SCHEMA_DIR", schemas.c_str(), 1);
  setenv("GSETTINGS_BACKEND", "memory", 1);
  Get();
  EXPECT_EQ(user, "");
  EXPECT_EQ(password, "");
}

}  // namespace
