/*
 * Keeps an image, its companion files and its record in step while the image is renamed or
 * stripped of metadata. A rename first plans each companion's new name and looks for clashes, then
 * moves the image, sets the record's path and works through the plan, editing the record's
 * companion list as it goes. Deletion goes through the procedures of the type's module, then the
 * resource fork and the sidecar, and ends by reading the record again, since positions stored in
 * it may no longer fit the file. The fork code works on a buffer in memory and checks bounds at
 * each read.
 */
#include "KIV/KIVFileOps.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/DiskUtils.h"
#include "Foundation/DiskUtilsVolumes.h"
#include "Foundation/FILEUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "KIV/KIV.h"
#include "KIV/KIVNoImageData.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVInternal.h"
#include "KIV/KIVMetadataLoad.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/XMPNamespaces.h"
#include "Settings/PreferencesFileHandling.h"

using namespace kiv_internal;

namespace {

constexpr uint32_t kTypeANPA = 0x414E5041;  // 'ANPA'
constexpr uint16_t kIPTCResourceID = 10000;

bool Get16(const uint8_t* p, uint64_t size, uint64_t at, uint16_t* v) {
  // Testing `at` first keeps the subtraction from wrapping, which `at + 2 > size` could do for a
  // huge offset. With size 10, offset 8 passes and offset 9 fails because one byte is left. The
  // value is read big-endian.
  if (at > size || size - at < 2) return false;
  *v = uint16_t((p[at] << 8) | p[at + 1]);
  return true;
}

bool Get32(const uint8_t* p, uint64_t size, uint64_t at, uint32_t* v) {
  // The same wrap-free test for four bytes: with size 10, offset 6 is the last that passes.
  if (at > size || size - at < 4) return false;
  *v = (uint32_t(p[at]) << 24) | (uint32_t(p[at + 1]) << 16) | (uint32_t(p[at + 2]) << 8) | p[at + 3];
  return true;
}

// True when both paths name one existing file (a change of letter case on a
// case-insensitive volume, or the same name).
bool SameFileOnDisk(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  // Device and inode together identify a file. If either path is missing the answer is false, so a
  // free new name never counts as the same file.
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsWavName(const std::string& name) {
  return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".wav") == 0;
}

// Base and extension as companion naming splits them: the extension needs a dot that
// is not the first character and at least two characters after it.
void SplitName(const std::string& name, std::string& base, std::string& extension) {
  const size_t dot = name.rfind('.');
  // "IMG_1.CR2.xmp" splits at its last dot into "IMG_1.CR2" and "xmp", while ".xmp" and "a.c" stay
  // whole with an empty extension.
  if (dot == std::string::npos || dot == 0 || name.size() - dot - 1 < 2) {
    base = name;
    extension.clear();
    return;
  }
  base = name.substr(0, dot);
  extension = name.substr(dot + 1);
}

std::string WithoutExtension(const std::string& name) {
  std::string base, extension;
  SplitName(name, base, extension);
  return base;
}

// Removes `path` so a rename may take its name. 0, 6 or 5.
int ClearTakenName(const std::string& path) {
  // A file that cannot be made writable is reported before any delete is tried, so it stays in
  // place.
  if (!DiskUtils::MakeWritable(path)) return kKIVCannotMakeWritable;
  return DiskUtils::DeleteFile(path) ? kKIVOK : kKIVFileError;
}

// One companion's planned rename.
struct CompanionRename {
  // Position in `attachedNames` when the plan was made. Entries removed while the plan is carried
  // out shift it, so it has to be corrected before use.
  size_t index = 0;
  std::string oldPath, newPath, newName;
  // `newExists` means that a different file holds the new name; an unchanged name or a mere change
  // of letter case leaves it false.
  bool oldExists = false, newExists = false;
};

// The classic resource-fork step of deleting IPTC; every failure is ignored.
void BlankResourceForkIPTCOfFile(KIVImageInfoRec* rec) {
  if (rec->resourceForkSize == 0) return;
  // macOS opens a file's resource fork as a file of its own under this path suffix.
  const std::string forkPath = rec->GetFullPath() + "/..namedfork/rsrc";
  VTFILE* f = vtfopen(forkPath.c_str(), "r+b");
  if (!f) return;
  int64_t size = 0;
  if (vtfseek(f, 0, SEEK_END) && vtftell(f, &size) && size > 0 && uint64_t(size) < kKIVMaxFileSize &&
      vtfseek(f, 0, SEEK_SET)) {
    std::vector<uint8_t> fork(static_cast<size_t>(size));
    // The fork is written back only after the blanking reported success. The same number of bytes
    // goes over the old ones from the start, so the fork keeps its length and its other resources
    // stay where they were.
    if (vtfread(f, fork.data(), uint32_t(size)) && KIVBlankResourceForkIPTC(fork.data(), fork.size()) == 0 &&
        vtfseek(f, 0, SEEK_SET))
      vtfwrite(f, fork.data(), uint32_t(size));
  }
  vtfclose(f);
}

}  // namespace

// ---- Companions ----

namespace kiv_internal {

// Names and appended flags are parallel lists, so both have to close the gap. With flags 0, 1, 1
// and index 0 removed, the flags become 1, 1, 0 and the count 2.
void RemoveCompanion(KIVImageInfoRec* rec, size_t index) {
  if (index >= rec->attachedNames.size()) return;
  // A copy, because the erase destroys the string and the sound test at the end still needs it.
  const std::string name = rec->attachedNames[index];
  rec->attachedNames.erase(rec->attachedNames.begin() + long(index));
  const int count = rec->attachedCount;
  for (int k = int(index); k + 1 < count && k + 1 < kKIVMaxAttachedFiles; ++k)
    rec->attachedAppended[k] = rec->attachedAppended[k + 1];
  if (count > 0) {
    rec->attachedAppended[count - 1] = false;
    rec->attachedCount = int16_t(count - 1);
  }
  // Sounds are counted apart from the other companions; the test against zero keeps the count from
  // going negative.
  if (KIVIsSoundFileName(name.c_str()) && rec->soundCount > 0) --rec->soundCount;
}

// An index past the flag array answers false, so such a companion is treated as named after the
// image's base name.
bool IsAppendedCompanion(const KIVImageInfoRec* rec, size_t index) {
  return index < size_t(kKIVMaxAttachedFiles) && rec->attachedAppended[index];
}

}  // namespace kiv_internal

// ---- Extension case ----

void KIVSetExtensionCase(std::string& name, bool upper) {
  // The decrement inside the condition lets the unsigned index reach 0 and then stop without
  // wrapping.
  for (size_t i = name.size(); i-- > 0;) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // Reaching a separator means the last component has no dot, so "a.b/photo" stays as it is.
    if (c == '/' || c == '\\' || c < 0x20) return;
    if (c != '.') continue;
    // Unlike SplitName this takes a leading dot or a single letter too: ".jpg" becomes ".JPG". The
    // casts matter because toupper and tolower are undefined for negative char values.
    for (size_t k = i + 1; k < name.size(); ++k)
      name[k] = char(upper ? std::toupper(uint8_t(name[k])) : std::tolower(uint8_t(name[k])));
    return;
  }
}

void KIVSetExtensionCase(std::string& name) {
  KIVSetExtensionCase(name, GetFileHandlingSettings().useUppercaseExtensions);
}

// ---- Companion names ----

bool GetNewAttachedName(bool namedAfterFullName, const std::string& companionName, const std::string& oldImageName,
                        const std::string& newImageName, std::string& newCompanionName) {
  try {
    std::string base, extension;
    SplitName(companionName, base, extension);
    // A companion such as "IMG_1.CR2.xmp" has the base "IMG_1.CR2" and is measured against the
    // full image name; "IMG_1.xmp" is measured against "IMG_1".
    const std::string oldName = namedAfterFullName ? oldImageName : WithoutExtension(oldImageName);
    const std::string newName = namedAfterFullName ? newImageName : WithoutExtension(newImageName);
    // Equal lengths are also what the sound test below relies on: once the base has four
    // characters, so has `oldName`, and its `size() - 4` cannot wrap.
    if (base.size() != oldName.size()) return false;
    if (namedAfterFullName) {
      newCompanionName = newName + "." + extension;
      return true;
    }
    if (CompareCaseInsensitive(base, oldName) == 0) {
      newCompanionName = newName + "." + extension;
      return true;
    }
    // Camera sound files: SND_0001.WAV beside IMG_0001.JPG.
    if (IsWavName(companionName) && base.size() >= 4 &&
        CompareCaseInsensitive(base.substr(base.size() - 4), oldName.substr(oldName.size() - 4)) == 0) {
      // Renaming IMG_0001.JPG to Beach.JPG turns SND_0001.WAV into Beach.WAV. If the image name
      // does not change, the sound keeps its own name instead of becoming IMG_0001.WAV.
      newCompanionName = newImageName == oldImageName ? companionName : newName + "." + extension;
      return true;
    }
    return false;
  } catch (...) {
    SKLog("Unexpected exception in GetNewAttachedName ()");
    return false;
  }
}

// ---- Renaming ----

int KIVRenameFile(KIVPrefs* prefs, KIVImageInfoRec* rec, bool replaceExisting, const char* newName, bool exactName) {
  // Returns during the checks and the planning leave disk and record untouched. After the image
  // has moved nothing is rolled back: most companion failures are noted and the loop goes on with
  // the next one.
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    const KIVPluginProcs* procs = nullptr;
    if (!L || !newName || !newName[0] || !FindModule(rec->typeCode, nullptr, nullptr, &procs))
      return kKIVBadArgument;
    // The name stays a name in the image's folder: no way into another folder.
    const std::string given = newName;
    if (given.find('/') != std::string::npos || given == "." || given == "..") return kKIVBadArgument;

    const std::string folder = rec->GetFolderPath();
    const std::string oldName = rec->GetFileName();
    const std::string oldPath = rec->GetFullPath();
    std::string imageName = newName;
    if (!exactName) KIVSetExtensionCase(imageName);
    const std::string newPath = PathUtils::AppendPathComponent(folder, imageName);
    // An unchanged path does not end the call, since companions may still need a new extension
    // case or have to leave the list because their file is gone.
    const bool sameFile = newPath == oldPath;
    // On a case-insensitive volume a change of letter case finds the image itself
    // under the new name, which must not be deleted.
    const bool caseOnly = !sameFile && SameFileOnDisk(newPath, oldPath);

    // Plan the companions first, so a clash is found before anything moves.
    std::vector<CompanionRename> plan;
    for (size_t i = 0; i < rec->attachedNames.size(); ++i) {
      CompanionRename c;
      c.index = i;
      std::string name;
      // Companions are named after the name as given: only their own last extension
      // gets the case (Holiday.CR2 -> Holiday.cr2 keeps Holiday.CR2.xmp).
      if (!GetNewAttachedName(IsAppendedCompanion(rec, i), rec->attachedNames[i], oldName, newName, name))
        name = rec->attachedNames[i];
      if (!exactName) KIVSetExtensionCase(name);
      c.newName = name;
      c.oldPath = PathUtils::AppendPathComponent(folder, rec->attachedNames[i]);
      c.newPath = PathUtils::AppendPathComponent(folder, name);
      c.oldExists = DiskUtils::PathExists(c.oldPath);
      c.newExists = c.newPath != c.oldPath && DiskUtils::PathExists(c.newPath) && !SameFileOnDisk(c.newPath, c.oldPath);
      // A companion whose own file is missing cannot clash, as nothing would be moved onto the
      // taken name.
      if (c.oldExists && c.newExists && !replaceExisting) {
        SKLog("KIVRenameFile(): '%s' is taken, '%s' keeps its name", c.newPath.c_str(), c.oldPath.c_str());
        return kKIVFileError;
      }
      plan.push_back(c);
    }

    // This waits until the whole plan has passed, so a companion clash cannot cost the user the
    // file that holds the image's new name.
    if (!sameFile && !caseOnly && DiskUtils::PathExists(newPath)) {
      if (!replaceExisting) return kKIVFileError;
      if (int status = ClearTakenName(newPath)) return status;
    }

    // A module with its own rename gets the bare name, not a path, and is called even when the
    // name stays the same. The writable step below is then skipped.
    if (procs->RenameFile) {
      if (int status = procs->RenameFile(prefs, rec, imageName.c_str())) return status;
    } else if (!sameFile) {
      uint32_t mode = 0;
      // The earlier mode is kept in `mode` and put back under whichever name the file ends up
      // with: the old one after a failed rename, the new one after a good one.
      if (!DiskUtils::MakeWritable(oldPath, &mode)) return kKIVCannotMakeWritable;
      if (!DiskUtils::Rename(oldPath, newPath)) {
        DiskUtils::RestoreFileMode(oldPath, mode);
        return kKIVFileError;
      }
      DiskUtils::RestoreFileMode(newPath, mode);
    }
    // The record follows the image before the companions are touched, so an early return from the
    // loop still leaves it naming the file that moved.
    rec->SetPath(newPath);

    int noted = kKIVOK;
    size_t removed = 0;
    for (CompanionRename& c : plan) {
      // Each removal moves later entries down by one: after entry 0 is dropped, the companion
      // planned at index 1 is found at 0.
      const size_t at = c.index - removed;
      if (c.newPath == c.oldPath) {
        // With no new name there is nothing to move, but a companion whose file has gone leaves
        // the list.
        if (!c.oldExists) {
          RemoveCompanion(rec, at);
          ++removed;
        }
        continue;
      }
      if (c.oldExists) {
        // Reached only with `replaceExisting`, since the plan refuses the clash otherwise.
        if (c.newExists) {
          uint32_t takenMode = 0;
          // A failure here is only noted and the delete is tried all the same; a failed delete
          // ends the call, with earlier companions already renamed.
          if (!DiskUtils::MakeWritable(c.newPath, &takenMode)) noted = kKIVCannotMakeWritable;
          if (!DiskUtils::DeleteFile(c.newPath)) return kKIVFileError;
        }
        uint32_t mode = 0;
        if (!DiskUtils::MakeWritable(c.oldPath, &mode)) {
          noted = kKIVCannotMakeWritable;
          // The list keeps the old name because the file still bears it.
          continue;
        }
        if (!DiskUtils::Rename(c.oldPath, c.newPath)) {
          DiskUtils::RestoreFileMode(c.oldPath, mode);
          noted = kKIVFileError;
          continue;
        }
        DiskUtils::RestoreFileMode(c.newPath, mode);
        rec->attachedNames[at] = c.newName;
      } else if (DiskUtils::PathExists(c.newPath)) {
        // The old file is gone but one with the planned name is there, so only the list changes.
        rec->attachedNames[at] = c.newName;
      } else {
        // Neither name exists on disk, so the record stops listing the companion.
        RemoveCompanion(rec, at);
        ++removed;
      }
    }
    // When several companions failed, this is the code of the last failure.
    return noted;
  } catch (...) {
    SKLog("Unexpected exception in KIVRenameFile()");
    return kKIVException;
  }
}

// ---- Deleting metadata ----

int KIVBlankResourceForkIPTC(uint8_t* fork, uint64_t size) {
  if (!fork) return kKIVBadArgument;
  // The reader decides what a sane fork is; only then are the places looked up.
  uint8_t* block = nullptr;
  uint32_t blockLength = 0;
  const int parsed = KIVParseResourceForkIPTC(fork, size, &block, &blockLength);
  // Only the parser's verdict is wanted here; the block it hands back is released at once, and
  // free accepts null if there was none.
  std::free(block);
  if (parsed != kKIVOK) return kKIVBadJPEGData;

  uint32_t dataOffset = 0, mapOffset = 0;
  uint16_t typeListOffset = 0, typesMinusOne = 0;
  // The fork starts with the offsets of its data and its map. The map holds the type list's offset
  // at 24 and the number of types less one at 28. Widening to 64 bits keeps a large map offset
  // from wrapping.
  if (!Get32(fork, size, 0, &dataOffset) || !Get32(fork, size, 4, &mapOffset) ||
      !Get16(fork, size, uint64_t(mapOffset) + 24, &typeListOffset) ||
      !Get16(fork, size, uint64_t(mapOffset) + 28, &typesMinusOne))
    return kKIVBadArgument;
  const uint64_t typeList = uint64_t(mapOffset) + typeListOffset;
  // The count is stored less one, hence `<=`. The 32-bit counter can pass 0xFFFF, where a 16-bit
  // one would wrap and never end the loop.
  for (uint32_t i = 0; i <= typesMinusOne; ++i) {
    // Two bytes of count come before entries of eight bytes, so entry 1 starts at the type list
    // plus 10.
    const uint64_t entry = typeList + 2 + 8ull * i;
    uint32_t type = 0;
    uint16_t refsMinusOne = 0, refListOffset = 0;
    if (!Get32(fork, size, entry, &type) || !Get16(fork, size, entry + 4, &refsMinusOne) ||
        !Get16(fork, size, entry + 6, &refListOffset))
      return kKIVBadJPEGData;
    if (type != kTypeANPA) continue;
    // Reference lists are located from the start of the type list, not from the map.
    const uint64_t refList = typeList + refListOffset;
    for (uint32_t k = 0; k <= refsMinusOne; ++k) {
      const uint64_t ref = refList + 12ull * k;
      uint16_t id = 0;
      uint32_t offsetWord = 0;
      if (!Get16(fork, size, ref, &id) || !Get32(fork, size, ref + 4, &offsetWord)) return kKIVBadJPEGData;
      if (id != kIPTCResourceID) continue;
      // The top byte of the word holds attributes and the low 24 bits an offset into the data
      // area: with data at 256, the word 0x20000010 leads to 272.
      const uint64_t at = uint64_t(dataOffset) + (offsetWord & 0xFFFFFF);
      uint32_t length = 0;
      // The successful read proves that `at + 4` is within the fork, so the subtraction cannot
      // wrap. A length running past the end is refused before any byte is written.
      if (!Get32(fork, size, at, &length) || size - (at + 4) < length) return kKIVBadJPEGData;
      std::memset(fork + ref, 0, 4);  // id and name offset
      std::memset(fork + at, 0, 4 + size_t(length));
      return kKIVOK;
    }
  }
  return kKIVBadArgument;
}

int KIVGetDeletableMetadata(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVDeletableMetadata* out) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    if (!L || !out || !FindModule(rec->typeCode, nullptr, &info, &procs)) return kKIVBadArgument;
    // The offsets and flags tested below are filled in by this read. `*out` is reset only after it
    // succeeds, so a failure leaves the caller's struct as it was.
    if (int status = KIVGetImageInfo(prefs, rec, 1)) return status;
    *out = KIVDeletableMetadata();
    const bool inFile = info->metadataMode == kKIVMetadataInFile || info->metadataMode == kKIVMetadataRawWithSidecar;
    out->typeCanDelete = inFile && procs->DeleteMetadata;
    bool iim = false, xmp = false;
    // A failed query may have set one of the flags, so both are cleared and the record's own
    // traces decide.
    if (procs->HaveIPTC && procs->HaveIPTC(prefs, rec, &iim, &xmp) != kKIVOK) iim = xmp = false;
    xmp = xmp || rec->hasXMPSidecar || L->xmpPacketOffset || L->hasXMPEntry || L->xmpResourceOffset;
    iim = iim || L->iptcResourceOffset || L->hasIPTCEntry;
    // The program keeps a photo's settings in its own XMP properties as well as in an
    // end-of-file block; the file's packet is looked at, a sidecar's is not.
    bool settingsInXMP = false;
    if (procs->LoadXMPPacket && xmp) {
      uint8_t* data = nullptr;
      uint32_t length = 0;
      VTFILE* file = vtfopen(rec->GetFullPath().c_str(), "rb", false, true);
      // The packet is searched as raw bytes for the namespace text, without parsing the XML.
      if (file && procs->LoadXMPPacket(prefs, rec, &data, &length, file) == kKIVOK && data)
        settingsInXMP = std::string_view(reinterpret_cast<const char*>(data), length).find(kXMPNS_skarda) !=
                        std::string_view::npos;
      if (file) vtfclose(file);
      // Freed whether or not the load succeeded; `data` starts as null, which free accepts.
      std::free(data);
    }
    // The order has to match the seven flags of KIVDeleteMetadata, because the position becomes
    // the bit number.
    const bool held[7] = {
        L->exifSegmentOffset != 0 || L->hasExifIFD,
        iim,
        xmp,
        L->descriptionEntryPos != 0 || L->hasDescriptionEntry || !rec->imageDescription.empty(),
        L->artistEntryPos != 0 || L->hasArtistEntry || !rec->artist.empty(),
        L->iccSegmentCount != 0 || L->hasICCEntry != 0 || L->iccResourceOffset != 0,
        L->hasEOFPrefs || settingsInXMP,
    };
    // A file with only IPTC and an ICC profile sets bits 1 and 5, which makes `held` 0x22.
    for (unsigned i = 0; i < 7; ++i)
      if (held[i]) out->held |= 1u << i;
    return kKIVOK;
  } catch (...) {
    SKLog("Unexpected exception in KIVGetDeletableMetadata()");
    return kKIVException;
  }
}

int KIVDeleteMetadata(KIVPrefs* prefs, KIVImageInfoRec* rec, bool exif, bool iptc, bool xmp, bool tiffDescription,
                      bool tiffArtist, bool icc, bool imagePrefs) {
  try {
    KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    if (!L || !FindModule(rec->typeCode, nullptr, &info, &procs)) return kKIVBadArgument;
    // Asked before the record is read, so a folder that may not be changed costs no file access to
    // the image here.
    if (!DiskUtils::CanModifyPath(rec->GetFolderPath())) return kKIVOK;
    if (int status = KIVGetImageInfo(prefs, rec, 1)) return status;
    if (KIVHasNoImageData(rec)) return kKIVNoImageData;

    // The module's failure is kept rather than returned at once, so the fork, the sidecar and the
    // record are still dealt with.
    int moduleStatus = kKIVOK;
    if (info->metadataMode == kKIVMetadataInFile || info->metadataMode == kKIVMetadataRawWithSidecar) {
      moduleStatus = procs->DeleteMetadata ? procs->DeleteMetadata(prefs, rec, exif, iptc, xmp, tiffDescription,
                                                                    tiffArtist, icc, imagePrefs)
                                           : kKIVBadArgument;
    }
    if (iptc) BlankResourceForkIPTCOfFile(rec);
    if (xmp && rec->hasXMPSidecar) {
      const std::string sidecar = KIVGetXMPSidecarPath(rec);
      if (!sidecar.empty()) FILEDeleteFile(sidecar.c_str());
    }
    // Read again even after a module failure, since the file may have been changed in part.
    int status = KIVReloadImageInfo(prefs, rec, rec->typeCode);
    if (status == kKIVOK) status = KIVGetImageInfo(prefs, rec, 1);
    // The module's failure outranks that of the reread, being the earlier cause.
    return moduleStatus != kKIVOK ? moduleStatus : status;
  } catch (...) {
    SKLog("Unexpected exception in KIVDeleteMetadata()");
    return kKIVException;
  }
}
