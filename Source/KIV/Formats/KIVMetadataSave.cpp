#include "KIV/Formats/KIVMetadataSave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Foundation/DirCache.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/Formats/KIVImagePrefsSave.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/KIVInternal.h"
#include "KIV/KIVLoadGate.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/IPTCLabels.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/XMPRead.h"
#include "Metadata/XMPWrite.h"

using namespace kiv_internal;

namespace {

constexpr uint16_t kSourceFileXMP = 2;
constexpr uint16_t kSourceSidecar = 3;

KIVPrefs& PrefsOrGlobal(KIVPrefs* prefs) { return prefs ? *prefs : KIVPrefs::GetGlobalKIVPrefs(); }

// A malloc'ed XMP packet, freed with its holder.
struct Packet {
  uint8_t* data = nullptr;
  uint32_t length = 0;
  Packet() = default;
  ~Packet() { Reset(); }
  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;
  void Reset() {
    std::free(data);
    data = nullptr;
    length = 0;
  }
  bool empty() const { return !data || length == 0; }
  void TakeFrom(Packet& other) {
    Reset();
    data = other.data;
    length = other.length;
    other.data = nullptr;
    other.length = 0;
  }
};

// The read order names `a` before `b`.
bool OrderNamesBefore(const KIVPrefs& prefs, uint16_t a, uint16_t b) {
  for (uint16_t s : prefs.rawReadOrder) {
    if (s == a) return true;
    if (s == b) return false;
  }
  return false;
}

bool PacketParses(const Packet& packet) {
  IPTCRec scratch;
  return IPTC_XMP_Utils::LoadXMPMetadata(reinterpret_cast<const char*>(packet.data), packet.length, nullptr, false,
                                         false, &scratch);
}

// How writing the sidecar went.
enum class SidecarOutcome { kNotWritten, kWritten, kMalformed, kWriteFailed };

// Where the base packet of a sidecar write came from.
enum class BaseFrom { kExistingSidecar, kSidecarGiven, kImageFile };

// Updates `base` (read from the existing sidecar first when it is to come from there
// and the image has one) and writes it to the sidecar. A sidecar that does not parse
// is left as it is: the updater would replace it, and with it every foreign property
// it holds.
template <typename Update>
SidecarOutcome WriteSidecar(KIVImageInfoRec* rec, const std::string& path, Packet& base, BaseFrom from,
                            Update update) {
  if (from == BaseFrom::kExistingSidecar) {
    base.Reset();
    if (rec->hasXMPSidecar) LoadXMPFile(path.c_str(), &base.data, &base.length);
  }
  if (from != BaseFrom::kImageFile && !base.empty() && !PacketParses(base)) {
    SKLog("The XMP sidecar '%s' could not be parsed; it is left unchanged", path.c_str());
    return SidecarOutcome::kMalformed;
  }
  if (!update(base) || base.empty()) return SidecarOutcome::kNotWritten;
  return KIVWriteXMPSidecar(path, base.data, base.length) == kKIVOK ? SidecarOutcome::kWritten
                                                                    : SidecarOutcome::kWriteFailed;
}

// The code a sidecar outcome adds to a save whose file update answered `updateCode`.
int WithSidecarOutcome(int updateCode, SidecarOutcome outcome) {
  if (updateCode != kKIVOK) return updateCode;
  if (outcome == SidecarOutcome::kMalformed) return kKIVBadJPEGData;
  // Also after a good file update: a stale sidecar is read before the file, and the
  // edit would seem lost.
  if (outcome == SidecarOutcome::kWriteFailed) return kKIVFileError;
  return kKIVOK;
}

// The record made for a path-only save, closed with the holder.
struct MadeRecord {
  KIVImageInfoRec* rec = nullptr;
  ~MadeRecord() { KIVCloseImage(&rec); }
};

// One file's version as the file system gives it: a write, a rename over it or
// its creation or removal changes it.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {}, changed = {};
  static FileStamp Of(const std::string& path) {
    FileStamp f;
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) return f;
    f.exists = true;
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.size = st.st_size;
    f.modified = st.st_mtim;
    f.changed = st.st_ctim;
    return f;
  }
  bool operator==(const FileStamp& o) const {
    return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

// Reads the record again from its file and folder.
int ReadRecordAgain(KIVPrefs& P, KIVImageInfoRec* rec) {
  int status = KIVReloadImageInfo(&P, rec, rec->typeCode);
  if (status == kKIVOK) status = KIVGetImageInfo(&P, rec, 1);
  return status;
}

// After the metadata write the record is read again, then the per-image
// preferences are saved with the user's values. That save usually leaves the files
// alone; only when it changed one is the record read a second time, so that it
// ends as the files are either way.
int ReadAgainAndSavePrefs(KIVPrefs& P, KIVImageInfoRec* rec, const std::string& sidecarPath, bool savePrefs) {
  const KIVImagePrefsStash user(rec);
  if (int status = ReadRecordAgain(P, rec)) return status;
  if (!savePrefs) return kKIVOK;
  const KIVImagePrefsStash fromFile(rec);
  const std::string path = rec->GetFullPath();
  const FileStamp fileBefore = FileStamp::Of(path), sidecarBefore = FileStamp::Of(sidecarPath);
  user.Restore(rec);
  KIVSaveImagePrefs(&P, rec, false);
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  // An end-of-file block may be rewritten in place within the time stamps' grain.
  const bool mayHaveWritten = !L || L->hasEOFPrefs;
  if (mayHaveWritten || !(FileStamp::Of(path) == fileBefore) || !(FileStamp::Of(sidecarPath) == sidecarBefore))
    return ReadRecordAgain(P, rec);
  fromFile.Restore(rec);
  if (!fromFile.hasGPS) rec->FreeGPSInfo();
  return kKIVOK;
}

}  // namespace

int KIVWriteXMPSidecar(const std::string& path, const uint8_t* data, uint32_t length) {
  if (path.empty() || (!data && length > 0)) return kKIVBadArgument;
  bool created = false;
  int64_t oldSize = 0;
  if (!VTFileGetSize(path.c_str(), &oldSize)) {
    // An empty file first, so that the one rewrite (which leaves what it replaces
    // whole until its rename) serves new and existing sidecars alike.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      SKLog("Could not create the XMP sidecar '%s', errno: %d", path.c_str(), errno);
      return kKIVFileError;
    }
    if (fd >= 0) {
      close(fd);
      created = true;
    }
    if (!VTFileGetSize(path.c_str(), &oldSize)) oldSize = -1;
  }
  int status = kFILEParamErr;
  if (oldSize >= 0 && static_cast<uint64_t>(oldSize) < kKIVMaxFileSize)
    status = FILEReplaceDataInFile(path.c_str(), 0, static_cast<uint32_t>(oldSize), length, data);
  if (status != kFILENoErr) {
    SKLog("Could not write the XMP sidecar '%s': %s", path.c_str(), KIVStatusText(status).c_str());
    if (created) unlink(path.c_str());
    return kKIVFileError;
  }
  return kKIVOK;
}

int DoSaveIPTC(KIVImageInfoRec* rec, KIVPrefs* prefs, const char* path, IPTCRec* iptc, bool savePrefs,
               bool keepPrefs) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if ((!L && !path) || !iptc) return kKIVBadArgument;
    KIVPrefs& P = PrefsOrGlobal(prefs);
    MadeRecord made;
    if (!L) {
      uint32_t type = kKIVUnknownType;
      if (int status = KIVGetType(&P, path, &type, false, true)) return status;
      if (int status = KIVGetDescription(&P, path, type, &made.rec)) return status;
      if (int status = KIVGetImageInfo(&P, made.rec, 1)) return status;
      rec = made.rec;
    } else {
      if (keepPrefs) {
        const KIVImagePrefsStash stash(rec);
        if (int status = KIVGetImageInfo(&P, rec, 1)) return status;
        stash.Restore(rec);
      }
    }

    // The format modules skip a folder they may not change and answer success; the
    // save must say that nothing was written, and leave the record as the file is.
    if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVFolderNotModifiable;
    if (KIVHasNoImageData(rec)) return kKIVNoImageData;
    const std::string sidecarPath = KIVGetXMPSidecarPath(rec, nullptr);
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    if (!FindModule(rec->typeCode, nullptr, &info, &procs)) return kKIVBadArgument;

    ImageLoadGate::ExclusiveHolder gate;
    ImageLoadGate::LockExclusive(gate, GetImageLoadGate());

    bool canUpdate = false;
    if (info->capabilities & kKIVIPTCInFile) {
      const int status = procs->CanUpdateIPTC ? procs->CanUpdateIPTC(&P, rec, &canUpdate) : kKIVBadArgument;
      if (status != kKIVOK) return status;
    }

    const bool hadSidecar = rec->hasXMPSidecar;
    int updateCode = kKIVOK;
    bool reread = false, writeSidecar = false;
    Packet base;
    BaseFrom from = BaseFrom::kExistingSidecar;
    const int16_t mode = info->metadataMode;
    if (mode == kKIVMetadataSidecarOnly || (mode == kKIVMetadataRawWithSidecar && !canUpdate)) {
      writeSidecar = true;
      // A movie's first sidecar starts from the movie's own packet (which the record
      // was read from), so that what the movie says is kept beside the change; so
      // does a CRW's from its editor's packet.
      bool movie = false;
      if (mode == kKIVMetadataSidecarOnly && !hadSidecar &&
          ((KIVIsMovieType(rec->typeCode, &movie) == kKIVOK && movie) || rec->typeCode == KIVFourCC("CCRW")) &&
          procs->LoadXMPPacket) {
        Packet own;
        if (procs->LoadXMPPacket(&P, rec, &own.data, &own.length, nullptr) == kKIVOK && !own.empty() &&
            IPTC_XMP_Utils::XMPPacketParses(own.data, own.length)) {
          base.TakeFrom(own);
          from = BaseFrom::kImageFile;
        }
      }
    } else if (mode == kKIVMetadataRawWithSidecar) {
      bool rawHasXMP = false;
      KIVBasicTIFFHasXMP(rec, &rawHasXMP);
      Packet sidecarPacket, rawPacket;
      if (hadSidecar && !(rawHasXMP && OrderNamesBefore(P, kSourceFileXMP, kSourceSidecar)))
        LoadXMPFile(sidecarPath.c_str(), &sidecarPacket.data, &sidecarPacket.length);
      if (sidecarPacket.empty() && rawHasXMP) KIVBasicTIFFLoadXMP(rec, &rawPacket.data, &rawPacket.length, nullptr);
      if (!P.rawDontUpdateEmbedded) {
        updateCode = procs->UpdateIPTC
                         ? procs->UpdateIPTC(&P, rec, iptc, sidecarPacket.data, sidecarPacket.length)
                         : kKIVBadArgument;
      }
      if (!sidecarPacket.empty()) {
        base.TakeFrom(sidecarPacket);
        from = BaseFrom::kSidecarGiven;
      } else if (!rawPacket.empty()) {
        base.TakeFrom(rawPacket);
        from = BaseFrom::kImageFile;
      }
      reread = true;
      writeSidecar = P.rawAddXMPSidecar || hadSidecar;
    } else if (mode == kKIVMetadataInFile && canUpdate) {
      bool dngPacketLoaded = false;
      if (rec->typeCode == kKIVDNGType && hadSidecar) {
        bool has = false;
        KIVBasicTIFFHasXMP(rec, &has);
        if (has && KIVBasicTIFFLoadXMP(rec, &base.data, &base.length, nullptr) == kKIVOK && !base.empty()) {
          dngPacketLoaded = true;
          from = BaseFrom::kImageFile;
        }
      }
      // A JPEG's module brings the EXIF texts the user changed in line within its own
      // single write, so a refused save leaves the file as it was.
      updateCode = procs->UpdateIPTC ? procs->UpdateIPTC(&P, rec, iptc, nullptr, 0) : kKIVBadArgument;
      reread = true;
      writeSidecar = dngPacketLoaded || hadSidecar;
    } else if (mode == kKIVMetadataInFile && (info->capabilities & kKIVIPTCInFile) && !hadSidecar) {
      // A file its module may not rewrite (a raw file cut short) and without a
      // sidecar would take nothing: the save says so rather than succeed.
      return kKIVBadFormat;
    } else {
      writeSidecar = hadSidecar;
    }
    if (P.saveIIMOnly) writeSidecar = false;

    SidecarOutcome outcome = SidecarOutcome::kNotWritten;
    if (writeSidecar) {
      // A first sidecar gets the whole record: programs that read a raw's sidecar
      // before its own IIM would otherwise see only the fields just changed.
      outcome = WriteSidecar(rec, sidecarPath, base, from, [&](Packet& p) {
        return p.empty() ? XMPSyncIPTCIntoPacket(&P, &p.data, &p.length, rec, iptc)
                         : XMPUpdateIPTC(&P, &p.data, &p.length, rec, iptc, false, 0, false, false);
      });
    }
    base.Reset();
    gate.Release();

    int16_t colorClass = -1, rating = -1, tag = -1;
    IPTCGetColorClassRatingTag(iptc, &colorClass, &rating, &tag);
    if (colorClass != -1) rec->colorClass = colorClass;
    if (IPTCGetRatingValue(iptc, &rating)) rec->rating = rating;  // a rejection too
    rec->tag = tag > 0;

    const int code = WithSidecarOutcome(updateCode, outcome);
    if (reread && !made.rec) {
      const int status = ReadAgainAndSavePrefs(P, rec, sidecarPath, savePrefs);
      return code != kKIVOK ? code : status;
    }
    if (savePrefs) KIVSaveImagePrefs(&P, rec, false);
    if (made.rec) return code;
    if (outcome == SidecarOutcome::kWritten) {
      // The cached record would answer the next load with the values from before.
      KIVDisposeImageIPTC(rec);
      if (!hadSidecar) KIVCheckForAttachedFiles(rec, GetDirCache());
    }
    return code;
  } catch (...) {
    SKLog("Unexpected exception in DoSaveIPTC()");
    return kKIVException;
  }
}

int KIVCheckXMPBeforeSave(KIVPrefs* prefs, KIVImageInfoRec* rec, std::string* what) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (!L) return kKIVBadArgument;
    KIVPrefs& P = PrefsOrGlobal(prefs);
    {
      const KIVImagePrefsStash stash(rec);
      if (int status = KIVGetImageInfo(&P, rec, 1)) return status;
      stash.Restore(rec);
    }
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    if (!FindModule(rec->typeCode, nullptr, &info, &procs)) return kKIVBadArgument;
    bool canUpdate = false;
    if ((info->capabilities & kKIVIPTCInFile) && procs->CanUpdateIPTC) {
      if (int status = procs->CanUpdateIPTC(&P, rec, &canUpdate)) return status;
    }
    const int16_t mode = info->metadataMode;
    // As DoSaveIPTC chooses: the file's packet is rewritten, or is the base of the
    // sidecar, wherever the module updates the file.
    const bool filePacket =
        canUpdate && (mode == kKIVMetadataInFile || mode == kKIVMetadataRawWithSidecar) && procs->LoadXMPPacket;
    if (filePacket) {
      Packet own;
      // A read that found the packet unparsable marks it unreadable, and the module
      // then gives nothing; the writers take its bytes all the same.
      const bool unreadable = L->xmpUnreadable;
      L->xmpUnreadable = false;
      const int status = procs->LoadXMPPacket(&P, rec, &own.data, &own.length, nullptr);
      L->xmpUnreadable = L->xmpUnreadable || unreadable;
      if (status == kKIVOK && !own.empty() && !IPTC_XMP_Utils::XMPPacketParses(own.data, own.length)) {
        if (what) *what = "its XMP packet";
        return kKIVBadJPEGData;
      }
    }
    if (rec->hasXMPSidecar) {
      const std::string sidecarPath = KIVGetXMPSidecarPath(rec, nullptr);
      Packet sidecar;
      if (LoadXMPFile(sidecarPath.c_str(), &sidecar.data, &sidecar.length) == kKIVOK && !sidecar.empty() &&
          !PacketParses(sidecar)) {
        if (what) {
          const size_t slash = sidecarPath.find_last_of('/');
          *what = "its XMP sidecar " + (slash == std::string::npos ? sidecarPath : sidecarPath.substr(slash + 1));
        }
        return kKIVBadJPEGData;
      }
    }
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVCheckXMPBeforeSave()");
    return kKIVException;
  }
}

int KIVSaveIPTCForImage(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, bool savePrefs, bool keepPrefs) {
  return DoSaveIPTC(rec, prefs, nullptr, iptc, savePrefs, keepPrefs);
}

int KIVUndoSaveIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool updateSidecar) {
  try {
    if (!rec) return kKIVBadArgument;
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    if (!FindModule(rec->typeCode, nullptr, &info, &procs)) return kKIVBadArgument;
    if (info->metadataMode != kKIVMetadataRawWithSidecar) return kKIVOK;
    // Neither the sidecar nor the raw file may change there.
    if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVFolderNotModifiable;
    if (KIVHasNoImageData(rec)) return kKIVNoImageData;
    KIVPrefs& P = PrefsOrGlobal(prefs);
    if (updateSidecar) {
      IPTCRec* fresh = IPTCNewRecord();
      if (fresh && KIVLoadIPTC(&P, rec, fresh, true, nullptr) == kKIVOK &&
          !(P.saveEditsInMetadata == 3 && IPTCIsRecordEmpty(fresh))) {
        const std::string sidecarPath = KIVGetXMPSidecarPath(rec, nullptr);
        ImageLoadGate::ExclusiveHolder gate;
        ImageLoadGate::LockExclusive(gate, GetImageLoadGate());
        Packet base;
        // The backup is to hold the file's values whatever the sidecar had.
        WriteSidecar(rec, sidecarPath, base, BaseFrom::kExistingSidecar, [&](Packet& p) {
          return XMPSyncIPTCIntoPacket(&P, &p.data, &p.length, rec, fresh);
        });
      }
      IPTCDisposeRecord(&fresh);
    }
    if (!procs->UndoSaveIPTC) return kKIVBadArgument;
    ImageLoadGate::ExclusiveHolder gate;
    ImageLoadGate::LockExclusive(gate, GetImageLoadGate());
    return procs->UndoSaveIPTC(&P, rec, !updateSidecar);
  } catch (...) {
    SKLog("Unexpected exception in KIVUndoSaveIPTC()");
    return kKIVException;
  }
}

int KIVSaveXMP(KIVPrefs* prefs, KIVImageInfoRec* rec) {
  try {
    if (!rec) return kKIVBadArgument;
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    if (!FindModule(rec->typeCode, nullptr, &info, &procs)) return kKIVBadArgument;
    KIVPrefs& P = PrefsOrGlobal(prefs);
    if (int status = KIVGetImageInfo(&P, rec, 1)) return status;
    if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVFolderNotModifiable;
    if (KIVHasNoImageData(rec)) return kKIVNoImageData;
    const std::string sidecarPath = KIVGetXMPSidecarPath(rec, nullptr);

    ImageLoadGate::ExclusiveHolder gate;
    ImageLoadGate::LockExclusive(gate, GetImageLoadGate());
    bool canSave = false;
    if (info->capabilities & kKIVXMPInFile) {
      const int status = procs->CanSaveXMP ? procs->CanSaveXMP(&P, rec, &canSave) : kKIVBadArgument;
      if (status != kKIVOK) return status;
    }

    const bool hadSidecar = rec->hasXMPSidecar;
    int updateCode = kKIVOK;
    bool reread = false, writeSidecar = false;
    Packet base;
    BaseFrom from = BaseFrom::kExistingSidecar;
    const int16_t mode = info->metadataMode;
    if (mode == kKIVMetadataSidecarOnly || (mode == kKIVMetadataRawWithSidecar && !canSave)) {
      writeSidecar = true;
    } else if (mode == kKIVMetadataRawWithSidecar) {
      writeSidecar = P.rawAddXMPSidecar || hadSidecar;
      bool rawHasXMP = false;
      KIVBasicTIFFHasXMP(rec, &rawHasXMP);
      Packet sidecarPacket;
      if (hadSidecar && !(rawHasXMP && OrderNamesBefore(P, kSourceFileXMP, kSourceSidecar)))
        LoadXMPFile(sidecarPath.c_str(), &sidecarPacket.data, &sidecarPacket.length);
      if (writeSidecar && rawHasXMP && sidecarPacket.empty()) {
        KIVBasicTIFFLoadXMP(rec, &base.data, &base.length, nullptr);
        if (!base.empty()) from = BaseFrom::kImageFile;
      }
      if (!P.rawDontUpdateEmbedded) {
        updateCode = procs->UpdateXMP ? procs->UpdateXMP(&P, rec, sidecarPacket.data, sidecarPacket.length)
                                      : kKIVBadArgument;
      }
      reread = true;
    } else if (mode == kKIVMetadataInFile && !canSave) {
      writeSidecar = hadSidecar;
    } else if (mode == kKIVMetadataInFile) {
      if (hadSidecar && rec->typeCode == kKIVDNGType) {
        bool has = false;
        KIVBasicTIFFHasXMP(rec, &has);
        if (has) KIVBasicTIFFLoadXMP(rec, &base.data, &base.length, nullptr);
        if (!base.empty()) from = BaseFrom::kImageFile;
      }
      updateCode = procs->UpdateXMP ? procs->UpdateXMP(&P, rec, nullptr, 0) : kKIVBadArgument;
      writeSidecar = hadSidecar;
      reread = true;
    } else {
      return kKIVOK;
    }

    SidecarOutcome outcome = SidecarOutcome::kNotWritten;
    if (writeSidecar) {
      outcome = WriteSidecar(rec, sidecarPath, base, from, [&](Packet& p) {
        return XMPUpdateXMP(&p.data, &p.length, rec, false, false, false);
      });
    }
    base.Reset();
    gate.Release();

    const int code = WithSidecarOutcome(updateCode, outcome);
    if (reread) {
      int status = KIVReloadImageInfo(&P, rec, rec->typeCode);
      if (status == kKIVOK) status = KIVGetImageInfo(&P, rec, 1);
      return code != kKIVOK ? code : status;
    }
    if (outcome == SidecarOutcome::kWritten && !hadSidecar) KIVCheckForAttachedFiles(rec, GetDirCache());
    return code;
  } catch (...) {
    SKLog("Unexpected exception in KIVSaveXMP()");
    return kKIVException;
  }
}

namespace {

// The kind of file the record describes. A deep read that fails (a cache worker's, at
// any moment) forgets the record's type: the kind is then asked of the file again, so
// what it can take is the same before and after such a read.
uint32_t KindOfDescribedFile(KIVPrefs& prefs, KIVImageInfoRec* rec) {
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec);
  uint32_t type = kKIVUnknownType;
  if (local && local->lock.Lock()) {
    type = rec->typeCode;
    local->lock.Unlock();
  } else {
    type = rec->typeCode;  // not a local file's, or the caller holds its lock
  }
  if (type != kKIVUnknownType) return type;
  uint32_t probed = kKIVUnknownType;
  return KIVGetType(&prefs, rec->GetFullPath().c_str(), &probed, true, true) == kKIVOK ? probed : type;
}

}  // namespace

int KIVCanUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* out) {
  try {
    if (!rec || !out) return kKIVBadArgument;
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    const uint32_t type = KindOfDescribedFile(PrefsOrGlobal(prefs), rec);
    if (!FindModule(type, nullptr, &info, &procs)) return kKIVBadArgument;
    if (type == kKIVProxyType) {
      *out = false;
      return kKIVOK;
    }
    // Raw files and movies can always take their metadata in a sidecar.
    if (info->capabilities & (kKIVCameraRaw | kKIVMovie)) {
      *out = true;
      return kKIVOK;
    }
    if (info->capabilities & kKIVIPTCInFile) {
      if (!procs->CanUpdateIPTC) return kKIVBadArgument;
      KIVPrefs& P = PrefsOrGlobal(prefs);
      int status = procs->CanUpdateIPTC(&P, rec, out);
      if (status != kKIVInfoNotRead) return status;
      if ((status = KIVGetImageInfo(&P, rec, 1)) != kKIVOK) return status;
      return procs->CanUpdateIPTC(&P, rec, out);
    }
    *out = false;
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVCanUpdateIPTC()");
    return kKIVException;
  }
}

int KIVWillUpdateIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* out) {
  try {
    if (out) *out = false;
    if (!rec || !out) return kKIVBadArgument;
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    if (!FindModule(rec->typeCode, nullptr, &info, &procs)) return kKIVBadArgument;
    KIVPrefs& P = PrefsOrGlobal(prefs);
    if (int status = KIVGetImageInfo(&P, rec, 1)) return status;
    bool hasIIM = false;
    if (int status = KIVHaveIPTC(&P, rec, true, &hasIIM)) return status;
    if (hasIIM) {
      *out = true;
      return kKIVOK;
    }
    bool canUpdate = false;
    if (info->capabilities & kKIVIPTCInFile) {
      if (!procs->CanUpdateIPTC) return kKIVBadArgument;
      if (int status = procs->CanUpdateIPTC(&P, rec, &canUpdate)) return status;
    }
    if (info->metadataMode == kKIVMetadataRawWithSidecar)
      *out = canUpdate && P.rawAddIPTC;
    else if (info->metadataMode == kKIVMetadataInFile)
      *out = canUpdate;
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVWillUpdateIPTC()");
    return kKIVOK;
  }
}
