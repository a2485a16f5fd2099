// Helpers shared by the library core's own files; not part of the interface.
// Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "Records/KIVPlugin.h"
#include "Records/KIVRegistry.h"

class DirCache;
class KIVImageInfoRec;

namespace kiv_internal {

// The extension of a name in the type-detection sense: ".xyz" (three letters, name
// of at least 5 characters) or ".abcd" (four letters, at least 6); else empty.
std::string DetectionExtension(const std::string& name);

// Whether the name ends, ignoring case, in one of the module's extensions.
bool NameHasModuleExtension(const std::string& name, const KIVPluginInfo& info);

// Whether `name` ends, ignoring case, in `suffix`.
bool EndsWithNoCase(const std::string& name, const std::string& suffix);

// The directory cache's answers (the disk's when there is no cache).
bool CacheFileExists(DirCache* cache, const std::string& path);
bool CacheGetFileInfo(DirCache* cache, const std::string& path, time_t* modification, uint64_t* size);

// The real spelling of `path` in its folder when only the letter case differs;
// empty when there is no such file. Cards are FAT/exFAT, so copied files keep
// whatever case the camera gave them.
std::string FindNoCase(const std::string& path);
// The same, true when the answer is certain for every spelling of the name: the
// folder's listing was read well after its last change, so "no such file" also
// means that neither the exact nor any other spelling exists.
bool FindNoCaseSettled(const std::string& path, std::string& found);
// How many folder listings have been read from the disk so far.
uint64_t FolderListingsRead();
// While one lives on a thread, a folder's listing read (or checked against the
// folder's time) once answers every later question of the thread about that
// folder: the companion questions of one photo cost one look at its folder, not
// one per kind of companion.
class FolderListingPin {
 public:
  FolderListingPin();
  ~FolderListingPin();
  FolderListingPin(const FolderListingPin&) = delete;
  FolderListingPin& operator=(const FolderListingPin&) = delete;
};

// The JPEG module's procedures, whose codec the bitmap loaders and writers use: the
// registry's row once the library started, else what the module's registration
// gives. False (and *out empty) when no JPEG module is there.
bool JPEGModuleProcs(KIVPluginProcs* out);

// Drops the record's companion at `index` from its list (and from the sound count).
void RemoveCompanion(KIVImageInfoRec* rec, size_t index);
// Whether the companion at `index` is named after the image's whole name
// (Holiday.CR2.xmp), not after its name without the extension.
bool IsAppendedCompanion(const KIVImageInfoRec* rec, size_t index);

}  // namespace kiv_internal
