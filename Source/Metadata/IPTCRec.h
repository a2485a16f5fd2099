// One photo's IPTC and XMP metadata as a fixed record, and the operations on the
// record as a whole. A record, and the structures it holds, is used by one thread
// at a time; any thread may own one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/VTDateTime.h"

// 0x0100 + n: IIM 1:n; 0x0200 + n: IIM 2:n; 0x8001-0x802D: fields only XMP carries.
using IPTCFieldID = uint16_t;

enum : IPTCFieldID {
  kIPTCCodedCharacterSet = 0x015A,
  kIPTCRecordVersion = 0x0200,
  kIPTCObjectName = 0x0205,
  kIPTCEditStatus = 0x0207,
  kIPTCUrgency = 0x020A,
  kIPTCCategory = 0x020F,
  kIPTCSupplementalCategory = 0x0214,
  kIPTCKeywords = 0x0219,
  kIPTCSpecialInstructions = 0x0228,
  kIPTCDateCreated = 0x0237,
  kIPTCTimeCreated = 0x023C,
  kIPTCByline = 0x0250,
  kIPTCBylineTitle = 0x0255,
  kIPTCCity = 0x025A,
  kIPTCSublocation = 0x025C,
  kIPTCProvinceState = 0x025F,
  kIPTCCountryCode = 0x0264,
  kIPTCCountryName = 0x0265,
  kIPTCTransmissionReference = 0x0267,
  kIPTCHeadline = 0x0269,
  kIPTCCredit = 0x026E,
  kIPTCSource = 0x0273,
  kIPTCCopyrightNotice = 0x0274,
  kIPTCCaption = 0x0278,
  kIPTCWriterEditor = 0x027A,
  kIPTCQwCustomFields = 0x02C7,
  kIPTCLabels = 0x02DD,
  kIPTCEvent = 0x8013,
};

inline constexpr int kIPTCFieldCount = 71;
inline constexpr int kIPTCFlagCount = 128;
inline constexpr int kIPTCMaxExtraDataSets = 20;

// The fixed order of the flaggable fields; a field's position indexes the apply and
// merge flags. Positions 8-10 all hold 2:20 (occurrences 1, 2, 3).
extern const IPTCFieldID IPTCFieldTable[kIPTCFieldCount];

// Texts of a structure by index.
class VTStringAccessibleStruct {
 public:
  virtual ~VTStringAccessibleStruct() = default;
  virtual int GetStringCount() const = 0;
  // The member, or null past the end.
  virtual std::string* GetStringAtIndex(int index) = 0;
  virtual int GetKeyCount() const = 0;
  // The key as a new text, empty past the end.
  virtual std::string GetKeyAtIndex(int index) const = 0;
  // The member whose key equals `key` exactly, or null.
  virtual std::string* GetStringForKey(const std::string& key) = 0;
};

// Texts of a structure by short key.
class KeyAccessibleStruct {
 public:
  virtual ~KeyAccessibleStruct() = default;
  virtual int GetKeyCount() const = 0;
  virtual std::string GetKeyAtIndex(int index) const = 0;
  virtual std::string* GetStringForKey(const std::string& key) = 0;
};

// Shared implementation of both interfaces over a fixed list of text members.
class IPTCTextStruct : public VTStringAccessibleStruct, public KeyAccessibleStruct {
 public:
  int GetStringCount() const override { return Count(); }
  std::string* GetStringAtIndex(int index) override;
  int GetKeyCount() const override { return Count(); }
  std::string GetKeyAtIndex(int index) const override;
  std::string* GetStringForKey(const std::string& key) override;

  const std::string* GetStringAtIndex(int index) const {
    return const_cast<IPTCTextStruct*>(this)->GetStringAtIndex(index);
  }
  // True when every text is empty.
  bool isEmpty() const;

 protected:
  IPTCTextStruct() = default;
  IPTCTextStruct(const IPTCTextStruct&) = default;
  IPTCTextStruct& operator=(const IPTCTextStruct&) = default;
  bool sameTexts(const IPTCTextStruct& other) const;
  void clearTexts();

 private:
  virtual int Count() const = 0;
  virtual const char* const* Keys() const = 0;
  virtual std::string* Slot(int index) = 0;
};

// A place: where a photo was taken or what it shows.
class IPTCLocation : public IPTCTextStruct {
 public:
  std::string sublocation, city, provinceState, countryName, countryCode, worldRegion;

  bool operator==(const IPTCLocation& o) const { return sameTexts(o); }
  void clearRecord();

 private:
  int Count() const override { return 6; }
  const char* const* Keys() const override;
  std::string* Slot(int index) override;
};

// A PLUS name with its identifier.
class PLUSNameIDPair : public IPTCTextStruct {
 public:
  std::string name, identifier;

  bool operator==(const PLUSNameIDPair& o) const { return sameTexts(o); }
  void clearRecord();

 private:
  int Count() const override { return 2; }
  const char* const* Keys() const override;
  std::string* Slot(int index) override;
};

// One image registry entry.
class IPTCImageRegistry : public IPTCTextStruct {
 public:
  std::string organisationID, itemID;

  bool operator==(const IPTCImageRegistry& o) const { return sameTexts(o); }

 private:
  int Count() const override { return 2; }
  const char* const* Keys() const override;
  std::string* Slot(int index) override;
};

// An artwork or object shown in the photo.
class IPTCArtworkOrObject : public IPTCTextStruct {
 public:
  std::string title, dateCreated, creator, source, sourceInventoryNumber, copyrightNotice;

  bool operator==(const IPTCArtworkOrObject& o) const { return sameTexts(o); }

 private:
  int Count() const override { return 6; }
  const char* const* Keys() const override;
  std::string* Slot(int index) override;
};

// The largest width and height available, as texts.
class IPTCMaxImageDimensions : public IPTCTextStruct {
 public:
  std::string width, height;

  void clearRecord();

 private:
  int Count() const override { return 2; }
  const char* const* Keys() const override;
  std::string* Slot(int index) override;
};

// The data members of a record; copied memberwise only by IPTCRec itself, which
// takes care of the extra-dataset blocks.
struct IPTCRecFields {
  uint16_t formatVersion = 0x0100;
  uint16_t applyDateType = 2;
  VTDateTime dateCreated;
  // The block gave a Time Created without a Date Created: the time in `dateCreated`
  // is kept (shown and written back) though the date is none.
  bool timeWithoutDate = false;
  std::string city;
  std::string sublocation;
  std::string provinceState;
  std::string countryName;
  std::string countryCode;
  std::string objectName;
  std::string category;
  std::string supplementalCategory1;
  std::string supplementalCategory2;
  std::string supplementalCategory3;
  std::string keywords;
  // The file's own keywords and By-lines that hold the separator: each stays one
  // item where the field's text still shows it (the file's items are not split again).
  std::vector<std::string> wholeKeywords;
  // The keywords only XMP's hierarchical list gave (neither the IIM, dc:subject nor
  // photoshop:Keywords has them): the record keeps them for XMP, the IIM's keywords
  // do not take them (a hierarchy path there is no keyword the photo's IIM stated).
  std::vector<std::string> hierarchyOnlyKeywords;
  // Where reading XMP replaced the IIM's keywords in `keywords`: the IIM's own list
  // and `keywords` as reading left it. While `keywords` is unchanged, the IIM written
  // keeps the photo's own keywords.
  std::string iimKeywords, mergedKeywords;
  std::string editStatus;
  std::string byline;
  std::string bylineTitle;
  std::string credit;
  std::string source;
  std::string writerEditor;
  std::string caption;
  std::string headline;
  std::string specialInstructions;
  std::string transmissionReference;
  std::string urgency;
  std::string copyrightNotice;
  std::string scene;
  std::string subjectCode;
  std::string intellectualGenre;
  std::string usageTerms;
  std::string contactAddress;
  std::string contactCity;
  std::string contactRegion;
  std::string contactPostalCode;
  std::string contactCountry;
  std::string contactEmail;
  std::string contactPhone;
  std::string contactURL;
  std::string copyrightInfoURL;
  std::string personInImage;
  IPTCLocation locationCreated;
  std::vector<IPTCLocation> locationsShown;
  std::string organisationInImageName;
  std::string organisationInImageCode;
  std::string event;
  std::string additionalModelInfo;
  std::string modelAge;
  uint32_t minorModelAgeDisclosure = 0;
  uint32_t modelReleaseStatus = 0;
  std::string modelReleaseID;
  std::vector<PLUSNameIDPair> imageCreators;
  std::vector<PLUSNameIDPair> copyrightOwners;
  // The PLUS licensors the file names (plus:Licensor), read to be shown; no field of
  // the record's table, so the writers leave the file's own as it is.
  std::vector<PLUSNameIDPair> licensors;
  uint32_t propertyReleaseStatus = 0;
  std::string propertyReleaseID;
  PLUSNameIDPair imageSupplier;
  std::string imageSupplierImageID;
  std::vector<IPTCImageRegistry> imageRegistry;
  IPTCMaxImageDimensions maxAvailDimensions;
  uint32_t digitalSourceType = 0;
  std::vector<IPTCArtworkOrObject> artworkOrObjects;
  std::string personality;
  uint32_t composition = 0;
  std::string routingDestinations;
  std::string routingExclusions;
  uint32_t imageRank = 0;
  bool callForImage = false;
  bool exclusiveCoverage = false;
  std::vector<std::string> qwCustomFields;
  bool applyQwCustom = false;
  bool mergeQwCustom = false;
  bool applyFlags[kIPTCFlagCount] = {};
  bool mergeFlags[kIPTCFlagCount] = {};
  uint32_t captionMergeStyle = 1;
  std::string colorClassText;
  // The file's xmp:Label in its own words, read to be shown as it is (a label of the
  // user's own or another program's names no colour class).
  std::string xmpLabelText;
  std::string ratingText;
  std::string tagText;
  int32_t imageNumber = -1;
  bool applyColorClass = false;
  bool applyRating = false;
  bool applyTag = false;
  bool isUTF8 = false;
  // The line break the photo's own IIM texts use (0 CR, 1 LF, 2 CR LF), -1 where they
  // hold none: written back with it, so that a text nobody edited keeps its bytes.
  int16_t iimLineEndings = -1;
  // Some of the photo's IIM text held bytes that are no character of the encoding it
  // was read in (they read as "?" or as control characters): text written from this
  // reading would lose them.
  bool iimTextUnreadable = false;
  // Some of the photo's IIM text held bytes beyond ASCII: only such text reads
  // differently in another encoding.
  bool iimTextBeyondASCII = false;
  uint32_t extraCount = 0;
  uint16_t extraIDs[kIPTCMaxExtraDataSets] = {};
  uint8_t* extraData[kIPTCMaxExtraDataSets] = {};  // malloc'ed, owned by the record
  uint32_t extraLengths[kIPTCMaxExtraDataSets] = {};
};

// One photo's metadata, or a stationery pad (then the flag members say what is
// applied). List-valued texts hold their items joined by the field separator.
class IPTCRec : public IPTCRecFields {
 public:
  IPTCRec();
  IPTCRec(const IPTCRec& other);
  IPTCRec& operator=(const IPTCRec& other);
  ~IPTCRec();

  // Every member back to its default; the extra datasets are freed.
  void clearRecord();
  // Every member from `other`, the extra datasets as fresh copies.
  void copy(const IPTCRec& other);
  void copyXmpOnlyFields(const IPTCRec& other);
  bool hasXmpOnlyFields() const;
  // Frees ours, then copies every entry of `other` that has data.
  void copyExtraDataSets(const IPTCRec& other);

  void getQwCustomField(std::vector<std::string>& out) const;
  void setQwCustomField(const std::vector<std::string>& list);

  // True when every tested text comes back unchanged through UTF-8 -> a -> b -> UTF-8.
  bool validateRoundTripEncoding(const std::string& a, const std::string& b) const;
};

// A new blank record (or a copy of `from`); null when it cannot be made.
IPTCRec* IPTCNewRecord();
IPTCRec* IPTCNewRecord(const IPTCRec* from);
// Destroys *rec and sets it to null; null pointers do nothing.
void IPTCDisposeRecord(IPTCRec** rec);
void IPTCClearRecord(IPTCRec* rec);
// True for null, and for a record with no valid date and no text, structure, list,
// enumeration, agency flag or custom field set.
bool IPTCIsRecordEmpty(const IPTCRec* rec);
// Stationery: any apply flag set (merge flags alone do not count).
bool IPTCHasFlaggedFields(const IPTCRec* rec);
bool IPTCHasExtraDataSets(const IPTCRec* rec);
void IPTCFreeExtraDataSets(IPTCRec* rec);
// `isUTF8`, the IIM's line breaks and unreadable mark, and the extra datasets (as
// copies) from `from`.
void IPTCCopyBinaryState(IPTCRec* to, const IPTCRec* from);
// A record states a date created when its year is not 0 and its month and day are
// in range; without one no date (and no time) is written anywhere.
bool IPTCHasDateCreated(const IPTCRec* rec);
// No date and no time of day, for a record that is to show only what a file states.
void IPTCClearDateCreated(IPTCRec* rec);
void IPTCSetDateCreated(IPTCRec* rec, const VTDateTime& date);
void IPTCSetDateCreatedDateOnly(IPTCRec* rec, const VTDateTime& date);
void IPTCSetTimeCreated(IPTCRec* rec, const VTDateTime& date);
void IPTCGetDateCreated(const IPTCRec* rec, VTDateTime& date);
void IPTCGetDateCreatedDateOnly(const IPTCRec* rec, VTDateTime& date);

// Where the IPTC code reports exceptions it caught; the program points it at its
// logger at start-up. The default writes to stderr.
using IPTCLogFunction = void (*)(const char* file, int line, const char* message);
void IPTCSetLogFunction(IPTCLogFunction fn);
