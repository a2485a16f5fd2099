// Moving settings between installations: which categories can be exported or
// imported, writing the chosen ones into a settings archive and taking them over
// from one, in merge or replace mode. Shared by the export and import dialogs and by
// sktool. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Settings/SettingsGroupsTable.h"

class CPreferences;
class SettingsArchiveReader;

// The stored settings of the export or the upload templates as their own scripts
// report them; paths relative to the preferences folder. A failing script answers
// empty, so the transfer goes on with the other templates.
class TemplateSettingsSource {
 public:
  virtual ~TemplateSettingsSource() = default;
  virtual std::string MainDialogSettingsPath() = 0;
  virtual std::string SettingsRoot(bool builtin) = 0;
  virtual std::string SnapshotRoot(bool builtin) = 0;
  // Folder, display name, folder, display name…
  virtual std::vector<std::string> FoldersWithDisplayNames(bool builtin) = 0;
  // Upload templates only: the accounts of one template, one account's data as YAML
  // (never its password) and taking such data in.
  virtual std::vector<std::string> Connections(const std::string& /*folder*/, bool /*builtin*/) { return {}; }
  virtual std::string ExportAccount(const std::string& /*folder*/, bool /*builtin*/, const std::string& /*name*/) {
    return {};
  }
  virtual void ImportAccount(const std::string& /*folder*/, bool /*builtin*/, const std::string& /*yaml*/,
                             bool /*merge*/) {}
};

// What the transfer needs of modules above the settings storage (the IPTC pick
// lists and layouts, the vocabulary), a program service. Without it, or with an
// empty slot, its step is skipped.
struct SettingsTransferServices {
  // The entries of one pick list in sorted order; false when the key names no list.
  bool (*getPickList)(const std::string& key, std::vector<std::string>& entries) = nullptr;
  void (*addToPickList)(const std::string& key, const std::string& value) = nullptr;
  void (*clearPickList)(const std::string& key) = nullptr;
  void (*copyLayout)(CPreferences* from, CPreferences* to, const std::string& key) = nullptr;
  // Merges a vocabulary text into the program's vocabulary and saves it.
  bool (*mergeVocabulary)(const std::string& text) = nullptr;
  // The vocabulary file was replaced: a vocabulary in memory reads it again, or
  // saving it later would write the old tree over the imported one.
  void (*vocabularyReplaced)() = nullptr;
  // The autocomplete word list, rebuilt after an import since the pick lists feed it.
  void (*rebuildWordList)() = nullptr;
  // The templates' settings, upload or export; null when their scripts cannot run.
  std::unique_ptr<TemplateSettingsSource> (*templateSettings)(bool upload) = nullptr;
};

// The rows the export offers for this preferences folder, in table order.
// "Preferences:Archive" only with `catalogMode` on.
std::vector<SettingsGroup> ListExportRows(const std::string& prefsFolder, bool militaryMode,
                                          bool catalogMode = false);
// The archive's "prefs.xml" for the chosen rows, taken from the program's settings.
bool SerializeExportRows(const std::vector<SettingsGroup>& rows, bool militaryMode, std::string& out);
// The member paths the chosen rows carry, in catalog order.
std::vector<std::string> CollectExportMembers(const std::vector<SettingsGroup>& rows,
                                              const std::string& prefsFolder);
// Serialises, collects and writes the archive; `error` holds the first failure.
bool ExportSettings(const std::vector<SettingsGroup>& rows, const std::string& archivePath,
                    const std::string& prefsFolder, bool militaryMode, std::string& error);

// The rows an opened archive offers this installation, in table order.
// "Preferences:Archive" only with `catalogMode` on.
std::vector<SettingsGroup> ListImportRows(const SettingsArchiveReader& archive, bool militaryMode,
                                          bool catalogMode = false);

// Whether an import merges with the local settings (the Import window's last
// choice, on at a first start).
bool StoredMergeOnImport(CPreferences* preferences);

class SettingsImporter {
 public:
  // `ask` answers whether local items may be replaced; asked at most once.
  SettingsImporter(SettingsArchiveReader& archive, const std::string& prefsFolder, bool merge,
                   bool (*ask)(void*), void* askContext);
  ~SettingsImporter();
  // Takes over the chosen rows, stores the merge choice and saves the preferences.
  void Import(const std::vector<SettingsGroup>& rows, bool militaryMode);
  bool NeedsRelaunch() const { return needsRelaunch; }
  bool AskReplaceOnce();

 private:
  void ImportRow(const SettingsGroup& row, bool militaryMode);
  void Extract(const std::string& memberPath);

  SettingsArchiveReader& archive;
  std::string prefsFolder;
  bool merge;
  bool (*ask)(void*);
  void* askContext;
  std::unique_ptr<TemplateSettingsSource> uploadTemplates;
  bool askedReplace = false;
  bool replaceLocal = false;
  bool needsRelaunch = false;
};

inline constexpr char kRelaunchAfterImportMessage[] =
    "Skarda has imported preferences successfully and needs to quit.\n\nPlease relaunch Skarda after it quits.";
inline constexpr char kReplaceLocalItemsQuestion[] =
    "One or more items chosen for import exist locally and cannot be merged.\n\nWould you like to replace the "
    "local items with the items being imported?";
inline constexpr char kExportFailedMessage[] = "There were errors during the export operation.";
