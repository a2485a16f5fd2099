// The on-disk thumbnail and preview cache: the folder `CachePath` + "cache/" with
// its "thumb/" and "preview/" folders, the names of the JPEG files in them, its
// "error/" folder of kept errors, and the file operations the image cache runs on
// those files.
//
// Threads: the instance is created and destroyed on the main thread (the
// constructor may show message boxes and the folder chooser). Afterwards the
// folder path never changes, so the name functions and the file operations hold
// no lock and may run on any thread, the image cache's workers included. The
// clearing job runs on its own thread behind the progress window.
//
// Names are relative to the cache folder and are always checked before they
// reach the disk: a name that does not start with a kind folder, or that has an
// empty, "." or ".." component or a zero byte, is refused, so no name can make
// an operation act outside the cache folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Foundation/DiskUtils.h"
#include "Foundation/ThreadedJob.h"

class KIVBitmapBase;
class KIVMacBitmap;

// What identifies one version of a photo file for a kept error: a change of any of
// them (a rewrite in place, a copy over it, a new mode) makes it another version.
struct SKCacheFileStamp {
  int64_t size = 0;
  int64_t modificationNs = 0;
  int64_t changeNs = 0;
  uint64_t inode = 0;
  uint64_t device = 0;
  bool operator==(const SKCacheFileStamp&) const = default;
};

// Owner of the cache folder; one instance per process.
class CThumbfileCache {
 public:
  // Size of the block the digest of a name is made from, and how many of its
  // bytes the path (with its terminating zero) may take.
  static constexpr size_t kDigestBlockSize = 1296;
  static constexpr size_t kDigestPathField = 1284;
  // Length of the rendering suffix "#%04d#%c#%d#.jpg" for sizes below 10000.
  static constexpr size_t kSuffixLength = 14;
  // Shortest full name: "thumb/" + 2 digits + "/" + 30 digits + "#" + suffix.
  static constexpr size_t kShortestName = 54;

  // The instance; made on first use (main thread: the constructor settles the folder).
  static CThumbfileCache* GetThumbfileCache();
  // Destroys the instance if there is one.
  static void DeleteThumbfileCache();

  virtual ~CThumbfileCache();
  CThumbfileCache(const CThumbfileCache&) = delete;
  CThumbfileCache& operator=(const CThumbfileCache&) = delete;

  // True when no usable folder was settled and the user declined to choose one:
  // the start-up sequence then ends the program.
  bool ShouldQuit() const { return m_quit; }
  // A copy of the cache folder path (ends in "cache/"); "" when none was settled.
  std::string GetCacheFolderPath() const { return m_cacheFolderPath; }

  // "thumb/" for kind 0, "preview/" for any other kind.
  static std::string GetKindFolderName(int kind);

  // The relative name of a rendering of a photo file version: kind folder, two
  // digest digits, "/", the other 30 digits, "#", the photo's file name and, with
  // `withSuffix`, "#%04d#%c#%d#.jpg" of size, "h"/"d" and rotation. The digest
  // covers the path, data size and modification time. "" for a path that does not
  // fit the digest block (over 1283 bytes) or holds a zero byte.
  static std::string MakeCacheFileName(const std::string& photoPath, int32_t size, bool highQuality, int rotation,
                                       bool isPreview, const DiskUtils::FileInfo& info, bool withSuffix);
  // True when the name has the form of a full name (length, ".jpg", the four "#").
  static bool IsCacheFileName(const std::string& name);
  // The size digits of a full name; 0 for a name shorter than 13 characters.
  static int32_t GetSizeFromName(const std::string& name);
  // The rotation digit; 0 for a name shorter than 6 characters.
  static int32_t GetRotationFromName(const std::string& name);
  // True when the quality letter is "h"; false for a name shorter than 8 characters.
  static bool IsHighQualityName(const std::string& name);
  // The base name followed by the last 14 characters of the name (the base name
  // alone for a name shorter than that).
  static std::string ApplyNameSuffix(const std::string& baseName, const std::string& name);
  // True when the name may be handed to the file operations (see the top of the file).
  static bool IsSafeCacheFileName(const std::string& name);

  // The folder of kept errors: "error/". Each is an empty file whose name says that
  // this version of a photo file, read by readers of that version, gives an error
  // tile of that status; a warm open answers the tile without reading the photo.
  static std::string GetErrorFolderName();
  // The photo file's stamp; false when it cannot be had (missing, not a plain file).
  static bool ReadFileStamp(const std::string& photoPath, SKCacheFileStamp& stamp);
  // "error/", two digest digits, "/", the other 30, "#", the photo's file name, "#"
  // and, with `withSuffix`, "%08x#%d#.err" of the readers' version and the status.
  // The digest covers the path and the whole stamp. "" as MakeCacheFileName.
  static std::string MakeErrorFileName(const std::string& photoPath, const SKCacheFileStamp& stamp,
                                       uint32_t readersVersion, int status, bool withSuffix);
  // True, with the version and status, when the name has the form of a full error name.
  static bool ParseErrorFileName(const std::string& name, uint32_t* readersVersion = nullptr, int* status = nullptr);

  // The file decoded whole into a new bitmap; never null: a missing, refused,
  // incomplete (no end-of-image marker) or undecodable file gives the error tile,
  // whose error flag the caller tests.
  std::shared_ptr<KIVMacBitmap> LoadFile(const std::string& name) const;
  // Writes the bitmap as a JPEG of quality 99 under a work name beside the file
  // and renames it into place, so the name never holds a partial file; then reads
  // the file's information into `entry`. `entry.name` becomes the name in every
  // case. False on any failure (the work file is removed).
  bool SaveFile(const std::shared_ptr<KIVBitmapBase>& bitmap, const std::string& name,
                DiskUtils::FileInfo& entry) const;
  // Creates the empty file of an error name (its folders too) and reads its
  // information into `entry` (whose name becomes the name); false on any failure.
  bool SaveEmptyFile(const std::string& name, DiskUtils::FileInfo& entry) const;
  // Sets the file's times to now and refreshes `entry` (its name becomes the
  // name); false when the file's information could not be read.
  bool TouchFile(const std::string& name, DiskUtils::FileInfo& entry) const;
  // Creates the new name's folders and renames; false on any failure.
  bool RenameFile(const std::string& oldName, const std::string& newName) const;
  // Deletes the file; failures are not reported.
  void DeleteFile(const std::string& name) const;
  // Megabytes available to the user on the cache folder's volume; false when the
  // volume could not be queried.
  bool GetFreeSpaceMB(uint32_t& megabytes) const;

  // Quit: copies the cache folder path (or "" without an instance or a folder)
  // into the folder-to-clear text that ClearFolderOnExit empties.
  static void SetFolderToClear();
  static std::string GetFolderToClear();
  // Main thread: runs a ClearThumbfileCacheJob behind the progress window
  // (visible after 1.5 s) and returns when it has ended.
  static void ClearFolderOnExit();

 private:
  CThumbfileCache();
  // The absolute path of a checked name; "" when the name is refused or no folder was settled.
  std::string FullPath(const std::string& name) const;

  std::string m_cacheFolderPath;
  bool m_quit = false;
};

// Deletes "thumb/", "preview/" and "error/" of the folder to clear with all their files;
// "cache/" itself and anything else in it stay. Runs on the job's thread.
class ClearThumbfileCacheJob : public CJob {
 public:
  // Always true; exceptions are logged.
  bool DoJob(CProgressInfo* progress) override;
};
