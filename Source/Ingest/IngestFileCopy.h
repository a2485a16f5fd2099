// The file copy that ingest runs through the item record's copy seam: a copy is
// written under a hidden work name in the destination folder, checked against the
// source, given the stationery, and only then renamed (never over an existing
// file) to its unique final name. A failed copy leaves nothing behind. Writeback
// starts at once (a batch's copies leave it to the batch's flush); SyncFolder
// makes a destination durable in one call.
//
// Threads: any thread; the per-copy callback and the content check are set for
// the calling thread only.
#pragma once

#include <string>
#include <vector>

#include "Output/CopyFile.h"

// Told just before a file is written (the ingest's copying message).
class IngestPreCopyCallback : public CopyFile::PreCopyCallback {};

// The program's copy service with what ingest adds: a file without its record
// still takes its attached files along, the copy may be
// compared with its source byte for byte, and its writeback starts at once.
class IngestCopyServices : public CopyFileServices {
 public:
  bool WriteWorkCopy(KIVPrefs* prefs, const CopyFile::Request& request, const std::string& work,
                     bool& sameBytes) override;
  bool CheckWorkCopy(KIVPrefs* prefs, const CopyFile::Request& request, const std::string& work,
                     bool sameBytes) override;
  void BeforeCopy(const std::string& source, const std::string& destination) override;

  // For the copies made on this thread while the scope lives.
  class Scope {
   public:
    Scope(IngestPreCopyCallback* callback, bool compareContents);
    ~Scope();

   private:
    IngestPreCopyCallback* m_oldCallback;
    bool m_oldCompare;
  };

  // Removes the work files that an interrupted copy left in the folder (not those
  // of copies running now).
  static void RemoveLeftoverWorkFiles(const std::string& folder);
  // Makes the file system of the folder durable (once per volume, before records
  // are written or a card is erased); false when that failed.
  static bool SyncFolder(const std::string& folder);
  // Makes the named copies in the folder durable, with the files named after them
  // (their sidecars) and the folder's entries; false when that failed.
  static bool MakeCopiesDurable(const std::string& folder, const std::vector<std::string>& names);
  // True for the names the work files get.
  static bool IsWorkFileName(const std::string& name);
  // True when the folder holds, under its own name, a regular file with the same
  // bytes as each of the files (at least one).
  static bool FolderHoldsCopies(const std::string& folder, const std::vector<std::string>& sources);
};

// The services ingest installs; installed by CIngestDialog::Initialize and sktool.
IngestCopyServices& GetIngestCopyServices();
