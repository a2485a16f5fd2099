/*
 * Registers five FFmpeg-backed modules and adapts the procedure table's signatures to the shared
 * loaders. Each init function goes through Register, which fills the module's descriptor row,
 * resets the table and sets the common slots; only then does it add its own info, load and prefs
 * slots. The small adapters pin a format constant and a target size and pass the callee's status
 * straight back. The unscaled load slots pass target size 0, the scaled ones the caller's size. No
 * state is kept here between calls.
 */
#include "KIV/Formats/KIVQuickTimeModules.h"

#include "KIV/Formats/KIVBMPGIFAVI.h"
#include "KIV/Formats/KIVFFmpegStill.h"
#include "KIV/Formats/KIVMovieXMP.h"
#include "KIV/Formats/KIVPluginGeneric.h"
#include "KIV/Formats/KIVTIFFStructure.h"
#include "KIV/KIVImagePrefsXML.h"
#include "Records/KIVPlugin.h"

namespace {

// Rows for KIVFillPluginInfoRow. The descriptor is filled from this number alone, so it must stay
// in step with the module table.
constexpr int kPICTIndex = 4;
constexpr int kTGAIndex = 7;
constexpr int kMOVIndex = 9;
constexpr int kMPEGIndex = 11;
constexpr int kMP4Index = 12;

int ICCProfile(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE*) {
  return QTLoadICCProfile(rec, data, length);
}

int SaveSidecarPrefs(KIVPrefs*, KIVImageInfoRec* rec) { return KIVSaveXMLPrefs(rec, nullptr); }

// The movies put this in their SaveImagePrefs slot, so saving the prefs of a movie removes the XML
// prefs instead of writing them.
int WhackSidecarPrefs(KIVPrefs*, KIVImageInfoRec* rec) { return KIVWhackXMLPrefs(rec); }

// The IPTC record and the write flag are not looked at: nothing is written into a copy.
int CopyFile(KIVPrefs*, KIVImageInfoRec* rec, const char* destination, bool, IPTCRec*, bool move) {
  return KIVCopyOrMoveFile(rec, destination, move);
}

// The movie's own packet: the start of its first sidecar.
int MovieXMP(KIVPrefs*, KIVImageInfoRec* rec, uint8_t** data, uint32_t* length, VTFILE* file) {
  return KIVMovieLoadXMPPacket(rec, data, length, file);
}

// The trailing flag is ignored here and in the scaled twin, so a caller's preference has no effect
// on movies.
int MovieFrame(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool) {
  return KIVLoadMovieFrame(prefs, rec, bitmap, 0);
}

int MovieFrameScaled(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool) {
  return KIVLoadMovieFrame(prefs, rec, bitmap, targetSize);
}

int MOVInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE*) { return QTGetMovieImageInfo(prefs, rec, kKIVFFmpegMOV); }
int MPEGInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE*) {
  return QTGetMovieImageInfo(prefs, rec, kKIVFFmpegMPEG);
}
int MP4Info(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE*) { return QTGetMovieImageInfo(prefs, rec, kKIVFFmpegMP4); }
int PICTInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE*) { return QTGetImageInfo(prefs, rec, kKIVFFmpegPICT); }
int TGAInfo(KIVPrefs* prefs, KIVImageInfoRec* rec, VTFILE*) { return QTGetImageInfo(prefs, rec, kKIVFFmpegTGA); }

int PICTLoad(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool) {
  return QTLoadImageScaled(rec, bitmap, 0, true, kKIVFFmpegPICT);
}
int PICTLoadScaled(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool) {
  return QTLoadImageScaled(rec, bitmap, targetSize, true, kKIVFFmpegPICT);
}
int TGALoad(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, bool) {
  return QTLoadImageScaled(rec, bitmap, 0, true, kKIVFFmpegTGA);
}
int TGALoadScaled(KIVPrefs*, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, int32_t targetSize, bool) {
  return QTLoadImageScaled(rec, bitmap, targetSize, true, kKIVFFmpegTGA);
}

// The slots every one of the five fills alike.
int Register(int index, KIVPluginInfo* info, KIVPluginProcs* procs) {
  // Tested before either table is touched, so a null argument leaves the other table as it was.
  if (!info || !procs) return kKIVBadArgument;
  // A row that cannot be filled ends registration before the procedure table is reset. The status
  // goes back to the init function, which then adds no slots of its own.
  if (int status = KIVFillPluginInfoRow(index, info)) return status;
  *procs = KIVPluginProcs{};
  procs->InitPlugin = KIVQuickTimeModuleInit;
  procs->ProbeFile = KIVPluginGenericProbe;
  procs->OpenImage = KIVPluginGenericOpenImage;
  procs->LoadICCProfile = ICCProfile;
  procs->HaveThumbnail = KIVPluginAnswerFalse;
  procs->LoadThumbnail = KIVPluginNoThumbnail;
  procs->CanPreview = KIVPluginAnswerTrue;
  procs->HaveIPTC = KIVPluginNoIPTC;
  procs->CanUpdateIPTC = KIVPluginAnswerFalse;
  procs->CanSaveXMP = KIVPluginAnswerFalse;
  procs->CopyFile = CopyFile;
  procs->CloseImage = KIVPluginGenericCloseImage;
  procs->TerminatePlugin = KIVPluginGenericTerminate;
  return kKIVOK;
}

// The three movie modules differ only in their row and in the info procedure, which carries the
// format constant.
int RegisterMovie(int index, int (*info)(KIVPrefs*, KIVImageInfoRec*, VTFILE*), KIVPluginInfo* descriptor,
                  KIVPluginProcs* procs) {
  // Has to come first: Register resets the whole table and would wipe slots set earlier.
  if (int status = Register(index, descriptor, procs)) return status;
  procs->GetImageInfo = info;
  procs->SaveImagePrefs = WhackSidecarPrefs;
  procs->LoadImage = MovieFrame;
  procs->LoadImageScaled = MovieFrameScaled;
  procs->LoadXMPPacket = MovieXMP;
  return kKIVOK;
}

}  // namespace

int KIVMOVPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  return RegisterMovie(kMOVIndex, MOVInfo, info, procs);
}

int KIVMPEGPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  return RegisterMovie(kMPEGIndex, MPEGInfo, info, procs);
}

int KIVMP4PluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  return RegisterMovie(kMP4Index, MP4Info, info, procs);
}

int KIVPICTPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int status = Register(kPICTIndex, info, procs)) return status;
  // PICT adds only info, prefs and load slots. Its IPTC answer stays the "none" that Register set,
  // and the block and packet loaders stay as the reset left them.
  procs->GetImageInfo = PICTInfo;
  procs->SaveImagePrefs = SaveSidecarPrefs;
  procs->LoadImage = PICTLoad;
  procs->LoadImageScaled = PICTLoadScaled;
  return kKIVOK;
}

int KIVTGAPluginInit(KIVPrefs*, KIVPluginInfo* info, KIVPluginProcs* procs) {
  if (int status = Register(kTGAIndex, info, procs)) return status;
  // Targa stays enabled whatever QTStartup decided.
  procs->InitPlugin = KIVPluginGenericInit;
  procs->GetImageInfo = TGAInfo;
  procs->SaveImagePrefs = SaveSidecarPrefs;
  procs->LoadImage = TGALoad;
  procs->LoadImageScaled = TGALoadScaled;
  // Replaces the "no IPTC" answer from Register, so metadata embedded in a Targa file can be read.
  // CanUpdateIPTC and CanSaveXMP keep answering false, so it is still not written.
  procs->HaveIPTC = KIVPluginHaveIPTC;
  procs->LoadIPTCBlock = KIVPluginTIFFLoadIPTCBlock;
  procs->LoadXMPPacket = KIVPluginTIFFLoadXMPPacket;
  return kKIVOK;
}
