#include "Foundation/SupportData.h"

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"

namespace {

constexpr int kBufferSize = 8192;

}  // namespace

namespace AppUtils {

void GetSupportDataPaths(std::string& sourcePath, std::string& zipPath) {
  std::string folder = SKLibUtils::GetDiskCachePath();
  if (folder.empty()) folder = GetDiskCacheFolder();
  sourcePath = PathUtils::AppendPathComponent(folder, "SK.log");
  zipPath = PathUtils::AppendPathComponent(folder, "SK_log.zip");
}

void RevealSupportData() {
  int answer = MessageBox(
      "This command will generate a file that you can send to your Vantrell Support Specialist.\n\n"
      "Do you wish to continue?",
      MB_YESNO, 0);
  if (answer != IDYES) return;
  std::string source, zip;
  GetSupportDataPaths(source, zip);
  if (MakeZipFromSingleFile(source, zip))
    RevealPathInFinder(zip);
  else
    MessageBox("An error occurred while generating diagnostic data.", MB_OK, 0);
}

bool MakeZipFromSingleFile(const std::string& sourcePath, const std::string& zipPath) {
  DiskUtils::FileInfo info;
  if (!DiskUtils::GetFileInfo(info, sourcePath)) return false;
  if (DiskUtils::PathExists(zipPath)) DiskUtils::DeleteFile(zipPath);
  zipFile archive = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
  if (!archive) return false;

  zip_fileinfo entry = {};
  time_t modified = static_cast<time_t>(info.modificationTime);
  struct tm local = {};
  localtime_r(&modified, &local);
  entry.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
  entry.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
  entry.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
  entry.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
  entry.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
  entry.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
  if (zipOpenNewFileInZip(archive, "SK.log", &entry, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9) != ZIP_OK) {
    zipClose(archive, nullptr);
    return false;
  }
  char* buffer = static_cast<char*>(std::malloc(kBufferSize));
  if (!buffer) {
    zipClose(archive, nullptr);
    return false;
  }
  int64_t remaining = 0;
  if (!VTFileGetSize(sourcePath.c_str(), &remaining)) {
    SKLog("AppUtils::MakeZipFromSingleFile(): error getting size of %s", sourcePath.c_str());
    std::free(buffer);
    zipClose(archive, nullptr);
    return false;
  }
  VTFILE* file = vtfopen(sourcePath.c_str(), "rb", false, true);
  if (!file) {
    SKLog("AppUtils::MakeZipFromSingleFile(): error in opening %s", sourcePath.c_str());
    std::free(buffer);
    zipClose(archive, nullptr);
    return false;
  }
  bool ok = true;
  while (remaining > 0) {
    uint32_t want = static_cast<uint32_t>(std::min<int64_t>(remaining, kBufferSize));
    uint32_t got = 0;
    // A short read is the end of a file that shrank since its size was taken:
    // what arrived is kept and the next read ends the copy.
    vtfread(file, buffer, want, &got);
    if (got == 0) break;
    if (zipWriteInFileInZip(archive, buffer, got) < 0) {
      SKLog("AppUtils::MakeZipFromSingleFile(): error in writing %s in the zipfile", sourcePath.c_str());
      SKLog("AppUtils::MakeZipFromSingleFile(): error during processing %s", sourcePath.c_str());
      ok = false;
      break;
    }
    remaining -= got;
  }
  if (ok && zipCloseFileInZip(archive) != ZIP_OK) {
    SKLog("AppUtils::MakeZipFromSingleFile(): error in closing %s in the zipfile", sourcePath.c_str());
    ok = false;
  }
  vtfclose(file);
  std::free(buffer);
  if (zipClose(archive, nullptr) != ZIP_OK) ok = false;
  return ok;
}

}  // namespace AppUtils
