/*
 * Joins three parts into one text with bars between them, splits such texts again, and keeps lists
 * of them free of duplicates. Adding and deleting both build the joined text first and compare it
 * whole, so two entries match only when all three parts agree exactly. Exceptions are logged and
 * not passed on: the splitting functions then return kIPTCErrException, and the comparison answers
 * false.
 */
#include "Metadata/IPTCQWCustom.h"

#include <algorithm>

#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCInternal.h"
#include "Metadata/IPTCRec.h"

void IPTCRec::getQwCustomField(std::vector<std::string>& out) const {
  try {
    out = qwCustomFields;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCRec::getQwCustomField()");
  }
}

void IPTCRec::setQwCustomField(const std::vector<std::string>& list) {
  try {
    qwCustomFields = list;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCRec::setQwCustomField()");
  }
}

void IPTCBuildQWCustomField(std::string& out, const std::string& part1, const std::string& part2,
                            const std::string& part3) {
  try {
    out = part1 + "|" + part2 + "|" + part3;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCBuildQWCustomField()");
  }
}

int IPTCExtractQWCustomField(const std::string& text, std::string& part1, std::string& part2, std::string& part3) {
  try {
    size_t first = text.find('|');
    if (first == std::string::npos) return kIPTCErrException;
    size_t last = text.rfind('|');
    part1 = text.substr(0, first);
    part3 = text.substr(last + 1);
    // With more than two bars the middle part keeps the inner ones: "a|b|c|d" gives "a", "b|c" and
    // "d". With a single bar the text after it serves as both part2 and part3, so "a|b" gives "a",
    // "b" and "b".
    part2 = first == last ? part3 : text.substr(first + 1, last - first - 1);
    return 0;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCExtractQWCustomField()");
    return kIPTCErrException;
  }
}

void IPTCAddQWCustomField(IPTCQWCustomList& list, const std::string& part1, const std::string& part2,
                          const std::string& part3) {
  try {
    std::string entry;
    IPTCBuildQWCustomField(entry, part1, part2, part3);
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCAddQWCustomField()");
  }
}

void IPTCDeleteQWCustomField(IPTCQWCustomList& list, const std::string& part1, const std::string& part2,
                             const std::string& part3) {
  try {
    std::string entry;
    IPTCBuildQWCustomField(entry, part1, part2, part3);
    auto it = std::find(list.begin(), list.end(), entry);
    if (it != list.end()) list.erase(it);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCDeleteQWCustomField()");
  }
}

void IPTCClearQWCustom(IPTCQWCustomList& list) { list.clear(); }

uint16_t IPTCGetQWCustomFieldCount(const IPTCQWCustomList& list) { return static_cast<uint16_t>(list.size()); }

bool IPTCQWCustomDiffer(const IPTCQWCustomList& a, const IPTCQWCustomList& b) {
  try {
    if (a.size() != b.size()) return true;
    // Looking one way is enough for lists without duplicates, as IPTCAddQWCustomField builds them:
    // with equal sizes, finding each entry of `a` in `b` leaves nothing over in `b`.
    for (const std::string& entry : a)
      if (std::find(b.begin(), b.end(), entry) == b.end()) return true;
    return false;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCQWCustomDiffer()");
    return false;
  }
}

int IPTCGetNthQWCustomField(const IPTCQWCustomList& list, uint16_t n, std::string& part1, std::string& part2,
                            std::string& part3) {
  try {
    // Checked before the n - 1 below, which for 0 would index far outside the list. An entry
    // without a bar passes this test and gets its error from IPTCExtractQWCustomField.
    if (n == 0 || n > IPTCGetQWCustomFieldCount(list)) return kIPTCErrNullArgument;
    return IPTCExtractQWCustomField(list[n - 1], part1, part2, part3);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTCGetNthQWCustomField()");
    return kIPTCErrException;
  }
}
