/*
 * Copies the flagged fields of a pad record into a target record. IPTCApplyStationery walks
 * IPTCFieldTable and calls ApplyField for each flagged position; that picks a helper for dates,
 * caption, lists or plain text, or assigns the member directly. Labels and custom fields follow
 * after the walk, under switches of their own. Both applyFlags and mergeFlags are indexed by table
 * position, not by field identifier. IPTCHaveSequenceVar makes the same walk but only reads.
 */
#include "Metadata/IPTCStationery.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCInternal.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/VariablesSeams.h"
#include "Settings/PreferencesApplication.h"

namespace {

// Appends each pad entry the target does not hold yet (the structures' own equality).
template <typename T>
void MergeList(std::vector<T>& target, const std::vector<T>& pad) {
  // The search also sees entries appended by this loop, so a pad holding A twice adds A once. The
  // target's own entries keep their order.
  for (const T& entry : pad)
    if (std::find(target.begin(), target.end(), entry) == target.end()) target.push_back(entry);
}

// Without merging the pad's list replaces the target's outright, so an empty pad list empties it.
template <typename T>
void ApplyList(std::vector<T>& target, const std::vector<T>& pad, bool merge) {
  if (merge)
    MergeList(target, pad);
  else
    target = pad;
}

// Date styles: 2 takes the capture date, 3 the file date, 0 the pad's own date, and anything else
// today. Style 3 without a file date fails the later tests too and so ends at today, whereas style
// 2 without a capture date changes nothing.
void ApplyDateCreated(const IPTCRec& pad, IPTCRec& target, const VTDateTime* captureDate,
                      const VTDateTime* fileDate) {
  if (pad.applyDateType == 2) {
    // A photo without a capture date keeps its own date: today is not when it was taken.
    if (captureDate) IPTCSetDateCreated(&target, *captureDate);
  } else if (pad.applyDateType == 3 && fileDate) {
    IPTCSetDateCreated(&target, *fileDate);
  } else if (pad.applyDateType == 0) {
    IPTCSetDateCreatedDateOnly(&target, pad.dateCreated);
  } else {
    VTDateTime today;
    today.SetToToday();
    IPTCSetDateCreatedDateOnly(&target, today);
  }
}

// No separator is added. With pad "A " and target "b", style 0 gives "A b", 1 gives "A " and 2
// gives "bA "; other styles leave the caption alone.
void ApplyCaption(const IPTCRec& pad, IPTCRec& target) {
  switch (pad.captionMergeStyle) {
    case 0: target.caption = pad.caption + target.caption; break;
    case 1: target.caption = pad.caption; break;
    case 2: target.caption += pad.caption; break;
    default: break;
  }
}

void ApplyText(const IPTCRec& pad, IPTCRec& target, IPTCFieldID id, uint8_t occurrence, bool merge) {
  std::string padText, targetText;
  if (!IPTCGetDataSet(&pad, id, occurrence, true, padText)) return;
  if (!IPTCGetDataSet(&target, id, occurrence, true, targetText)) return;
  // The target's items are read first, so they keep their order and spelling: cat, Dog merged with
  // dog, bird gives cat, Dog, bird. A field that is not repeatable is replaced even when its merge
  // flag is set.
  if (merge && IPTCIsRepeatableField(id)) {
    std::vector<std::string> items;
    IPTCGetRepeatableItemsAsVector(targetText, items);
    IPTCGetRepeatableItemsAsVector(padText, items);  // skips items already there, ignoring case
    std::string joined;
    IPTCFormatVectorAsString(items, joined, true);
    IPTCSetDataSet(&target, id, occurrence, joined);
  } else {
    IPTCSetDataSet(&target, id, occurrence, padText);
  }
}

// The merge flag matters only to the lists and to ApplyText. Cases that assign a member replace
// it, even with an empty or zero value.
void ApplyField(const IPTCRec& pad, IPTCRec& target, int pos, uint8_t occurrence,
                const VTDateTime* captureDate, const VTDateTime* fileDate) {
  const IPTCFieldID id = IPTCFieldTable[pos];
  const bool merge = pad.mergeFlags[pos];
  switch (id) {
    case kIPTCSupplementalCategory:
      // Three single-valued slots: never merged.
      IPTCSetDataSet(&target, id, occurrence,
                     occurrence == 1   ? pad.supplementalCategory1
                     : occurrence == 2 ? pad.supplementalCategory2
                                       : pad.supplementalCategory3);
      return;
    case kIPTCDateCreated: ApplyDateCreated(pad, target, captureDate, fileDate); return;
    case kIPTCTimeCreated: {
      // Through the text form, so a pad without a zone takes the hook's.
      std::string text;
      if (IPTCGetDataSet(&pad, id, 0, true, text)) IPTCSetDataSet(&target, id, 0, text);
      return;
    }
    // The caption follows captionMergeStyle; its merge flag is not consulted.
    case kIPTCCaption: ApplyCaption(pad, target); return;
    case kIPTCQwCustomFields: return;  // handled after the walk, by its own switch
    case 0x800F: target.locationCreated = pad.locationCreated; return;
    case 0x8010: ApplyList(target.locationsShown, pad.locationsShown, merge); return;
    case 0x8019: ApplyList(target.imageCreators, pad.imageCreators, merge); return;
    case 0x801A: ApplyList(target.copyrightOwners, pad.copyrightOwners, merge); return;
    case 0x8021: ApplyList(target.imageRegistry, pad.imageRegistry, merge); return;
    case 0x8024: ApplyList(target.artworkOrObjects, pad.artworkOrObjects, merge); return;
    // Only the two measures are assigned, not the structure as a whole.
    case 0x8022:
      target.maxAvailDimensions.width = pad.maxAvailDimensions.width;
      target.maxAvailDimensions.height = pad.maxAvailDimensions.height;
      return;
    case 0x8016: target.minorModelAgeDisclosure = pad.minorModelAgeDisclosure; return;
    case 0x8018: target.modelReleaseStatus = pad.modelReleaseStatus; return;
    case 0x801D: target.propertyReleaseStatus = pad.propertyReleaseStatus; return;
    case 0x8023: target.digitalSourceType = pad.digitalSourceType; return;
    case 0x8026: target.composition = pad.composition; return;
    case 0x802B: target.imageRank = pad.imageRank; return;
    case 0x802C: target.callForImage = pad.callForImage; return;
    case 0x802D: target.exclusiveCoverage = pad.exclusiveCoverage; return;
    default:
      // Reserved identifiers have no text form, so this changes nothing for them.
      ApplyText(pad, target, id, occurrence, merge);
      return;
  }
}

void ApplyLabelsAndCustomFields(const IPTCRec& pad, IPTCRec& target) {
  if (pad.applyColorClass) {
    target.colorClassText = pad.colorClassText;
    // Only a single digit from 0 to 8 is passed on: "3" sets the urgency to "3", while an empty
    // text or "9" leaves the urgency as it was.
    const std::string& cc = target.colorClassText;
    // Comes after the walk so the colour class wins over an urgency the pad applied.
    if (IPTCGetSynchColorClassAndUrgency() && cc.size() == 1 && cc[0] >= '0' && cc[0] <= '8')
      target.urgency = cc;
  }
  if (pad.applyRating) target.ratingText = pad.ratingText;
  if (pad.applyTag) target.tagText = pad.tagText;
  // Both the application setting and the pad's own switch must be on.
  if (GetApplicationSettings().qwCustomFeaturesEnabled && pad.applyQwCustom) {
    if (pad.mergeQwCustom)
      MergeList(target.qwCustomFields, pad.qwCustomFields);
    else
      target.qwCustomFields = pad.qwCustomFields;
  }
}

}  // namespace

void IPTCApplyStationery(const IPTCRec* pad, IPTCRec* target, const VTDateTime* captureDate,
                         const VTDateTime* fileDate) {
  if (!target || !IPTCHasFlaggedFields(pad)) return;
  try {
    uint8_t suppOccurrence = 0;
    for (int pos = 0; pos < kIPTCFieldCount; ++pos) {
      // The counter advances before the flag is tested, so unflagged slots count too. If only the
      // third supplemental category is flagged, it still gets occurrence 3 and fills the third
      // slot.
      const uint8_t occurrence =
          IPTCFieldTable[pos] == kIPTCSupplementalCategory ? ++suppOccurrence : 0;
      if (pad->applyFlags[pos]) ApplyField(*pad, *target, pos, occurrence, captureDate, fileDate);
    }
    ApplyLabelsAndCustomFields(*pad, *target);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCApplyStationery()");
  }
}

// Looks at the text form of flagged fields and stops at the first one with a sequence variable.
bool IPTCHaveSequenceVar(const IPTCRec* pad) {
  if (!pad) return false;
  try {
    uint8_t suppOccurrence = 0;
    for (int pos = 0; pos < kIPTCFieldCount; ++pos) {
      const IPTCFieldID id = IPTCFieldTable[pos];
      const uint8_t occurrence = id == kIPTCSupplementalCategory ? ++suppOccurrence : 0;
      // The skip has to stay below the occurrence count, or later supplemental categories would be
      // read from the wrong slot.
      if (!pad->applyFlags[pos]) continue;
      std::string text;
      if (IPTCGetDataSet(pad, id, occurrence, true, text) && HookedHasSequenceVariable(text)) return true;
    }
    return false;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCHaveSequenceVar()");
    return false;
  }
}
