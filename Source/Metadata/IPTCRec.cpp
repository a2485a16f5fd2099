/*
 * Creates, copies, clears and tests metadata records, and gives their small text structures access
 * by index and by key. Most members copy by plain assignment, but the extra datasets are malloc'ed
 * blocks owned by one record, so construction, copying, clearing and destruction all go through
 * IPTCFreeExtraDataSets or copyExtraDataSets. The structures supply a key list and a slot function
 * in the same order, and IPTCTextStruct builds lookup, comparison and clearing on those two. The
 * date functions share one rule for whether a record has a date, which the test for an empty
 * record also uses.
 */
#include "Metadata/IPTCRec.h"

#include "Foundation/SKLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Records/KIVImageInfo.h"
#include "Metadata/IPTCInternal.h"

// Flags are stored by position here, so moving or inserting an entry changes which field a flag
// array's element refers to. A position cannot be computed from the ID either: 0x8001 is at 26,
// but 0x801D comes before 0x801C, at 53 and 54.
const IPTCFieldID IPTCFieldTable[kIPTCFieldCount] = {
    0x0237, 0x023C, 0x025A, 0x025F, 0x0265, 0x0264, 0x0205, 0x020F, 0x0214, 0x0214,  // 0
    0x0214, 0x0219, 0x0207, 0x0250, 0x0255, 0x026E, 0x0273, 0x027A, 0x0278, 0x0269,  // 10
    0x0228, 0x0267, 0x020A, 0x0274, 0x02C7, 0x025C, 0x8001, 0x8002, 0x8003, 0x8004,  // 20
    0x8005, 0x8006, 0x8007, 0x8008, 0x8009, 0x800A, 0x800B, 0x800C, 0x800D, 0x800E,  // 30
    0x800F, 0x8010, 0x8011, 0x8012, 0x8013, 0x8014, 0x8015, 0x8016, 0x8017, 0x8018,  // 40
    0x8019, 0x801A, 0x801B, 0x801D, 0x801C, 0x801E, 0x801F, 0x8020, 0x8021, 0x8022,  // 50
    0x8023, 0x8024, 0x8025, 0x8026, 0x8027, 0x8028, 0x8029, 0x802A, 0x802B, 0x802C,  // 60
    0x802D,                                                                          // 70
};

namespace {

void LogToMainLog(const char* file, int line, const char* message) {
  SKLogMessage(file, line, "$Revision$", message);
}

// Never null, since IPTCSetLogFunction turns null into the default; IPTCLogUnexpected therefore
// calls it without a test.
IPTCLogFunction gLogFunction = &LogToMainLog;

// A month or day of 0 fails, which is what IPTCClearDateCreated relies on to leave a record
// without a date. Year 0 passes here; IPTCHasDateCreated rules it out itself.
bool ValidDate(const VTDateTime& d) {
  return d.year >= -999 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
}

template <class T>
bool AnyNonEmpty(const std::vector<T>& list) {
  for (const T& item : list)
    if (!item.isEmpty()) return true;
  return false;
}

}  // namespace

void IPTCSetLogFunction(IPTCLogFunction fn) { gLogFunction = fn ? fn : &LogToMainLog; }

void IPTCLogUnexpected(const char* where, const char* file, int line) {
  std::string message = std::string("Unexpected exception in ") + where;
  gLogFunction(file, line, message.c_str());
}

// ---- structures ----

std::string* IPTCTextStruct::GetStringAtIndex(int index) {
  // The range check belongs here because the Slot functions do none: the ones with an array would
  // read past its end, and the two-member ones would take any index but 0 for the second member.
  return index >= 0 && index < Count() ? Slot(index) : nullptr;
}

std::string IPTCTextStruct::GetKeyAtIndex(int index) const {
  return index >= 0 && index < Count() ? std::string(Keys()[index]) : std::string();
}

std::string* IPTCTextStruct::GetStringForKey(const std::string& key) {
  // Compares exactly, including case, and the key's position picks the slot, so each structure's
  // Keys and Slot must list the members in the same order.
  for (int i = 0; i < Count(); ++i)
    if (key == Keys()[i]) return Slot(i);
  return nullptr;
}

bool IPTCTextStruct::isEmpty() const {
  for (int i = 0; i < Count(); ++i)
    if (!GetStringAtIndex(i)->empty()) return false;
  return true;
}

// Compares position by position, so two structures are equal when every text is, including texts
// that are empty in both.
bool IPTCTextStruct::sameTexts(const IPTCTextStruct& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (*GetStringAtIndex(i) != *other.GetStringAtIndex(i)) return false;
  return true;
}

void IPTCTextStruct::clearTexts() {
  for (int i = 0; i < Count(); ++i) Slot(i)->clear();
}

const char* const* IPTCLocation::Keys() const {
  // Same order as the slots below: "cy" is at index 3, where Slot returns countryName. A new
  // member needs an entry in both lists and a higher Count().
  static const char* const keys[] = {"sl", "ci", "st", "cy", "cc", "wr"};
  return keys;
}

std::string* IPTCLocation::Slot(int i) {
  // Filled on each call, not static, because the addresses belong to this one object.
  std::string* slots[] = {&sublocation, &city, &provinceState, &countryName, &countryCode, &worldRegion};
  return slots[i];
}

void IPTCLocation::clearRecord() {
  try {
    clearTexts();
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCLocation::clearRecord()");
  }
}

const char* const* PLUSNameIDPair::Keys() const {
  static const char* const keys[] = {"nm", "id"};
  return keys;
}

std::string* PLUSNameIDPair::Slot(int i) { return i == 0 ? &name : &identifier; }

void PLUSNameIDPair::clearRecord() {
  try {
    clearTexts();
  } catch (...) {
    IPTC_LOG_UNEXPECTED("PLUSNameIDPair::clearRecord()");
  }
}

const char* const* IPTCImageRegistry::Keys() const {
  static const char* const keys[] = {"oi", "ii"};
  return keys;
}

std::string* IPTCImageRegistry::Slot(int i) { return i == 0 ? &organisationID : &itemID; }

const char* const* IPTCArtworkOrObject::Keys() const {
  // Paired by position with the slots below, for example "i#" at index 4 with
  // sourceInventoryNumber.
  static const char* const keys[] = {"ti", "dc", "cr", "sc", "i#", "cn"};
  return keys;
}

std::string* IPTCArtworkOrObject::Slot(int i) {
  std::string* slots[] = {&title, &dateCreated, &creator, &source, &sourceInventoryNumber, &copyrightNotice};
  return slots[i];
}

const char* const* IPTCMaxImageDimensions::Keys() const {
  static const char* const keys[] = {"w", "h"};
  return keys;
}

std::string* IPTCMaxImageDimensions::Slot(int i) { return i == 0 ? &width : &height; }

void IPTCMaxImageDimensions::clearRecord() { clearTexts(); }

// ---- the record ----

IPTCRec::IPTCRec() { dateCreated.SetToToday(); }

// Runs the default constructor first so that the block pointers are null when copy() begins by
// freeing them.
IPTCRec::IPTCRec(const IPTCRec& other) : IPTCRec() { copy(other); }

IPTCRec& IPTCRec::operator=(const IPTCRec& other) {
  copy(other);
  return *this;
}

IPTCRec::~IPTCRec() { IPTCFreeExtraDataSets(this); }

void IPTCRec::clearRecord() {
  try {
    // Must come before the assignment, which overwrites the block pointers with the blank record's
    // nulls and would leak the blocks.
    IPTCFreeExtraDataSets(this);
    IPTCRec blank;
    static_cast<IPTCRecFields&>(*this) = static_cast<const IPTCRecFields&>(blank);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCRec::clearRecord()");
  }
}

void IPTCRec::copy(const IPTCRec& other) {
  // Copying a record onto itself would free its extra datasets before they could be copied.
  if (this == &other) return;
  try {
    IPTCFreeExtraDataSets(this);
    static_cast<IPTCRecFields&>(*this) = static_cast<const IPTCRecFields&>(other);
    // The assignment shared the other record's blocks; make them ours.
    for (uint32_t i = 0; i < kIPTCMaxExtraDataSets; ++i) {
      // copyExtraDataSets starts by freeing whatever this record points to. If the shared pointers
      // were still here, that would free the other record's blocks, and both records would later
      // use freed memory.
      extraData[i] = nullptr;
      extraLengths[i] = 0;
      extraIDs[i] = 0;
    }
    extraCount = 0;
    copyExtraDataSets(other);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCRec::copy()");
  }
}

void IPTCRec::copyExtraDataSets(const IPTCRec& other) {
  if (this == &other) return;
  IPTCFreeExtraDataSets(this);
  // Limits the count to the 20 slots of the arrays, so the loop stays inside them.
  extraCount = other.extraCount > kIPTCMaxExtraDataSets ? kIPTCMaxExtraDataSets : other.extraCount;
  for (uint32_t i = 0; i < extraCount; ++i) {
    // Entries keep their index, and a skipped one leaves a gap that is still counted: with three
    // entries of which the second has no data, extraCount is 3 and slot 1 holds null, length 0 and
    // ID 0. Code that walks the entries must expect null data.
    if (!other.extraData[i] || other.extraLengths[i] == 0) continue;
    // Allocated with malloc because IPTCFreeExtraDataSets releases the blocks with free.
    auto* block = static_cast<uint8_t*>(std::malloc(other.extraLengths[i]));
    if (!block) continue;
    std::memcpy(block, other.extraData[i], other.extraLengths[i]);
    extraData[i] = block;
    extraLengths[i] = other.extraLengths[i];
    extraIDs[i] = other.extraIDs[i];
  }
}

// Copies member by member, leaving the other fields, the apply and merge flag arrays and the
// licensors as they are. The agency fields bring their own apply and merge flags along. A member
// added here usually belongs in hasXmpOnlyFields as well.
void IPTCRec::copyXmpOnlyFields(const IPTCRec& o) {
  try {
    scene = o.scene;
    subjectCode = o.subjectCode;
    intellectualGenre = o.intellectualGenre;
    usageTerms = o.usageTerms;
    contactAddress = o.contactAddress;
    contactCity = o.contactCity;
    contactRegion = o.contactRegion;
    contactPostalCode = o.contactPostalCode;
    contactCountry = o.contactCountry;
    contactEmail = o.contactEmail;
    contactPhone = o.contactPhone;
    contactURL = o.contactURL;
    copyrightInfoURL = o.copyrightInfoURL;
    personInImage = o.personInImage;
    locationCreated = o.locationCreated;
    locationsShown = o.locationsShown;
    organisationInImageName = o.organisationInImageName;
    organisationInImageCode = o.organisationInImageCode;
    event = o.event;
    additionalModelInfo = o.additionalModelInfo;
    modelAge = o.modelAge;
    minorModelAgeDisclosure = o.minorModelAgeDisclosure;
    modelReleaseStatus = o.modelReleaseStatus;
    modelReleaseID = o.modelReleaseID;
    imageCreators = o.imageCreators;
    copyrightOwners = o.copyrightOwners;
    propertyReleaseStatus = o.propertyReleaseStatus;
    propertyReleaseID = o.propertyReleaseID;
    imageSupplier = o.imageSupplier;
    imageSupplierImageID = o.imageSupplierImageID;
    imageRegistry = o.imageRegistry;
    maxAvailDimensions = o.maxAvailDimensions;
    digitalSourceType = o.digitalSourceType;
    artworkOrObjects = o.artworkOrObjects;
    personality = o.personality;
    composition = o.composition;
    routingDestinations = o.routingDestinations;
    routingExclusions = o.routingExclusions;
    imageRank = o.imageRank;
    callForImage = o.callForImage;
    exclusiveCoverage = o.exclusiveCoverage;
    qwCustomFields = o.qwCustomFields;
    applyQwCustom = o.applyQwCustom;
    mergeQwCustom = o.mergeQwCustom;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCRec::copyXmpOnlyFields()");
  }
}

bool IPTCRec::hasXmpOnlyFields() const {
  const std::string* texts[] = {
      &scene, &subjectCode, &intellectualGenre, &usageTerms, &contactAddress, &contactCity,
      &contactRegion, &contactPostalCode, &contactCountry, &contactEmail, &contactPhone, &contactURL,
      &copyrightInfoURL, &personInImage, &organisationInImageName, &organisationInImageCode, &event,
      &additionalModelInfo, &modelAge, &modelReleaseID, &propertyReleaseID, &imageSupplierImageID,
      &personality, &routingDestinations, &routingExclusions};
  for (const std::string* t : texts)
    if (!t->empty()) return true;
  if (!locationCreated.isEmpty() || !imageSupplier.isEmpty() || !maxAvailDimensions.isEmpty()) return true;
  // Lists count by having entries, not by content: one location with all texts empty is enough for
  // true, whereas the single structures above must hold some text.
  if (!locationsShown.empty() || !imageCreators.empty() || !copyrightOwners.empty() ||
      !imageRegistry.empty() || !artworkOrObjects.empty() || !qwCustomFields.empty())
    return true;
  // For the enumerations 0 means not set, so any other value counts.
  return minorModelAgeDisclosure || modelReleaseStatus || propertyReleaseStatus || digitalSourceType ||
         composition || imageRank || callForImage || exclusiveCoverage;
}

IPTCRec* IPTCNewRecord() {
  try {
    return new IPTCRec();
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCNewRecord()");
    return nullptr;
  }
}

IPTCRec* IPTCNewRecord(const IPTCRec* from) {
  try {
    auto* rec = new IPTCRec();
    if (from) rec->copy(*from);
    return rec;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCNewRecord()");
    return nullptr;
  }
}

void IPTCDisposeRecord(IPTCRec** rec) {
  if (!rec || !*rec) return;
  delete *rec;
  *rec = nullptr;
}

void IPTCClearRecord(IPTCRec* rec) {
  if (rec) rec->clearRecord();
}

// Extra datasets, flags, licensors and the label, colour class, rating and tag texts are not
// looked at, so a record can be empty here and still carry them. IPTCHasExtraDataSets and
// IPTCHasFlaggedFields test for two of these.
bool IPTCIsRecordEmpty(const IPTCRec* rec) {
  if (!rec) return true;
  // A time without a date counts as content, although IPTCHasDateCreated is false for it.
  if (IPTCHasDateCreated(rec) || rec->timeWithoutDate) return false;
  const std::string* texts[] = {
      &rec->city, &rec->sublocation, &rec->provinceState, &rec->countryName, &rec->countryCode,
      &rec->objectName, &rec->category, &rec->supplementalCategory1, &rec->supplementalCategory2,
      &rec->supplementalCategory3, &rec->keywords, &rec->editStatus, &rec->byline, &rec->bylineTitle,
      &rec->credit, &rec->source, &rec->writerEditor, &rec->caption, &rec->headline,
      &rec->specialInstructions, &rec->transmissionReference, &rec->urgency, &rec->copyrightNotice};
  for (const std::string* t : texts)
    if (!t->empty()) return false;
  if (rec->hasXmpOnlyFields()) return false;
  if (AnyNonEmpty(rec->locationsShown)) return false;
  return true;
}

bool IPTCHasFlaggedFields(const IPTCRec* rec) {
  if (!rec) return false;
  // Only the first 71 of the 128 flags correspond to table positions. Colour class, rating, tag
  // and the agency fields have flags of their own, tested below.
  for (int i = 0; i < kIPTCFieldCount; ++i)
    if (rec->applyFlags[i]) return true;
  return rec->applyColorClass || rec->applyRating || rec->applyTag || rec->applyQwCustom;
}

bool IPTCHasExtraDataSets(const IPTCRec* rec) { return rec && rec->extraCount != 0; }

void IPTCFreeExtraDataSets(IPTCRec* rec) {
  if (!rec) return;
  // Goes through all slots, not just extraCount of them; free accepts null, so gaps do no harm.
  // Everything is reset afterwards, so a second call does nothing and the destructor can follow
  // any earlier clearing.
  for (int i = 0; i < kIPTCMaxExtraDataSets; ++i) {
    std::free(rec->extraData[i]);
    rec->extraData[i] = nullptr;
    rec->extraLengths[i] = 0;
    rec->extraIDs[i] = 0;
  }
  rec->extraCount = 0;
}

// Carries over what describes the photo's IIM block, leaving the text fields and flags of `to`
// alone. Blocks `to` already had are freed.
void IPTCCopyBinaryState(IPTCRec* to, const IPTCRec* from) {
  if (!to || !from || to == from) return;
  to->isUTF8 = from->isUTF8;
  to->iimLineEndings = from->iimLineEndings;
  to->iimTextUnreadable = from->iimTextUnreadable;
  to->iimTextBeyondASCII = from->iimTextBeyondASCII;
  to->copyExtraDataSets(*from);
}

bool IPTCHasDateCreated(const IPTCRec* rec) {
  // Negative years down to -999 count as dates: 15 March of year -44 is one, while year 0 is none
  // whatever its month and day.
  return rec && rec->dateCreated.year != 0 && ValidDate(rec->dateCreated);
}

void IPTCClearDateCreated(IPTCRec* rec) {
  if (!rec) return;
  rec->dateCreated = VTDateTime();
  // Month and day 0 make IPTCHasDateCreated false whatever year a default VTDateTime holds.
  rec->dateCreated.month = rec->dateCreated.day = 0;
  rec->dateCreated.dateOnly = true;
  rec->timeWithoutDate = false;
}

void IPTCSetDateCreated(IPTCRec* rec, const VTDateTime& date) {
  if (rec) rec->dateCreated = date;
}

// Leaves the hour, minute, second, fraction and zone alone, so it can be combined with
// IPTCSetTimeCreated in either order to join a date and a time from separate sources.
void IPTCSetDateCreatedDateOnly(IPTCRec* rec, const VTDateTime& date) {
  if (!rec) return;
  rec->dateCreated.year = date.year;
  rec->dateCreated.month = date.month;
  rec->dateCreated.day = date.day;
  rec->dateCreated.hasTime = false;
}

void IPTCSetTimeCreated(IPTCRec* rec, const VTDateTime& date) {
  if (!rec) return;
  VTDateTime& d = rec->dateCreated;
  d.hour = date.hour;
  d.minute = date.minute;
  d.second = date.second;
  // Fraction and zone are taken over only when `date` has them; otherwise the record keeps its
  // earlier ones. Setting 14:30 without a zone on a record with zone +2 leaves it at 14:30 with
  // zone +2. IPTCClearDateCreated beforehand avoids such a mix.
  if (date.hasFraction) {
    d.hasFraction = true;
    d.fraction = date.fraction;
  }
  if (date.hasZone) {
    d.hasZone = true;
    d.zoneHours = date.zoneHours;
    d.zoneMinutes = date.zoneMinutes;
  }
  d.hasTime = false;
  d.dateOnly = false;
}

void IPTCGetDateCreated(const IPTCRec* rec, VTDateTime& date) {
  // For a null record the caller's `date` stays as it was, so it should hold a sensible value
  // beforehand.
  if (rec) date = rec->dateCreated;
}

void IPTCGetDateCreatedDateOnly(const IPTCRec* rec, VTDateTime& date) {
  if (!rec) return;
  // Starting from a new value drops the time, fraction and zone the caller's variable held. The
  // date is copied without a validity test, so a record without a date hands over its month and
  // day of 0; ask IPTCHasDateCreated first.
  date = VTDateTime();
  date.year = rec->dateCreated.year;
  date.month = rec->dateCreated.month;
  date.day = rec->dateCreated.day;
  date.hour = date.minute = date.second = 0;
}
