/*
 * Holds three constant tables of field names, each closed by an empty string at which
 * IPTCFieldListCount stops. The two Clear tables come from one macro, so they have the same length
 * and the same name at each index except for the date entry. The Find table is written out on its
 * own, so renaming a field that it shares with the others takes an edit in both places. Adding or
 * moving a name shifts the entries after it, which matters to code that refers to them by index.
 */
#include "IPTCDialogs/IPTCFieldLists.h"

// The Stationery Pad's list has "Date" where IPTC Info's has "Time and Date"; the
// Find list leaves out the fields that hold choices rather than text.
#define SK_CLEAR_FIELDS(DATE_FIELD)                                                                             \
  "Description/Caption", "Description Writers", "Headline", "Keywords", "Title/Object Name", "Job ID/Trans Ref", \
      "Edit Status", "Category", "Supp Cat 1", "Supp Cat 2", "Supp Cat 3", "IPTC Scene", "IPTC Subject Code",   \
      "Intellectual Genre", "Rights Usage Terms", "Special Instructions", "Urgency", "Color Class", "Rating",    \
      "Tag", "City", "Location", "State/Province", "Country", "ISO Country Code", DATE_FIELD,                    \
      "Creator/Photographer", "Creator's Job Title", "Credit", "Source", "Copyright", "Copyright URL",           \
      "Contact Address", "Contact City", "Contact State", "Contact Zip", "Contact Country", "Contact Emails",    \
      "Contact Phones", "Contact Web URLs", "Persons shown", "Featured Org. Name", "Featured Org. Code", "Event", \
      "Additional Model Info", "Model Ages", "Model Age Disclosure", "Model Release Status", "Model Release IDs", \
      "Image Creators", "Copyright Owners", "Property Release Status", "Property Release IDs",                  \
      "Image Supplier Name", "Image Supplier ID", "Supplier's Image ID", "Image Registry Entries",               \
      "Max. Image Dimensions", "Digital Source Type", "Location Created", "Location Shown", "Artwork or Object", \
      "Personality", "Composition", "Image Rank", "Call for Image", "Exclusive Coverage", "Routing Destinations", \
      "Routing Exclusions", ""

// The date entry is at index 25, straight after "ISO Country Code", in both Clear tables.
const char* const IPTCInfoClearFieldList[] = {SK_CLEAR_FIELDS("Time and Date")};
const char* const IPTCStationeryClearFieldList[] = {SK_CLEAR_FIELDS("Date")};

#undef SK_CLEAR_FIELDS

// An index is not interchangeable with the Clear tables: both kinds agree up to "Special
// Instructions" at 15, but 16 is "City" here and "Urgency" there.
const char* const IPTCFindFieldList[] = {
    "Description/Caption", "Description Writers", "Headline", "Keywords", "Title/Object Name", "Job ID/Trans Ref",
    "Edit Status", "Category", "Supp Cat 1", "Supp Cat 2", "Supp Cat 3", "IPTC Scene", "IPTC Subject Code",
    "Intellectual Genre", "Rights Usage Terms", "Special Instructions", "City", "Location", "State/Province",
    "Country", "ISO Country Code", "Creator/Photographer", "Creator's Job Title", "Credit", "Source", "Copyright",
    "Copyright URL", "Contact Address", "Contact City", "Contact State", "Contact Zip", "Contact Country",
    "Contact Emails", "Contact Phones", "Contact Web URLs", "Persons shown", "Featured Org. Name",
    "Featured Org. Code", "Event", "Additional Model Info", "Model Ages", "Model Release IDs", "Image Creators",
    "Copyright Owners", "Property Release IDs", "Image Supplier Name", "Image Supplier ID", "Supplier's Image ID",
    "Image Registry Entries", "Max. Image Dimensions", "Location Created", "Location Shown", "Artwork or Object",
    "Personality", "Routing Destinations", "Routing Exclusions", "",
};

// A null list counts as 0, and {"City", "Event", ""} gives 2. The entries themselves must not be
// null, and the closing empty string is the only thing that ends the loop.
int IPTCFieldListCount(const char* const* list) {
  int count = 0;
  while (list && *list[count]) ++count;
  return count;
}
