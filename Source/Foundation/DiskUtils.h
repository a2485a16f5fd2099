// File information, tests and file operations on UTF-8 paths ("/" separated).
// No state is kept between calls: every function may run on any thread; two calls
// on the same path at once race as the underlying system calls do.
// Times are seconds since 1970-01-01 UTC.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace DiskUtils {

// Access bits of FileInfo.
inline constexpr uint8_t kAccessReadable = 0x04;
inline constexpr uint8_t kAccessWritable = 0x02;
inline constexpr uint8_t kAccessExecutable = 0x01;
// Kind bits of FileInfo.
inline constexpr uint8_t kKindFolder = 0x10;
inline constexpr uint8_t kKindInvisible = 0x20;
inline constexpr uint8_t kKindSystem = 0x40;
inline constexpr uint8_t kKindLinkOrAlias = 0x80;

// Bit of a saved mode telling that the item carried the locked flag.
inline constexpr uint32_t kSavedModeLocked = 0x80000000u;
// The four-character code that stands for "no code".
inline constexpr uint32_t kNoFourCharCode = 0x3F3F3F3Fu;  // '????'

// What is known of one file or folder without opening it. Copied by value.
struct FileInfo {
  std::string name;               // set by the caller, never by the filling functions
  int64_t dataSize = 0;           // 0 for folders
  int64_t resourceSize = 0;       // always 0 here: this platform has no resource forks
  int64_t creationTime = 0;       // birth time where the file system keeps one, else modification time
  int64_t modificationTime = 0;
  int64_t changeTime = 0;         // status change time in nanoseconds (a rename, a write, a restored date move it); 0 unknown
  uint8_t accessBits = 0;         // kAccess*
  uint8_t kindBits = 0;           // kKind*
  uint32_t typeCode = 0;          // left 0 here; scan filters may store a type
  uint32_t typeDetail = 0;        // stored by scan filters with the type code
};

// A reference to an existing file system object: its absolute path plus the
// device and inode that identify it while it exists.
struct FSRef {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};

// What a new file is created with (CreateFile). Zero fields are left as the system makes them.
struct CatalogInfo {
  uint32_t permissions = 0;       // low 9 bits; 0 = 0666 filtered by the umask
  int64_t modificationTime = 0;   // also the access time
  int64_t creationTime = 0;       // cannot be set on this platform; logged
};

// ---- File information and tests ----

// Fills every field of `info` but the name and the two type values; false (logged
// unless the name is one of the quietly expected absentees) when the path cannot be examined.
bool GetFileInfoStat(FileInfo& info, const std::string& path);
// Same as GetFileInfoStat.
bool GetFileInfo(FileInfo& info, const std::string& path);

// GetFileInfoStat for the entries of one folder being listed: the entry is examined
// relative to the open folder, and the access bits are read from its mode where the
// mode alone decides them (the caller's own files, or every file for a superuser
// that may override permissions, on a local writable volume without a security
// module that could refuse more), else asked of the system as GetFileInfoStat does.
class FolderEntryStat {
 public:
  // `folder` ends in "/"; `folderFd` is an open descriptor of it (or AT_FDCWD).
  FolderEntryStat(const std::string& folder, int folderFd);
  // The same answers as GetFileInfoStat(info, folder + name).
  bool Fill(FileInfo& info, const char* name);

 private:
  const std::string& m_folder;
  int m_fd;
  bool m_modeDecides = false;  // the volume and the process allow reading access from the mode
  bool m_noExec = false;
  uint32_t m_uid = 0;
  bool m_overrides = false;    // a superuser that may override permissions
  std::string m_path;          // the full path, for the questions the mode cannot answer
};
// Copies the asked-for fields of the file's information; false when it cannot be examined.
bool GetFileSizesAndDates(const std::string& path, int64_t* creationTime, int64_t* modificationTime,
                          int64_t* dataSize, int64_t* resourceSize);
// True when the path names anything but a named pipe.
bool PathExists(const std::string& path);
// Same test, the entry used by the directory cache.
bool PathExistsForCache(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsWritable(const std::string& path);
// True when the file carries the immutable ("locked") attribute.
bool IsLocked(const std::string& path);
// True for a folder that may be written and searched but not read.
bool IsDropBoxFolder(const std::string& path);
// True for a file with a resource fork and an empty data fork; never on this platform.
bool IsAliasFile(const std::string& path);
// False when the text cannot be a file name on this system (not valid UTF-8, or a zero byte).
bool IsRepresentableName(const std::string& text);
// Modification time; 0 when the path cannot be examined.
int64_t GetModificationTime(const std::string& path);
// The canonical spelling of an existing path (links resolved, at most 2047 bytes,
// a trailing "/" kept); the path unchanged when that fails.
std::string ValidatePath(const std::string& path);
// Type from the extension (through the registered provider) and creator '????'. Answers 0.
int GetFileTypeAndCreator(const std::string& path, uint32_t* type, uint32_t* creator);
// The folder that holds the running program; empty when unknown.
void GetAppBundlePath(std::string& out);

// Volume kinds, from the file system type of the volume holding the path; false when unknown.
bool IsHFSLikeVolume(const std::string& path);
bool UsesCatalogListing(const std::string& path);
bool SupportsTypeAndCreator(const std::string& path);
// The file system's type name as the volume-kind tests compare it ("ext4", "msdos", "hfs", ...);
// empty when statfs fails.
std::string GetVolumeTypeName(const std::string& path);

// The image library names file types by extension; it registers that function here
// because this layer sits below it. The function answers 0 when a format claimed
// the extension and then has set *type.
using TypeFromExtensionFn = int (*)(const std::string& path, uint32_t* type);
void SetTypeFromExtensionProvider(TypeFromExtensionFn fn);

// ---- File operations ----

// Copies one file with its permission bits (plus user read/write, filtered by the
// umask), times and user extended attributes. The copy is written under a work
// name beside the destination and renamed into place only when complete, so an
// existing destination is either replaced whole or left alone. False on failure.
bool FileCopyWithAttrs(const std::string& source, const std::string& destination);
// Moves a file; never replaces an existing destination. Across volumes: copy, then
// delete the source (true even if that delete fails). False on failure, nothing changed.
bool MoveFile(const std::string& source, const std::string& destination);
// rename(2); logs and answers false on failure.
bool Rename(const std::string& oldPath, const std::string& newPath);
// Removes a file (a link itself, never its target), lifting the immutable flag
// where possible but never changing permissions; false when it is still there.
bool DeleteFile(const std::string& path);
// Removes a folder and everything in it (links inside are removed, not followed);
// false when the path is not a folder or something could not be removed.
bool DeleteDirectory(const std::string& path);
// Creates the missing folders of the path; the last component is a file name unless
// the path ends with "/". Never creates the mount folder of a removable volume. False
// when a folder could not be made or a file stands where one should be.
bool CreateDirectoryPath(const std::string& path);
// Makes the item readable and writable for the caller (chmod 0600 when needed, never
// through a link), storing what RestoreFileMode needs. False when it stays unwritable.
bool MakeWritable(const std::string& path, uint32_t* savedMode = nullptr);
// Re-applies a mode saved by MakeWritable.
void RestoreFileMode(const std::string& path, uint32_t savedMode);

// The file made writable for the life of the object (MakeWritable), its mode put
// back after.
class WritableFile {
 public:
  explicit WritableFile(const std::string& path) : mPath(path) { mOK = MakeWritable(path, &mMode); }
  ~WritableFile() {
    if (mOK) RestoreFileMode(mPath, mMode);
  }
  WritableFile(const WritableFile&) = delete;
  WritableFile& operator=(const WritableFile&) = delete;
  bool ok() const { return mOK; }

 private:
  std::string mPath;
  uint32_t mMode = 0;
  bool mOK = false;
};
// Clears the immutable attribute when set; 0, or -1 when it cannot be examined or cleared.
int FSUnlockFile(const std::string& path, bool* wasLocked);
// Sets the immutable attribute (only a privileged process can); 0, or -1.
int FSLockFile(const std::string& path);
// Locking is not available to a normal user on this platform: does nothing.
void LockFile(const std::string& path);
void UnlockFile(const std::string& path);
// A creation date cannot be set here: logs that and changes nothing.
void SetCreationDate(const std::string& path, int64_t seconds);
// Sets access and modification time to `seconds`; false on failure.
bool SetFileTime(const std::string& path, int64_t seconds);
bool SetModificationDate(const std::string& path, int64_t seconds);
// Type and creator go to the attributes user.skarda.type and user.skarda.creator
// where the file system keeps them ('????' is not written); always answers 0.
int SetFileTypeAndCreator(const std::string& path, uint32_t type, uint32_t creator);
// For a folder: its custom-icon flag (never set here) and colour label 0-7 (from
// the extended attribute "user.skarda.label"). False for files and missing paths.
bool GetFolderIconAndLabel(const std::string& path, bool* hasCustomIcon, int* label);
// Stores the colour label (0 removes it) where the file system allows user attributes;
// false when the item does not exist or the label is out of range.
bool SetLabelColor(const std::string& path, int label);
// Whether the item carries the hidden flag (the extended attribute
// "user.skarda.hidden" with a value other than "0"). False where it has none.
bool HasHiddenAttribute(const std::string& path);
// Creates a new file (never replacing one) with the given information; false on failure.
bool CreateFile(const std::string& path, const CatalogInfo& info, FSRef* outRef = nullptr);
// Copies a folder's contents into the destination folder (created when missing):
// data, permissions, times, user attributes and symbolic links. False on failure.
bool CopyFolder(const std::string& source, const std::string& destination);
// Moves the source folder into the destination folder under its own name; the
// source is removed only after a complete copy.
void MoveFolderInto(const std::string& source, const std::string& destinationFolder);

// ---- References and catalog-level operations ----

// 0, or -43 when the path names nothing.
int PathToFileRef(const std::string& path, FSRef* ref);
// Deletes everything inside the folder, depth first; 0 or an error status.
int CatalogDeleteFolderContents(const FSRef& folder);
// -120 when the reference is not a folder; else deletes it with its contents.
int CatalogDeleteFolder(const FSRef& folder);

// File Manager status values the operations answer.
inline constexpr int kStatusNoError = 0;
inline constexpr int kStatusPosixError = -1;
inline constexpr int kStatusIOError = -36;
inline constexpr int kStatusNotFound = -43;
inline constexpr int kStatusParamError = -50;
inline constexpr int kStatusNotAFolder = -120;

}  // namespace DiskUtils
