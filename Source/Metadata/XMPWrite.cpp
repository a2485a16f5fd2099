#include "Metadata/XMPWrite.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "Foundation/StringUtils.h"
#include "Metadata/DateShift.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCInternal.h"
#include "Metadata/IPTCLabels.h"
#include "Metadata/IPTCVocabulary.h"
#include "Metadata/XMPImageSettings.h"
#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPQWCustom.h"
#include "Metadata/XMPRead.h"
#include "Metadata/XMPSerialize.h"
#include "Metadata/XMPSplice.h"
#include "Metadata/XMPToolkit.h"

namespace {

using namespace IPTC_XMP_Utils;

constexpr uint32_t kBag = XMP_PROP_VALUE_IS_ARRAY;
constexpr uint32_t kSeq = XMP_PROP_VALUE_IS_ARRAY | XMP_PROP_ARRAY_IS_ORDERED;

std::string Q(const char* ns, const char* name) { return XMPComposeQualifiedName(ns, name); }

std::string ToXMP(std::string text) {
  ReplaceLineEndings(text, "\n");
  return text;
}

bool Flagged(const IPTCRec* rec, IPTCFieldID field, uint8_t item = 0) { return IPTCGetFieldFlag(rec, field, item); }

// The dataset text; false (nothing to write) for a field the record does not know.
bool FieldText(const IPTCRec* rec, IPTCFieldID field, uint8_t item, std::string& out) {
  out.clear();
  if (!IPTCGetDataSet(rec, field, item, true, out)) return false;
  out = ToXMP(out);
  return true;
}

// Full mode: a value; update mode: the flag.
bool Wanted(const IPTCRec* rec, IPTCFieldID field, uint8_t item, bool onlyFlagged, const std::string& text) {
  return onlyFlagged ? Flagged(rec, field, item) : !text.empty();
}

// Appends an empty structure item (exempi takes a null value for composite items)
// and answers its path.
std::string AppendStructItem(XMPMeta* tree, const char* ns, const std::string& path, uint32_t arrayOptions) {
  if (!xmp_append_array_item(tree->edit(), ns, path.c_str(), arrayOptions, nullptr, XMP_PROP_VALUE_IS_STRUCT))
    throw XMPError(xmp_get_error(), "xmp_append_array_item");
  return XMPComposeArrayItemPath(path, tree->CountArrayItems(ns, path));
}

void SetStructField(XMPMeta* tree, const char* ns, const std::string& itemPath, const char* fieldNS,
                    const char* name, const std::string& value) {
  tree->SetProperty(ns, XMPComposeStructFieldPath(itemPath, fieldNS, name), ToXMP(value));
}

const char* const kLocationFields[6] = {"Sublocation", "City", "ProvinceState", "CountryName", "CountryCode",
                                        "WorldRegion"};

void WriteLocation(XMPMeta* tree, const std::string& itemPath, const IPTCLocation& loc) {
  for (int m = 0; m < 6; ++m)
    SetStructField(tree, kXMPNS_Iptc4xmpExt, itemPath, kXMPNS_Iptc4xmpExt, kLocationFields[m],
                   *loc.GetStringAtIndex(m));
}

// An array of structures: every non-empty entry; in update mode a flagged field
// without entries gets one empty structure item, so the update clears it.
template <typename T, typename Write>
void WriteStructList(XMPMeta* tree, const char* ns, const char* name, uint32_t arrayOptions,
                     const std::vector<T>& list, const IPTCRec* rec, IPTCFieldID field, bool onlyFlagged,
                     Write write) {
  if (onlyFlagged && !Flagged(rec, field)) return;
  const std::string path = Q(ns, name);
  bool any = false;
  for (const T& entry : list) {
    if (entry.isEmpty()) continue;
    write(AppendStructItem(tree, ns, path, arrayOptions), entry);
    any = true;
  }
  if (!any && onlyFlagged) AppendStructItem(tree, ns, path, arrayOptions);
}

void WritePair(XMPMeta* tree, const std::string& item, const char* nameField, const char* idField,
               const PLUSNameIDPair& pair) {
  SetStructField(tree, kXMPNS_plus, item, kXMPNS_plus, nameField, pair.name);
  SetStructField(tree, kXMPNS_plus, item, kXMPNS_plus, idField, pair.identifier);
}

void SetSimple(XMPMeta* tree, const char* ns, const char* name, const std::string& value) {
  tree->SetProperty(ns, Q(ns, name), value);
}

// An enumerated field as its code text.
void WriteEnum(XMPMeta* tree, const IPTCRec* rec, IPTCFieldID field, bool onlyFlagged, const char* ns,
               const char* name, const std::string& text) {
  try {
    if (!Wanted(rec, field, 0, onlyFlagged, text)) return;
    SetSimple(tree, ns, name, text);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() enumeration");
  }
}

void WriteYesNo(XMPMeta* tree, const IPTCRec* rec, IPTCFieldID field, bool onlyFlagged, const char* name,
                bool value) {
  try {
    if (onlyFlagged) {
      if (Flagged(rec, field)) SetSimple(tree, kXMPNS_GettyImagesGIFT, name, value ? "Yes" : "No");
    } else if (value) {
      SetSimple(tree, kXMPNS_GettyImagesGIFT, name, "Yes");
    }
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() yes/no");
  }
}

template <typename F>
void Guarded(const char* where, F&& f) {
  try {
    f();
  } catch (...) {
    IPTC_LOG_UNEXPECTED(where);
  }
}

using TopProperty = XMPTopProperty;

std::string PropertyText(const XMPMeta& tree, const TopProperty& p) { return XMPPropertyText(tree, p); }

// Copies the property with everything below it; node by node in the iterator's
// order, which creates each parent before its children. `from` has the property.
void CopyProperty(const XMPMeta& from, XMPMeta& to, const TopProperty& p) {
  XMPIterator it(from, p.ns.c_str(), p.path.c_str(), 0);
  std::string ns, path, value;
  uint32_t options = 0;
  while (it.Next(&ns, &path, &value, &options)) {
    const uint32_t form = options & (XMP_PROP_COMPOSITE_MASK | XMP_PROP_ARRAY_FORM_MASK);
    if (!xmp_set_property(to.edit(), ns.c_str(), path.c_str(), form ? "" : value.c_str(), form))
      throw XMPError(xmp_get_error(), "xmp_set_property");
  }
}

// ---- Locations: the members the program does not read stay ----

// A location holds more than the six members the program reads and writes (an
// identifier, a name, its GPS position, other programs' own members): where the
// user's edit rewrites the list of locations, each location keeps those of its own.
bool IsLocationList(const TopProperty& p) {
  static const std::string created = Q(kXMPNS_Iptc4xmpExt, "LocationCreated"),
                           shown = Q(kXMPNS_Iptc4xmpExt, "LocationShown");
  return p.ns == kXMPNS_Iptc4xmpExt && (p.path == created || p.path == shown);
}

struct LocationItem {
  std::string path;
  std::string texts[6];
  bool paired = false;
};

std::vector<LocationItem> LocationItems(const XMPMeta& t, const std::string& array) {
  std::vector<LocationItem> items;
  const int32_t count = t.CountArrayItems(kXMPNS_Iptc4xmpExt, array);
  for (int32_t i = 1; i <= count; ++i) {
    LocationItem& item = items.emplace_back();
    item.path = XMPComposeArrayItemPath(array, i);
    for (int m = 0; m < 6; ++m)
      t.GetSimpleProperty(kXMPNS_Iptc4xmpExt,
                          XMPComposeStructFieldPath(item.path, kXMPNS_Iptc4xmpExt, kLocationFields[m]),
                          &item.texts[m]);
  }
  return items;
}

bool NoneRead(const LocationItem& item) {
  for (const std::string& t : item.texts)
    if (!t.empty()) return false;
  return true;
}

int SharedMembers(const LocationItem& a, const LocationItem& b) {
  int n = 0;
  for (int m = 0; m < 6; ++m) n += !a.texts[m].empty() && a.texts[m] == b.texts[m];
  return n;
}

// Copies the members below `fromItem` onto `toItem`: all of them, or only those the
// program does not read.
void CopyItemMembers(const XMPMeta& from, const std::string& fromItem, XMPMeta& to, const std::string& toItem,
                     bool all) {
  static const std::vector<std::string> read = [] {
    std::vector<std::string> names;
    for (const char* f : kLocationFields) names.push_back(Q(kXMPNS_Iptc4xmpExt, f));
    return names;
  }();
  XMPIterator it(from, kXMPNS_Iptc4xmpExt, fromItem.c_str(), 0);
  std::string ns, path, value;
  uint32_t options = 0;
  while (it.Next(&ns, &path, &value, &options)) {
    // The item itself, and its qualifiers, are the new item's.
    if (path.size() <= fromItem.size() + 1 || path.compare(0, fromItem.size(), fromItem) != 0 ||
        path[fromItem.size()] != '/' || path[fromItem.size() + 1] == '?')
      continue;
    const std::string rest = path.substr(fromItem.size());
    const std::string member = rest.substr(1, rest.find_first_of("/[", 1) - 1);
    if (!all && std::find(read.begin(), read.end(), member) != read.end()) continue;
    const uint32_t form = options & (XMP_PROP_COMPOSITE_MASK | XMP_PROP_ARRAY_FORM_MASK);
    if (!xmp_set_property(to.edit(), kXMPNS_Iptc4xmpExt, (toItem + rest).c_str(), form ? "" : value.c_str(), form))
      throw XMPError(xmp_get_error(), "xmp_set_property");
  }
}

// `tree` holds the new list of locations written over `old`'s: each new location
// takes the unread members of the old one it stands for (the same texts, else the
// most texts in common, else the same place in an equally long list), and an old
// location the program could not read (no member of the six, or past the first
// location created) stays whole.
void KeepUnreadLocationMembers(const XMPMeta& old, XMPMeta& tree, const TopProperty& p) {
  static const std::string created = Q(kXMPNS_Iptc4xmpExt, "LocationCreated");
  std::vector<LocationItem> was = LocationItems(old, p.path), now = LocationItems(tree, p.path);
  std::vector<LocationItem*> unread;
  std::vector<LocationItem*> shown;
  for (size_t i = 0; i < was.size(); ++i) {
    if (NoneRead(was[i]) || (p.path == created && i > 0))
      unread.push_back(&was[i]);
    else
      shown.push_back(&was[i]);
  }
  std::vector<std::pair<LocationItem*, LocationItem*>> pairs;
  auto pair = [&](LocationItem* a, LocationItem& b) {
    a->paired = b.paired = true;
    pairs.push_back({a, &b});
  };
  for (LocationItem& n : now)
    for (LocationItem* w : shown)
      if (!w->paired && !n.paired && std::equal(std::begin(w->texts), std::end(w->texts), std::begin(n.texts)))
        pair(w, n);
  for (;;) {
    LocationItem *bestWas = nullptr, *bestNow = nullptr;
    int best = 0;
    for (LocationItem& n : now)
      for (LocationItem* w : shown)
        if (!w->paired && !n.paired && SharedMembers(*w, n) > best) {
          best = SharedMembers(*w, n);
          bestWas = w;
          bestNow = &n;
        }
    if (!bestWas) break;
    pair(bestWas, *bestNow);
  }
  std::vector<LocationItem*> leftWas, leftNow;
  for (LocationItem* w : shown)
    if (!w->paired) leftWas.push_back(w);
  for (LocationItem& n : now)
    if (!n.paired) leftNow.push_back(&n);
  if (leftWas.size() == leftNow.size())
    for (size_t i = 0; i < leftWas.size(); ++i) pair(leftWas[i], *leftNow[i]);
  for (const auto& [w, n] : pairs) CopyItemMembers(old, w->path, tree, n->path, false);
  for (const LocationItem* w : unread)
    CopyItemMembers(old, w->path, tree, AppendStructItem(&tree, kXMPNS_Iptc4xmpExt, p.path, kBag), true);
}

// A registered namespace keeps its prefix for the process, so these names are made once.
bool IsLabel(const TopProperty& p) {
  static const std::string label = Q(kXMPNS_xmp, "Label");
  return p.ns == kXMPNS_xmp && p.path == label;
}

bool IsMark(const TopProperty& p) {
  static const std::string editStatus = Q(kXMPNS_skarda, "EditStatus"), rating = Q(kXMPNS_xmp, "Rating"),
                           imageNumber = Q(kXMPNS_aux, "ImageNumber");
  if (p.ns == kXMPNS_skarda) return p.path != editStatus;
  return IsLabel(p) || (p.ns == kXMPNS_xmp && p.path == rating) || (p.ns == kXMPNS_aux && p.path == imageNumber);
}

bool IsColorClassLabel(const std::string& label);

bool IsRating(const TopProperty& p) {
  static const std::string rating = Q(kXMPNS_xmp, "Rating");
  return p.ns == kXMPNS_xmp && p.path == rating;
}

// The file's rating text stays where it says the rating to write ("1.0" for 1), and,
// where it says none the program reads, unless the edit changes the rating: what
// stands in for an unreadable one is no edit.
bool KeepsFileRating(const XMPMeta& tree, const XMPMeta& was, const XMPMeta& now) {
  const std::string path = Q(kXMPNS_xmp, "Rating");
  std::string had, before, mine;
  if (!tree.GetSimpleProperty(kXMPNS_xmp, path, &had)) return false;
  const bool hasMine = now.GetSimpleProperty(kXMPNS_xmp, path, &mine);
  int hadRating = 0, myRating = 0;
  if (!XMPParseRating(had, &hadRating))
    return was.GetSimpleProperty(kXMPNS_xmp, path, &before) == hasMine && before == mine;
  return hasMine && XMPParseRating(mine, &myRating) && myRating == hadRating;
}

// A label of the user's own (none of the colour-class names) is kept unless the
// preference says to always rewrite it.
bool KeepsOwnLabel(const KIVPrefs* prefs, const XMPMeta& tree) {
  std::string label;
  const bool has = tree.GetSimpleProperty(kXMPNS_xmp, Q(kXMPNS_xmp, "Label"), &label);
  return !(prefs && prefs->alwaysUpdateXMPLabel) && has && !label.empty() && !IsColorClassLabel(label);
}

bool ParseOldPacket(XMPMeta& tree, const uint8_t* packet, uint32_t length) {
  return XMPParsePacketText(tree, reinterpret_cast<const char*>(packet), length);
}

// The dates a capture-time shift moves; the last only with its creation date. The
// toolkit reads exif:DateTimeDigitized and tiff:DateTime as aliases of the two xmp
// dates: naming them too would move those twice.
struct ShiftedDate {
  const char* ns;
  const char* name;
};
constexpr ShiftedDate kShiftedDates[] = {
    {kXMPNS_exif, "DateTimeOriginal"},
    {kXMPNS_xmp, "CreateDate"},
    {kXMPNS_xmp, "ModifyDate"},
    {kXMPNS_photoshop, "DateCreated"},
};

thread_local const XMPDateShift* tActiveShift = nullptr;

bool IsShiftedDate(const std::string& ns, const std::string& path) {
  for (const ShiftedDate& d : kShiftedDates)
    if (ns == d.ns && path == Q(d.ns, d.name)) return true;
  return false;
}

bool IsColorClassLabel(const std::string& label) { return IPTCColorClassFromLabel(label) >= 1; }

// Another program's name of the class written ("Red" for the red one) is not the
// user's edit to undo: it stays unless the preference says to always rewrite it.
bool KeepsClassLabel(const KIVPrefs* prefs, const std::string& label, int colorClass) {
  return !(prefs && prefs->alwaysUpdateXMPLabel) && colorClass >= 1 && IPTCColorClassFromLabel(label) == colorClass;
}

void WriteMarks(const KIVPrefs* prefs, XMPMeta* tree, KIVImageInfoRec* info, const IPTCRec* rec,
                bool withStationery) {
  int colorClass = -1, rating = -1, tag = -1, imageNumber = -1;
  if (info) {
    colorClass = info->colorClass;
    rating = info->rating;
    tag = info->tag ? 1 : 0;
  }
  int16_t cc = -1, rt = -1, tg = -1;
  IPTCGetColorClassRatingTag(rec, &cc, &rt, &tg);
  if (cc != -1) colorClass = cc;
  // The record's own rating, a rejection too; the image info's only stands in.
  const bool ownRating = IPTCGetRatingValue(rec, &rt);
  if (ownRating) rating = rt;
  if (tg != -1) tag = tg;
  if (rec->imageNumber != -1)
    imageNumber = rec->imageNumber;
  else if (info)
    imageNumber = info->imageNumber;

  const char* sk = kXMPNS_skarda;
  if (colorClass != -1) {
    Guarded("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() label", [&] {
      std::string label;
      const bool has = tree->GetSimpleProperty(kXMPNS_xmp, Q(kXMPNS_xmp, "Label"), &label);
      const bool always = prefs && prefs->alwaysUpdateXMPLabel;
      if (always || !has || label.empty() || (IsColorClassLabel(label) && !KeepsClassLabel(prefs, label, colorClass))) {
        const std::string name = IPTCColorClassName(colorClass);
        if (!name.empty()) SetSimple(tree, kXMPNS_xmp, "Label", name);
      }
    });
    Guarded("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() color class", [&] {
      SetSimple(tree, sk, "ColorClass", StringPrintf("%d", colorClass));
      if (colorClass != 0 && IPTCGetSynchColorClassAndUrgency())
        SetSimple(tree, kXMPNS_photoshop, "Urgency", StringPrintf("%d", colorClass));
    });
  }
  Guarded("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() rating", [&] {
    if (ownRating || rating != -1) SetSimple(tree, kXMPNS_xmp, "Rating", StringPrintf("%d", rating));
    if (tag != -1) tree->SetProperty_Bool(sk, Q(sk, "Tagged"), tag != 0);
    if (imageNumber != -1) SetSimple(tree, kXMPNS_aux, "ImageNumber", StringPrintf("%d", imageNumber));
  });
  Guarded("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() prefs", [&] {
    if (!withStationery)
      SetSimple(tree, sk, "Prefs", StringPrintf("%d:%d:%d:%06d", tag, colorClass, rating, imageNumber));
    SetSimple(tree, sk, "SKVersion", "SK5");
  });
}

void WriteStationery(XMPMeta* tree, const IPTCRec* rec) {
  const char* sk = kXMPNS_skarda;
  Guarded("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() stationery", [&] {
    SetSimple(tree, sk, "ColorClassEval", ToXMP(rec->colorClassText));
    SetSimple(tree, sk, "RatingEval", ToXMP(rec->ratingText));
    SetSimple(tree, sk, "TagEval", ToXMP(rec->tagText));
    tree->SetProperty_Bool(sk, Q(sk, "ColorClassApply"), rec->applyColorClass);
    tree->SetProperty_Bool(sk, Q(sk, "RatingApply"), rec->applyRating);
    tree->SetProperty_Bool(sk, Q(sk, "TagApply"), rec->applyTag);
  });
  const std::string apply = Q(sk, "FieldsToApply");
  const std::string merge = Q(sk, "FieldsToMerge");
  Guarded("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() flag lists", [&] {
    tree->AppendArrayItem(sk, apply, kBag, "0x00");
    tree->AppendArrayItem(sk, merge, kBag, "0x00");
  });
  uint8_t suppCat = 0;
  for (int i = 0; i < kIPTCFieldCount; ++i) {
    const IPTCFieldID field = IPTCFieldTable[i];
    const uint8_t item = field == kIPTCSupplementalCategory ? ++suppCat : 0;
    const std::string text = FormatFlagListItem(field, item);
    if (rec->applyFlags[i])
      Guarded("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() apply list", [&] { tree->AppendArrayItem(sk, apply, kBag, text); });
    if (rec->mergeFlags[i])
      Guarded("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() merge list", [&] { tree->AppendArrayItem(sk, merge, kBag, text); });
  }
  Guarded("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() stationery settings", [&] {
    tree->SetProperty_Int64(sk, Q(sk, "CaptionMergeStyle"), rec->captionMergeStyle);
    tree->SetProperty_Int(sk, Q(sk, "ApplyQWCustom"), rec->applyQwCustom ? 1 : 0);
    tree->SetProperty_Int(sk, Q(sk, "MergeQWCustom"), rec->mergeQwCustom ? 1 : 0);
    tree->SetProperty_Int(sk, Q(sk, "ApplyDateType"), rec->applyDateType);
  });
}

// The date written for the record, empty for a record that never got one.
std::string DateText(const IPTCRec* rec, bool dateOnly) {
  if (rec->dateCreated.year <= 0 || !IPTCHasDateCreated(rec)) return {};
  return rec->dateCreated.ToISOString(dateOnly || rec->dateCreated.dateOnly);
}

}  // namespace

namespace IPTC_XMP_Utils {

void AddFieldToXMP(const IPTCRec* rec, IPTCFieldID field, uint8_t item, bool onlyFlagged, XMPMeta* tree,
                   const char* ns, const char* name) {
  try {
    std::string text;
    if (!FieldText(rec, field, item, text) || !Wanted(rec, field, item, onlyFlagged, text)) return;
    SetSimple(tree, ns, name, text);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddFieldToXMP()");
  }
}

void AddFieldToXMPAltDefault(const IPTCRec* rec, IPTCFieldID field, bool onlyFlagged, XMPMeta* tree, const char* ns,
                             const char* name) {
  try {
    std::string text;
    if (!FieldText(rec, field, 0, text) || !Wanted(rec, field, 0, onlyFlagged, text)) return;
    tree->SetLocalizedText(ns, Q(ns, name), nullptr, "x-default", text);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddFieldToXMPAltDefault()");
  }
}

void AddFieldToXMPSingleSeq(const IPTCRec* rec, IPTCFieldID field, bool onlyFlagged, XMPMeta* tree, const char* ns,
                            const char* name) {
  try {
    std::string text;
    if (!FieldText(rec, field, 0, text) || !Wanted(rec, field, 0, onlyFlagged, text)) return;
    // A repeatable field's items are the list's items.
    std::vector<std::string> items;
    if (IPTCIsRepeatableField(field)) IPTCGetFieldItems(rec, field, text, items);
    if (items.empty()) items.push_back(text);
    for (const std::string& item : items) tree->AppendArrayItem(ns, Q(ns, name), kSeq, item);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddFieldToXMPSingleSeq()");
  }
}

void AddStructFieldToXMP(const IPTCRec* rec, IPTCFieldID field, bool onlyFlagged, XMPMeta* tree, const char* ns,
                         const char* structName, const char* fieldNS, const char* fieldName) {
  try {
    std::string text;
    if (!FieldText(rec, field, 0, text) || !Wanted(rec, field, 0, onlyFlagged, text)) return;
    tree->SetProperty(ns, XMPComposeStructFieldPath(Q(ns, structName), fieldNS, fieldName), text);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddStructFieldToXMP()");
  }
}

void AddBagArrayToXMP(const IPTCRec* rec, IPTCFieldID field, bool onlyFlagged, XMPMeta* tree, const char* ns,
                      const char* name) {
  try {
    std::string text;
    if (!FieldText(rec, field, 0, text)) return;
    if (onlyFlagged && !Flagged(rec, field)) return;
    std::vector<std::string> items;
    IPTCGetRepeatableItemsAsVector(text, items);
    const std::string path = Q(ns, name);
    for (const std::string& item : items) tree->AppendArrayItem(ns, path, kBag, item);
    if (items.empty() && onlyFlagged) tree->AppendArrayItem(ns, path, kBag, "");
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddBagArrayToXMP()");
  }
}

void AddKeywordsAsBagArrayToXMP(const IPTCRec* rec, IPTCFieldID field, bool onlyFlagged, bool hierarchicalOnly,
                                bool flatOnly, XMPMeta* tree, const char* ns, const char* name) {
  try {
    std::string text;
    if (!FieldText(rec, field, 0, text)) return;
    if (onlyFlagged && !Flagged(rec, field)) return;
    std::vector<std::string> items;
    if (field == kIPTCKeywords)
      IPTCGetRepeatableItemsKeeping(text, rec->wholeKeywords, items);
    else
      IPTCGetRepeatableItemsAsVector(text, items);
    const std::string path = Q(ns, name);
    bool any = false;
    for (std::string keyword : items) {
      TrimString(keyword);
      keyword = CompactHierarchySeparators(keyword);
      const bool hierarchical = keyword.find('|') != std::string::npos;
      if ((flatOnly && hierarchical) || (hierarchicalOnly && !hierarchical)) continue;
      tree->AppendArrayItem(ns, path, kBag, keyword);
      any = true;
    }
    if (!any && onlyFlagged) tree->AppendArrayItem(ns, path, kBag, "");
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddKeywordsAsBagArrayToXMP()");
  }
}

void AddLocationCreatedToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged) {
  try {
    if (rec->locationCreated.isEmpty() && !(onlyFlagged && Flagged(rec, 0x800F))) return;
    const std::string path = Q(kXMPNS_Iptc4xmpExt, "LocationCreated");
    WriteLocation(tree, AppendStructItem(tree, kXMPNS_Iptc4xmpExt, path, kBag), rec->locationCreated);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddLocationCreatedToXMP()");
  }
}

void AddImageSupplierToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged) {
  try {
    const PLUSNameIDPair& s = rec->imageSupplier;
    const bool name = !s.name.empty() || (onlyFlagged && Flagged(rec, 0x801E));
    const bool id = !s.identifier.empty() || (onlyFlagged && Flagged(rec, 0x801F));
    if (!name && !id) return;
    const std::string item = AppendStructItem(tree, kXMPNS_plus, Q(kXMPNS_plus, "ImageSupplier"), kSeq);
    if (name) SetStructField(tree, kXMPNS_plus, item, kXMPNS_plus, "ImageSupplierName", s.name);
    if (id) SetStructField(tree, kXMPNS_plus, item, kXMPNS_plus, "ImageSupplierID", s.identifier);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddImageSupplierToXMP()");
  }
}

void AddMaxImageDimensionsToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged) {
  try {
    const IPTCMaxImageDimensions& d = rec->maxAvailDimensions;
    if (d.isEmpty() && !(onlyFlagged && Flagged(rec, 0x8022))) return;
    SetSimple(tree, kXMPNS_Iptc4xmpExt, "MaxAvailWidth", ToXMP(d.width));
    SetSimple(tree, kXMPNS_Iptc4xmpExt, "MaxAvailHeight", ToXMP(d.height));
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddMaxImageDimensionsToXMP()");
  }
}

void AddLocationsShownToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged) {
  try {
    WriteStructList(tree, kXMPNS_Iptc4xmpExt, "LocationShown", kBag, rec->locationsShown, rec, 0x8010, onlyFlagged,
                    [&](const std::string& item, const IPTCLocation& loc) { WriteLocation(tree, item, loc); });
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddLocationsShownToXMP()");
  }
}

void AddImageCreatorsToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged) {
  try {
    WriteStructList(tree, kXMPNS_plus, "ImageCreator", kSeq, rec->imageCreators, rec, 0x8019, onlyFlagged,
                    [&](const std::string& item, const PLUSNameIDPair& p) {
                      WritePair(tree, item, "ImageCreatorName", "ImageCreatorID", p);
                    });
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddImageCreatorsToXMP()");
  }
}

void AddCopyrightOwnersToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged) {
  try {
    WriteStructList(tree, kXMPNS_plus, "CopyrightOwner", kSeq, rec->copyrightOwners, rec, 0x801A, onlyFlagged,
                    [&](const std::string& item, const PLUSNameIDPair& p) {
                      WritePair(tree, item, "CopyrightOwnerName", "CopyrightOwnerID", p);
                    });
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddCopyrightOwnersToXMP()");
  }
}

void AddImageRegistryToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged) {
  try {
    const char* ns = kXMPNS_Iptc4xmpExt;
    WriteStructList(tree, ns, "RegistryId", kBag, rec->imageRegistry, rec, 0x8021, onlyFlagged,
                    [&](const std::string& item, const IPTCImageRegistry& r) {
                      SetStructField(tree, ns, item, ns, "RegOrgId", r.organisationID);
                      SetStructField(tree, ns, item, ns, "RegItemId", r.itemID);
                    });
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddImageRegistryToXMP()");
  }
}

void AddArtworkOrObjectToXMP(XMPMeta* tree, const IPTCRec* rec, bool onlyFlagged) {
  try {
    const char* ns = kXMPNS_Iptc4xmpExt;
    WriteStructList(tree, ns, "ArtworkOrObject", kBag, rec->artworkOrObjects, rec, 0x8024, onlyFlagged,
                    [&](const std::string& item, const IPTCArtworkOrObject& a) {
                      SetStructField(tree, ns, item, ns, "AODateCreated", a.dateCreated);
                      SetStructField(tree, ns, item, ns, "AOSource", a.source);
                      SetStructField(tree, ns, item, ns, "AOSourceInvNo", a.sourceInventoryNumber);
                      SetStructField(tree, ns, item, ns, "AOCopyrightNotice", a.copyrightNotice);
                      tree->SetLocalizedText(ns, XMPComposeStructFieldPath(item, ns, "AOTitle"), nullptr,
                                             "x-default", ToXMP(a.title));
                      std::vector<std::string> creators;
                      IPTCGetRepeatableItemsAsVector(a.creator, creators);
                      const std::string path = XMPComposeStructFieldPath(item, ns, "AOCreator");
                      for (const std::string& c : creators) tree->AppendArrayItem(ns, path, kSeq, ToXMP(c));
                    });
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddArtworkOrObjectToXMP()");
  }
}

bool BuildMetaXMPWithIPTC(const KIVPrefs* prefs, XMPMeta* tree, KIVImageInfoRec* info, const IPTCRec* rec,
                          bool onlyFlagged, bool withStationery) {
  if (!tree || !rec) return false;
  try {
    if (!InitXMP()) return false;
    const char* ps = kXMPNS_photoshop;
    const bool full = !onlyFlagged;

    // 1. Simple photoshop fields; an urgency of "0" means none.
    for (const XMPSimpleField& f : kXMPPhotoshopSimpleFields) {
      if (f.field == kIPTCUrgency && rec->urgency == "0") continue;
      AddFieldToXMP(rec, f.field, 0, onlyFlagged, tree, ps, f.name);
    }

    // 2. Rights.
    Guarded("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() marked", [&] {
      if (!rec->copyrightNotice.empty()) SetSimple(tree, kXMPNS_xmpRights, "Marked", "True");
    });
    AddFieldToXMP(rec, 0x800D, 0, onlyFlagged, tree, kXMPNS_xmpRights, "WebStatement");

    // 3. Supplemental categories; untaken earlier ones hold their place as " ".
    Guarded("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() supplemental categories", [&] {
      std::string texts[3];
      bool taken[3];
      int last = 0;
      for (int n = 1; n <= 3; ++n) {
        FieldText(rec, kIPTCSupplementalCategory, static_cast<uint8_t>(n), texts[n - 1]);
        taken[n - 1] = Wanted(rec, kIPTCSupplementalCategory, static_cast<uint8_t>(n), onlyFlagged, texts[n - 1]);
        if (taken[n - 1]) last = n;
      }
      const std::string path = Q(ps, "SupplementalCategories");
      for (int n = 1; n <= last; ++n) tree->AppendArrayItem(ps, path, kBag, taken[n - 1] ? texts[n - 1] : " ");
    });

    // 4. Keywords.
    const bool flatOnly = XMPGetMappingSettings().structuredKeywordsHierarchicalOnly;
    AddKeywordsAsBagArrayToXMP(rec, kIPTCKeywords, onlyFlagged, false, flatOnly, tree, kXMPNS_dc, "subject");
    AddKeywordsAsBagArrayToXMP(rec, kIPTCKeywords, onlyFlagged, true, false, tree, kXMPNS_lr, "hierarchicalSubject");

    // 5. Date created. A record without a date writes none, so an existing
    // exif:DateTimeOriginal is not overwritten with a made-up one.
    Guarded("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() date", [&] {
      if (onlyFlagged && !Flagged(rec, kIPTCDateCreated)) return;
      const std::string date = DateText(rec, onlyFlagged);
      if (date.empty()) return;
      SetSimple(tree, ps, "DateCreated", date);
      SetSimple(tree, kXMPNS_xmp, "CreateDate", date);
      const std::string original = Q(kXMPNS_exif, "DateTimeOriginal");
      if (tree->DoesPropertyExist(kXMPNS_exif, original)) {
        tree->DeleteProperty(kXMPNS_exif, original);
        tree->SetProperty(kXMPNS_exif, original, date);
      }
    });

    // 6. Dublin Core and the core fields.
    AddFieldToXMPAltDefault(rec, kIPTCCaption, onlyFlagged, tree, kXMPNS_dc, "description");
    AddFieldToXMPSingleSeq(rec, kIPTCByline, onlyFlagged, tree, kXMPNS_dc, "creator");
    AddFieldToXMPAltDefault(rec, kIPTCObjectName, onlyFlagged, tree, kXMPNS_dc, "title");
    AddFieldToXMPAltDefault(rec, kIPTCCopyrightNotice, onlyFlagged, tree, kXMPNS_dc, "rights");
    AddFieldToXMP(rec, kIPTCEditStatus, 0, onlyFlagged, tree, kXMPNS_skarda, "EditStatus");
    AddFieldToXMP(rec, kIPTCCountryCode, 0, onlyFlagged, tree, kXMPNS_Iptc4xmpCore, "CountryCode");
    AddFieldToXMP(rec, kIPTCSublocation, 0, onlyFlagged, tree, kXMPNS_Iptc4xmpCore, "Location");

    // 7. IPTC Core.
    const char* core = kXMPNS_Iptc4xmpCore;
    AddBagArrayToXMP(rec, 0x8001, onlyFlagged, tree, core, "Scene");
    AddBagArrayToXMP(rec, 0x8002, onlyFlagged, tree, core, "SubjectCode");
    AddFieldToXMP(rec, 0x8003, 0, onlyFlagged, tree, core, "IntellectualGenre");
    static const XMPSimpleField kContact[] = {
        {"CiAdrExtadr", 0x8005}, {"CiAdrCity", 0x8006}, {"CiAdrRegion", 0x8007}, {"CiAdrPcode", 0x8008},
        {"CiAdrCtry", 0x8009},   {"CiTelWork", 0x800B}, {"CiEmailWork", 0x800A}, {"CiUrlWork", 0x800C},
    };
    for (const XMPSimpleField& f : kContact)
      AddStructFieldToXMP(rec, f.field, onlyFlagged, tree, core, "CreatorContactInfo", core, f.name);
    AddFieldToXMPAltDefault(rec, 0x8004, onlyFlagged, tree, kXMPNS_xmpRights, "UsageTerms");

    // 8. IPTC Extension.
    const char* ext = kXMPNS_Iptc4xmpExt;
    AddBagArrayToXMP(rec, 0x800E, onlyFlagged, tree, ext, "PersonInImage");
    AddLocationCreatedToXMP(tree, rec, onlyFlagged);
    AddLocationsShownToXMP(tree, rec, onlyFlagged);
    AddBagArrayToXMP(rec, 0x8011, onlyFlagged, tree, ext, "OrganisationInImageName");
    AddBagArrayToXMP(rec, 0x8012, onlyFlagged, tree, ext, "OrganisationInImageCode");
    AddFieldToXMPAltDefault(rec, kIPTCEvent, onlyFlagged, tree, ext, "Event");
    AddFieldToXMP(rec, 0x8014, 0, onlyFlagged, tree, ext, "AddlModelInfo");
    AddBagArrayToXMP(rec, 0x8015, onlyFlagged, tree, ext, "ModelAge");

    // 9. PLUS, the rest of the extension and the agency fields.
    const char* plus = kXMPNS_plus;
    const char* gift = kXMPNS_GettyImagesGIFT;
    WriteEnum(tree, rec, 0x8016, onlyFlagged, plus, "MinorModelAgeDisclosure", IPTCGetMinorModelAgeDisclosureURI(rec));
    AddBagArrayToXMP(rec, 0x8017, onlyFlagged, tree, plus, "ModelReleaseID");
    WriteEnum(tree, rec, 0x8018, onlyFlagged, plus, "ModelReleaseStatus", IPTCGetModelReleaseStatusURI(rec));
    AddImageCreatorsToXMP(tree, rec, onlyFlagged);
    AddCopyrightOwnersToXMP(tree, rec, onlyFlagged);
    AddBagArrayToXMP(rec, 0x801C, onlyFlagged, tree, plus, "PropertyReleaseID");
    WriteEnum(tree, rec, 0x801D, onlyFlagged, plus, "PropertyReleaseStatus", IPTCGetPropertyReleaseStatusURI(rec));
    AddImageSupplierToXMP(tree, rec, onlyFlagged);
    AddFieldToXMP(rec, 0x8020, 0, onlyFlagged, tree, plus, "ImageSupplierImageID");
    AddImageRegistryToXMP(tree, rec, onlyFlagged);
    AddMaxImageDimensionsToXMP(tree, rec, onlyFlagged);
    WriteEnum(tree, rec, 0x8023, onlyFlagged, ext, "DigitalSourceType", IPTCGetDigitalSourceTypeURI(rec));
    AddArtworkOrObjectToXMP(tree, rec, onlyFlagged);
    AddBagArrayToXMP(rec, 0x8025, onlyFlagged, tree, gift, "Personality");
    WriteEnum(tree, rec, 0x8026, onlyFlagged, gift, "Composition", IPTCGetCompositionText(rec));
    AddBagArrayToXMP(rec, 0x8028, onlyFlagged, tree, gift, "RoutingDestinations");
    AddBagArrayToXMP(rec, 0x802A, onlyFlagged, tree, gift, "RoutingExclusions");
    WriteEnum(tree, rec, 0x802B, onlyFlagged, gift, "ImageRank", IPTCGetImageRankText(rec));

    // 10. Yes/no fields.
    WriteYesNo(tree, rec, 0x802C, onlyFlagged, "CallForImage", rec->callForImage);
    WriteYesNo(tree, rec, 0x802D, onlyFlagged, "ExclusiveCoverage", rec->exclusiveCoverage);

    // 11. The news agency's custom fields.
    Guarded("IPTC_XMP_Utils::BuildMetaXMPWithIPTC() custom fields",
            [&] { AddQWCustomBagsToXMP(rec, onlyFlagged, tree, XMPGetNamespacePrefix(kXMPNS_theqw)); });

    // 12-14. The photo's GPS, marks and poster time.
    if (full && info) BuildMetaXMP(tree, info);
    if (full) WriteMarks(prefs, tree, info, rec, withStationery);
    if (full && info) WriteMoviePrefsToXMPTree(tree, info);

    // 15. The pad's settings.
    if (withStationery) WriteStationery(tree, rec);
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::BuildMetaXMPWithIPTC()");
    return false;
  }
}

bool BuildIPTCRecordAsXMP(const KIVPrefs* prefs, KIVImageInfoRec* info, const IPTCRec* rec, std::string& out,
                          bool onlyFlagged, bool withStationery) {
  out.clear();
  try {
    if (!InitXMP()) return false;
    XMPMeta tree;
    if (!BuildMetaXMPWithIPTC(prefs, &tree, info, rec, onlyFlagged, withStationery)) return false;
    tree.SerializeToBuffer(out, XMP_SERIAL_OMITPACKETWRAPPER | XMP_SERIAL_USECOMPACTFORMAT, 0);
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::BuildIPTCRecordAsXMP()");
    out.clear();
    return false;
  }
}

namespace {

bool UpdateIPTCPacket(const KIVPrefs* prefs, uint8_t** packet, uint32_t* length, KIVImageInfoRec* info,
                      const IPTCRec* rec, bool usePadding, uint32_t paddedSize, bool clearCameraRaw, bool dropCrop,
                      bool againstPacket) {
  if (!packet || !length || !info || !rec) return false;
  try {
    if (!InitXMP()) return false;
    XMPMeta tree;
    if (*packet && *length > 0 && !ParseOldPacket(tree, *packet, *length)) {
      IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::XMPUpdateIPTC() existing packet does not parse");
      return false;
    }
    // What the program would write for the values it last read, and for the new
    // ones: only properties that differ between the two are replaced, so every
    // property (and every member or language) it does not change stays as it was.
    IPTCRec read;
    // A record starts dated today: a packet without a date has none. Synced against
    // the packet, a date the user did not change is not added to a packet that lacks it.
    IPTCClearDateCreated(&read);
    if (againstPacket && info->iptc) read.dateCreated = info->iptc->dateCreated;
    const IPTCRec* before = againstPacket ? nullptr : info->iptc;
    if (!before || before == rec) {
      ReadIPTCFromXMPTree(&tree, false, false, &read);
      // The packet's date without a time is the record's date: the time the record
      // has beside it (from the IIM) is no edit to bring into the packet.
      const VTDateTime& mine = rec->dateCreated;
      if (againstPacket && read.dateCreated.dateOnly && !mine.dateOnly && read.dateCreated.year == mine.year &&
          read.dateCreated.month == mine.month && read.dateCreated.day == mine.day)
        read.dateCreated = info->iptc ? info->iptc->dateCreated : mine;
      before = &read;
    }
    XMPMeta was, now;
    if (!BuildMetaXMPWithIPTC(prefs, &was, info, before, false, false)) return false;
    if (!BuildMetaXMPWithIPTC(prefs, &now, info, rec, false, false)) return false;
    // The crop too is written only where it changes; a dropped crop always goes.
    // Nothing to change keeps the packet's own bytes (a new serialisation would
    // reorder namespaces for nothing).
    bool changed = clearCameraRaw || dropCrop;
    // The packet's tree as parsed, until a crop is written into it: its texts then
    // stand for the packet's own in the splice.
    bool asParsed = !dropCrop;
    if (dropCrop) {
      WriteCropToXMPTree(&tree, info, true);
    } else if (info->crop == KIVNormalizedCrop::Identity() &&
               !(info->cropsUnlinked && !(info->draftCrop == KIVNormalizedCrop::Identity()))) {
      // A removed crop has no properties left to compare: it goes from the file's
      // own, but only where the file holds a crop this program reads and uses. A
      // crop it does not use (another program's flags, a crop for other pixel
      // dimensions) is not the user's to lose.
      const KIVNormalizedCrop crop = info->crop, draft = info->draftCrop;
      const bool constrain = info->cropConstrainToWarp;
      ReadCropFromXMPTree(&tree, info);
      // (A raw file's crop of its preview, kept apart from the raw crop, is one too.)
      const bool fileHasCrop = !(info->crop == KIVNormalizedCrop::Identity()) ||
                               (info->cropsUnlinked && !(info->draftCrop == KIVNormalizedCrop::Identity()));
      info->crop = crop;
      info->draftCrop = draft;
      info->cropConstrainToWarp = constrain;
      if (fileHasCrop) {
        WriteCropToXMPTree(&tree, info, false);
        changed = true;
        asParsed = false;
      }
    } else {
      // The image info holds the new crop (or a raw file's new crop of its preview)
      // only: compared with the file's own below.
      WriteCropToXMPTree(&now, info, false);
    }
    // Each property is compared once, from one walk of each tree; the packet's own
    // tree changes below, so its text is read again for a property changed here.
    const XMPPropertyTexts wasTexts(was), nowTexts(now), treeTexts(tree);
    // Views of names that outlive the loop: the texts' own and static ones.
    std::set<std::pair<std::string_view, std::string_view>> touched;
    const auto treeText = [&](const TopProperty& p) {
      return touched.count({p.ns, p.path}) ? PropertyText(tree, p) : treeTexts.text(p);
    };
    for (const TopProperty* name : XMPPropertyUnion(wasTexts, nowTexts)) {
      const TopProperty& p = *name;
      Guarded("IPTC_XMP_Utils::XMPUpdateIPTC() property", [&] {
        // Under a shift the dates the packet holds move from their own values below,
        // and one it lacks is not made up from the record.
        if (tActiveShift && IsShiftedDate(p.ns, p.path)) return;
        const std::string& mine = nowTexts.text(p);
        if (IsMark(p)) {
          // The photo's marks and the program's own properties follow the image
          // info, which was read from the file: compared with the file's own.
          if (mine.empty()) return;
          if (IsLabel(p) && KeepsOwnLabel(prefs, tree)) return;
          if (IsLabel(p)) {
            std::string label, written;
            if (tree.GetSimpleProperty(kXMPNS_xmp, p.path, &label) && now.GetSimpleProperty(kXMPNS_xmp, p.path, &written) &&
                KeepsClassLabel(prefs, label, IPTCColorClassFromName(written)))
              return;
          }
          // No rating is rating 0: a file without one does not get one invented.
          std::string simple;
          // The image number comes from the camera's files, not from the user.
          const bool absent = !tree.DoesPropertyExist(p.ns.c_str(), p.path);
          if (absent && p.ns == kXMPNS_aux) return;
          if (p.ns != kXMPNS_skarda && absent && now.GetSimpleProperty(p.ns.c_str(), p.path, &simple) &&
              (simple == "0" || simple.empty()))
            return;
          if (IsRating(p) && KeepsFileRating(tree, was, now)) return;
        } else if (mine == wasTexts.text(p)) {
          return;
        }
        if (treeText(p) == mine) return;
        changed = true;
        touched.insert({p.ns, p.path});
        XMPMeta old;
        const bool location = IsLocationList(p) && tree.DoesPropertyExist(p.ns.c_str(), p.path);
        if (location) CopyProperty(tree, old, p);
        tree.DeleteProperty(p.ns.c_str(), p.path);
        if (!mine.empty()) CopyProperty(now, tree, p);
        if (location) KeepUnreadLocationMembers(old, tree, p);
        // A date created the user changed is the capture date too, where the packet has one.
        std::string date;
        static const std::string original = Q(kXMPNS_exif, "DateTimeOriginal"),
                                 created = Q(kXMPNS_photoshop, "DateCreated");
        if (!tActiveShift && p.ns == kXMPNS_photoshop && p.path == created &&
            now.GetSimpleProperty(kXMPNS_photoshop, p.path, &date) && tree.DoesPropertyExist(kXMPNS_exif, original)) {
          touched.insert({kXMPNS_exif, original});
          tree.DeleteProperty(kXMPNS_exif, original);
          tree.SetProperty(kXMPNS_exif, original, date);
        }
      });
    }
    // A colour class taken away has no name to write: the file's colour-class label
    // goes with it, or it would read back as the old class.
    Guarded("IPTC_XMP_Utils::XMPUpdateIPTC() label", [&] {
      std::string cc, label;
      if (now.GetSimpleProperty(kXMPNS_skarda, Q(kXMPNS_skarda, "ColorClass"), &cc) && cc == "0" &&
          tree.GetSimpleProperty(kXMPNS_xmp, Q(kXMPNS_xmp, "Label"), &label) && IsColorClassLabel(label)) {
        tree.DeleteProperty(kXMPNS_xmp, Q(kXMPNS_xmp, "Label"));
        changed = true;
      }
    });
    if (tActiveShift)
      Guarded("IPTC_XMP_Utils::XMPUpdateIPTC() date shift", [&] {
        if (ShiftXMPTreeDates(tree, *tActiveShift, true) > 0) changed = true;
      });
    if (clearCameraRaw) {
      tree.DeleteNamespaceProperties(kXMPNS_crs);
      tree.DeleteNamespaceProperties(kXMPNS_crss);
    }

    if (!changed && *packet && *length > 0 && (!usePadding || paddedSize == *length)) return true;

    // The packet's own text with only the changed properties rewritten; the
    // toolkit's serialisation only where that cannot be done.
    std::string out;
    if (*packet && *length > 0) {
      const std::string text(reinterpret_cast<const char*>(*packet), *length);
      XMPMeta old;
      if (asParsed)
        XMPSplicePacket(text, treeTexts, tree, usePadding ? paddedSize : 0, out);
      else if (ParseOldPacket(old, *packet, *length))
        XMPSplicePacket(text, old, tree, usePadding ? paddedSize : 0, out);
    }
    if (out.empty()) SerializeWithPaddingPolicy(tree, usePadding, paddedSize, out, "XMPUpdateIPTC");
    std::free(*packet);
    *packet = nullptr;
    *length = 0;
    if (out.empty()) return false;
    auto* fresh = static_cast<uint8_t*>(std::malloc(out.size()));
    if (!fresh) return false;
    std::memcpy(fresh, out.data(), out.size());
    *packet = fresh;
    *length = static_cast<uint32_t>(out.size());
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::XMPUpdateIPTC()");
    return false;
  }
}

}  // namespace

bool XMPUpdateIPTC(const KIVPrefs* prefs, uint8_t** packet, uint32_t* length, KIVImageInfoRec* info,
                   const IPTCRec* rec, bool usePadding, uint32_t paddedSize, bool clearCameraRaw, bool dropCrop) {
  return UpdateIPTCPacket(prefs, packet, length, info, rec, usePadding, paddedSize, clearCameraRaw, dropCrop, false);
}

bool XMPSyncIPTCIntoPacket(const KIVPrefs* prefs, uint8_t** packet, uint32_t* length, KIVImageInfoRec* info,
                           const IPTCRec* rec) {
  return UpdateIPTCPacket(prefs, packet, length, info, rec, false, 0, false, false, true);
}

ScopedXMPDateShift::ScopedXMPDateShift(const XMPDateShift& shift) : mOuter(tActiveShift), mShift(shift) {
  tActiveShift = &mShift;
}

ScopedXMPDateShift::~ScopedXMPDateShift() { tActiveShift = mOuter; }

const XMPDateShift* ActiveXMPDateShift() { return tActiveShift; }

int ShiftXMPTreeDates(XMPMeta& tree, const XMPDateShift& shift, bool apply) {
  int count = 0;
  for (const ShiftedDate& d : kShiftedDates) {
    if (d.ns == kXMPNS_photoshop && !shift.creationDate) continue;
    const std::string path = Q(d.ns, d.name);
    std::string text, moved;
    if (!tree.GetSimpleProperty(d.ns, path, &text) || !ShiftXMPDateText(text, shift.seconds, moved)) continue;
    ++count;
    if (apply) tree.SetProperty(d.ns, path, moved);
  }
  return count;
}

int CountXMPDatesToShift(const uint8_t* packet, uint32_t length, const XMPDateShift& shift) {
  if (!packet || !length) return 0;
  try {
    if (!InitXMP()) return 0;
    XMPMeta tree;
    if (!ParseOldPacket(tree, packet, length)) return 0;
    return ShiftXMPTreeDates(tree, shift, false);
  } catch (...) {
    return 0;
  }
}

bool XMPPacketParses(const uint8_t* packet, uint32_t length) {
  if (!packet || !length) return true;
  try {
    if (!InitXMP()) return false;
    XMPMeta tree;
    return ParseOldPacket(tree, packet, length);
  } catch (...) {
    return false;
  }
}

bool BuildPaddedXMPPacket(const KIVPrefs* prefs, KIVImageInfoRec* info, const IPTCRec* rec, char* buffer,
                          size_t size) {
  if (!info || !rec || !buffer) return false;
  static const char kHeader[] =
      "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
      "<?adobe-xap-filters esc=\"CR\"?>\n";
  static_assert(sizeof(kHeader) - 1 == 85, "packet header is 85 bytes");
  static const char kTrailer[] = "\n<?xpacket end='w'?>";
  std::string text;
  if (!BuildIPTCRecordAsXMP(prefs, info, rec, text, false, false)) return false;
  if (text.size() + 107 > size) return false;
  std::memset(buffer, ' ', size);
  for (size_t at = 100; at < size; at += 100) buffer[at] = '\n';
  std::memcpy(buffer, kHeader, 85);
  std::memcpy(buffer + size - 22, kTrailer, 20);
  buffer[size - 2] = '\0';
  std::memcpy(buffer + 85, text.data(), text.size());
  return true;
}

}  // namespace IPTC_XMP_Utils

bool IPTCBuildRecordXMPText(const KIVPrefs* prefs, const IPTCRec* rec, std::string& out) {
  return IPTC_XMP_Utils::BuildIPTCRecordAsXMP(prefs, nullptr, rec, out, false, false);
}

bool IPTCBuildPaddedXMPPacket(const KIVPrefs* prefs, KIVImageInfoRec* info, const IPTCRec* rec, char* buffer,
                              size_t size) {
  return IPTC_XMP_Utils::BuildPaddedXMPPacket(prefs, info, rec, buffer, size);
}

bool XMPUpdateIPTC(const KIVPrefs* prefs, uint8_t** packet, uint32_t* length, KIVImageInfoRec* info,
                   const IPTCRec* rec, bool usePadding, uint32_t paddedSize, bool clearCameraRaw, bool dropCrop) {
  return IPTC_XMP_Utils::XMPUpdateIPTC(prefs, packet, length, info, rec, usePadding, paddedSize, clearCameraRaw,
                                       dropCrop);
}

bool XMPSyncIPTCIntoPacket(const KIVPrefs* prefs, uint8_t** packet, uint32_t* length, KIVImageInfoRec* info,
                           const IPTCRec* rec) {
  return IPTC_XMP_Utils::XMPSyncIPTCIntoPacket(prefs, packet, length, info, rec);
}

bool XMPUpdateXMP(uint8_t** packet, uint32_t* length, KIVImageInfoRec* info, bool usePadding, bool clearCameraRaw,
                  bool clearExif) {
  return IPTC_XMP_Utils::XMPUpdateXMP(packet, length, info, usePadding, clearCameraRaw, clearExif);
}
