// The info text: the few lines that describe one photo beside its thumbnail, in the
// preview and on the GPS map. It is a template of variables kept in the preferences
// (a table of one row); a missing key means the default template. The info-text
// dialog edits it; these are the parts it shares with the rest of the program.
//
// Threads: main thread (reads and writes the global preferences).
#pragma once

#include <string>

class CPreferences;
class IPTCRec;
class KIVImageInfoRec;
class KIVPrefs;
class XMLDocument;
struct SettingsTable;

namespace InfoText {

// The 21 default lines, each ended by CR LF.
inline constexpr char kDefaultInfoTemplate[] =
    "Date: {date}\r\n"
    "Time: {time}\r\n"
    "Latitude: {glat}\r\n"
    "Longitude: {glon}\r\n"
    "Model: {modl}\r\n"
    "Serial #: {snum}\r\n"
    "Firmware: {firm}\r\n"
    "Frame #: {fnum}\r\n"
    "Lens (mm): {lens}\r\n"
    "ISO: {iso}\r\n"
    "Aperture: {f}\r\n"
    "Shutter: {shut}\r\n"
    "Exp. Comp.: {comp}\r\n"
    "Flash Comp.: {fcmp}\r\n"
    "Program: {prgm}\r\n"
    "Focus Mode: {fmod}\r\n"
    "White Bal.: {baln}\r\n"
    "ICC Profile: {icc}\r\n"
    "Contrast: {tone}\r\n"
    "Sharpening: {shrp}\r\n"
    "Quality: {qlty}\r\n";
// The snapshot document's root and its one child.
inline constexpr const char* kSnapshotRoot = "InfoVariableSettings";
inline constexpr const char* kSnapshotText = "InfoVariableText";

// The stored template, or the default one.
std::string GetInfoTemplate();
// Stores `text` as the template (the info-text dialog's OK).
void StoreInfoTemplate(CPreferences* preferences, const std::string& text);
// Expands the template for one photo with the global sequence, never advancing it;
// `text` gets the result with "\n" line ends. True when expansion changed the text.
bool ExpandInfoText(KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record, std::string& text);
// Stores the snapshot's template (empty when it has none). False, changing nothing,
// for a document of another kind.
bool ApplySnapshotToPreferences(XMLDocument& snapshot);
// The template as a table of one row; its transfer sets the destination's template
// to the source's (the default when it has none).
const SettingsTable& InfoTextSettingsTable();

}  // namespace InfoText
