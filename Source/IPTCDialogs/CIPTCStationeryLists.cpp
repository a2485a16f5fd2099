#include "IPTCDialogs/CIPTCStationeryLists.h"

#include <array>
#include <unordered_map>
#include <vector>

#include "Settings/CPreferences.h"
#include "Settings/PreferencesGeneral.h"
#include "Variables/Autocomplete.h"

namespace {

struct Category {
  const char* key;
  const char* militaryKey;  // "" when the category has no twin
  const char* name;
  const char* militaryName;
};

// The first 61 rows form the normal key table, their twins (in the same order) the
// military one; the keywords row belongs to neither.
constexpr Category kCategories[] = {
    {"CAT_CITIES", "CAT_CITIES_MIL", "Cities", "Bases/Locales"},
    {"CAT_LOCATIONS", "CAT_LOCATIONS_MIL", "Locations", "Locations"},
    {"CAT_STATES", "CAT_STATES_MIL", "States/Provinces", "States"},
    {"CAT_COUNTRIES", "CAT_COUNTRIES_MIL", "Countries", "Countries/Areas"},
    {"CAT_OBJECT_NAME", "CAT_OBJECT_NAME_MIL", "Object Names", "VIRINs"},
    {"CAT_CATEGORIES", "CAT_CATEGORIES_MIL", "Categories", "Services Shown"},
    {"CAT_SUPP_CAT1", "CAT_SUPP_CAT1_MIL", "Supp. 1 Categories", "Classifications"},
    {"CAT_SUPP_CAT2", "CAT_SUPP_CAT2_MIL", "Supp. 2 Categories", "Classification Authorizations"},
    {"CAT_SUPP_CAT3", "CAT_SUPP_CAT3_MIL", "Supp. 3 Categories", "Emails/Phones"},
    {"CAT_EDIT_STATUSES", "", "Edit Status", ""},
    {"CAT_PHOTOGRAPHERS", "CAT_PHOTOGRAPHERS_MIL", "Photographers", "PH Rank/Names"},
    {"CAT_TITLES", "CAT_TITLES_MIL", "Titles", "PH Home Units"},
    {"CAT_CREDITS", "CAT_CREDITS_MIL", "Credits", "PH TDY Units"},
    {"CAT_SOURCES", "CAT_SOURCES_MIL", "Sources", "Image Sources"},
    {"CAT_CAPTIONS", "CAT_CAPTIONS_MIL", "Captions", "Captions"},
    {"CAT_CAPTION_WRITERS", "CAT_CAPTION_WRITERS_MIL", "Caption Writers", "Caption Editors"},
    {"CAT_HEADLINES", "CAT_HEADLINES_MIL", "Headlines", "Operations/Exercise Names"},
    {"CAT_SPECIAL_INSTRUCTIONS", "CAT_SPECIAL_INSTRUCTIONS_MIL", "Special Instructions", "Public Release Instructions"},
    {"CAT_TRANSMISSION_REFERENCES", "CAT_TRANSMISSION_REFERENCES_MIL", "Transmission References", "Commands shown"},
    {"CAT_COPYRIGHTS", "", "Copyrights", ""},
    {"CAT_COPYRIGHT_URLS", "", "Copyright URLs", ""},
    {"CAT_IPTC_SCENES", "", "IPTC Scenes", ""},
    {"CAT_IPTC_SUBJECT_CODES", "", "IPTC Subject Codes", ""},
    {"CAT_INTELLECTUAL_GENRES", "", "Intellectual Genres", ""},
    {"CAT_RIGHTS_USAGE_TERMS", "", "Rights Usage Terms", ""},
    {"CAT_CONTACT_ADDRESSES", "", "Contact Addresses", ""},
    {"CAT_CONTACT_CITIES", "", "Contact Cities", ""},
    {"CAT_CONTACT_STATES", "", "Contact States", ""},
    {"CAT_CONTACT_ZIPS", "", "Contact Zips", ""},
    {"CAT_CONTACT_COUNTRIES", "", "Contact Countries", ""},
    {"CAT_CONTACT_EMAILS", "", "Contact Emails", ""},
    {"CAT_CONTACT_PHONES", "", "Contact Phones", ""},
    {"CAT_CONTACT_WEB_URLS", "", "Contact Web URLs", ""},
    {"CAT_PERSONS_SHOWN", "", "Persons Shown", ""},
    {"CAT_FEATURED_ORG_NAME", "", "Featured Organization Names", ""},
    {"CAT_FEATURED_ORG_CODE", "", "Featured Organization Codes", ""},
    {"CAT_EVENT", "", "Events", ""},
    {"CAT_ADDITIONAL_MODEL_INFO", "", "Additional Model Information", ""},
    {"CAT_MODEL_RELEASE_IDS", "", "Model Release Identifiers", ""},
    {"CAT_IMAGE_CREATORS_NAMES", "", "Image Creator Names", ""},
    {"CAT_IMAGE_CREATORS_IDS", "", "Image Creator Identifiers", ""},
    {"CAT_COPYRIGHT_OWNERS_NAMES", "", "Copyright Owner Names", ""},
    {"CAT_COPYRIGHT_OWNERS_IDS", "", "Copyright Owner Identifiers", ""},
    {"CAT_PROPERTY_RELEASE_IDS", "", "Property Release Identifiers", ""},
    {"CAT_IMAGE_SUPPLIER_NAMES", "", "Image Supplier Names", ""},
    {"CAT_IMAGE_SUPPLIER_IDS", "", "Image Supplier Identifiers", ""},
    {"CAT_SUPPLIER_IMAGE_IDS", "", "Supplier's Image Identifiers", ""},
    {"CAT_IMAGE_REGISTRY_ORG_IDS", "", "Image Registry Organization Identifiers", ""},
    {"CAT_IMAGE_REGISTRY_IMG_IDS", "", "Image Registry Image Identifiers", ""},
    {"CAT_SUBLOCATION", "", "Sublocations", ""},
    {"CAT_COUNTRY_CODES", "", "Country Codes", ""},
    {"CAT_WORLD_REGIONS", "", "World Regions", ""},
    {"CAT_ART_OBJ_TITLES", "", "Art or Object Titles", ""},
    {"CAT_ART_OBJ_DATES", "", "Art or Object Creation Dates", ""},
    {"CAT_ART_OBJ_CREATORS", "", "Art or Object Creators", ""},
    {"CAT_ART_OBJ_SOURCES", "", "Art or Object Sources", ""},
    {"CAT_ART_OBJ_INV_IDS", "", "Art or Object Inventory IDs", ""},
    {"CAT_ART_OBJ_COPYRIGHTS", "", "Art or Object Copyrights", ""},
    {"CAT_GETTY_ROUTING_DESTINATIONS", "", "Getty: Routing Destination Regions", ""},
    {"CAT_GETTY_ROUTING_CUSTOMERS", "", "Getty: Routing Destination Customers", ""},
    {"CAT_GETTY_ROUTING_EXCLUSIONS", "", "Getty: Routing Exclusion Regions", ""},
    {"CAT_KEYWORDS", "CAT_KEYWORDS_MIL", "Keywords", "Keywords"},
};
constexpr size_t kCategoryCount = sizeof kCategories / sizeof kCategories[0];
constexpr int kNormalTableSize = 61;
static_assert(kCategoryCount == 62);

// Read from their "_MIL" twin in normal mode when their own key gives nothing.
constexpr const char* kTwinFallbacks[] = {
    "CAT_CITIES",        "CAT_LOCATIONS",  "CAT_STATES",    "CAT_COUNTRIES", "CAT_OBJECT_NAME", "CAT_CATEGORIES",
    "CAT_SUPP_CAT1",     "CAT_SUPP_CAT2",  "CAT_SUPP_CAT3", "CAT_KEYWORDS",  "CAT_PHOTOGRAPHERS", "CAT_TITLES",
    "CAT_CREDITS",       "CAT_SOURCES",    "CAT_CAPTIONS",  "CAT_CAPTION_WRITERS",
};

constexpr const char* kDefaultCountryCodes =
    "ABW AFG AGO AIA ALA ALB AND ANT ARE ARG ARM ASM ATA ATF ATG AUS AUT AZE BDI BEL BEN BFA BGD BGR BHR BHS BIH BLR "
    "BLZ BMU BOL BRA BRB BRN BTN BVT BWA CAF CAN CCK CHE CHL CHN CIV CMR COD COG COK COL COM CPV CRI CUB CXR CYM CYP "
    "CZE DEU DJI DMA DNK DOM DZA ECU EGY ERI ESH ESP EST ETH FIN FJI FLK FRA FRO FSM FXX GAB GBR GEO GHA GIB GIN GLP "
    "GMB GNB GNQ GRC GRD GRL GTM GUF GUM GUY GZA HKG HMD HND HRV HTI HUN IDN IND IOT IRL IRN IRQ ISL ISR ITA JAM JOR "
    "JPN JRO KAZ KEN KGZ KHM KIR KNA KOR KWT LAO LBN LBR LBY LCA LIE LKA LSO LTU LUX LVA MAC MAR MCO MDA MDG MDV MEX "
    "MHL MKD MLI MLT MMR MNG MNP MOZ MRT MSR MTQ MUS MWI MYS MYT NAM NCL NER NFK NGA NIC NIU NLD NOR NPL NRU NZL OMN "
    "PAK PAN PCN PER PHL PLW PNG POL PRI PRK PRT PRY PSE PYF QAT REU ROM ROU RSA RUS RWA SAU SCG SDN SEN SGS SGP SHN "
    "SJM SLB SLE SLV SMR SOM SPM SRB STP SUR SVK SVN SWE SWZ SYC SYR TCA TCD TGO THA TJK TKL TKM TLS TMP TON TTO TUN "
    "TUR TUV TWN TZA UAE UGA UKR UMI URY USA UZB VAT VCT VEN VGB VIR VNM VUT WLF WSM XEN XEU XIF XNI XSC XSE XSP XUN "
    "XWA YEM YUG ZAF ZAR ZMB ZWE";

bool MilitaryMode() { return GetGeneralSettings().militaryMode; }

// Every one of the 81 keys to its category's row.
const std::unordered_map<std::string, size_t>& KeyIndex() {
  static const std::unordered_map<std::string, size_t> index = [] {
    std::unordered_map<std::string, size_t> map;
    for (size_t i = 0; i < kCategoryCount; ++i) {
      map.emplace(kCategories[i].key, i);
      if (*kCategories[i].militaryKey) map.emplace(kCategories[i].militaryKey, i);
    }
    return map;
  }();
  return index;
}

int FindCategory(const std::string& key) {
  const auto& index = KeyIndex();
  const auto it = index.find(key);
  return it == index.end() ? -1 : static_cast<int>(it->second);
}

// The keys the current mode reads, writes and transfers, in table order.
std::vector<std::pair<size_t, const char*>> StoredKeys(bool military) {
  std::vector<std::pair<size_t, const char*>> keys;
  for (size_t i = 0; i < kCategoryCount; ++i) {
    if (!military)
      keys.emplace_back(i, kCategories[i].key);
    else if (*kCategories[i].militaryKey)
      keys.emplace_back(i, kCategories[i].militaryKey);
  }
  return keys;
}

void ReadKey(CPreferences* preferences, const char* key, IPTCPickList& list) {
  std::vector<std::string> values;
  if (!preferences->GetStringArray(key, values)) return;
  for (std::string& value : values) list.insert(std::move(value));
}

void WriteKey(CPreferences* preferences, const char* key, const IPTCPickList& list) {
  preferences->SetStringArray(key, std::vector<std::string>(list.begin(), list.end()));
}

CIPTCStationeryLists* gInstance = nullptr;
std::array<IPTCPickList, kCategoryCount> gLists;

}  // namespace

CIPTCStationeryLists::CIPTCStationeryLists() {
  gInstance = this;
  Load(CPreferences::GetPreferences());
}

CIPTCStationeryLists::~CIPTCStationeryLists() {
  Save(CPreferences::GetPreferences());
  gInstance = nullptr;
  for (IPTCPickList& list : gLists) list.clear();
}

void CIPTCStationeryLists::Load(CPreferences* preferences) {
  for (IPTCPickList& list : gLists) list.clear();
  if (MilitaryMode()) {
    for (const auto& [row, key] : StoredKeys(true)) ReadKey(preferences, key, gLists[row]);
  } else {
    for (const auto& [row, key] : StoredKeys(false)) ReadKey(preferences, key, gLists[row]);
    for (const char* key : kTwinFallbacks) {
      const int row = FindCategory(key);
      if (gLists[row].empty()) ReadKey(preferences, kCategories[row].militaryKey, gLists[row]);
    }
  }
  IPTCPickList& codes = gLists[FindCategory("CAT_COUNTRY_CODES")];
  if (codes.empty()) {
    const std::string all = kDefaultCountryCodes;
    for (size_t i = 0; i + 3 <= all.size(); i += 4) codes.insert(all.substr(i, 3));
  }
}

void CIPTCStationeryLists::Save(CPreferences* preferences) {
  for (const auto& [row, key] : StoredKeys(MilitaryMode())) WriteKey(preferences, key, gLists[row]);
}

void CIPTCStationeryLists::InitializeIPTCStationeryLists() {
  if (!gInstance) new CIPTCStationeryLists();
}

void CIPTCStationeryLists::SaveAndRelease() { delete gInstance; }

bool CIPTCStationeryLists::Exists() { return gInstance != nullptr; }

IPTCPickList* CIPTCStationeryLists::GetList(const std::string& key) {
  if (!gInstance) return nullptr;
  const int row = FindCategory(key);
  return row < 0 ? nullptr : &gLists[row];
}

int CIPTCStationeryLists::GetCategoryCount() {
  if (!MilitaryMode()) return kNormalTableSize;
  int count = 0;
  for (int i = 0; i < kNormalTableSize; ++i)
    if (*kCategories[i].militaryKey) ++count;
  return count;
}

std::string CIPTCStationeryLists::GetCategoryKey(int index) {
  if (index < 0) return std::string();
  if (!MilitaryMode()) return index < kNormalTableSize ? kCategories[index].key : std::string();
  for (int i = 0; i < kNormalTableSize; ++i) {
    if (!*kCategories[i].militaryKey) continue;
    if (index-- == 0) return kCategories[i].militaryKey;
  }
  return std::string();
}

const std::string& CIPTCStationeryLists::GetCategoryDisplayName(const std::string& key) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const Category& c : kCategories) all.emplace_back(c.name);
    return all;
  }();
  static const std::vector<std::string> militaryNames = [] {
    std::vector<std::string> all;
    for (const Category& c : kCategories) all.emplace_back(c.militaryName);
    return all;
  }();
  static const std::string none;
  const int row = FindCategory(key);
  if (row < 0) return none;
  return key == kCategories[row].key ? names[row] : militaryNames[row];
}

void CIPTCStationeryLists::AddToList(const std::string& value, const std::string& key) {
  IPTCPickList* list = GetList(key);
  if (list && list->find(value) == list->end()) list->insert(value);
}

void CIPTCStationeryLists::RemoveFromList(const std::string& value, const std::string& key) {
  if (IPTCPickList* list = GetList(key)) list->erase(value);
}

void CIPTCStationeryLists::ClearList(const std::string& key) {
  IPTCPickList* list = GetList(key);
  if (!list) return;
  list->clear();
  AutocompleteSettingsDialog::RebuildWordList();
}

void CIPTCStationeryLists::TransferPreferences(CPreferences* source, CPreferences* destination) {
  if (!source || !destination) return;
  for (const auto& entry : StoredKeys(MilitaryMode())) {
    IPTCPickList list;
    ReadKey(source, entry.second, list);
    WriteKey(destination, entry.second, list);
  }
}

void CIPTCStationeryLists::AppendAllEntries(std::vector<std::string>& entries) {
  if (!gInstance) return;
  const int count = GetCategoryCount();
  for (int i = 0; i < count; ++i) {
    const IPTCPickList* list = GetList(GetCategoryKey(i));
    if (list) entries.insert(entries.end(), list->begin(), list->end());
  }
}
