// sktool picklist, layout and fieldsets: the IPTC pick lists, field layouts and
// field sets over the real preferences folder, loaded and saved as the program
// does at start-up and quit.
#include <cstdio>
#include <string>

#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/CIPTCStationeryLists.h"
#include "IPTCDialogs/CustomizedIPTCLayout.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "Settings/CPreferences.h"
#include "Sktool.h"

namespace sktool {
// picklist import|export KEY FILE (cmd_picklist.cpp).
int PickListFileCommand(const Args& pos);
}  // namespace sktool

namespace {

// The preferences opened and loaded as at start-up.
void OpenPreferences() {
  // Callers check their arguments before coming here, and on each way out afterwards they call
  // CPreferences::TerminatePreferences.
  IPTCDialogsInstall();
  CPreferences::GetPreferences();
}

// "info" and "stationery" stand for the two layout keys; a full key is taken as it is.
std::string LayoutKey(const std::string& name) {
  // An unknown name comes back unchanged. In this program text only "layout read" can pass such a
  // name, since "default" and "show" check it with IsDialogName first.
  if (name == "info") return kCustomizedIPTCInfoSettings;
  if (name == "stationery") return kCustomizedIPTCStationerySettings;
  return name;
}

bool IsDialogName(const std::string& name) { return name == "info" || name == "stationery"; }

// Prints one line per entry, separated by tabs: the position counted from 0, identifier, label,
// rows, column, enabled, visible. The position is the entry's place in the layout, so hidden or
// disabled entries are counted and printed too.
void PrintLayout(const IPTCFieldLayout& layout) {
  int index = 0;
  for (const CIPTCFieldInfo& f : layout)
    std::printf("%d\t%s\t%s\t%d\t%d\t%s\t%s\n", index++, f.identifier.c_str(), f.label.c_str(), f.numRows, f.column,
                f.enabled ? "true" : "false", f.visible ? "true" : "false");
}

}  // namespace

SKTOOL_COMMAND(cmd_picklist, "picklist",
               "picklist keys | list KEY | add KEY VALUE | remove KEY VALUE | import KEY FILE | export KEY FILE  -- the IPTC pick lists of the "
               "preferences: the keys of the current mode with their names, one list's values, or a value added "
               "or removed and saved as at quit, or a list text file merged in or written as the pick-list editor does") {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.empty()) return sktool::Fail("usage: picklist keys | list KEY | add KEY VALUE | remove KEY VALUE");
  const std::string& verb = pos[0];
  // Handed on before the preferences are opened and before the word counts are checked, so
  // PickListFileCommand gets the words as they were typed.
  if (verb == "import" || verb == "export") return sktool::PickListFileCommand(pos);
  // A verb counts only with its exact number of words. "add KEY" has two words instead of three,
  // so no form matches and the usage line is shown; a verb outside the four gets the "unknown"
  // message instead. Both leave before the preferences are opened.
  const bool isKeys = verb == "keys" && pos.size() == 1;
  const bool isList = verb == "list" && pos.size() == 2;
  const bool isChange = (verb == "add" || verb == "remove") && pos.size() == 3;
  if (!isKeys && !isList && !isChange) {
    if (verb == "keys" || verb == "list" || verb == "add" || verb == "remove")
      return sktool::Fail("usage: picklist keys | list KEY | add KEY VALUE | remove KEY VALUE");
    return sktool::Fail("unknown picklist command '" + verb + "'");
  }
  OpenPreferences();
  CIPTCStationeryLists::InitializeIPTCStationeryLists();
  int status = 0;
  // The branches share one chain so that each of them, a failed lookup included, reaches the
  // release and close below. "keys" is tested first because it has no pos[1] to look up. The list
  // found in the second condition stays in scope for the branches after it.
  if (isKeys) {
    const int count = CIPTCStationeryLists::GetCategoryCount();
    for (int i = 0; i < count; ++i) {
      const std::string key = CIPTCStationeryLists::GetCategoryKey(i);
      std::printf("%s\t%s\n", key.c_str(), CIPTCStationeryLists::GetCategoryDisplayName(key).c_str());
    }
  } else if (IPTCPickList* list = CIPTCStationeryLists::GetList(pos[1]); !list) {
    status = sktool::Fail("no pick list '" + pos[1] + "'");
  } else if (isList) {
    for (const std::string& value : *list) std::printf("%s\n", value.c_str());
  } else if (verb == "add") {
    // The value goes first and the key second, the reverse of the command line: for "add KEY
    // VALUE", pos[1] is the key and pos[2] the value.
    CIPTCStationeryLists::AddToList(pos[2], pos[1]);
  } else {
    CIPTCStationeryLists::RemoveFromList(pos[2], pos[1]);
  }
  // The lists are saved while the preferences are still open, so this call has to stay ahead of
  // TerminatePreferences. It also runs after "keys", "list" and a key that was not found.
  CIPTCStationeryLists::SaveAndRelease();
  CPreferences::TerminatePreferences();
  return status;
}

SKTOOL_COMMAND(cmd_layout, "layout",
               "layout default info|stationery | show info|stationery | read KEY FILE  -- the IPTC field "
               "layouts: a built-in one as XML, the stored one (or its default) a line per entry, or a stored "
               "text read and normalised (KEY: info, stationery or a preference key)") {
  const sktool::Args pos = sktool::Positional(args);
  const char* usage = "usage: layout default info|stationery | show info|stationery | read KEY FILE";
  if (pos.empty()) return sktool::Fail(usage);
  const std::string& verb = pos[0];
  if (verb == "default" || verb == "show") {
    if (pos.size() != 2 || !IsDialogName(pos[1])) return sktool::Fail(usage);
    const std::string key = LayoutKey(pos[1]);
    // The built-in layout is made from the key alone, so this form returns without opening the
    // preferences.
    if (verb == "default") {
      std::string text;
      BuildDefaultIPTCLayout(key, text);
      // Written by length, with no newline added, so that the output holds exactly the text that
      // was built.
      std::fwrite(text.data(), 1, text.size(), stdout);
      return 0;
    }
    OpenPreferences();
    IPTCFieldLayout layout;
    LoadCustomizedIPTCLayout(layout, key);
    // The layout was loaded into a local object, so the preferences can be closed before it is
    // printed.
    CPreferences::TerminatePreferences();
    PrintLayout(layout);
    return 0;
  }
  // Works on the given file without opening the preferences. The key is not checked against the
  // two dialog names, so a full preference key is accepted here.
  if (verb == "read") {
    if (pos.size() != 3) return sktool::Fail(usage);
    std::string text;
    if (!ReadFileToString(pos[2], text)) return sktool::Fail("cannot read " + pos[2]);
    XMLDocument document;
    // Not well-formed: an empty layout, as the dialogs would see it.
    document.LoadFromString(text);
    IPTCFieldLayout layout;
    ReadIPTCLayoutFromXML(document, layout, LayoutKey(pos[1]));
    PrintLayout(layout);
    return 0;
  }
  return sktool::Fail("unknown layout command '" + verb + "'");
}

SKTOOL_COMMAND(cmd_fieldsets, "fieldsets",
               "fieldsets [show NAME | clear NAME]  -- the field sets of Clear, Find and Find & Replace in the "
               "preferences: each set's size, one set's members, or one set emptied and saved") {
  const sktool::Args pos = sktool::Positional(args);
  const char* usage = "usage: fieldsets [show NAME | clear NAME]";
  // Either no words at all, which lists the sets, or exactly a verb and a name. The test for an
  // empty list comes first because the others read pos[0].
  if (!pos.empty() && (pos.size() != 2 || (pos[0] != "show" && pos[0] != "clear"))) return sktool::Fail(usage);
  if (!pos.empty()) {
    bool known = false;
    // The name must equal one of the known keys. This is settled before the preferences are
    // opened, so a mistyped name ends the command without a save.
    for (const std::string& key : IPTCFieldSetKeys()) known = known || key == pos[1];
    if (!known) return sktool::Fail("no field set '" + pos[1] + "'");
  }
  OpenPreferences();
  // Without words, each known set is printed as its key and its number of members; a set with no
  // members is still listed, with 0.
  if (pos.empty()) {
    for (const std::string& key : IPTCFieldSetKeys())
      std::printf("%s %zu\n", key.c_str(), GetIPTCFieldSetMembers(key).size());
  } else if (pos[0] == "show") {
    for (const std::string& member : GetIPTCFieldSetMembers(pos[1])) std::printf("%s\n", member.c_str());
  } else {
    // Empties the set in the open preferences; the closing call below is what saves the change.
    ClearIPTCFieldSet(pos[1]);
  }
  // Saves every group, the field sets among them.
  CPreferences::TerminatePreferences();
  return 0;
}
