/*
 * Turns the text of an XMP packet into the fields of an IPTC record and, when asked, into the
 * image info. LoadXMPMetadata converts and repairs the text, parses it into a tree and hands that
 * tree to ReadIPTCFromXMPTree, which fills the record in numbered steps. The order matters:
 * fallback sources look at what the record holds by then, keywords are compared with those read
 * before the packet, and the colour class step looks at the urgency left by earlier steps. The
 * field helpers catch their own exceptions, so one damaged property costs that property and not
 * the whole read. With setFlags the fields found are also marked in the record, and the steps
 * meant for photos are left out.
 */
#include "Metadata/XMPRead.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "Foundation/StringUtils.h"
#include "Foundation/VTDateTime.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCInternal.h"
#include "Metadata/IPTCLabels.h"
#include "Metadata/IPTCVocabulary.h"
#include "Metadata/XMPImageSettings.h"
#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPPacketText.h"
#include "Metadata/XMPQWCustom.h"
#include "Metadata/XMPToolkit.h"

namespace {

using namespace IPTC_XMP_Utils;

// The packet without the second and later statements of a property, which the toolkit
// refuses whole ("Duplicate property or field node") where exiftool reads the packet.
// The first statement stays. False when nothing repeats or the XML does not parse.
bool WithoutRepeatedProperties(const std::string& text, std::string& out) {
  // The parse runs without libxml2's recovery mode, so malformed XML gives null here and the
  // caller falls back to the toolkit's own error. XML_PARSE_NONET keeps a packet that names an
  // external entity from causing a network fetch.
  xmlDocPtr doc = xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) return false;
  static const char kRDF[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
  auto isRDF = [](xmlNsPtr ns) { return ns && ns->href && std::strcmp(reinterpret_cast<const char*>(ns->href), kRDF) == 0; };
  // Keys use the namespace URI and not the prefix, so two prefixes bound to one URI count as the
  // same property. An element without a namespace gets an empty URI.
  auto key = [](xmlNsPtr ns, const xmlChar* name) {
    return std::make_pair(std::string(ns && ns->href ? reinterpret_cast<const char*>(ns->href) : ""),
                          std::string(reinterpret_cast<const char*>(name)));
  };
  // One set serves the whole document, because a property may be repeated in a second
  // rdf:Description as well as inside one. With City="A" on the first description and a City
  // element holding "B" in the next, "A" stays and the element goes.
  std::set<std::pair<std::string, std::string>> seen;
  bool dropped = false;
  // The descriptions in the order of the text, so that the first statement stays.
  std::vector<xmlNodePtr> todo{xmlDocGetRootElement(doc)};
  // The list grows while it is walked, so the loop goes by index; push_back would invalidate
  // iterators. Children of a description are not queued, which leaves structure fields nested in
  // its properties alone: two items of a Bag may both have a City.
  for (size_t i = 0; i < todo.size(); ++i) {
    xmlNodePtr node = todo[i];
    if (!node || node->type != XML_ELEMENT_NODE) continue;
    if (!(isRDF(node->ns) && xmlStrEqual(node->name, BAD_CAST "Description"))) {
      for (xmlNodePtr c = node->children; c; c = c->next) todo.push_back(c);
      continue;
    }
    // A description's properties: its attributes outside the RDF namespace and its
    // child elements.
    for (xmlAttrPtr a = node->properties; a;) {
      // The successor is fetched first because xmlRemoveProp frees the attribute.
      xmlAttrPtr next = a->next;
      // The order of the tests matters: rdf:about and attributes without a namespace must not
      // reach the insert, since they may rightly stand on several descriptions. The insert both
      // looks up and records the key, and second is false when the key was there already.
      if (a->ns && !isRDF(a->ns) && !seen.insert(key(a->ns, a->name)).second) {
        xmlRemoveProp(a);
        dropped = true;
      }
      a = next;
    }
    // Child elements come after the attributes, so within one description the attribute form of a
    // property wins over the element form.
    for (xmlNodePtr c = node->children; c;) {
      xmlNodePtr next = c->next;
      if (c->type == XML_ELEMENT_NODE && !seen.insert(key(c->ns, c->name)).second) {
        // xmlFreeNode does not take the node out of its parent's list, so it has to be unlinked
        // first or the tree would keep a dangling pointer.
        xmlUnlinkNode(c);
        xmlFreeNode(c);
        dropped = true;
      }
      c = next;
    }
  }
  // The document is written out again only if something was removed. A dump that yields nothing
  // resets dropped, so that the caller does not go on to parse a text that was never filled in.
  if (dropped) {
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &mem, &size, "UTF-8");
    if (mem && size > 0) out.assign(reinterpret_cast<const char*>(mem), size_t(size));
    else dropped = false;
    xmlFree(mem);
  }
  xmlFreeDoc(doc);
  return dropped;
}

std::string Q(const char* ns, const char* name) { return XMPComposeQualifiedName(ns, name); }

// Takes the text by value, so the line endings are changed in a copy and the caller's string stays
// as the toolkit gave it.
std::string FromXMP(std::string text) {
  NormalizeLineEndings(text);
  return text;
}

// Marks a field as stated by the packet. Item 0 stands for the whole field; the supplemental
// categories pass their number 1 to 3.
void Flag(IPTCRec* rec, bool setFlags, IPTCFieldID field, uint8_t item = 0) {
  if (setFlags) IPTCSetFieldFlag(rec, 1, field, item);
}

// Decides whether a fallback source is consulted. It tests the record and not the packet, so a
// value the record held before the read also keeps the fallback from being used.
bool IsEmptyField(const IPTCRec* rec, IPTCFieldID field) {
  std::string text;
  return !IPTCGetDataSet(rec, field, 0, true, text) || text.empty();
}

// A whole decimal integer, blanks around it allowed.
bool ParseInt(const std::string& text, int64_t* value) {
  // Works on two pointers into the text and writes *value only on success, so callers keep their
  // default otherwise. " +12 " gives 12; "12a" fails because the conversion stops before the end,
  // and an empty or blank text fails with an error code.
  const char* b = text.c_str();
  const char* e = b + text.size();
  while (b < e && *b == ' ') ++b;
  while (e > b && e[-1] == ' ') --e;
  // std::from_chars accepts a minus sign but not a plus, so the plus is stepped over here.
  if (b < e && *b == '+') ++b;
  int64_t v = 0;
  auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e) return false;
  *value = v;
  return true;
}

// The toolkit's boolean forms; -1 for anything else.
int ParseBool(const std::string& text) {
  if (text == "True" || text == "true" || text == "1") return 1;
  if (text == "False" || text == "false" || text == "0") return 0;
  // A third result lets callers tell an unreadable value from false; they test for >= 0 and leave
  // the setting as it was otherwise. The match is by exact case, so "TRUE" gives -1.
  return -1;
}

// Returns false when the toolkit does not find the property. Callers rely on that to tell a
// missing property from one that is present but empty.
bool GetSimple(const XMPMeta* tree, const char* ns, const char* name, std::string* text) {
  return tree->GetSimpleProperty(ns, Q(ns, name), text);
}

// Appends the item unless it is empty or already listed (ignoring case).
void AddUniqueItem(std::vector<std::string>& list, const std::string& item) {
  // The trimmed copy only decides whether the item is blank. What is compared and stored is the
  // item as given, with its outer blanks, so a caller that wants them gone trims first, as the
  // hierarchical keywords do.
  std::string trimmed = item;
  TrimString(trimmed);
  if (trimmed.empty() || IPTCItemExistsInVector(item, list)) return;
  list.push_back(item);
}

std::string JoinItems(const std::vector<std::string>& list) {
  std::string out;
  IPTCFormatVectorAsString(list, out, true);
  return out;
}

// Every item of an array structure list; `fill` reads one item path into a member.
template <typename T, typename Fill>
void ReadStructList(const XMPMeta* tree, const char* ns, const char* arrayName, std::vector<T>& out,
                    IPTCRec* rec, IPTCFieldID field, bool setFlags, Fill fill) {
  // The list is emptied before the property is looked for, so a packet without it leaves the
  // record with an empty list, not with its earlier entries. The field is marked only if the
  // property exists, even when its array holds no items.
  out.clear();
  const std::string path = Q(ns, arrayName);
  if (!tree->DoesPropertyExist(ns, path)) return;
  Flag(rec, setFlags, field);
  const int32_t count = tree->CountArrayItems(ns, path);
  // XMP arrays count from 1, hence the bounds. An item that is still empty after fill is dropped,
  // so the record's indexes need not match those in the packet.
  for (int32_t i = 1; i <= count; ++i) {
    T item;
    fill(XMPComposeArrayItemPath(path, i), item);
    if (!item.isEmpty()) out.push_back(item);
  }
}

// The struct field at itemPath/prefix:name, when it exists.
bool GetStructField(const XMPMeta* tree, const char* ns, const std::string& itemPath, const char* fieldNS,
                    const char* name, std::string* value) {
  // Read into a local first, so that *value keeps its content when the field is missing.
  std::string text;
  if (!tree->GetSimpleProperty(ns, XMPComposeStructFieldPath(itemPath, fieldNS, name), &text)) return false;
  *value = FromXMP(text);
  return true;
}

// The six location members in the order of IPTCLocation's members.
const char* const kLocationFields[6] = {"Sublocation", "City", "ProvinceState", "CountryName", "CountryCode",
                                        "WorldRegion"};

// Fills a location member by member. A field the packet lacks leaves its member untouched: blank
// for a new list item, but the earlier value for the record's own locationCreated, which is not
// cleared beforehand.
void ReadLocation(const XMPMeta* tree, const std::string& itemPath, IPTCLocation& loc) {
  for (int m = 0; m < 6; ++m) {
    std::string text;
    if (GetStructField(tree, kXMPNS_Iptc4xmpExt, itemPath, kXMPNS_Iptc4xmpExt, kLocationFields[m], &text))
      *loc.GetStringAtIndex(m) = text;
  }
}

// The two halves are read independently, so a pair may end up with a name and no identifier, or
// the reverse.
void ReadNameIDPair(const XMPMeta* tree, const std::string& itemPath, const char* nameField, const char* idField,
                    PLUSNameIDPair& pair) {
  GetStructField(tree, kXMPNS_plus, itemPath, kXMPNS_plus, nameField, &pair.name);
  GetStructField(tree, kXMPNS_plus, itemPath, kXMPNS_plus, idField, &pair.identifier);
}

// Collects colour class, rating and tag from several sources, the later ones overriding the
// earlier, and then writes them to the record. The three parts have their own try blocks, so a
// failure over the numbers still lets the label and the urgency be read.
void ReadColorClassRatingTag(const XMPMeta* tree, IPTCRec* rec) {
  // -1 means not stated. That is enough for class and tag, but -1 is also a valid rating, which is
  // why the variable rated says separately whether a rating is to be written.
  int cc = -1, rating = -1, tag = -1;
  std::string text;
  try {
    std::string version;
    // False both when SKVersion is missing and when it reads "SK4". It matters only if Prefs
    // exists: then the separate Tagged and ColorClass properties are consulted solely for a
    // current version. Without Prefs they are consulted regardless.
    const bool current = GetSimple(tree, kXMPNS_skarda, "SKVersion", &version) && version != "SK4";
    bool consult = true;
    if (GetSimple(tree, kXMPNS_skarda, "Prefs", &text)) {
      int t = 0, c = 0, r = 0, n = 0;
      // The order is tag, class, rating, then a fourth number that must be there but is not used.
      // "1:3:4:120" gives tag 1, class 3 and rating 4; with fewer than four numbers none of them
      // is taken.
      if (std::sscanf(text.c_str(), "%d:%d:%d:%d", &t, &c, &r, &n) == 4) {
        tag = t;
        cc = c;
        rating = r;
      }
      consult = current;
    }
    bool rated = rating != -1;
    // xmp:Rating decides over the rating in Prefs. If it is missing, the rating becomes 0 even
    // where Prefs gave one; if it is present but unreadable, the value from Prefs stays.
    if (GetSimple(tree, kXMPNS_xmp, "Rating", &text)) {
      int v = 0;
      if (XMPParseRating(text, &v)) {
        rating = v;
        rated = true;
      }
    } else {
      rating = 0;
      rated = true;
    }
    if (consult) {
      if (GetSimple(tree, kXMPNS_skarda, "Tagged", &text) && ParseBool(text) >= 0) tag = ParseBool(text);
      int64_t v = 0;
      // A class outside 0 to 8 is ignored and leaves the one from Prefs, if there was one.
      if (GetSimple(tree, kXMPNS_skarda, "ColorClass", &text) && ParseInt(text, &v) && v >= 0 && v <= 8)
        cc = static_cast<int>(v);
    }
    if (cc != -1) IPTCSetColorClassNumber(rec, cc);
    if (rated) IPTCSetRatingNumber(rec, rating);
    if (tag != -1) IPTCSetTagNumber(rec, tag != 0 ? 1 : 0);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::ReadIPTCFromXMPTree() [4d]");
  }
  // Remembers that the label named a class, which keeps the urgency below from overriding it. The
  // label comes after the numbers, so a known label replaces the class set from them, while an
  // unknown one is just kept as text.
  bool labelMatched = false;
  try {
    if (GetSimple(tree, kXMPNS_xmp, "Label", &text)) {
      rec->xmpLabelText = FromXMP(text);
      int fromLabel = IPTCColorClassFromLabel(text);
      if (fromLabel >= 1 && fromLabel <= 8) {
        IPTCSetColorClassNumber(rec, fromLabel);
        labelMatched = true;
      }
    }
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::ReadIPTCFromXMPTree() [4d]");
  }
  try {
    std::string& urgency = rec->urgency;
    // IIM urgency runs 1..9 (0 unset): a "9" read here is kept, so the next save
    // does not lose it.
    const bool digit = urgency.size() == 1 && urgency[0] >= '0' && urgency[0] <= '9';
    if (!urgency.empty() && !digit) {
      // Anything but a single digit is reset: "12" or "high" becomes "0". This branch does not
      // touch the colour class.
      urgency = "0";
    } else if (digit && urgency[0] <= '8' && !labelMatched && IPTCGetSynchColorClassAndUrgency()) {
      // Urgency stands in for the class when synchronising is switched on and no label matched.
      // Urgency "3" then sets class 3, and "0" sets class 0, also over a class taken from Prefs or
      // ColorClass. The test for <= '8' keeps "9" out, as it has no class.
      IPTCSetColorClassNumber(rec, urgency[0] - '0');
    }
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::ReadIPTCFromXMPTree() [5]");
  }
}

// Replaces a whole set of switches by the names listed in the packet. A missing or empty list
// returns before the reset and leaves the flags as they were; once there are items, flags not
// named end up false. Items that ParseFlagListItem answers with a negative index are skipped.
void ReadFlagList(const XMPMeta* tree, const char* name, bool* flags) {
  const std::string path = Q(kXMPNS_skarda, name);
  const int32_t count = tree->CountArrayItems(kXMPNS_skarda, path);
  if (count <= 0) return;
  for (int i = 0; i < kIPTCFlagCount; ++i) flags[i] = false;
  for (int32_t i = 1; i <= count; ++i) {
    std::string item;
    if (!tree->GetArrayItem(kXMPNS_skarda, path, i, &item)) continue;
    int index = ParseFlagListItem(item);
    if (index >= 0) flags[index] = true;
  }
}

// Runs one step and drops whatever it throws, without a log entry, so that a setting that cannot
// be read keeps its value and the next one still gets its turn.
template <typename F>
void Guarded(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

// Reads the settings of a stationery pad into the record. The steps share text and v as buffers,
// which works because a value is used only after the read and the conversion in the same condition
// have succeeded.
void ReadStationery(const XMPMeta* tree, IPTCRec* rec) {
  const char* sk = kXMPNS_skarda;
  std::string text;
  Guarded([&] { if (GetSimple(tree, sk, "ColorClassEval", &text)) rec->colorClassText = FromXMP(text); });
  Guarded([&] { if (GetSimple(tree, sk, "RatingEval", &text)) rec->ratingText = FromXMP(text); });
  Guarded([&] { if (GetSimple(tree, sk, "TagEval", &text)) rec->tagText = FromXMP(text); });
  Guarded([&] { if (GetSimple(tree, sk, "ColorClassApply", &text) && ParseBool(text) >= 0) rec->applyColorClass = ParseBool(text); });
  Guarded([&] { if (GetSimple(tree, sk, "RatingApply", &text) && ParseBool(text) >= 0) rec->applyRating = ParseBool(text); });
  Guarded([&] { if (GetSimple(tree, sk, "TagApply", &text) && ParseBool(text) >= 0) rec->applyTag = ParseBool(text); });
  Guarded([&] { ReadFlagList(tree, "FieldsToApply", rec->applyFlags); });
  Guarded([&] { ReadFlagList(tree, "FieldsToMerge", rec->mergeFlags); });
  int64_t v = 0;
  Guarded([&] {
    // The range is checked in 64 bits before the cast; a negative or larger number would otherwise
    // wrap to an unrelated style.
    if (GetSimple(tree, sk, "CaptionMergeStyle", &text) && ParseInt(text, &v) && v >= 0 && v <= UINT32_MAX)
      rec->captionMergeStyle = static_cast<uint32_t>(v);
  });
  Guarded([&] { if (GetSimple(tree, sk, "ApplyQWCustom", &text) && ParseInt(text, &v)) rec->applyQwCustom = v != 0; });
  Guarded([&] { if (GetSimple(tree, sk, "MergeQWCustom", &text) && ParseInt(text, &v)) rec->mergeQwCustom = v != 0; });
  Guarded([&] {
    // The same check for 16 bits: 70000 would become 4464 after the cast, so it is ignored
    // instead.
    if (GetSimple(tree, sk, "ApplyDateType", &text) && ParseInt(text, &v) && v >= 0 && v <= UINT16_MAX)
      rec->applyDateType = static_cast<uint16_t>(v);
  });
  // Has to stay last, since it deliberately replaces the ApplyDateType that was just read from the
  // packet.
  if (XMPGetMappingSettings().alwaysUseTodaysDate) {
    VTDateTime today;
    today.SetToToday();
    IPTCSetDateCreatedDateOnly(rec, today);
    rec->applyDateType = 1;
  }
}

}  // namespace

namespace IPTC_XMP_Utils {

// Converts the whole text or nothing. std::from_chars always uses the point as decimal separator,
// whatever the locale, so "2.5" reads the same on any system. *value is written only on success.
bool XMPParseReal(const std::string& text, double* value, std::chars_format format) {
  const char* b = text.c_str();
  const char* e = b + text.size();
  while (b < e && (*b == ' ' || *b == '\t')) ++b;
  while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
  if (b < e && *b == '+') ++b;
  double v = 0;
  const auto r = std::from_chars(b, e, v, format);
  // from_chars also accepts "inf" and "nan", hence the isfinite test. The pointer test refuses
  // trailing text, so "2.5mm" fails.
  if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// Accepts whole ratings from -1 to 5, also when written as decimals: "4.0" gives 4, "3.5" and "6"
// fail. The fixed format rules out exponents such as "5e0". The range is tested before the cast,
// which would be undefined for a value too large for int. A null rating makes this a mere check.
bool XMPParseRating(const std::string& text, int* rating) {
  double v = 0;
  if (!XMPParseReal(text, &v, std::chars_format::fixed) || !(v >= -1 && v <= 5) || v != static_cast<int>(v))
    return false;
  if (rating) *rating = static_cast<int>(v);
  return true;
}

// Unlike the copy helpers, this treats an empty property as missing. *text is set only when the
// result is true, and null arguments or a toolkit exception give false.
bool PropertyExistsInXMP(const XMPMeta* tree, const char* ns, const char* name, std::string* text) {
  if (!tree || !ns || !name) return false;
  try {
    std::string value;
    if (!GetSimple(tree, ns, name, &value) || value.empty()) return false;
    if (text) *text = FromXMP(value);
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::PropertyExistsInXMP()");
    return false;
  }
}

// Copies one simple property. If it is missing, field and flag stay as they were; if it is present
// but empty, the empty text is still written and the field marked, so a packet can blank a field.
void CopyXMPFieldToIPTCRecord(const XMPMeta* tree, const char* ns, const char* name, IPTCRec* rec, IPTCFieldID field,
                              bool setFlags) {
  try {
    std::string text;
    if (!GetSimple(tree, ns, name, &text)) return;
    IPTCSetDataSet(rec, field, 0, FromXMP(text));
    Flag(rec, setFlags, field);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPFieldToIPTCRecord()");
  }
}

// The same for properties stored as language alternatives, where the toolkit picks the default
// text. A property missing from the packet leaves the record alone.
void CopyXMPAltDefaultFieldToIPTCRecord(const XMPMeta* tree, const char* ns, const char* name, IPTCRec* rec,
                                        IPTCFieldID field, bool setFlags) {
  try {
    std::string text;
    if (!tree->GetDefaultLocalizedText(ns, Q(ns, name), &text)) return;
    IPTCSetDataSet(rec, field, 0, FromXMP(text));
    Flag(rec, setFlags, field);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPAltDefaultFieldToIPTCRecord()");
  }
}

// Here n is both the position in the XMP array and the item number in the record, so the positions
// must not shift. With the items " " and "SPO", category 1 stays as it was and category 2 becomes
// "SPO". Items that are not simple values are passed over.
void CopyXMPSuppCatFieldToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, int n, bool setFlags) {
  if (n < 1 || n > 3) return;
  try {
    std::string text;
    const std::string path = Q(kXMPNS_photoshop, "SupplementalCategories");
    uint32_t bits = 0;
    if (!tree->GetArrayItem(kXMPNS_photoshop, path, n, &text, &bits) || !XMP_IS_PROP_SIMPLE(bits)) return;
    // A lone blank only holds the place of an empty earlier category.
    if (text == " ") return;
    IPTCSetDataSet(rec, kIPTCSupplementalCategory, static_cast<uint8_t>(n), FromXMP(text));
    Flag(rec, setFlags, kIPTCSupplementalCategory, static_cast<uint8_t>(n));
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPSuppCatFieldToIPTCRecord()");
  }
}

// Gathers an array into one text field, without blanks and repeats. An array that is missing or
// has no items leaves the field alone; otherwise the field gets the new list as a whole, not an
// addition to the old one.
void CopyXMPBagArrayToIPTCRecord(const XMPMeta* tree, const char* ns, const char* name, IPTCRec* rec,
                                 IPTCFieldID field, bool setFlags) {
  try {
    const std::string path = Q(ns, name);
    const int32_t count = tree->CountArrayItems(ns, path);
    if (count <= 0) return;
    std::vector<std::string> list;
    for (int32_t i = 1; i <= count; ++i) {
      std::string item;
      if (!tree->GetArrayItem(ns, path, i, &item)) continue;
      AddUniqueItem(list, FromXMP(item));
      // A photographer's name that holds the separator stays one.
      if (field == kIPTCByline) IPTCNoteWholeKeyword(rec, FromXMP(item));
    }
    IPTCSetDataSet(rec, field, 0, JoinItems(list));
    Flag(rec, setFlags, field);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPBagArrayToIPTCRecord()");
  }
}

void CopyXMPStructFieldToIPTCRecord(const XMPMeta* tree, const char* ns, const char* structName, const char* fieldNS,
                                    const char* fieldName, IPTCRec* rec, IPTCFieldID field, bool setFlags) {
  try {
    std::string text;
    if (!GetStructField(tree, ns, Q(ns, structName), fieldNS, fieldName, &text)) return;
    // GetStructField has already normalised the line endings, so the text goes in as it is.
    IPTCSetDataSet(rec, field, 0, text);
    Flag(rec, setFlags, field);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPStructFieldToIPTCRecord()");
  }
}

// For fields whose text still has to be translated, such as a URI standing for a status. It marks
// the field and hands back the text, and the caller stores the value. The mark is therefore set
// before anyone knows whether the text can be understood.
bool CopyXMPFieldToIPTCRecordReady(const XMPMeta* tree, const char* ns, const char* name, IPTCRec* rec,
                                   IPTCFieldID field, bool setFlags, std::string* text) {
  try {
    std::string value;
    if (!GetSimple(tree, ns, name, &value)) return false;
    Flag(rec, setFlags, field);
    if (text) *text = FromXMP(value);
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPFieldToIPTCRecordReady()");
    return false;
  }
}

// The record has room for one such location, so the first array item is read and the others are
// passed over. The field is marked as soon as the property exists, even with an empty array.
void CopyXMPLocationCreatedToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags) {
  try {
    const std::string path = Q(kXMPNS_Iptc4xmpExt, "LocationCreated");
    if (!tree->DoesPropertyExist(kXMPNS_Iptc4xmpExt, path)) return;
    Flag(rec, setFlags, 0x800F);
    if (tree->CountArrayItems(kXMPNS_Iptc4xmpExt, path) > 0)
      ReadLocation(tree, XMPComposeArrayItemPath(path, 1), rec->locationCreated);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPLocationCreatedToIPTCRecord()");
  }
}

void CopyXMPLocationsShownToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags) {
  try {
    ReadStructList(tree, kXMPNS_Iptc4xmpExt, "LocationShown", rec->locationsShown, rec, 0x8010, setFlags,
                   [&](const std::string& item, IPTCLocation& loc) { ReadLocation(tree, item, loc); });
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPLocationsShownToIPTCRecord()");
  }
}

void CopyXMPImageCreatorsToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags) {
  try {
    ReadStructList(tree, kXMPNS_plus, "ImageCreator", rec->imageCreators, rec, 0x8019, setFlags,
                   [&](const std::string& item, PLUSNameIDPair& p) {
                     ReadNameIDPair(tree, item, "ImageCreatorName", "ImageCreatorID", p);
                   });
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPImageCreatorsToIPTCRecord()");
  }
}

void CopyXMPCopyrightOwnersToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags) {
  try {
    ReadStructList(tree, kXMPNS_plus, "CopyrightOwner", rec->copyrightOwners, rec, 0x801A, setFlags,
                   [&](const std::string& item, PLUSNameIDPair& p) {
                     ReadNameIDPair(tree, item, "CopyrightOwnerName", "CopyrightOwnerID", p);
                   });
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPCopyrightOwnersToIPTCRecord()");
  }
}

void CopyXMPImageRegistryToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags) {
  try {
    ReadStructList(tree, kXMPNS_Iptc4xmpExt, "RegistryId", rec->imageRegistry, rec, 0x8021, setFlags,
                   [&](const std::string& item, IPTCImageRegistry& r) {
                     GetStructField(tree, kXMPNS_Iptc4xmpExt, item, kXMPNS_Iptc4xmpExt, "RegOrgId", &r.organisationID);
                     GetStructField(tree, kXMPNS_Iptc4xmpExt, item, kXMPNS_Iptc4xmpExt, "RegItemId", &r.itemID);
                   });
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPImageRegistryToIPTCRecord()");
  }
}

// Reads the artworks, whose title is a language alternative and whose creators are an array nested
// in the item, so both need their own calls next to the plain structure fields. The creators are
// joined into one text, without repeats.
void CopyXMPArtworkOrObjectToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags) {
  try {
    const char* ns = kXMPNS_Iptc4xmpExt;
    ReadStructList(tree, ns, "ArtworkOrObject", rec->artworkOrObjects, rec, 0x8024, setFlags,
                   [&](const std::string& item, IPTCArtworkOrObject& a) {
                     std::string title;
                     if (tree->GetDefaultLocalizedText(ns, XMPComposeStructFieldPath(item, ns, "AOTitle"), &title))
                       a.title = FromXMP(title);
                     GetStructField(tree, ns, item, ns, "AODateCreated", &a.dateCreated);
                     GetStructField(tree, ns, item, ns, "AOSource", &a.source);
                     GetStructField(tree, ns, item, ns, "AOSourceInvNo", &a.sourceInventoryNumber);
                     GetStructField(tree, ns, item, ns, "AOCopyrightNotice", &a.copyrightNotice);
                     const std::string creators = XMPComposeStructFieldPath(item, ns, "AOCreator");
                     const int32_t n = tree->CountArrayItems(ns, creators);
                     std::vector<std::string> list;
                     for (int32_t i = 1; i <= n; ++i) {
                       std::string c;
                       if (tree->GetArrayItem(ns, creators, i, &c)) AddUniqueItem(list, FromXMP(c));
                     }
                     if (!list.empty()) a.creator = JoinItems(list);
                   });
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPArtworkOrObjectToIPTCRecord()");
  }
}

// There is no setFlags here because licensors are not marked in the record. The old list is
// dropped even if the packet has none, and no more than the first 1000 items are looked at. A pair
// is kept if either half is filled.
void CopyXMPLicensorsToIPTCRecord(const XMPMeta* tree, IPTCRec* rec) {
  try {
    rec->licensors.clear();
    const std::string path = Q(kXMPNS_plus, "Licensor");
    const int32_t n = tree->CountArrayItems(kXMPNS_plus, path);
    for (int32_t i = 1; i <= n && i <= 1000; ++i) {
      PLUSNameIDPair p;
      ReadNameIDPair(tree, XMPComposeArrayItemPath(path, i), "LicensorName", "LicensorID", p);
      if (!p.name.empty() || !p.identifier.empty()) rec->licensors.push_back(p);
    }
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPLicensorsToIPTCRecord()");
  }
}

// Takes the first supplier of the array. Name and identifier are separate fields with separate
// marks, so a packet that gives just one of them leaves the other as it was.
void CopyXMPImageSupplierToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags) {
  try {
    const std::string path = Q(kXMPNS_plus, "ImageSupplier");
    if (tree->CountArrayItems(kXMPNS_plus, path) <= 0) return;
    const std::string item = XMPComposeArrayItemPath(path, 1);
    if (GetStructField(tree, kXMPNS_plus, item, kXMPNS_plus, "ImageSupplierName", &rec->imageSupplier.name))
      Flag(rec, setFlags, 0x801E);
    if (GetStructField(tree, kXMPNS_plus, item, kXMPNS_plus, "ImageSupplierID", &rec->imageSupplier.identifier))
      Flag(rec, setFlags, 0x801F);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPImageSupplierToIPTCRecord()");
  }
}

void CopyXMPMaxImageDimensionsToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags) {
  try {
    std::string text;
    bool any = false;
    if (GetSimple(tree, kXMPNS_Iptc4xmpExt, "MaxAvailWidth", &text)) {
      rec->maxAvailDimensions.width = FromXMP(text);
      any = true;
    }
    if (GetSimple(tree, kXMPNS_Iptc4xmpExt, "MaxAvailHeight", &text)) {
      rec->maxAvailDimensions.height = FromXMP(text);
      any = true;
    }
    // Width and height share one field number, so either of them is enough to mark it.
    if (any) Flag(rec, setFlags, 0x8022);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPMaxImageDimensionsToIPTCRecord()");
  }
}

// Fills the record from the tree. False means a null argument or an exception that got past the
// helpers; a property that failed and was logged inside a helper does not change the result.
bool ReadIPTCFromXMPTree(const XMPMeta* tree, bool setFlags, bool readStationery, IPTCRec* rec) {
  if (!tree || !rec) return false;
  try {
    const char* ps = kXMPNS_photoshop;
    // 1. Simple photoshop fields, then the edit status.
    for (const XMPSimpleField& f : kXMPPhotoshopSimpleFields)
      CopyXMPFieldToIPTCRecord(tree, ps, f.name, rec, f.field, setFlags);
    CopyXMPFieldToIPTCRecord(tree, kXMPNS_skarda, "EditStatus", rec, kIPTCEditStatus, setFlags);

    // 2. Supplemental categories.
    for (int n = 1; n <= 3; ++n) CopyXMPSuppCatFieldToIPTCRecord(tree, rec, n, setFlags);

    // 3. Fields with a fallback source.
    CopyXMPAltDefaultFieldToIPTCRecord(tree, kXMPNS_dc, "description", rec, kIPTCCaption, setFlags);
    if (IsEmptyField(rec, kIPTCCaption)) CopyXMPFieldToIPTCRecord(tree, ps, "Caption", rec, kIPTCCaption, setFlags);
    // Every creator of the list, as the IIM's repeated By-line.
    CopyXMPBagArrayToIPTCRecord(tree, kXMPNS_dc, "creator", rec, kIPTCByline, setFlags);
    if (IsEmptyField(rec, kIPTCByline)) CopyXMPFieldToIPTCRecord(tree, ps, "Author", rec, kIPTCByline, setFlags);
    CopyXMPAltDefaultFieldToIPTCRecord(tree, kXMPNS_dc, "title", rec, kIPTCObjectName, setFlags);
    if (IsEmptyField(rec, kIPTCObjectName)) CopyXMPFieldToIPTCRecord(tree, ps, "Title", rec, kIPTCObjectName, setFlags);
    CopyXMPAltDefaultFieldToIPTCRecord(tree, kXMPNS_dc, "rights", rec, kIPTCCopyrightNotice, setFlags);
    if (IsEmptyField(rec, kIPTCCopyrightNotice))
      CopyXMPFieldToIPTCRecord(tree, ps, "Copyright", rec, kIPTCCopyrightNotice, setFlags);
    CopyXMPFieldToIPTCRecord(tree, kXMPNS_xmpRights, "WebStatement", rec, 0x800D, setFlags);
    if (IsEmptyField(rec, 0x800D)) CopyXMPFieldToIPTCRecord(tree, ps, "WebStatement", rec, 0x800D, setFlags);
    CopyXMPFieldToIPTCRecord(tree, kXMPNS_Iptc4xmpCore, "CountryCode", rec, kIPTCCountryCode, setFlags);
    if (IsEmptyField(rec, kIPTCCountryCode))
      CopyXMPFieldToIPTCRecord(tree, kXMPNS_skarda, "CountryCode", rec, kIPTCCountryCode, setFlags);
    CopyXMPFieldToIPTCRecord(tree, kXMPNS_Iptc4xmpCore, "Location", rec, kIPTCSublocation, setFlags);

    // 4. Keywords: dc:subject (else photoshop:Keywords), merged with the
    // hierarchical ones.
    std::vector<std::string> keywords;
    // The IIM's keywords (a record read before keeps the ones it noted).
    const std::string iim =
        !rec->mergedKeywords.empty() && rec->keywords == rec->mergedKeywords ? rec->iimKeywords : rec->keywords;
    // The items the photo states as keywords elsewhere: its IIM's, then dc:subject's.
    std::vector<std::string> flat;
    IPTCGetFieldItems(rec, kIPTCKeywords, iim, flat);
    rec->hierarchyOnlyKeywords.clear();
    // Runs first for the flat keywords and then for the hierarchical ones. The list keywords grows
    // across both runs, so the second write holds the union. With subject "Paris" and hierarchical
    // "Paris" and "Seine", the field gets both names, and hierarchyOnlyKeywords gets "Seine", as
    // "Paris" is already in flat. Swapping the runs would wrongly list "Paris" there too.
    auto addKeywords = [&](const char* ns, const std::string& path, int32_t count, bool hierarchy) {
      for (int32_t i = 1; i <= count; ++i) {
        std::string item;
        if (!tree->GetArrayItem(ns, path, i, &item)) continue;
        const std::string keyword = SpaceHierarchySeparators(FromXMP(item));
        AddUniqueItem(keywords, keyword);
        IPTCNoteWholeKeyword(rec, keyword);
        if (!hierarchy) {
          AddUniqueItem(flat, keyword);
        } else if (!IPTCItemExistsInVector(keyword, flat)) {
          std::string trimmed = keyword;
          TrimString(trimmed);
          AddUniqueItem(rec->hierarchyOnlyKeywords, trimmed);
        }
      }
      IPTCSetDataSet(rec, kIPTCKeywords, 0, JoinItems(keywords));
      Flag(rec, setFlags, kIPTCKeywords);
    };
    try {
      std::string path = Q(kXMPNS_dc, "subject");
      const char* ns = kXMPNS_dc;
      int32_t count = tree->CountArrayItems(ns, path);
      // photoshop:Keywords is a substitute and not an addition: it is read only when dc:subject
      // has no items.
      if (count <= 0) {
        ns = ps;
        path = Q(ps, "Keywords");
        count = tree->CountArrayItems(ns, path);
      }
      if (count > 0) addKeywords(ns, path, count, false);
    } catch (...) {
      IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::ReadIPTCFromXMPTree() keywords");
    }
    try {
      const std::string path = Q(kXMPNS_lr, "hierarchicalSubject");
      const int32_t count = tree->CountArrayItems(kXMPNS_lr, path);
      if (count > 0) addKeywords(kXMPNS_lr, path, count, true);
    } catch (...) {
      IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::ReadIPTCFromXMPTree()");
    }
    // Keeps the IIM's text when the packet changed the field of a photo. With IIM "a" and packet
    // "b", keywords and mergedKeywords become "b" and iimKeywords "a". On a second read the first
    // two are equal, so "a" is again taken as the IIM's text; had the keywords been edited in
    // between, they would differ and the edited text would count.
    const bool replaced = !setFlags && !iim.empty() && rec->keywords != iim;
    rec->iimKeywords = replaced ? iim : std::string();
    rec->mergedKeywords = replaced ? rec->keywords : std::string();

    // 5. Date created, and the time kept apart when the date carried none.
    bool parsed = false, gotTime = false;
    try {
      std::string text;
      // The first property that exists is taken, in this order; the later ones are not tried if
      // its text turns out not to be a date.
      if (GetSimple(tree, ps, "DateCreated", &text) || GetSimple(tree, kXMPNS_xmp, "CreateDate", &text) ||
          GetSimple(tree, kXMPNS_exif, "DateTimeOriginal", &text)) {
        VTDateTime date;
        // Some writers copy EXIF's "YYYY:MM:DD HH:MM:SS" into XMP as it stands; exiftool
        // reads it, and so do we.
        if (text.size() >= 10 && text[4] == ':' && text[7] == ':' &&
            std::all_of(text.begin(), text.begin() + 4, ::isdigit)) {
          text[4] = text[7] = '-';
        }
        parsed = date.FromISOString(text, &gotTime);
        // A date alone (photoshop:DateCreated often is) gives way to the shot's full
        // date and time of the same day that the packet states too.
        if (parsed && !gotTime) {
          // With DateCreated "2024-05-01" and DateTimeOriginal "2024-05-01T10:20:30" the second is
          // taken, time included. If it names another day, the plain date stays, as that time
          // would belong to a different date.
          std::string full;
          VTDateTime fullDate;
          bool fullTime = false;
          if (!GetSimple(tree, kXMPNS_exif, "DateTimeOriginal", &full)) full.clear();
          if (full.size() >= 10 && full[4] == ':' && full[7] == ':') full[4] = full[7] = '-';
          if (fullDate.FromISOString(full, &fullTime) && fullTime && fullDate.year == date.year &&
              fullDate.month == date.month && fullDate.day == date.day) {
            date = fullDate;
            gotTime = true;
          }
        }
        if (parsed) {
          Flag(rec, setFlags, kIPTCDateCreated);
          if (gotTime) {
            IPTCSetDateCreated(rec, date);
          } else {
            IPTCSetDateCreatedDateOnly(rec, date);
            // The packet states no time: whatever time the record held is not the photo's.
            rec->dateCreated.dateOnly = true;
          }
        }
      }
    } catch (...) {
      IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::ReadIPTCFromXMPTree() [2]");
    }
    // Photos only, and only if no time came with the date, so that a time from the packet's date
    // is not overwritten by this separate one.
    if (!setFlags && (!parsed || !gotTime)) {
      try {
        std::string text;
        int h = 0, m = 0, s = 0, zh = 0, zm = 0;
        // Fixed widths split the digits, and the zone's hours take three characters for their
        // sign: "143005+0200" gives 14, 30, 5, +2 and 0. Fewer than five numbers, for instance
        // without a zone, and the time is ignored.
        if (GetSimple(tree, kXMPNS_skarda, "TimeCreated", &text) &&
            std::sscanf(text.c_str(), "%02d%02d%02d%03d%02d", &h, &m, &s, &zh, &zm) == 5) {
          VTDateTime t;
          t.hour = static_cast<uint16_t>(h);
          t.minute = static_cast<uint16_t>(m);
          t.second = static_cast<uint16_t>(s);
          t.hasZone = true;
          t.zoneHours = static_cast<int16_t>(zh);
          // "-0040": the sign is the minutes' where the hours are 0.
          t.zoneMinutes = static_cast<int16_t>(zh == 0 && text.size() > 6 && text[6] == '-' ? -zm : zm);
          IPTCSetTimeCreated(rec, t);
        }
      } catch (...) {
        IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::ReadIPTCFromXMPTree() [3]");
      }
    }

    // 6. The photo's marks, only when reading a photo (not a pad).
    if (!setFlags) ReadColorClassRatingTag(tree, rec);

    // 7. Fields only XMP carries.
    const char* core = kXMPNS_Iptc4xmpCore;
    const char* ext = kXMPNS_Iptc4xmpExt;
    const char* plus = kXMPNS_plus;
    const char* gift = kXMPNS_GettyImagesGIFT;
    CopyXMPBagArrayToIPTCRecord(tree, core, "Scene", rec, 0x8001, setFlags);
    CopyXMPBagArrayToIPTCRecord(tree, core, "SubjectCode", rec, 0x8002, setFlags);
    CopyXMPFieldToIPTCRecord(tree, core, "IntellectualGenre", rec, 0x8003, setFlags);
    static const XMPSimpleField kContact[] = {
        {"CiAdrExtadr", 0x8005}, {"CiAdrCity", 0x8006}, {"CiAdrRegion", 0x8007}, {"CiAdrPcode", 0x8008},
        {"CiAdrCtry", 0x8009},   {"CiTelWork", 0x800B}, {"CiEmailWork", 0x800A}, {"CiUrlWork", 0x800C},
    };
    for (const XMPSimpleField& f : kContact)
      CopyXMPStructFieldToIPTCRecord(tree, core, "CreatorContactInfo", core, f.name, rec, f.field, setFlags);
    CopyXMPAltDefaultFieldToIPTCRecord(tree, kXMPNS_xmpRights, "UsageTerms", rec, 0x8004, setFlags);
    CopyXMPBagArrayToIPTCRecord(tree, ext, "PersonInImage", rec, 0x800E, setFlags);
    CopyXMPLocationCreatedToIPTCRecord(tree, rec, setFlags);
    CopyXMPLocationsShownToIPTCRecord(tree, rec, setFlags);
    CopyXMPBagArrayToIPTCRecord(tree, ext, "OrganisationInImageName", rec, 0x8011, setFlags);
    CopyXMPBagArrayToIPTCRecord(tree, ext, "OrganisationInImageCode", rec, 0x8012, setFlags);
    try {
      std::string text;
      if (tree->GetDefaultLocalizedText(ext, Q(ext, "Event"), &text)) {
        IPTCSetDataSet(rec, kIPTCEvent, 0, FromXMP(text));
        Flag(rec, setFlags, kIPTCEvent);
      }
    } catch (...) {
      // Event is also met as a simple property; the simple read below covers it.
    }
    // Runs both when the localized read threw and when it found nothing, because either way the
    // field may still be empty.
    if (IsEmptyField(rec, kIPTCEvent)) CopyXMPFieldToIPTCRecord(tree, ext, "Event", rec, kIPTCEvent, setFlags);
    CopyXMPFieldToIPTCRecord(tree, ext, "AddlModelInfo", rec, 0x8014, setFlags);
    CopyXMPBagArrayToIPTCRecord(tree, ext, "ModelAge", rec, 0x8015, setFlags);
    std::string text;
    if (CopyXMPFieldToIPTCRecordReady(tree, plus, "MinorModelAgeDisclosure", rec, 0x8016, setFlags, &text))
      IPTCSetMinorModelAgeDisclosureFromURI(rec, text);
    if (CopyXMPFieldToIPTCRecordReady(tree, plus, "ModelReleaseStatus", rec, 0x8018, setFlags, &text))
      IPTCSetModelReleaseStatusFromURI(rec, text);
    CopyXMPBagArrayToIPTCRecord(tree, plus, "ModelReleaseID", rec, 0x8017, setFlags);
    CopyXMPImageCreatorsToIPTCRecord(tree, rec, setFlags);
    CopyXMPCopyrightOwnersToIPTCRecord(tree, rec, setFlags);
    if (CopyXMPFieldToIPTCRecordReady(tree, plus, "PropertyReleaseStatus", rec, 0x801D, setFlags, &text))
      IPTCSetPropertyReleaseStatusFromURI(rec, text);
    CopyXMPBagArrayToIPTCRecord(tree, plus, "PropertyReleaseID", rec, 0x801C, setFlags);
    CopyXMPImageSupplierToIPTCRecord(tree, rec, setFlags);
    CopyXMPLicensorsToIPTCRecord(tree, rec);
    CopyXMPFieldToIPTCRecord(tree, plus, "ImageSupplierImageID", rec, 0x8020, setFlags);
    CopyXMPImageRegistryToIPTCRecord(tree, rec, setFlags);
    CopyXMPMaxImageDimensionsToIPTCRecord(tree, rec, setFlags);
    if (CopyXMPFieldToIPTCRecordReady(tree, ext, "DigitalSourceType", rec, 0x8023, setFlags, &text))
      IPTCSetDigitalSourceTypeFromURI(rec, text);
    CopyXMPArtworkOrObjectToIPTCRecord(tree, rec, setFlags);
    CopyXMPBagArrayToIPTCRecord(tree, gift, "Personality", rec, 0x8025, setFlags);
    if (CopyXMPFieldToIPTCRecordReady(tree, gift, "Composition", rec, 0x8026, setFlags, &text))
      IPTCSetCompositionFromText(rec, text);
    CopyXMPBagArrayToIPTCRecord(tree, gift, "RoutingDestinations", rec, 0x8028, setFlags);
    CopyXMPBagArrayToIPTCRecord(tree, gift, "RoutingExclusions", rec, 0x802A, setFlags);
    if (CopyXMPFieldToIPTCRecordReady(tree, gift, "ImageRank", rec, 0x802B, setFlags, &text))
      IPTCSetImageRankFromText(rec, text);
    // An empty property counts as missing here and changes nothing. Otherwise exactly "Yes" gives
    // true, and any other text, "yes" included, gives false and marks the field.
    if (PropertyExistsInXMP(tree, gift, "CallForImage", &text)) {
      rec->callForImage = text == "Yes";
      Flag(rec, setFlags, 0x802C);
    }
    if (PropertyExistsInXMP(tree, gift, "ExclusiveCoverage", &text)) {
      rec->exclusiveCoverage = text == "Yes";
      Flag(rec, setFlags, 0x802D);
    }

    // 8. The pad's own settings.
    if (readStationery) ReadStationery(tree, rec);

    // 9. The news agency's custom fields.
    CopyXMPQWCustomToIPTCRecord(tree, rec, setFlags, XMPGetNamespacePrefix(kXMPNS_theqw));
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::ReadIPTCFromXMPTree()");
    return false;
  }
}

// Entry point for a raw packet. Either info or rec may be null, but not both. True means the text
// could be parsed; the result of filling the record is not passed on.
bool LoadXMPMetadata(const char* text, size_t length, KIVImageInfoRec* info, bool setFlags, bool readStationery,
                     IPTCRec* rec) {
  if (!text || (!info && !rec)) return false;
  try {
    // The toolkit has to be set up before a tree is created, so this comes ahead of everything
    // that touches XMPMeta.
    if (!InitXMP()) return false;
    // A UTF-16 or UTF-32 packet is read as its UTF-8 text.
    std::string copy;
    if (!XMPPacketToUTF8(text, length, copy)) return false;
    // A zero byte ends the text, but one before the packet's closing tag is a control
    // byte like the others, which the toolkit reads as a space: damaged packets hold
    // runs of them where blanks stood (exiftool reads such packets too).
    size_t close = copy.rfind("</x:xmpmeta>");
    // The last closing tag is searched, so zeros behind it, such as padding, stay as they are
    // while those before it become blanks. Where neither tag is found, nothing is replaced.
    if (close == std::string::npos) close = copy.rfind("</rdf:RDF>");
    if (close != std::string::npos) std::replace(copy.begin(), copy.begin() + ptrdiff_t(close), '\0', ' ');
    SanitizeUTF8(copy);
    XMPMeta tree;
    try {
      tree.ParseFromBuffer(copy.data(), copy.size());
    } catch (...) {
      std::string once;
      // The repair is tried only after the toolkit has refused the packet, which spares good
      // packets a second XML parse. If there was nothing to drop, the bare throw passes the
      // toolkit's own exception to the outer handler, which logs it and returns false.
      if (!WithoutRepeatedProperties(copy, once)) throw;
      tree.ParseFromBuffer(once.data(), once.size());
    }
    if (rec) ReadIPTCFromXMPTree(&tree, setFlags, readStationery, rec);
    if (info) {
      // GPS from the file's EXIF wins over the packet's.
      if (!(info->gps && info->gps->valid)) ReadGPSFromXMPTree(&tree, info);
      ReadCropFromXMPTree(&tree, info);
      ReadExifFromXMPTree(&tree, info);
      ReadMoviePrefsFromXMPTree(&tree, info);
    }
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::LoadXMPMetadata()");
    return false;
  }
}

}  // namespace IPTC_XMP_Utils
