// Copying an item with its RAW companion under one new base name and one sequence
// number.
#include "Cache/CCachedImage.h"
#include "Cache/CCachedImageServices.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Metadata/IPTCStationery.h"
#include "Variables/CSequence.h"

// Copies or moves an item and its paired file through FileCopyEx, one call for each. The value of
// which picks the files: 1 leaves the companion out, 2 leaves the primary out if there is a
// companion, and other values take both. One request is filled once and adjusted between the two
// calls, and its sequence points at a local scratch copy. The companion takes its base name from
// the name the primary came back with, so the primary must go first. The real sequence moves on
// only at the end, after success.
bool CCachedImage::ImageCopyWithCompanion(KIVPrefs* prefs, const std::string& destinationFolder,
                                          CSequence* sequence, bool rename, const std::string& renameTemplate,
                                          bool applyStationery, IPTCRec* stationery, int which, bool copyOption1,
                                          bool moveInsteadOfCopy, bool copyOption3, std::string& newName,
                                          std::string& companionNewName, void* observer, bool checkInfo) {
  CCachedImageServices& services = CCachedImageGetServices();
  const bool usesSequence =
      (rename && services.HasSequenceVariable(renameTemplate)) ||
      (applyStationery && (stationery ? IPTCHaveSequenceVar(stationery) : services.StationeryHasSequenceVariable()));
  const bool logging = SKLogIsActiveFor(SKDebug::COPY_MOVE_LOGGING);

  CSequence start;
  if (sequence)
    start = *sequence;
  else
    services.CopyGlobalSequence(&start);
  start.used = false;
  // FileCopyEx is handed this scratch copy, so the caller's sequence stays as it was during the
  // copying. start keeps the number that both files begin from.
  CSequence working = start;

  CCachedImageCopyRequest request;
  request.destinationFolder = destinationFolder;
  request.sequence = &working;
  request.renameTemplate = renameTemplate;
  request.applyStationery = applyStationery;
  request.stationery = stationery;
  request.option1 = copyOption1;
  request.moveInsteadOfCopy = moveInsteadOfCopy;
  request.option3 = copyOption3;
  request.observer = observer;

  bool result = true;
  bool primaryCopied = false;
  if (!(which == 2 && m_companion)) {
    request.companionExtensions.clear();
    if (m_companion) request.companionExtensions.push_back(PathUtils::GetExtension(m_companion->m_fileName));
    SKImageInfoPtr rec;
    GetImageInfoPtr(prefs, rec, checkInfo);
    request.sourcePath = GetFilePath();
    request.sourceRecord = rec.get();
    request.rename = rename;
    if (logging) SKLog("primary:CCachedImage::ImageCopyWithCompanion() calling CopyFile::FileCopyEx()");
    std::string name;
    result = services.FileCopyEx(prefs, request, name);
    if (logging)
      SKLog("primary:CCachedImage::ImageCopyWithCompanion() called CopyFile::FileCopyEx() result = %ld",
            static_cast<long>(result ? 1 : 0));
    newName = name;
    // The name is passed back even on failure, but the companion is not tried and the sequence
    // keeps its number.
    if (!result) return false;
    primaryCopied = true;
  }

  // The companion is numbered like the primary.
  working = start;
  if (m_companion && which != 1) {
    SKImageInfoPtr rec;
    m_companion->GetImageInfoPtr(prefs, rec, checkInfo);
    request.sourcePath = m_companion->GetFilePath();
    request.sourceRecord = rec.get();
    request.companionExtensions.clear();
    std::string name;
    if (primaryCopied) {
      // The template is not expanded a second time: if the primary became Trip_007.jpg and the
      // companion is a NEF file, the companion is asked for as Trip_007.NEF, with rename off.
      name = PathUtils::RemoveExtension(newName) + "." + PathUtils::GetExtension(m_companion->m_fileName);
      request.rename = false;
      if (logging) SKLog("companion:primary:CCachedImage::ImageCopyWithCompanion() calling CopyFile::FileCopyEx()");
      result = services.FileCopyEx(prefs, request, name);
      if (logging)
        SKLog("companion:primary:CCachedImage::ImageCopyWithCompanion() called CopyFile::FileCopyEx() result = %ld",
              static_cast<long>(result ? 1 : 0));
    } else {
      // With no primary copied there is no name to borrow, so the template applies to the
      // companion itself.
      request.rename = rename;
      if (logging) SKLog("companion:CCachedImage::ImageCopyWithCompanion() calling CopyFile::FileCopyEx()");
      result = services.FileCopyEx(prefs, request, name);
      if (logging)
        SKLog("companion:CCachedImage::ImageCopyWithCompanion() called CopyFile::FileCopyEx() result = %ld",
              static_cast<long>(result ? 1 : 0));
    }
    companionNewName = name;
  }

  // The step is one for each call, not one for each file: a pair that starts at 7 uses 7 twice and
  // leaves 8. Without a sequence variable in the template or stationery, the number is not used
  // up.
  if (result && usesSequence) {
    if (sequence) {
      sequence->prefix = start.prefix;
      sequence->number = start.number + 1;
      sequence->width = start.width;
      sequence->folderPath = start.folderPath;
      sequence->page = start.page;
      sequence->pageCount = start.pageCount;
      sequence->index = start.index;
      sequence->total = start.total;
      sequence->used = false;
    } else {
      services.SetGlobalSequence(start.prefix, start.number + 1, start.width);
    }
  }
  return result;
}
