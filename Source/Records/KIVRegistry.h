// The module registry's tables, which KIVInit fills (KIV/KIV.h), and the queries
// about a type that read them. Below both the image library and the metadata
// library, so that either may ask what a type is. Written on the main thread while
// nothing else uses the library; read by any thread afterwards.
#pragma once

#include <cstdint>

#include "Records/KIVPlugin.h"

class KIVImageInfoRec;

int16_t KIVGetPluginCount();
// Index of the module with that type code, or -1.
int16_t KIVGetPluginIndex(uint32_t typeCode);
// The tables' entries for an index, or null outside 0 .. count-1.
const KIVPluginInfo* KIVGetPluginInfo(int index);
const KIVPluginProcs* KIVGetPluginProcs(int index);

int KIVGetNthType(int n, uint32_t* type);
int KIVGetTypeName(uint32_t type, char* out);   // out holds 32 bytes
int KIVGetTypeKind(uint32_t type, char* out);   // out holds 8 bytes
int KIVIsMovieType(uint32_t type, bool* movie);
int KIVIsRawType(uint32_t type, bool* raw);
int KIVIsRawTypeNotDNG(uint32_t type, bool* raw);
int KIVIsRawImage(KIVImageInfoRec* rec, bool* raw);
bool KIVIsJPEGImage(KIVImageInfoRec* rec);
bool KIVIsUntypedImage(KIVImageInfoRec* rec);
int KIVGetTypeReloadFlag(uint32_t type, bool* reload);
int KIVGetTypeFlags(KIVImageInfoRec* rec, uint32_t* capabilities);

// The tables themselves, for KIVInit and KIVTerminate only.
struct KIVRegistryTables {
  int16_t count = 0;
  KIVPluginInfo infos[kKIVModuleCount] = {};
  KIVPluginProcs procs[kKIVModuleCount] = {};
};
KIVRegistryTables& KIVRegistryTablesForWriting();

namespace kiv_internal {

// Module of a type code: index, descriptor and procedures, or false.
bool FindModule(uint32_t type, int* index, const KIVPluginInfo** info, const KIVPluginProcs** procs);

}  // namespace kiv_internal
