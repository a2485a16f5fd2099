/*
 * Drives the classic forms from one field table, which gives both the Tab order and the fields
 * that Clear works on. Clear copies the form into a scratch record, blanks the flagged entries
 * there and fills the form again from it, so edits in other fields survive. The classic pad hooks
 * into the same two transfers to carry the caption's merge flag. The rest filters typed country
 * codes, picks the form to open and holds the installed news-agency forms.
 */
#include "IPTCDialogs/ClassicIPTCDialogs.h"

#include "Metadata/IIMDataSets.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/SettingsStore.h"

namespace {

using D = CIPTCBaseDialog;

// Copyright URL is cleared by entry 39 though the classic window does not show it.
struct ClearOnly {
  IPTCFieldID item;
  int clearEntry;
  bool absentInMilitary;
};
// Neither item has a row in the field table, so Clear's loop over that table would miss them.
// Military mode skips the first and still clears urgency.
constexpr ClearOnly kClearOnly[] = {{0x800D, 39, true}, {kIPTCUrgency, 19, false}};

}  // namespace

const std::vector<ClassicIPTCField>& ClassicIPTCFields() {
  // Row order is the Tab order, so moving a row moves the focus path. The three Supp Cat rows
  // share item 0x0214 and differ only by occurrence 1 to 3. The rows marked absent in military,
  // entries 9 and 20, must agree with the clear chooser's own list.
  static const std::vector<ClassicIPTCField> fields = {
      {"m_captionEdit", &D::m_captionEdit, 0x0278, 0, 14, false, true, "Description/Caption", "m_captionCheckbox"},
      {"m_captionWritersEdit", &D::m_captionWritersEdit, 0x027A, 0, 15, false, false, "Description Writers", "m_captionWritersCheckbox"},
      {"m_headlineEdit", &D::m_headlineEdit, 0x0269, 0, 16, false, true, "Headline", "m_headlineCheckbox"},
      {"m_specialInstructionsEdit", &D::m_specialInstructionsEdit, 0x0228, 0, 17, false, true, "Special Instructions", "m_specialInstructionsCheckbox"},
      {"m_transmissionReferenceEdit", &D::m_transmissionReferenceEdit, 0x0267, 0, 18, false, false, "Job ID/Trans Ref", "m_transmissionReferenceCheckbox"},
      {"m_copyrightEdit", &D::m_copyrightEdit, 0x0274, 0, 20, true, true, "Copyright", "m_copyrightCheckbox"},
      {"m_cityEdit", &D::m_cityEdit, 0x025A, 0, 0, false, false, "City", "m_cityCheckbox"},
      {"m_stateEdit", &D::m_stateEdit, 0x025F, 0, 1, false, false, "State/Province", "m_stateCheckbox"},
      {"m_countryEdit", &D::m_countryEdit, 0x0265, 0, 2, false, false, "Country", "m_countryCheckbox"},
      {kClassicCountryCodeID, &D::m_countryCodeEdit, 0x0264, 0, 25, false, false, "ISO Country Code", "m_countryCodeCheckbox"},
      {"m_objectNameEdit", &D::m_objectNameEdit, 0x0205, 0, 3, false, false, "Title/Object Name", "m_objectNameCheckbox"},
      {"m_categoryEdit", &D::m_categoryEdit, 0x020F, 0, 4, false, false, "Category", "m_categoryCheckbox"},
      {"m_suppCat1Edit", &D::m_suppCat1Edit, 0x0214, 1, 5, false, false, "Supp Cat 1", "m_suppCat1Checkbox"},
      {"m_suppCat2Edit", &D::m_suppCat2Edit, 0x0214, 2, 6, false, false, "Supp Cat 2", "m_suppCat2Checkbox"},
      {"m_suppCat3Edit", &D::m_suppCat3Edit, 0x0214, 3, 7, false, false, "Supp Cat 3", "m_suppCat3Checkbox"},
      {"m_keywordsEdit", &D::m_keywordsEdit, 0x0219, 0, 8, false, false, "Keywords", "m_keywordsCheckbox"},
      {"m_editStatusEdit", &D::m_editStatusEdit, 0x0207, 0, 9, true, false, "Edit Status", "m_editStatusCheckbox"},
      {"m_photographerEdit", &D::m_photographerEdit, 0x0250, 0, 10, false, false, "Creator/Photographer", "m_photographerCheckbox"},
      {"m_titleEdit", &D::m_titleEdit, 0x0255, 0, 11, false, false, "Creator's Job Title", "m_titleCheckbox"},
      {"m_creditEdit", &D::m_creditEdit, 0x026E, 0, 12, false, false, "Credit", "m_creditCheckbox"},
      {"m_sourceEdit", &D::m_sourceEdit, 0x0273, 0, 13, false, false, "Source", "m_sourceCheckbox"},
  };
  return fields;
}

std::vector<std::string> ClassicIPTCTabOrder(bool military) {
  // The field table is in Tab order.
  std::vector<std::string> order;
  for (const ClassicIPTCField& field : ClassicIPTCFields())
    if (!(military && field.absentInMilitary)) order.push_back(field.widgetID);
  return order;
}

// The order is not strictly alphabetical (SGS stands before SGP), so a binary search could miss a
// code.
const std::vector<std::string>& ClassicIPTCCountryCodes() {
  static const std::vector<std::string> codes = {
      "ABW", "AFG", "AGO", "AIA", "ALA", "ALB", "AND", "ANT", "ARE", "ARG", "ARM", "ASM", "ATA", "ATF", "ATG",
      "AUS", "AUT", "AZE", "BDI", "BEL", "BEN", "BFA", "BGD", "BGR", "BHR", "BHS", "BIH", "BLR", "BLZ", "BMU",
      "BOL", "BRA", "BRB", "BRN", "BTN", "BVT", "BWA", "CAF", "CAN", "CCK", "CHE", "CHL", "CHN", "CIV", "CMR",
      "COD", "COG", "COK", "COL", "COM", "CPV", "CRI", "CUB", "CXR", "CYM", "CYP", "CZE", "DEU", "DJI", "DMA",
      "DNK", "DOM", "DZA", "ECU", "EGY", "ERI", "ESH", "ESP", "EST", "ETH", "FIN", "FJI", "FLK", "FRA", "FRO",
      "FSM", "FXX", "GAB", "GBR", "GEO", "GHA", "GIB", "GIN", "GLP", "GMB", "GNB", "GNQ", "GRC", "GRD", "GRL",
      "GTM", "GUF", "GUM", "GUY", "GZA", "HKG", "HMD", "HND", "HRV", "HTI", "HUN", "IDN", "IND", "IOT", "IRL",
      "IRN", "IRQ", "ISL", "ISR", "ITA", "JAM", "JOR", "JPN", "JRO", "KAZ", "KEN", "KGZ", "KHM", "KIR", "KNA",
      "KOR", "KWT", "LAO", "LBN", "LBR", "LBY", "LCA", "LIE", "LKA", "LSO", "LTU", "LUX", "LVA", "MAC", "MAR",
      "MCO", "MDA", "MDG", "MDV", "MEX", "MHL", "MKD", "MLI", "MLT", "MMR", "MNG", "MNP", "MOZ", "MRT", "MSR",
      "MTQ", "MUS", "MWI", "MYS", "MYT", "NAM", "NCL", "NER", "NFK", "NGA", "NIC", "NIU", "NLD", "NOR", "NPL",
      "NRU", "NZL", "OMN", "PAK", "PAN", "PCN", "PER", "PHL", "PLW", "PNG", "POL", "PRI", "PRK", "PRT", "PRY",
      "PSE", "PYF", "QAT", "REU", "ROM", "ROU", "RSA", "RUS", "RWA", "SAU", "SCG", "SDN", "SEN", "SGS", "SGP",
      "SHN", "SJM", "SLB", "SLE", "SLV", "SMR", "SOM", "SPM", "SRB", "STP", "SUR", "SVK", "SVN", "SWE", "SWZ",
      "SYC", "SYR", "TCA", "TCD", "TGO", "THA", "TJK", "TKL", "TKM", "TLS", "TMP", "TON", "TTO", "TUN", "TUR",
      "TUV", "TWN", "TZA", "UAE", "UGA", "UKR", "UMI", "URY", "USA", "UZB", "VAT", "VCT", "VEN", "VGB", "VIR",
      "VNM", "VUT", "WLF", "WSM", "XEN", "XEU", "XIF", "XNI", "XSC", "XSE", "XSP", "XUN", "XWA", "YEM", "YUG",
      "ZAF", "ZAR", "ZMB", "ZWE",
  };
  return codes;
}

// The limit of three counts characters read, not letters kept: "us1a" gives "US" with a beep,
// because the 1 uses up the third place and the a is cut. Upper-casing alone does not beep. The
// result is not checked against the code list.
std::string FilterCountryCodeText(const std::string& text, bool* beep) {
  std::string kept;
  bool dropped = false;
  // Count characters, not bytes: a UTF-8 sequence is one character, never a letter.
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++characters) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the whole sequence, so an accented letter is dropped as
    // one character. A stray continuation byte counts as one character and fails the letter test.
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // Reached only while text remains, so exactly three letters such as "USA" end the loop without
    // a beep.
    if (characters >= 3) {
      dropped = true;
      break;
    }
    if (length == 1 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
      kept += static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
    else
      dropped = true;
    i += length;
  }
  if (beep) *beep = dropped;
  return kept;
}

void ClassicClearFields(CIPTCBaseDialog& dialog, bool military) {
  const bool pad = dialog.IsStationeryPad();
  const IPTCXMPGroupSettings& s = dialog.Settings().iptcXmp;
  // An all-zero table lets the Info form share the code below without touching any apply flag.
  static const int32_t kNone[kIPTCClearFlagCount] = {};
  const int32_t* clear = pad ? s.sPadClearFlags : s.infoClearFlags;
  const int32_t* applyClear = pad ? s.sPadApplyClearFlags : kNone;
  IPTCRec* work = IPTCNewRecord();
  // Nothing has been changed yet, so a failed allocation leaves the form as it was.
  if (!work) return;
  bool changed = false, second = false;
  dialog.GetFieldsIntoRecord(work, changed, second);
  // The two tables act independently: a pad can blank a field's text and keep its apply box
  // ticked, or untick the box and keep the text.
  auto clearOne = [&](IPTCFieldID item, uint8_t occurrence, int entry) {
    if (clear[entry]) IPTCSetDataSet(work, item, occurrence, "");
    if (applyClear[entry]) IPTCSetFieldFlag(work, 0, item, occurrence);
  };
  for (const ClassicIPTCField& field : ClassicIPTCFields())
    if (!(military && field.absentInMilitary)) clearOne(field.item, field.occurrence, field.clearEntry);
  for (const ClearOnly& field : kClearOnly)
    if (!(military && field.absentInMilitary)) clearOne(field.item, 0, field.clearEntry);
  // No classic dialog hands Clear an image: Time blanks the date and time.
  if (!pad && clear[22]) work->dateCreated = VTDateTime();
  if (clear[24]) IPTCFreeExtraDataSets(work);
  // The date has no row in the field table, so its apply flag is handled here, under entry 21.
  if (applyClear[21]) IPTCSetFieldFlag(work, 0, kIPTCDateCreated, 0);
  dialog.SetFieldsFromRecord(work, 0);
  // In a pad, clearing the date means setting it to now, not blanking it. This follows the refill
  // so that the scratch record's date cannot replace it, and the control and m_dateValue are set
  // together to stay equal.
  if (pad && clear[21]) {
    dialog.m_dateControl.value.SetToNow();
    dialog.m_dateControl.hasDate = true;
    dialog.m_dateValue = dialog.m_dateControl.value;
  }
  // Freeing the scratch record's extra data sets does not reach those in the dialog's own record,
  // so they are freed separately. The cleared mark is set only when there were some to free.
  if (clear[24] && IPTCHasExtraDataSets(dialog.m_record)) {
    IPTCFreeExtraDataSets(dialog.m_record);
    dialog.m_fieldsCleared = true;
  }
  IPTCDisposeRecord(&work);
}

// IsMilitary is virtual, so the military subclass gets the right clearing without its own
// override.
void CIPTCClassicInfo::ClearFields() { ClassicClearFields(*this, IsMilitary()); }

void CIPTCClassicStationeryPad::ClearFields() { ClassicClearFields(*this, IsMilitary()); }

void CIPTCClassicStationeryPad::SetFieldsFromRecord(const IPTCRec* record, int mode) {
  CIPTCStationeryPad::SetFieldsFromRecord(record, mode);
  // When the low two bits of mode are 2, the merge box changes only if the record's caption flag
  // is set. Any other mode sets it regardless, as Clear's refill with mode 0 does.
  if ((mode & 3) != 2 || IPTCGetFieldFlag(record, kIPTCCaption, 0))
    m_captionMergeBox.SetCheck(IPTCGetMergeFlag(record, kIPTCCaption, 0));
}

void CIPTCClassicStationeryPad::GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& dateChanged) {
  CIPTCStationeryPad::GetFieldsIntoRecord(record, changed, dateChanged);
  const bool merge = m_captionMergeBox.GetCheck() != 0;
  // The comparison must come before the flag is stored, or the two would always match. It only
  // raises changed, so a change found by the base class is kept.
  if (IPTCGetMergeFlag(record, kIPTCCaption, 0) != merge) changed = true;
  IPTCSetMergeFlag(record, merge ? 1 : 0, kIPTCCaption, 0);
}

// The first true argument wins: with newsAgency and useClassic both true and military off, the
// result is kNewsAgency.
IPTCInfoForm ChooseIPTCInfoForm(bool militaryMode, bool newsAgency, bool useClassic) {
  if (militaryMode) return IPTCInfoForm::kMilitary;
  if (newsAgency) return IPTCInfoForm::kNewsAgency;
  return useClassic ? IPTCInfoForm::kClassic : IPTCInfoForm::kCurrent;
}

namespace {
// Both pointers start null, so a caller must test one before calling it.
IPTCNewsAgencyForms gNewsAgencyForms;
}  // namespace
// The whole struct is replaced, so installing only one form resets the other pointer to null.
void SetIPTCNewsAgencyForms(const IPTCNewsAgencyForms& forms) { gNewsAgencyForms = forms; }
const IPTCNewsAgencyForms& GetIPTCNewsAgencyForms() { return gNewsAgencyForms; }
