// Shared helpers of the test programs: the per-process temporary home, paths of
// fixtures and camera files, and running sktool.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace sktest {

// The fresh folder that HOME and the XDG folders of this test process point into.
const std::string& TempRoot();

// A new empty folder inside TempRoot(); removed with it at exit.
std::string MakeTempDir(const std::string& name = "dir");

// Path of a file in the shared camera-file folder, or "" when that folder is absent
// (the test should then skip).
std::string TestDataPath(const std::string& relative);

// Path of a small fixture of our own under tests/fixtures.
std::string FixturePath(const std::string& relative);

// One line of the shared test data's expected.tsv (what exiftool reads; "-" for no
// value).
struct ExpectedRow {
  std::string file, fileType, make, model, dateTimeOriginal, orientation, width, height, previewBytes,
      jpgFromRawBytes, thumbnailBytes;
};
// Every row of expected.tsv; empty without the test data.
std::vector<ExpectedRow> ExpectedTable();

// A copy of a shared test-data file in a fresh temporary folder, under `name`; empty
// when the test data is absent. Tests that write files write copies only.
std::string CopyTestData(const std::string& relative, const std::string& name);

// A write function that always fails with ENOSPC, for the file layer's write hook.
ssize_t FailingWrite(int fd, const void* data, size_t count);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program with an argument vector (no shell), feeding `input` on stdin.
RunResult Run(const std::vector<std::string>& argv, const std::string& input = "");

// Path of the sktool binary under test.
std::string SktoolPath();

}  // namespace sktest

#define SK_SKIP_WITHOUT_TESTDATA(path)                                   \
  do {                                                                    \
    if ((path).empty()) GTEST_SKIP() << "camera test files not present"; \
  } while (0)
