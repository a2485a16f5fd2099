#include "Variables/CSequence.h"

#include <vector>

#include "Foundation/StringUtils.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCStationery.h"
#include "Settings/CPreferences.h"
#include "Settings/SequenceSettings.h"

namespace {

constexpr uint32_t kMaxSequenceNumber = 999999999u;

std::vector<std::string>& RecentList() {
  static std::vector<std::string> list;
  return list;
}

// Runs `fn` on the context, holding the mutex when it is the global one.
template <typename Fn>
auto WithSequence(CSequence* sequence, Fn fn) {
  if (sequence) return fn(*sequence);
  std::lock_guard<std::recursive_mutex> lock(CSequence::GetMutex());
  return fn(*CSequence::GetGlobal());
}

void SetFields(CSequence& s, const std::string& prefix, uint32_t number, uint16_t width) {
  s.prefix = prefix;
  s.number = number;
  s.width = width >= 10 ? 9 : width;
  s.used = false;
}

std::string Format(const CSequence& s) {
  return s.prefix + StringPrintf("%0*u", static_cast<int>(s.width), s.number);
}

}  // namespace

CSequence* CSequence::GetGlobal() {
  static CSequence global;
  return &global;
}

std::recursive_mutex& CSequence::GetMutex() {
  // Never destroyed: job threads may still expand while the process exits.
  static auto* mutex = new std::recursive_mutex;
  return *mutex;
}

void CSequence::InitGlobalSequence() {
  const SequenceSettings stored = LoadSequenceSettings(CPreferences::GetPreferences());
  SetGlobalSequenceString(stored.sequence);
  const std::string canonical = GetGlobalSequenceString();
  RecentList() = stored.menu;
  FindInSequenceMenu(canonical);
}

void CSequence::SetGlobalSequenceString(const std::string& text) {
  std::string prefix;
  uint32_t number = 0;
  uint16_t width = 0;
  const bool parsed = ParseSequenceString(text, &prefix, &number, &width, true) == kSequenceParseOK;
  {
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    if (parsed)
      SetFields(*GetGlobal(), prefix, number, width);
    else
      SetFields(*GetGlobal(), "", 1, 3);
  }
  // Written outside the lock so a job holding the sequence never waits on the store.
  if (!parsed) SaveGlobalSequence();
}

void CSequence::SaveGlobalSequence() {
  const std::string text = GetGlobalSequenceString();
  StoreSequenceString(CPreferences::GetPreferences(), text);
}

void CSequence::SaveGlobalSequenceAtExit(bool skipFileSave) {
  const std::string text = GetGlobalSequenceString();
  CPreferences* prefs = CPreferences::GetPreferences();
  FindInSequenceMenu(text);
  StoreSequenceSettings(prefs, SequenceSettings{text, RecentList()});
  if (!skipFileSave) CPreferences::SavePreferences();
}

void CSequence::TransferPreferences(CPreferences* from, CPreferences* to) {
  TransferSequenceSettings(from, to);
}

std::string CSequence::GetGlobalSequenceString() { return GetSequenceString(nullptr); }

std::string CSequence::GetSequenceString(CSequence* sequence) {
  return WithSequence(sequence, [](CSequence& s) { return Format(s); });
}

int CSequence::ParseSequenceString(const std::string& text, std::string* prefix, uint32_t* number,
                                   uint16_t* width, bool digitsRequired) {
  if (!prefix || !number || !width || text.empty()) return kSequenceParseEmpty;
  size_t start = text.size();
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  *prefix = text.substr(0, start);
  const size_t digits = text.size() - start;
  if (digitsRequired && digits == 0) return kSequenceParseNoDigits;
  if (digits > 9) return kSequenceParseTooLong;
  *width = static_cast<uint16_t>(digits);
  uint32_t value = 0;
  for (size_t i = start; i < text.size(); ++i) value = value * 10 + static_cast<uint32_t>(text[i] - '0');
  *number = value;
  return kSequenceParseOK;
}

int CSequence::ValidateSequenceString(const std::string& text) {
  std::string prefix;
  uint32_t number = 0;
  uint16_t width = 0;
  return ParseSequenceString(text, &prefix, &number, &width, true);
}

bool CSequence::HasPrefix(const std::string& text) {
  std::string prefix;
  uint32_t number = 0;
  uint16_t width = 0;
  return ParseSequenceString(text, &prefix, &number, &width, false) == kSequenceParseOK && !prefix.empty();
}

bool CSequence::IsValidWithPrefix(const std::string& text) {
  return ValidateSequenceString(text) == kSequenceParseOK && HasPrefix(text);
}

void CSequence::SetSequence(CSequence* sequence, const std::string& prefix, uint32_t number, uint16_t width) {
  WithSequence(sequence, [&](CSequence& s) { SetFields(s, prefix, number, width); });
}

void CSequence::CopyGlobalSequence(CSequence* sequence, uint32_t count) {
  if (!sequence) return;
  std::lock_guard<std::recursive_mutex> lock(GetMutex());
  CSequence* global = GetGlobal();
  *sequence = *global;
  global->number += count;
}

uint32_t CSequence::GetNumber(CSequence* sequence) {
  return WithSequence(sequence, [](CSequence& s) { return s.number; });
}

void CSequence::SetNumber(CSequence* sequence, uint32_t number) {
  if (number > kMaxSequenceNumber) return;
  WithSequence(sequence, [&](CSequence& s) { s.number = number; });
}

void CSequence::SetPage(CSequence* sequence, uint16_t page) {
  WithSequence(sequence, [&](CSequence& s) { s.page = page; });
}

void CSequence::SetPageCount(CSequence* sequence, uint16_t count) {
  WithSequence(sequence, [&](CSequence& s) { s.pageCount = count; });
}

void CSequence::SetIndex(CSequence* sequence, uint32_t index) {
  WithSequence(sequence, [&](CSequence& s) { s.index = index; });
}

void CSequence::SetTotal(CSequence* sequence, uint32_t total) {
  WithSequence(sequence, [&](CSequence& s) { s.total = total; });
}

void CSequence::SetIngestSequence(CSequence* sequence, uint16_t number, uint16_t width) {
  WithSequence(sequence, [&](CSequence& s) {
    s.ingestSequence = number;
    s.ingestWidth = width;
  });
}

void CSequence::SetFolderPath(CSequence* sequence, const std::string& path) {
  std::string stored = path;
  if (!stored.empty() && stored.back() != '/') stored += '/';
  WithSequence(sequence, [&](CSequence& s) { s.folderPath = stored; });
}

void CSequence::FormatSequence(CSequence* sequence, std::string& out) { out = GetSequenceString(sequence); }

void CSequence::ClearUsed(CSequence* sequence) {
  WithSequence(sequence, [](CSequence& s) { s.used = false; });
}

void CSequence::MarkUsed(CSequence* sequence) {
  WithSequence(sequence, [](CSequence& s) { s.used = true; });
}

bool CSequence::AdvanceIfUsed(CSequence* sequence, bool advance) {
  return WithSequence(sequence, [&](CSequence& s) {
    if (!s.used) return false;
    if (advance) ++s.number;
    s.used = false;
    return true;
  });
}

void CSequence::ResetSequence(CSequence* sequence) {
  {
    std::unique_lock<std::recursive_mutex> lock(GetMutex(), std::defer_lock);
    if (!sequence) lock.lock();
    CSequence& s = sequence ? *sequence : *GetGlobal();
    std::string prefix;
    uint32_t number = 0;
    uint16_t width = 0;
    if (ParseSequenceString(Format(s), &prefix, &number, &width, true) == kSequenceParseOK)
      SetFields(s, prefix, 1, width);
    else
      SetFields(s, "", 1, 3);
  }
  if (!sequence) SaveGlobalSequence();
}

bool CSequence::StationeryHasSequenceVariable() {
  IPTCRec* pad = IPTCNewRecord();
  if (!pad) return false;
  bool has = false;
  if (IPTC_XMP_Utils::LoadStationeryPad(nullptr, pad)) has = IPTCHaveSequenceVar(pad);
  IPTCDisposeRecord(&pad);
  return has;
}

int CSequence::FindInSequenceMenu(const std::string& text) {
  std::string prefix;
  uint32_t number = 0;
  uint16_t width = 0;
  if (ParseSequenceString(text, &prefix, &number, &width, true) != kSequenceParseOK) return -1;
  std::vector<std::string>& list = RecentList();
  for (size_t i = 0; i < list.size(); ++i) {
    std::string entryPrefix;
    uint32_t entryNumber = 0;
    uint16_t entryWidth = 0;
    if (ParseSequenceString(list[i], &entryPrefix, &entryNumber, &entryWidth, true) != kSequenceParseOK) continue;
    if (entryPrefix == prefix && entryWidth == width) {
      list[i] = text;
      return static_cast<int>(i);
    }
  }
  return -1;
}

void CSequence::AddToSequenceMenu(const std::string& text) { RecentList().push_back(text); }

void CSequence::RemoveFromSequenceMenu(const std::string& text) {
  std::vector<std::string>& list = RecentList();
  std::erase(list, text);
}

std::string CSequence::GetSequenceMenuItem(int index) {
  const std::vector<std::string>& list = RecentList();
  return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : std::string();
}

int CSequence::GetSequenceMenuCount() { return static_cast<int>(RecentList().size()); }
