/*
 * Gathers a photo's descriptive metadata into one IPTCRec from several places: the IIM block and
 * XMP packet in the image file, an XMP sidecar, the resource fork and, as a last resort, the EXIF
 * texts. KIVLoadIPTC drives this: the module found for the file type supplies the readers and the
 * metadataMode, and the prefs settle the order of sources. What a load learns is kept on the
 * record's local part (unreadable flags, resource fork state and size), so a later call may skip a
 * source the first one tried. Once PreloadIPTC has attached a record, KIVLoadIPTC answers from a
 * copy of it. Raw blocks and packets travel as malloc'd buffers that the receiver frees.
 */
#include "KIV/KIVMetadataLoad.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Foundation/DirCache.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "KIV/KIVImagePrefs.h"
#include "KIV/KIVImagePrefsXML.h"
#include "KIV/KIVInternal.h"
#include "KIV/KIVLaterSeams.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/XMPRead.h"
#include "Settings/PreferencesFileHandling.h"

using namespace kiv_internal;

namespace {

constexpr uint32_t kResourceTypeANPA = KIVFourCC("ANPA");
constexpr uint16_t kResourceIDIPTC = 10000;
// The fork stores its type count less one, so a stored 99 (100 types) is the largest accepted.
constexpr int kMaxResourceTypes = 100;

// These values are compared with the entries of KIVPrefs::rawReadOrder, so the numbers must stay
// as they are.
enum Source : uint16_t { kSourceIIM = 1, kSourceFileXMP = 2, kSourceSidecar = 3 };

KIVPrefs& PrefsOrGlobal(KIVPrefs* prefs) { return prefs ? *prefs : KIVPrefs::GetGlobalKIVPrefs(); }

bool IsMovie(const KIVImageInfoRec* rec) {
  bool movie = false;
  return KIVIsMovieType(rec->typeCode, &movie) == kKIVOK && movie;
}

// A movie without a packet of its own reads as the other files do (its EXIF texts).
bool HasOwnPacket(const KIVPluginProcs* procs, KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  // The packet is read only to see that it exists, then dropped. The test is needed because
  // LoadXMPMetadataForIPTC also returns kKIVOK for an empty packet, which would otherwise count as
  // a filled record and keep the EXIF texts out.
  if (!procs->LoadXMPPacket) return false;
  uint8_t* packet = nullptr;
  uint32_t length = 0;
  const bool has = procs->LoadXMPPacket(prefs, rec, &packet, &length, file) == kKIVOK && packet && length > 0;
  std::free(packet);
  return has;
}

// Big-endian reads that refuse to look past the end of the fork.
bool ReadU16(const uint8_t* p, uint64_t size, uint64_t at, uint16_t* out) {
  // The first test must come before the subtraction: with `at` beyond `size` the unsigned
  // difference would wrap to a huge number. With size 10, offset 8 is the last that passes; offset
  // 9 leaves one byte and is refused.
  if (at > size || size - at < 2) return false;
  *out = static_cast<uint16_t>((p[at] << 8) | p[at + 1]);
  return true;
}

bool ReadU32(const uint8_t* p, uint64_t size, uint64_t at, uint32_t* out) {
  if (at > size || size - at < 4) return false;
  *out = (uint32_t(p[at]) << 24) | (uint32_t(p[at + 1]) << 16) | (uint32_t(p[at + 2]) << 8) | uint32_t(p[at + 3]);
  return true;
}

// The file the load reads from, opened at most once across the passes; a caller's
// file gets its position back at the end, an opened one is closed.
class LoadFile {
 public:
  // Nothing is opened or moved here; that waits for the first Get(), so a load that needs only a
  // sidecar does not touch the image file.
  LoadFile(VTFILE* given, KIVImageInfoRec* rec) : mGiven(given), mRec(rec) {}
  ~LoadFile() { Finish(); }
  LoadFile(const LoadFile&) = delete;
  LoadFile& operator=(const LoadFile&) = delete;

  // Null when the file could not be opened. mTried is set before the attempt, so a failed open is
  // not repeated on the next pass.
  VTFILE* Get() {
    if (!mTried) {
      mTried = true;
      mAdopted = KIVOpenImageFileForIPTC(mGiven, &mFile, mRec, &mSavedPosition);
    }
    return mFile;
  }
  // May be called twice: clearing mFile makes the destructor's call do nothing. mTried stays set,
  // so Get() returns null from then on.
  void Finish() {
    if (!mFile) return;
    if (mAdopted)
      vtfseek(mFile, mSavedPosition, SEEK_SET);
    else
      vtfclose(mFile);
    mFile = nullptr;
  }

 private:
  VTFILE* mGiven;
  KIVImageInfoRec* mRec;
  VTFILE* mFile = nullptr;
  bool mTried = false;
  // True when mFile is the caller's own file, which must be put back at mSavedPosition and not
  // closed.
  bool mAdopted = false;
  int64_t mSavedPosition = 0;
};

// Reads the file's IIM block into `target` through the module. 1 without the procedure.
int LoadIIMBlock(const KIVPluginProcs* procs, KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* target, VTFILE* file) {
  if (!procs->LoadIPTCBlock) return kKIVBadArgument;
  // The module gets the address of a local pointer, so it can fill `target` in place or swap in
  // another record. In the second case the contents are copied over and the module's record is
  // disposed of here; `target` itself stays the caller's.
  IPTCRec* slot = target;
  const int status = procs->LoadIPTCBlock(prefs, rec, &slot, file);
  if (slot != target) {
    // A module that handed back a record of its own: take its contents.
    if (status == kKIVOK && slot) target->copy(*slot);
    IPTCDisposeRecord(&slot);
  }
  return status;
}

// Every field of the IIM record that `out` leaves empty, from `block`; the date and
// time together, where `out` has no date.
void FillEmptyFieldsFrom(const IPTCRec& block, IPTCRec* out) {
  // Date and time live together in dateCreated, so they are copied as one value and both field IDs
  // are skipped in the loop. Filling them separately could pair the date of one source with the
  // time of another.
  if (!IPTCHasDateCreated(out) && IPTCHasDateCreated(&block)) out->dateCreated = block.dateCreated;
  uint8_t suppOccurrence = 0;
  for (int pos = 0; pos < kIPTCFieldCount; ++pos) {
    const IPTCFieldID id = IPTCFieldTable[pos];
    if (id == kIPTCDateCreated || id == kIPTCTimeCreated) continue;
    // The supplemental category is addressed by occurrence: each time the table names it the
    // counter goes up, giving 1, 2, 3 and so on. Other fields use 0.
    const uint8_t occurrence = id == kIPTCSupplementalCategory ? ++suppOccurrence : 0;
    std::string mine, theirs;
    IPTCGetDataSet(out, id, occurrence, false, mine);
    // A value already in `out` wins, even where the block holds a different one; only a non-empty
    // text from the block is copied.
    if (!mine.empty() || !IPTCGetDataSet(&block, id, occurrence, false, theirs) || theirs.empty()) continue;
    IPTCSetDataSet(out, id, occurrence, theirs);
  }
}

// The UTF-8 flag and the unknown datasets of the file's IIM block, for a record whose
// texts came from XMP; with `fill`, also the IIM fields the packet left empty: a
// program that writes IIM alone (exiftool's IPTC group, older tools) beside a packet
// holding other fields leaves values that only the IIM block carries.
void KeepIIMBinaryState(const KIVPluginProcs* procs, KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* out,
                        VTFILE* file, bool fill = false) {
  // The block is read into a record of its own so that its texts cannot overwrite those from XMP.
  // If the read fails, `out` keeps what it has and the failure is not passed on, since the XMP
  // load has already succeeded.
  IPTCRec* block = IPTCNewRecord();
  if (!block) return;
  if (LoadIIMBlock(procs, prefs, rec, block, file) == kKIVOK) {
    IPTCCopyBinaryState(out, block);
    if (fill) {
      FillEmptyFieldsFrom(*block, out);
      // Keywords the IIM and the packet disagree on are shown (and written) together.
      IPTCUniteKeywords(*block, *out, out);
    }
  }
  IPTCDisposeRecord(&block);
}

// Whether the record has an XMP sidecar that is its own: one two photos of one name
// would share may be either's, and is read for neither (as their settings sidecar).
bool XMPSidecarIsOwn(KIVImageInfoRec* rec) {
  if (!rec->hasXMPSidecar) return false;
  const std::string other = KIVSidecarsSharedWith(rec);
  if (other.empty()) return true;
  SKLog("'%s' and '%s' would share one XMP sidecar; it is not read", rec->GetFullPath().c_str(), other.c_str());
  return false;
}

void FillFromEXIF(KIVImageInfoRec* rec, IPTCRec* out) {
  // Assigns all three fields without looking at what they hold, so it belongs only where neither
  // XMP nor IIM has filled the record.
  out->byline = rec->artist.str();
  out->copyrightNotice = rec->copyright.str();
  out->caption = rec->imageDescription.str();
}

}  // namespace

// ---- Loading ----

int KIVLoadIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* out, bool reloadInfo, VTFILE* file) {
  try {
    if (!rec || !out) return kKIVBadArgument;
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    if (!FindModule(rec->typeCode, nullptr, &info, &procs)) return kKIVBadArgument;
    KIVPrefs& P = PrefsOrGlobal(prefs);
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    IPTCClearRecord(out);
    // The record's date is the one the file states: none until a source gives one.
    IPTCClearDateCreated(out);
    if (reloadInfo) {
      if (int status = KIVGetImageInfo(&P, rec, 1)) return status;
    }
    // A record already attached answers without reading any metadata source again; the prefs are
    // applied to the copy, not to the attached record.
    if (rec->iptc) {
      out->copy(*rec->iptc);
      KIVPutPrefsInIPTC(&P, rec, out);
      return kKIVOK;
    }
    KIVPutPrefsInIPTC(&P, rec, out);

    // With this debug switch on, the resource fork is tried before everything else. Success sets
    // iimRead, which keeps the file's own IIM block from being read over it, and the fallback
    // below does not try the fork a second time.
    const bool resourceFirst = SKLogIsActiveFor(SKDebug::READ_MAC_RESOURCE_FIRST);
    bool iimRead = resourceFirst && LoadIPTCFromResource(rec, &P, out);
    // The record's unreadable flags drop a failed source from the next pass; these
    // stand in for a record without a local part, so the passes end there too.
    bool iimBad = false, xmpBad = false;
    int result = kKIVOK;
    bool done = false;  // a source filled the record completely: no EXIF fill
    bool fallback = false;
    LoadFile source(file, rec);
    const std::string sidecar = KIVGetXMPSidecarPath(rec, nullptr);
    const bool hasIIMCapability = (info->capabilities & kKIVIPTCInFile) != 0;
    const bool sidecarOwn = XMPSidecarIsOwn(rec);

    // Only the in-file mode asks for another pass, after a source failed and was marked bad. For
    // example, a broken XMP packet leads to a second pass with IIM alone, and a broken IIM block
    // to a third with neither, which ends in the fallback. Each repeat removes one of two sources,
    // so there are at most three passes.
    for (bool another = true; another;) {
      another = false;
      bool iimPresent = hasIIMCapability;
      const bool sidecarUsable = sidecarOwn;
      bool xmpPresent = false;
      // (A CRW holds no IIM, but its editor's packet stands in for a sidecar it lacks.)
      if (!iimPresent && !sidecarUsable && rec->typeCode != KIVFourCC("CCRW")) {
        fallback = true;
        break;
      }
      if (hasIIMCapability) {
        const int status = procs->HaveIPTC ? procs->HaveIPTC(&P, rec, &iimPresent, &xmpPresent) : kKIVBadArgument;
        // A failed probe ends the load only when there is no usable sidecar to read instead.
        if (status != kKIVOK && !sidecarUsable) return status;
      }
      // These tests must follow the HaveIPTC call, which sets both variables afresh on each pass
      // and would bring a failed source back.
      if (iimBad || (L && L->iptcUnreadable)) iimPresent = false;
      if (xmpBad || (L && L->xmpUnreadable)) xmpPresent = false;

      switch (info->metadataMode) {
        case kKIVMetadataInFile: {
          VTFILE* f = source.Get();
          // When both are present, XMP supplies the texts unless standardIPTCBeforeXMP is set;
          // when only one is present, the preference does not matter.
          if (xmpPresent && (!iimPresent || !P.standardIPTCBeforeXMP)) {
            const int status = LoadXMPMetadataForIPTC(rec, &P, nullptr, out, false, f);
            if (status != kKIVOK) {
              xmpBad = true;
              // The flag outlives this call, so later loads of the same record skip the packet
              // too.
              if (L) L->xmpUnreadable = true;
              result = status;
              another = true;
              break;
            }
            if (iimPresent) KeepIIMBinaryState(procs, &P, rec, out, f, true);
            result = kKIVOK;
            done = true;
          } else if (iimPresent) {
            if (!iimRead) {
              const int status = LoadIIMBlock(procs, &P, rec, out, f);
              if (status != kKIVOK) {
                iimBad = true;
                if (L) L->iptcUnreadable = true;
                result = status;
                another = true;
                break;
              }
              iimRead = true;
            }
            // Here the IIM texts stand, and mergeOnly takes from the packet just the XMP-only
            // fields and the keywords the IIM lacks.
            if (xmpPresent) result = LoadXMPMetadataForIPTC(rec, &P, nullptr, out, true, f);
          } else {
            fallback = true;
          }
          break;
        }
        case kKIVMetadataRawWithSidecar: {
          VTFILE* f = source.Get();
          bool ended = false;
          // Walks the preferred order and stops at the first source that can be read. With the
          // order 3, 2, 1 and no sidecar, entry 3 is skipped and the file's XMP fills the record.
          // A source that fails moves the walk on to the next entry instead of starting another
          // pass.
          for (int i = 0; i < 3 && !ended; ++i) {
            const uint16_t s = P.rawReadOrder[i];
            if (s == kSourceSidecar || s == kSourceFileXMP) {
              const bool usable = s == kSourceSidecar ? sidecarUsable : xmpPresent;
              if (!usable) continue;
              const int status = s == kSourceSidecar
                                     ? LoadXMPMetadataForIPTC(rec, &P, sidecar.c_str(), out, false, nullptr)
                                     : LoadXMPMetadataForIPTC(rec, &P, nullptr, out, false, f);
              if (status != kKIVOK) {
                result = status;
                continue;
              }
              // Without `fill`, only the UTF-8 flag and unknown datasets come from the IIM block;
              // fields the XMP leaves empty stay empty in this mode.
              if (iimPresent) KeepIIMBinaryState(procs, &P, rec, out, f);
              result = kKIVOK;
              done = ended = true;
            } else if (s == kSourceIIM && iimPresent) {
              if (!iimRead) {
                const int status = LoadIIMBlock(procs, &P, rec, out, f);
                if (status != kKIVOK) {
                  result = status;
                  continue;
                }
                iimRead = true;
              }
              // The XMP-only fields come from one XMP source: the one the order
              // names next when both are there.
              bool fromFile = false, fromSidecar = false;
              // With both XMP sources there, the entry after IIM decides: the order 1, 3, 2 merges
              // the sidecar, and 1, 2, 3 the file's packet. The test i < 2 keeps rawReadOrder[i +
              // 1] inside its three entries; when IIM comes last, no XMP is merged, as the entries
              // before it have had their turn.
              if (xmpPresent && !sidecarUsable) {
                fromFile = true;
              } else if (sidecarUsable && !xmpPresent) {
                fromSidecar = true;
              } else if (sidecarUsable && xmpPresent && i < 2) {
                fromFile = P.rawReadOrder[i + 1] == kSourceFileXMP;
                fromSidecar = !fromFile;
              }
              if (fromFile) result = LoadXMPMetadataForIPTC(rec, &P, nullptr, out, true, f);
              if (fromSidecar) result = LoadXMPMetadataForIPTC(rec, &P, sidecar.c_str(), out, true, nullptr);
              ended = true;
            }
          }
          if (!ended) fallback = true;
          break;
        }
        case kKIVMetadataSidecarOnly:
          // A sidecar that exists but fails to load does not set `fallback`: the resource fork is
          // left alone, the EXIF texts are still filled in, and the sidecar's error is returned.
          if (sidecarUsable) {
            const int status = LoadXMPMetadataForIPTC(rec, &P, sidecar.c_str(), out, false, nullptr);
            if (status == kKIVOK) {
              result = kKIVOK;
              done = true;
            } else {
              result = status;
            }
          } else if ((IsMovie(rec) || rec->typeCode == KIVFourCC("CCRW")) && HasOwnPacket(procs, &P, rec, source.Get()) &&
                     LoadXMPMetadataForIPTC(rec, &P, nullptr, out, false, source.Get()) == kKIVOK) {
            // Until it has a sidecar, a movie (or a CRW with its editor's packet) says
            // what its own packet says (the sidecar's first write starts from it).
            done = true;
          } else {
            fallback = true;
          }
          break;
        default:
          fallback = true;
          break;
      }
    }

    if (fallback && !resourceFirst && LoadIPTCFromResource(rec, &P, out)) iimRead = true;
    if (!done && !iimRead) FillFromEXIF(rec, out);
    // Puts a caller's file back at its old position, or closes one opened here, before the result
    // is returned.
    source.Finish();
    // Without an IPTC date the camera's own date stands in, where the file has one;
    // the file's creation time is no date of the photo.
    if (!IPTCHasDateCreated(out) && L && L->captureDateFromExif) IPTCSetDateCreated(out, rec->captureDate);
    return result;
  } catch (...) {
    SKLog("Unexpected exception in KIVLoadIPTC()");
    return kKIVException;
  }
}

IPTCCodingPrefs KIVIIMCodingForImage(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file, bool readNow) {
  // Null prefs give the default coding; a null record returns before a packet reader is installed.
  IPTCCodingPrefs coding = prefs ? IPTCCodingFromKIVPrefs(*prefs) : IPTCCodingPrefs();
  if (!rec) return coding;
  // The packet is fetched only when the coding calls this function. It captures the bare pointers
  // `prefs`, `rec` and `file`, so all three must still be valid at that moment. A missing module,
  // procedure or packet gives an empty string.
  coding.xmpPacket = [prefs, rec, file]() {
    const KIVPluginProcs* procs = nullptr;
    if (!FindModule(rec->typeCode, nullptr, nullptr, &procs) || !procs->LoadXMPPacket) return std::string();
    uint8_t* packet = nullptr;
    uint32_t length = 0;
    std::string out;
    if (procs->LoadXMPPacket(prefs, rec, &packet, &length, file) == kKIVOK && packet)
      out.assign(reinterpret_cast<const char*>(packet), length);
    std::free(packet);
    return out;
  };
  // Reads the packet at once and replaces the reader with one that holds its own copy of the text,
  // so the returned coding no longer depends on the file, the record or the prefs for it.
  if (readNow) {
    const std::string packet = coding.xmpPacket();
    coding.xmpPacket = [packet] { return packet; };
  }
  return coding;
}

int KIVLoadIPTCForImage(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* out, bool reloadInfo) {
  return KIVLoadIPTC(prefs, rec, out, reloadInfo, nullptr);
}

int KIVLoadFileIIM(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* out, bool* present) {
  try {
    if (!rec || !out || !present) return kKIVBadArgument;
    *present = false;
    IPTCClearRecord(out);
    IPTCClearDateCreated(out);
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    if (!FindModule(rec->typeCode, nullptr, &info, &procs)) return kKIVBadArgument;
    if (!(info->capabilities & kKIVIPTCInFile) || !procs->HaveIPTC) return kKIVOK;
    KIVPrefs& P = PrefsOrGlobal(prefs);
    bool iim = false, xmp = false;
    if (int status = procs->HaveIPTC(&P, rec, &iim, &xmp)) return status;
    if (!iim) return kKIVOK;
    // Opened only after the probe has reported a block, so a file without IIM costs no open here.
    LoadFile source(nullptr, rec);
    const int status = LoadIIMBlock(procs, &P, rec, out, source.Get());
    source.Finish();
    *present = status == kKIVOK;
    return status;
  } catch (...) {
    SKLog("Unexpected exception in KIVLoadFileIIM()");
    return kKIVException;
  }
}

bool PreloadIPTC(KIVImageInfoRec* rec, KIVPrefs* prefs, VTFILE* file) {
  try {
    // The result says whether a load was attempted, not whether it worked: false for a null
    // record, one that already has its IPTC, or no memory for a new one; true after a failed load
    // too. On success the loaded record is attached with IPTCDisposeRecord as its disposer,
    // otherwise it is disposed of here.
    if (!rec || rec->iptc) return false;
    IPTCRec* loaded = IPTCNewRecord();
    if (!loaded) return false;
    if (KIVLoadIPTC(prefs, rec, loaded, false, file) == kKIVOK)
      rec->AttachIPTC(loaded, IPTCDisposeRecord);
    else
      IPTCDisposeRecord(&loaded);
    return true;
  } catch (...) {
    SKLog("Unexpected exception in PreloadIPTC()");
    return true;
  }
}

int KIVHaveIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, bool iimOnly, bool* out) {
  try {
    // Asks the sources in turn and stops at the first yes: the sidecar, the resource fork, then
    // the image file. With iimOnly set, XMP does not count, so a photo with nothing but a sidecar
    // answers false.
    if (!rec || !out) return kKIVBadArgument;
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    if (!FindModule(rec->typeCode, nullptr, &info, &procs)) return kKIVBadArgument;
    KIVPrefs& P = PrefsOrGlobal(prefs);
    if (KIVGetImageInfo(&P, rec, 0) != kKIVOK) return kKIVBadArgument;
    if (!iimOnly && XMPSidecarIsOwn(rec)) {
      *out = true;
      return kKIVOK;
    }
    if (KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec)) {
      // The state is -1 before the first look, 0 when no block was found and 1 when one was. It
      // becomes 0 before the read, so a read that fails also counts as no block, and
      // LoadIPTCFromResource will then not try the fork.
      if (L->resourceForkIPTCState == -1) {
        L->resourceForkIPTCState = 0;
        uint8_t* block = nullptr;
        uint32_t length = 0;
        KIVReadResourceIPTC(L, &block, &length);
        if (block) {
          L->resourceForkIPTCState = 1;
          std::free(block);
        }
      }
      if (L->resourceForkIPTCState == 1) {
        *out = true;
        return kKIVOK;
      }
    }
    // Formats that cannot hold IIM are answered here, before the further KIVGetImageInfo call and
    // the module's probe.
    if (!(info->capabilities & kKIVIPTCInFile)) {
      *out = false;
      return kKIVOK;
    }
    if (int status = KIVGetImageInfo(&P, rec, 1)) return status;
    if (!procs->HaveIPTC) return kKIVBadArgument;
    bool iim = false, xmp = false;
    if (int status = procs->HaveIPTC(&P, rec, &iim, &xmp)) return status;
    *out = iim || (!iimOnly && xmp);
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVHaveIPTC()");
    return kKIVException;
  }
}

// ---- Resource fork ----

bool LoadIPTCFromResource(KIVImageInfoRec* rec, KIVPrefs* prefs, IPTCRec* out) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    // Only a state of 0 rules the fork out; -1, not yet looked at, still leads to a read.
    if (!L || !out || L->resourceForkSize == 0 || L->resourceForkIPTCState == 0) return false;
    uint8_t* block = nullptr;
    uint32_t length = 0;
    if (KIVReadResourceIPTC(L, &block, &length) != kKIVOK || !block || length == 0) {
      std::free(block);
      return false;
    }
    // Set before unpacking: the state records that a block exists, even if its contents then prove
    // unreadable.
    L->resourceForkIPTCState = 1;
    const IPTCCodingPrefs coding = IPTCCodingFromKIVPrefs(PrefsOrGlobal(prefs));
    const int status = IPTCUnpackPhotoRecFromBinary(&coding, block, length, out);
    std::free(block);
    return status == kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in LoadIPTCFromResource()");
    return false;
  }
}

int KIVParseResourceForkIPTC(const uint8_t* fork, uint64_t size, uint8_t** data, uint32_t* length) {
  // Finds the ANPA resource with ID 10000 in a fork held in memory and returns a malloc'd copy
  // that the caller frees. kKIVOK with *data null means that the fork has no such resource or that
  // it is empty; offsets that do not fit give kKIVBadJPEGData.
  if (!data || !length || (!fork && size > 0)) return kKIVBadArgument;
  *data = nullptr;
  *length = 0;
  uint32_t dataOffset = 0, mapOffset = 0, dataLength = 0, mapLength = 0;
  if (!ReadU32(fork, size, 0, &dataOffset) || !ReadU32(fork, size, 4, &mapOffset) ||
      !ReadU32(fork, size, 8, &dataLength) || !ReadU32(fork, size, 12, &mapLength))
    return kKIVBadJPEGData;
  if (dataLength == 0 || mapLength == 0) return kKIVOK;
  // Added in 64 bits, because two 32-bit values from the file can wrap: 0xFFFFFFF0 + 0x20 would
  // come out as 0x10 and pass the checks below.
  const uint64_t dataEnd = uint64_t(dataOffset) + dataLength;
  // The data must start after the 16-byte header and end no later than the map begins. The map
  // needs at least 30 bytes because the type count is the 16-bit value at its offset 28.
  if (dataOffset < 16 || dataEnd > mapOffset || mapLength < 30 || size < dataEnd + mapLength ||
      size < uint64_t(mapOffset) + mapLength)
    return kKIVBadJPEGData;
  uint16_t typeListOffset = 0, typesMinusOne = 0;
  if (!ReadU16(fork, size, uint64_t(mapOffset) + 24, &typeListOffset) || typeListOffset < 28)
    return kKIVBadJPEGData;
  const uint64_t typeList = uint64_t(mapOffset) + typeListOffset;
  if (typeList >= size || !ReadU16(fork, size, uint64_t(mapOffset) + 28, &typesMinusOne) ||
      typesMinusOne > kMaxResourceTypes - 1)
    return kKIVBadJPEGData;
  for (uint32_t i = 0; i <= typesMinusOne; ++i) {
    // The list opens with its 2-byte count, followed by 8 bytes for each type. With the list at
    // 286, the entry for i = 1 starts at 286 + 2 + 8 = 296.
    const uint64_t entry = typeList + 2 + 8ull * i;
    uint32_t type = 0;
    uint16_t refsMinusOne = 0, refListOffset = 0;
    if (!ReadU32(fork, size, entry, &type) || !ReadU16(fork, size, entry + 4, &refsMinusOne) ||
        !ReadU16(fork, size, entry + 6, &refListOffset))
      return kKIVBadJPEGData;
    if (type != kResourceTypeANPA) continue;
    // The reference list's offset counts from the start of the type list, not from the map.
    const uint64_t refList = typeList + refListOffset;
    // Checks the last reference before walking the list. With two references at 300, the last one
    // starts at 312, and 316 must still be below `size`. The reads in the loop check the remaining
    // bytes themselves.
    if (refList >= size || uint64_t(refsMinusOne) * 12 + refList + 4 >= size) return kKIVBadJPEGData;
    for (uint32_t k = 0; k <= refsMinusOne; ++k) {
      const uint64_t ref = refList + 12ull * k;
      uint16_t id = 0;
      uint32_t offsetWord = 0;
      if (!ReadU16(fork, size, ref, &id) || !ReadU32(fork, size, ref + 4, &offsetWord)) return kKIVBadJPEGData;
      if (id != kResourceIDIPTC) continue;
      // The low 24 bits of the word are the offset within the data area; the top byte holds the
      // resource's attributes and must be masked off. A word of 0x20000100 therefore means 256
      // bytes past dataOffset.
      const uint64_t at = uint64_t(dataOffset) + (offsetWord & 0xFFFFFF);
      uint32_t resourceLength = 0;
      // Each resource starts with its own 4-byte length. The subtraction cannot wrap, because the
      // successful ReadU32 has shown that at + 4 is within `size`.
      if (!ReadU32(fork, size, at, &resourceLength) || size - (at + 4) < resourceLength) return kKIVBadJPEGData;
      if (resourceLength == 0) return kKIVOK;
      auto* block = static_cast<uint8_t*>(std::malloc(resourceLength));
      if (!block) return kKIVOutOfMemory;
      std::memcpy(block, fork + at + 4, resourceLength);
      *data = block;
      *length = resourceLength;
      return kKIVOK;
    }
  }
  return kKIVOK;
}

int KIVReadResourceIPTC(KIVLocalImageInfoRec* rec, uint8_t** data, uint32_t* length) {
  // A fork that is absent or cannot be opened is reported as kKIVOK with *data null, so callers
  // must test the pointer as well as the status.
  if (!rec || !data || !length) return kKIVBadArgument;
  *data = nullptr;
  *length = 0;
  if (rec->resourceForkSize == 0) return kKIVOK;
  // The resource fork is reached on macOS as a file through this path suffix; where the path does
  // not exist, the function returns with no block.
  const std::string forkPath = rec->GetFullPath() + "/..namedfork/rsrc";
  int64_t dataSize = 0, forkSize = 0;
  if (!DiskUtils::PathExists(forkPath) ||
      !DiskUtils::GetFileSizesAndDates(rec->GetFullPath(), nullptr, nullptr, &dataSize, &forkSize) || forkSize == 0)
    return kKIVOK;
  VTFILE* f = vtfopen(forkPath.c_str(), "rb");
  if (!f) return kKIVOK;
  int64_t size = 0;
  if (!vtfseek(f, 0, SEEK_END) || !vtftell(f, &size)) {
    vtfclose(f);
    return kKIVFileError;
  }
  if (size <= 0) {
    vtfclose(f);
    return kKIVOK;
  }
  if (static_cast<uint64_t>(size) >= kKIVMaxFileSize) {
    vtfclose(f);
    // Zero makes later calls return at the top, so an oversized fork is not opened again for this
    // record.
    rec->resourceForkSize = 0;
    return kKIVFileError;
  }
  auto* fork = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
  // resourceForkSize is left as it was, so a later call can try again when memory is available.
  if (!fork) {
    vtfclose(f);
    return kKIVOutOfMemory;
  }
  int status = kKIVOK;
  // Measuring the size left the position at the end, so the read has to go back to the start
  // first.
  if (!vtfseek(f, 0, SEEK_SET) || !vtfread(f, fork, static_cast<uint32_t>(size)))
    status = kKIVFileError;
  else
    status = KIVParseResourceForkIPTC(fork, static_cast<uint64_t>(size), data, length);
  // A fork read without finding the block is not read again for this record.
  if (!(status == kKIVOK && *data)) rec->resourceForkSize = 0;
  std::free(fork);
  vtfclose(f);
  return status;
}

// ---- XMP packets and sidecars ----

int LoadXMPMetadataForIPTC(KIVImageInfoRec* rec, KIVPrefs* prefs, const char* sidecarPath, IPTCRec* out,
                           bool mergeOnly, VTFILE* file) {
  // Both pointers are declared outside the try so that the catch block can release them when a
  // call throws midway.
  IPTCRec* scratch = nullptr;
  uint8_t* packet = nullptr;
  try {
    if (!rec || !out) return kKIVBadArgument;
    const KIVPluginProcs* procs = nullptr;
    if (!FindModule(rec->typeCode, nullptr, nullptr, &procs)) return kKIVBadArgument;
    KIVPrefs& P = PrefsOrGlobal(prefs);
    IPTCRec* target = out;
    // The packet is parsed into a scratch record, so its ordinary texts do not touch `out`; only
    // the XMP-only fields and the united keywords are carried over.
    if (mergeOnly) {
      scratch = IPTCNewRecord();
      if (!scratch) return kKIVOutOfMemory;
      target = scratch;
    }
    uint32_t length = 0;
    // This is the status returned when no sidecar is named and the module cannot load a packet.
    int status = kKIVBadArgument;
    if (sidecarPath)
      status = LoadXMPFile(sidecarPath, &packet, &length);
    else if (procs->LoadXMPPacket)
      status = procs->LoadXMPPacket(&P, rec, &packet, &length, file);
    // An empty packet read without error skips the parsing and returns kKIVOK with `out`
    // unchanged.
    if (status == kKIVOK && packet && length > 0) {
      if (!IPTC_XMP_Utils::LoadXMPMetadata(reinterpret_cast<const char*>(packet), length, rec, false, false,
                                           target)) {
        SKLog("The XMP packet of '%s'%s%s could not be parsed", rec->GetFullPath().c_str(),
              sidecarPath ? " in sidecar " : "", sidecarPath ? sidecarPath : "");
        status = kKIVBadJPEGData;
      } else if (mergeOnly) {
        out->copyXmpOnlyFields(*scratch);
        // The packet's keywords that the IIM lacks come after the IIM's.
        IPTCUniteKeywords(*out, *scratch, out);
      }
    }
    std::free(packet);
    IPTCDisposeRecord(&scratch);
    return status;
  } catch (...) {
    SKLog("Unexpected exception in LoadXMPMetadataForIPTC()");
    std::free(packet);
    IPTCDisposeRecord(&scratch);
    return kKIVException;
  }
}

int LoadXMPFile(const char* path, uint8_t** data, uint32_t* length) {
  if (!path || !data || !length) return kKIVBadArgument;
  *data = nullptr;
  *length = 0;
  const std::string given(path);
  const std::string base = PathUtils::RemoveExtension(given);
  std::string extension = PathUtils::GetExtension(given);
  std::string lower = extension, upper = extension;
  ToLowerCase(lower);
  ToUpperCase(upper);
  // Tries the name as given, then with its extension in lower and in upper case: p.Xmp, p.xmp,
  // p.XMP. This matters on case-sensitive volumes. The first candidate whose size can be had
  // decides the outcome; if it is empty or unreadable, the others are not tried.
  for (const std::string& candidate :
       {given, PathUtils::AddExtension(base, lower), PathUtils::AddExtension(base, upper)}) {
    int64_t size = 0;
    if (!VTFileGetSize(candidate.c_str(), &size)) continue;
    if (size <= 0) return kKIVFileError;
    // Never a partial read of an oversized sidecar.
    if (static_cast<uint64_t>(size) >= kKIVMaxFileSize) return kKIVFileError;
    VTFILE* f = vtfopen(candidate.c_str(), "rb");
    if (!f) return kKIVBadArgument;
    auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
    if (!block) {
      vtfclose(f);
      return kKIVOutOfMemory;
    }
    const bool read = vtfread(f, block, static_cast<uint32_t>(size));
    vtfclose(f);
    if (!read) {
      std::free(block);
      return kKIVFileError;
    }
    *data = block;
    *length = static_cast<uint32_t>(size);
    return kKIVOK;
  }
  return kKIVFileError;
}

std::string KIVGetXMPSidecarPath(KIVImageInfoRec* rec, DirCache* cache) {
  // Returns the path of the existing sidecar, or the path a new one would have, so a non-empty
  // result does not prove that the file exists.
  if (!rec) return std::string();
  DirCache fresh;
  // Without a caller's cache, a fresh one serves this call alone; callers asking about many files
  // can pass their own.
  DirCache* use = cache ? cache : &fresh;
  if (rec->hasXMPSidecar) {
    for (const std::string& name : rec->attachedNames) {
      if (!EndsWithNoCase(name, ".xmp")) continue;
      const std::string candidate = PathUtils::AppendPathComponent(rec->GetFolderPath(), name);
      // An attached name may be out of date, so it counts only if the file is still there;
      // otherwise the search by base name follows.
      if (use->FileExists(candidate)) return candidate;
    }
  }
  const std::string full = rec->GetFullPath();
  std::string base = full, extension;
  KIVRemoveExtensionVTString(base, &extension, full.c_str(), rec->typeCode);
  std::string found;
  if (CheckForBasenameAtPathWithExtension(extension, base, ".XMP", found, use)) return found;
  return base + (GetFileHandlingSettings().useUppercaseExtensions ? ".XMP" : ".xmp");
}

std::string KIVGetXMPSidecarPath(KIVImageInfoRec* rec) {
  // Unlike the overload with a cache, this one looks only at the attached names, does not check
  // the disk, and returns an empty string when none is an XMP name.
  if (!rec) return std::string();
  for (const std::string& name : rec->attachedNames)
    if (KIVIsXMPFileName(name.c_str())) return PathUtils::AppendPathComponent(rec->GetFolderPath(), name);
  return std::string();
}

bool KIVOpenImageFileForIPTC(VTFILE* given, VTFILE** slot, KIVImageInfoRec* rec, int64_t* savedPosition) {
  // True means that the caller's file was adopted: its position is saved and it is rewound. False
  // covers both a file opened here and a failed open, so the caller has to look at *slot. The slot
  // must be null on entry, or nothing is done.
  if (!slot || *slot) return false;
  if (given) {
    int64_t position = 0;
    vtftell(given, &position);
    if (savedPosition) *savedPosition = position;
    vtfseek(given, 0, SEEK_SET);
    *slot = given;
    return true;
  }
  if (rec) *slot = vtfopen(rec->GetFullPath().c_str(), "rb");
  return false;
}

int KIVGetImageDateTime(KIVImageInfoRec* rec, const IPTCRec* iptc, VTDateTime* out) {
  if (!out) return kKIVOK;
  // The capture date goes in first and an IPTC date, where there is one, replaces it. With neither
  // a record nor an IPTC date, *out keeps its former value and the result is still kKIVOK.
  if (rec) *out = rec->captureDate;
  if (IPTCHasDateCreated(iptc)) *out = iptc->dateCreated;
  return kKIVOK;
}
