// The module registry's two record types: the descriptor `KIVPluginInfo` and the
// procedure table `KIVPluginProcs`, one pair per format module, plus the
// registration functions that fill them. The tables are written by KIVInit on the
// main thread only and read without a lock by every thread afterwards.
#pragma once

#include <cstdint>

#include "Records/KIVStatus.h"

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;
class VTFILE;
class IPTCRec;

constexpr int kKIVModuleCount = 37;

// The kinds of block that masking hides, in the order the tool names them.
enum KIVMaskKind : int { kMaskExif = 0, kMaskIPTC, kMaskXMP, kMaskICC, kMaskKindCount };
// What masking (or unmasking) one kind would meet in a file.
enum KIVMaskState : uint8_t {
  kMaskAbsent = 0,   // nothing of the kind in the form to change
  kMaskReady,        // only in the form to change: the change can be undone exactly
  kMaskBothForms,    // masked and unmasked at once: a change would merge them for good
  kMaskNotInFormat,  // the format cannot hide this kind
};
constexpr int kKIVProxyIndex = 36;

// Identity and static abilities of one format module.
struct KIVPluginInfo {
  uint32_t typeCode;
  uint32_t macFileType;
  uint32_t kind;               // "STIL", "VIDO", "UNKN" (also "AUDO", "META")
  char displayName[32];
  int32_t reserved1;           // 100 (proxy 64); read by nobody
  int32_t reserved2;           // -1; read by nobody
  char extensions[4][8];       // slots 1-2 three-letter, 3-4 four-letter, with the dot
  int32_t matchPriority;       // lowest wins
  uint32_t capabilities;       // kKIVCanRotate ...
  int16_t metadataMode;        // kKIVMetadataInFile ...
  bool needsProbe;
  bool extensionIsDecisive;
  bool enabled;
  bool reloadFlag;
};

// The 32 procedure slots of a module, in slot order. A slot left null means the
// module does not do it; callers then answer as their own operation says.
struct KIVPluginProcs {
  int (*InitPlugin)(KIVPrefs* prefs, KIVPluginInfo* info);
  int (*ProbeFile)(KIVPrefs* prefs, VTFILE* file, const char* path, bool* accepts);
  int (*OpenImage)(KIVPrefs* prefs, KIVImageInfoRec* rec);
  int (*GetImageInfo)(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file);
  int (*SaveImagePrefs)(KIVPrefs* prefs, KIVImageInfoRec* rec);
  int (*LoadICCProfile)(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file);
  int (*EmbedICCProfile)(KIVPrefs* prefs, KIVImageInfoRec* rec, const uint8_t* data, uint32_t length, bool flag);
  int (*HaveThumbnail)(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* have);
  int (*LoadThumbnail)(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
  int (*LoadHighQualityThumbnail)(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize);
  int (*CanPreview)(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);
  int (*CanExtractPreview)(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);
  int (*CanRender)(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);
  int (*LoadImage)(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool flag);
  int (*LoadImageScaled)(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool flag);
  int (*ExtractPreview)(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool flag);
  int (*HaveIPTC)(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* iptcPresent, bool* xmpPresent);
  int (*CanUpdateIPTC)(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);
  int (*CanSaveXMP)(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* can);
  int (*LoadIPTCBlock)(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec** iptc, VTFILE* file);
  int (*LoadXMPPacket)(KIVPrefs* prefs, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file);
  int (*CanMaskUnmask)(KIVPrefs* prefs, KIVImageInfoRec* rec, bool iptc, bool xmp, bool icc, bool* can);
  int (*MaskUnmask)(KIVPrefs* prefs, KIVImageInfoRec* rec, bool a, bool b, bool c, bool d, bool e);
  int (*UpdateIPTC)(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc, const uint8_t* xmp, uint32_t xmpLength);
  int (*UndoSaveIPTC)(KIVPrefs* prefs, KIVImageInfoRec* rec, bool flag);
  int (*UpdateXMP)(KIVPrefs* prefs, KIVImageInfoRec* rec, const uint8_t* xmp, uint32_t xmpLength);
  int (*DeleteMetadata)(KIVPrefs* prefs, KIVImageInfoRec* rec, bool a, bool b, bool c, bool d, bool e, bool f, bool g);
  int (*RenameFile)(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* newName);
  int (*CopyFile)(KIVPrefs* prefs, KIVImageInfoRec* rec, const char* destinationPath, bool writeIPTC, IPTCRec* iptc, bool move);
  // The arguments of KIVSaveBitmapAsFile but the type code: source record, bitmap,
  // thumbnail (may be null), path, quality, size limit, option A, IPTC record (may be
  // null), option B, option C, profile kind.
  int (*SaveBitmapAsFile)(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, KIVBitmapBase* thumbnail,
                          const char* path, int quality, int32_t sizeLimit, bool optionA, IPTCRec* iptc,
                          bool optionB, bool optionC, int16_t profileKind);
  int (*CloseImage)(KIVImageInfoRec* rec);
  int (*TerminatePlugin)(KIVPrefs* prefs, KIVPluginInfo* info);
  // Beyond the 32 slots: what masking (true) or unmasking meets of each kind, read
  // from the file itself; null where the module cannot mask.
  int (*MaskStates)(KIVPrefs* prefs, KIVImageInfoRec* rec, bool mask, KIVMaskState states[kMaskKindCount]);
  // The JPEG module's codec without a record, which the library's bitmap loaders and
  // writers use (KIVMacLoadJPEGFile, KIVBitmapBase::SaveJPEG); null in the others. A
  // file (or `length` bytes of it at `offset`, the rest when 0) decoded at a target
  // size; a bitmap written as a file at a quality, under `byteLimit` bytes when above 0.
  int (*LoadFileAtSize)(const char* path, uint64_t offset, uint64_t length, KIVBitmapBase* bitmap, int32_t targetSize);
  int (*SaveBitmap)(const char* path, KIVBitmapBase* bitmap, int quality, int32_t byteLimit, bool arithmetic,
                    bool chroma2x2, bool optimise);
};

// A module's registration: fills its descriptor row and the slots it implements.
// Answers 1 when either pointer is null, else 0.
using KIVPluginRegisterFn = int (*)(KIVPrefs* prefs, KIVPluginInfo* info, KIVPluginProcs* procs);

// The registration functions, in registration order (index 0 .. 36).
int KIVJPEGPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVTIFFPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVPSDPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVBMPPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVPICTPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVGIFPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVPNGPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVTGAPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVEPSPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVMOVPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVAVIPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVMPEGPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVMP4PluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVNEFPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVNRWPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVCanon1DTIFPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVPhaseOneTIFPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVCRWPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVCR2PluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVRAFPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVORFPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVERFPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVMOSPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVPanasonicRAWPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVRW2PluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVRWLPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVPEFPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVSR2PluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVARWPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVSRFPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVSinarPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVSRWPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVIIQPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVX3FPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVKodakDCSPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVDNGPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);
int KIVProxyPluginInit(KIVPrefs*, KIVPluginInfo*, KIVPluginProcs*);

// The descriptor row of module `index` exactly as the module table gives it, with
// `enabled` false (InitPlugin decides it). Answers 1 for an index outside 0..36.
// Registration functions copy their row from here so the table lives in one place.
int KIVFillPluginInfoRow(int index, KIVPluginInfo* info);

// Shared InitPlugin of most modules: sets `enabled`. 1 without a descriptor.
int KIVPluginGenericInit(KIVPrefs* prefs, KIVPluginInfo* info);
