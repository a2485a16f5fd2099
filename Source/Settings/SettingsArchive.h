// The settings archive (".skx"): a zip whose numbered members are carried files,
// followed by "prefs.xml" (the key-value settings) and "catalog.xml" (which maps each
// numbered member back to its path under the preferences folder).
//
// An archive comes from outside: entry sizes are bounded, and a member is written
// only when its path has one of the forms our writer produces and stays inside the
// preferences folder. Main thread (or any one thread per archive).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CPreferences;

inline constexpr char kSettingsArchivePrefsEntry[] = "prefs.xml";
inline constexpr char kSettingsArchiveCatalogEntry[] = "catalog.xml";
inline constexpr char kSettingsArchiveFileTypes[] = "SKX files (*.SKX)|*.SKX|All files (*.*)|*.*||";
inline constexpr char kSettingsArchiveProposedName[] = "SK_Export.skx";
// Larger entries are no settings of ours; refusing them bounds the memory a hostile
// archive can make us take.
inline constexpr size_t kSettingsArchiveMaxEntryBytes = 64u << 20;

// "0000001" for 1.
std::string SettingsArchiveEntryName(long number);

// The live-ingest files and the vocabulary file the archive may carry.
inline constexpr char kLiveIngestFolder[] = "liveingest";
inline constexpr char kLiveIngestMainFile[] = "main-dialog.yml";
inline constexpr char kLiveIngestSequenceFile[] = "sequence.yml";
inline constexpr char kStructuredKeywordsFile[] = "StructuredKeywords_UTF-8.txt";
// The folders of the upload and export templates' stored settings and snapshots.
inline constexpr char kUploadTemplatesFolder[] = "upload-templates";
inline constexpr char kExportTemplatesFolder[] = "export-templates";

// True for the member paths a writer produces: "<snapshot folder>/<name>.snap" of a
// snapshot row, the two live-ingest files, the vocabulary file and the ".yml" and
// ".snap" files below the two template folders. Backslashes count
// as "/". No empty, hidden or ".." component, no absolute path.
bool IsAllowedSettingsMemberPath(const std::string& memberPath);

// Writes the archive beside `archivePath` under a work name and renames it over the
// path only when every part was written, so a failure keeps the old archive. Each
// member is read from `prefsFolder` joined with its path; a member that cannot be
// read is an error and stays out of the catalog. `error` names the first failure.
bool WriteSettingsArchive(const std::string& archivePath, const std::string& prefsFolder,
                          const std::vector<std::string>& memberPaths, const std::string& prefsXML,
                          std::string& error);

class SettingsArchiveReader {
 public:
  enum class OpenResult { Ok, NotAnArchive, NoPrefs, BadPrefs, NoCatalog, BadCatalog };
  // The user's message for a refused archive ("" for Ok).
  static const char* MessageFor(OpenResult result);

  SettingsArchiveReader();
  ~SettingsArchiveReader();
  SettingsArchiveReader(const SettingsArchiveReader&) = delete;
  SettingsArchiveReader& operator=(const SettingsArchiveReader&) = delete;

  OpenResult Open(const std::string& path);
  void Close();

  // The archive's settings document (owned by the reader); null before a good Open.
  CPreferences* Prefs() const { return prefs; }
  // (entry name, member path) pairs in catalog order, member paths with "/" only; a
  // path without an entry name or a name without a path is left out.
  const std::vector<std::pair<std::string, std::string>>& Members() const { return members; }
  // The first member with this path, or null.
  const std::pair<std::string, std::string>* FindMember(const std::string& memberPath) const;

  // The entry whole, by its exact name; false when missing, over the size bound or
  // cut short.
  bool ReadEntry(const std::string& entryName, std::string& out);

  // Writes one member below `prefsFolder` when its path is allowed and the parent
  // resolves inside the folder; `replace` answers whether an existing file may be
  // overwritten. False when refused or not written (logged).
  bool ExtractMember(const std::string& entryName, const std::string& memberPath, const std::string& prefsFolder,
                     bool (*replace)(void*), void* context);

 private:
  void* zip = nullptr;
  CPreferences* prefs = nullptr;
  std::vector<std::pair<std::string, std::string>> members;
};

// Writes the bytes as `relative` under `prefsFolder` when its parent resolves inside
// the folder (made when missing) and the final name is no link; false otherwise.
bool WriteFileInsidePreferencesFolder(const std::string& prefsFolder, const std::string& relative,
                                      const std::string& bytes);
