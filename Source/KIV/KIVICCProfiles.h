// The image library's colour profiles: the four built-in RGB profiles (with copies of
// the same files found on the system), the default profile of images without one
// of their own, the profile, name, digest and colour-space numbers of an image,
// ICC header and description parsing, embedding a profile into a file, and Lab to
// RGB pixel conversion.
//
// Threads: KIVDecodeBuiltInProfiles, the scans, KIVSetDefaultICCProfile and
// KIVTerminateBuiltInProfiles run on the main thread; everything else on any thread.
// Shared state is guarded inside, and profile bytes handed out without ownership
// stay valid until KIVTerminateBuiltInProfiles. Per-record fields are written under
// the caller's control of the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Records/KIVImageInfo.h"

class KIVPrefs;
class VTFILE;

// Profile kinds of KIVImageInfoFields::profileKind.
enum : int16_t {
  kKIVProfileDefault = 0,
  kKIVProfileEmbedded = 1,
  kKIVProfileSRGB = 2,
  kKIVProfileAdobeRGB = 3,
  kKIVProfileColorMatchRGB = 4,
  kKIVProfileNTSC1953 = 5,
};

constexpr int kKIVBuiltInProfileCount = 4;

// The 128-byte ICC header; KIVParseICCProfileHeader converts the listed fields to
// host order and leaves attributes[0], profileID and reserved as stored.
struct KIVICCProfileHeader {
  uint32_t size;
  uint32_t cmmType;
  uint32_t version;
  uint32_t deviceClass;
  uint32_t dataColorSpace;
  uint32_t connectionSpace;
  uint16_t dateTime[6];
  uint32_t signature;
  uint32_t platform;
  uint32_t flags;
  uint32_t manufacturer;
  uint32_t model;
  uint32_t attributes[2];
  uint32_t renderingIntent;
  uint32_t illuminant[3];
  uint32_t creator;
  uint8_t profileID[16];
  uint8_t reserved[28];
};
static_assert(sizeof(KIVICCProfileHeader) == 128);

// ---- Start-up and shut-down ----

// Makes the four built-in profiles (once per process), resets the default numbers to
// -1, builds the gamma tables and installs KIVSetDefaultICCProfile as the handler of
// KIVPrefs::SetDefaultICCProfileFromPreferences. 0, or 7.
int KIVDecodeBuiltInProfiles();
// The folders the system scan walks: the freedesktop ICC folders, user's first.
std::vector<std::string> KIVSystemColorProfileFolders();
// Paths of the RGB display and input profiles in those folders (and their
// subfolders), in scan order.
std::vector<std::string> KIVListSystemColorProfiles();
// Offers every profile KIVListSystemColorProfiles finds to KIVLoadBuiltInProfileCopy. 0.
int KIVScanColorSyncProfiles();
// A file whose name matches a built-in entry's file name (ignoring case) becomes the
// copy of an entry that has none yet. 1 for a null path, else 0.
int KIVLoadBuiltInProfileCopy(const char* path);
// Looks for every entry's file name in the folder. 1 for a null folder, else 0.
int KIVLoadBuiltInProfileCopiesFromFolder(const char* folder);
// The default profile of images without one: a profile file (path) or, without a
// path, built-in index 2..5 (0 none). Status of the read, the parse or the colorant
// reading; 1 for an index outside 0, 2..5.
int KIVSetDefaultICCProfile(const char* path, int index);
// Frees the copies, the default profile and the gamma tables.
void KIVTerminateBuiltInProfiles();

// ---- Profile files and bytes ----

// Reads a profile file; on complete success replaces *data (freed with free()) and
// sets *length. 0 (also when the body could not be read: data unchanged), 1 for a
// declared length below 4 or above the file size, 5, or 7.
int KIVReadProfileFile(const char* path, uint8_t** data, uint32_t* length);
// Header (when asked) and description ("desc" tag, 'mluc' or 'desc' type, UTF-8).
// 0; 1 without data or 'acsp' signature; 10 for truncated or inconsistent data.
int KIVParseICCProfileHeader(const uint8_t* data, size_t length, KIVICCProfileHeader* header,
                             std::string& description);
// True when the signature is 'acsp' and the declared size fits in `length`.
bool KIVIsValidICCProfile(const uint8_t* data, size_t length);
// The profile of built-in kind 2..5 (its file copy when found); owned by the table.
// 0, or 1 for another kind.
int KIVGetBuiltInProfile(int16_t kind, const uint8_t** data, uint32_t* length);
// Entry 0..3's profile bytes (null outside), its length and its digest (33 bytes,
// written when a digest is known).
const uint8_t* KIVGetBuiltInProfileEntry(int entry, uint32_t* length, char* digest);
// Entry 0..3's name ("sRGB Profile" ...) and file name; empty outside.
std::string KIVGetBuiltInProfileName(int entry);
std::string KIVGetBuiltInProfileFileName(int entry);
// Entry 0..3's colour-space numbers (from the table, also with a file copy).
KIVColorSpaceInfo KIVGetBuiltInColorSpaceInfo(int entry);
// True when a file copy has replaced the built-in data of the entry.
bool KIVHasBuiltInProfileCopy(int entry);
bool KIVIsBuiltInProfileKind(int16_t kind);
// Fills the nine numbers from the profile's tags (fields without a tag keep theirs).
// 0, or 10 for truncated or inconsistent data.
int ICCGetProfileColorants(KIVColorSpaceInfo& info, const void* data, size_t length);

// ---- Profiles of images ----

// Whether a profile describes RGB data (its header's data colour space): a new file
// of RGB pixels carries no other (a CMYK or grey profile describes the old pixels).
bool KIVProfileDescribesRGB(const uint8_t* data, uint32_t length);

// The bytes of the profile that applies to the image; *owned says the caller frees
// them with free(). 0 (null data when none applies), 1, 15, or the module's status.
int KIVLoadICCProfile(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, bool* owned,
                      bool skipInfoRead);
// Fills the record's colour-space numbers (may set a built-in kind). 0, 1, or 10.
int KIVGetColorSpaceInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
// Sets a built-in kind when the record's numbers match a built-in entry's.
bool KIVMatchBuiltInProfile(KIVImageInfoRec* rec);
// A record of kind 0 takes the default numbers. 0, or 1.
int KIVResetDefaultColorSpaceInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, bool skipInfoRead);
// The name of the profile that applies. 0, 1, 15, or a status of the loading.
int KIVGetProfileName(KIVPrefs* prefs, KIVImageInfoRec* rec, std::string& out, bool skipInfoRead);
// The MD5 hex digest of the profile that applies into out (33 bytes; may be the
// record's own buffer). 0, 1, 15, or a status of the loading.
int KIVGetProfileDigest(KIVPrefs* prefs, KIVImageInfoRec* rec, char* out, bool skipInfoRead);
// Writes the profile into the image's file through its module. 0 (also when the file
// may not be changed), 1, 16, or the module's or the re-read's status. With
// takeOwnership the data (malloc'ed) is freed on every way out.
int KIVEmbedICCProfile(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t* data, uint32_t length, bool replaceExisting,
                       bool takeOwnership);
// Kind 0 and every number -1.
void KIVResetColorInfo(KIVImageInfoRec* rec);
// Forgets where the module found an embedded profile.
void KIVClearEmbeddedProfileLocation(KIVImageInfoRec* rec);
// A Lab TIFF (photometric 8) or Photoshop file (colour mode 9).
bool KIVIsLabImage(KIVImageInfoRec* rec);
// One Lab pixel (L 0..255, a and b -128..127) to gamma-2.2 RGB bytes.
void KIVLabToRGB8(int L, int a, int b, uint8_t* red, uint8_t* green, uint8_t* blue);
// The same for L 0..65535 and signed 16-bit a and b.
void KIVLabToRGB16(int L, int a, int b, uint8_t* red, uint8_t* green, uint8_t* blue);
