/*
 * Offers one code to a table of category handlers in a fixed order and falls back on code
 * replacements when none knows it. All handlers receive the same request, with one reading of the
 * time and a lower-cased copy of the code. The first handler that returns true ends the search.
 */
#include "Variables/ExpandVariableCode.h"

#include <atomic>
#include <sys/time.h>

#include "Foundation/VTDateTime.h"
#include "Variables/CodeReplacement.h"

namespace {

constexpr int kGroupCount = static_cast<int>(VariableGroup::Count);
constexpr size_t kLongestSwitchCode = 16;

// Fills the empty slots, so Ask can call a slot without testing it for null.
bool NotHandled(const VariableCodeRequest&, std::string&) { return false; }

// One entry per group is needed: a group added to VariableGroup without an entry here would have
// no handler to call.
std::atomic<VariableGroupHandler> gHandlers[kGroupCount] = {
    {&NotHandled}, {&NotHandled}, {&NotHandled}, {&NotHandled},
    {&NotHandled}, {&NotHandled}, {&NotHandled}, {&NotHandled},
};

bool InRange(VariableGroup group) {
  const int i = static_cast<int>(group);
  return i >= 0 && i < kGroupCount;
}

bool Ask(VariableGroup group, const VariableCodeRequest& request, std::string& value) {
  return gHandlers[static_cast<int>(group)].load()(request, value);
}

}  // namespace

void SetVariableGroupHandler(VariableGroup group, VariableGroupHandler handler) {
  if (InRange(group)) gHandlers[static_cast<int>(group)].store(handler ? handler : &NotHandled);
}

VariableGroupHandler GetVariableGroupHandler(VariableGroup group) {
  return InRange(group) ? gHandlers[static_cast<int>(group)].load() : &NotHandled;
}

bool ExpandVariableCode(CSequence* sequence, KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record,
                        const std::string& code, std::string& value, bool iptcValues, bool sortable) {
  if (code.empty()) return false;
  if (!record) iptcValues = false;

  VTDateTime now;
  now.SetToNow();
  struct timeval tv = {};
  gettimeofday(&tv, nullptr);
  // 730000 microseconds give 73, so the range is 0 to 99.
  const int hundredths = static_cast<int>(tv.tv_usec / 10000);

  value.clear();
  std::string lower = code;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

  const VariableCodeRequest request{sequence, prefs, info, record, code, lower, iptcValues, sortable, now, hundredths};
  if (lower.size() <= kLongestSwitchCode) {
    for (VariableGroup group : {VariableGroup::Camera, VariableGroup::PictureControlICC, VariableGroup::IPTCFields,
                                VariableGroup::DateTime, VariableGroup::Special, VariableGroup::ImageFile}) {
      if (Ask(group, request, value)) return true;
      // Discards whatever a handler wrote before declining, so that it cannot leak into the final
      // result.
      value.clear();
    }
  }
  if (Ask(VariableGroup::UserClientJob, request, value)) return true;
  value.clear();
  if (iptcValues) {
    if (Ask(VariableGroup::XMPOnlyIPTC, request, value)) return true;
    value.clear();
  }
  // Keys in braces never take the code replacements' default text.
  return CodeReplacement::LookupCode("{" + code + "}", value);
}
