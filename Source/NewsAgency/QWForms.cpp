/*
 * Keeps the news-agency custom fields of an IPTC record in step with the info and stationery pad
 * dialogs. A record's entries are copied into the form's QWCustomFieldsPart, changed there by
 * browsing, lookup or the recent entries, and compared with the record before being written back.
 * The free functions support the windows around this: list rows, the start of the word at the
 * caret, result stepping and status texts. The dialogs come into use through factories registered
 * by InstallQWForms, and QWFormPart gets from a dialog back to its part.
 */
#include "NewsAgency/QWForms.h"

#include <algorithm>

#include "Foundation/AppUtils.h"
#include "Foundation/StringUtils.h"
#include "IPTCDialogs/ClassicIPTCDialogs.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/SettingsStore.h"

namespace {

// The UTF-8 text as code points, one per caret position.
std::u32string CodePoints(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length; a stray continuation or invalid lead byte counts as
    // one code point of its own. For C3 A9, n is 2, the mask 0x7f >> 2 leaves 3, and (3 << 6) |
    // 0x29 gives U+00E9.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    char32_t cp = n == 1 ? c : c & (0x7f >> n);
    // The bound on i + k keeps a sequence cut off at the end of the text from reading past it.
    for (size_t k = 1; k < n && i + k < text.size(); ++k) cp = (cp << 6) | (text[i + k] & 0x3f);
    out.push_back(cp);
    i += n;
  }
  return out;
}

bool IsSeparator(char32_t c) {
  // Non-ASCII characters, punctuation included, count as part of a word, as does the hyphen.
  if (c >= 0x80) return false;
  return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-');
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n\f\v");
  // Without this return, blank text would make substr throw on npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

}  // namespace

QWListRows QWFillCustomFieldList(const IPTCQWCustomList& list) {
  QWListRows out;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string field, term, id;
    // Entries that do not split get no row, so row numbers and list indexes can differ: if the
    // second of three fails, entries is {0, 2}.
    if (IPTCExtractQWCustomField(list[i], field, term, id) != 0) continue;
    out.rows.push_back(field + " : " + term);
    out.entries.push_back(i);
  }
  return out;
}

// The rows must have been filled from the list as it now stands: a removal shifts later entries,
// which the bounds check cannot notice. Refill them after each success.
bool QWRemoveRow(IPTCQWCustomList& list, const QWListRows& rows, int row) {
  if (row < 0 || size_t(row) >= rows.entries.size() || rows.entries[size_t(row)] >= list.size()) return false;
  std::string field, term, id;
  IPTCExtractQWCustomField(list[rows.entries[size_t(row)]], field, term, id);
  IPTCDeleteQWCustomField(list, field, term, id);
  return true;
}

// Walks back from the caret to just after the nearest separator. In "by Jean-Luc" with the caret
// at 11, the space at 2 gives 3. A caret directly after a separator is returned unchanged, so the
// word is empty.
long QWLookupStart(const std::string& utf8Text, long caret) {
  const std::u32string text = CodePoints(utf8Text);
  if (caret > long(text.size())) caret = long(text.size());
  if (caret <= 0) return 0;
  long p = caret - 1;
  while (p >= 0) {
    if (IsSeparator(text[size_t(p)])) return p + 1;
    --p;
  }
  return 0;
}

bool QWShowFindResultsList(int showWhen, size_t count) {
  // Indexed by showWhen, with slot 0 only a filler: choice 5 shows the list from 6 results on.
  static const size_t thresholds[] = {0, 1, 2, 3, 4, 6, 11, 16, 21};
  if (showWhen < 1 || showWhen > 8) return false;
  return count >= thresholds[showWhen];
}

std::string QWFindStatus(size_t count, bool more) {
  if (more) return kQWTooManyFoundStatus;
  if (count == 0) return "text not found";
  if (count == 1) return "found one item";
  return "found " + std::to_string(count) + " items";
}

std::string QWStepStatus(size_t index, size_t count) {
  return std::to_string(index + 1) + " of " + std::to_string(count) + " items";
}

size_t QWNextIndex(size_t index, size_t count) { return count == 0 || index + 1 >= count ? 0 : index + 1; }
size_t QWPreviousIndex(size_t index, size_t count) {
  if (count == 0) return 0;
  // Index 0 and indexes beyond the end wrap to the last item; the count of 0 is handled first
  // because count - 1 would underflow.
  if (index == 0 || index > count) index = count;
  return index - 1;
}

void QWAddRecentLookup(std::vector<std::string>& recent, const std::string& customField) {
  std::string field, term, id;
  if (IPTCExtractQWCustomField(customField, field, term, id) == 0) IPTCAddQWCustomField(recent, field, term, id);
  if (recent.size() >= 20) recent.erase(recent.begin());
}


// Blank text sounds the alert and never reaches the lookup; a null lookup gives an empty path
// silently.
QWPath RunQWCaptionLookup(const std::string& text, QWPath (*lookup)(const std::string& trimmed)) {
  const std::string trimmed = Trimmed(text);
  if (trimmed.empty()) {
    AppUtils::PlayAlertSound();
    return {};
  }
  return lookup ? lookup(trimmed) : QWPath();
}

bool QWCustomFieldsPart::Browse(bool (*browse)(IPTCQWCustomList& list)) {
  if (!browse) return false;
  // Browsing works on a copy, so a false answer leaves the form's list untouched.
  IPTCQWCustomList copy = list;
  if (!browse(copy)) return false;
  list = copy;
  return true;
}

// The path holds plain pointers into the database, so it must not be used after
// SaveWriteInsAndRelease. An empty return with nothing added also covers a database that cannot be
// loaded.
std::string QWCustomFieldsPart::AddPath(const QWPath& path) {
  if (path.empty() || !QWCustom::GetQWCustom()) return {};
  const std::string term = QWCustom::GetPathTermName(path);
  IPTCAddQWCustomField(list, QWCustom::GetPathFieldName(path), term, QWCustom::GetPathTermId(path));
  return term;
}

// Takes the parts from the stored text itself, so unlike AddPath it needs no database.
std::string QWCustomFieldsPart::AddRecent(const std::string& customField) {
  std::string field, term, id;
  if (IPTCExtractQWCustomField(customField, field, term, id) != 0) return {};
  IPTCAddQWCustomField(list, field, term, id);
  return term;
}

// ---- the forms ----

void QWCustomFieldsPart::Load(const IPTCRec* record, bool pad) {
  if (!record) return;
  record->getQwCustomField(list);
  if (!pad) return;
  apply = record->applyQwCustom;
  merge = record->mergeQwCustom;
}

void QWCustomFieldsPart::Store(IPTCRec* record, bool pad, bool& changed, bool& dateOnlyChanged) {
  if (!record) return;
  IPTCQWCustomList old;
  // The old entries must be fetched before setQwCustomField below, or the comparison would find no
  // difference. The apply and merge flags are compared only for a pad, as Load fills them only
  // then.
  record->getQwCustomField(old);
  const bool differs =
      IPTCQWCustomDiffer(list, old) || (pad && (record->applyQwCustom != apply || record->mergeQwCustom != merge));
  if (differs && !changed) {
    changed = true;
    if (!pad) dateOnlyChanged = false;
  }
  record->setQwCustomField(list);
  if (!pad) return;
  record->applyQwCustom = apply;
  record->mergeQwCustom = merge;
}

// The base class runs first in both directions, so Store receives the change flags as the base
// left them and can raise changed but never clear it.
#define SK_QW_FORM(Form, Base, pad)                                                       \
  void Form::SetFieldsFromRecord(const IPTCRec* record, int mode) {                       \
    Base::SetFieldsFromRecord(record, mode);                                              \
    qw.Load(record, pad);                                                                 \
  }                                                                                       \
  void Form::GetFieldsIntoRecord(IPTCRec* record, bool& changed, bool& dateOnlyChanged) { \
    Base::GetFieldsIntoRecord(record, changed, dateOnlyChanged);                          \
    qw.Store(record, pad, changed, dateOnlyChanged);                                      \
  }
SK_QW_FORM(CIPTCInfoQW, CIPTCInfo, false)
SK_QW_FORM(CIPTCStationeryPadQW, CIPTCStationeryPad, true)
SK_QW_FORM(CIPTCClassicInfoQW, CIPTCClassicInfo, false)
SK_QW_FORM(CIPTCClassicStationeryPadQW, CIPTCClassicStationeryPad, true)
#undef SK_QW_FORM

QWCustomFieldsPart* QWFormPart(CIPTCBaseDialog& dialog, bool* pad) {
  QWCustomFieldsPart* part = nullptr;
  bool isPad = false;
  if (auto* f = dynamic_cast<CIPTCInfoQW*>(&dialog)) part = &f->qw;
  if (auto* f = dynamic_cast<CIPTCClassicInfoQW*>(&dialog)) part = &f->qw;
  if (auto* f = dynamic_cast<CIPTCStationeryPadQW*>(&dialog)) part = &f->qw, isPad = true;
  if (auto* f = dynamic_cast<CIPTCClassicStationeryPadQW*>(&dialog)) part = &f->qw, isPad = true;
  if (pad) *pad = isPad;
  return part;
}

void InstallQWForms() {
  IPTCNewsAgencyForms forms;
  // The classic setting is read each time a form is created, not at installation, so a change
  // applies to the next form. Both returns name the base pointer type because a lambda's deduced
  // return type must be the same in each.
  forms.info = [](SettingsStore& settings) {
    if (settings.accessibility.useClassicIPTC)
      return std::unique_ptr<CIPTCInfo>(new CIPTCClassicInfoQW(settings));
    return std::unique_ptr<CIPTCInfo>(new CIPTCInfoQW(settings));
  };
  forms.pad = [](SettingsStore& settings) {
    if (settings.accessibility.useClassicIPTC)
      return std::unique_ptr<CIPTCStationeryPad>(new CIPTCClassicStationeryPadQW(settings));
    return std::unique_ptr<CIPTCStationeryPad>(new CIPTCStationeryPadQW(settings));
  };
  SetIPTCNewsAgencyForms(forms);
}
