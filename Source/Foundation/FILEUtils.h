// The file toolkit of the image writers: shifting the tail of an open file,
// rewriting a file with one span replaced, and small copy, move, delete and test
// helpers. Every operation answers a status code (0 success) and never throws.
// Any thread; two operations on the same file at once race.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class VTFILE;

enum : int {
  kFILENoErr = 0,
  kFILEParamErr = 0x5001,      // a required argument is null, or a range is inverted or outside the file
  kFILEMemErr = 0x5002,        // no copy block could be allocated
  kFILESourceErr = 0x5003,     // the source could not be examined, made readable or opened
  kFILECreateErr = 0x5004,     // the destination or work file could not be created
  kFILESeekErr = 0x5005,
  kFILEReadErr = 0x5006,
  kFILEWriteErr = 0x5007,      // a write, sync, truncation or copy failed
  kFILEDeleteErr = 0x500A,
  kFILERenameErr = 0x500B,
  kFILEMoveErr = 0x500C,
  kFILEExceptionErr = 0x500D,
  kFILESyncErr = 0x500E,       // the new bytes were written but could not be synced to disk
};

// Moves the bytes [start, end) of the open file by `shift` (towards the end when
// positive). The bytes left behind keep their old contents; after a shrink the
// caller truncates. 0 for a shift of 0; kFILEParamErr when end < start.
int FILEMakeRoomInFile(VTFILE* file, int64_t start, int64_t end, int32_t shift);

// Replaces the bytes [offset, offset + oldLength) of the file by `newLength` new
// bytes. The new file is written beside the old one, synced, given the old one's
// permission bits, owner (where allowed) and user attributes, and renamed over it
// in one step: at every moment the path holds either the whole old file or the
// whole new one. On failure the old file, its mode and times are unchanged and no
// work file is left.
// Removes the hidden work files that writes which died (a kill, a crash) left in
// the folder: only names of our own scheme, only files no live write holds. Called
// by the next write beside them and when a folder is opened. How many went.
int FILERemoveLeftoverWorkFiles(const std::string& folder);
// Whether a file name is one of those work files' (a listing that holds none needs no
// second read of its folder to clear them).
bool FILEIsOurWorkFileName(const std::string& name);
// The process a copy's work-file name says writes it; 0 for a name of no process.
long FILEWorkFileProcess(const std::string& name);

int FILEReplaceDataInFile(const char* path, int64_t offset, uint32_t oldLength, uint32_t newLength,
                          const void* newBytes);

// Bytes to put at an absolute offset of a file.
struct FILEPatch {
  int64_t offset = 0;
  std::string bytes;
};

// FILEReplaceDataInFile that also puts the patches, which must not overlap and must
// lie before `offset`, into the new file: several changes of a file land in one
// rename. kFILEParamErr for a patch outside [0, offset).
int FILERewriteFile(const char* path, const std::vector<FILEPatch>& patches, int64_t offset, uint32_t oldLength,
                    uint32_t newLength, const void* newBytes);

// Puts every patch into the file so that it is either wholly old or wholly new: the
// span from the first patch to the end of the last, when it lies in one 512-byte
// sector, is written in one write and put back when that write fails; a wider span
// goes through FILEReplaceDataInFile, so that no kill or power loss can cut it.
// 0; kFILEParamErr for a patch outside the file; kFILEWriteErr when the write failed
// (the old bytes are back); kFILESyncErr when the new bytes are written but their
// sync to disk failed; the open and read errors.
int FILEWritePatches(const char* path, const std::vector<FILEPatch>& patches);

// A private copy of a file beside it, written at will and then put in the file's
// place in one rename: several changes that each read the last one's result still
// leave, at every moment, the whole old file or the whole new one at the path. A
// copy given up, or of a write that died, goes as a work file of our own.
class FILEWorkCopy {
 public:
  FILEWorkCopy() = default;
  ~FILEWorkCopy();
  FILEWorkCopy(const FILEWorkCopy&) = delete;
  FILEWorkCopy& operator=(const FILEWorkCopy&) = delete;
  // Copies the file at `path`; 0, or the open, create, read and write errors.
  int Open(const char* path);
  // The copy's own name, for reading it.
  const std::string& WorkPath() const { return mWorkPath; }
  // Puts `bytes` at `offset` of the copy; with `truncate`, the copy ends after them.
  int Write(int64_t offset, const std::string& bytes, bool truncate);
  // Syncs the copy, gives it the file's mode, owner and user attributes and renames
  // it over the file. 0, or the write and rename errors (the file is then unchanged).
  int Commit();
  // Removes the copy; the file stays as it was.
  void Abandon();

 private:
  int mSource = -1;
  int mWork = -1;
  std::string mTarget;
  std::string mWorkPath;
  int64_t mCreationTime = 0;
  int64_t mModificationTime = 0;
  uint32_t mMode = 0;
  uint32_t mOwner = 0;
  uint32_t mGroup = 0;
};

// This platform keeps no resource forks: 0, and nothing is created.
int FILECopyResourceFork(const char* source, const char* destination);
// 0, or kFILEDeleteErr when the file is still there.
int FILEDeleteFile(const char* path);
int FILETruncateFile(const char* path, int64_t length);
// 0, or kFILEWriteErr; an existing destination is replaced whole or left alone.
int FILECopyFile(const char* source, const char* destination);
// 0, or kFILEMoveErr; never replaces an existing destination.
int FILEMoveFile(const char* source, const char* destination);
// *readOnly: the process may not write the file.
int FILEIsReadOnly(const char* path, bool* readOnly);
int FILEIsLocked(const char* path, bool* locked);

// Test hook: the function through which FILEReplaceDataInFile writes its new file
// (nullptr restores write(2)). Lets a test make a write fail as a full disk would.
// FILEWritePatches writes through it too.
using FILEWriteFunction = ssize_t (*)(int fd, const void* data, size_t count);
void FILESetWriteFunctionForTesting(FILEWriteFunction fn);
// Test hook: the fsync(2) of FILEReplaceDataInFile, FILEWritePatches and the
// whole-file copy (FILECopyFile, DiskUtils::FileCopyWithAttrs).
using FILESyncFunction = int (*)(int fd);
void FILESetSyncFunctionForTesting(FILESyncFunction fn);
