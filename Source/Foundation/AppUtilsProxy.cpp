// The system HTTP proxy: the environment's proxy variables first, then the
// desktop's proxy settings through GIO, and the credentials stored for it. The
// password only ever lands in the caller's output: it is never logged or kept.
#include <gio/gio.h>

#include <cstdlib>
#include <mutex>

#include "Foundation/AppUtils.h"
#include "Foundation/SKLog.h"

namespace {

std::mutex g_storeLock;
std::shared_ptr<ProxySecretStore>& Store() {
  static std::shared_ptr<ProxySecretStore> store = MakeSecretServiceProxyStore();
  return store;
}

std::string PercentDecoded(const std::string& text) {
  gchar* decoded = g_uri_unescape_string(text.c_str(), nullptr);
  if (!decoded) return text;
  std::string out(decoded);
  g_free(decoded);
  return out;
}

bool ParsePort(const std::string& text, int& port) {
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return false;
  port = value;
  return true;
}

// The first proxy the desktop's resolver names for plain web traffic; "" when it
// says to go direct or knows nothing.
std::string ResolverProxy() {
  GProxyResolver* resolver = g_proxy_resolver_get_default();
  if (!resolver) return std::string();
  GError* error = nullptr;
  gchar** proxies = g_proxy_resolver_lookup(resolver, "http://example.com/", nullptr, &error);
  g_clear_error(&error);
  std::string found;
  for (gchar** p = proxies; p && *p && found.empty(); ++p)
    if (g_str_has_prefix(*p, "http://") || g_str_has_prefix(*p, "https://")) found = *p;
  g_strfreev(proxies);
  return found;
}

}  // namespace

namespace AppUtils {

void SetProxySecretStore(std::shared_ptr<ProxySecretStore> store) {
  std::lock_guard<std::mutex> lock(g_storeLock);
  Store() = std::move(store);
}

bool ParseProxyURL(const std::string& url, std::string& host, int& port, std::string& user, std::string& password) {
  host.clear();
  user.clear();
  password.clear();
  port = 0;
  std::string rest = url;
  size_t start = rest.find_first_not_of(" \t");
  size_t end = rest.find_last_not_of(" \t\r\n");
  if (start == std::string::npos) return false;
  rest = rest.substr(start, end - start + 1);
  size_t scheme = rest.find("://");
  if (scheme != std::string::npos) {
    std::string name = rest.substr(0, scheme);
    for (char& c : name) c = static_cast<char>(g_ascii_tolower(c));
    if (name != "http" && name != "https") return false;
    rest = rest.substr(scheme + 3);
  }
  rest = rest.substr(0, rest.find_first_of("/?#"));
  size_t at = rest.rfind('@');
  if (at != std::string::npos) {
    std::string info = rest.substr(0, at);
    rest = rest.substr(at + 1);
    size_t colon = info.find(':');
    user = PercentDecoded(info.substr(0, colon));
    if (colon != std::string::npos) password = PercentDecoded(info.substr(colon + 1));
  }
  std::string portText;
  if (!rest.empty() && rest[0] == '[') {
    size_t close = rest.find(']');
    if (close == std::string::npos) return false;
    host = rest.substr(1, close - 1);
    std::string after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return false;
      portText = after.substr(1);
    }
  } else {
    size_t colon = rest.rfind(':');
    host = rest.substr(0, colon);
    if (colon != std::string::npos) portText = rest.substr(colon + 1);
  }
  bool ok = !host.empty() && host.find_first_of(" \t@") == std::string::npos;
  if (ok && !portText.empty()) ok = ParsePort(portText, port);
  if (!ok) {
    host.clear();
    user.clear();
    password.clear();
    port = 0;
  }
  return ok;
}

bool GetSystemHTTPProxy(std::string& host, int& port, std::string& user, std::string& password) {
  user.clear();
  password.clear();
  std::string url;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY"}) {
    const char* value = getenv(name);
    if (value && *value) {
      url = value;
      break;
    }
  }
  if (url.empty()) url = ResolverProxy();
  if (url.empty()) return false;

  std::string foundHost, urlUser, urlPassword;
  int foundPort = 0;
  if (!ParseProxyURL(url, foundHost, foundPort, urlUser, urlPassword) || foundPort == 0) return false;
  host = foundHost;
  port = foundPort;
  if (!urlUser.empty()) {
    user = urlUser;
    password = urlPassword;
    return true;
  }

  std::shared_ptr<ProxySecretStore> store;
  {
    std::lock_guard<std::mutex> lock(g_storeLock);
    store = Store();
  }
  ProxySecretStore::Result result = ProxySecretStore::Result::kNotFound;
  std::string error, storedUser, storedPassword;
  if (store) result = store->FindNetworkPassword(host, port, storedUser, storedPassword, error);
  if (result == ProxySecretStore::Result::kFound) {
    user = storedUser;
    password = storedPassword;
  } else if (result == ProxySecretStore::Result::kNotFound) {
    SKLog("No username/password for proxy %s:%d", host.c_str(), port);
  } else {
    SKLog("Unexpected error from SecKeychainFindInternetPassword: %s", error.c_str());
  }
  // The proxy is usable without credentials.
  return true;
}

}  // namespace AppUtils
