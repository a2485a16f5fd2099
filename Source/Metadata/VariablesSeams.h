// What the metadata code (stationery's sequence check, snapshot titles) asks of the
// {variable} engine. The engine lives above this folder, so the program's start-up
// hands its functions over in ProgramServices (Variables/ExpandVariables.h has them);
// none or an empty slot gives the least answer (no sequence variable, nothing
// expanded). Code above the engine calls Variables/ExpandVariables.h instead. Hand
// them over on the main thread before any other thread expands; the calls may then
// run on any thread.
#pragma once

#include <string>

class CSequence;
class IPTCRec;
class KIVImageInfoRec;
class KIVPrefs;

struct VariablesServices {
  bool (*hasSequenceVariable)(const std::string& text) = nullptr;
  bool (*expandVariablesInText)(KIVPrefs* prefs, CSequence* sequence, KIVImageInfoRec* info,
                                IPTCRec* record, std::string& text, bool iptcValues, bool sortable,
                                bool fileNameMode) = nullptr;
};

// True when the text holds a variable whose lower-cased code contains "seqn", "auto"
// or "sequence"; false for an empty text and without the engine.
bool HookedHasSequenceVariable(const std::string& text);
// One pass of expansion over `text` for the photo (`info`, `record` may be null; a
// null `sequence` means the global one). True when a token was replaced; without the
// engine the text stays as it is and the answer is false.
bool HookedExpandVariablesInText(KIVPrefs* prefs, CSequence* sequence, KIVImageInfoRec* info, IPTCRec* record,
                                 std::string& text, bool iptcValues, bool sortable, bool fileNameMode);
