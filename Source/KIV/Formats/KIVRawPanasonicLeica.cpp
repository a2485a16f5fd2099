// The Panasonic RW2 and Leica RWL modules: the same TIFF-like files as Panasonic's
// ".raw", each with its own registration and placeholder caption. They read through
// the ".raw" module's body.
#include <string>

#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVRawMakerModules.h"
#include "KIV/Formats/KIVRawModules.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/Formats/KIVTIFFRewrite.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPlugin.h"
#include "Metadata/EXIFByteOrder.h"

namespace {

// Registers the RW2 and RWL modules and fills in their procedure tables, leaving the reading and
// drawing to the Panasonic functions they share. Each init stores the system decoder's answer for
// its own type in a flag, which that module's body later hands to KIVPanasonicReadBody. So init
// has to run before image info is read, or the flag is still false.
constexpr int kRW2Index = 24;
constexpr int kRWLIndex = 25;

bool gRW2Listed = false, gRWLListed = false;

// The frame calls a body with three arguments, so this wrapper supplies the two that differ by
// module: the module's flag, and true for raw sensor data, which makes the shared body set
// compression to 1.
int RW2Body(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  return KIVPanasonicReadBody(prefs, L, file, gRW2Listed, true);
}
int RWLBody(KIVPrefs* prefs, KIVLocalImageInfoRec* L, VTFILE* file) {
  return KIVPanasonicReadBody(prefs, L, file, gRWLListed, true);
}

int Register(int index, KIVPluginInfo* info, KIVPluginProcs* procs, bool* listed, const char* uti,
             int (*getInfo)(KIVPrefs*, KIVImageInfoRec*, VTFILE*),
             int (*thumb)(KIVPrefs*, KIVImageInfoRec*, KIVBitmapBase*, int32_t),
             int (*hq)(KIVPrefs*, KIVImageInfoRec*, KIVBitmapBase*, int32_t)) {
  // A failed registration returns before the flag or any procedure below is touched. ProbeFile is
  // not assigned here, so it stays as KIVRawRegister leaves it.
  if (int s = KIVRawRegister(index, info, procs)) return s;
  *listed = KIVMacRawIsUTISupported(uti);
  procs->GetImageInfo = getInfo;
  procs->HaveThumbnail = KIVPluginAlwaysYes;
  procs->LoadThumbnail = thumb;
  procs->LoadHighQualityThumbnail = hq;
  procs->HaveIPTC = KIVPluginNoIPTC;
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->UndoSaveIPTC = KIVPluginTIFFUndoSaveIPTC;
  return kKIVOK;
}

}  // namespace

int KIVRW2GetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVRW2GetImageInfo", rec, file, RW2Body, prefs);
}
int KIVRWLGetImageInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE* file) {
  return KIVRawGetImageInfoFrame("KIVRWLGetImageInfo", rec, file, RWLBody, prefs);
}

// The suffix begins with a space because it is joined directly to the camera model: a model "X1"
// gives the caption "X1 RW2" when no embedded JPEG can be loaded.
int KIVRW2LoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  return KIVPanasonicLoadThumbnailOrCard(prefs, rec, bitmap, targetSize, " RW2");
}
int KIVRWLLoadThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  return KIVPanasonicLoadThumbnailOrCard(prefs, rec, bitmap, targetSize, " RWL");
}

int KIVRW2LoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  return KIVPanasonicRAWLoadHighQualityThumbnail(prefs, rec, bitmap, targetSize);
}
int KIVRWLLoadHighQualityThumbnail(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize) {
  return KIVPanasonicRAWLoadHighQualityThumbnail(prefs, rec, bitmap, targetSize);
}

int KIVRW2PluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  return Register(kRW2Index, info, procs, &gRW2Listed, "com.panasonic.raw-image", KIVRW2GetImageInfo,
                  KIVRW2LoadThumbnail, KIVRW2LoadHighQualityThumbnail);
}

int KIVRWLPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  return Register(kRWLIndex, info, procs, &gRWLListed, "com.leica.raw-image", KIVRWLGetImageInfo,
                  KIVRWLLoadThumbnail, KIVRWLLoadHighQualityThumbnail);
}
