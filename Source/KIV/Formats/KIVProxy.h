// The proxy module ('PRXY'): files no other module reads still appear, as a fixed
// 512 x 341 placeholder card labelled with their extension. Its probe takes every
// file except the program's own data files; nothing is ever read from the file.
// Any thread, one record per caller at a time.
#pragma once

#include <cstdint>
#include <string>

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class VTFILE;
class IPTCRec;
struct KIVPluginInfo;
struct KIVPluginProcs;

inline constexpr int32_t kKIVProxyWidth = 512;
inline constexpr int32_t kKIVProxyHeight = 341;

// "TIFF (damaged: its first directory lies past the end of the file)": the type a
// file's first bytes name (TIFF, or the TIFF-built raw type its name says: NEF, CR2,
// ...; MP4, MOV or AVI) and the first thing found broken in
// its structure; empty when the header names none of these types or nothing is found
// broken. Reads the file at a few places.
std::string KIVProxyDamagedType(const std::string& path);

// The name users know a photo type by ("Canon CR3") when the file is of a type the
// peers read and the format table does not list, known by its first bytes; empty for
// any other file.
std::string KIVProxyUnlistedTypeName(const std::string& path);

int KIVProxyPluginInit(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs);

// Accepts every path whose last component is not one of the program's data files
// (arrangement, lock and ingest files, in any case). 1 without path or output.
int KIVProxyProbeFile(KIVPrefs* prefs, VTFILE* file, const char* path, bool* accepts);
// The placeholder size as image, preview and main image size. 1 without local part.
int KIVProxyGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
// Nothing to save; 0.
int KIVProxySaveImagePrefs(KIVPrefs* prefs, KIVImageInfoRec* rec);
// The card with the extension label ("???" without one), fitted to the target size.
// 0; 1 without record or bitmap; 13 when the bitmap cannot be made.
int KIVProxyDrawPlaceholder(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
int KIVProxyLoadImage(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag);
int KIVProxyLoadImageScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize,
                            bool flag);
// Moves or copies the file alone. 0; 1 without record or path; 5 when it fails.
int KIVProxyCopyFile(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool writeIPTC,
                     IPTCRec* iptc, bool move);
