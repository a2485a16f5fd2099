/*
 * Keeps the stationery pad in the preferences, loads IPTC and XMP files into records, writes
 * records as XMP files and merges files into the pad. A pad is read from its XMP text if there is
 * one, else from the older packed record with its separate settings; saving writes XMP only. File
 * loads fill a scratch record and copy it over once they succeed. A merge loads the pad, loads the
 * file, applies the file to the pad and saves the pad. Exceptions caught on the way are logged and
 * turned into the return value.
 */
#include "Metadata/IPTCMetadataFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "Foundation/FILEUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/VTDateTime.h"
#include "Foundation/VTFileIO.h"
#include "Foundation/XMLDocument.h"
#include "Records/KIVPrefs.h"
#include "Records/KIVStatus.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCInternal.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCStationery.h"
#include "Metadata/XMPRead.h"
#include "Metadata/XMPWrite.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/SettingsGroupsTable.h"
#include "Settings/SettingsTransferSteps.h"
#include "Settings/PreferencesIPTCXMP.h"
#include "Settings/SettingsStore.h"

namespace {

const KIVPrefs& PrefsOrGlobal(const KIVPrefs* prefs) { return prefs ? *prefs : KIVPrefs::GetGlobalKIVPrefs(); }

// The stored blob, zero-padded to at least `minimum` bytes; false when the key is
// absent or the bytes could not be had.
bool ReadBlob(CPreferences* preferences, const char* key, size_t minimum, std::vector<uint8_t>& out) {
  size_t length = 0;
  // Called with a null buffer first, only to learn the length; the call at the end fetches the
  // bytes.
  if (!preferences->GetBinaryData(key, nullptr, length)) return false;
  try {
    // The padding lets ReadFlagBlob index every flag even when a shorter blob was stored; the
    // flags it lacks read as false.
    out.assign(length > minimum ? length : minimum, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  size_t capacity = out.size();
  // An empty value counts as read, and `out` then holds just the `minimum` zeros.
  return length == 0 || preferences->GetBinaryData(key, out.data(), capacity);
}

void ReadFlagBlob(CPreferences* preferences, const char* key, bool* flags) {
  std::vector<uint8_t> blob;
  // An absent blob leaves the flags as the record had them.
  if (!ReadBlob(preferences, key, kIPTCFlagCount, blob)) return;
  for (int i = 0; i < kIPTCFlagCount; ++i) flags[i] = blob[static_cast<size_t>(i)] != 0;
}

// The settings the earlier form kept beside the packed record; under an XMP pad they
// are the defaults the packet's own settings replace.
void ReadEarlierFormSettings(CPreferences* preferences, IPTCRec* rec) {
  size_t length = 0;
  // The apply key decides for both blobs. WriteStationeryPadToPreferences deletes the two
  // together, so for a pad saved as XMP this step changes no flags.
  if (preferences->GetBinaryData(kStationeryPadApplyFieldsKey, nullptr, length)) {
    ReadFlagBlob(preferences, kStationeryPadApplyFieldsKey, rec->applyFlags);
    ReadFlagBlob(preferences, kStationeryPadMergeFieldsKey, rec->mergeFlags);
  }
  // Has to follow the merge flags, which supply the default: without a stored style, a caption
  // marked for merging gets style 2, any other style 1.
  const int captionIndex = IPTCDataSetToFieldIndex(kIPTCCaption, 0);
  // The index is checked against the flag array before use, as the lookup may have no field to
  // offer.
  const bool captionMerged = captionIndex >= 0 && captionIndex < kIPTCFlagCount && rec->mergeFlags[captionIndex];
  rec->captionMergeStyle =
      static_cast<uint32_t>(preferences->GetInt(kStationeryPadCaptionMergeStyleKey, captionMerged ? 2 : 1));
  rec->applyQwCustom = preferences->GetBool(kStationeryPadApplyQWCustomKey, false);
  rec->mergeQwCustom = preferences->GetBool(kStationeryPadMergeQWCustomKey, false);
}

// Writes `text` as the whole file at `path` through the file layer's work file and
// rename, so the path holds either the old file or the whole new one. A file this
// call created is removed again when the write fails.
bool WriteFileSafely(const char* path, const std::string& text) {
  // The rewrite call below takes 32-bit sizes, so longer text is refused before anything is
  // created.
  if (text.size() > UINT32_MAX) return false;
  bool created = false;
  int64_t oldSize = 0;
  if (!VTFileGetSize(path, &oldSize)) {
    // An empty file first, so that one rewrite (which keeps what it replaces intact
    // until the rename) serves new and existing files alike.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Only the file's existence is needed here; the rewrite below works from the path.
      close(fd);
      // Set only when this call made the file, since it permits the unlink below; a file that was
      // already there must survive a failed write.
      created = true;
    } else if (errno != EEXIST) {
      SKLog("Could not create \"%s\", errno: %d", path, errno);
      return false;
    }
    // Asked again because a file that appeared in the meantime may have content. The -1 skips the
    // rewrite, and `status` stays an error.
    if (!VTFileGetSize(path, &oldSize)) oldSize = -1;
  }
  int status = kFILEParamErr;
  if (oldSize >= 0 && oldSize <= static_cast<int64_t>(UINT32_MAX)) {
    // Replaces the range from 0 to the old size, which is the whole file, so nothing of a longer
    // old text remains behind the new one.
    status = FILEReplaceDataInFile(path, 0, static_cast<uint32_t>(oldSize), static_cast<uint32_t>(text.size()),
                                   text.data());
  }
  if (status != kFILENoErr) {
    SKLog("Could not write \"%s\": file rewrite status %d", path, status);
    if (created) unlink(path);
    return false;
  }
  return true;
}

// The pad reaches the preferences only in the last step, so a failure to load the pad or the file
// leaves the stored pad as it was.
bool MergeFileIntoPad(SettingsStore& settings, const KIVPrefs* prefs, const char* path, bool xmp) {
  IPTCRec* pad = IPTCNewRecord();
  IPTCRec* file = IPTCNewRecord();
  bool ok = false;
  try {
    if (pad && file && IPTC_XMP_Utils::LoadStationeryPad(prefs, pad)) {
      // A successful load also updates lastIPTCLoadTypeWasIPT in the settings, and that stays so
      // even if the save below fails.
      const bool loaded = xmp ? IPTC_XMP_Utils::LoadIPTCFromXMPFile(settings.iptcXmp, path, true, true, file)
                              : IPTC_XMP_Utils::LoadIPTCFromBinaryFile(settings.iptcXmp, prefs, path, true, file);
      if (loaded) {
        // The pad's merge choices govern; apply choices only accumulate.
        for (int i = 0; i < kIPTCFlagCount; ++i) {
          // The file's merge flags are overwritten with the pad's, while an apply flag set on
          // either side ends up set in the pad.
          file->mergeFlags[i] = pad->mergeFlags[i];
          if (file->applyFlags[i]) pad->applyFlags[i] = true;
        }
        // The custom fields follow the same rule, but only for XMP and only with those features
        // switched on.
        if (xmp && settings.application.qwCustomFeaturesEnabled) {
          file->mergeQwCustom = pad->mergeQwCustom;
          if (file->applyQwCustom) pad->applyQwCustom = true;
        }
        // The file plays the stationery and the pad is the record it is applied to, which is why
        // the pad is saved next.
        IPTCApplyStationery(file, pad, nullptr, nullptr);
        ok = IPTC_XMP_Utils::SaveStationeryPad(prefs, pad);
      }
    }
  } catch (...) {
    IPTC_LOG_UNEXPECTED(xmp ? "IPTC_XMP_Utils::MergeXMPFileIntoStationeryPad()"
                            : "IPTC_XMP_Utils::MergeIIMFileIntoStationeryPad()");
    ok = false;
  }
  // Stands after the try block so that success, failure and a caught exception all release both
  // records; an early return above would leak them.
  IPTCDisposeRecord(&pad);
  IPTCDisposeRecord(&file);
  return ok;
}

// The whole file; false for anything but a readable regular file (a folder opens
// for reading but holds no metadata).
bool ReadMetadataFile(const char* path, std::string& out) {
  // stat follows links, so a link to a regular file is accepted.
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ReadFileToString(path, out);
}

}  // namespace

namespace IPTC_XMP_Utils {

// False only for a null record. Missing preferences, no stored pad and a caught exception all
// return true, so a caller that must know whether a pad was there passes `found`.
bool ReadStationeryPadFromPreferences(const KIVPrefs* prefs, CPreferences* preferences, IPTCRec* rec,
                                      bool* found) {
  if (found) *found = false;
  if (!rec) return false;
  if (!preferences) return true;
  try {
    const std::string xmp = preferences->GetString(kStationeryPadXMPKey, "");
    if (!xmp.empty()) {
      // Goes before the packet is loaded; the other way round, these defaults would overwrite what
      // the packet says.
      ReadEarlierFormSettings(preferences, rec);
      LoadXMPMetadata(xmp.data(), xmp.size(), nullptr, true, true, rec);
      if (found) *found = true;
      return true;
    }
    std::vector<uint8_t> packed;
    if (ReadBlob(preferences, kStationeryPadPackedRecordKey, 0, packed)) {
      const IPTCCodingPrefs coding = IPTCCodingFromKIVPrefs(PrefsOrGlobal(prefs));
      // An empty packed record unpacks nothing but still counts as a found pad, and its separate
      // settings are read.
      if (!packed.empty())
        IPTCUnpackRecFromBinary(&coding, packed.data(), static_cast<uint32_t>(packed.size()), false, rec);
      if (found) *found = true;
      // Here the settings come after the record, so they win over whatever unpacking left in those
      // fields.
      ReadEarlierFormSettings(preferences, rec);
      // Only the packed form takes this step: it uses either today's date or the stored date
      // style, never both.
      if (GetIPTCXMPGroupSettings().alwaysUseTodaysDate != 0) {
        VTDateTime today;
        today.SetToToday();
        IPTCSetDateCreatedDateOnly(rec, today);
      } else {
        rec->applyDateType = static_cast<uint16_t>(preferences->GetInt(kStationeryPadDateStyleKey, 0));
      }
    }
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::ReadStationeryPadFromPreferences()");
  }
  return true;
}

bool LoadStationeryPadFromPreferences(const KIVPrefs* prefs, CPreferences* preferences, IPTCRec* rec) {
  return ReadStationeryPadFromPreferences(prefs, preferences, rec, nullptr);
}

bool LoadStationeryPad(const KIVPrefs* prefs, IPTCRec* rec) {
  if (!rec) return false;
  return LoadStationeryPadFromPreferences(prefs, CPreferences::GetPreferences(), rec);
}

// Null preferences fail here, though the reading side accepts them: a pad that was not stored must
// not look saved.
bool WriteStationeryPadToPreferences(const KIVPrefs* prefs, CPreferences* preferences, const IPTCRec* rec) {
  if (!rec || !preferences) return false;
  try {
    std::string text;
    // Writes all fields, not just the flagged ones, together with the stationery settings that
    // replace the deleted blobs.
    if (!BuildIPTCRecordAsXMP(&PrefsOrGlobal(prefs), nullptr, rec, text, false, true)) return false;
    // The flags travel inside the XMP now; the blobs go only once it is stored.
    if (!preferences->SetString(kStationeryPadXMPKey, text)) return false;
    preferences->DeleteValue(kStationeryPadApplyFieldsKey);
    preferences->DeleteValue(kStationeryPadMergeFieldsKey);
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::WriteStationeryPadToPreferences()");
    return false;
  }
}

bool SaveStationeryPad(const KIVPrefs* prefs, const IPTCRec* rec) {
  if (!rec) return false;
  return WriteStationeryPadToPreferences(prefs, CPreferences::GetPreferences(), rec);
}

// Copies by reading into a record and writing that out, so a pad in the older packed form arrives
// at the destination as XMP.
void CopyStationeryPadPrefs(CPreferences* from, CPreferences* to) {
  if (!from || !to) return;
  IPTCRec* pad = IPTCNewRecord();
  if (!pad) return;
  const KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  bool found = false;
  // A set without a pad must not blank the destination's.
  if (ReadStationeryPadFromPreferences(&prefs, from, pad, &found) && found)
    WriteStationeryPadToPreferences(&prefs, to, pad);
  IPTCDisposeRecord(&pad);
}

bool LoadIPTCFromBinaryFile(IPTCXMPGroupSettings& settings, const KIVPrefs* prefs, const char* path, bool setFlags,
                            IPTCRec* rec) {
  if (!rec || !path) return false;
  try {
    std::string bytes;
    if (!ReadMetadataFile(path, bytes)) {
      SKLog("Could not read the IPTC file \"%s\"", path);
      return false;
    }
    const IPTCCodingPrefs coding = IPTCCodingFromKIVPrefs(PrefsOrGlobal(prefs));
    // Unpacking into a scratch record keeps the caller's record whole on failure.
    IPTCRec loaded(*rec);
    // Zero is success for the unpacker. The scratch record starts as a copy of the caller's, so
    // the file is read on top of what `rec` already holds.
    if (IPTCUnpackRecFromBinary(&coding, reinterpret_cast<const uint8_t*>(bytes.data()),
                                static_cast<uint32_t>(bytes.size()), setFlags, &loaded) != 0)
      return false;
    rec->copy(loaded);
    // Set last, so a failed load leaves the remembered file type alone; LoadIPTCFromXMPFile sets
    // the same flag to false.
    settings.lastIPTCLoadTypeWasIPT = true;
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::LoadIPTCFromBinaryFile()");
    return false;
  }
}

bool LoadIPTCFromXMPFile(IPTCXMPGroupSettings& settings, const char* path, bool setFlags, bool readStationery,
                         IPTCRec* rec) {
  if (!rec || !path) return false;
  try {
    std::string text;
    // An empty file holds no packet, though the toolkit would parse it as one.
    if (!ReadMetadataFile(path, text) || text.empty()) {
      SKLog("Could not read the XMP file \"%s\"", path);
      return false;
    }
    IPTCRec loaded(*rec);
    if (!LoadXMPMetadata(text.data(), text.size(), nullptr, setFlags, readStationery, &loaded)) return false;
    rec->copy(loaded);
    settings.lastIPTCLoadTypeWasIPT = false;
    return true;
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::LoadIPTCFromXMPFile()");
    return false;
  }
}

bool SaveIPTCAsXMPFile(IPTCXMPGroupSettings& settings, const KIVPrefs* prefs, const IPTCRec* rec, const char* path,
                       bool onlyFlagged, bool withStationery) {
  // Set before any check, so even a failed save is remembered as XMP, whereas the load functions
  // note their type only on success.
  settings.lastIPTCSaveTypeWasIPT = false;
  if (!rec || !path) return false;
  try {
    // Tested before the path is touched, so a file already there keeps its content when nothing is
    // flagged.
    if (onlyFlagged && !IPTCHasFlaggedFields(rec)) {
      SKLog("No field is flagged: \"%s\" was not written", path);
      return false;
    }
    std::string text;
    // The packet is complete in memory before the file is opened, so a failed build leaves the
    // path alone.
    if (!BuildIPTCRecordAsXMP(&PrefsOrGlobal(prefs), nullptr, rec, text, onlyFlagged, withStationery)) return false;
    return WriteFileSafely(path, text);
  } catch (...) {
    IPTC_LOG_UNEXPECTED("IPTC_XMP_Utils::SaveIPTCAsXMPFile()");
    return false;
  }
}

bool MergeIIMFileIntoStationeryPad(SettingsStore& settings, const KIVPrefs* prefs, const char* path) {
  return MergeFileIntoPad(settings, prefs, path, false);
}

bool MergeXMPFileIntoStationeryPad(SettingsStore& settings, const KIVPrefs* prefs, const char* path) {
  return MergeFileIntoPad(settings, prefs, path, true);
}

}  // namespace IPTC_XMP_Utils

// The caller owns the record returned. After a failed load the result is what IPTCDisposeRecord
// leaves in `rec`, so that call has to clear the pointer. `prefs` is not used.
IPTCRec* IPTCNewRecordFromXMPText(const KIVPrefs* /*prefs*/, const std::string& text) {
  IPTCRec* rec = IPTCNewRecord();
  if (!rec) return nullptr;
  if (!IPTC_XMP_Utils::LoadXMPMetadata(text.data(), text.size(), nullptr, false, false, rec))
    IPTCDisposeRecord(&rec);
  return rec;
}

// Passes false for reading stationery settings, so any in the packet are not asked for;
// LoadIPTCFromXMPFile leaves that choice to its caller.
bool IPTCLoadXMPIntoRecord(const char* text, size_t length, KIVImageInfoRec* info, bool setFlags, IPTCRec* rec) {
  return IPTC_XMP_Utils::LoadXMPMetadata(text, length, info, setFlags, false, rec);
}

// Registers the pad's copy as a step of its own settings group, because a pad may need converting
// and cannot simply be copied key by key.
void IPTCInstallStationeryPadTransfers() {
  RegisterSettingsStep("IPTC_XMP_Utils::CopyStationeryPadPrefs", kSettingsGroupStationeryPad,
                       &IPTC_XMP_Utils::CopyStationeryPadPrefs);
}
