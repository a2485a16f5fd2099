/*
 * Translates between the small numbers an IPTC record stores and the URIs or words that stand for
 * them. Each number is an index into a constant table, so getters look it up and the setters from
 * URIs search for it. Framing, posing and eye contact share one composition number, split and
 * rebuilt through kComposition. Setters that take a `changed` pointer write through Store.
 * Functions that take a record accept null: getters then give an empty or zero result and setters
 * do nothing.
 */
#include "Metadata/IPTCVocabulary.h"

#include "Foundation/StringUtils.h"

namespace {

const char kPLUSVocabulary[] = "http://ns.useplus.org/ldf/vocab/";
const char kDigitalSourceTypeScheme[] = "http://cv.iptc.org/newscodes/digitalsourcetype/";

// Codes of values 1..count; index 0 unused.
const char* const kMinorAgeCodes[] = {"",       "AG-UNK", "AG-U14", "AG-A15", "AG-A16", "AG-A17", "AG-A18",
                                      "AG-A19", "AG-A20", "AG-A21", "AG-A22", "AG-A23", "AG-A24", "AG-A25"};
// The position is the number stored in records, so reordering entries would change what existing
// records mean; new codes belong at the end.
const char* const kModelReleaseCodes[] = {"", "MR-NON", "MR-NAP", "MR-UMR", "MR-LMR"};
const char* const kPropertyReleaseCodes[] = {"", "PR-NON", "PR-NAP", "PR-UPR", "PR-LPR"};
const char* const kSourceTypeCodes[] = {"", "digitalCapture", "negativeFilm", "positiveFilm", "print",
                                        "softwareImage"};
const char* const kSourceTypeDescriptions[] = {"",
                                               "Original digital capture of a real life scene",
                                               "Digitised from a negative on film",
                                               "Digitised from a positive on film",
                                               "Digitised from a print on non-transparent medium",
                                               "Created by software"};

// Zero and numbers past the table give an empty string. In a table of 5 entries, 4 is the last
// that yields a URI and 5 yields "".
template <size_t N>
std::string URIOf(const char* base, const char* const (&codes)[N], uint32_t value) {
  if (value == 0 || value >= N) return "";
  return std::string(base) + codes[value];
}

// Needs an exact match, including case. An unknown or empty URI leaves the member as it was rather
// than resetting it.
template <size_t N>
void SetFromURI(uint32_t& member, const char* base, const char* const (&codes)[N], const std::string& uri) {
  for (uint32_t v = 1; v < N; ++v)
    if (uri == std::string(base) + codes[v]) {
      member = v;
      return;
    }
}

// Framing is 0 for none, 1 headshot, 2 half length, 3 full length; the other two are 0 or 1.
struct CompositionParts {
  uint32_t framing, posed, eyeContact;
};

// Index = composition value.
const CompositionParts kComposition[16] = {
    {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 1}, {1, 1, 0},
    {1, 0, 1}, {1, 1, 1}, {2, 1, 0}, {2, 0, 1}, {2, 1, 1}, {3, 1, 0}, {3, 0, 1}, {3, 1, 1},
};

// The table holds each of the 4 * 2 * 2 combinations once, so parts in range find exactly one row:
// framing 2, posed 1, eye contact 0 gives 10. Parts out of range match nothing and give 0, the
// same as no composition.
uint32_t CompositionValue(uint32_t framing, uint32_t posed, uint32_t eyeContact) {
  for (uint32_t v = 0; v < 16; ++v)
    if (kComposition[v].framing == framing && kComposition[v].posed == posed &&
        kComposition[v].eyeContact == eyeContact)
      return v;
  return 0;
}

// The flag is only ever raised, never cleared, so a caller can set it to false once and collect
// the result of several setters. It may be null; the value is stored either way.
void Store(uint32_t& member, uint32_t value, bool* changed) {
  if (member != value && changed) *changed = true;
  member = value;
}

}  // namespace

std::string IPTCGetMinorModelAgeDisclosureURI(const IPTCRec* rec) {
  return rec ? URIOf(kPLUSVocabulary, kMinorAgeCodes, rec->minorModelAgeDisclosure) : "";
}
std::string IPTCGetModelReleaseStatusURI(const IPTCRec* rec) {
  return rec ? URIOf(kPLUSVocabulary, kModelReleaseCodes, rec->modelReleaseStatus) : "";
}
std::string IPTCGetPropertyReleaseStatusURI(const IPTCRec* rec) {
  return rec ? URIOf(kPLUSVocabulary, kPropertyReleaseCodes, rec->propertyReleaseStatus) : "";
}
std::string IPTCGetDigitalSourceTypeURI(const IPTCRec* rec) {
  return rec ? URIOf(kDigitalSourceTypeScheme, kSourceTypeCodes, rec->digitalSourceType) : "";
}

void IPTCSetMinorModelAgeDisclosureFromURI(IPTCRec* rec, const std::string& uri) {
  if (rec) SetFromURI(rec->minorModelAgeDisclosure, kPLUSVocabulary, kMinorAgeCodes, uri);
}
void IPTCSetModelReleaseStatusFromURI(IPTCRec* rec, const std::string& uri) {
  if (rec) SetFromURI(rec->modelReleaseStatus, kPLUSVocabulary, kModelReleaseCodes, uri);
}
void IPTCSetPropertyReleaseStatusFromURI(IPTCRec* rec, const std::string& uri) {
  if (rec) SetFromURI(rec->propertyReleaseStatus, kPLUSVocabulary, kPropertyReleaseCodes, uri);
}
void IPTCSetDigitalSourceTypeFromURI(IPTCRec* rec, const std::string& uri) {
  if (rec) SetFromURI(rec->digitalSourceType, kDigitalSourceTypeScheme, kSourceTypeCodes, uri);
}

// Shares its numbering with kSourceTypeCodes, so the two tables must stay parallel, and the limit
// of 5 must grow with them.
std::string IPTCGetDigitalSourceTypeDescription(const IPTCRec* rec) {
  if (!rec || rec->digitalSourceType == 0 || rec->digitalSourceType > 5) return "";
  return kSourceTypeDescriptions[rec->digitalSourceType];
}

std::string IPTCGetCompositionText(const IPTCRec* rec) {
  if (!rec || rec->composition == 0 || rec->composition > 15) return "";
  static const char* const kFraming[] = {"", "Headshot", "Half Length", "Full Length"};
  const CompositionParts& p = kComposition[rec->composition];
  std::string text = kFraming[p.framing];
  // The semicolon goes in only after earlier text: 12 gives "Half Length;Eye Contact;Posed", and
  // 6, which has no framing, gives "Eye Contact;Posed".
  auto add = [&text](const char* word) {
    if (!text.empty()) text += ';';
    text += word;
  };
  if (p.eyeContact) add("Eye Contact");
  if (p.posed) add("Posed");
  return text;
}

// Searches for the words anywhere in the text, ignoring case, so order and separators do not
// matter: "Posed, Full Length" gives 13. If several framings appear, headshot wins over half
// length, and that over full length. Text with none of the words resets the composition to 0.
void IPTCSetCompositionFromText(IPTCRec* rec, const std::string& text) {
  if (!rec) return;
  std::string lower = text;
  ToLowerCase(lower);
  auto has = [&lower](const char* word) { return lower.find(word) != std::string::npos; };
  uint32_t framing = has("headshot") ? 1 : has("half length") ? 2 : has("full length") ? 3 : 0;
  rec->composition = CompositionValue(framing, has("posed") ? 1 : 0, has("eye contact") ? 1 : 0);
}

// Each output pointer may be null. The others are always written, with zeros for a null record or
// a number above 15.
void IPTCGetCompositionParts(const IPTCRec* rec, uint32_t* framing, uint32_t* posed, uint32_t* eyeContact) {
  CompositionParts p = {0, 0, 0};
  if (rec && rec->composition <= 15) p = kComposition[rec->composition];
  if (framing) *framing = p.framing;
  if (posed) *posed = p.posed;
  if (eyeContact) *eyeContact = p.eyeContact;
}

void IPTCSetCompositionParts(IPTCRec* rec, uint32_t framing, uint32_t posed, uint32_t eyeContact, bool* changed) {
  // Parts out of range are refused before anything is written, so both the record and `changed`
  // stay as they were.
  if (!rec || framing > 3 || posed > 1 || eyeContact > 1) return;
  Store(rec->composition, CompositionValue(framing, posed, eyeContact), changed);
}

std::string IPTCGetImageRankText(const IPTCRec* rec) {
  if (!rec || rec->imageRank < 1 || rec->imageRank > 3) return "";
  return std::to_string(rec->imageRank);
}

// Only the exact texts "1", "2" and "3" count; others, such as "01", reset the rank to 0.
void IPTCSetImageRankFromText(IPTCRec* rec, const std::string& text) {
  if (!rec) return;
  rec->imageRank = text == "1" ? 1 : text == "2" ? 2 : text == "3" ? 3 : 0;
}

void IPTCSetImageRankChoice(IPTCRec* rec, int number) {
  // The range is tested before the cast, so a negative number becomes 0 and not a huge unsigned
  // value.
  if (rec) rec->imageRank = number >= 1 && number <= 3 ? static_cast<uint32_t>(number) : 0;
}

// This setter and those below store the value without a range check; the text and URI getters
// answer an empty string for numbers they do not know.
void IPTCSetMinorModelAgeDisclosure(IPTCRec* rec, uint32_t value, bool* changed) {
  if (rec) Store(rec->minorModelAgeDisclosure, value, changed);
}
void IPTCSetModelReleaseStatus(IPTCRec* rec, uint32_t value, bool* changed) {
  if (rec) Store(rec->modelReleaseStatus, value, changed);
}
void IPTCSetPropertyReleaseStatus(IPTCRec* rec, uint32_t value, bool* changed) {
  if (rec) Store(rec->propertyReleaseStatus, value, changed);
}
void IPTCSetDigitalSourceType(IPTCRec* rec, uint32_t value, bool* changed) {
  if (rec) Store(rec->digitalSourceType, value, changed);
}
// Unlike IPTCSetImageRankChoice, this keeps a number such as 7, for which IPTCGetImageRankText
// gives "".
void IPTCSetImageRank(IPTCRec* rec, uint32_t value, bool* changed) {
  if (rec) Store(rec->imageRank, value, changed);
}
