/*
 * Turns the fixed table of settings groups into the rows an export or import can offer, and
 * carries out the chosen ones. An export lists what exists, writes groups, pick lists and accounts
 * into one XML document, and packs that with the files the rows name. An import lists what the
 * archive holds, applies the rows one by one and saves the preferences once at the end. Both
 * directions reach the rest of the program through optional service hooks. Rows reuse the same
 * text fields for different things, depending on their kind and on the direction, so a row from an
 * export list can't be handed to an import.
 */
#include "Settings/SettingsTransfer.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "Foundation/CompareNumerically.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsArchive.h"
#include "Settings/SettingsTable.h"
#include "Settings/SettingsTables.h"
#include "Settings/SettingsTransferSteps.h"

namespace {

// The program's, or none.
const SettingsTransferServices& TransferServices() {
  // Stands in when the program registered no services, so callers test the single hook they need
  // and never the struct itself.
  static const SettingsTransferServices none;
  const SettingsTransferServices* services = GetProgramServices().settingsTransfer;
  return services ? *services : none;
}

constexpr char kSnapExtension[] = ".snap";
// The array's size counts the closing zero byte: 6 - 1 = 5 characters.
constexpr size_t kSnapExtensionLength = sizeof kSnapExtension - 1;

// The rows of a group that is a table the store holds, copied by the table's own walk.
constexpr int32_t kAutocompleteGroup = 14;
// Both numbers are compared with the kind of a table row, so they must change together with the
// rows' kinds.
constexpr int32_t kUserClientGroup = 43;

// A store table's copy; null for the other groups.
PreferencesTransferFn StoreTableTransferOf(int32_t kind) {
  // The lambdas capture nothing and so convert to the plain function pointer this returns. The
  // table is fetched only when the copy runs.
  if (kind == kAutocompleteGroup)
    return [](CPreferences* from, CPreferences* to) { AutocompleteSettingsTable().transfer(from, to); };
  if (kind == kUserClientGroup)
    return [](CPreferences* from, CPreferences* to) { UserClientSettingsTable().transfer(from, to); };
  return nullptr;
}

// Runs the group's copy: a store table's, or those its features registered. False
// when the group has none.
bool TransferGroup(int32_t kind, CPreferences* from, CPreferences* to) {
  // A store table comes first; copies registered under the same kind are then not run. Callers
  // read false as a sign to try the layout copy.
  if (const auto transfer = StoreTableTransferOf(kind)) {
    transfer(from, to);
    return true;
  }
  return RunSettingsGroupTransfers(kind, from, to);
}

bool HasGroupTransfer(int32_t kind) { return StoreTableTransferOf(kind) || HasSettingsGroupTransfer(kind); }

// The editors for file types are chosen from the Launching pane, so they travel with
// its group: the Launching group's save or load is followed by the copies
// registered with it.
void CopyEditorsWithLaunching(int32_t kind, CPreferences* from, CPreferences* to) {
  // The direction is the caller's: program to document in an export, archive to program in an
  // import. For other kinds nothing happens.
  if (kind == kSettingsGroupLaunching) RunSettingsGroupTransfers(kind, from, to);
}

const char* LayoutKeyOf(int32_t kind) {
  // The key under which the layout copy finds its data. Null for the other kinds, which is also
  // how callers learn that a group has no layout.
  return kind == 44 ? "CustomizedIPTCInfoSettings" : kind == 45 ? "CustomizedIPTCStationerySettings" : nullptr;
}

// Groups that only take effect at the next start.
bool GroupNeedsRelaunch(int32_t kind) { return (kind >= 2 && kind <= 4) || (kind >= 6 && kind <= 10 && kind != 7); }

// Whether this installation can carry the settings-group row at all: a row whose
// module is not there would write only its flag.
bool CanCarryGroup(const SettingsGroup& row) {
  // The three tests stand in the order in which the export and the import try their routes: own
  // functions, then a group copy, then a layout. A new route has to be added in all three places,
  // or a row would be offered and marked with nothing behind it.
  if (GetSettingsGroupFunctions(row.kind).save) return true;
  if (HasGroupTransfer(row.kind)) return true;
  // This is the null check for the layout hook. The later calls of copyLayout make none of their
  // own and rely on the row having passed here.
  if (LayoutKeyOf(row.kind)) return TransferServices().copyLayout != nullptr;
  return false;
}

// A chosen row that writes or takes a settings group; the archive row counts once
// the lists offered it.
bool CarriesGroup(const SettingsGroup& row) {
  return (IsSettingsGroupKind(row.kind) || row.kind == kSettingsGroupArchive) && CanCarryGroup(row);
}

bool ExistsUnder(const std::string& folder, const std::string& relative) {
  return DiskUtils::PathExists(PathUtils::AppendPathComponent(folder, relative));
}

// The ".snap" files of one folder in natural order ("Shoot 9" before "Shoot 10");
// hidden files and others left out.
std::vector<std::string> SnapshotFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    // The length test comes before the subtraction, which would wrap around for a shorter name.
    // "Shoot 9.snap" has 12 characters, so the comparison starts at 7 and sees ".snap".
    if (name.empty() || name[0] == '.' || name.size() <= kSnapExtensionLength ||
        name.compare(name.size() - kSnapExtensionLength, kSnapExtensionLength, kSnapExtension) != 0)
      continue;
    // The file is looked up by its full path, as the name alone would be sought in the working
    // directory. stat follows links, so a link to a regular file counts, while a folder named like
    // a snapshot is dropped.
    struct stat st {};
    if (stat(PathUtils::AppendPathComponent(folder, name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order, so the list is sorted before anyone shows it.
  SortNumerically(names);
  return names;
}

std::string WithoutSnapExtension(const std::string& name) {
  // "Shoot 9.snap" has 12 characters and keeps the first 7, "Shoot 9". A name shorter than the
  // extension comes back whole.
  return name.size() >= kSnapExtensionLength ? name.substr(0, name.size() - kSnapExtensionLength) : name;
}

// Fits the importer's question to the plain function and context pointer that the archive's
// extraction takes.
bool AskThrough(void* importer) { return static_cast<SettingsImporter*>(importer)->AskReplaceOnce(); }

std::unique_ptr<TemplateSettingsSource> TemplateSourceFor(int32_t kind) {
  // The argument is true for uploads and false for exporters. Without the hook the result is null,
  // and the template rows are left out.
  const auto make = TransferServices().templateSettings;
  return make ? make(kind == kSettingsGroupUploaderTemplates) : nullptr;
}

bool IsUpload(const SettingsGroup& row) { return row.kind == kSettingsGroupUploaderTemplates; }

// An item made from a template row: its title, kind and the three texts.
SettingsGroup TemplateItem(const SettingsGroup& row, int32_t kind, const std::string& title, const std::string& key,
                           const std::string& detail, const std::string& flag) {
  // Fields not set below keep the template row's values. For a settings or snapshot item `detail`
  // is the file's path within the preferences folder. For an account `key` is the template's
  // folder, `flag` says "true" for a built-in template, and `detail` is the connection's name in
  // an export but its data in an import.
  SettingsGroup item = row;
  item.displayPath = row.displayPath + title;
  item.kind = kind;
  item.name = key;
  item.militaryName = detail;
  item.haveKey = flag;
  return item;
}

std::string Join(const std::string& a, const std::string& b) { return PathUtils::AppendPathComponent(a, b); }

// Connection data ride in "prefs.xml" as numbered byte elements without gaps.
std::string ConnectionElement(long n) { return "UploaderConnection_" + std::to_string(n); }

// Rows for one template row: the main settings, then per built-in and user template
// its settings, its snapshots (only with settings) and, for uploads, its accounts.
void AppendTemplateExportRows(const SettingsGroup& row, const std::string& prefsFolder,
                              std::vector<SettingsGroup>& rows) {
  const std::unique_ptr<TemplateSettingsSource> source = TemplateSourceFor(row.kind);
  if (!source) return;
  const bool upload = IsUpload(row);
  // Only paths the import would take back in; never a file outside the folder.
  auto carried = [&](const std::string& path) {
    return IsAllowedSettingsMemberPath(path) && ExistsUnder(prefsFolder, path);
  };
  const std::string main = source->MainDialogSettingsPath();
  // This item keeps the template row's own kind, and is told from the bare table row by its path
  // in militaryName.
  if (carried(main)) rows.push_back(TemplateItem(row, row.kind, "Settings", "", main, ""));
  for (const bool builtin : {true, false}) {
    const std::string root = source->SettingsRoot(builtin);
    const std::string snapshots = source->SnapshotRoot(builtin);
    const std::vector<std::string> folders = source->FoldersWithDisplayNames(builtin);
    // The list is flat: a folder, its display name, the next folder and so on. Testing i + 1 skips
    // a last folder without a name: with 5 entries the loop takes 0 and 2 and stops at 4.
    for (size_t i = 0; i + 1 < folders.size(); i += 2) {
      const std::string& folder = folders[i];
      const std::string& name = folders[i + 1];
      const std::string settings = Join(root, folder) + ".yml";
      if (carried(settings)) {
        rows.push_back(TemplateItem(row, upload ? kSettingsGroupUploaderTemplateSettings
                                                : kSettingsGroupExporterTemplateSettings,
                                    name + ":Settings", "", settings, ""));
        const std::string snapshotFolder = Join(snapshots, folder);
        // The folder is read through its full path, but the item gets the relative one, as that is
        // what the archive stores.
        for (const std::string& file : SnapshotFiles(Join(prefsFolder, snapshotFolder))) {
          const std::string path = Join(snapshotFolder, file);
          if (!carried(path)) continue;
          rows.push_back(TemplateItem(row, upload ? kSettingsGroupUploaderTemplateSnapshot
                                                  : kSettingsGroupExporterTemplateSnapshot,
                                      name + ":Snapshot:" + WithoutSnapExtension(file), "", path, ""));
        }
      }
      if (!upload) continue;
      // Accounts are listed even when the template has no settings file. Only their names are
      // taken here; the data are fetched when the rows are serialized.
      for (const std::string& connection : source->Connections(folder, builtin))
        rows.push_back(TemplateItem(row, kSettingsGroupUploaderConnection, name + ":Connection:" + connection, folder,
                                    connection, builtin ? "true" : "false"));
    }
  }
}

void AppendTemplateImportRows(const SettingsGroup& row, const SettingsArchiveReader& archive,
                              std::vector<SettingsGroup>& rows) {
  const std::unique_ptr<TemplateSettingsSource> source = TemplateSourceFor(row.kind);
  if (!source) return;
  const bool upload = IsUpload(row);
  const std::string main = source->MainDialogSettingsPath();
  // The template source may answer an empty path, which must not match a member.
  for (const auto& member : archive.Members())
    if (!main.empty() && member.second == main) rows.push_back(TemplateItem(row, row.kind, "Settings", "", main, ""));
  CPreferences* prefs = archive.Prefs();
  for (const bool builtin : {true, false}) {
    const std::string root = source->SettingsRoot(builtin);
    const std::string snapshots = source->SnapshotRoot(builtin);
    const std::vector<std::string> folders = source->FoldersWithDisplayNames(builtin);
    for (size_t i = 0; i + 1 < folders.size(); i += 2) {
      const std::string& folder = folders[i];
      const std::string& name = folders[i + 1];
      const std::string settings = Join(root, folder) + ".yml";
      // The closing slash keeps a folder "News" from also claiming the members of "News 2".
      const std::string snapshotFolder = Join(snapshots, folder) + "/";
      // Unlike the export, this lists a snapshot whether or not the archive also holds the
      // template's settings. Members belonging to templates this installation doesn't know match
      // no folder and are not offered.
      for (const auto& member : archive.Members()) {
        const std::string& path = member.second;
        if (path == settings) {
          rows.push_back(TemplateItem(row, upload ? kSettingsGroupUploaderTemplateSettings
                                                  : kSettingsGroupExporterTemplateSettings,
                                      name + ":Settings", "", path, ""));
        } else if (path.compare(0, snapshotFolder.size(), snapshotFolder) == 0 &&
                   path.find('/', snapshotFolder.size()) == std::string::npos) {
          // Reached only for a file directly in the snapshot folder, since a further slash in the
          // path fails the test above.
          const std::string file = PathUtils::GetLastPathComponent(path);
          rows.push_back(TemplateItem(row, upload ? kSettingsGroupUploaderTemplateSnapshot
                                                  : kSettingsGroupExporterTemplateSnapshot,
                                      name + ":Snapshot:" + WithoutSnapExtension(file), "", path, ""));
        }
      }
      if (!upload || !prefs) continue;
      // The numbering starts at 0 and the first missing or empty element ends it, which is why the
      // export must write no gaps. The upper bound keeps the loop finite.
      for (long n = 0; n < 100000; ++n) {
        std::string data;
        const std::string element = ConnectionElement(n);
        if (!prefs->GetBinaryStringFromXML(element, data) || data.empty()) break;
        std::string dir, flag, connection;
        prefs->GetAttributeFromXML(element, "template_dir", dir);
        prefs->GetAttributeFromXML(element, "builtin", flag);
        prefs->GetAttributeFromXML(element, "connection_name", connection);
        // The elements are walked again for each template, and each walk keeps only that
        // template's accounts. The flag is compared too, because a built-in and a user template
        // may share a folder name.
        if (dir != folder || (flag == "true") != builtin) continue;
        // The data go into the field that held the connection's name in the export; the name
        // itself survives only in the displayed title.
        rows.push_back(
            TemplateItem(row, kSettingsGroupUploaderConnection, name + ":Connection:" + connection, dir, data, flag));
      }
    }
  }
}

// The Import window's choice, kept for its next opening.
struct ImportChoices {
  bool merge = false;
};
// The row's default is true although the member starts as false, so a missing key means merge.
// With no flags set, the row is neither archived nor transferred.
constexpr SettingRow<ImportChoices> kImportChoiceRows[] = {
    {"DoMergeOnImport", SettingKind::Bool, true, &ImportChoices::merge, 0},
};
// These rows never pass through MakeSettingsTable, so the check that keeps the walks' std::get
// from failing is made here.
static_assert(SettingRowsAgree(kImportChoiceRows), "a row's member or default is not of its kind");

}  // namespace

std::vector<SettingsGroup> ListExportRows(const std::string& prefsFolder, bool militaryMode, bool catalogMode) {
  std::vector<SettingsGroup> rows;
  // An entry with an empty displayPath ends the table, so no real row may have one.
  for (const SettingsGroup* row = SettingsGroupTable; !row->displayPath.empty(); ++row) {
    switch (row->kind) {
      case kSettingsGroupVocabularyFile:
        if (ExistsUnder(prefsFolder, row->name)) rows.push_back(*row);
        break;
      case kSettingsGroupSettingsFolder:
        // The main file alone decides whether the row is offered; the sequence file may be missing
        // and is then left out of the members.
        if (ExistsUnder(prefsFolder, row->name + "/" + kLiveIngestMainFile)) rows.push_back(*row);
        break;
      case kSettingsGroupSnapshotFolder:
        for (const std::string& file :
             SnapshotFiles(PathUtils::AppendPathComponent(prefsFolder, PathUtils::BackslashesToSlashes(row->name)))) {
          // One table row becomes a row per snapshot. militaryName is reused for the bare file
          // name, and CollectExportMembers puts the folder in front again.
          SettingsGroup copy = *row;
          copy.displayPath += WithoutSnapExtension(file);
          copy.militaryName = file;
          rows.push_back(copy);
        }
        break;
      case kSettingsGroupPickList:
        // In military mode a list without a military name has nothing to show and is skipped.
        if (!militaryMode || !row->militaryName.empty()) rows.push_back(*row);
        break;
      case kSettingsGroupArchive:
        if (catalogMode && CanCarryGroup(*row)) rows.push_back(*row);
        break;
      case kSettingsGroupSavedSearches:
        // Nothing travels for it.
        break;
      case kSettingsGroupExporterTemplates:
      case kSettingsGroupUploaderTemplates:
        AppendTemplateExportRows(*row, prefsFolder, rows);
        break;
      default:
        if (CanCarryGroup(*row)) rows.push_back(*row);
        break;
    }
  }
  return rows;
}

bool SerializeExportRows(const std::vector<SettingsGroup>& rows, bool militaryMode, std::string& out) {
  // The document belongs to this function until the delete at its end. The loop below therefore
  // leaves a row with `continue` and never returns.
  CPreferences* doc = CPreferences::CreateXMLPreferences();
  if (!doc) return false;
  CPreferences* program = CPreferences::GetPreferences();
  const SettingsTransferServices& hooks = TransferServices();
  std::unique_ptr<TemplateSettingsSource> uploadTemplates;
  long connections = 0;
  for (const SettingsGroup& row : rows) {
    if (row.kind == kSettingsGroupUploaderConnection) {
      // Made for the first account row and shared by the later ones.
      if (!uploadTemplates) uploadTemplates = TemplateSourceFor(kSettingsGroupUploaderTemplates);
      const std::string data =
          uploadTemplates ? uploadTemplates->ExportAccount(row.name, row.haveKey == "true", row.militaryName) : "";
      // A failed account leaves no gap, which would hide the accounts after it.
      const std::string element = ConnectionElement(connections);
      if (data.empty() || !doc->SetBinaryData(element, data.data(), data.size())) continue;
      // Counted only after a successful write: of three accounts whose second fails, the third
      // becomes UploaderConnection_1. The import reads 0 and 1 and stops at 2.
      ++connections;
      doc->SetAttributeToXML(element, "template_dir", row.name);
      doc->SetAttributeToXML(element, "builtin", row.haveKey);
      doc->SetAttributeToXML(element, "connection_name", row.militaryName);
      continue;
    }
    if (row.kind == kSettingsGroupPickList) {
      const std::string key = GetSettingsGroupCategoryKey(row, militaryMode);
      std::vector<std::string> entries;
      // A list that is unavailable or empty leaves neither entries nor a mark. An import that
      // replaces would otherwise clear the user's list and put nothing in its place.
      if (key.empty() || !hooks.getPickList || !hooks.getPickList(key, entries) || entries.empty()) continue;
      doc->SetStringArray(key, entries);
      SettingsArchiveMarkGroup(doc, row, militaryMode);
      continue;
    }
    if (row.kind == kSettingsGroupSettingsFolder) {
      // Only the mark goes into the document; the folder's files travel as archive members.
      SettingsArchiveMarkGroup(doc, row, militaryMode);
      continue;
    }
    // A row that fails here gets no mark, so the document doesn't announce a group it has no
    // values for.
    if (!CarriesGroup(row)) continue;
    // The group's own save writes into the document directly. Otherwise TransferGroup does its
    // copy inside the condition, and only its false leads on to the layout.
    if (const auto save = GetSettingsGroupFunctions(row.kind).save) {
      save(doc);
      CopyEditorsWithLaunching(row.kind, program, doc);
    } else if (!TransferGroup(row.kind, program, doc)) {
      if (const char* layout = LayoutKeyOf(row.kind)) hooks.copyLayout(program, doc, layout);
    }
    SettingsArchiveMarkGroup(doc, row, militaryMode);
  }
  const bool ok = doc->SaveToXMLString(out);
  // Comes after the document has been written to `out`, and runs whether or not that worked.
  CPreferences::DeletePreferences(doc);
  return ok;
}

std::vector<std::string> CollectExportMembers(const std::vector<SettingsGroup>& rows,
                                              const std::string& prefsFolder) {
  std::vector<std::string> members;
  for (const SettingsGroup& row : rows) {
    if (row.kind == kSettingsGroupVocabularyFile) {
      // Taken without a second look at the disk, since the list offered the row only when the file
      // existed.
      members.push_back(row.name);
    } else if (row.kind == kSettingsGroupSettingsFolder) {
      for (const char* file : {kLiveIngestMainFile, kLiveIngestSequenceFile}) {
        const std::string path = row.name + "/" + file;
        if (ExistsUnder(prefsFolder, path)) members.push_back(path);
      }
    } else if (row.kind == kSettingsGroupSnapshotFolder) {
      // Joins what ListExportRows split: the folder with its slashes turned, and the file name.
      members.push_back(PathUtils::BackslashesToSlashes(row.name) + "/" + row.militaryName);
    } else if (row.kind >= kSettingsGroupExporterTemplates && row.kind <= kSettingsGroupUploaderTemplateSnapshot) {
      if (!row.militaryName.empty()) members.push_back(row.militaryName);
    }
  }
  return members;
}

bool ExportSettings(const std::vector<SettingsGroup>& rows, const std::string& archivePath,
                    const std::string& prefsFolder, bool militaryMode, std::string& error) {
  std::string prefsXML;
  // Serialized before the archive is begun, so a failure here writes no archive at all.
  if (!SerializeExportRows(rows, militaryMode, prefsXML)) {
    error = "Couldn't serialize preferences to XML while exporting preferences";
    SKLog("%s", error.c_str());
    return false;
  }
  return WriteSettingsArchive(archivePath, prefsFolder, CollectExportMembers(rows, prefsFolder), prefsXML, error);
}

std::vector<SettingsGroup> ListImportRows(const SettingsArchiveReader& archive, bool militaryMode,
                                          bool catalogMode) {
  std::vector<SettingsGroup> rows;
  CPreferences* prefs = archive.Prefs();
  // An archive without preferences offers no rows, not even for files it may contain.
  if (!prefs) return rows;
  for (const SettingsGroup* row = SettingsGroupTable; !row->displayPath.empty(); ++row) {
    switch (row->kind) {
      case kSettingsGroupSnapshotFolder: {
        const std::string folder = PathUtils::BackslashesToSlashes(row->name) + "/";
        for (const auto& member : archive.Members()) {
          const std::string& path = member.second;
          if (path.compare(0, folder.size(), folder) != 0 || !IsAllowedSettingsMemberPath(path)) continue;
          // Only files directly in the folder: deeper ones are not the row's snapshots.
          if (path.find('/', folder.size()) != std::string::npos) continue;
          SettingsGroup copy = *row;
          copy.displayPath += WithoutSnapExtension(PathUtils::GetLastPathComponent(path));
          // Holds the member's whole path, where an export row holds only the file name; ImportRow
          // extracts by it without adding the folder.
          copy.militaryName = path;
          rows.push_back(copy);
        }
        break;
      }
      case kSettingsGroupPickList:
        // The key depends on the mode, and a list without one for the current mode can't be read
        // from the archive.
        if (!GetSettingsGroupCategoryKey(*row, militaryMode).empty() &&
            SettingsArchiveHasGroup(prefs, *row, militaryMode))
          rows.push_back(*row);
        break;
      case kSettingsGroupVocabularyFile:
        if (archive.FindMember(row->name)) rows.push_back(*row);
        break;
      case kSettingsGroupExporterTemplates:
      case kSettingsGroupUploaderTemplates:
        AppendTemplateImportRows(*row, archive, rows);
        break;
      case kSettingsGroupArchive:
        if (catalogMode && SettingsArchiveHasGroup(prefs, *row, militaryMode) && CanCarryGroup(*row))
          rows.push_back(*row);
        break;
      case kSettingsGroupSavedSearches:
        break;
      default:
        // A row without haveKey has no way to show in the archive that it was exported.
        if (row->haveKey.empty() || !SettingsArchiveHasGroup(prefs, *row, militaryMode)) break;
        // The settings folder is exempt from the second test: its files are extracted, so it needs
        // no group function, copy or layout.
        if (row->kind == kSettingsGroupSettingsFolder || CanCarryGroup(*row)) rows.push_back(*row);
        break;
    }
  }
  return rows;
}

SettingsImporter::SettingsImporter(SettingsArchiveReader& archive, const std::string& prefsFolder, bool merge,
                                   bool (*ask)(void*), void* askContext)
    : archive(archive), prefsFolder(prefsFolder), merge(merge), ask(ask), askContext(askContext) {
  // When merging, the question stays open until the first item that needs it.
  if (!merge) {
    // Replace mode asks nothing and replaces every existing item.
    askedReplace = true;
    replaceLocal = true;
  }
}

SettingsImporter::~SettingsImporter() = default;

bool SettingsImporter::AskReplaceOnce() {
  // One answer holds for the importer's whole life, for files and groups alike. Without a function
  // to ask, the answer is to replace.
  if (askedReplace) return replaceLocal;
  replaceLocal = !ask || ask(askContext);
  askedReplace = true;
  return replaceLocal;
}

void SettingsImporter::Extract(const std::string& memberPath) {
  const auto* member = archive.FindMember(memberPath);
  // A path the archive lacks is passed over silently, which lets callers name optional files. The
  // question is handed on as a callback for the extraction to use.
  if (member) archive.ExtractMember(member->first, member->second, prefsFolder, &AskThrough, this);
}

void SettingsImporter::ImportRow(const SettingsGroup& row, bool militaryMode) {
  CPreferences* from = archive.Prefs();
  CPreferences* program = CPreferences::GetPreferences();
  const SettingsTransferServices& hooks = TransferServices();
  switch (row.kind) {
    case kSettingsGroupPickList: {
      const std::string key = GetSettingsGroupCategoryKey(row, militaryMode);
      // Replacing empties the list before the archive's entries are added; merging adds them to
      // what is there. A list without a key in this mode is not touched.
      if (!merge && hooks.clearPickList && !key.empty()) hooks.clearPickList(key);
      std::vector<std::string> entries;
      if (!key.empty() && hooks.addToPickList && from->GetStringArray(key, entries))
        for (const std::string& entry : entries) hooks.addToPickList(key, entry);
      needsRelaunch = true;
      return;
    }
    case kSettingsGroupVocabularyFile: {
      const auto* member = archive.FindMember(row.name);
      std::string text;
      // Returns before the relaunch flag is set, as nothing has changed.
      if (!member || !archive.ReadEntry(member->first, text)) return;
      // Merging hands the text to the program and writes no file here. Replacing writes the file,
      // and tells the program only if that worked.
      if (merge) {
        if (hooks.mergeVocabulary) hooks.mergeVocabulary(text);
      } else {
        if (WriteFileInsidePreferencesFolder(prefsFolder, row.name, text) && hooks.vocabularyReplaced)
          hooks.vocabularyReplaced();
      }
      needsRelaunch = true;
      return;
    }
    case kSettingsGroupSettingsFolder:
      for (const char* file : {kLiveIngestMainFile, kLiveIngestSequenceFile}) Extract(row.name + "/" + file);
      return;
    case kSettingsGroupSnapshotFolder:
      Extract(row.militaryName);
      return;
    case kSettingsGroupExporterTemplates:
    case kSettingsGroupExporterTemplateSettings:
    case kSettingsGroupExporterTemplateSnapshot:
    case kSettingsGroupUploaderTemplates:
    case kSettingsGroupUploaderTemplateSettings:
    case kSettingsGroupUploaderTemplateSnapshot:
      Extract(row.militaryName);
      return;
    case kSettingsGroupUploaderConnection:
      // Here militaryName is the account's data from the archive, so an empty one leaves nothing
      // to import.
      if (row.militaryName.empty()) return;
      if (!uploadTemplates) uploadTemplates = TemplateSourceFor(kSettingsGroupUploaderTemplates);
      if (uploadTemplates) uploadTemplates->ImportAccount(row.name, row.haveKey == "true", row.militaryName, merge);
      return;
    default:
      break;
  }
  // The order matters: a row that can't be carried must not raise the question. Once the user
  // declines, this and all later groups keep their local values, while the pick lists, vocabulary
  // and accounts handled above don't ask here.
  if (!CarriesGroup(row) || !AskReplaceOnce()) return;
  if (const auto load = GetSettingsGroupFunctions(row.kind).load) {
    // Loads the group from the archive; the editors registered with Launching follow from the same
    // source.
    load(from);
    CopyEditorsWithLaunching(row.kind, from, program);
    // Kinds 2 to 4, 6 and 8 to 10 set the flag; 5 and 7 take effect without it. A group that
    // arrives by a copy or a layout doesn't set it.
    if (GroupNeedsRelaunch(row.kind)) needsRelaunch = true;
  } else if (!TransferGroup(row.kind, from, program)) {
    // Reached when the group has neither a load function nor a copy, with the arguments the other
    // way round from the export.
    if (const char* layout = LayoutKeyOf(row.kind)) hooks.copyLayout(from, program, layout);
  }
}

bool StoredMergeOnImport(CPreferences* p) {
  // StoredValue without an instance would answer a new group's member, which is false. DefaultRows
  // applies the row's default instead, which is true.
  if (!p) return SettingsRows::DefaultRows(kImportChoiceRows).merge;
  return SettingsRows::StoredValue(kImportChoiceRows, &ImportChoices::merge, p);
}

void SettingsImporter::Import(const std::vector<SettingsGroup>& rows, bool militaryMode) {
  for (const SettingsGroup& row : rows) ImportRow(row, militaryMode);
  // Stored after the rows, so the choice made for this import is the last value written to its
  // key.
  SettingsRows::StoreValue(kImportChoiceRows, &ImportChoices::merge, merge, CPreferences::GetPreferences());
  // Saved once, after all rows and the choice are in the program's preferences.
  CPreferences::SavePreferences();
  // Comes last, when the pick lists and the vocabulary already have their new contents.
  if (TransferServices().rebuildWordList) TransferServices().rebuildWordList();
}
