#include "KIV/Formats/KIVJPEGRotate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/FileLayerInternal.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/Formats/KIVJPEGExif.h"
#include "KIV/KIV.h"
#include "KIV/KIVImageInfo.h"
#include "KIV/KIVPrefs.h"

namespace {

// Reads the whole file from `from` on. False on any failure.
bool ReadFrom(const std::string& path, uint64_t from, std::vector<uint8_t>& out) {
  VTFILE* f = vtfopen(path.c_str(), "rb");
  if (!f) return false;
  int64_t size = 0;
  bool ok = vtfseek(f, 0, SEEK_END) && vtftell(f, &size) && size > 0 && uint64_t(size) < kKIVMaxFileSize &&
            uint64_t(size) > from && vtfseek(f, int64_t(from), SEEK_SET);
  if (ok) {
    out.resize(size_t(uint64_t(size) - from));
    ok = vtfread(f, out.data(), uint32_t(out.size()));
  }
  vtfclose(f);
  return ok;
}

bool WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
  VTFILE* f = vtfopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = vtfwrite(f, data, uint32_t(size));
  vtfclose(f);
  return ok;
}

// Gives the work file the photo's user attributes (its colour label and the other
// Finder-style information) and puts it on disk before it is renamed over the photo.
bool FinishWorkFile(const std::string& photo, const std::string& work) {
  const int to = open(work.c_str(), O_RDWR | O_NOFOLLOW);
  if (to < 0) return false;
  const int from = open(photo.c_str(), O_RDONLY);
  if (from >= 0) {
    FileLayer::CopyUserAttributes(from, to);
    close(from);
  }
  const bool synced = fsync(to) == 0;
  close(to);
  return synced;
}

// The rotated JPEG in `out`. 0, or 10 when the transform fails or only warns: a
// damaged photo is never replaced by a rotation of what the decoder guessed.
// A mirrored photo's flip goes with the turns: the result is upright as shown.
int Transform(const std::vector<uint8_t>& jpeg, int16_t rotation, bool mirrored, std::vector<uint8_t>& out) {
  tjhandle handle = tjInitTransform();
  if (!handle) return kKIVOutOfMemory;
  tjtransform t{};
  if (mirrored)
    t.op = rotation == 1 ? TJXOP_TRANSVERSE : rotation == 2 ? TJXOP_VFLIP : rotation == 3 ? TJXOP_TRANSPOSE : TJXOP_HFLIP;
  else
    t.op = rotation == 1 ? TJXOP_ROT90 : rotation == 2 ? TJXOP_ROT180 : TJXOP_ROT270;
  t.options = TJXOPT_TRIM;
  unsigned char* result = nullptr;
  unsigned long resultSize = 0;
  const int rc = tjTransform(handle, jpeg.data(), jpeg.size(), 1, &result, &resultSize, &t, 0);
  int status = kKIVOK;
  if (rc != 0 || !result || resultSize == 0) {
    SKLog("KIVBasicJPEGLosslessRotate: transform failed: %s", tjGetErrorStr2(handle));
    status = kKIVBadJPEGData;
  } else {
    out.assign(result, result + resultSize);
  }
  tjFree(result);
  tjDestroy(handle);
  return status;
}

}  // namespace

int KIVBasicJPEGLosslessRotate(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* thumbnail) {
  std::string tempPath, backupPath, path;
  try {
    KIVPrefs prefsCopy = prefs ? *prefs : KIVPrefs::GetGlobalKIVPrefs();
    // The rotated file is stamped with the JPEG resolution.
    prefsCopy.saveAsResolutionUnit = prefsCopy.resolutionUnit;
    prefsCopy.saveAsResolution = prefsCopy.jpegResolution;

    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L || rec->rotation < 0 || rec->rotation > 3) return kKIVBadArgument;
    const std::string folder = rec->GetFolderPath();
    if (rec->rotation == 0 || !DiskUtils::CanModifyPath(folder)) return kKIVOK;
    path = rec->GetFullPath();

    // The counter alone could meet a work file left by an earlier run (a backup may
    // then be the only copy of a photo): take the next number until both names are free.
    for (int tries = 0; tries < 1000; ++tries) {
      const unsigned long n = static_cast<unsigned long>(NextSequenceNumber());
      tempPath = PathUtils::AppendPathComponent(folder, StringPrintf(".%lu_rot", n));
      backupPath = PathUtils::AppendPathComponent(folder, StringPrintf(".%lu_rot_backup", n));
      if (!DiskUtils::PathExists(tempPath) && !DiskUtils::PathExists(backupPath)) break;
      tempPath.clear();
    }
    if (tempPath.empty()) return kKIVFileError;

    DiskUtils::FileInfo info;
    struct stat original {};
    if (!DiskUtils::GetFileInfo(info, path) || stat(path.c_str(), &original) != 0) return kKIVFileError;
    uint32_t savedMode = 0;
    if (!DiskUtils::MakeWritable(path, &savedMode)) return kKIVCannotMakeWritable;

    const auto fail = [&](int status, bool deleteTemp) {
      if (deleteTemp) FILEDeleteFile(tempPath.c_str());
      DiskUtils::RestoreFileMode(path, savedMode);
      return status;
    };

    std::vector<uint8_t> source, rotated;
    if (!ReadFrom(path, L->soiOffset, source)) return fail(kKIVFileError, false);
    if (int status = Transform(source, rec->rotation, rec->mirrored, rotated)) return fail(status, false);
    source.clear();
    source.shrink_to_fit();
    if (!WriteWhole(tempPath, rotated.data(), rotated.size())) return fail(kKIVFileError, true);
    chmod(tempPath.c_str(), (original.st_mode & 07777) | S_IRUSR | S_IWUSR);

    FILECopyResourceFork(path.c_str(), tempPath.c_str());
    uint32_t type = 0, creator = 0;
    if (DiskUtils::GetFileTypeAndCreator(path, &type, &creator) == 0)
      DiskUtils::SetFileTypeAndCreator(tempPath, type, creator);

    const int updated = KIVBasicJPEGUpdateWrittenFile(&prefsCopy, tempPath.c_str(), rec, thumbnail, true, false);
    if (updated != kKIVOK) SKLog("KIVBasicJPEGLosslessRotate: updating '%s' gave %d", tempPath.c_str(), updated);
    if (!FinishWorkFile(path, tempPath)) return fail(kKIVFileError, true);

    if (!DiskUtils::Rename(path, backupPath)) return fail(kKIVFileError, true);
    if (!DiskUtils::Rename(tempPath, path)) {
      FILEDeleteFile(tempPath.c_str());
      DiskUtils::Rename(backupPath, path);
      return fail(kKIVFileError, false);
    }
    tempPath.clear();

    DiskUtils::SetCreationDate(path, info.creationTime);
    DiskUtils::RestoreFileMode(path, savedMode);
    FILEDeleteFile(backupPath.c_str());
    if (KIVReloadImageInfo(&prefsCopy, rec, rec->typeCode) == kKIVOK) KIVGetImageInfo(&prefsCopy, rec, 1);
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVBasicJPEGLosslessRotate()");
    if (!tempPath.empty()) FILEDeleteFile(tempPath.c_str());
    if (!backupPath.empty() && !path.empty() && !DiskUtils::PathExists(path) && DiskUtils::PathExists(backupPath))
      DiskUtils::Rename(backupPath, path);
    return kKIVException;
  }
}
