/*
 * Keeps recent IPTC records in memory and applies one to another record on request.
 * AddIPTCSnapshot has MakeIPTCSnapshotRecord copy a record and flag its filled fields, then puts
 * the copy at the front of a static deque; ApplyIPTCSnapshot later passes an entry to
 * IPTCApplyStationery, which reads those flags. Entries are addressed by position, so an addition
 * shifts the earlier ones by one and an index holds only until the list changes.
 */
#include "Metadata/IPTCSnapshots.h"

#include <deque>

#include "Foundation/StringUtils.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCInternal.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCStationery.h"
#include "Metadata/VariableBraces.h"
#include "Metadata/VariablesSeams.h"
#include "Settings/PreferencesApplication.h"

namespace {

constexpr size_t kTitleMaxChars = 32;

// Built on first use; the other functions reach the list through here.
std::deque<IPTCRec>& Snapshots() {
  static std::deque<IPTCRec> list;
  return list;
}

// Whether the field at table position `pos` holds a value worth applying again.
bool FieldHoldsValue(const IPTCRec& r, int pos, uint8_t occurrence) {
  const IPTCFieldID id = IPTCFieldTable[pos];
  switch (id) {
    case kIPTCDateCreated:
    case kIPTCTimeCreated: return false;  // a snapshot never moves a photo's date
    case 0x800F: return !r.locationCreated.isEmpty();
    case 0x8022: return !r.maxAvailDimensions.isEmpty();
    case 0x8010: return !r.locationsShown.empty();
    case 0x8019: return !r.imageCreators.empty();
    case 0x801A: return !r.copyrightOwners.empty();
    case 0x8021: return !r.imageRegistry.empty();
    case 0x8024: return !r.artworkOrObjects.empty();
    // For these numeric members 0 means no value, so it is not flagged and cannot blank what a
    // photo already has.
    case 0x8016: return r.minorModelAgeDisclosure != 0;
    case 0x8018: return r.modelReleaseStatus != 0;
    case 0x801D: return r.propertyReleaseStatus != 0;
    case 0x8023: return r.digitalSourceType != 0;
    case 0x8026: return r.composition != 0;
    case 0x802B: return r.imageRank != 0;
    case 0x8025: return !r.personality.empty();
    case 0x8028: return !r.routingDestinations.empty();
    case 0x802A: return !r.routingExclusions.empty();
    case 0x802C:
    case 0x802D: return true;  // a flag's "off" is a value too
    default: {
      std::string text;
      // The remaining fields count as filled when their text form can be read and is not empty.
      return IPTCGetDataSet(&r, id, occurrence, true, text) && !text.empty();
    }
  }
}

}  // namespace

void MakeIPTCSnapshotRecord(const IPTCRec* source, IPTCRec* dest) {
  if (!source || !dest) return;
  try {
    dest->copy(*source);
    uint8_t suppOccurrence = 0;
    // Every flag is overwritten, so the source's own apply choices do not carry over. Supplemental
    // categories get occurrence 1, 2, 3 in table order, other fields 0.
    for (int pos = 0; pos < kIPTCFieldCount; ++pos) {
      const uint8_t occurrence =
          IPTCFieldTable[pos] == kIPTCSupplementalCategory ? ++suppOccurrence : 0;
      dest->applyFlags[pos] = FieldHoldsValue(*dest, pos, occurrence);
    }
    // With the setting off, applyQwCustom stays as the copy left it.
    if (GetApplicationSettings().qwCustomFeaturesEnabled) dest->applyQwCustom = !source->qwCustomFields.empty();
  } catch (...) {
    IPTC_LOG_UNEXPECTED("MakeIPTCSnapshotRecord()");
  }
}

void AddIPTCSnapshot(const IPTCRec* rec) {
  if (!rec) return;
  try {
    IPTCRec snapshot;
    MakeIPTCSnapshotRecord(rec, &snapshot);
    auto& list = Snapshots();
    // The newest goes in first, so a full list briefly holds 21 before the oldest drops off the
    // back.
    list.push_front(snapshot);
    while (list.size() > kIPTCSnapshotCapacity) list.pop_back();
  } catch (...) {
    IPTC_LOG_UNEXPECTED("AddIPTCSnapshot()");
  }
}

size_t GetIPTCSnapshotCount() { return Snapshots().size(); }

void ClearIPTCSnapshotsForTesting() { Snapshots().clear(); }

bool HaveIPTCSnapshots() { return !Snapshots().empty(); }

void GetIPTCSnapshotTitle(size_t index, KIVImageInfoRec* info, std::string& title) {
  title.clear();
  try {
    IPTCRec& entry = Snapshots().at(index);
    std::string text = "{caption}";
    HookedExpandVariablesInText(&KIVPrefs::GetGlobalKIVPrefs(), nullptr, info, &entry, text, true, false, false);
    // Unescaping comes before shortening, so the limit applies to the text as shown and the cut
    // cannot split an escape.
    UnescapeVariableBraces(text);
    title = AbbreviateMiddle(text, kTitleMaxChars);
    if (title.empty()) title = StringPrintf("IPTC Snapshot %zu", index + 1);
  } catch (...) {
    title.clear();
    IPTC_LOG_UNEXPECTED("GetIPTCSnapshotTitle()");
  }
}

bool ApplyIPTCSnapshot(IPTCRec* rec, size_t index, KIVImageInfoRec* info) {
  // An empty list is answered here, before at() could throw, so it leaves no log entry.
  if (!rec || Snapshots().empty()) return false;
  try {
    const IPTCRec& entry = Snapshots().at(index);
    IPTCApplyStationery(&entry, rec, info ? &info->captureDate : nullptr, info ? &info->fileDate : nullptr);
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("ApplyIPTCSnapshot()");
    return false;
  }
}
