// The info text: the few lines that describe one photo beside its thumbnail, in the
// preview and on the GPS map. It is a template of variables kept in the preference
// "InfoVariableString"; a missing key means the default template. The info-text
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
extern const char* const kDefaultInfoTemplate;
// The snapshot document's root and its one child.
inline constexpr const char* kSnapshotRoot = "InfoVariableSettings";
inline constexpr const char* kSnapshotText = "InfoVariableText";

// The stored template, or the default one.
std::string GetInfoTemplate();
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
