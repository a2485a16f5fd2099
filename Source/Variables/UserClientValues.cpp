/*
 * Holds the job, user and client texts behind the variable codes and answers lookups by code. One
 * index ties everything together: the code table, the member list and the preference strings are
 * all walked by it. Values travel from the preferences into a local object and from there into a
 * global copy guarded by a mutex, which the lookups read. A change in the preferences therefore
 * shows in expanded text only after the global copy is set again.
 */
#include "Variables/UserClientValues.h"

#include <mutex>

#include "Settings/CPreferences.h"
#include "Settings/PreferencesUserClient.h"

namespace {

// Compares the counts only. The order of the strings, the code table and the list in Member must
// be kept in step by hand, or a code yields another field's text.
static_assert(kUserClientJobValueCount == kUserClientStringCount);

// Alias and long name of each member, in member order.
struct CodeNames {
  const char* alias;
  const char* name;
};

const CodeNames kCodes[kUserClientJobValueCount] = {
    {"job", "jobname"},         {"urna", "username"},          {"urco", "usercompany"},
    {"ura1", "useraddress"},    {"ura2", "useraddress2"},      {"urcy", "usercity"},
    {"urst", "userstate"},      {"urzp", "userzip"},           {"urcn", "usercountry"},
    {"urph", "userphone"},      {"urmb", "usermobile"},        {"urwb", "userweb"},
    {"urem", "useremail"},      {"urc1", "usercustom1"},       {"urc2", "usercustom2"},
    {"urc3", "usercustom3"},    {"clna", "clientname"},        {"clco", "clientcompany"},
    {"cla1", "clientaddress"},  {"cla2", "clientaddress2"},    {"clcy", "clientcity"},
    {"clst", "clientstate"},    {"clzp", "clientzip"},         {"clcn", "clientcountry"},
    {"clph", "clientphone"},    {"clmb", "clientmobile"},      {"clwb", "clientweb"},
    {"clem", "clientemail"},    {"clc1", "clientcustom1"},     {"clc2", "clientcustom2"},
    {"clc3", "clientcustom3"},
};

std::mutex& GlobalLock() {
  static std::mutex lock;
  return lock;
}

// Built at first use with empty texts. Callers take GlobalLock before touching the reference.
UserClientJobValues& GlobalValues() {
  static UserClientJobValues values;
  return values;
}

}  // namespace

std::string* UserClientJobValues::Member(int index) {
  return const_cast<std::string*>(static_cast<const UserClientJobValues*>(this)->Member(index));
}

// The pointers lead into this object and are valid only as long as it lives. An index out of range
// gives null, which the loops here avoid by stopping at kUserClientJobValueCount.
const std::string* UserClientJobValues::Member(int index) const {
  const std::string* members[kUserClientJobValueCount] = {
      &m_jobName,       &m_userName,       &m_userCompanyName,   &m_userAddress,    &m_userAddress2,
      &m_userCity,      &m_userState,      &m_userZip,           &m_userCountry,    &m_userPhone,
      &m_userMobile,    &m_userWeb,        &m_userEmail,         &m_user1,          &m_user2,
      &m_user3,         &m_clientName,     &m_clientCompanyName, &m_clientAddress,  &m_clientAddress2,
      &m_clientCity,    &m_clientState,    &m_clientZip,         &m_clientCountry,  &m_clientPhone,
      &m_clientMobile,  &m_clientWeb,      &m_clientEmail,       &m_client1,        &m_client2,
      &m_client3,
  };
  return index >= 0 && index < kUserClientJobValueCount ? members[index] : nullptr;
}

bool UserClientJobValues::operator==(const UserClientJobValues& other) const {
  for (int i = 0; i < kUserClientJobValueCount; ++i)
    if (*Member(i) != *other.Member(i)) return false;
  return true;
}

void UserClientJobValues::LoadFromPreferences() {
  CPreferences::GetPreferences();
  const auto& strings = GetUserClientStrings();
  for (int i = 0; i < kUserClientJobValueCount; ++i) *Member(i) = strings[i];
}

// Fills the preference strings only; the global copy that MatchUserClientCode reads stays as it
// was.
void UserClientJobValues::SaveToPreferences() const {
  auto& strings = GetUserClientStrings();
  for (int i = 0; i < kUserClientJobValueCount; ++i) strings[i] = *Member(i);
}

void SetGlobalUserClientJobValues(const UserClientJobValues& values) {
  std::lock_guard<std::mutex> hold(GlobalLock());
  GlobalValues() = values;
}

UserClientJobValues GetGlobalUserClientJobValues() {
  std::lock_guard<std::mutex> hold(GlobalLock());
  return GlobalValues();
}

// Loads into a local object first, so the lock is held just for the copy and a reader on another
// thread sees either the old set or the new one, not a mixture.
void UpdateUserClientJobVariables() {
  UserClientJobValues values;
  values.LoadFromPreferences();
  SetGlobalUserClientJobValues(values);
}

// The comparison is exact, so the caller must pass the code in lower case. Both "urzp" and
// "userzip" stop at index 7, which Member maps to m_userZip. An unknown code leaves the value
// untouched, while a known code with an empty text still returns true.
bool MatchUserClientCode(const std::string& lowerCode, std::string& value) {
  // "jobn" is a further alias of the job name.
  int index = -1;
  if (lowerCode == "jobn") index = 0;
  for (int i = 0; index < 0 && i < kUserClientJobValueCount; ++i)
    if (lowerCode == kCodes[i].alias || lowerCode == kCodes[i].name) index = i;
  if (index < 0) return false;
  // The table search needs no lock because the table is constant; only the copy of the text does.
  std::lock_guard<std::mutex> hold(GlobalLock());
  value = *GlobalValues().Member(index);
  return true;
}
