/*
 * Holds the mapping settings shared between threads, starts the XMP toolkit and converts keywords
 * and flag-list items between their text and program forms. The flag functions at the end and
 * ParseFlagListItem go through FieldIndex, so a field that the field table does not confirm never
 * reaches a record's flag arrays. InitXMP has to succeed before the program's own namespaces can
 * be used in a tree.
 */
#include "Metadata/XMPNamespaces.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "Foundation/StringUtils.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCInternal.h"
#include "Metadata/XMPToolkit.h"

namespace {

// Guards gSettings. Readers get a copy made under the lock, so a later change does not show in
// settings already fetched.
std::mutex gSettingsMutex;
XMPMappingSettings gSettings;

// The field index of (field, item), or -1 when the pair is not in the field list.
int FieldIndex(IPTCFieldID field, uint8_t item) {
  if (field == kIPTCSupplementalCategory && (item < 1 || item > 3)) return -1;
  int index = IPTCDataSetToFieldIndex(field, item);
  // The table is read back because an index counts only if its entry is the very field asked for;
  // otherwise another field's flag could be touched. The range tests must stay in front, as they
  // protect the table access.
  if (index < 0 || index >= kIPTCFieldCount || IPTCFieldTable[index] != field) return -1;
  return index;
}

}  // namespace

void XMPSetMappingSettings(const XMPMappingSettings& settings) {
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  gSettings = settings;
}

XMPMappingSettings XMPGetMappingSettings() {
  std::lock_guard<std::mutex> lock(gSettingsMutex);
  return gSettings;
}

namespace IPTC_XMP_Utils {

bool RegisterNamespaces() {
  struct Namespace {
    const char* prefix;
    const char* uri;
  };
  static const Namespace kNamespaces[] = {
      {"Iptc4xmpExt", kXMPNS_Iptc4xmpExt}, {"plus", kXMPNS_plus}, {"GettyImagesGIFT", kXMPNS_GettyImagesGIFT},
      {"skarda", kXMPNS_skarda},           {"theqw", kXMPNS_theqw}, {"lr", kXMPNS_lr},
      {"crss", kXMPNS_crss},
  };
  bool ok = true;
  for (const Namespace& n : kNamespaces) {
    // The try sits inside the loop, so one refused namespace is logged and the remaining ones are
    // still registered.
    try {
      XMPRegisterNamespace(n.uri, n.prefix, nullptr);
    } catch (...) {
      IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::RegisterNamespaces()");
      ok = false;
    }
  }
  return ok;
}

bool InitXMP() {
  static std::once_flag once;
  static bool ok = false;
  // Threads arriving during the first call wait here until ok is written. A false result is kept,
  // and later calls return it without a new attempt.
  std::call_once(once, [] { ok = XMPToolkitInit() && RegisterNamespaces(); });
  return ok;
}

std::string SpaceHierarchySeparators(const std::string& keyword) {
  std::vector<std::string> pieces;
  TokenizeString(pieces, keyword, "|");
  if (pieces.size() < 2) return keyword;
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += " | ";
    out += pieces[i];
  }
  return out;
}

std::string CompactHierarchySeparators(const std::string& keyword) {
  if (keyword.find('|') == std::string::npos) return keyword;
  std::vector<std::string> pieces;
  TokenizeString(pieces, keyword, "|");
  std::vector<std::string> kept;
  for (std::string& p : pieces) {
    TrimString(p);
    if (!p.empty()) kept.push_back(p);
  }
  // Counted after trimming: "a | " leaves only "a", so the keyword goes back exactly as it came,
  // bar and blanks included.
  if (kept.size() < 2) return keyword;
  std::string out;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += "|";
    out += kept[i];
  }
  return out;
}

std::string FormatFlagListItem(IPTCFieldID field, uint8_t item) {
  uint32_t value = field;
  // Supplemental category 2 is written as "0x2214". An item outside 1..3 gets the plain field
  // identifier, which ParseFlagListItem does not accept.
  if (field == kIPTCSupplementalCategory && item >= 1 && item <= 3) value = kXMPSuppCatFlagID[item - 1];
  return StringPrintf("0x%x", static_cast<unsigned>(value));
}

int ParseFlagListItem(const std::string& text) {
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  char* end = nullptr;
  unsigned long long value = std::strtoull(s, &end, 16);
  // Base 16 reads "278" and "0x278" alike, and text after the digits is ignored. The upper limit
  // must come before the cast to IPTCFieldID, which could otherwise cut a large number down to
  // some listed field.
  if (end == s || value == 0 || value > 0xFFFF) return -1;
  for (int i = 0; i < 3; ++i)
    if (value == kXMPSuppCatFlagID[i]) return FieldIndex(kIPTCSupplementalCategory, static_cast<uint8_t>(i + 1));
  // The plain identifier does not tell which of the three categories is meant.
  if (value == kIPTCSupplementalCategory) return -1;
  return FieldIndex(static_cast<IPTCFieldID>(value), 0);
}

}  // namespace IPTC_XMP_Utils

bool IPTCGetFieldFlag(const IPTCRec* rec, IPTCFieldID field, uint8_t item) {
  int index = rec ? FieldIndex(field, item) : -1;
  return index >= 0 && rec->applyFlags[index];
}

bool IPTCGetMergeFlag(const IPTCRec* rec, IPTCFieldID field, uint8_t item) {
  int index = rec ? FieldIndex(field, item) : -1;
  return index >= 0 && rec->mergeFlags[index];
}

int IPTCSetFieldFlag(IPTCRec* rec, int flag, IPTCFieldID field, uint8_t item) {
  // A null record also gives -1, so rec is not dereferenced below. The answer tells whether the
  // field exists, not whether its flag is now on.
  int index = rec ? FieldIndex(field, item) : -1;
  if (index >= 0) rec->applyFlags[index] = flag != 0;
  return index;
}

int IPTCSetMergeFlag(IPTCRec* rec, int flag, IPTCFieldID field, uint8_t item) {
  int index = rec ? FieldIndex(field, item) : -1;
  if (index >= 0) rec->mergeFlags[index] = flag != 0;
  return index;
}
