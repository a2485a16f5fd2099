// The value of one variable code for one photo. The frame (case folding, the
// current time, withheld IPTC codes, the code-replacement fallback) lives here; the
// values of each category come from a handler installed in the table of groups.
//
// Threads: ExpandVariableCode runs on its caller's thread and takes no lock; the
// engine holds the sequence mutex when the sequence is the global one. Handlers are
// installed on the main thread at start-up, before any expansion.
#pragma once

#include <cstdint>
#include <string>

class CSequence;
class IPTCRec;
class KIVImageInfoRec;
class KIVPrefs;
class VTDateTime;

// The category handlers, in the order they are asked. The first six answer the
// codes of up to 16 bytes; UserClientJob and XMPOnlyIPTC are asked after them for
// codes of any length (XMPOnlyIPTC only when IPTC values may be read).
enum class VariableGroup : int {
  Camera,             // camera, exposure and lens codes
  PictureControlICC,  // Nikon Picture Control and ICC profile codes
  IPTCFields,         // IPTC and XMP field codes, the IPTC date taken apart
  DateTime,           // capture, modification and current dates and times
  Special,            // sequence, page, index, tab, random numbers, GPS
  ImageFile,          // image, file and folder codes
  UserClientJob,      // the 31 user, client and job texts
  XMPOnlyIPTC,        // long names and aliases of the fields only XMP carries
  Count
};

// What a handler gets for one code.
struct VariableCodeRequest {
  CSequence* sequence;       // never null
  KIVPrefs* prefs;
  KIVImageInfoRec* info;     // null without a photo
  IPTCRec* record;           // null without a record
  const std::string& code;   // as typed, trimmed, without the modifier
  const std::string& lowerCode;  // ASCII letters lower-cased
  bool iptcValues;           // IPTC field codes may read `record` (false when it is null)
  bool sortable;             // fixed-width sort forms
  const VTDateTime& now;     // taken once per call
  int nowHundredths;         // hundredths of the current second
};

// Answers true with `value` set (possibly empty) when it knows the code; false
// ("not handled") otherwise. A handler that reads the sequence number marks it with
// CSequence::MarkUsed(request.sequence).
using VariableGroupHandler = bool (*)(const VariableCodeRequest& request, std::string& value);

// Null puts back the handler that handles nothing.
void SetVariableGroupHandler(VariableGroup group, VariableGroupHandler handler);
// Never null.
VariableGroupHandler GetVariableGroupHandler(VariableGroup group);

// The value of `code` for the photo; false (value cleared, or untouched for an
// empty code) when no group knows it and no code replacement "{code}" exists.
bool ExpandVariableCode(CSequence* sequence, KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record,
                        const std::string& code, std::string& value, bool iptcValues, bool sortable);
