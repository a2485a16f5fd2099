// What bitmaps use of saving bitmaps as files and of the watermark renderer (the
// JPEG writer they reach through the JPEG module's SaveBitmap procedure). Until their
// modules arrive, KIVBitmapSeams.cpp holds their
// least forms: the writers answer "unsupported" (1) and the placeholder card's label
// is drawn as plain centred text. Any thread.
#pragma once

#include <cstdint>
#include <string>

class KIVBitmapBase;
class KIVImageInfoRec;
class KIVPrefs;
class IPTCRec;

// The arguments a module's bitmap writer takes beyond the bitmap and the path.
struct KIVSaveBitmapArgs {
  int quality = 90;
  int32_t sizeLimit = 0;
  void* moduleOptions = nullptr;
  IPTCRec* iptc = nullptr;
  int16_t profileKind = 0;
  // The module's options; for JPEG option A is 2x2 chroma subsampling.
  bool optionA = false, optionB = false, optionC = false;
};

// Writes the bitmap (with its thumbnail, may be null) as a file of the type; a status.
int KIVSaveBitmapAsFile(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* bitmap, KIVBitmapBase* thumbnail,
                        const char* path, uint32_t type, const KIVSaveBitmapArgs& args);

// Draws the label of a placeholder card onto it: the watermark renderer with the
// card's settings (text in light grey, drop shadow, bottom centre, opacity 250).
void KIVDrawProxyLabel(KIVBitmapBase* card, const std::string& label);
