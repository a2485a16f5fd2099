// Stand-in category handlers for the engine's tests: the sequence codes and a few
// IPTC field codes, so expansion can be seen without the real value modules.
#pragma once

#include <string>

#include "Metadata/IPTCRec.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariableCode.h"

namespace vartest {

// False tells the caller that the code is not handled here, and value is then untouched.
inline bool SpecialHandler(const VariableCodeRequest& r, std::string& value) {
  if (r.lowerCode == "seqn" || r.lowerCode == "sequence" || r.lowerCode == "auto") {
    // The text is formatted before the sequence is marked as used, so value shows the number as it
    // stood at the request.
    CSequence::FormatSequence(r.sequence, value);
    CSequence::MarkUsed(r.sequence);
    return true;
  }
  if (r.lowerCode == "tab") {
    value = "\t";
    return true;
  }
  return false;
}

inline bool IPTCHandler(const VariableCodeRequest& r, std::string& value) {
  // Without IPTC values every code is refused before the record is touched.
  if (!r.iptcValues) return false;
  if (r.lowerCode == "city") value = r.record->city;
  else if (r.lowerCode == "headline" || r.lowerCode == "head") value = r.record->headline;
  else if (r.lowerCode == "caption" || r.lowerCode == "capt") value = r.record->caption;
  else return false;
  return true;
}

inline bool FilePathHandler(const VariableCodeRequest& r, std::string& value) {
  if (r.lowerCode == "folderpath") value = "/photos/card";
  else if (r.lowerCode == "filename") value = r.info ? "a/b:c" : "";
  else if (r.lowerCode == "dotname") value = ".hidden";
  else return false;
  return true;
}

inline bool XMPOnlyHandler(const VariableCodeRequest& r, std::string& value) {
  if (r.lowerCode != "imagesupplierimageid") return false;
  value = r.record->imageSupplierImageID;
  return true;
}

// Replaces the handlers of these four groups for the whole program; they stay until others are
// set.
inline void InstallTestHandlers() {
  SetVariableGroupHandler(VariableGroup::Special, &SpecialHandler);
  SetVariableGroupHandler(VariableGroup::IPTCFields, &IPTCHandler);
  SetVariableGroupHandler(VariableGroup::ImageFile, &FilePathHandler);
  SetVariableGroupHandler(VariableGroup::XMPOnlyIPTC, &XMPOnlyHandler);
}

}  // namespace vartest
