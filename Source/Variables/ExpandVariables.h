// The {variable} engine: finds the tokens of a template, asks ExpandVariableCode for
// each value, applies modifiers and code replacements, expands the texts of IPTC
// records and checks templates before a job runs.
//
// Threads: any thread may expand. A caller's own CSequence belongs to its thread;
// with a null sequence the engine holds the global sequence's mutex for the whole
// call. The formatter callbacks and the IPTC loader are installed on the main thread
// at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Metadata/IPTCRec.h"

struct VariablesServices;  // Metadata/VariablesSeams.h

class CSequence;
class KIVImageInfoRec;
class KIVPrefs;
class VTDateTime;

// Expands `text` in place for one photo (`info`, `record` may be null; null
// `sequence`: the global one). True when the final text differs from the input.
bool ExpandVariablesForImage(KIVPrefs* prefs, CSequence* sequence, KIVImageInfoRec* info, IPTCRec* record,
                             bool advanceSequence, bool settleSequenceHere, bool sortable,
                             bool applyStationeryPad, IPTCRec* pad, bool fileNameMode, std::string& text);
// Expands for the photo file at `path` with the global sequence, never advancing.
// False (text unchanged) when the file cannot be identified, described or read.
bool ExpandVariablesForFile(KIVPrefs* prefs, const std::string& path, std::string& text);
// One pass with the sequence already resolved (never null) and, for the global one,
// locked. True when a token was replaced.
bool ExpandVariablesInString(CSequence* sequence, KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record,
                             std::string& text, bool iptcValues, bool sortable, bool fileNameMode);
// One expansion (two sweeps) of every variable-capable text of `record`; true when
// any changed, false for a null record.
bool ExpandVariablesInIPTCRecord(KIVPrefs* prefs, CSequence* sequence, KIVImageInfoRec* info, IPTCRec* record);
// Applies `pad` to `record`, then expands (expandVariables == 1) and replaces codes
// (replaceCodes == 1) once. sequenceMode 1 settles the sequence here and saves the
// global one when it advanced. Nothing for a null pad or record.
void ApplyIPTCStationeryPad(KIVPrefs* prefs, IPTCRec* pad, IPTCRec* record, KIVImageInfoRec* info,
                            CSequence* sequence, int sequenceMode, int expandVariables, int replaceCodes);

// The scanner. From `offset` (advanced past the token, or to where scanning
// stopped), finds the next "{code[:modifier]}" outside "{{" / "}}" escapes.
bool FindNextVariable(size_t& offset, const std::string& text, size_t& tokenLength, std::string& code,
                      std::string& modifier);

// Whether the IPTC field may hold variables and codes.
bool IsVariableTextDataSet(IPTCFieldID dataSetId);

// Template checks; codes are compared lower-cased.
bool HasPerPhotoVariable(const std::string& text);
// True at the first code refused in folder names; `code` gets it as typed.
bool FindVariableNotAllowedInFolderName(const std::string& text, std::string& code);

// Applies `transform` to each literal piece of the text, leaving tokens alone.
using TextTransform = void (*)(std::string& piece, char argument);
void TransformTextOutsideVariables(std::string& text, TextTransform transform, char argument);
// Control characters and ":" in literal pieces become `replacement`, backslashes "/".
void SanitizeFileNameTemplate(std::string& text, char replacement);

// "%0*d" when sortable, else "%d".
void FormatVariableNumber(int32_t value, std::string& text, bool sortable, int width);

// Date and time formatters of the code values; a null callback is ignored.
using DateTimeFormatCallback = void (*)(const VTDateTime& dateTime, std::string& text);
void SetDateFormatCallback(DateTimeFormatCallback callback);
void SetTimeFormatCallback(DateTimeFormatCallback callback);
void FormatDateByCallback(const VTDateTime& dateTime, std::string& text);
void FormatTimeByCallback(const VTDateTime& dateTime, std::string& text);

// Reads a photo's IPTC/XMP metadata into `record` (the image library's loader,
// installed by it; without one ExpandVariablesForFile expands without a record).
using LoadIPTCForImageFn = int (*)(KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record, int flags);
void SetLoadIPTCForImageFunction(LoadIPTCForImageFn fn);

// True when the text holds a variable whose lower-cased code contains "seqn", "auto"
// or "sequence"; false for an empty text.
bool HasSequenceVariable(const std::string& text);
// One pass of expansion over `text` for the photo (`info`, `record` may be null; a
// null `sequence` means the global one). True when a token was replaced.
bool ExpandVariablesInText(KIVPrefs* prefs, CSequence* sequence, KIVImageInfoRec* info, IPTCRec* record,
                           std::string& text, bool iptcValues, bool sortable, bool fileNameMode);

// The engine as the metadata code, which lies below it, asks it (stationery's
// sequence check, snapshot titles), for the program services.
const VariablesServices& VariablesEngine();
