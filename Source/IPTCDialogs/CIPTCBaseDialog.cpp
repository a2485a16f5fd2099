/*
 * Moves IPTC values between a record and the dialog's controls, in both directions. A table row
 * per field names its item, its pick lists and its edit; loops over that table handle the plain
 * edits, while combos, tables and structures, whose rows have no edit, are handled by explicit
 * code. OnInitDialog comes first, as it gives the tables their columns and the combos their items.
 * SetFieldsFromRecord and GetFieldsIntoRecord mirror each other, the creation date has its own
 * pair, and ApplyStationeryRecord makes a round trip through a temporary record using the first
 * two.
 */
#include "IPTCDialogs/CIPTCBaseDialog.h"

#include <algorithm>
#include <boost/date_time/gregorian_calendar.hpp>
#include <boost/date_time/year_month_day.hpp>
#include <cctype>

#include "IPTCDialogs/IPTCFieldExchange.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCStationery.h"
#include "Metadata/IPTCVocabulary.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/SettingsStore.h"

namespace {

using K = IPTCFieldValueKind;
using P = IPTCPopupKind;
using D = CIPTCBaseDialog;

// The values are filled into IPTCDialogFieldRow by position. The number is more than a label: 23,
// 24, 46, 47, 53, 56, 57, 58 and 64 are tested by value in the code below, so a renumbered row
// would lose its special handling. Rows 8 to 10 share one item and differ by occurrence, 1 to 3. A
// null edit takes the row out of the edit loops, and an empty pick list, as in row 42, means no
// autocomplete and no menu.
const std::vector<IPTCDialogFieldRow> kFieldTable = {
    {1, "City", K::Text, 0x025A, 0, "CAT_CITIES", "CAT_CITIES_MIL", P::Single, false, &D::m_cityEdit},
    {2, "Location", K::Text, 0x025C, 0, "CAT_LOCATIONS", "CAT_LOCATIONS_MIL", P::Single, false, &D::m_locationEdit},
    {3, "State/Province", K::Text, 0x025F, 0, "CAT_STATES", "CAT_STATES_MIL", P::Single, false, &D::m_stateEdit},
    {4, "Country", K::Text, 0x0265, 0, "CAT_COUNTRIES", "CAT_COUNTRIES_MIL", P::Single, false, &D::m_countryEdit},
    {5, "ISO Country Code", K::Text, 0x0264, 0, "CAT_COUNTRY_CODES", "CAT_COUNTRY_CODES", P::Single, false,
     &D::m_countryCodeEdit},
    {6, "Title/Object Name", K::Text, 0x0205, 0, "CAT_OBJECT_NAME", "CAT_OBJECT_NAME_MIL", P::Single, false,
     &D::m_objectNameEdit},
    {7, "Category", K::Text, 0x020F, 0, "CAT_CATEGORIES", "CAT_CATEGORIES_MIL", P::Single, false,
     &D::m_categoryEdit},
    {8, "Supp Cat 1", K::Text, 0x0214, 1, "CAT_SUPP_CAT1", "CAT_SUPP_CAT1_MIL", P::Single, false,
     &D::m_suppCat1Edit},
    {9, "Supp Cat 2", K::Text, 0x0214, 2, "CAT_SUPP_CAT2", "CAT_SUPP_CAT2_MIL", P::Single, false,
     &D::m_suppCat2Edit},
    {10, "Supp Cat 3", K::Text, 0x0214, 3, "CAT_SUPP_CAT3", "CAT_SUPP_CAT3_MIL", P::Single, false,
     &D::m_suppCat3Edit},
    {11, "Keywords", K::List, 0x0219, 0, "CAT_KEYWORDS", "CAT_KEYWORDS_MIL", P::Separated, false,
     &D::m_keywordsEdit},
    {12, "Creator/Photographer", K::Text, 0x0250, 0, "CAT_PHOTOGRAPHERS", "CAT_PHOTOGRAPHERS_MIL", P::Single, false,
     &D::m_photographerEdit},
    {13, "Creator's Job Title", K::Text, 0x0255, 0, "CAT_TITLES", "CAT_TITLES_MIL", P::Single, false,
     &D::m_titleEdit},
    {14, "Credit", K::Text, 0x026E, 0, "CAT_CREDITS", "CAT_CREDITS_MIL", P::Single, false, &D::m_creditEdit},
    {15, "Source", K::Text, 0x0273, 0, "CAT_SOURCES", "CAT_SOURCES_MIL", P::Single, false, &D::m_sourceEdit},
    {16, "Description/Caption", K::Text, 0x0278, 0, "CAT_CAPTIONS", "CAT_CAPTIONS_MIL", P::Cursor, false,
     &D::m_captionEdit},
    {17, "Description Writers", K::List, 0x027A, 0, "CAT_CAPTION_WRITERS", "CAT_CAPTION_WRITERS_MIL", P::Separated,
     false, &D::m_captionWritersEdit},
    {18, "Headline", K::Text, 0x0269, 0, "CAT_HEADLINES", "CAT_HEADLINES_MIL", P::Single, false, &D::m_headlineEdit},
    {19, "Special Instructions", K::Text, 0x0228, 0, "CAT_SPECIAL_INSTRUCTIONS", "CAT_SPECIAL_INSTRUCTIONS_MIL",
     P::Single, false, &D::m_specialInstructionsEdit},
    {20, "Job ID/Trans Ref", K::Text, 0x0267, 0, "CAT_TRANSMISSION_REFERENCES", "CAT_TRANSMISSION_REFERENCES_MIL",
     P::Single, false, &D::m_transmissionReferenceEdit},
    {21, "Edit Status", K::Text, 0x0207, 0, "CAT_EDIT_STATUSES", "CAT_EDIT_STATUSES", P::Single, true,
     &D::m_editStatusEdit},
    {22, "Copyright", K::Text, 0x0274, 0, "CAT_COPYRIGHTS", "CAT_COPYRIGHTS", P::Single, true, &D::m_copyrightEdit},
    {23, "Copyright URL", K::Text, 0x800D, 0, "CAT_COPYRIGHT_URLS", "CAT_COPYRIGHT_URLS", P::Single, true,
     &D::m_copyrightUrlEdit},
    {24, "Urgency", K::Combo, 0x020A, 0, "", "", P::None, false, nullptr},
    {25, "IPTC Scene", K::List, 0x8001, 0, "CAT_IPTC_SCENES", "CAT_IPTC_SCENES", P::Separated, false,
     &D::m_iptcSceneEdit},
    {26, "IPTC Subject Code", K::List, 0x8002, 0, "CAT_IPTC_SUBJECT_CODES", "CAT_IPTC_SUBJECT_CODES", P::Separated,
     false, &D::m_iptcSubjectCodeEdit},
    {27, "Intellectual Genre", K::Text, 0x8003, 0, "CAT_INTELLECTUAL_GENRES", "CAT_INTELLECTUAL_GENRES",
     P::Separated, false, &D::m_intellectualGenreEdit},
    {28, "Rights Usage Terms", K::Text, 0x8004, 0, "CAT_RIGHTS_USAGE_TERMS", "CAT_RIGHTS_USAGE_TERMS", P::Separated,
     false, &D::m_rightsUsageTermsEdit},
    {29, "Contact Address", K::Text, 0x8005, 0, "CAT_CONTACT_ADDRESSES", "CAT_CONTACT_ADDRESSES", P::Single, false,
     &D::m_contactAddressEdit},
    {30, "Contact City", K::Text, 0x8006, 0, "CAT_CONTACT_CITIES", "CAT_CONTACT_CITIES", P::Single, false,
     &D::m_contactCityEdit},
    {31, "Contact State", K::Text, 0x8007, 0, "CAT_CONTACT_STATES", "CAT_CONTACT_STATES", P::Single, false,
     &D::m_contactStateEdit},
    {32, "Contact Zip", K::Text, 0x8008, 0, "CAT_CONTACT_ZIPS", "CAT_CONTACT_ZIPS", P::Single, false,
     &D::m_contactZipEdit},
    {33, "Contact Country", K::Text, 0x8009, 0, "CAT_CONTACT_COUNTRIES", "CAT_CONTACT_COUNTRIES", P::Single, false,
     &D::m_contactCountryEdit},
    {34, "Contact Emails", K::Text, 0x800A, 0, "CAT_CONTACT_EMAILS", "CAT_CONTACT_EMAILS", P::Lines, false,
     &D::m_contactEmailEdit},
    {35, "Contact Phones", K::Text, 0x800B, 0, "CAT_CONTACT_PHONES", "CAT_CONTACT_PHONES", P::Lines, false,
     &D::m_contactPhoneEdit},
    {36, "Contact Web URLs", K::Text, 0x800C, 0, "CAT_CONTACT_WEB_URLS", "CAT_CONTACT_WEB_URLS", P::Lines, false,
     &D::m_contactWebURLEdit},
    {37, "Persons shown", K::List, 0x800E, 0, "CAT_PERSONS_SHOWN", "CAT_PERSONS_SHOWN", P::Separated, false,
     &D::m_personsShownEdit},
    {38, "Featured Org. Name", K::List, 0x8011, 0, "CAT_FEATURED_ORG_NAME", "CAT_FEATURED_ORG_NAME", P::Separated,
     false, &D::m_featuredOrgNameEdit},
    {39, "Featured Org. Code", K::List, 0x8012, 0, "CAT_FEATURED_ORG_CODE", "CAT_FEATURED_ORG_CODE", P::Separated,
     false, &D::m_featuredOrgCodeEdit},
    {40, "Event", K::Text, 0x8013, 0, "CAT_EVENT", "CAT_EVENT", P::Single, false, &D::m_eventEdit},
    {41, "Additional Model Info", K::Text, 0x8014, 0, "CAT_ADDITIONAL_MODEL_INFO", "CAT_ADDITIONAL_MODEL_INFO",
     P::Single, false, &D::m_additionalModelInfoEdit},
    {42, "Model Ages", K::Text, 0x8015, 0, "", "", P::None, false, &D::m_modelAgesEdit},
    {43, "Model Age Disclosure", K::Combo, 0x8016, 0, "", "", P::None, false, nullptr},
    {44, "Model Release Status", K::Combo, 0x8018, 0, "", "", P::None, false, nullptr},
    {45, "Model Release IDs", K::List, 0x8017, 0, "CAT_MODEL_RELEASE_IDS", "CAT_MODEL_RELEASE_IDS", P::Separated,
     false, &D::m_modelReleaseIdentifiersEdit},
    {46, "Image Creators", K::Table, 0x8019, 0, "CAT_IMAGE_CREATORS_NAMES", "CAT_IMAGE_CREATORS_NAMES", P::Column,
     false, nullptr},
    {47, "Copyright Owners", K::Table, 0x801A, 0, "CAT_COPYRIGHT_OWNERS_NAMES", "CAT_COPYRIGHT_OWNERS_NAMES",
     P::Column, false, nullptr},
    {48, "Property Release Status", K::Combo, 0x801D, 0, "", "", P::None, false, nullptr},
    {49, "Property Release IDs", K::List, 0x801C, 0, "CAT_PROPERTY_RELEASE_IDS", "CAT_PROPERTY_RELEASE_IDS",
     P::Separated, false, &D::m_propertyReleaseIdentifiersEdit},
    {50, "Image Supplier Name", K::Text, 0x801E, 0, "CAT_IMAGE_SUPPLIER_NAMES", "CAT_IMAGE_SUPPLIER_NAMES",
     P::Single, false, &D::m_imageSupplierNameEdit},
    {51, "Image Supplier ID", K::Text, 0x801F, 0, "CAT_IMAGE_SUPPLIER_IDS", "CAT_IMAGE_SUPPLIER_IDS", P::Single,
     false, &D::m_imageSupplierIDEdit},
    {52, "Supplier's Image ID", K::Text, 0x8020, 0, "CAT_SUPPLIER_IMAGE_IDS", "CAT_SUPPLIER_IMAGE_IDS", P::Single,
     false, &D::m_imageSupplierImageIDEdit},
    {53, "Image Registry Entries", K::Table, 0x8021, 0, "CAT_IMAGE_REGISTRY_ORG_IDS", "CAT_IMAGE_REGISTRY_ORG_IDS",
     P::Column, false, nullptr},
    {54, "Max. Image Dimensions", K::Parts, 0x8022, 0, "", "", P::None, false, nullptr},
    {55, "Digital Source Type", K::Combo, 0x8023, 0, "", "", P::None, false, nullptr},
    {56, "Location Created", K::Parts, 0x800F, 0, "CAT_SUBLOCATION", "CAT_SUBLOCATION", P::Single, false, nullptr},
    {57, "Location Shown", K::Table, 0x8010, 0, "CAT_SUBLOCATION", "CAT_SUBLOCATION", P::Column, false, nullptr},
    {58, "Artwork or Object", K::Table, 0x8024, 0, "CAT_ART_OBJ_TITLES", "CAT_ART_OBJ_TITLES", P::Column, false,
     nullptr},
    {59, "Personality", K::List, 0x8025, 0, "CAT_PERSONS_SHOWN", "CAT_PERSONS_SHOWN", P::Separated, false,
     &D::m_gettyPersonalityEdit},
    {60, "Composition", K::Combo, 0x8026, 0, "", "", P::None, false, nullptr},
    {61, "Image Rank", K::Combo, 0x802B, 0, "", "", P::None, false, nullptr},
    {62, "Call for Image", K::Combo, 0x802C, 0, "", "", P::None, false, nullptr},
    {63, "Exclusive Coverage", K::Combo, 0x802D, 0, "", "", P::None, false, nullptr},
    {64, "Routing Destinations", K::List, 0x8028, 0, "CAT_GETTY_ROUTING_DESTINATIONS",
     "CAT_GETTY_ROUTING_DESTINATIONS", P::Separated, false, &D::m_gettyRoutingDestinationsEdit},
    {65, "Routing Exclusions", K::List, 0x802A, 0, "CAT_GETTY_ROUTING_EXCLUSIONS", "CAT_GETTY_ROUTING_EXCLUSIONS",
     P::Separated, false, &D::m_gettyRoutingExclusionsEdit},
};

// Fields 21-23 pass through untouched in military mode.
bool Exchanged(const IPTCDialogFieldRow& row, const GeneralSettings& settings) {
  // Loading and storing both ask this. Were only the loading skipped, the unfilled edit would be
  // written back over the value the record holds.
  return !(row.absentInMilitary && settings.militaryMode);
}

// The first character of an Urgency text as 1-9; anything but 1-8 is "Undefined" (9).
int UrgencyDigit(const std::string& text) {
  // "5" gives 5, while "", "0" and "x" give 9. The cast is needed because isdigit is undefined for
  // a negative char. The combo's index is this digit less 1, so 9 selects index 8.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return 9;
  const int digit = text[0] - '0';
  return digit <= 0 ? 9 : digit;
}

}  // namespace

const std::vector<IPTCDialogFieldRow>& IPTCDialogFieldTable() { return kFieldTable; }

std::string IPTCDialogPickListKey(const GeneralSettings& settings, const IPTCDialogFieldRow& row) {
  return settings.militaryMode ? row.militaryPickList : row.pickList;
}

std::vector<std::string> IPTCDialogMenuPickListKeys(const GeneralSettings& settings, const IPTCDialogFieldRow& row) {
  static const std::vector<std::string> location = {"CAT_SUBLOCATION", "CAT_CITIES",        "CAT_STATES",
                                                    "CAT_COUNTRIES",   "CAT_COUNTRY_CODES", "CAT_WORLD_REGIONS"};
  switch (row.number) {
    case 46: return {"CAT_IMAGE_CREATORS_NAMES", "CAT_IMAGE_CREATORS_IDS"};
    case 47: return {"CAT_COPYRIGHT_OWNERS_NAMES", "CAT_COPYRIGHT_OWNERS_IDS"};
    case 53: return {"CAT_IMAGE_REGISTRY_ORG_IDS", "CAT_IMAGE_REGISTRY_IMG_IDS"};
    case 56:
    case 57: return location;
    case 58:
      return {"CAT_ART_OBJ_TITLES",  "CAT_ART_OBJ_DATES",   "CAT_ART_OBJ_CREATORS",
              "CAT_ART_OBJ_SOURCES", "CAT_ART_OBJ_INV_IDS", "CAT_ART_OBJ_COPYRIGHTS"};
    case 64: return {"CAT_GETTY_ROUTING_DESTINATIONS", "CAT_GETTY_ROUTING_CUSTOMERS"};
    default:
      if (!*row.pickList) return {};
      return {IPTCDialogPickListKey(settings, row)};
  }
}

size_t IPTCDialogMenuCount(const IPTCDialogFieldRow& row) {
  // Default settings will do, since the mode changes which key is answered and never how many:
  // City has 1, Artwork or Object 6, Urgency 0.
  const GeneralSettings anyMode;
  return IPTCDialogMenuPickListKeys(anyMode, row).size();
}

bool IsValidDate(const VTDateTime& date) {
  // Year 0 stands for no date, which GetDateFieldIntoRecord relies on. The month is tested here
  // because the calendar call below needs one from 1 to 12. The time of day is not looked at.
  if (date.year == 0 || date.year < -999 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1)
    return false;
  // The calendar arithmetic itself, on plain integers so that years before 1400 work too.
  using Calendar =
      boost::date_time::gregorian_calendar_base<boost::date_time::year_month_day_base<int, int, int>, int64_t>;
  // Leap years are settled here: 29 February passes in 2024 and 2000 and fails in 2023 and 1900.
  return date.day <= Calendar::end_of_month_day(date.year, date.month);
}

// m_currentRecord starts as a second pointer to the same record; the destructor disposes the
// record once, through m_record.
CIPTCBaseDialog::CIPTCBaseDialog(SettingsStore& settings)
    : m_record(IPTCNewRecord()), m_currentRecord(m_record), m_settings(settings) {}

CIPTCBaseDialog::~CIPTCBaseDialog() { IPTCDisposeRecord(&m_record); }

bool CIPTCBaseDialog::OnInitDialog() {
  // The column order matters elsewhere: the menu keys above and OnBnClickedCopyToLocation go by
  // position.
  m_imageCreatorsTable.SetColumns({"Name", "Identifier"});
  m_copyrightOwnersTable.SetColumns({"Name", "Identifier"});
  m_imageRegistryTable.SetColumns({"Registry Organization Identifier", "Registry Image Identifier"});
  m_locationShownTable.SetColumns({"Sublocation", "City", "State", "Country", "Country Code", "World Region"});
  m_artObjectTable.SetColumns(
      {"Title", "Date Created", "Creator", "Source", "Src Inventory Num", "Copyright notice"});
  // Copyright URL keeps its autocomplete in military mode although it is not exchanged.
  for (const IPTCDialogFieldRow& row : kFieldTable)
    if (row.edit && *row.pickList && (Exchanged(row, m_settings.general) || row.number == 23))
      Edit(row).autocompleteKey = IPTCDialogPickListKey(m_settings.general, row);
  // The six location edits belong to row 56, whose edit is null, so the loop above misses them.
  // Keys and edits pair up by index and must keep the same order.
  const char* const locationKeys[] = {"CAT_SUBLOCATION", "CAT_CITIES",        "CAT_STATES",
                                      "CAT_COUNTRIES",   "CAT_COUNTRY_CODES", "CAT_WORLD_REGIONS"};
  CIPTCEditField* const locationEdits[] = {&m_sublocationEdit,    &m_locationCityEdit,
                                           &m_locationStateEdit,  &m_locationCountryEdit,
                                           &m_locationCountryCodeEdit, &m_locationWorldRegionEdit};
  for (int i = 0; i < 6; ++i) locationEdits[i]->autocompleteKey = locationKeys[i];

  m_urgencyCombobox.SetItems(IPTCUrgencyChoices());
  // Index 8 is urgency 9, "Undefined", the same slot UrgencyDigit leads to for an empty text.
  m_urgencyCombobox.SetCurSel(8);
  // This only hides the box. Its selection is still set from the record and read back, so an
  // urgency in the record survives.
  if (m_settings.general.synchColorClassAndUrgency) m_urgencyCombobox.shown = false;
  m_modelAgeDisclosureCombobox.SetItems(IPTCModelAgeDisclosureChoices());
  m_modelReleaseStatusCombobox.SetItems(IPTCModelReleaseStatusChoices());
  m_propertyReleaseStatusCombobox.SetItems(IPTCPropertyReleaseStatusChoices());
  m_digitalSourceTypeCombobox.SetItems(IPTCDigitalSourceTypeChoices());
  m_gettyCompositionCombobox.SetItems(IPTCCompositionChoices());
  m_gettyPosedCombobox.SetItems(IPTCYesNoChoices());
  m_gettyEyeContactCombobox.SetItems(IPTCYesNoChoices());
  m_gettyImageRankCombobox.SetItems(IPTCImageRankChoices());
  m_gettyCallForImageCombobox.SetItems(IPTCYesNoChoices());
  m_gettyExclusiveCoverageCombobox.SetItems(IPTCYesNoChoices());
  m_snapshotFolder = kIPTCDialogSnapshotFolder;
  return true;
}

void CIPTCBaseDialog::OnTimer(uintptr_t /*id*/) {
  // The work is done on the first tick only; later ticks, whatever their id, return here.
  if (m_controlStatesUpdated) return;
  UpdateControlStates();
  m_controlStatesUpdated = true;
}

void CIPTCBaseDialog::UpdateControlStates() {
  // The button adds a row to this table, so it is of no use when the table cannot be seen or
  // changed. Nothing here enables it again.
  if (!m_locationShownTable.shown || !m_locationShownTable.enabled) m_locationCopyButton.enabled = false;
  m_qwCustomFieldMenuButton.shown = false;
  m_qwLookupButton.shown = false;
}

void CIPTCBaseDialog::SetFieldsFromRecord(const IPTCRec* record, int mode) {
  // Without bit 4 the mode is 0, 1 or 2. As the urgency test below shows, 0 replaces always, 1
  // only with a value the record has, and 2 only where the record's field flag is set. So 6 acts
  // as 2 here, while the text helpers get the mode whole.
  const int m = mode & ~4;
  for (const IPTCDialogFieldRow& row : kFieldTable) {
    if (row.number == 24) {
      std::string urgency;
      IPTCGetDataSet(record, kIPTCUrgency, 0, true, urgency);
      const int digit = UrgencyDigit(urgency);
      // Urgency "3" selects index 2. An empty one is digit 9: mode 0 then shows "Undefined", and
      // mode 1 leaves the selection alone.
      if (m == 0 || (m == 1 && digit <= 8) || (m == 2 && IPTCGetFieldFlag(record, kIPTCUrgency, 0)))
        m_urgencyCombobox.SetCurSel(digit - 1);
      continue;
    }
    if (!row.edit || !Exchanged(row, m_settings.general)) continue;
    // A list goes through the repeatable helper, any other text through the plain one.
    // GetFieldsIntoRecord makes the same choice, and the two must agree for a value to come back
    // as it went out.
    if (row.kind == K::List)
      SetRepeatableFieldText(record, row.item, row.occurrence, mode, Edit(row));
    else
      SetFieldText(record, row.item, row.occurrence, mode, Edit(row));
  }
  // Choices, tables and structures are replaced whatever the mode.
  m_modelAgeDisclosureCombobox.SetCurSel(static_cast<int>(record->minorModelAgeDisclosure));
  m_modelReleaseStatusCombobox.SetCurSel(static_cast<int>(record->modelReleaseStatus));
  m_propertyReleaseStatusCombobox.SetCurSel(static_cast<int>(record->propertyReleaseStatus));
  m_digitalSourceTypeCombobox.SetCurSel(static_cast<int>(record->digitalSourceType));
  // Three combos share the record's composition; IPTCSetCompositionParts puts the parts together
  // again on the way back.
  uint32_t framing = 0, posed = 0, eyeContact = 0;
  IPTCGetCompositionParts(record, &framing, &posed, &eyeContact);
  m_gettyCompositionCombobox.SetCurSel(static_cast<int>(framing));
  m_gettyPosedCombobox.SetCurSel(static_cast<int>(posed));
  m_gettyEyeContactCombobox.SetCurSel(static_cast<int>(eyeContact));
  m_gettyImageRankCombobox.SetCurSel(static_cast<int>(record->imageRank));
  m_gettyCallForImageCombobox.SetCurSel(record->callForImage ? 1 : 0);
  m_gettyExclusiveCoverageCombobox.SetCurSel(record->exclusiveCoverage ? 1 : 0);
  FillNameIDPairTable(record->imageCreators, m_imageCreatorsTable);
  FillNameIDPairTable(record->copyrightOwners, m_copyrightOwnersTable);
  FillImageRegistryTable(record->imageRegistry, m_imageRegistryTable);
  FillLocationTable(record->locationsShown, m_locationShownTable);
  FillArtworkTable(record->artworkOrObjects, m_artObjectTable);
  SetEditFromStruct(record->maxAvailDimensions, 0, m_maxImageWidthEdit);
  SetEditFromStruct(record->maxAvailDimensions, 1, m_maxImageHeightEdit);
  CIPTCEditField* const location[] = {&m_sublocationEdit,    &m_locationCityEdit,        &m_locationStateEdit,
                                      &m_locationCountryEdit, &m_locationCountryCodeEdit, &m_locationWorldRegionEdit};
  // i numbers the member of the structure, in the same order here and in GetFieldsIntoRecord; a
  // swap on one side alone would move a city into the state.
  for (int i = 0; i < 6; ++i) SetEditFromStruct(record->locationCreated, i, *location[i]);
  // A negative or small step count must neither vanish the caption nor stay at full size.
  const int steps = m_settings.accessibility.iptcCaptionFontScale;
  // Each step is a tenth of the size: 3 gives 1.3, -2 gives 0.8, and -9 would give 0.1 but is held
  // at 0.5.
  m_captionEdit.fontScale = std::max(0.5, (10.0 * steps + 100.0) / 100.0);
}

void CIPTCBaseDialog::GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& /*secondFlag*/) {
  // The code here raises changed and does not reset it, so the caller sets it to false first and
  // can collect several calls in it. The creation date is left to GetDateFieldIntoRecord.
  for (const IPTCDialogFieldRow& row : kFieldTable) {
    if (!row.edit || !Exchanged(row, m_settings.general)) continue;
    if (row.kind == K::List)
      GetRepeatableFieldText(record, Edit(row), row.item, row.occurrence, changed);
    else
      GetFieldText(record, Edit(row), row.item, row.occurrence, changed);
  }
  // A negative index, meaning no choice, counts as code 0; cast directly, -1 would become
  // 4294967295.
  auto code = [](const CIPTCComboField& combo) { return static_cast<uint32_t>(std::max(0, combo.GetCurSel())); };
  IPTCSetMinorModelAgeDisclosure(record, code(m_modelAgeDisclosureCombobox), &changed);
  IPTCSetModelReleaseStatus(record, code(m_modelReleaseStatusCombobox), &changed);
  IPTCSetPropertyReleaseStatus(record, code(m_propertyReleaseStatusCombobox), &changed);
  IPTCSetDigitalSourceType(record, code(m_digitalSourceTypeCombobox), &changed);
  IPTCSetImageRank(record, code(m_gettyImageRankCombobox), &changed);
  // Posed and eye contact count as yes at index 1 only, so any other selection is stored as 0.
  IPTCSetCompositionParts(record, code(m_gettyCompositionCombobox), m_gettyPosedCombobox.GetCurSel() == 1 ? 1 : 0,
                          m_gettyEyeContactCombobox.GetCurSel() == 1 ? 1 : 0, &changed);
  const bool callForImage = m_gettyCallForImageCombobox.GetCurSel() > 0;
  // The comparison has to come before the assignment, or the change could no longer be seen.
  if (callForImage != record->callForImage) changed = true;
  record->callForImage = callForImage;
  const bool exclusive = m_gettyExclusiveCoverageCombobox.GetCurSel() > 0;
  if (exclusive != record->exclusiveCoverage) changed = true;
  record->exclusiveCoverage = exclusive;
  ReadNameIDPairTable(m_imageCreatorsTable, record->imageCreators, changed);
  ReadNameIDPairTable(m_copyrightOwnersTable, record->copyrightOwners, changed);
  ReadImageRegistryTable(m_imageRegistryTable, record->imageRegistry, changed);
  ReadLocationTable(m_locationShownTable, record->locationsShown, changed);
  ReadArtworkTable(m_artObjectTable, record->artworkOrObjects, changed);
  ReadStructFromEdit(m_maxImageWidthEdit, record->maxAvailDimensions, 0, changed);
  ReadStructFromEdit(m_maxImageHeightEdit, record->maxAvailDimensions, 1, changed);
  const CIPTCEditField* const location[] = {&m_sublocationEdit,     &m_locationCityEdit,
                                            &m_locationStateEdit,   &m_locationCountryEdit,
                                            &m_locationCountryCodeEdit, &m_locationWorldRegionEdit};
  for (int i = 0; i < 6; ++i) ReadStructFromEdit(*location[i], record->locationCreated, i, changed);

  // Index 2 writes "3". Index 8 or no selection writes "", unless the record says "9", which is
  // kept.
  const int index = m_urgencyCombobox.GetCurSel();
  const std::string old = record->urgency;
  // "Undefined" keeps an urgency of 9 (user-defined) the file states: the choice only
  // shows it.
  const std::string urgency = index >= 0 && index < 8 ? std::string(1, static_cast<char>('1' + index))
                              : old == "9"                             ? old
                                                                       : "";
  // "" and "0" both count as no urgency, so going from "0" to "" is not reported as a change,
  // though the text is still replaced. Going from "5" to "" is reported.
  if (urgency != old && (!urgency.empty() || !(old.empty() || old == "0"))) changed = true;
  record->urgency = urgency;
}

void CIPTCBaseDialog::SetDateFieldFromRecord(const IPTCRec* record, int mode) {
  const int m = mode & ~4;
  const bool valid = IsValidDate(record->dateCreated);
  // The modes are those of SetFieldsFromRecord. In mode 0, or in mode 2 with the flag set, a
  // record without a valid date empties the control; mode 1 leaves it as it was.
  if (m == 0 || (m == 1 && valid) || (m == 2 && IPTCGetFieldFlag(record, kIPTCDateCreated, 0))) {
    m_dateControl.hasDate = valid;
    m_dateControl.value = valid ? record->dateCreated : VTDateTime();
    m_dateValue = m_dateControl.value;
  }
}

void CIPTCBaseDialog::GetDateFieldIntoRecord(IPTCRec* record, bool& changed) const {
  // An impossible date in the control counts as no date, and so does one whose hasDate is off.
  const VTDateTime date = m_dateControl.hasDate && IsValidDate(m_dateControl.value) ? m_dateControl.value : VTDateTime();
  const VTDateTime& old = record->dateCreated;
  const bool oldEmpty = !IsValidDate(old);
  const bool newEmpty = date.year == 0;
  // Only a date that appears, disappears or differs down to the second is written. An unusable
  // date in the record with an empty control counts as equal and is left in place.
  if (oldEmpty != newEmpty ||
      (!newEmpty && (old.year != date.year || old.month != date.month || old.day != date.day ||
                     old.hour != date.hour || old.minute != date.minute || old.second != date.second)))
    changed = true;
  else
    return;  // the date as read stays whole: its fraction, zone, or no time at all
  IPTCSetDateCreated(record, date);
}

void CIPTCBaseDialog::ApplyStationeryRecord(const IPTCRec* stationery) {
  IPTCRec* temporary = IPTCNewRecord();
  if (!temporary || !stationery) {
    IPTCDisposeRecord(&temporary);
    return;
  }
  bool changed = false, second = false;
  // The controls are read first, because SetFieldsFromRecord replaces choices, tables and
  // structures in every mode; starting from an empty record would blank those the stationery does
  // not set.
  GetFieldsIntoRecord(temporary, changed, second);
  // A copy, since the caption style and the merge flags are changed below and stationery is the
  // caller's constant record.
  IPTCRec pad(*stationery);
  pad.captionMergeStyle = temporary->captionMergeStyle;
  const bool isPad = IsStationeryPad();
  for (int i = 0; i < kIPTCFlagCount; ++i) {
    // Apply flags are carried over only when set, so those temporary already has stay. In the pad
    // the merge flags are taken as they stand; elsewhere every flag of the copy is set to merge.
    if (pad.applyFlags[i]) temporary->applyFlags[i] = true;
    if (isPad)
      temporary->mergeFlags[i] = pad.mergeFlags[i];
    else
      pad.mergeFlags[i] = true;
  }
  // The flags must be complete before this call; temporary is then what gets shown in the
  // controls.
  IPTCApplyStationery(&pad, temporary, nullptr, nullptr);
  // Mode 2 lets the field flags of temporary decide whether the urgency is replaced, so an
  // unflagged one keeps its selection.
  int mode = 2;
  if (isPad) {
    temporary->applyDateType = pad.applyDateType;
    temporary->applyColorClass = pad.applyColorClass;
    temporary->applyRating = pad.applyRating;
    temporary->applyTag = pad.applyTag;
    if (m_settings.application.qwCustomFeaturesEnabled) {
      temporary->applyQwCustom = pad.applyQwCustom;
      temporary->mergeQwCustom = pad.mergeQwCustom;
    }
  } else if (m_dateCombo.GetCurSel() > 0) {
    // 6 is mode 2 with bit 4 added, used only outside the pad when the date combo is past its
    // first entry.
    mode = 6;
  }
  SetFieldsFromRecord(temporary, mode);
  IPTCDisposeRecord(&temporary);
}

void CIPTCBaseDialog::OnBnClickedCopyToLocation() {
  // The values go in by column order: sublocation, city, state, country, country code, world
  // region. The row is added even when it is empty or a duplicate, and it reaches a record only
  // through GetFieldsIntoRecord.
  m_locationShownTable.rows.push_back({m_sublocationEdit.text, m_locationCityEdit.text, m_locationStateEdit.text,
                                       m_locationCountryEdit.text, m_locationCountryCodeEdit.text,
                                       m_locationWorldRegionEdit.text});
}

void CIPTCBaseDialog::RunClearFieldsChooser() {
  // Without a chooser set, the command does nothing.
  if (m_clearChooser) m_clearChooser(IsStationeryPad());
}
