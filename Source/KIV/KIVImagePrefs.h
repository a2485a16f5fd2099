// A photo's per-image preferences (tag, colour class, rating, image number, crops):
// kept across a re-read of the record and moved between records and IPTC records.
// Storing them in the file is KIVSaveImagePrefs (KIV/Formats/KIVImagePrefsSave.h).
//
// Threads: any thread, one record per caller at a time.
#pragma once

#include <cstdint>
#include <string>

#include "Records/KIVImageInfo.h"
#include "Records/KIVNormalizedCrop.h"

class IPTCRec;
class KIVPrefs;

// The user's values of one record (rotation, colour class, rating, tag, crops, GPS),
// taken before the record is read again from its file and put back afterwards.
// The image number is not part of it.
class KIVImagePrefsStash {
 public:
  // Takes the snapshot (a null record gives an empty one that restores nothing).
  explicit KIVImagePrefsStash(KIVImageInfoRec* rec);
  virtual ~KIVImagePrefsStash() = default;

  void Capture(KIVImageInfoRec* rec);
  // Puts the values back; the GPS copy only when the snapshot has one (the record's
  // GPS sub-record is created when missing).
  void Restore(KIVImageInfoRec* rec) const;

  bool captured = false;
  int16_t rotation = 0;
  int16_t colorClass = 0;
  int16_t rating = 0;
  uint8_t tag = 0;
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  KIVNormalizedCrop draftCrop = KIVNormalizedCrop::Identity();
  bool hasGPS = false;
  KIVGPSInfo gps;
  KIVMovieTime movieTime, movieFrameTime;  // a poster frame just chosen survives the re-read
};

// Colour class, rating and tag (where present) and the image number from the
// record's IPTC record; the tag only when the file has no end-of-file block.
// 0, or 1 when the record has no IPTC record.
int KIVReadIPTCXMPPrefs(KIVPrefs* prefs, KIVImageInfoRec* rec);

// Writes the record's colour class, rating, tag and image number into the IPTC
// record (and the urgency, when SynchColorClassAndUrgency is on). False for a null
// record or IPTC record, or after a logged exception.
bool KIVPutPrefsInIPTC(KIVPrefs* prefs, KIVImageInfoRec* rec, IPTCRec* iptc);

// Tag, colour class, rating; the image number only where the destination has none.
// 0, or 1 for a null record.
int KIVCopyImagePrefs(KIVImageInfoRec* source, KIVImageInfoRec* destination);
// Tag, colour class, rating and the image number, whatever the destination held.
int KIVCopyImagePrefsForPreview(KIVImageInfoRec* source, KIVImageInfoRec* destination);

// The prefs text "tag:class:rating:number" (number six digits, zero-padded).
void KIVFormatPrefsText(std::string& out, int colorClass, int rating, int tag, int imageNumber);
// True when the text begins with four colon-separated whole numbers; the outputs
// are set only then.
bool KIVParsePrefsText(const std::string& text, int* colorClass, int* rating, int* tag, int* imageNumber);
