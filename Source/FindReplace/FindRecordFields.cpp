/*
 * Walks one fixed table of fields over an IPTC record, either to test texts or to rewrite them.
 * Both entry points ask the caller's `chosen` about an identifier first, then take one of two
 * paths. A text field is fetched as a copy by id and index, and a replace must store it back. A
 * structure or list field is resolved by its identifier to pointers into the record, so its texts
 * are read and edited in place. Neither path saves the record to a file; that stays with the
 * caller.
 */
#include "FindReplace/FindRecordFields.h"

#include <vector>

#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"

namespace {

// Text selects the data set path, where id and index count. Struct and List are handled alike:
// both go through Structures, which looks at the identifier and ignores id and index.
enum class Kind { Text, Struct, List };

struct SearchField {
  // Serves as a key twice: `chosen` gets it, and Structures compares it letter for letter. A
  // structure row renamed here but not there would yield no texts.
  const char* identifier;
  Kind kind;
  IPTCFieldID id;
  // Tells apart rows that share an id: the three Supp Cat rows use 1, 2 and 3 with the same data
  // set. The other rows pass 0.
  uint8_t index;
};

// The visiting order of the workers.
const SearchField kFields[] = {
    {"City", Kind::Text, kIPTCCity, 0},
    {"State/Province", Kind::Text, kIPTCProvinceState, 0},
    {"Country", Kind::Text, kIPTCCountryName, 0},
    {"ISO Country Code", Kind::Text, kIPTCCountryCode, 0},
    {"Title/Object Name", Kind::Text, kIPTCObjectName, 0},
    {"Category", Kind::Text, kIPTCCategory, 0},
    {"Supp Cat 1", Kind::Text, kIPTCSupplementalCategory, 1},
    {"Supp Cat 2", Kind::Text, kIPTCSupplementalCategory, 2},
    {"Supp Cat 3", Kind::Text, kIPTCSupplementalCategory, 3},
    {"Keywords", Kind::Text, kIPTCKeywords, 0},
    {"Creator/Photographer", Kind::Text, kIPTCByline, 0},
    {"Creator's Job Title", Kind::Text, kIPTCBylineTitle, 0},
    {"Credit", Kind::Text, kIPTCCredit, 0},
    {"Source", Kind::Text, kIPTCSource, 0},
    {"Description/Caption", Kind::Text, kIPTCCaption, 0},
    {"Description Writers", Kind::Text, kIPTCWriterEditor, 0},
    {"Headline", Kind::Text, kIPTCHeadline, 0},
    {"Special Instructions", Kind::Text, kIPTCSpecialInstructions, 0},
    {"Job ID/Trans Ref", Kind::Text, kIPTCTransmissionReference, 0},
    {"Edit Status", Kind::Text, kIPTCEditStatus, 0},
    {"Copyright", Kind::Text, kIPTCCopyrightNotice, 0},
    {"Copyright URL", Kind::Text, 0x800D, 0},
    {"Location", Kind::Text, kIPTCSublocation, 0},
    {"IPTC Scene", Kind::Text, 0x8001, 0},
    {"IPTC Subject Code", Kind::Text, 0x8002, 0},
    {"Intellectual Genre", Kind::Text, 0x8003, 0},
    {"Rights Usage Terms", Kind::Text, 0x8004, 0},
    {"Contact Address", Kind::Text, 0x8005, 0},
    {"Contact City", Kind::Text, 0x8006, 0},
    {"Contact State", Kind::Text, 0x8007, 0},
    {"Contact Zip", Kind::Text, 0x8008, 0},
    {"Contact Country", Kind::Text, 0x8009, 0},
    {"Contact Emails", Kind::Text, 0x800A, 0},
    {"Contact Phones", Kind::Text, 0x800B, 0},
    {"Contact Web URLs", Kind::Text, 0x800C, 0},
    {"Persons shown", Kind::Text, 0x800E, 0},
    {"Featured Org. Name", Kind::Text, 0x8011, 0},
    {"Featured Org. Code", Kind::Text, 0x8012, 0},
    {"Event", Kind::Text, 0x8013, 0},
    {"Additional Model Info", Kind::Text, 0x8014, 0},
    {"Model Ages", Kind::Text, 0x8015, 0},
    {"Model Release IDs", Kind::Text, 0x8017, 0},
    {"Property Release IDs", Kind::Text, 0x801C, 0},
    {"Image Supplier Name", Kind::Text, 0x801E, 0},
    {"Image Supplier ID", Kind::Text, 0x801F, 0},
    {"Supplier's Image ID", Kind::Text, 0x8020, 0},
    {"Max. Image Dimensions", Kind::Struct, 0, 0},
    {"Location Created", Kind::Struct, 0, 0},
    {"Image Creators", Kind::List, 0, 0},
    {"Copyright Owners", Kind::List, 0, 0},
    {"Image Registry Entries", Kind::List, 0, 0},
    {"Location Shown", Kind::List, 0, 0},
    {"Artwork or Object", Kind::List, 0, 0},
    {"Personality", Kind::Text, 0x8025, 0},
    {"Routing Destinations", Kind::Text, 0x8028, 0},
    {"Routing Exclusions", Kind::Text, 0x802A, 0},
};

// The structures of a structure or list field, in list order.
std::vector<VTStringAccessibleStruct*> Structures(IPTCRec* record, const std::string& identifier) {
  // Holds addresses inside the record, so they last only while the record lives and its lists are
  // not resized. An identifier without a branch below gives an empty result.
  std::vector<VTStringAccessibleStruct*> out;
  // Generic because the lists may differ in element type. The element is taken by reference; a
  // copy would leave a pointer to a dead local.
  auto all = [&out](auto& list) {
    for (auto& element : list) out.push_back(&element);
  };
  if (identifier == "Max. Image Dimensions") out.push_back(&record->maxAvailDimensions);
  else if (identifier == "Location Created") out.push_back(&record->locationCreated);
  else if (identifier == "Image Creators") all(record->imageCreators);
  else if (identifier == "Copyright Owners") all(record->copyrightOwners);
  else if (identifier == "Image Registry Entries") all(record->imageRegistry);
  else if (identifier == "Location Shown") all(record->locationsShown);
  else if (identifier == "Artwork or Object") all(record->artworkOrObjects);
  return out;
}

}  // namespace

bool FindInRecord(IPTCRec* record, const FindFieldChosen& chosen,
                  const std::function<bool(const std::string& text)>& matches) {
  if (!record) return false;
  for (const SearchField& field : kFields) {
    if (!chosen(field.identifier)) continue;
    if (field.kind == Kind::Text) {
      std::string text;
      // A failed fetch counts as no match and the visit goes on to the next field.
      if (IPTCGetDataSet(record, field.id, field.index, true, text) && matches(text)) return true;
      continue;
    }
    // A null text pointer is skipped, not matched as an empty text.
    for (VTStringAccessibleStruct* structure : Structures(record, field.identifier))
      for (int i = 0; i < structure->GetStringCount(); ++i)
        if (const std::string* text = structure->GetStringAtIndex(i); text && matches(*text)) return true;
  }
  return false;
}

int ReplaceInRecord(IPTCRec* record, const FindFieldChosen& chosen,
                    const std::function<int(std::string& text)>& replace) {
  // With two hits in City and one in each of two image creators, the answer is 2 + 1 + 1 = 4.
  if (!record) return 0;
  int total = 0;
  for (const SearchField& field : kFields) {
    if (!chosen(field.identifier)) continue;
    if (field.kind == Kind::Text) {
      std::string text;
      if (!IPTCGetDataSet(record, field.id, field.index, true, text)) continue;
      const int count = replace(text);
      // The count is added only once the record took the new text: three replacements in a text
      // that cannot be stored add 0. A count of 0 skips the store altogether.
      if (count > 0 && IPTCSetDataSet(record, field.id, field.index, text)) total += count;
      continue;
    }
    // `replace` works on the record's own string here, so no store step follows and its count is
    // added directly.
    for (VTStringAccessibleStruct* structure : Structures(record, field.identifier))
      for (int i = 0; i < structure->GetStringCount(); ++i)
        if (std::string* text = structure->GetStringAtIndex(i)) total += replace(*text);
  }
  return total;
}
