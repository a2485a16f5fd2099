/*
 * Reads and writes the text members of an IPTC record by numeric identifier, and turns list-valued
 * texts such as keywords into separate items and back. Setters and getters go through one
 * identifier-to-member mapping, with date and time parsed and printed apart. List texts are split
 * at a process-wide separator or a line break, trimmed and de-duplicated, then joined again with
 * the separator in force at that moment. Items that contain the separator survive only if they
 * were noted on the record first, because the splitting that keeps them whole consults that list.
 */
#include "Metadata/IIMDataSets.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Foundation/StringUtils.h"
#include "Metadata/IPTCInternal.h"

namespace {

// Written by the preferences on the main thread, read by every thread that splits.
std::atomic<char> gFieldSeparator{','};

// Line breaks are trimmed here too, so an item never starts or ends with one, but one inside a
// noted whole keyword stays.
const char kItemTrim[] = " \t\r\n";

// Equal ignoring case by Unicode case folding; text that is not UTF-8 compares by
// ASCII case only.
bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a == b) return true;
  // Given a length, g_utf8_validate also refuses embedded zero bytes, so the strcmp further down
  // sees both texts to their end.
  if (!g_utf8_validate(a.data(), a.size(), nullptr) || !g_utf8_validate(b.data(), b.size(), nullptr))
    return a.size() == b.size() && g_ascii_strncasecmp(a.data(), b.data(), a.size()) == 0;
  gchar* fa = g_utf8_casefold(a.data(), a.size());
  gchar* fb = g_utf8_casefold(b.data(), b.size());
  bool same = std::strcmp(fa, fb) == 0;
  g_free(fa);
  g_free(fb);
  return same;
}

// The text member of an identifier, or null when it has none.
std::string* TextMember(IPTCRec& r, IPTCFieldID id, uint8_t occurrence) {
  // The high byte is the record and the low byte the dataset number, so 0x0219 is 2:25. The
  // pointer leads into the record itself and is good only as long as the record lives. Date and
  // time created are not listed, so callers must handle those two before asking here.
  switch (id) {
    case 0x0205: return &r.objectName;
    case 0x0207: return &r.editStatus;
    case 0x020A: return &r.urgency;
    case 0x020F: return &r.category;
    // Only this identifier looks at the occurrence; for the others its value makes no difference.
    case 0x0214:
      return occurrence == 1 ? &r.supplementalCategory1
             : occurrence == 2 ? &r.supplementalCategory2
             : occurrence == 3 ? &r.supplementalCategory3
                               : nullptr;
    case 0x0219: return &r.keywords;
    case 0x0228: return &r.specialInstructions;
    case 0x0250: return &r.byline;
    case 0x0255: return &r.bylineTitle;
    case 0x025A: return &r.city;
    case 0x025C: return &r.sublocation;
    case 0x025F: return &r.provinceState;
    case 0x0264: return &r.countryCode;
    case 0x0265: return &r.countryName;
    case 0x0267: return &r.transmissionReference;
    case 0x0269: return &r.headline;
    case 0x026E: return &r.credit;
    case 0x0273: return &r.source;
    case 0x0274: return &r.copyrightNotice;
    case 0x0278: return &r.caption;
    case 0x027A: return &r.writerEditor;
    case 0x8001: return &r.scene;
    case 0x8002: return &r.subjectCode;
    case 0x8003: return &r.intellectualGenre;
    case 0x8004: return &r.usageTerms;
    case 0x8005: return &r.contactAddress;
    case 0x8006: return &r.contactCity;
    case 0x8007: return &r.contactRegion;
    case 0x8008: return &r.contactPostalCode;
    case 0x8009: return &r.contactCountry;
    case 0x800A: return &r.contactEmail;
    case 0x800B: return &r.contactPhone;
    case 0x800C: return &r.contactURL;
    case 0x800D: return &r.copyrightInfoURL;
    case 0x800E: return &r.personInImage;
    case 0x8011: return &r.organisationInImageName;
    case 0x8012: return &r.organisationInImageCode;
    case 0x8013: return &r.event;
    case 0x8014: return &r.additionalModelInfo;
    case 0x8015: return &r.modelAge;
    case 0x8017: return &r.modelReleaseID;
    case 0x801C: return &r.propertyReleaseID;
    case 0x801E: return &r.imageSupplier.name;
    case 0x801F: return &r.imageSupplier.identifier;
    case 0x8020: return &r.imageSupplierImageID;
    case 0x8025: return &r.personality;
    case 0x8028: return &r.routingDestinations;
    case 0x802A: return &r.routingExclusions;
    default: return nullptr;
  }
}

void SetDateFromText(VTDateTime& d, const std::string& text) {
  int y = 0, m = 0, day = 0;
  // All three numbers must parse before anything is stored, so a text such as "2024" leaves the
  // old date as it was. "20240315" gives 2024, 3 and 15.
  if (std::sscanf(text.c_str(), "%04d%02d%02d", &y, &m, &day) != 3) return;
  d.year = static_cast<int16_t>(y);
  d.month = static_cast<uint16_t>(m);
  d.day = static_cast<uint16_t>(day);
  d.hasTime = false;
}

// HHMMSS with its zone (+HHMM or -HHMM), or without one as some writers leave it.
void SetTimeFromText(VTDateTime& d, const std::string& text) {
  int h = 0, m = 0, s = 0;
  char sign = 0;
  int zh = 0, zm = 0;
  const int got = std::sscanf(text.c_str(), "%02d%02d%02d%c%02d%02d", &h, &m, &s, &sign, &zh, &zm);
  // Three values mean a time without a zone and six a time with one. Anything between is a broken
  // zone: "120000Z" stops at four and leaves the record's time untouched.
  if (got < 3 || (got > 3 && got != 6) || (got == 6 && sign != '+' && sign != '-')) return;
  d.hour = static_cast<uint16_t>(h);
  d.minute = static_cast<uint16_t>(m);
  d.second = static_cast<uint16_t>(s);
  d.hasTime = false;
  d.dateOnly = false;
  // The zone as the dataset gives it, +0000 included; none stays none.
  d.hasZone = got == 6;
  // The sign sits on the hours: "-0530" is stored as -5 and 30.
  d.zoneHours = static_cast<int16_t>(got == 6 ? (sign == '-' ? -zh : zh) : 0);
  // Zero hours cannot carry a minus, so the minutes take it: "-0030" is stored as 0 and -30.
  // TimeText relies on this, printing a minus when either value is negative.
  d.zoneMinutes = static_cast<int16_t>(got == 6 ? (sign == '-' && zh == 0 ? -zm : zm) : 0);
}

std::string TimeText(const VTDateTime& d) {
  int16_t zh = 0, zm = 0;
  // A zone the record has is printed as it is; without one the hook is asked, and the zeros set
  // above print as +0000 if it leaves them alone.
  if (d.hasZone) {
    zh = d.zoneHours;
    zm = d.zoneMinutes;
  } else {
    VTDateTime::CallAdjustHook(&zh, &zm);
  }
  return StringPrintf("%02d%02d%02d%c%02d%02d", d.hour, d.minute, d.second, zh < 0 || zm < 0 ? '-' : '+', std::abs(zh),
                      std::abs(zm));
}

}  // namespace

bool IPTCSetDataSet(IPTCRec* rec, IPTCFieldID id, uint8_t occurrence, const std::string& text) {
  if (!rec) return false;
  try {
    if (id == kIPTCDateCreated) {
      SetDateFromText(rec->dateCreated, text);
      // Once a date is set, the time no longer stands alone.
      rec->timeWithoutDate = false;
      return true;
    }
    if (id == kIPTCTimeCreated) {
      SetTimeFromText(rec->dateCreated, text);
      // This must follow the parsing, which clears dateOnly on success. If the text did not parse,
      // a date-only record keeps dateOnly and so is not marked as having a time without a date.
      rec->timeWithoutDate = !IPTCHasDateCreated(rec) && !rec->dateCreated.dateOnly;
      return true;
    }
    std::string* member = TextMember(*rec, id, occurrence);
    if (!member) return false;
    *member = text;
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCSetDataSet()");
    return false;
  }
}

bool IPTCGetDataSet(const IPTCRec* rec, IPTCFieldID id, uint8_t occurrence, bool allowXmpOnly,
                    std::string& out) {
  if (!rec) return false;
  // The top bit marks the XMP-only identifiers, 0x8001 and up in the mapping above.
  if ((id & 0x8000) && !allowXmpOnly) return false;
  try {
    const VTDateTime& d = rec->dateCreated;
    if (id == kIPTCDateCreated) {
      // There is no test for a date being present: one of all zeros comes out as "00000000" with
      // true, so callers who care must check first.
      out = StringPrintf("%04d%02d%02d", d.year, d.month, d.day);
      return true;
    }
    if (id == kIPTCTimeCreated) {
      out = TimeText(d);
      return true;
    }
    // The cast only lets the getter share the setter's mapping; the member is read and not
    // changed.
    const std::string* member = TextMember(const_cast<IPTCRec&>(*rec), id, occurrence);
    if (!member) return false;
    out = *member;
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCGetDataSet()");
    return false;
  }
}

int IPTCDataSetToFieldIndex(IPTCFieldID id, uint8_t occurrence) {
  // The three supplemental categories share one identifier, so the occurrence picks the position;
  // anything but 1 or 2 gives 10.
  if (id == kIPTCSupplementalCategory) return occurrence == 1 ? 8 : occurrence == 2 ? 9 : 10;
  // These two answer 0 without a look at the table. As 0 is also the position of the table's first
  // entry, the result alone does not tell a caller that an identifier is unknown.
  if (id == 0x8027 || id == 0x8029) return 0;
  for (int i = 0; i < kIPTCFieldCount; ++i)
    if (IPTCFieldTable[i] == id) return i;
  return 0;
}

bool IPTCIsRepeatableField(IPTCFieldID id) {
  switch (id) {
    case 0x0105: case 0x0132: case 0x0204: case 0x020C: case 0x0214: case 0x0219: case 0x021A:
    case 0x021B: case 0x022D: case 0x022F: case 0x0232: case 0x0250: case 0x0276: case 0x027A:
    case 0x8001: case 0x8002: case 0x8003: case 0x8004: case 0x800A: case 0x800B: case 0x800C:
    case 0x800E: case 0x8011: case 0x8012: case 0x8015: case 0x8017: case 0x801C: case 0x8025:
    case 0x8028: case 0x802A:
      return true;
    default:
      return false;
  }
}

char IPTCGetFieldSeparator() { return gFieldSeparator; }

char IPTCSetFieldSeparator(char separator) {
  // The swap is one atomic step, so the character returned is exactly the one replaced and can be
  // used to restore it.
  return gFieldSeparator.exchange(separator);
}

void IPTCGetRepeatableItemsAsVector(const std::string& input, std::vector<std::string>& items) {
  try {
    using namespace iptc_detail;
    std::string text = input;
    NormalizeLineEndings(text);
    const char sep = gFieldSeparator.load();
    const char delimiters[] = {sep, '\n', '\0'};
    std::vector<std::string> pieces;
    TokenizeString(pieces, text, delimiters);
    for (size_t i = 0; i < pieces.size(); ++i) {
      std::string piece = pieces[i];
      if (piece.size() == 1 && piece[0] == sep) continue;
      TrimLeadingChars(piece, kItemTrim);
      TrimTrailingChars(piece, kItemTrim);
      // The check covers what the caller already had in the list as well, and the first spelling
      // wins: "Dog, dog" gives only "Dog".
      if (piece.empty() || IPTCItemExistsInVector(piece, items)) continue;
      // A variable whose modifier held the separator ("{caption:1,10}") was cut in two.
      size_t brace = piece.rfind('{');
      // An opening brace with a colon after it suggests a cut variable. With a comma as separator,
      // "{caption:1,10}" arrives as "{caption:1" and "10}"; the closing brace in the second piece
      // confirms it, the two are joined, and the extra step of the index keeps "10}" from becoming
      // an item.
      size_t colon = piece.rfind(':');
      if (brace != std::string::npos && colon != std::string::npos && brace < colon) {
        if (i + 1 < pieces.size()) {
          std::string next = pieces[i + 1];
          TrimLeadingChars(next, kItemTrim);
          TrimTrailingChars(next, kItemTrim);
          if (next.find('}') != std::string::npos) {
            items.push_back(piece + "," + next);
            ++i;
            continue;
          }
        }
      }
      items.push_back(piece);
    }
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCGetRepeatableItemsAsVector()");
  }
}

void IPTCGetRepeatableItemsKeeping(const std::string& input, const std::vector<std::string>& whole,
                                   std::vector<std::string>& items) {
  try {
    using namespace iptc_detail;
    std::string text = input;
    NormalizeLineEndings(text);
    const char sep = gFieldSeparator.load();
    auto isBreak = [&](char c) { return c == sep || c == '\n'; };
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    // The whole items that hold a break, longest first: "a, b, c" before "a, b".
    std::vector<std::string> kept;
    for (std::string w : whole) {
      TrimLeadingChars(w, kItemTrim);
      TrimTrailingChars(w, kItemTrim);
      // Items without a break would come out of ordinary splitting unchanged, so they need no
      // search.
      if (std::any_of(w.begin(), w.end(), isBreak)) kept.push_back(w);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    size_t run = 0;  // the start of the text not taken yet
    // Here `at` stands at the start of a piece and `run` at the start of the text not yet split.
    // With "Doe, Jane" kept, "cat, Doe, Jane, dog" finds no match at 0 and moves to 4; there the
    // match covers 5 to 13, so "cat," is split normally, the name is added whole, and both
    // positions go to 15. The remaining " dog" is split after the loop.
    for (size_t at = 0; at <= text.size();) {
      size_t start = at;
      while (start < text.size() && isBlank(text[start])) ++start;
      bool took = false;
      for (const std::string& w : kept) {
        // The match is exact, case included. `start` cannot pass the end of the text, which
        // compare() would answer with an exception.
        if (text.compare(start, w.size(), w) != 0) continue;
        size_t end = start + w.size();
        while (end < text.size() && isBlank(text[end])) ++end;
        // The match must end where a piece ends, so "Doe, Jane" is not taken out of "Doe, Janet".
        if (end < text.size() && !isBreak(text[end])) continue;
        // The text before the match goes in first, which keeps the items in the order of the text.
        IPTCGetRepeatableItemsAsVector(text.substr(run, at - run), items);
        if (!IPTCItemExistsInVector(w, items)) items.push_back(w);
        // At the end of the text both positions go one past it, which ends the loop and leaves
        // nothing for the split after it.
        at = run = end < text.size() ? end + 1 : text.size() + 1;
        took = true;
        break;
      }
      if (took) continue;
      size_t next = at;
      while (next < text.size() && !isBreak(text[next])) ++next;
      at = next + 1;
    }
    if (run < text.size()) IPTCGetRepeatableItemsAsVector(text.substr(run), items);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCGetRepeatableItemsKeeping()");
  }
}

void IPTCGetKeywordItems(const IPTCRec* rec, std::vector<std::string>& items) {
  if (!rec) return;
  IPTCGetRepeatableItemsKeeping(rec->keywords, rec->wholeKeywords, items);
}

void IPTCGetFieldItems(const IPTCRec* rec, IPTCFieldID id, const std::string& text, std::vector<std::string>& items) {
  // By-lines use the same list as keywords, so a name has to be noted there to stay whole.
  if (rec && (id == kIPTCKeywords || id == kIPTCByline))
    IPTCGetRepeatableItemsKeeping(text, rec->wholeKeywords, items);
  else
    IPTCGetRepeatableItemsAsVector(text, items);
}

void IPTCNoteWholeKeyword(IPTCRec* rec, const std::string& keyword) {
  if (!rec) return;
  std::string w = keyword;
  TrimLeadingChars(w, kItemTrim);
  iptc_detail::TrimTrailingChars(w, kItemTrim);
  // The test uses the separator of this moment; a keyword noted under one separator is not noted
  // again when it changes.
  if (w.find(gFieldSeparator.load()) == std::string::npos && w.find('\n') == std::string::npos) return;
  if (std::find(rec->wholeKeywords.begin(), rec->wholeKeywords.end(), w) == rec->wholeKeywords.end())
    rec->wholeKeywords.push_back(w);
}

void IPTCUniteKeywords(const IPTCRec& first, const IPTCRec& second, IPTCRec* out) {
  if (!out) return;
  try {
    // Either side's whole keywords stay whole in both texts.
    std::vector<std::string> whole = first.wholeKeywords;
    for (const std::string& w : second.wholeKeywords)
      if (std::find(whole.begin(), whole.end(), w) == whole.end()) whole.push_back(w);
    std::vector<std::string> items, more;
    IPTCGetRepeatableItemsKeeping(first.keywords, whole, items);
    IPTCGetRepeatableItemsKeeping(second.keywords, whole, more);
    for (const std::string& k : more)
      if (!IPTCItemExistsInVector(k, items)) items.push_back(k);
    std::string joined;
    IPTCFormatVectorAsString(items, joined, true);
    // The IIM's own list: what an earlier reading noted, else its keywords.
    const std::string iim = !first.mergedKeywords.empty() && first.keywords == first.mergedKeywords
                                ? first.iimKeywords
                                : first.keywords;
    std::vector<std::string> own, hierarchyOnly;
    IPTCGetRepeatableItemsKeeping(iim, whole, own);
    for (const std::vector<std::string>* side : {&first.hierarchyOnlyKeywords, &second.hierarchyOnlyKeywords})
      for (const std::string& k : *side)
        if (!IPTCItemExistsInVector(k, own) && !IPTCItemExistsInVector(k, hierarchyOnly)) hierarchyOnly.push_back(k);
    // The comparison is of text, not items, so a difference in spacing alone also causes the IIM's
    // exact text to be remembered.
    const bool replaced = !iim.empty() && joined != iim;
    // The record is written only from here on, from local copies, which is what allows `out` to be
    // `first` or `second`.
    out->keywords = joined;
    out->wholeKeywords = whole;
    out->hierarchyOnlyKeywords = hierarchyOnly;
    out->iimKeywords = replaced ? iim : std::string();
    out->mergedKeywords = replaced ? joined : std::string();
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCUniteKeywords()");
  }
}

bool IPTCItemExistsInVector(const std::string& item, const std::vector<std::string>& items) {
  try {
    std::string wanted = item;
    TrimLeadingChars(wanted, kItemTrim);
    iptc_detail::TrimTrailingChars(wanted, kItemTrim);
    // A blank item counts as absent, so callers that must not store blanks have to test for them
    // themselves.
    if (wanted.empty()) return false;
    for (const std::string& entry : items)
      if (EqualIgnoringCase(entry, wanted)) return true;
    return false;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCItemExistsInVector()");
    return false;
  }
}

void IPTCFormatVectorAsString(const std::vector<std::string>& items, std::string& out,
                              bool blankAfterSeparator) {
  try {
    out.clear();
    for (const std::string& item : items) {
      // The separator depends on text already written, so empty items at the front leave no stray
      // separator.
      if (!out.empty()) {
        out += gFieldSeparator.load();
        if (blankAfterSeparator) out += ' ';
      }
      out += item;
    }
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCFormatVectorAsString()");
  }
}

void IPTCGetRepeatableItemsAsString(const std::string& text, std::string& out, bool blankAfterSeparator) {
  try {
    std::vector<std::string> items;
    // The text is fully split before `out` is cleared, so both may be the same string. No whole
    // keywords are consulted here: "Doe, Jane" becomes two items.
    IPTCGetRepeatableItemsAsVector(text, items);
    IPTCFormatVectorAsString(items, out, blankAfterSeparator);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCGetRepeatableItemsAsString()");
  }
}
