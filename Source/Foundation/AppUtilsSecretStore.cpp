// Proxy passwords from the desktop's secret store (the Secret Service, through
// libsecret), looked up as network passwords by server and port.
#include <libsecret/secret.h>

#include "Foundation/AppUtils.h"

namespace {

class SecretServiceProxyStore : public ProxySecretStore {
 public:
  Result FindNetworkPassword(const std::string& server, int port, std::string& user, std::string& password,
                             std::string& error) override {
    GError* gerror = nullptr;
    GList* items = secret_password_search_sync(
        SECRET_SCHEMA_COMPAT_NETWORK,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr, &gerror,
        "server", server.c_str(), "port", port, nullptr);
    if (gerror) {
      // No session bus or no secret service: nothing is stored, which is not an error.
      const bool unreachable = gerror->domain == G_IO_ERROR || gerror->domain == G_DBUS_ERROR;
      if (!unreachable) error = gerror->message ? gerror->message : "secret service error";
      g_error_free(gerror);
      return unreachable ? Result::kNotFound : Result::kError;
    }
    Result result = Result::kNotFound;
    for (GList* l = items; l && result == Result::kNotFound; l = l->next) {
      SecretRetrievable* item = SECRET_RETRIEVABLE(l->data);
      SecretValue* value = secret_retrievable_retrieve_secret_sync(item, nullptr, nullptr);
      if (!value) continue;
      const gchar* text = secret_value_get_text(value);
      if (text) {
        GHashTable* attributes = secret_retrievable_get_attributes(item);
        const char* name = attributes ? static_cast<const char*>(g_hash_table_lookup(attributes, "user")) : nullptr;
        user = name ? name : "";
        password = text;
        result = Result::kFound;
        if (attributes) g_hash_table_unref(attributes);
      }
      secret_value_unref(value);
    }
    g_list_free_full(items, g_object_unref);
    return result;
  }
};

}  // namespace

std::shared_ptr<ProxySecretStore> MakeSecretServiceProxyStore() { return std::make_shared<SecretServiceProxyStore>(); }
