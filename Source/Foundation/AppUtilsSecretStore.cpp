// Proxy passwords from the desktop's secret store (the Secret Service, through
// libsecret), looked up as network passwords by server and port, never waited on
// without bound (Foundation/DesktopKeyring.h).
#include <string>

#include "Foundation/AppUtils.h"
#include "Foundation/DesktopKeyring.h"

namespace {

class SecretServiceProxyStore : public ProxySecretStore {
 public:
  Result FindNetworkPassword(const std::string& server, int port, std::string& user, std::string& password,
                             std::string& error) override {
    std::vector<DesktopKeyring::Item> items;
    std::string why;
    const DesktopKeyring::Answer answer = DesktopKeyring::Search(
        SECRET_SCHEMA_COMPAT_NETWORK, {{"server", server}, {"port", std::to_string(port)}}, true, items, why);
    // No session bus or no secret service: nothing is stored, which is not an error.
    if (answer == DesktopKeyring::Answer::kNoService) return Result::kNotFound;
    if (answer != DesktopKeyring::Answer::kDone) {
      error = why.empty() ? "secret service error" : why;
      return Result::kError;
    }
    if (items.empty()) return Result::kNotFound;
    auto name = items.front().attributes.find("user");
    user = name != items.front().attributes.end() ? name->second : "";
    password = items.front().secret;
    return Result::kFound;
  }
};

}  // namespace

std::shared_ptr<ProxySecretStore> MakeSecretServiceProxyStore() { return std::make_shared<SecretServiceProxyStore>(); }
