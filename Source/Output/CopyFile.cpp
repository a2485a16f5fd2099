#include "Output/CopyFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

#include "Cache/CCachedImageServices.h"
#include "Document/FolderRescan.h"
#include "Foundation/AppFolders.h"
#include "Foundation/DirCache.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/DurableBatch.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "KIV/KIV.h"
#include "KIV/KIVCaptureDates.h"
#include "KIV/Formats/KIVFileCopy.h"
#include "KIV/KIVFileOps.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "KIV/Formats/KIVSaveAndExtract.h"
#include "KIV/KIVStatusText.h"
#include "KIV/KIVThumbnails.h"
#include "KIV/Formats/KIVProxy.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCLabels.h"
#include "Metadata/IPTCRec.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/SKSortCache.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"

namespace {

constexpr char kTempPrefix[] = ".tmp_";
constexpr int kRenameAttempts = 8;

bool Logging() { return SKLogIsActiveFor(SKDebug::COPY_MOVE_LOGGING); }

struct RecordHolder {
  IPTCRec* rec = nullptr;
  ~RecordHolder() {
    if (rec) IPTCDisposeRecord(&rec);
  }
};

std::string TemporaryName(const std::string& wanted) {
  const std::string extension = PathUtils::GetExtension(wanted);
  const bool keep = !extension.empty() && extension.size() <= 9;
  char text[64];
  // Named by its process, so the next run knows a dead copy's leftover from a live one.
  std::snprintf(text, sizeof text, "%s%08lx%08lx.%s", kTempPrefix,
                static_cast<unsigned long>(::getpid()) & 0xffffffffUL,
                static_cast<unsigned long>(NextSequenceNumber()) & 0xffffffffUL, keep ? extension.c_str() : "tmp");
  return text;
}

// One file of a copy: where it came from and its work path in the destination.
struct FamilyMember {
  std::string source;
  std::string work;
  std::string suffix;  // what follows the work name's base ("" for the image itself)
};

// The files of one copy under their work names: the image's, and the attached files
// named after it (after its base or its whole name).
std::vector<FamilyMember> Family(const CopyFile::Request& request, const std::string& folder,
                                 const std::string& workName) {
  std::vector<FamilyMember> family;
  const std::string workBase = PathUtils::RemoveExtension(workName);
  family.push_back({request.sourcePath, PathUtils::AppendPathComponent(folder, workName), ""});
  const std::string sourceName = PathUtils::GetLastPathComponent(request.sourcePath);
  const std::string sourceFolder = PathUtils::GetParentPath(request.sourcePath);
  std::vector<std::string> attached;
  if (request.info) {
    attached = request.info->attachedNames;
  } else {
    std::vector<std::string> paths;
    KIVGetAttachedFilesListForPath(request.sourcePath.c_str(), GetDirCache(), paths);
    for (const std::string& path : paths) attached.push_back(PathUtils::GetLastPathComponent(path));
  }
  for (const std::string& name : attached) {
    for (bool fullName : {false, true}) {
      std::string workAttached;
      if (!GetNewAttachedName(fullName, name, sourceName, workName, workAttached) || workAttached == workName)
        continue;
      const std::string path = PathUtils::AppendPathComponent(folder, workAttached);
      if (std::any_of(family.begin(), family.end(), [&](const FamilyMember& m) { return m.work == path; })) continue;
      if (workAttached.compare(0, workBase.size(), workBase) != 0) continue;
      family.push_back({PathUtils::AppendPathComponent(sourceFolder, name), path, workAttached.substr(workBase.size())});
    }
  }
  return family;
}

// The files the metadata write made beside the work copy (a new sidecar): they go
// with it to its final name, or away with it.
void AddMadeFiles(std::vector<FamilyMember>& family, const std::string& folder, const std::string& workName) {
  const std::string prefix = PathUtils::RemoveExtension(workName) + ".";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    const std::string file = entry->d_name;
    if (file == workName || file.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = PathUtils::AppendPathComponent(folder, file);
    if (std::any_of(family.begin(), family.end(), [&](const FamilyMember& m) { return m.work == path; })) continue;
    family.push_back({"", path, file.substr(prefix.size() - 1)});
  }
  ::closedir(dir);
}

// After a failed copy: a moved file goes back where it was, a copy is deleted.
void Restore(const std::vector<FamilyMember>& family, bool move) {
  for (const FamilyMember& member : family) {
    if (!DiskUtils::PathExists(member.work)) continue;
    if (move && !member.source.empty() && !DiskUtils::PathExists(member.source)) {
      if (DiskUtils::MoveFile(member.work, member.source))
        SKLog("CopyFile: moved '%s' back to '%s'", member.work.c_str(), member.source.c_str());
      else
        SKLog("CopyFile: ERROR could not move '%s' back to '%s'", member.work.c_str(), member.source.c_str());
    } else {
      ::unlink(member.work.c_str());
      SKLog("CopyFile: removed the unfinished copy '%s'", member.work.c_str());
    }
  }
}

// Moves the work files to their final names (the image first, then the attached
// files after its new base); on a failure every rename done is undone.
bool RenameFamily(CopyFileServices& services, const std::vector<FamilyMember>& family, const std::string& folder,
                  std::string& finalName, const std::vector<std::string>& companionExtensions, bool final,
                  bool overwrite, const std::string& wanted, const std::string& sourceName) {
  std::vector<std::string> extensions = companionExtensions;
  for (size_t i = 1; i < family.size(); ++i)
    if (family[i].suffix.size() > 1 && family[i].suffix.find('.', 1) == std::string::npos)
      extensions.push_back(family[i].suffix.substr(1));
  auto choose = [&](std::string& name) {
    name = wanted;
    if (overwrite) return true;
    if (CopyFile::MakeUniqueName(folder, name, {}, extensions, final)) return true;
    if (wanted == sourceName) return false;
    name = PathUtils::RemoveExtension(wanted) + "-" + sourceName;
    return CopyFile::MakeUniqueName(folder, name, {}, extensions, final);
  };
  std::string name;
  int status = EEXIST;
  for (int attempt = 0; attempt < kRenameAttempts && status == EEXIST; ++attempt) {
    if (!choose(name)) break;
    if (Logging()) SKLog("CopyFile::CopyKIVAsTempWithSynchronizedRename() unique name '%s'", name.c_str());
    status = services.RenameWorkFile(family[0].work, PathUtils::AppendPathComponent(folder, name), overwrite);
  }
  if (status != 0) {
    SKLog("CopyFile::CopyKIVAsTempWithSynchronizedRename() failed to rename '%s' to '%s'", family[0].work.c_str(),
          name.c_str());
    return false;
  }
  std::vector<std::pair<std::string, std::string>> done{{family[0].work, PathUtils::AppendPathComponent(folder, name)}};
  const std::string base = PathUtils::RemoveExtension(name);
  for (size_t i = 1; i < family.size(); ++i) {
    if (!DiskUtils::PathExists(family[i].work)) continue;
    const std::string to = PathUtils::AppendPathComponent(folder, base + family[i].suffix);
    if (services.RenameWorkFile(family[i].work, to, overwrite) != 0) {
      SKLog("CopyFile::CopyKIVAsTempWithSynchronizedRename() failed to rename '%s' to '%s'",
            family[i].work.c_str(), to.c_str());
      for (auto it = done.rbegin(); it != done.rend(); ++it) {
        DurableBatch* batch = DurableBatch::Current();
        if (!batch || !batch->Unqueue(it->second)) ::rename(it->second.c_str(), it->first.c_str());
      }
      return false;
    }
    done.emplace_back(family[i].work, to);
  }
  finalName = name;
  if (Logging()) SKLog("CopyFile::CopyKIVAsTempWithSynchronizedRename() file renamed to '%s'", name.c_str());
  return true;
}

bool IsImageRoute(KIVImageInfoRec* info) {
  bool notProxy = false;
  return info && KIVIsNotProxy(info, &notProxy) == 0 && notProxy;
}

std::mutex& ActiveMutex() {
  static std::mutex mutex;
  return mutex;
}
std::set<std::string>& ActiveWork() {
  static std::set<std::string> paths;
  return paths;
}

// Marks a work file as in use while a copy writes it (leftover clean-ups skip it).
struct ActiveWorkFile {
  std::string base;
  explicit ActiveWorkFile(const std::string& path) : base(PathUtils::RemoveExtension(path)) {
    std::lock_guard<std::mutex> lock(ActiveMutex());
    ActiveWork().insert(base);
  }
  ~ActiveWorkFile() {
    std::lock_guard<std::mutex> lock(ActiveMutex());
    ActiveWork().erase(base);
  }
};

// The new file's sort data goes to the sort cache at once, so its folder sorts
// without reading the copy again. `iptc` is the record written into the copy, if any.
// What the sort data takes from the record, read at once; the file's own facts are
// read when it has its final name (a batch renames it later).
std::function<void()> SortInfoRecorder(const KIVImageInfoRec* info, const IPTCRec* iptc, const std::string& path) {
  if (!info) return [] {};
  int16_t colorClass = info->colorClass, rating = info->rating, tag = info->tag ? 1 : 0;
  if (iptc) IPTCGetColorClassRatingTag(iptc, &colorClass, &rating, &tag);
  int64_t capture = 0;
  VTDateTime captured = info->captureDate;
  if (!captured.ToTime(capture)) capture = 0;
  const auto fraction = info->captureDate.fraction;
  const uint32_t typeCode = info->typeCode;
  return [=] {
    // The copy's time and size only: its access bits would cost questions to the disk.
    int64_t modified = 0, size = 0;
    if (!DiskUtils::GetFileSizesAndDates(path, nullptr, &modified, &size, nullptr)) {
      SKLog("CopyFile::CopyKIVAsTempWithSynchronizedRename() failed to GetFileInfo for '%s'", path.c_str());
      return;
    }
    time_t sidecarTime = 0;
    uint64_t sidecarSize = 0;
    bool raw = false;
    if (KIVIsRawType(typeCode, &raw) == 0 && raw &&
        !KIVGetXMPFileInfo(path.c_str(), &sidecarTime, &sidecarSize, typeCode, nullptr)) {
      sidecarTime = 0;
      sidecarSize = 0;
    }
    // Queued, not waited for: a reader's request queues behind it, and the copies
    // need not wait while the sort cache commits to its disk.
    SKSortCache::StoreSortInfoFor(path, SKSortCacheInfo(colorClass, rating, tag, fraction, capture,
                                                        modified, static_cast<uint64_t>(size),
                                                        static_cast<int64_t>(sidecarTime), sidecarSize));
  };
}

void RecordSortInfo(const KIVImageInfoRec* info, const IPTCRec* iptc, const std::string& path) {
  SortInfoRecorder(info, iptc, path)();
}

// Writes the copy under a hidden work name, checks it, writes the metadata, then
// gives it its final name under the rescan lock. On any failure nothing is left:
// a copy is deleted, a moved file goes back.
// Why the thread's copy failed, for the caller's message.
thread_local std::string tFailure;
// What this thread's copies could not do that was asked, in words, until taken.
thread_local std::vector<std::string> tNotes;
// Kept short for callers that never take them.
void AddNote(const std::string& text) {
  if (tNotes.size() >= 256) tNotes.erase(tNotes.begin());
  tNotes.push_back(text);
}

// The template's variables that gave nothing for a file whose kind cannot be read
// (its metadata cannot be known), each once, as typed.
std::vector<std::string> EmptyVariables(KIVPrefs* prefs, CSequence* sequence, KIVImageInfoRec* info, IPTCRec* record,
                                        const std::string& text) {
  std::vector<std::string> empty;
  size_t offset = 0, length = 0;
  std::string code, modifier;
  while (FindNextVariable(offset, text, length, code, modifier)) {
    std::string token = text.substr(offset - length, length);
    std::string value = token;
    CSequence probe = sequence ? *sequence : CSequence();
    ::ExpandVariablesForImage(prefs, &probe, info, record, false, false, false, false, nullptr, true, value);
    if (value.empty() && std::find(empty.begin(), empty.end(), token) == empty.end()) empty.push_back(token);
  }
  return empty;
}

std::string Listed(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i)
    out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return out;
}

const std::string kPadNotWritten = "the Stationery Pad's fields could not be written into the copy: ";

bool CopyThroughWork(CopyFileServices& services, KIVPrefs* prefs, const CopyFile::Request& request,
                     const std::string& folder, const std::string& wanted, bool final, IPTCRec* iptc,
                     std::string& name) {
  const std::string workName = TemporaryName(wanted);
  const std::string work = PathUtils::AppendPathComponent(folder, workName);
  ActiveWorkFile active(work);
  if (Logging()) SKLog("CopyFile::CopyKIVAsTempWithSynchronizedRename() calling KIVCopyFile()");
  bool sameBytes = true;
  bool ok = services.WriteWorkCopy(prefs, request, work, sameBytes);
  if (Logging())
    SKLog("CopyFile::CopyKIVAsTempWithSynchronizedRename() called KIVCopyFile(), result = %ld", static_cast<long>(ok));
  std::vector<FamilyMember> family = Family(request, folder, workName);
  if (ok && !request.move) ok = services.CheckWorkCopy(prefs, request, work, sameBytes);
  if (ok && iptc) {
    const int status = DoSaveIPTC(nullptr, prefs, work.c_str(), iptc, true, true);
    ok = status == 0;
    if (!ok) tFailure = kPadNotWritten + KIVStatusText(status);
    AddMadeFiles(family, folder, workName);
  }
  if (!ok) {
    Restore(family, request.move);
    return false;
  }
  family.erase(std::remove_if(family.begin() + 1, family.end(),
                              [](const FamilyMember& m) { return !DiskUtils::PathExists(m.work); }),
               family.end());
  std::lock_guard<std::recursive_mutex> hold(GetRescanLock());
  if (Logging()) SKLog("CopyFile::CopyKIVAsTempWithSynchronizedRename() got rescan lock");
  std::string finalName;
  if (!RenameFamily(services, family, folder, finalName, request.companionExtensions, final,
                    request.overwrite && IsImageRoute(request.info), wanted,
                    PathUtils::GetLastPathComponent(request.sourcePath))) {
    Restore(family, request.move);
    return false;
  }
  name = finalName;
  const std::string path = PathUtils::AppendPathComponent(folder, finalName);
  DurableBatch* batch = DurableBatch::Current();
  if (batch && batch->IsQueued(path))
    batch->AfterRename(SortInfoRecorder(request.info, iptc, path));
  else
    RecordSortInfo(request.info, iptc, path);
  return true;
}

// The image route: name, temporary copy with its attached files, locked rename.
bool DoImageCopy(CopyFileServices& services, KIVPrefs* prefs, const CopyFile::Request& request,
                 const std::string& folder, std::string& name) {
  KIVImageInfoRec* info = request.info;
  if (!info) return false;
  // The metadata is read only when the stationery or a template needs it.
  const bool needRecord = request.applyStationery || (request.rename && name.empty());
  bool haveIPTC = false, canWrite = false;
  if (needRecord) KIVHaveIPTC(prefs, info, false, &haveIPTC);
  if (request.applyStationery) KIVCanUpdateIPTC(prefs, info, &canWrite);
  bool writeIPTC = canWrite && request.applyStationery;
  if (request.applyStationery && !canWrite)
    AddNote(request.sourcePath +
            " got no Stationery Pad: the program cannot write metadata into this kind of file; it was copied as it is.");
  RecordHolder record;
  if (needRecord) {
    record.rec = IPTCNewRecord();
    if (!record.rec) {
      writeIPTC = false;
    } else if (haveIPTC || request.applyStationery) {
      // Read as the writer reads the file before it: the EXIF texts that stand in
      // for missing IPTC are then no edit, and the copy keeps them.
      KIVLoadIPTCForImage(prefs, info, record.rec, false);
    } else {
      // The file's creation time is no date of the photo.
      if (KIVCaptureDateIsStated(info))
        IPTCSetDateCreated(record.rec, info->captureDate);
      else
        IPTCClearDateCreated(record.rec);
    }
  }
  if (record.rec && request.applyStationery) {
    RecordHolder loaded;
    IPTCRec* pad = request.stationery;
    if (!pad) {
      loaded.rec = IPTCNewRecord();
      if (loaded.rec && IPTC_XMP_Utils::LoadStationeryPad(prefs, loaded.rec)) pad = loaded.rec;
    }
    if (pad) ApplyIPTCStationeryPad(prefs, pad, record.rec, info, request.sequence, 2, 1, 1);
  }
  const bool given = !name.empty();
  std::string wanted = given ? name : PathUtils::GetLastPathComponent(request.sourcePath);
  if (!given && request.rename) {
    wanted = request.renameTemplate;
    ::ExpandVariablesForImage(prefs, request.sequence, info, record.rec, false, false, false, false, nullptr, true,
                              wanted);
    KIVAddExtensionVTString(wanted, request.sourcePath.c_str(), info->typeCode,
                            GetFileHandlingSettings().useUppercaseExtensions);
  }
  const bool final = given || !request.rename;
  if (wanted.size() > CopyFile::MaxNameBytes(folder)) {
    SKLog("CopyFile::DoImageCopy(): ERROR filename '%s' is too long", wanted.c_str());
    return false;
  }
  PathUtils::MakeLegalHFSFileName(wanted, '-');
  if (wanted.empty() || PathUtils::RemoveExtension(wanted).empty()) return false;
  services.BeforeCopy(request.sourcePath, PathUtils::AppendPathComponent(folder, wanted));
  name.clear();

  if (CopyThroughWork(services, prefs, request, folder, wanted, final, writeIPTC ? record.rec : nullptr, name))
    return true;
  // A photo the pad could not be written into (a damaged file the reader still takes)
  // is copied as it is and named, rather than left behind on the card.
  if (!writeIPTC || request.move || tFailure.rfind(kPadNotWritten, 0) != 0) return false;
  AddNote(request.sourcePath + " got no Stationery Pad: its fields could not be written into it (" +
          tFailure.substr(kPadNotWritten.size()) + "); it was copied as it is.");
  tFailure.clear();
  name.clear();
  return CopyThroughWork(services, prefs, request, folder, wanted, final, nullptr, name);
}

// The plain route: the file itself under a unique name, never replacing one.
bool DoPlainCopy(CopyFileServices& services, KIVPrefs* prefs, const CopyFile::Request& request,
                 const std::string& folder, std::string& name) {
  bool final = !name.empty();
  std::string wanted = final ? name : PathUtils::GetLastPathComponent(request.sourcePath);
  // A photo the image library only lists (a proxy record: a sound) or cannot read is
  // renamed too, by what the template can know of it (its name, path, file date, the
  // pad and the job's numbers), and keeps its own extension; the variables that need
  // its metadata give nothing, and the notes say which. Another file keeps its name.
  const bool photo = request.info || CopyFile::IsPhotoFile(request.sourcePath);
  if (request.applyStationery && photo)
    AddNote(request.sourcePath + " got no Stationery Pad: the program cannot read this kind of file; it was copied as it is.");
  if (!final && request.rename && photo) {
    KIVImageInfoRec own;
    KIVImageInfoRec* info = request.info;
    if (!info) {
      // What can be known of it: its path and its file's date (a camera's card dates
      // its files when it shoots them).
      own.SetPath(request.sourcePath);
      int64_t modification = 0;
      if (DiskUtils::GetFileSizesAndDates(request.sourcePath, nullptr, &modification, nullptr, nullptr)) {
        own.captureDate.SetFromTime(static_cast<time_t>(modification));
        own.fileDate.SetFromTime(static_cast<time_t>(modification));
      }
      info = &own;
    }
    // The fields the template may name: none of the file's own, the pad's when it
    // is applied (as a photo's name takes them).
    RecordHolder record;
    record.rec = IPTCNewRecord();
    if (record.rec) {
      IPTCClearDateCreated(record.rec);
      if (request.applyStationery) {
        RecordHolder loaded;
        IPTCRec* pad = request.stationery;
        if (!pad) {
          loaded.rec = IPTCNewRecord();
          if (loaded.rec && IPTC_XMP_Utils::LoadStationeryPad(prefs, loaded.rec)) pad = loaded.rec;
        }
        if (pad) {
          CSequence probe = request.sequence ? *request.sequence : CSequence();
          ApplyIPTCStationeryPad(prefs, pad, record.rec, info, &probe, 0, 1, 1);
        }
      }
    }
    std::string made = request.renameTemplate;
    const std::vector<std::string> empty = EmptyVariables(prefs, request.sequence, info, record.rec, made);
    ::ExpandVariablesForImage(prefs, request.sequence, info, record.rec, false, false, false, false, nullptr, true,
                              made);
    if (!empty.empty())
      AddNote(request.sourcePath + ": the program cannot read this kind of file, so " + Listed(empty) +
              " of the rename template gave nothing for its new name.");
    const std::string extension = PathUtils::GetExtension(request.sourcePath);
    if (!extension.empty()) {
      std::string dotted = "." + extension;
      if (GetFileHandlingSettings().useUppercaseExtensions)
        std::transform(dotted.begin(), dotted.end(), dotted.begin(), [](unsigned char c) { return char(std::toupper(c)); });
      made += dotted;
    }
    PathUtils::MakeLegalHFSFileName(made, '-');
    if (made.size() > CopyFile::MaxNameBytes(folder) || PathUtils::RemoveExtension(made).empty()) {
      SKLog("CopyFile::DoPlainCopy(): ERROR the template gives '%s' no usable name", request.sourcePath.c_str());
      return false;
    }
    wanted = made;
    final = false;
  }
  if (!request.move) {
    std::string unique = wanted;
    if (!CopyFile::GetUniqueNameEx(folder, unique, request.companionExtensions, final)) return false;
    services.BeforeCopy(request.sourcePath, PathUtils::AppendPathComponent(folder, unique));
    name.clear();
    return CopyThroughWork(services, prefs, request, folder, unique, true, nullptr, name);
  }
  for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
    std::string unique = wanted;
    if (!CopyFile::GetUniqueNameEx(folder, unique, request.companionExtensions, final)) return false;
    if (Logging()) SKLog("CopyFile::DoFileCopy() no iip or is proxy, got unique name: '%s'", unique.c_str());
    const std::string target = PathUtils::AppendPathComponent(folder, unique);
    services.BeforeCopy(request.sourcePath, target);
    const bool moved = DiskUtils::MoveFile(request.sourcePath, target);
    if (Logging()) SKLog("CopyFile::DoFileCopy() called DiskUtils::MoveFile(), result = %ld", static_cast<long>(moved));
    if (moved) {
      name = unique;
      return true;
    }
    if (!DiskUtils::PathExists(target)) return false;  // else taken meanwhile: the next name
  }
  return false;
}

bool DoFileCopy(CopyFileServices& services, KIVPrefs* prefs, const CopyFile::Request& request,
                const std::string& folder, std::string& name) {
  if (IsImageRoute(request.info)) {
    if (Logging()) SKLog("CopyFile::DoFileCopy() calling DoImageCopy");
    const bool result = DoImageCopy(services, prefs, request, folder, name);
    if (Logging()) SKLog("CopyFile::DoFileCopy() called DoImageCopy, result = %ld", static_cast<long>(result));
    return result;
  }
  if (Logging()) SKLog("CopyFile::DoFileCopy() no iip");
  return DoPlainCopy(services, prefs, request, folder, name);
}

// A folder of its own for one drop-box copy; removed again by the destructor.
struct WorkFolder {
  std::string path;
  WorkFolder() {
    const std::string parent = CopyFile::GetWorkFolderPath();
    if (!DiskUtils::CreateDirectoryPath(PathUtils::AddTrailingSlash(parent))) return;
    std::string pattern = PathUtils::AppendPathComponent(parent, "copy-XXXXXX");
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~WorkFolder() {
    if (!path.empty()) DiskUtils::DeleteDirectory(path);
  }
};

// Delivers the files of the work folder into the drop box. The box cannot be
// listed, so names are probed one by one, and a taken name is never replaced.
bool DeliverWorkFolderFiles(CopyFileServices& services, const std::string& work, const std::string& dropBox,
                            std::string& name) {
  std::vector<std::string> others;
  if (DIR* dir = ::opendir(work.c_str())) {
    while (dirent* entry = ::readdir(dir)) {
      const std::string file = entry->d_name;
      if (file != "." && file != ".." && file != name) others.push_back(file);
    }
    ::closedir(dir);
  }
  const std::string base = PathUtils::RemoveExtension(name);
  std::vector<std::string> extensions;
  for (const std::string& other : others)
    if (other.compare(0, base.size() + 1, base + ".") == 0) extensions.push_back(other.substr(base.size() + 1));
  auto deliver = [&](const std::string& from, const std::string& to) {
    const std::string temp = PathUtils::AppendPathComponent(dropBox, TemporaryName(to));
    if (!DiskUtils::FileCopyWithAttrs(PathUtils::AppendPathComponent(work, from), temp)) {
      ::unlink(temp.c_str());
      return EIO;
    }
    const int status = services.RenameWorkFile(temp, PathUtils::AppendPathComponent(dropBox, to), false);
    if (status != 0) ::unlink(temp.c_str());
    return status;
  };
  std::string unique;
  int status = EEXIST;
  for (int attempt = 0; attempt < kRenameAttempts && status == EEXIST; ++attempt) {
    unique = name;
    if (!CopyFile::MakeUniqueName(dropBox, unique, {}, extensions, true)) return false;
    status = deliver(name, unique);
  }
  if (status != 0) return false;
  bool ok = true;
  const std::string newBase = PathUtils::RemoveExtension(unique);
  for (const std::string& other : others) {
    const std::string to =
        other.compare(0, base.size(), base) == 0 ? newBase + other.substr(base.size()) : other;
    if (deliver(other, to) != 0) ok = false;
  }
  name = unique;
  return ok;
}

CopyFile::PreCopyCallback gDefaultCallback;
thread_local CopyFile::PreCopyCallback* tCallback = nullptr;

}  // namespace

namespace CopyFile {

PreCopyCallback* DefaultPreCopyCallback() { return &gDefaultCallback; }

void RemoveLeftoverTemporaryFiles(const std::string& folder) {
  // Those of runs that died, and this process's own that no copy writes now.
  FILERemoveLeftoverWorkFiles(folder);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (dirent* entry = ::readdir(dir))
    if (FILEWorkFileProcess(entry->d_name) == static_cast<long>(::getpid()))
      stale.push_back(PathUtils::AppendPathComponent(folder, entry->d_name));
  ::closedir(dir);
  std::lock_guard<std::mutex> lock(ActiveMutex());
  for (const std::string& path : stale) {
    bool active = false;
    for (const std::string& base : ActiveWork()) active = active || path.compare(0, base.size(), base) == 0;
    if (!active) ::unlink(path.c_str());
  }
}

bool IsPhotoFile(const std::string& path) {
  bool known = false;
  return (KIVIsKnownExtension(path.c_str(), &known) == 0 && known) || !KIVProxyUnlistedTypeName(path).empty() ||
         !KIVProxyDamagedType(path).empty();
}

bool IsTemporaryName(const std::string& name) { return name.compare(0, sizeof kTempPrefix - 1, kTempPrefix) == 0; }

std::string GetWorkFolderPath() {
  return PathUtils::AppendPathComponent(PathUtils::AppendPathComponent(GetDiskCacheFolder(), "cache"), "copytmp");
}

size_t MaxNameBytes(const std::string& folder) { return CCachedImageServices::MaxNameBytes(folder); }

bool MakeUniqueName(const std::string& folder, std::string& name, const std::vector<std::string>& reserved,
                    const std::vector<std::string>& companionExtensions, bool final, int style) {
  return CCachedImageServices::MakeUniqueName(folder, name, companionExtensions, final, style, reserved);
}

bool MakeUniqueName(const std::string& folder, std::string& name, const std::vector<std::string>& reserved,
                    const std::vector<std::string>& companionExtensions, bool final) {
  return MakeUniqueName(folder, name, reserved, companionExtensions, final,
                        GetFileHandlingSettings().renameResolutionStyle);
}

bool GetUniqueName(const std::string& folder, std::string& name) { return MakeUniqueName(folder, name, {}, {}, false); }

bool GetUniqueNameEx(const std::string& folder, std::string& name, const std::vector<std::string>& companionExtensions,
                     bool final) {
  return MakeUniqueName(folder, name, {}, companionExtensions, final);
}

bool FileCopyEx(KIVPrefs* prefs, const Request& request, std::string& name, PreCopyCallback* callback) {
  CopyFileServices& services = GetCopyFileServices();
  PreCopyCallback* const saved = tCallback;
  tCallback = callback;
  struct Reset {
    PreCopyCallback* saved;
    ~Reset() { tCallback = saved; }
  } reset{saved};
  tFailure.clear();
  if (Logging()) SKLog("CopyFile::FileCopyEx() preparing drop folder");
  // A move deletes its source on the strength of the copy's own flush, and a drop
  // box is delivered from a work folder at once: neither waits for a batch.
  const bool dropBox = DiskUtils::IsDropBoxFolder(request.destinationFolder);
  const bool ownFlush = request.move || dropBox;
  DurableBatch::Deferring unbatched(ownFlush ? nullptr : DurableBatch::Current());
  if (!dropBox) {
    if (Logging()) SKLog("CopyFile::FileCopyEx() calling DoFileCopy");
    const bool result = DoFileCopy(services, prefs, request, request.destinationFolder, name);
    if (Logging()) SKLog("CopyFile::FileCopyEx() called DoFileCopy, result = %ld", static_cast<long>(result));
    return result;
  }
  // A drop box: the copy is made in a work folder of its own, then delivered; a move
  // removes its source only once the delivery is done.
  WorkFolder work;
  if (work.path.empty()) return false;
  Request copy = request;
  copy.move = false;
  copy.overwrite = false;
  std::string workName = name;
  if (!DoFileCopy(services, prefs, copy, work.path, workName)) return false;
  if (!DeliverWorkFolderFiles(services, work.path, request.destinationFolder, workName)) return false;
  name = workName;
  if (request.move) {
    std::vector<std::string> attached;
    KIVGetAttachedFilesListForPath(request.sourcePath.c_str(), GetDirCache(), attached);
    DiskUtils::DeleteFile(request.sourcePath);
    for (const std::string& path : attached) DiskUtils::DeleteFile(path);
  }
  return true;
}

std::string LastFailure() { return tFailure; }

std::vector<std::string> TakeNotes() {
  std::vector<std::string> notes;
  notes.swap(tNotes);
  return notes;
}

bool ImageCopyEx(KIVPrefs* prefs, const Request& request, std::string& name) {
  if (!request.info) return false;
  return FileCopyEx(prefs, request, name, DefaultPreCopyCallback());
}

}  // namespace CopyFile

bool CopyFileServices::FileCopyEx(KIVPrefs* prefs, const CCachedImageCopyRequest& request, std::string& newName) {
  CopyFile::Request copy;
  copy.sourcePath = request.sourcePath;
  copy.destinationFolder = request.destinationFolder;
  copy.info = request.sourceRecord;
  copy.sequence = request.sequence;
  copy.renameTemplate = request.renameTemplate;
  copy.rename = request.rename;
  copy.applyStationery = request.applyStationery;
  copy.stationery = request.stationery;
  copy.copyWavFiles = request.option1;
  copy.move = request.moveInsteadOfCopy;
  copy.overwrite = request.option3;
  copy.companionExtensions = request.companionExtensions;
  return CopyFile::FileCopyEx(prefs, copy, newName, static_cast<CopyFile::PreCopyCallback*>(request.observer));
}

std::string CopyFileServices::LastCopyFailure() { return CopyFile::LastFailure(); }

bool CopyFileServices::GetUniqueName(const std::string& folder, std::string& name) {
  return CopyFile::GetUniqueName(folder, name);
}

void CopyFileServices::CopyGlobalSequence(CSequence* target) { CSequence::CopyGlobalSequence(target, 0); }

void CopyFileServices::SetGlobalSequence(const std::string& prefix, uint32_t number, uint16_t width) {
  CSequence::SetSequence(nullptr, prefix, number, width);
}

bool CopyFileServices::StationeryHasSequenceVariable() { return CSequence::StationeryHasSequenceVariable(); }

bool CopyFileServices::WriteWorkCopy(KIVPrefs* prefs, const CopyFile::Request& request, const std::string& work,
                                     bool& sameBytes) {
  sameBytes = true;
  if (IsImageRoute(request.info))
    return KIVCopyFile(prefs, request.info, work.c_str(), false, nullptr, request.copyWavFiles, request.move,
                       &sameBytes) == 0;
  return DiskUtils::FileCopyWithAttrs(request.sourcePath, work);
}

bool CopyFileServices::CheckWorkCopy(KIVPrefs* prefs, const CopyFile::Request& request, const std::string& work,
                                     bool sameBytes) {
  struct stat a {}, b {};
  if (::stat(request.sourcePath.c_str(), &a) == 0 && ::stat(work.c_str(), &b) == 0 && a.st_size == b.st_size)
    return true;
  return !sameBytes && request.info && KIVCheckRewrittenCopy(prefs, request.info, work.c_str()) == kKIVOK;
}

int CopyFileServices::RenameWorkFile(const std::string& from, const std::string& to, bool replace) {
  // In a batch the name is taken once the copy is on the disk.
  if (DurableBatch* batch = DurableBatch::Current()) return batch->QueueRename(from, to, replace);
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  return DurableRenameNoReplace(from, to);
}

void CopyFileServices::BeforeCopy(const std::string& source, const std::string& destination) {
  if (tCallback) tCallback->BeforeCopy(source, destination);
}

int CopyFileServices::CanExtractPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* out) {
  return KIVCanExtractPreview(prefs, rec, out);
}

int CopyFileServices::ExtractPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, const std::string& targetPath,
                                     bool copyIPTCAndXMP, bool embedICC, bool preserveImagePrefs, bool preserveEXIF) {
  return KIVExtractPreview(prefs, rec, targetPath.c_str(), copyIPTCAndXMP, embedICC, preserveImagePrefs,
                           preserveEXIF);
}

CopyFileServices& GetCopyFileServices() {
  static CopyFileServices fallback;
  auto* installed = dynamic_cast<CopyFileServices*>(&CCachedImageGetServices());
  return installed ? *installed : fallback;
}
