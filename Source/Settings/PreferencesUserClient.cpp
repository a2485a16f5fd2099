#include "Settings/PreferencesUserClient.h"

#include "Foundation/AppUtilsCommon.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"

namespace {

const char* const kKeys[kUserClientStringCount] = {
    "JobNameString",       "UserNameString",          "UserCompanyNameString", "UserAddressString",
    "UserAddress2String",  "UserCityString",          "UserStateString",       "UserZipString",
    "UserCountryString",   "UserPhoneString",         "UserMobileString",      "UserWebString",
    "UserEmailString",     "User1String",             "User2String",           "User3String",
    "ClientNameString",    "ClientCompanyNameString", "ClientAddressString",   "ClientAddress2String",
    "ClientCityString",    "ClientStateString",       "ClientZipString",       "ClientCountryString",
    "ClientPhoneString",   "ClientMobileString",      "ClientWebString",       "ClientEmailString",
    "Client1String",       "Client2String",           "Client3String",
};

}  // namespace

const char* GetUserClientKey(int index) {
  return index >= 0 && index < kUserClientStringCount ? kKeys[index] : "";
}

std::array<std::string, kUserClientStringCount>& GetUserClientStrings() {
  return SettingsStore::Current().userClientStrings;
}

void LoadUserClientPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  auto& strings = GetUserClientStrings();
  for (int i = 0; i < kUserClientStringCount; ++i) strings[i] = p->GetString(kKeys[i], "");
}

void SaveUserClientPreferences(CPreferences* p) {
  if (AppUtils::IsApplicationTerminated() || !p) return;
  const auto& strings = GetUserClientStrings();
  for (int i = 0; i < kUserClientStringCount; ++i) p->SetString(kKeys[i], strings[i]);
}
