// The image library's public interface: start and stop, the module registry, type
// detection, extensions and companion files, describing and reading an image.
// Every entry point takes the KIVPrefs snapshot first (where it needs one) and
// answers a status of KIVStatus.h; exceptions never leave an entry point (8).
//
// Threads: KIVInit, KIVTerminate and the start-up setters run on the main thread
// while nothing else uses the library; everything else may be called from any
// thread. Per-record exclusion is the record's own lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Records/KIVImageInfo.h"
#include "Records/KIVPlugin.h"
#include "Records/KIVPrefs.h"
#include "Records/KIVRegistry.h"
#include "KIV/KIVStatusText.h"

class DirCache;

// ---- Start, stop and registry ----

// Registers the 37 modules KIVRegisterFormatModules named, in order (1 when it did not run
// first); the status of the first failed registration or InitPlugin (those before stay usable), else 0.
int KIVInit();
// Lets every module release its resources; no library call follows it.
void KIVTerminate();

// Entries 1..8 of the string table (the colour-class labels).
void KIVSetStringTableEntry(int index, const char* text);
void KIVGetStringTableEntry(int index, std::string& out);

void KIVSetHistogramBackgroundColor(uint8_t red, uint8_t green, uint8_t blue);
void KIVGetHistogramBackgroundColor(uint8_t* red, uint8_t* green, uint8_t* blue);

// Writes the MD5 of the bytes as 32 lower-case hex digits and a NUL into out.
using KIVProfileDigestFn = char* (*)(const void* bytes, size_t length, char* out);
// 1 for a null callback (the old one stays), else 0.
int KIVSetProfileDigestCallback(KIVProfileDigestFn callback);
KIVProfileDigestFn KIVGetProfileDigestCallback();

// The companion switches KIVInit read from the debug switch file.
enum KIVCompanionSwitch {
  kKIVIgnoreTHM, kKIVIgnoreLZN, kKIVIgnoreFLT, kKIVIgnoreBIB, kKIVIgnoreRDSF,
  kKIVIgnoreIDSF, kKIVIgnoreIDPRE, kKIVIgnoreNKS, kKIVIgnoreXIP, kKIVIgnoreORI,
  kKIVIgnoreSND, kKIVCompanionSwitchCount
};
bool KIVIsCompanionSwitchOn(KIVCompanionSwitch which);

// Tests and tools: the registration functions KIVInit walks (null restores the
// registered modules' own), so a fake module can stand in for a real one.
void KIVSetRegistrationFunctions(const KIVPluginRegisterFn* fns, int count);

// ---- Type detection and type queries ----

int KIVGetType(KIVPrefs* prefs, const char* path, uint32_t* type, bool allowProxy, bool checkSize);
// The same; `fromContent` tells whether the answer came from reading the file (a
// module's probe, a DNG known by its bytes) rather than from its name alone.
int KIVGetType(KIVPrefs* prefs, const char* path, uint32_t* type, bool allowProxy, bool checkSize,
               bool* fromContent);
// A stamp of what type detection goes by (the modules, their names and settings):
// a type kept from an earlier detection is good only under the same stamp.
uint32_t KIVTypeDetectionStamp();
int KIVGetMacTypeFromExtension(const char* name, uint32_t* macFileType);
// The foundation's name for the same look-up.
int KIVGetTypeFromExtension(const char* name, uint32_t* macFileType);
int KIVIsKnownExtension(const char* name, bool* known);
int KIVCouldRepresentWithProxy(KIVPrefs* prefs, const char* path, bool* could);
// The queries about a type: Records/KIVRegistry.h.

// ---- Extensions and companion files ----

int KIVGetExtension(const char* referencePath, uint32_t type, char* out, bool upperCase);
int KIVGetExtension(const char* referencePath, uint32_t type, std::string& out, bool upperCase);
int KIVHasExtension(const char* name, const char* referencePath, uint32_t type, bool* has);
int KIVAddExtension(char* name, const char* referencePath, uint32_t type, bool upperCase);
int KIVAddExtensionVTString(std::string& name, const char* referencePath, uint32_t type, bool upperCase);
int KIVRemoveExtension(char* name, const char* referencePath, uint32_t type);
int KIVRemoveExtensionVTString(std::string& path, std::string* extension, const char* referencePath, uint32_t type);

// basePath + companionExtension in the photo extension's letter case first, then
// the other; the first that exists lands in foundPath.
bool CheckForBasenameAtPathWithExtension(const std::string& photoExtension, const std::string& basePath,
                                         const std::string& companionExtension, std::string& foundPath,
                                         DirCache* cache);
int KIVCheckForAttachedFiles(KIVImageInfoRec* rec, DirCache* cache);
// The names in the folder (files and folders alike) from the listing that the companion
// look-ups of its photos share: reading them here spares those look-ups a read of
// their own. Empty when the folder cannot be read.
std::vector<std::string> KIVGetFolderNames(const std::string& folder);
int KIVGetAttachedFilesListForPath(const char* path, uint32_t type, DirCache* cache, std::vector<std::string>& out);
int KIVGetAttachedFilesListForPath(const char* path, DirCache* cache, std::vector<std::string>& out);
// The companion extensions in look-up order, the list ended by an empty text.
int KIVGetAttachmentExtensionsForType(const char* path, uint32_t type, std::vector<std::string>& out);
bool KIVGetXMPFileInfo(const char* path, time_t* date, uint64_t* size, uint32_t type, DirCache* cache);
int KIVAttachFileName(KIVImageInfoRec* rec, const char* name, bool appended);
int KIVGetNthAttachedFileName(KIVImageInfoRec* rec, int n, std::string& out);
bool KIVIsSoundFileName(const char* name);
bool KIVIsXMPFileName(const char* name);
// The sidecar path of a record that has one: the attached XMP name in its folder.
std::string KIVGetXMPSidecarPath(KIVImageInfoRec* rec);

// ---- Describing and reading an image ----

int KIVGetDescription(KIVPrefs* prefs, const char* path, uint32_t type, KIVImageInfoRec** out);
// mode 1 validates against the file; mode 0 trusts a record validated before.
int KIVGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, int mode);
int KIVReloadImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, uint32_t type);
int KIVResetImageInfo(KIVImageInfoRec* rec);
int KIVDisposeImageIPTC(KIVImageInfoRec* rec);
int KIVCloseImagePlugin(KIVImageInfoRec* rec);
int KIVCloseImage(KIVImageInfoRec** rec);
