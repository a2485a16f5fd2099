// The Clear button: empties the fields of the user's Clear set (and in the Stationery
// Pad the apply boxes of its apply-box set) through a working record.
#include <memory>

#include "Foundation/AppUtils.h"
#include "IPTCDialogs/CIPTCBaseDialog.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "KIV/KIVCaptureDates.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCLabels.h"
#include "Metadata/XMPNamespaces.h"

namespace {

// Clears by way of a scratch record, so that fields outside the user's set survive. ClearFields
// reads the controls into it with GetFieldsIntoRecord, blanks the chosen items and writes
// everything back with SetFieldsFromRecord. kClearTable ties each identifier to its record item,
// and EmptyValue knows how that item is blanked. Dates, times and the Stationery Pad's Color
// Class, Rating and Tag need more than a blank value and are handled after the table loop.
struct ClearEntry {
  const char* identifier;
  IPTCFieldID id;
  uint8_t occurrence;
};

// The strings are lookup keys for IsIPTCClearField and IsIPTCClearApplyCheckbox, so respelling one
// changes which field is asked about.
const ClearEntry kClearTable[] = {
    {"City", 0x025A, 0},
    {"Location", 0x025C, 0},
    {"State/Province", 0x025F, 0},
    {"Country", 0x0265, 0},
    {"ISO Country Code", 0x0264, 0},
    {"Title/Object Name", 0x0205, 0},
    {"Category", 0x020F, 0},
    {"Supp Cat 1", 0x0214, 1},
    {"Supp Cat 2", 0x0214, 2},
    {"Supp Cat 3", 0x0214, 3},
    {"Keywords", 0x0219, 0},
    {"Creator/Photographer", 0x0250, 0},
    {"Creator's Job Title", 0x0255, 0},
    {"Credit", 0x026E, 0},
    {"Source", 0x0273, 0},
    {"Description/Caption", 0x0278, 0},
    {"Description Writers", 0x027A, 0},
    {"Headline", 0x0269, 0},
    {"Special Instructions", 0x0228, 0},
    {"Job ID/Trans Ref", 0x0267, 0},
    {"Urgency", 0x020A, 0},
    {"Edit Status", 0x0207, 0},
    {"Copyright", 0x0274, 0},
    {"Copyright URL", 0x800D, 0},
    {"IPTC Scene", 0x8001, 0},
    {"IPTC Subject Code", 0x8002, 0},
    {"Intellectual Genre", 0x8003, 0},
    {"Rights Usage Terms", 0x8004, 0},
    {"Contact Address", 0x8005, 0},
    {"Contact City", 0x8006, 0},
    {"Contact State", 0x8007, 0},
    {"Contact Zip", 0x8008, 0},
    {"Contact Country", 0x8009, 0},
    {"Contact Emails", 0x800A, 0},
    {"Contact Phones", 0x800B, 0},
    {"Contact Web URLs", 0x800C, 0},
    {"Persons shown", 0x800E, 0},
    {"Featured Org. Name", 0x8011, 0},
    {"Featured Org. Code", 0x8012, 0},
    {"Event", 0x8013, 0},
    {"Additional Model Info", 0x8014, 0},
    {"Model Ages", 0x8015, 0},
    {"Model Age Disclosure", 0x8016, 0},
    {"Model Release Status", 0x8018, 0},
    {"Model Release IDs", 0x8017, 0},
    {"Image Creators", 0x8019, 0},
    {"Copyright Owners", 0x801A, 0},
    {"Property Release Status", 0x801D, 0},
    {"Property Release IDs", 0x801C, 0},
    {"Image Supplier Name", 0x801E, 0},
    {"Image Supplier ID", 0x801F, 0},
    {"Supplier's Image ID", 0x8020, 0},
    {"Image Registry Entries", 0x8021, 0},
    {"Max. Image Dimensions", 0x8022, 0},
    {"Digital Source Type", 0x8023, 0},
    {"Location Created", 0x800F, 0},
    {"Location Shown", 0x8010, 0},
    {"Artwork or Object", 0x8024, 0},
    {"Personality", 0x8025, 0},
    {"Composition", 0x8026, 0},
    {"Image Rank", 0x802B, 0},
    {"Call for Image", 0x802C, 0},
    {"Exclusive Coverage", 0x802D, 0},
    {"Routing Destinations", 0x8028, 0},
    {"Routing Exclusions", 0x802A, 0},
};

// Codes, booleans, lists and nested records are reset on their own members; the remaining items
// are text and go through the data set setter. "Supp Cat 2" takes that path with item 0x0214 and
// occurrence 2, which tells it apart from the other two categories sharing the item.
void EmptyValue(IPTCRec& r, const ClearEntry& entry) {
  switch (entry.id) {
    case 0x8016: r.minorModelAgeDisclosure = 0; break;
    case 0x8018: r.modelReleaseStatus = 0; break;
    case 0x801D: r.propertyReleaseStatus = 0; break;
    case 0x8023: r.digitalSourceType = 0; break;
    case 0x8026: r.composition = 0; break;
    case 0x802B: r.imageRank = 0; break;
    case 0x802C: r.callForImage = false; break;
    case 0x802D: r.exclusiveCoverage = false; break;
    case 0x8019: r.imageCreators.clear(); break;
    case 0x801A: r.copyrightOwners.clear(); break;
    case 0x8021: r.imageRegistry.clear(); break;
    case 0x8010: r.locationsShown.clear(); break;
    case 0x8024: r.artworkOrObjects.clear(); break;
    case 0x8022: r.maxAvailDimensions.clearRecord(); break;
    case 0x800F: r.locationCreated.clearRecord(); break;
    default: IPTCSetDataSet(&r, entry.id, entry.occurrence, ""); break;
  }
}

}  // namespace

void CIPTCBaseDialog::ClearFields() {
  if (AppUtils::IsOptionKeyDown()) {
    RunClearFieldsChooser();
    return;
  }
  const bool pad = IsStationeryPad();
  IPTCRec* work = IPTCNewRecord();
  if (!work) return;
  bool changed = false, second = false;
  GetFieldsIntoRecord(work, changed, second);
  for (const ClearEntry& entry : kClearTable) {
    // Value and apply box are two separate choices: in the pad a field can lose its text and keep
    // its box, or the reverse.
    if (IsIPTCClearField(entry.identifier, pad)) EmptyValue(*work, entry);
    if (pad && IsIPTCClearApplyCheckbox(entry.identifier, pad))
      IPTCSetFieldFlag(work, 0, entry.id, entry.occurrence);
  }
  if (pad) {
    // For these three the apply box is looked at only once the field itself is in the Clear set;
    // the last argument is true when the box is not to be cleared.
    if (IsIPTCClearField("Color Class", pad))
      IPTCSetColorClass(work, "", 0, !IsIPTCClearApplyCheckbox("Color Class", pad));
    if (IsIPTCClearField("Rating", pad)) IPTCSetRating(work, "", 0, !IsIPTCClearApplyCheckbox("Rating", pad));
    if (IsIPTCClearField("Tag", pad)) IPTCSetTag(work, "", 0, !IsIPTCClearApplyCheckbox("Tag", pad));
  }
  std::shared_ptr<KIVImageInfoRec> info;
  // Clearing the time goes back to what the image states: its capture time if there is one, a date
  // without time if the image states none, and an empty value when there is no current image.
  if (!pad && IsIPTCClearField("Time and Date", pad)) {
    GetCurrentImageInfo(info);
    if (info && KIVCaptureDateIsStated(info.get())) {
      IPTCSetTimeCreated(work, info->captureDate);
    } else if (info) {
      work->dateCreated.dateOnly = true;  // no time the file states
    } else {
      work->dateCreated = VTDateTime();
    }
  }
  const bool allUneditable = IsIPTCClearField(kAllUneditableFields, pad);
  if (allUneditable) IPTCFreeExtraDataSets(work);
  const bool date = IsIPTCClearField("Date", pad);
  // Runs after the time step, because that step may reset the whole of dateCreated.
  if (date) {
    IPTCSetFieldFlag(work, 0, kIPTCDateCreated, 0);
    if (!pad) {
      GetCurrentImageInfo(info);
      if (info && KIVCaptureDateIsStated(info.get()))
        IPTCSetDateCreatedDateOnly(work, info->captureDate);
      else if (info)
        IPTCClearDateCreated(work);  // the file's creation time is no date of the photo
    }
  }
  // Mode 0 replaces every field, which is why the scratch record had to start out with the current
  // values.
  SetFieldsFromRecord(work, 0);
  // Has to follow SetFieldsFromRecord, which would otherwise overwrite the new date. m_dateValue
  // is kept equal to the control.
  if (pad && date && (m_dateCombo.GetCurSel() == 0 || m_dateCombo.GetCurSel() == 1)) {
    m_dateControl.value.SetToNow();
    m_dateControl.hasDate = true;
    m_dateValue = m_dateControl.value;
  }
  // The extra data sets have no control to carry their removal, so they are freed in the dialog's
  // own record too, and m_fieldsCleared notes the change.
  if (allUneditable && IPTCHasExtraDataSets(m_record)) {
    IPTCFreeExtraDataSets(m_record);
    m_fieldsCleared = true;
  }
  IPTCDisposeRecord(&work);
}
