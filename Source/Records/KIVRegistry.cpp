// The registry's tables and the queries about a type.
#include "Records/KIVRegistry.h"

#include <cstring>

#include "Records/KIVImageInfo.h"

namespace {

// Written by KIVInit and KIVTerminate on the main thread only; read without a lock.
KIVRegistryTables gTables;
// These are references into gTables, not copies, so what is written through
// KIVRegistryTablesForWriting shows here at once.
int16_t& gModuleCount = gTables.count;
KIVPluginInfo (&gInfos)[kKIVModuleCount] = gTables.infos;
KIVPluginProcs (&gProcs)[kKIVModuleCount] = gTables.procs;

}  // namespace

KIVRegistryTables& KIVRegistryTablesForWriting() { return gTables; }

int16_t KIVGetPluginCount() { return gModuleCount; }

// Searches only the filled part of the table. If two entries had the same code, the lower index
// would win.
int16_t KIVGetPluginIndex(uint32_t typeCode) {
  for (int16_t i = 0; i < gModuleCount; ++i)
    if (gInfos[i].typeCode == typeCode) return i;
  return -1;
}

// The pointer leads into the static table, so the caller must not free it, and its contents change
// if the tables are rewritten.
const KIVPluginInfo* KIVGetPluginInfo(int index) {
  return index >= 0 && index < gModuleCount ? &gInfos[index] : nullptr;
}

const KIVPluginProcs* KIVGetPluginProcs(int index) {
  return index >= 0 && index < gModuleCount ? &gProcs[index] : nullptr;
}

namespace kiv_internal {

// Any output pointer may be null when the caller does not need that part. On false the outputs are
// left as they were, which is why callers start theirs at null.
bool FindModule(uint32_t type, int* index, const KIVPluginInfo** info, const KIVPluginProcs** procs) {
  int i = KIVGetPluginIndex(type);
  if (i < 0) return false;
  if (index) *index = i;
  if (info) *info = KIVGetPluginInfo(i);
  if (procs) *procs = KIVGetPluginProcs(i);
  return true;
}

}  // namespace kiv_internal

using namespace kiv_internal;

// n counts from 1: with five modules, 1 reads entry 0, 5 reads entry 4, and 0 or 6 is refused.
int KIVGetNthType(int n, uint32_t* type) {
  if (!type || n < 1 || n > KIVGetPluginCount()) return kKIVBadArgument;
  *type = KIVGetPluginInfo(n - 1)->typeCode;
  return kKIVOK;
}

int KIVGetTypeName(uint32_t type, char* out) {
  if (!out) return kKIVBadArgument;
  // Emptied before the lookup, so an unregistered type still leaves a valid empty string.
  out[0] = 0;
  const KIVPluginInfo* info = nullptr;
  if (!FindModule(type, nullptr, &info, nullptr)) return kKIVBadArgument;
  // strncpy adds no terminator when the name fills the 31 bytes, so the last byte is set by hand.
  // A name of 40 characters is cut to 31.
  std::strncpy(out, info->displayName, 31);
  out[31] = 0;
  return kKIVOK;
}

int KIVGetTypeKind(uint32_t type, char* out) {
  if (!out) return kKIVBadArgument;
  out[0] = 0;
  const KIVPluginInfo* info = nullptr;
  if (!FindModule(type, nullptr, &info, nullptr)) return kKIVBadArgument;
  // The longest answer, "unknown", takes exactly the 8 bytes the caller provides with its
  // terminator. A longer word here would overrun that buffer.
  const char* text = "unknown";
  if (info->kind == KIVFourCC("AUDO")) text = "audio";
  else if (info->kind == KIVFourCC("META")) text = "meta";
  else if (info->kind == KIVFourCC("STIL")) text = "still";
  else if (info->kind == KIVFourCC("VIDO")) text = "video";
  std::strcpy(out, text);
  return kKIVOK;
}

namespace {

// For an unregistered type *out is not written, so callers must check the status before using it.
int CapabilityBit(uint32_t type, uint32_t bit, bool* out) {
  if (!out) return kKIVBadArgument;
  const KIVPluginInfo* info = nullptr;
  if (!FindModule(type, nullptr, &info, nullptr)) return kKIVBadArgument;
  *out = (info->capabilities & bit) != 0;
  return kKIVOK;
}

}  // namespace

int KIVIsMovieType(uint32_t type, bool* movie) { return CapabilityBit(type, kKIVMovie, movie); }

int KIVIsRawType(uint32_t type, bool* raw) { return CapabilityBit(type, kKIVCameraRaw, raw); }

// DNG is answered before the registry is asked, so it succeeds with false even when no DNG module
// is registered. Other types need a registered module.
int KIVIsRawTypeNotDNG(uint32_t type, bool* raw) {
  if (type == kKIVDNGType) {
    if (!raw) return kKIVBadArgument;
    *raw = false;
    return kKIVOK;
  }
  return KIVIsRawType(type, raw);
}

int KIVIsRawImage(KIVImageInfoRec* rec, bool* raw) {
  if (!rec) return kKIVBadArgument;
  return KIVIsRawTypeNotDNG(rec->typeCode, raw);
}

bool KIVIsJPEGImage(KIVImageInfoRec* rec) { return rec && rec->typeCode == kKIVJPEGType; }

bool KIVIsUntypedImage(KIVImageInfoRec* rec) { return rec && rec->typeCode == kKIVUnknownType; }

int KIVGetTypeReloadFlag(uint32_t type, bool* reload) {
  const KIVPluginInfo* info = nullptr;
  if (!reload || !FindModule(type, nullptr, &info, nullptr)) return kKIVBadArgument;
  *reload = info->reloadFlag;
  return kKIVOK;
}

// Unlike the boolean queries, an unregistered type here also clears the output, so a caller that
// ignores the status sees no capabilities.
int KIVGetTypeFlags(KIVImageInfoRec* rec, uint32_t* capabilities) {
  if (!rec || !capabilities) return kKIVBadArgument;
  const KIVPluginInfo* info = nullptr;
  if (!FindModule(rec->typeCode, nullptr, &info, nullptr)) {
    *capabilities = 0;
    return kKIVBadArgument;
  }
  *capabilities = info->capabilities;
  return kKIVOK;
}
