// The Rename job: gives each chosen photo of a contact sheet a new file name built
// from one template, in two phases (every photo to a temporary name, then every
// photo to its new name), so a photo may take the old name of another one of the
// batch. A photo whose new name cannot be made (unreadable, empty expansion) keeps
// its old name and is named with why; the others are renamed. On a failure of a
// rename, a cancel or an exception every photo gets its old name back.
// All renames go through the document, which moves attached files and companions.
//
// Threads: made on the main thread; the body runs on its own copy on a thread of
// its own behind the progress window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/AppHandles.h"
#include "Foundation/CProgressInfo.h"
#include "Variables/CSequence.h"

class CSKDoc;
class KIVPrefs;
class SettingsStore;

struct RenameRecord {
  int state = 0;  // 0 old name, 1 temporary name, 2 new name
  std::string oldName;
  std::string temporaryName;
  std::string newName;
  std::string leftWhy;  // why the photo keeps its old name; "" when it is renamed
};

// The document rename the job calls. `exactName`: a restore of a former name, given
// back without the extension-case setting.
using RenameItemFn = bool (*)(KIVPrefs* prefs, CSKDoc* document, uint32_t cell, const std::string& name,
                              bool exactName);

class RenamePhotosThread : public CProgressInfo {
 public:
  // `renameItem` null: the document's own rename (tests pass one that fails). Each
  // photo's name and rename read the store's image-library snapshot and file
  // handling group as the job reaches it; the store outlives the job.
  RenamePhotosThread(SettingsStore& store, CSKDoc* document, const std::string& renameTemplate,
                     const std::vector<unsigned long>& cells, RenameItemFn renameItem = nullptr);
  RenamePhotosThread(const RenamePhotosThread& other);
  RenamePhotosThread& operator=(const RenamePhotosThread&) = delete;
  ~RenamePhotosThread() override;

  void StartWork() override { Start(); }
  virtual void Start();
  void operator()();

 private:
  bool ComputeNewNames(std::vector<RenameRecord>& records, std::string& error);
  bool PrepareItem(size_t index, RenameRecord& record, std::string& error);
  bool CheckDuplicateNames(const std::vector<RenameRecord>& records);
  bool RenameToTemporaryNames(std::vector<RenameRecord>& records);
  bool RenameToNewNames(std::vector<RenameRecord>& records);
  void RestoreTemporaryNames(std::vector<RenameRecord>& records);
  void RestoreOldNames(std::vector<RenameRecord>& records);
  void ReportUnrestored(const std::vector<RenameRecord>& records);
  void ReportLeft(const std::vector<RenameRecord>& records);
  bool RenameItem(uint32_t cell, const std::string& name, bool exactName = false);
  bool RenameItemToNewName(unsigned long cell, std::string& newName);

  SettingsStore& m_store;
  CSKDoc* m_document;
  RenameItemFn m_renameItem;
  std::unique_ptr<std::thread> m_thread;
  std::vector<unsigned long> m_cells;
  std::string m_renameTemplate;
  std::string m_currentPhotoName;
  CSequence m_sequence;
};

// The new file name of one photo by the store's settings, or "" with `error` set.
std::string BuildNewFileName(SettingsStore& store, CSKDoc* document, unsigned long cell, CSequence* sequence,
                             const std::string& renameTemplate, std::string& error);

// Runs the job behind the progress window with the busy counter raised, stores the
// template and the sequence; answers 0 (renamed or cancelled), 5 (failed or some
// photos left, the user was told) or 8 (exception).
int DoRenamePhotos(SettingsStore& store, WindowHandle* parent, CSKDoc* document,
                   const std::vector<unsigned long>& cells, const std::string& renameTemplate);

// The text cut to at most `limit` bytes, never inside a UTF-8 character.
std::string CutAtCharacterBoundary(const std::string& text, size_t limit);
