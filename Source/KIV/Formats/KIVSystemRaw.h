// The system raw decoder: the bridge through which the camera raw modules hand
// full-size and scaled decoding of sensor data to LibRaw (the thread-safe libraw_r).
// It answers whether decoding is on (KIVMacRawCanDecode), whether a type identifier
// names a maker LibRaw reads (KIVMacRawIsUTISupported), whether one file decodes and
// at what pixel size (ImageIOCheckModelAndMaxDim), and decodes a file into a bitmap
// (KIVMacRawLoadImage); those four are declared in KIVRawModules.h.
//
// LibRaw in the framework's place: a type identifier ("com.nikon.raw-image") stands
// for its maker, listed when LibRaw's camera list holds a camera of that maker; a
// file is decodable when LibRaw opens it and its sensor data lies inside the file
// (the check reads the header only; the data is unpacked by a decode; a file shorter
// than a bit for every two pixels of the record's image size is refused unopened);
// the pixel size is LibRaw's output size, or the camera's own image size (the
// record's) when that lies centred inside it a few margin pixels smaller. LibRaw is
// given the file by its path. What it learns per camera model and size is kept until
// the program ends.
//
// Threads: any. Each thread has a LibRaw object of its own, so checks run side by
// side; a decode takes KIVDecodeLock.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "KIV/Formats/KIVRawModules.h"

class KIVImageInfoRec;

// True when the decoder is present (LibRaw is linked in, so always); the version is
// read on the first call.
bool KIVMacRawCheckImageIOVersion();
// The decoder's version packed as 0xMMmp (0 before the first check).
uint16_t KIVMacRawImageIOVersion();

// (major * 256, 16 bits) | ((minor & 0xF) * 16) | (patch & 0xF).
uint16_t KIVMacRawPackVersion(long major, long minor, long patch);
// The packed version of a bundle-style version: the numeric one shifted right by 16
// when not 0, else the short text read as "M.m.p", "M.m" or "M" with 1, 5 and 3 for
// the parts it lacks.
uint16_t KIVMacRawVersionFromNumbers(uint32_t numericVersion, const char* shortVersion);

// The version given to the identifier rules. The rules work around faults of old
// framework releases that LibRaw does not share, so its own 0.x numbers are not
// compared with them: it stands above every threshold.
inline constexpr uint16_t kKIVMacRawRulesVersion = 0xFFFF;

// The per-identifier rules: false when the file is refused (Olympus other than "E-1"
// with version 0x155 or lower; Nikon whose maker-note byte order differs from the
// file's). *restoreIFDLink is set for "com.canon.tif-raw-image" with 0x153 or lower.
bool KIVMacRawIdentifierAllows(KIVImageInfoRec* rec, const char* uti, uint16_t version, bool* restoreIFDLink);

// The maker name in LibRaw's camera list that an identifier stands for; null for an
// identifier of no raw maker.
const char* KIVMacRawMakerForIdentifier(const char* uti);

// The cache key: "%s-%d-%d" of camera model, image width and image height.
std::string KIVMacRawKey(const KIVImageInfoRec* rec);

// Camera models longer than this are refused.
inline constexpr size_t kKIVMacRawMaxModelLength = 200;
// Sensors of more pixels than this are refused before their data is unpacked.
inline constexpr uint64_t kKIVMacRawMaxRawPixels = uint64_t(1) << 29;
// What LibRaw may allocate for one file's sensor data: the largest sensor above.
inline constexpr unsigned kKIVMacRawMaxRawMemoryMB = 1024;

// Every probe or decode ends, unfinished and failed, after this long, so a file that
// sends LibRaw into a loop costs a cache worker no more than that.
inline constexpr int kKIVMacRawDecodeSeconds = 30;
// The budget of the probes and decodes that start after the call.
void KIVMacRawSetDecodeBudget(std::chrono::milliseconds budget);
// Ends every probe and decode under way (as failed) at its next read or step; later
// ones run as usual. Called when the program quits.
void KIVMacRawCancelDecodes();
