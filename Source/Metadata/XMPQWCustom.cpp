/*
 * Carries the record's custom fields to and from arrays in the theqw namespace. Each field name
 * becomes one array called prefix:name, and each entry an item "identifier|value". Writing appends
 * to what the tree holds, so a caller that wants to replace the arrays deletes them first.
 * Exceptions are logged and end here; callers get no sign of failure.
 */
#include "Metadata/XMPQWCustom.h"

#include <glib.h>

#include <vector>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Metadata/IPTCInternal.h"
#include "Metadata/IPTCQWCustom.h"
#include "Metadata/XMPNamespaces.h"
#include "Metadata/XMPToolkit.h"

namespace IPTC_XMP_Utils {

bool IsValidQWFieldName(const std::string& name) {
  // The GLib calls below need valid UTF-8. With an explicit length the check also refuses an
  // embedded zero byte, so the loop sees the whole name.
  if (name.empty() || !g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) return false;
  bool first = true;
  for (const char* p = name.c_str(); *p; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    bool ok;
    if (c < 0x80) {
      bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
      // "nd-2" passes and "2nd" does not. A colon is refused as well, so a name cannot bring a
      // prefix of its own.
      ok = first ? letter : (letter || (c >= '0' && c <= '9') || c == '-' || c == '.');
    } else {
      // Outside ASCII: letters anywhere, digits and marks after the first character.
      ok = g_unichar_isalpha(c) || (!first && (g_unichar_isdigit(c) || g_unichar_ismark(c)));
    }
    if (!ok) return false;
    first = false;
  }
  return true;
}

void AddQWCustomBagsToXMP(const IPTCRec* rec, bool onlyFlagged, XMPMeta* tree, const std::string& prefix) {
  if (!rec || !tree) return;
  if (onlyFlagged && !rec->applyQwCustom) return;
  try {
    IPTCQWCustomList list;
    rec->getQwCustomField(list);
    const uint16_t count = IPTCGetQWCustomFieldCount(list);
    for (uint16_t n = 1; n <= count; ++n) {
      std::string name, identifier, value;
      // Entries count from 1; one that cannot be fetched is skipped and the rest are still
      // written.
      if (IPTCGetNthQWCustomField(list, n, name, identifier, value) != 0) continue;
      if (!IsValidQWFieldName(name)) {
        SKLog("IPTC_XMP_Utils::AddQWCustomBagsToXMP() skips the field name \"%s\": not an XML name", name.c_str());
        continue;
      }
      // Entries with the same name share one array: name "Color", identifier "1" and value "red"
      // add the item "1|red" to prefix:Color.
      tree->AppendArrayItem(kXMPNS_theqw, prefix + ":" + name, XMP_PROP_VALUE_IS_ARRAY, identifier + "|" + value);
    }
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::AddQWCustomBagsToXMP()");
  }
}

void CopyXMPQWCustomToIPTCRecord(const XMPMeta* tree, IPTCRec* rec, bool setFlags, const std::string& prefix) {
  if (!tree || !rec) return;
  try {
    IPTCQWCustomList list;
    rec->getQwCustomField(list);
    bool found = false;
    const std::string lead = prefix + ":";
    std::vector<std::string> paths;
    {
      // Visits only the top-level properties of the namespace, not the items inside the arrays.
      XMPIterator it(*tree, kXMPNS_theqw, nullptr, XMP_ITER_JUSTCHILDREN | XMP_ITER_OMITQUALIFIERS);
      std::string path;
      uint32_t bits = 0;
      while (it.Next(nullptr, &path, nullptr, &bits))
        if (XMP_IS_PROP_ARRAY(bits) && StartsWith(path, lead)) paths.push_back(path);
    }
    for (const std::string& path : paths) {
      const std::string name = path.substr(lead.size());
      if (!IsValidQWFieldName(name)) continue;
      const int32_t count = tree->CountArrayItems(kXMPNS_theqw, path);
      for (int32_t i = 1; i <= count; ++i) {
        std::string item;
        if (!tree->GetArrayItem(kXMPNS_theqw, path, i, &item)) continue;
        // The last bar divides, so "a|b|c" gives the identifier "a|b" and the value "c". An item
        // without a bar is skipped.
        size_t bar = item.rfind('|');
        if (bar == std::string::npos) continue;
        NormalizeLineEndings(item);
        // Normalizing can change the length of the text before the bar, so the earlier position
        // may no longer fit.
        bar = item.rfind('|');
        IPTCAddQWCustomField(list, name, item.substr(0, bar), item.substr(bar + 1));
        found = true;
      }
    }
    // Until here only the local list has changed, so an exception above leaves the record's fields
    // as they were.
    rec->setQwCustomField(list);
    if (setFlags && found) rec->applyQwCustom = true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::CopyXMPQWCustomToIPTCRecord()");
  }
}

void DeleteQWCustomBagsFromXMP(XMPMeta* tree) {
  if (!tree) return;
  try {
    // Takes no prefix: arrays written under every prefix go together.
    tree->DeleteNamespaceProperties(kXMPNS_theqw);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::DeleteQWCustomBagsFromXMP()");
  }
}

}  // namespace IPTC_XMP_Utils
