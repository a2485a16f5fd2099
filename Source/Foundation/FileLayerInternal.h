// Private helpers shared by VTFileIO, DiskUtils and FILEUtils: the one place where
// the file layer reaches the logger and the process primitives, and the work-file
// and attribute helpers of the safe rewrite and copy. Any thread.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "Foundation/StringKey.h"

namespace FileLayer {

// Writes one line to the program log with its source location.
void LogLine(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// True when the debug switch is on (pass the SKDebug constants).
bool SwitchOn(const string_key& name);
// A fresh number for work-file names.
long NextNumber();
void SleepMs(unsigned milliseconds);

// Creates a new file in `folder` named by `pattern` (one %ld for a fresh number) with
// O_CREAT|O_EXCL|O_NOFOLLOW and `mode`; a taken name moves on to the next number.
// Answers the descriptor and its path, or -1 with errno set.
int CreateWorkFile(const std::string& folder, const char* pattern, mode_t mode, std::string& outPath);

// Whether a file name is one of our writers' work files: those CreateWorkFile makes,
// and the copies named by the process that writes them (WorkFileProcess).
bool IsOurWorkFileName(const std::string& name);
// The process a work file's name says wrote it (".<pid>_<n>_copy.tmp", and
// ".tmp_<pid: 8 lower-case hex digits><n: 8>.<suffix>"); 0 for any other name.
long WorkFileProcess(const std::string& name);
// Removes from `folder` the work files of writes that died (killed, crashed): names
// of our scheme only, our own regular files that no live writer holds locked, and
// of those named by their process only when it is gone.
// Answers how many went.
int RemoveLeftoverWorkFiles(const std::string& folder);

// Copies the "user." extended attributes of one open file to another. Answers false
// only when the destination refused an attribute although it supports them; a file
// system without user attributes is silently skipped.
bool CopyUserAttributes(int fromFd, int toFd);

// fsync of the folder that holds `path`, so a rename in it is on disk.
bool SyncParentFolder(const std::string& path);

// fsync of a file's data, through the test hook when one is set
// (FILESetSyncFunctionForTesting).
using SyncFn = int (*)(int fd);
int SyncFile(int fd);
void SetSyncFunction(SyncFn fn);

// The process umask, read without changing it.
mode_t CurrentUmask();

// Writes all bytes at `offset`, retrying short writes and EINTR; false with errno set.
bool WriteAllAt(int fd, const void* data, size_t count, int64_t offset);
// Writes all bytes at the descriptor's position through `writeFn`.
using WriteFn = ssize_t (*)(int fd, const void* data, size_t count);
bool WriteAll(int fd, const void* data, size_t count, WriteFn writeFn);
// Reads exactly `count` bytes at `offset`; false on error or early end of file.
bool ReadAllAt(int fd, void* data, size_t count, int64_t offset);

}  // namespace FileLayer

#define FL_LOG(...) ::FileLayer::LogLine(__FILE__, __LINE__, __VA_ARGS__)
