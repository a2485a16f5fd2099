// The settings of one ingest task as the copy threads and the tasks window read
// them, the context of the destination-folder templates, one file chosen for a
// copy, and a running task as the tasks window holds it.
//
// Threads: a task's set-up is built on the main thread and never changed after its task
// starts; every getter may then be called from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Records/KIVPrefs.h"

class CCachedImage;
class CSequence;
class IPTCRec;
class KIVImageInfoRec;

class IngestTaskSpec {
 public:
  // 0 until the tasks window registers the task.
  uint32_t taskId = 0;

  virtual ~IngestTaskSpec() = default;
  // Replaces the list's contents with the task's source folders, in order.
  virtual void GetSourcePaths(std::vector<std::string>& out) const = 0;
  virtual bool UsesSequenceNumbers() const = 0;
  virtual bool UnmountWhenDone() const = 0;
  // 0 open folders while the task runs, 1 when it has finished, 2 never.
  virtual int GetOpenContactSheetsMode() const = 0;
};

// What the destination-folder templates expand against; every field may be empty.
struct IngestVariableContext {
  KIVImageInfoRec* imageInfo = nullptr;
  CSequence* sequence = nullptr;
  bool applyStationery = false;
  IPTCRec* stationery = nullptr;
};

class IngestSpec : public IngestTaskSpec {
 public:
  virtual bool ApplyStationeryPad() const = 0;
  // Null: the current stationery pad applies.
  virtual IPTCRec* GetStationeryRecord() const = 0;
  virtual std::string GetPrimaryDestPath() const = 0;
  virtual std::string GetSecondaryDestPath() const = 0;
  virtual std::string GetPrimaryDestFolder(const std::string& suffix, bool expand,
                                           const IngestVariableContext& context) const = 0;
  virtual std::string GetSecondaryDestFolder(const std::string& suffix, bool expand,
                                             const IngestVariableContext& context) const = 0;
  virtual bool IncrementalIngest() const = 0;
  virtual bool UseSecondaryDest() const = 0;
  virtual bool UseDatedFolder() const = 0;
  virtual bool UseFolderName() const = 0;
  virtual bool AutoIncrementSuffix() const = 0;
  virtual bool FlattenSourceFolders() const = 0;
  virtual bool MergeDisks() const = 0;
  virtual bool SkipSingleSourceFolders() const = 0;
  virtual bool EraseWhenDone() const = 0;
  virtual bool RenameFiles() const = 0;
  virtual bool UseSequenceCheck() const = 0;
  // 0 all files, 1 only locked files, 2 only unlocked files.
  virtual int GetLockedFilter() const = 0;
  // 0 all files, 1 only RAW files, 2 only files that are not RAW; movies pass both.
  virtual int GetRawFilter() const = 0;
  virtual std::string GetRenameString() const = 0;
  virtual std::string GetSequenceString() const = 0;
  virtual std::string GetFolderNameString() const = 0;
  virtual std::string GetSuffixString() const = 0;

  // Whether copies consume numbers of the global sequence: the rename template
  // (when renaming) or the applied stationery holds a sequence variable.
  bool UsesSequenceNumbers() const override;
};

// The values of a standalone ingest, frozen when the task is made.
struct IngestSettings {
  std::vector<std::string> sourcePaths;
  std::string primaryDestPath;
  std::string secondaryDestPath;
  bool useSecondaryDest = false;
  bool useDatedFolder = false;
  bool useFolderName = false;
  std::string folderNameString;
  bool renameFiles = false;
  std::string renameString;
  bool useSequenceCheck = false;
  std::string sequenceString;
  bool applyStationeryPad = false;
  bool incrementalIngest = false;
  bool autoIncrementSuffix = false;
  std::string suffixString;
  bool flattenSourceFolders = false;
  bool skipSingleSourceFolders = false;
  bool mergeDisks = false;
  bool eraseWhenDone = false;
  bool unmountWhenDone = false;
  int lockedFilter = 0;
  int rawFilter = 0;
  int openContactSheetsMode = 0;
};

class StandaloneIngestSpec : public IngestSpec {
 public:
  // `stationery` is copied; null loads the current stationery pad into a record of
  // the task's own.
  StandaloneIngestSpec(const IngestSettings& settings, const IPTCRec* stationery, const KIVPrefs& prefs);
  ~StandaloneIngestSpec() override;
  StandaloneIngestSpec(const StandaloneIngestSpec&) = delete;
  StandaloneIngestSpec& operator=(const StandaloneIngestSpec&) = delete;

  void GetSourcePaths(std::vector<std::string>& out) const override { out = m_settings.sourcePaths; }
  bool UnmountWhenDone() const override { return m_settings.unmountWhenDone; }
  int GetOpenContactSheetsMode() const override { return m_settings.openContactSheetsMode; }
  bool ApplyStationeryPad() const override { return m_settings.applyStationeryPad; }
  IPTCRec* GetStationeryRecord() const override { return m_stationery; }
  std::string GetPrimaryDestPath() const override { return m_settings.primaryDestPath; }
  std::string GetSecondaryDestPath() const override { return m_settings.secondaryDestPath; }
  std::string GetPrimaryDestFolder(const std::string& suffix, bool expand,
                                   const IngestVariableContext& context) const override;
  std::string GetSecondaryDestFolder(const std::string& suffix, bool expand,
                                     const IngestVariableContext& context) const override;
  bool IncrementalIngest() const override { return m_settings.incrementalIngest; }
  bool UseSecondaryDest() const override { return m_settings.useSecondaryDest; }
  bool UseDatedFolder() const override { return m_settings.useDatedFolder; }
  bool UseFolderName() const override { return m_settings.useFolderName; }
  bool AutoIncrementSuffix() const override { return m_settings.autoIncrementSuffix; }
  bool FlattenSourceFolders() const override { return m_settings.flattenSourceFolders; }
  bool MergeDisks() const override { return m_settings.mergeDisks; }
  bool SkipSingleSourceFolders() const override { return m_settings.skipSingleSourceFolders; }
  bool EraseWhenDone() const override { return m_settings.eraseWhenDone; }
  bool RenameFiles() const override { return m_settings.renameFiles; }
  bool UseSequenceCheck() const override { return m_settings.useSequenceCheck; }
  int GetLockedFilter() const override { return m_settings.lockedFilter; }
  int GetRawFilter() const override { return m_settings.rawFilter; }
  std::string GetRenameString() const override { return m_settings.renameString; }
  std::string GetSequenceString() const override { return m_settings.sequenceString; }
  std::string GetFolderNameString() const override { return m_settings.folderNameString; }
  std::string GetSuffixString() const override { return m_settings.suffixString; }

 private:
  std::string DestFolder(const std::string& destination, const std::string& suffix, bool expand,
                         const IngestVariableContext& context) const;

  IngestSettings m_settings;
  IPTCRec* m_stationery = nullptr;
  mutable KIVPrefs m_prefs;
};

class IngestUnitServices;

// A running task as the tasks window holds it.
class IngestCopyThreadInterface {
 public:
  virtual ~IngestCopyThreadInterface() = default;
  // Starts the task's thread once; a second call does nothing.
  virtual void Start() = 0;
  virtual void operator()() = 0;
  // The volume services of the task (the system's unless the thread was given others).
  virtual IngestUnitServices& Units();
};

// One file chosen for an ingest copy. Copies share the item.
class FileCopySpec {
 public:
  virtual ~FileCopySpec() = default;

  std::string sourcePath;        // the source folder as the task lists it
  std::string scanRoot;          // the folder that was walked
  std::string relativePath;      // below the scan root, "/" between folders
  std::string destRelativePath;  // below the destination folder
  std::string suffix;
  uint64_t size = 0;
  int64_t modificationTime = 0;
  uint32_t typeCode = 0;               // 0 when the image library does not know the file
  std::shared_ptr<CCachedImage> item;  // null when the image library does not know the type

  std::string FullPath() const;
  // The item's image info through the image cache; empty without item.
  std::shared_ptr<KIVImageInfoRec> GetImageInfo(KIVPrefs* prefs) const;
  bool IsRaw() const;
};
