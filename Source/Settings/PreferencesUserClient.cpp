/*
 * Maps 31 preference keys to the 31 elements of one string array, so the texts can be handled by
 * index as well as by key. The row order is the link between the two: row i names the key of
 * element i, and both GetUserClientKey and GetUserClientStrings depend on it. Loading and saving
 * pass the table built from these rows to the generic settings code, which works on the group in
 * the current store.
 */
#include "Settings/PreferencesUserClient.h"

#include <iterator>

#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Settings/SettingsTables.h"

namespace {

using UserClient = UserClientSettings;
// A C++ member pointer can name the whole array but not one element of it, so each row takes the
// address of a SettingElement instance made for its index.
template <size_t Index>
constexpr auto kText = &SettingElement<UserClient, &UserClient::strings, Index>;

// In key order. A settings archive carries the texts through the group's transfer,
// which copies every row.
constexpr SettingRow<UserClient> kUserClientRows[] = {
    {"JobNameString", SettingKind::String, "", kText<0>, kSettingTransferred},
    {"UserNameString", SettingKind::String, "", kText<1>, kSettingTransferred},
    {"UserCompanyNameString", SettingKind::String, "", kText<2>, kSettingTransferred},
    {"UserAddressString", SettingKind::String, "", kText<3>, kSettingTransferred},
    {"UserAddress2String", SettingKind::String, "", kText<4>, kSettingTransferred},
    {"UserCityString", SettingKind::String, "", kText<5>, kSettingTransferred},
    {"UserStateString", SettingKind::String, "", kText<6>, kSettingTransferred},
    {"UserZipString", SettingKind::String, "", kText<7>, kSettingTransferred},
    {"UserCountryString", SettingKind::String, "", kText<8>, kSettingTransferred},
    {"UserPhoneString", SettingKind::String, "", kText<9>, kSettingTransferred},
    {"UserMobileString", SettingKind::String, "", kText<10>, kSettingTransferred},
    {"UserWebString", SettingKind::String, "", kText<11>, kSettingTransferred},
    {"UserEmailString", SettingKind::String, "", kText<12>, kSettingTransferred},
    {"User1String", SettingKind::String, "", kText<13>, kSettingTransferred},
    {"User2String", SettingKind::String, "", kText<14>, kSettingTransferred},
    {"User3String", SettingKind::String, "", kText<15>, kSettingTransferred},
    {"ClientNameString", SettingKind::String, "", kText<16>, kSettingTransferred},
    {"ClientCompanyNameString", SettingKind::String, "", kText<17>, kSettingTransferred},
    {"ClientAddressString", SettingKind::String, "", kText<18>, kSettingTransferred},
    {"ClientAddress2String", SettingKind::String, "", kText<19>, kSettingTransferred},
    {"ClientCityString", SettingKind::String, "", kText<20>, kSettingTransferred},
    {"ClientStateString", SettingKind::String, "", kText<21>, kSettingTransferred},
    {"ClientZipString", SettingKind::String, "", kText<22>, kSettingTransferred},
    {"ClientCountryString", SettingKind::String, "", kText<23>, kSettingTransferred},
    {"ClientPhoneString", SettingKind::String, "", kText<24>, kSettingTransferred},
    {"ClientMobileString", SettingKind::String, "", kText<25>, kSettingTransferred},
    {"ClientWebString", SettingKind::String, "", kText<26>, kSettingTransferred},
    {"ClientEmailString", SettingKind::String, "", kText<27>, kSettingTransferred},
    {"Client1String", SettingKind::String, "", kText<28>, kSettingTransferred},
    {"Client2String", SettingKind::String, "", kText<29>, kSettingTransferred},
    {"Client3String", SettingKind::String, "", kText<30>, kSettingTransferred},
};
// The row array takes its size from its initializer, so a forgotten row would compile unnoticed
// without this. It also backs the bound in GetUserClientKey. It checks the number alone: two
// swapped indexes would pass.
static_assert(std::size(kUserClientRows) == kUserClientStringCount);

// Loading and saving follow the key and element given in each row, so a text moved to another
// index needs its row changed along with the code that uses the index.
constexpr SettingsTable kUserClientTable =
    MakeSettingsTable<UserClient, &SettingsStore::userClient, kUserClientRows>("user/client");

}  // namespace

const SettingsTable& UserClientSettingsTable() { return kUserClientTable; }

// Index 0 gives "JobNameString", 16 gives "ClientNameString"; -1 and 31 give an empty string
// instead of reading outside the rows.
const char* GetUserClientKey(int index) {
  return index >= 0 && index < kUserClientStringCount ? kUserClientRows[index].key : "";
}

// The live array, not a copy. Element 0 is the job, 1 to 15 the user and 16 to 30 the client,
// matching the indexes of GetUserClientKey.
std::array<std::string, kUserClientStringCount>& GetUserClientStrings() {
  return SettingsStore::Current().userClient.strings;
}

// A load fills the array in the store and a save writes it back; changes made through
// GetUserClientStrings reach `p` only with the save.
void LoadUserClientPreferences(CPreferences* p) { LoadSettingsTable(kUserClientTable, p); }
void SaveUserClientPreferences(CPreferences* p) { SaveSettingsTable(kUserClientTable, p); }
