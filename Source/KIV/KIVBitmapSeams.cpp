/*
 * Passes a bitmap to the file writer of the module for its type, and draws the label on
 * placeholder cards. Saving turns exceptions into a status; the label is measured first so that it
 * can be placed from the card's bottom edge.
 */
#include "KIV/KIVBitmapSeams.h"

#include <algorithm>

#include "Foundation/SKLog.h"
#include "KIV/KIVBitmapBase.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "KIV/KIVInternal.h"
#include "KIV/KIVMacBitmap.h"
#include "KIV/KIVStatusText.h"

int KIVSaveBitmapAsFile(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, KIVBitmapBase* thumbnail,
                        const char* path, uint32_t type, const KIVSaveBitmapArgs& args) {
  try {
    const KIVPluginInfo* info = nullptr;
    const KIVPluginProcs* procs = nullptr;
    // The order matters: info and procs are null until FindModule succeeds.
    if (!bitmap || !path || !kiv_internal::FindModule(type, nullptr, &info, &procs) ||
        !(info->capabilities & kKIVSavesBitmaps))
      return kKIVBadArgument;
    if (!procs->SaveBitmapAsFile) return kKIVBadArgument;
    const int status = procs->SaveBitmapAsFile(prefs, rec, bitmap, thumbnail, path, args.quality, args.sizeLimit,
                                               args.optionA, args.iptc, args.optionB, args.optionC, args.profileKind);
    // The prefs go into the new file whatever the writer answered.
    if (rec) KIVSaveEOFPrefs(prefs, rec, path, 0, args.iptc);
    return status;
  } catch (...) {
    SKLog("Unexpected exception in KIVSaveBitmapAsFile()");
    return kKIVException;
  }
}

void KIVDrawProxyLabel(KIVBitmapBase* card, const std::string& label) {
  if (!card || label.empty() || card->width <= 0 || card->height <= 0) return;
  // Text height about a fifteenth of the card, with the same margin below it.
  const int16_t size = static_cast<int16_t>(std::clamp(card->height / 15, 9, 200));
  const uint32_t lightGrey = 0xe6e600e6;
  const int32_t kCentred = 1, kShadow = 2;
  int32_t w = 0, h = 0, lines = 0;
  KIVMacMeasureText(label, "LucidaGrande", size, kCentred | kShadow, card->width, w, h, lines);
  if (w <= 0 || h <= 0) return;
  // With height 300, size 20 and a measured text height of 24, the text starts at 256. Text taller
  // than the room starts at the top edge.
  KIVMacDrawTextInBitmap(card, label, "LucidaGrande", size, kCentred | kShadow, lightGrey, 250, 0,
                         std::max(0, card->height - h - size), card->width);
}
