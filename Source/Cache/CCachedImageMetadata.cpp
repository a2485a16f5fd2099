// Metadata writes through an item (each inside the cache's edit bracket) and the
// readers of the same metadata, with the three label texts.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Cache/CCachedImage.h"
#include "Cache/CCachedImageServices.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIV.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVFileOps.h"
#include "Records/KIVImageInfo.h"
#include "KIV/Formats/KIVImagePrefsSave.h"
#include "KIV/Formats/KIVInPlaceEdits.h"
#include "KIV/KIVImagePrefsXML.h"
#include "KIV/KIVLoadGate.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/KIVStatusText.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVThumbnails.h"
#include "Metadata/IPTCRec.h"
#include "Settings/PreferencesContactSheet.h"

namespace {

// Changes and reads the metadata of an image file through the KIV library. The one-file writers
// fetch the item's record and hand their change as a step to RunWriteBracket, which pauses the
// cache's workers, holds the load gate exclusively and tells the cache how the file looked before
// and after. The pair operations call those writers for the item first and then for its companion.
// Readers take values from the item's record or, where the companion carries the pair's metadata,
// from the companion's. A write only marks the label texts stale; they are rebuilt when next asked
// for.
SKCache* ExistingCache() { return SKCache::CacheExists() ? SKCache::GetCache() : nullptr; }

// Values from -1 to 5 pass unchanged; 7 becomes 5 and -3 becomes -1.
int16_t LimitRating(int16_t rating) { return std::clamp<int16_t>(rating, -1, 5); }

}  // namespace

// Runs step as one edit that the cache knows about. Workers stop before the file's first state is
// taken, and the session closes with the state found afterwards, even if step threw. Exceptions
// end here, so a step hands its result back through captured variables. ResumeWorkers comes after
// both catch blocks, so a failed write does not leave the workers suspended.
template <class Step>
void CCachedImage::RunWriteBracket(KIVPrefs* prefs, const SKImageInfoPtr& rec, Step&& step) {
  // A write does not create a cache. Without one, the step still runs under the load gate and the
  // cache calls are skipped.
  SKCache* cache = ExistingCache();
  if (cache) cache->SuspendWorkers();
  try {
    const DiskUtils::FileInfo before = MakeFInfo(rec.get());
    const string_key key = GetPathKey();
    SKCache::EditRecord edit;
    if (cache) edit = cache->begin_nondestructive_edit(key, before);
    try {
      // The holder's scope is this inner block, so it ends before the file is examined again and
      // the edit is closed.
      ImageLoadGate::ExclusiveHolder gate;
      ImageLoadGate::LockExclusive(gate, GetImageLoadGate());
      step(rec.get());
      StoreSortInfo();
    } catch (...) {
      // The write's own failure leaves the file as the library left it; the session
      // must still close with whatever the file is now.
    }
    const DiskUtils::FileInfo after = TryStatCurrentFInfo(prefs, before);
    if (cache) cache->end_nondestructive_edit(edit, key, after);
    // Set whether or not the step succeeded, since a failed write may still have changed the
    // record.
    m_labelsStale = 1;
  } catch (...) {
    SKLog("CCachedImage: unexpected exception while writing '%s'", GetFilePath().c_str());
  }
  if (cache) cache->ResumeWorkers();
}

// ---- One-file writers ----

void CCachedImage::WriteTag(KIVPrefs* prefs, bool tag) {
  SKImageInfoPtr rec;
  // The refusal is tested before the bracket, so a refused file opens no edit session. A tag has
  // no notes list, so the refusal is silent to the caller.
  if (!GetImageInfoPtr(prefs, rec, true) || RefusesIPTCSave(prefs, nullptr)) return;
  RunWriteBracket(prefs, rec, [&](KIVImageInfoRec* r) {
    r->tag = tag;
    KIVSaveImagePrefs(prefs, r, true);
  });
}

// With a notes list, every path out adds one entry for this file: unreadable, refused, or the
// outcome of the save. A caller can therefore match entries to the files it asked for.
void CCachedImage::WriteRating(KIVPrefs* prefs, int16_t rating, std::vector<KIVFileNote>* notes) {
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, true)) {
    if (notes) notes->push_back({GetFilePath(), "it could not be read"});
    return;
  }
  if (std::string why; RefusesIPTCSave(prefs, &why)) {
    if (notes) notes->push_back({GetFilePath(), why});
    return;
  }
  int code = 0;
  RunWriteBracket(prefs, rec, [&](KIVImageInfoRec* r) {
    r->rating = LimitRating(rating);
    code = KIVSaveImagePrefs(prefs, r, true);
  });
  NoteMarksWrite(notes, code);
}

// Follows the same path as WriteRating, except that the value is stored as given, with no
// limiting.
void CCachedImage::WriteColorClass(KIVPrefs* prefs, int16_t colorClass, std::vector<KIVFileNote>* notes) {
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, true)) {
    if (notes) notes->push_back({GetFilePath(), "it could not be read"});
    return;
  }
  if (std::string why; RefusesIPTCSave(prefs, &why)) {
    if (notes) notes->push_back({GetFilePath(), why});
    return;
  }
  int code = 0;
  RunWriteBracket(prefs, rec, [&](KIVImageInfoRec* r) {
    r->colorClass = colorClass;
    code = KIVSaveImagePrefs(prefs, r, true);
  });
  NoteMarksWrite(notes, code);
}

// Adds an entry for success too, with an empty reason, so readers of the list must test the reason
// and not the mere presence of a note.
void CCachedImage::NoteMarksWrite(std::vector<KIVFileNote>* notes, int code) const {
  if (!notes) return;
  std::string reason;
  if (code == kKIVFolderNotModifiable)
    reason = "its folder may not be changed";
  else if (code == kKIVBadArgument)
    reason = "the program cannot store a rating or colour class in this kind of file";
  else if (code != kKIVOK)
    reason = "the write failed: " + KIVStatusText(code);
  notes->push_back({GetFilePath(), reason});
}

// A rotation is not put through RefusesIPTCSave, so a file that refuses a rating or a tag can
// still be turned.
void CCachedImage::WriteRotation(KIVPrefs* prefs, int16_t rotation) {
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, true)) return;
  RunWriteBracket(prefs, rec, [&](KIVImageInfoRec* r) {
    KIVSetRotation(prefs, r, static_cast<unsigned short>(rotation));
    KIVSaveImagePrefs(prefs, r, false);
  });
}

// Returns false only when the masking call itself fails. A file that could not be read, or whose
// states could not be found, returns true, which lets MaskUnmask go on to the companion; the
// report's readable and status fields tell these cases apart.
bool CCachedImage::WriteMaskUnmask(KIVPrefs* prefs, bool doMask, bool exif, bool iptc, bool xmp, bool icc,
                                   KIVMaskUnmaskReport* report) {
  KIVMaskUnmaskReport here;
  KIVMaskUnmaskReport& r = report ? *report : here;
  // Resetting first lets a caller pass the same report object for one file after another without
  // old states showing through.
  r = KIVMaskUnmaskReport();
  r.fileName = GetFilePath();
  // The order must match the kMask indexes, because these flags are compared with states by
  // position and change is later read by kMaskExif, kMaskIPTC, kMaskXMP and kMaskICC.
  const bool asked[kMaskKindCount] = {exif, iptc, xmp, icc};
  std::copy(asked, asked + kMaskKindCount, r.asked);
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, true)) return true;
  int code = 0;
  r.typeCode = rec->typeCode;
  RunWriteBracket(prefs, rec, [&](KIVImageInfoRec* info) {
    KIVMaskState states[kMaskKindCount];
    r.status = KIVMaskUnmaskStates(prefs, info, doMask, states);
    if (r.status != 0) return;
    r.readable = true;
    bool change[kMaskKindCount];
    for (int k = 0; k < kMaskKindCount; ++k) {
      // A kind that was not asked for is reported as absent, whatever the file holds.
      r.states[k] = asked[k] ? states[k] : kMaskAbsent;
      // A kind present in both forms, or one the format cannot hide, is left alone.
      change[k] = asked[k] && states[k] == kMaskReady;
    }
    // With nothing ready to change, the library is not asked to write and the status stays 0. If
    // EXIF and XMP are asked for and only EXIF is ready, change is true for EXIF alone and the
    // call goes ahead.
    if (std::none_of(change, change + kMaskKindCount, [](bool b) { return b; })) return;
    code = r.status = KIVMaskUnmask(prefs, info, doMask, change[kMaskExif], change[kMaskIPTC], change[kMaskXMP],
                                    change[kMaskICC]);
  });
  return code == 0;
}

// An unreadable file gets a note but returns true, so SetResolution still tries the companion.
// Only an error code from the library returns false.
bool CCachedImage::WriteResolution(KIVPrefs* prefs, int16_t units, int16_t resolution,
                                  std::vector<KIVFileNote>* notes) {
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, true)) {
    if (notes) notes->push_back({GetFilePath(), "it could not be read"});
    return true;
  }
  int code = 0;
  KIVResolutionOutcome outcome = KIVResolutionOutcome::kWritten;
  RunWriteBracket(prefs, rec, [&](KIVImageInfoRec* r) {
    code = KIVSetResolution(r, static_cast<unsigned short>(units), static_cast<unsigned short>(resolution), &outcome);
  });
  if (notes) {
    std::string reason;
    // The value is turned back to unsigned for the message: 40000 arrives in the signed parameter
    // as -25536 and is printed as 40000 again.
    const uint16_t value = static_cast<uint16_t>(resolution);
    if (code != kKIVOK)
      reason = outcome == KIVResolutionOutcome::kFolderNotModifiable ? "its folder may not be changed"
                                                                      : "the write failed: " + KIVStatusText(code);
    else if (outcome == KIVResolutionOutcome::kAlreadySet)
      reason = "it already holds " + std::to_string(value) + (units == 2 ? " pixels per cm" : " pixels per inch");
    else if (outcome == KIVResolutionOutcome::kNoFields)
      reason = "it has no EXIF or Photoshop resolution to change";
    else if (outcome == KIVResolutionOutcome::kDamagedFields)
      reason = "its EXIF resolution points outside the EXIF data (the file is damaged)";
    // The reason stays empty when the resolution was written. The last field is true only for a
    // file that already held the value, so a caller can tell that harmless case from a real
    // obstacle.
    notes->push_back({GetFilePath(), reason, code == kKIVOK && outcome == KIVResolutionOutcome::kAlreadySet});
  }
  return code == 0;
}

// A record that cannot be loaded counts as nothing to delete and returns true; false means the
// library reported an error.
bool CCachedImage::WriteDeleteMetadata(KIVPrefs* prefs, bool exif, bool iptc, bool xmp, bool imageDescription,
                                       bool artist, bool icc, bool imagePrefs) {
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, true)) return true;
  int code = 0;
  RunWriteBracket(prefs, rec, [&](KIVImageInfoRec* r) {
    code = KIVDeleteMetadata(prefs, r, exif, iptc, xmp, imageDescription, artist, icc, imagePrefs);
  });
  return code == 0;
}

// Returns true for an unreadable file as well, so a pair's companion still gets its turn.
bool CCachedImage::WriteRevertChanges(KIVPrefs* prefs, bool createBackup) {
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, true)) return true;
  int code = 0;
  RunWriteBracket(prefs, rec, [&](KIVImageInfoRec* r) { code = KIVUndoSaveIPTC(prefs, r, createBackup); });
  return code == 0;
}

// The return value only says whether the record could be loaded. The library's own result goes to
// status, which starts as kKIVInfoNotRead so that an early return leaves a meaningful code.
bool CCachedImage::WriteGPSInfo(KIVPrefs* prefs, const CCachedImageGPSValues& values, int* status) {
  SKImageInfoPtr rec;
  if (status) *status = kKIVInfoNotRead;
  if (!GetImageInfoPtr(prefs, rec, true)) return false;
  int code = 0;
  RunWriteBracket(prefs, rec, [&](KIVImageInfoRec* r) {
    code = KIVSetGPSInfo(prefs, r, values.latitude, values.longitude, values.hasAltitude, values.altitude,
                         values.hasSpeed, values.speedKnots, values.hasTime, values.time);
  });
  if (status) *status = code;
  return true;
}

// A folder that may not be changed returns true but fills the reason, so a caller must look at
// both. When the library succeeds, any reason it gave is passed on as it is.
bool CCachedImage::WriteCaptureTime(KIVPrefs* prefs, const VTDateTime& date, bool applyToCreation,
                                    bool applyToModification, bool applyToIPTC, int* moved, std::string* why) {
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, false)) return true;
  int code = 0, count = 0;
  std::string reason;
  RunWriteBracket(prefs, rec, [&](KIVImageInfoRec* r) {
    code = KIVSetDateTime(prefs, r, date, applyToCreation, applyToModification, applyToIPTC, &count, &reason);
  });
  // Added to the caller's total, not stored over it, so one counter can run over a pair or a whole
  // selection. The caller must set it before the first call.
  if (moved) *moved += count;
  // A folder that may not be changed is refused before anything is written.
  if (code == kKIVFolderNotModifiable) reason = "its folder may not be changed; nothing was written";
  else if (code != kKIVOK) reason = "the write failed: " + KIVStatusText(code);
  if (why && !reason.empty()) *why = reason;
  return code == kKIVOK || code == kKIVFolderNotModifiable;
}

// Two files in one folder can map to the same settings file, and saving one would then overwrite
// what belongs to the other. An unreadable item is not refused here.
bool CCachedImage::RefusesSharedSidecar(KIVPrefs* prefs, std::string* why) {
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, true)) return false;
  const std::string other = KIVSidecarsSharedWith(rec.get());
  if (other.empty()) return false;
  if (why) {
    std::string sidecar;
    // Only the last path component is shown: /a/b/x.dat gives x.dat. A path with no slash is shown
    // whole, because npos + 1 wraps to 0.
    KIVGetXMLPrefsPath(true, rec.get(), nullptr, sidecar);
    *why = "\"" + GetFileName() + "\" was left unchanged: it and \"" + other + "\" in the same folder would share one settings file, \"" +
           sidecar.substr(sidecar.rfind('/') + 1) + "\"; rename one of them to give each its own.";
  }
  return true;
}

// The reading counterpart of RefusesSharedSidecar: it returns true only if a sidecar is really
// there and another file would share it. An item with no sidecar returns before the search for a
// sharing file.
bool CCachedImage::SharedSidecarUnread(KIVPrefs* prefs, std::string* why) {
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, true)) return false;
  std::vector<std::pair<const char*, std::string>> unread;  // what it is, its path
  std::string settings;
  KIVGetXMLPrefsPath(true, rec.get(), nullptr, settings);
  // The path has two forms, chosen by the first argument; the second is tried only when nothing
  // exists at the first.
  if (!DiskUtils::PathExists(settings)) KIVGetXMLPrefsPath(false, rec.get(), nullptr, settings);
  if (DiskUtils::PathExists(settings)) unread.emplace_back("settings file", settings);
  // Only the kinds that read one (a movie's) attach an XMP sidecar.
  if (rec->hasXMPSidecar) unread.emplace_back("XMP sidecar", KIVGetXMPSidecarPath(rec.get()));
  if (unread.empty()) return false;
  const std::string other = KIVSidecarsSharedWith(rec.get());
  if (other.empty()) return false;
  if (why) {
    // Old text is dropped first, then each sidecar adds its own line, so a file with both a
    // settings file and an XMP sidecar gives two lines.
    why->clear();
    for (const auto& [what, path] : unread)
      *why += std::string(why->empty() ? "" : "\n") + "\"" + GetFileName() + "\": its " + what + " \"" +
              path.substr(path.rfind('/') + 1) + "\" was not read: it and \"" + other +
              "\" in the same folder would share it, so it may hold the other's; rename one of them to give each its own.";
  }
  return true;
}

// Tests run in order and the first that applies supplies the reason: no image data, a shared
// settings file, then XMP that does not parse. Nothing is written here. False also covers a record
// that could not be loaded or has no local info, so callers load the record themselves. On false,
// why is left as it was.
bool CCachedImage::RefusesIPTCSave(KIVPrefs* prefs, std::string* why) {
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, true) || !KIVGetLocalImageInfo(rec.get())) return false;
  if (KIVHasNoImageData(rec.get())) {
    if (why) *why = "\"" + GetFileName() + "\" was left unchanged: it has no image data, only metadata; its metadata was not changed.";
    return true;
  }
  if (RefusesSharedSidecar(prefs, why)) return true;
  std::string what;
  // Only this one code refuses the save; any other result of the check lets it go ahead.
  if (KIVCheckXMPBeforeSave(prefs, rec.get(), &what) != kKIVBadJPEGData) return false;
  SKLog("'%s': %s does not parse; the IPTC save is refused", GetFilePath().c_str(), what.c_str());
  if (why)
    *why = "\"" + GetFileName() + "\" was left unchanged: " + what +
           " does not parse, so its IPTC and XMP cannot both be updated.";
  return true;
}

// Saves to the file when the record has the library's local info; otherwise it only fills the IPTC
// held in memory. A null iptc returns false before anything is touched.
bool CCachedImage::WriteIPTCRec(KIVPrefs* prefs, IPTCRec* iptc, std::string* why) {
  SKImageInfoPtr rec;
  if (!iptc || !GetImageInfoPtr(prefs, rec, true)) return false;
  // The library would write the IIM and keep that packet: the two would disagree.
  if (RefusesIPTCSave(prefs, why)) return false;
  KIVLocalImageInfoRec* local = KIVGetLocalImageInfo(rec.get());
  // The histogram is set aside here because the save resets it; it goes back in after the bracket.
  bool histogramComputed = false;
  decltype(local->histogram) histogram;
  if (local) {
    histogramComputed = local->histogramComputed;
    histogram = local->histogram;
  }
  bool success = false;
  RunWriteBracket(prefs, rec, [&](KIVImageInfoRec* r) {
    if (KIVGetLocalImageInfo(r)) {
      // A reason the caller already holds is not replaced by the library's words.
      const int code = KIVSaveIPTCForImage(prefs, r, iptc, true, true);
      // The library's words for a save it failed, for callers that name the photo.
      if (code != 0 && why && why->empty()) *why = KIVStatusText(code);
      success = code == 0;
      return;
    }
    // The record is attached together with its dispose function. If there is still none
    // afterwards, success stays false.
    if (!r->iptc) r->AttachIPTC(IPTCNewRecord(), IPTCDisposeRecord);
    if (!r->iptc) return;
    r->iptc->copy(*iptc);
    success = true;
  });
  // The library's re-read after the save starts the preview's histogram afresh.
  if ((local = KIVGetLocalImageInfo(rec.get()))) {
    // local was fetched again just above; the pointer taken before the save is not relied on after
    // it.
    local->histogramComputed = histogramComputed;
    local->histogram = histogram;
  }
  return success;
}

// ---- Pair operations ----

void CCachedImage::SyncPairImagePrefs(KIVPrefs* prefs) {
  // Brings the two records into line before a mark is written to both, with the side that carries
  // the pair's metadata as the source. If either record cannot be loaded, neither is changed.
  if (!m_companion) return;
  SKImageInfoPtr own, companion;
  if (!GetImageInfoPtr(prefs, own, true) || !m_companion->GetImageInfoPtr(prefs, companion, true)) return;
  if (UsesCompanionForMetadata())
    KIVCopyImagePrefs(companion.get(), own.get());
  else
    KIVCopyImagePrefs(own.get(), companion.get());
}

// The sync must come first: each file is then saved from a record that agrees with its partner.
// The companion is written even if the item's own write was refused.
void CCachedImage::SetTag(KIVPrefs* prefs, bool tag) {
  SyncPairImagePrefs(prefs);
  WriteTag(prefs, tag);
  if (m_companion) m_companion->WriteTag(prefs, tag);
}

// Without writeThrough only the loaded records change: no file is saved, no edit is opened, and
// the labels are not marked stale. The limit to -1 through 5 applies both ways.
void CCachedImage::SetRating(KIVPrefs* prefs, int16_t rating, bool writeThrough, std::vector<KIVFileNote>* notes) {
  if (!writeThrough) {
    SKImageInfoPtr rec;
    if (GetImageInfoPtr(prefs, rec, false)) rec->rating = LimitRating(rating);
    if (m_companion && m_companion->GetImageInfoPtr(prefs, rec, false)) rec->rating = LimitRating(rating);
    return;
  }
  SyncPairImagePrefs(prefs);
  WriteRating(prefs, rating, notes);
  if (m_companion) m_companion->WriteRating(prefs, rating, notes);
}

// Both files are attempted whatever happens to the first, so notes gains two entries for a pair.
void CCachedImage::SetColorClass(KIVPrefs* prefs, int16_t colorClass, std::vector<KIVFileNote>* notes) {
  SyncPairImagePrefs(prefs);
  WriteColorClass(prefs, colorClass, notes);
  if (m_companion) m_companion->WriteColorClass(prefs, colorClass, notes);
}

void CCachedImage::SetRotation(KIVPrefs* prefs, int16_t rotation) {
  WriteRotation(prefs, rotation);
  if (m_companion) m_companion->WriteRotation(prefs, rotation);
}

// The companion is tried only if the item did not fail, so reports gains one or two entries. Both
// share one local report, pushed as a copy each time.
bool CCachedImage::MaskUnmask(KIVPrefs* prefs, bool doMask, bool exif, bool iptc, bool xmp, bool icc,
                              std::vector<KIVMaskUnmaskReport>* reports) {
  KIVMaskUnmaskReport report;
  bool ok = WriteMaskUnmask(prefs, doMask, exif, iptc, xmp, icc, &report);
  if (reports) reports->push_back(report);
  if (ok && m_companion) {
    ok = m_companion->WriteMaskUnmask(prefs, doMask, exif, iptc, xmp, icc, &report);
    if (reports) reports->push_back(report);
  }
  return ok;
}

// A failure on the item stops here and leaves the companion at its old resolution.
bool CCachedImage::SetResolution(KIVPrefs* prefs, int16_t units, int16_t resolution,
                                std::vector<KIVFileNote>* notes) {
  bool ok = WriteResolution(prefs, units, resolution, notes);
  if (ok && m_companion) ok = m_companion->WriteResolution(prefs, units, resolution, notes);
  return ok;
}

bool CCachedImage::DeleteMetadata(KIVPrefs* prefs, bool exif, bool iptc, bool xmp, bool imageDescription,
                                  bool artist, bool icc, bool imagePrefs) {
  bool ok = WriteDeleteMetadata(prefs, exif, iptc, xmp, imageDescription, artist, icc, imagePrefs);
  if (ok && m_companion)
    ok = m_companion->WriteDeleteMetadata(prefs, exif, iptc, xmp, imageDescription, artist, icc, imagePrefs);
  return ok;
}

bool CCachedImage::RevertChanges(KIVPrefs* prefs, bool createBackup) {
  bool ok = WriteRevertChanges(prefs, createBackup);
  if (ok && m_companion) ok = m_companion->WriteRevertChanges(prefs, createBackup);
  return ok;
}

// The first code that is not 0 wins: 0 for the item and 3 for the companion give 3. A library
// error on the item does not keep the companion from being written; an unreadable item does.
bool CCachedImage::SetGPSInfo(KIVPrefs* prefs, const CCachedImageGPSValues& values, int* status) {
  int own = 0, other = 0;
  bool ok = WriteGPSInfo(prefs, values, &own);
  if (ok && m_companion) ok = m_companion->WriteGPSInfo(prefs, values, &other);
  if (status) *status = own ? own : other;
  return ok;
}

// ok alone is not enough to go on, since a refused folder returns true with a reason. Here why is
// always assigned, so an empty string clears whatever it held.
bool CCachedImage::SetCaptureTime(KIVPrefs* prefs, const VTDateTime& date, bool applyToCreation,
                                  bool applyToModification, bool applyToIPTC, int* moved, std::string* why) {
  std::string reason;
  bool ok = WriteCaptureTime(prefs, date, applyToCreation, applyToModification, applyToIPTC, moved, &reason);
  // A file left whole leaves its companion whole too: the pair keeps one capture date.
  if (ok && reason.empty() && m_companion)
    ok = m_companion->WriteCaptureTime(prefs, date, applyToCreation, applyToModification, applyToIPTC, moved,
                                       &reason);
  if (why) *why = reason;
  return ok;
}

// The companion is checked before the item is written, and the item's own check runs inside
// WriteIPTCRec, ahead of its write. A companion that cannot take IPTC is passed over and does not
// count as a failure.
bool CCachedImage::SaveIPTCRec(KIVPrefs* prefs, IPTCRec* iptc, std::string* why) {
  const bool companion = m_companion && m_companion->CanUpdateIPTC();
  // A pair is refused before either is written.
  if (companion && m_companion->RefusesIPTCSave(prefs, why)) return false;
  bool ok = WriteIPTCRec(prefs, iptc, why);
  if (ok && companion) ok = m_companion->WriteIPTCRec(prefs, iptc, why);
  return ok;
}

bool CCachedImage::SaveMainIPTCRec(KIVPrefs* prefs, IPTCRec* iptc, std::string* why) {
  return WriteIPTCRec(prefs, iptc, why);
}

// Returns false with why untouched if there is no companion or it cannot take IPTC.
bool CCachedImage::SaveCompanionIPTCRec(KIVPrefs* prefs, IPTCRec* iptc, std::string* why) {
  if (!m_companion || !m_companion->CanUpdateIPTC()) return false;
  return m_companion->WriteIPTCRec(prefs, iptc, why);
}

// Can be called on either half of a pair: the other half is the companion if there is one, else
// the primary. Without writeThrough only this item's loaded record loses its crop.
bool CCachedImage::RemoveCrop(KIVPrefs* prefs, bool draft, bool writeThrough) {
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, true)) return false;
  int code = KIVClearNormalizedCrop(prefs, rec.get(), draft);
  if (!writeThrough) return code == 0;
  RunWriteBracket(prefs, rec, [&](KIVImageInfoRec* r) { KIVSaveImagePrefs(prefs, r, true); });
  CCachedImage* other = m_companion ? m_companion : m_primary;
  SKImageInfoPtr otherRec;
  if (other && other->GetImageInfoPtr(prefs, otherRec, true)) {
    code = KIVClearNormalizedCrop(prefs, otherRec.get(), draft);
    other->RunWriteBracket(prefs, otherRec, [&](KIVImageInfoRec* r) { KIVSaveImagePrefs(prefs, r, true); });
  }
  return code == 0;
}

// Only a write-through is put to RefusesIPTCSave, because a crop set in memory touches no packet.
// The result speaks for this item's crop, not for the other half.
bool CCachedImage::SetNormalizedCrop(KIVPrefs* prefs, const KIVNormalizedCrop& crop, bool draft, bool writeThrough) {
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, true)) return false;
  // The crop goes into the XMP: a packet that does not parse takes nothing.
  if (writeThrough && RefusesIPTCSave(prefs, nullptr)) return false;
  const int code = KIVSetNormalizedCrop(prefs, rec.get(), crop, draft);
  if (writeThrough) {
    RunWriteBracket(prefs, rec, [&](KIVImageInfoRec* r) { KIVSaveImagePrefs(prefs, r, true); });
    CCachedImage* other = m_companion ? m_companion : m_primary;
    SKImageInfoPtr otherRec;
    // The other half is saved only if the crops were copied into its record.
    if (other && other->GetImageInfoPtr(prefs, otherRec, true) &&
        KIVCopyNormalizedCrops(prefs, rec.get(), otherRec.get()) == 0)
      other->RunWriteBracket(prefs, otherRec, [&](KIVImageInfoRec* r) { KIVSaveImagePrefs(prefs, r, true); });
  }
  return code == 0;
}

// ---- Readers ----

bool CCachedImage::GetTag(KIVPrefs* prefs) {
  SKImageInfoPtr rec;
  return GetMetadataImageInfo(prefs, rec) && rec->tag;
}

// Capped at 5 but not at the bottom, so a stored -1 reaches the caller. An unreadable item gives
// 0, the same as a rating of 0.
int16_t CCachedImage::GetRating(KIVPrefs* prefs) {
  SKImageInfoPtr rec;
  if (!GetMetadataImageInfo(prefs, rec)) return 0;
  return std::min<int16_t>(rec->rating, 5);
}

int16_t CCachedImage::GetColorClass(KIVPrefs* prefs) {
  SKImageInfoPtr rec;
  return GetMetadataImageInfo(prefs, rec) ? rec->colorClass : 0;
}

// A record whose info has not been read gives 0 rather than whatever rotation it holds.
int16_t CCachedImage::GetRotation(KIVPrefs* prefs) {
  SKImageInfoPtr rec;
  if (!GetDeepImageInfo(prefs, rec) || !rec->infoRead) return 0;
  return rec->rotation;
}

bool CCachedImage::HasCrop(KIVPrefs* prefs, bool draft) {
  SKImageInfoPtr rec;
  if (!GetShallowImageInfoPtr(rec, true, false)) return false;
  bool has = false;
  return KIVHasNormalizedCrop(prefs, rec.get(), draft, &has) == 0 && has;
}

// The full load is made only when the shallow record has not had its info read, which keeps
// repeated calls cheap.
bool CCachedImage::GetNormalizedCrop(KIVPrefs* prefs, KIVNormalizedCrop* out, bool draft) {
  SKImageInfoPtr rec;
  if (!out || !GetShallowImageInfoPtr(rec, true, false)) return false;
  if (!rec->infoRead && !GetImageInfoPtr(prefs, rec, false)) return false;
  return KIVGetNormalizedCrop(prefs, rec.get(), out, draft) == 0;
}

// Fills only the outputs that are not null, and gives zeros if the source could not be read. The
// rating is cut to 0 through 5, so a -1 that GetRating would return shows here as 0.
void CCachedImage::GetSoftEdits(KIVPrefs* prefs, uint32_t* capabilities, int16_t* rotation, bool* tag,
                                int16_t* colorClass, int16_t* rating, bool* hasSounds) {
  CCachedImage* source = UsesCompanionForMetadata() ? m_companion : this;
  SKImageInfoPtr rec;
  const bool deep = source->GetDeepImageInfo(prefs, rec) && rec->infoRead;
  if (capabilities) *capabilities = deep ? source->GetCapabilities() : 0;
  if (rotation) *rotation = deep ? rec->rotation : 0;
  if (tag) *tag = deep && rec->tag;
  if (colorClass) *colorClass = deep ? rec->colorClass : 0;
  if (rating) *rating = deep ? std::clamp<int16_t>(rec->rating, 0, 5) : 0;
  if (hasSounds) {
    // Sounds are taken from this item itself, even when the other values come from the companion.
    SKImageInfoPtr own;
    *hasSounds = GetShallowImageInfoPtr(own, false, false) && own->infoRead && own->soundCount != 0;
  }
}

// 0 stands both for a missing record and for a date that cannot be converted.
int64_t CCachedImage::GetModificationTime() {
  CCachedImage* source = UsesCompanionForMetadata() ? m_companion : this;
  SKImageInfoPtr rec;
  int64_t seconds = 0;
  if (!source->GetShallowImageInfoPtr(rec, true, false) || !rec->fileDate.ToTime(seconds)) return 0;
  return seconds;
}

// On failure out keeps its old value, so the caller should set it beforehand.
void CCachedImage::GetCaptureTime(KIVPrefs* prefs, VTDateTime& out) {
  CCachedImage* source = UsesCompanionForMetadata() ? m_companion : this;
  SKImageInfoPtr rec;
  if (source->GetImageInfoPtr(prefs, rec, false)) out = rec->captureDate;
}

// A proxy record, or one whose kind cannot be determined, returns false before any IPTC is loaded.
bool CCachedImage::LoadIPTCRec(KIVPrefs* prefs, IPTCRec* out) {
  SKImageInfoPtr rec;
  if (!out || !GetShallowImageInfoPtr(rec, true, false)) return false;
  bool notProxy = false;
  if (KIVIsNotProxy(rec.get(), &notProxy) != 0 || !notProxy) return false;
  return KIVLoadIPTCForImage(prefs, rec.get(), out, true) == 0;
}

// If the companion holds the pair's metadata but its load fails, the item's own IPTC is used.
bool CCachedImage::LoadMetadataIPTCRec(KIVPrefs* prefs, IPTCRec* out) {
  if (UsesCompanionForMetadata() && m_companion->LoadIPTCRec(prefs, out)) return true;
  return LoadIPTCRec(prefs, out);
}

// Drops the IPTC and info held in memory, without writing them, so unsaved changes there are lost.
// For a pair, the companion's result is the one returned.
bool CCachedImage::FlushIPTCRec(KIVPrefs* prefs) {
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, true)) return false;
  KIVDisposeImageIPTC(rec.get());
  KIVResetImageInfo(rec.get());
  m_labelsStale = 1;
  if (m_companion) return m_companion->FlushIPTCRec(prefs);
  return true;
}

bool CCachedImage::HasIPTC(KIVPrefs* prefs) {
  SKImageInfoPtr rec;
  bool has = false;
  return GetImageInfoPtr(prefs, rec, true) && KIVHaveIPTC(prefs, rec.get(), false, &has) == 0 && has;
}

// Asks only whether this is a real image and not a proxy; CanUpdateIPTC is the one that asks
// whether the format can be written.
bool CCachedImage::CanHaveIPTC() {
  SKImageInfoPtr rec;
  bool notProxy = false;
  return GetShallowImageInfoPtr(rec, true, false) && KIVIsNotProxy(rec.get(), &notProxy) == 0 && notProxy;
}

bool CCachedImage::CanUpdateIPTC() {
  SKImageInfoPtr rec;
  bool can = false;
  return GetShallowImageInfoPtr(rec, true, false) &&
         KIVCanUpdateIPTC(&KIVPrefs::GetGlobalKIVPrefs(), rec.get(), &can) == 0 && can;
}

namespace {

// Why the image library cannot read the file, in words (a file cut inside its EXIF
// block); "" when a fresh read succeeds.
std::string FreshReadFailure(const std::string& path) {
  // Goes to the file itself and past the item's record, so it shows the current state on disk.
  // Each step runs only if the one before succeeded, and the image is closed whenever it was
  // opened, even if reading its info then failed.
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = 0;
  int status = KIVGetType(prefs, path.c_str(), &type, true, true);
  KIVImageInfoRec* read = nullptr;
  if (status == kKIVOK) status = KIVGetDescription(prefs, path.c_str(), type, &read);
  if (status == kKIVOK) status = KIVGetImageInfo(prefs, read, 1);
  if (read) KIVCloseImage(&read);
  return status == kKIVOK ? std::string() : KIVStatusWords(status);
}

}  // namespace

std::string CCachedImage::WhyUnreadable() { return FreshReadFailure(GetFilePath()); }

// An empty string means that IPTC can be written. The tests run from the broadest obstacle to the
// narrowest: no record, a kind that cannot be read, a failed query, a format that cannot be
// written.
std::string CCachedImage::WhyCannotUpdateIPTC() {
  SKImageInfoPtr rec;
  if (!GetShallowImageInfoPtr(rec, true, false)) {
    const std::string why = FreshReadFailure(GetFilePath());
    return why.empty() ? std::string("the file could not be read") : "the file could not be read: " + why;
  }
  if (rec->typeCode == kKIVProxyType) return "Skarda cannot read this kind of file";
  bool can = false;
  const int status = KIVCanUpdateIPTC(&KIVPrefs::GetGlobalKIVPrefs(), rec.get(), &can);
  if (status != 0) {
    const std::string why = FreshReadFailure(GetFilePath());
    // The fresh read's explanation is preferred; the status of the failed query is used only if
    // that read succeeds.
    return "the file could not be read: " + (why.empty() ? std::string(KIVStatusWords(status)) : why);
  }
  return can ? std::string() : "Skarda cannot write IPTC into this kind of file";
}

// ---- Labels ----

void CCachedImage::RefreshLabels() {
  if (m_labelsStale == 0) return;
  SKImageInfoPtr rec;
  // Returns with the stale flag still set, so the old texts stay visible and the next call tries
  // again once the record has been read and has its IPTC.
  if (!GetShallowImageInfoPtr(rec, false, false) || !rec->infoRead || !rec->iptc) return;
  // Expansion is given a copy, which keeps the record's own IPTC out of it; the copy is disposed
  // of at the end.
  IPTCRec* copy = IPTCNewRecord(rec->iptc);
  if (!copy) return;
  const ContactSheetSettings& settings = GetContactSheetSettings();
  for (int i = 0; i < 3; ++i) {
    std::string text = settings.thumbnailLabels[i];
    CCachedImageGetServices().ExpandVariablesForImage(&KIVPrefs::GetGlobalKIVPrefs(), rec.get(), copy, text);
    LineEndingsToSpaces(text);
    m_labels[i] = text;
  }
  // Cleared only after all three texts are stored.
  m_labelsStale = 0;
  IPTCDisposeRecord(&copy);
}

// n counts from 1: 1 reads m_labels[0] and 3 reads m_labels[2], while 0 or 4 gives an empty
// string.
void CCachedImage::GetLabel(int n, std::string& out) {
  RefreshLabels();
  out = (n >= 1 && n <= 3) ? m_labels[n - 1].str() : std::string();
}
