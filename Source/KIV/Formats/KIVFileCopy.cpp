/*
 * Carries an image to a new path along with its companion files, then checks or completes the
 * result. Companions go first and each finished step is recorded, so a later failure can be
 * reversed before or after the format module has handled the image itself. Metadata is saved into
 * the copy last, and only for modules that do not write it during their own copy. A per-thread
 * flag, raised by module code while it runs, feeds the answer on whether the bytes stayed the
 * same.
 */
#include "KIV/Formats/KIVFileCopy.h"

#include <strings.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "KIV/KIV.h"
#include "KIV/KIVFileOps.h"
#include "KIV/KIVInternal.h"
#include "KIV/KIVMetadataLoad.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/IPTCRec.h"

using namespace kiv_internal;

#define COPY_LOG(...) SKLogIf(SKDebug::COPY_MOVE_LOGGING, __VA_ARGS__)

namespace {

// Set by the module's copy in hand on this thread (KIVCopyFile runs it synchronously).
thread_local bool tRewritten = false;

// The length test keeps the pointer arithmetic inside the string; case is ignored, so "A.WAV"
// matches.
bool IsWaveFileName(const std::string& name) {
  return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".wav") == 0;
}

// A companion step of a copy or move, kept so it can be undone.
struct DoneStep {
  std::string from, to;
  // Undoing a copy deletes only a destination that was absent before the step.
  bool destinationExisted = false;
};

void UndoCompanionSteps(const std::vector<DoneStep>& done, bool move) {
  // Last step first, so steps that touched the same path unwind in order. A move that cannot be
  // reversed is logged and the rest still go on.
  for (auto it = done.rbegin(); it != done.rend(); ++it) {
    if (move) {
      if (FILEMoveFile(it->to.c_str(), it->from.c_str()) != 0)
        SKLog("KIVCopyFile(): could not move attached file '%s' back to '%s'", it->to.c_str(), it->from.c_str());
    } else if (!it->destinationExisted) {
      FILEDeleteFile(it->to.c_str());
    }
  }
}

}  // namespace

// Works only on the thread that runs KIVCopyFile and only during the module's CopyFile call,
// because the flag is cleared just before it.
void KIVNoteCopyRewritten() { tRewritten = true; }

int KIVCopyFile(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool writeMetadata,
                IPTCRec* iptc, bool copySoundFiles, bool move, bool* sameBytes) {
  IPTCRec* ownIPTC = nullptr;
  // Set early so that every error return leaves it false.
  if (sameBytes) *sameBytes = false;
  try {
    COPY_LOG("KIVCopyFile('%s')", destinationPath ? destinationPath : "");
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    if (!L || !destinationPath || !destinationPath[0] || (writeMetadata && !iptc)) return kKIVBadArgument;
    if (!FindModule(rec->typeCode, nullptr, &info, &procs)) return kKIVBadArgument;
    if (int status = KIVGetImageInfo(prefs, rec, 1)) return status;

    const std::string destination = destinationPath;
    const std::string destinationFolder = PathUtils::GetParentPath(destination);
    const std::string newImageName = PathUtils::GetLastPathComponent(destination);
    const std::string folder = rec->GetFolderPath();

    std::vector<DoneStep> done;
    int companionStatus = kKIVOK;
    // The index advances inside the body: removing a missing companion brings the next name to the
    // same index, and stepping on would skip it.
    for (size_t i = 0; i < rec->attachedNames.size();) {
      std::string name;
      if (!GetNewAttachedName(IsAppendedCompanion(rec, i), rec->attachedNames[i], rec->GetFileName(), newImageName, name) ||
          (IsWaveFileName(name) && !copySoundFiles)) {
        ++i;
        continue;
      }
      DoneStep step;
      step.from = PathUtils::AppendPathComponent(folder, rec->attachedNames[i]);
      step.to = PathUtils::AppendPathComponent(destinationFolder, name);
      if (!DiskUtils::PathExists(step.from)) {
        RemoveCompanion(rec, i);
        continue;
      }
      if (step.to == step.from) {
        ++i;
        continue;
      }
      // Must be asked before the copy or move, which creates the file.
      step.destinationExisted = DiskUtils::PathExists(step.to);
      COPY_LOG(move ? "KIVCopyFile(): moving attached file from '%s' to '%s'"
                    : "KIVCopyFile(): copying attached file from '%s' to '%s'",
               step.from.c_str(), step.to.c_str());
      const int status = move ? FILEMoveFile(step.from.c_str(), step.to.c_str())
                              : FILECopyFile(step.from.c_str(), step.to.c_str());
      // A failure does not end the loop; the last failing code is kept, and the undo follows once
      // all names are handled.
      if (status != 0)
        companionStatus = status;
      else
        done.push_back(step);
      ++i;
    }
    if (companionStatus != 0) {
      UndoCompanionSteps(done, move);
      return companionStatus;
    }

    // Unsaved image prefs force a metadata write the caller did not ask for. Without a caller's
    // record one is loaded here; if that fails, iptc stays null and the copy goes ahead without
    // metadata.
    if (L->prefsDirty && !writeMetadata) {
      if (!iptc) {
        ownIPTC = IPTCNewRecord();
        if (ownIPTC && KIVLoadIPTC(prefs, rec, ownIPTC, true, nullptr) == 0) iptc = ownIPTC;
      }
      writeMetadata = iptc != nullptr;
    }

    COPY_LOG("KIVCopyFile(): calling plugin to copy/move file '%s", destination.c_str());
    // An earlier copy on this thread may have left the flag set.
    tRewritten = false;
    int status = procs->CopyFile ? procs->CopyFile(prefs, rec, destinationPath, writeMetadata, iptc, move)
                                 : kKIVBadArgument;
    COPY_LOG("KIVCopyFile(): result of calling plugin to copy/move file: %d", status);
    if (status != 0) {
      UndoCompanionSteps(done, move);
    } else {
      DiskUtils::SetFileTypeAndCreator(destination, L->finderType, L->finderCreator);
      if (writeMetadata && !(info->capabilities & kKIVCopyWritesMetadata)) {
        COPY_LOG("KIVCopyFile(): updating IPTC/XMP in file");
        // Addressed by path with no record, since rec still describes the source.
        status = DoSaveIPTC(nullptr, prefs, destinationPath, iptc, true, true);
        COPY_LOG("KIVCopyFile(): result of updating IPTC/XMP in file: %d", status);
      }
    }
    if (ownIPTC) IPTCDisposeRecord(&ownIPTC);
    // writeMetadata may have been turned on above by dirty prefs, so a caller that passed false
    // can still get false here.
    if (sameBytes) *sameBytes = status == 0 && !writeMetadata && !tRewritten;
    return status;
  } catch (...) {
    SKLog("Unexpected exception in KIVCopyFile()");
    if (ownIPTC) IPTCDisposeRecord(&ownIPTC);
    return kKIVException;
  }
}

int KIVCheckRewrittenCopy(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* path) {
  if (!rec || !path || !path[0]) return kKIVBadArgument;
  // Declared outside the try so that the handler can close it too.
  KIVImageInfoRec* copy = nullptr;
  try {
    int status = KIVGetDescription(prefs, path, rec->typeCode, &copy);
    if (status == kKIVOK) status = KIVGetImageInfo(prefs, copy, 1);
    if (status == kKIVOK && (copy->typeCode != rec->typeCode || copy->imageWidth != rec->imageWidth ||
                             copy->imageHeight != rec->imageHeight))
      status = kKIVBadFormat;
    // A rewrite changes what stands before the image data, never its length to the end.
    const KIVLocalImageInfoRec* from = KIVGetLocalImageInfo(rec);
    const KIVLocalImageInfoRec* to = KIVGetLocalImageInfo(copy);
    struct stat a {}, b {};
    // With image data at 600 of 10600 bytes in the source and at 900 of 10900 in the copy, both
    // tails are 10000 and the copy passes. A zero offset on either side skips this test, while a
    // failed stat counts as a mismatch.
    if (status == kKIVOK && from && to && from->imageDataOffset && to->imageDataOffset &&
        (::stat(rec->GetFullPath().c_str(), &a) != 0 || ::stat(path, &b) != 0 ||
         a.st_size - off_t(from->imageDataOffset) != b.st_size - off_t(to->imageDataOffset)))
      status = kKIVBadFormat;
    if (copy) KIVCloseImage(&copy);
    return status;
  } catch (...) {
    SKLog("Unexpected exception in KIVCheckRewrittenCopy()");
    if (copy) KIVCloseImage(&copy);
    return kKIVException;
  }
}
