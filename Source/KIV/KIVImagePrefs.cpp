/*
 * Carries an image's colour class, rating, tag and image number between records, the IPTC record
 * and a colon-separated text. The stash works in two steps: Capture takes a snapshot of the
 * record, including rotation, crops and GPS but not the image number, and Restore writes it back.
 */
#include "KIV/KIVImagePrefs.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIV.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCLabels.h"
#include "Metadata/IPTCRec.h"

namespace {

// Moves p past the number only on success. errno is cleared first because strtol sets it on
// overflow but never resets it; the int limits matter where long is wider.
bool ParseInt(const char*& p, int* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return false;
  *out = static_cast<int>(v);
  p = end;
  return true;
}

}  // namespace

// ---- Stash ----

KIVImagePrefsStash::KIVImagePrefsStash(KIVImageInfoRec* rec) { Capture(rec); }

void KIVImagePrefsStash::Capture(KIVImageInfoRec* rec) {
  // Capturing null marks the stash empty, so a later Restore does nothing.
  captured = rec != nullptr;
  if (!rec) return;
  rotation = rec->rotation;
  colorClass = rec->colorClass;
  rating = rec->rating;
  tag = rec->tag ? 1 : 0;
  crop = rec->crop;
  draftCrop = rec->draftCrop;
  hasGPS = rec->gps != nullptr;
  gps = hasGPS ? *rec->gps : KIVGPSInfo();
  movieTime = rec->reservedTime1;
  movieFrameTime = rec->movieFrameTime;
}

void KIVImagePrefsStash::Restore(KIVImageInfoRec* rec) const {
  if (!rec || !captured) return;
  rec->rotation = rotation;
  rec->colorClass = colorClass;
  rec->rating = rating;
  rec->tag = tag != 0;
  rec->crop = crop;
  rec->draftCrop = draftCrop;
  rec->reservedTime1 = movieTime;
  rec->movieFrameTime = movieFrameTime;
  // GPS data is written back but not removed: a record captured without it keeps what it holds
  // now.
  if (hasGPS) {
    if (KIVGPSInfo* g = rec->GetGPSInfo()) *g = gps;
  }
}

bool KIVPutPrefsInIPTC(KIVPrefs*, KIVImageInfoRec* rec, IPTCRec* iptc) {
  if (!rec || !iptc) return false;
  try {
    // Urgency is a single character, so colour class 3 becomes "3"; only 0 to 9 give a digit.
    if (IPTCGetSynchColorClassAndUrgency()) iptc->urgency.assign(1, char('0' + rec->colorClass));
    IPTCSetColorClassRatingTagNumbers(iptc, rec->colorClass, rec->rating, rec->tag ? 1 : 0);
    iptc->imageNumber = rec->imageNumber;
    return true;
  } catch (...) {
    SKLog("Unexpected exception in KIVPutPrefsInIPTC()");
    return false;
  }
}

int KIVReadIPTCXMPPrefs(KIVPrefs*, KIVImageInfoRec* rec) {
  if (!rec || !rec->iptc) return kKIVBadArgument;
  try {
    // A value still -1 after the read counts as absent, and the record keeps its own.
    int16_t colorClass = -1, rating = -1, tag = -1;
    IPTCGetColorClassRatingTag(rec->iptc, &colorClass, &rating, &tag);
    if (colorClass != -1) rec->colorClass = colorClass;
    if (IPTCGetRatingValue(rec->iptc, &rating)) rec->rating = rating;  // a rejection too
    // The end-of-file block is the tag's own home; metadata only stands in for it.
    const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
    if (tag != -1 && !(L && L->hasEOFPrefs)) rec->tag = tag != 0;
    if (rec->iptc->imageNumber != -1) rec->imageNumber = rec->iptc->imageNumber;
  } catch (...) {
    SKLog("Unexpected exception in KIVReadIPTCXMPPrefs()");
  }
  return kKIVOK;
}

int KIVCopyImagePrefs(KIVImageInfoRec* source, KIVImageInfoRec* destination) {
  if (!source || !destination) return kKIVBadArgument;
  destination->tag = source->tag;
  destination->colorClass = source->colorClass;
  destination->rating = source->rating;
  KIVLocalImageInfoRec* from = KIVGetLocalImageInfo(source);
  KIVLocalImageInfoRec* to = KIVGetLocalImageInfo(destination);
  // A destination numbered 12 keeps 12 and its flag; only one at -1 takes over the source's.
  if (destination->imageNumber == -1 && from && to) {
    to->hasImagePrefs = from->hasImagePrefs;
    if (from->hasImagePrefs) destination->imageNumber = source->imageNumber;
  }
  return kKIVOK;
}

int KIVCopyImagePrefsForPreview(KIVImageInfoRec* source, KIVImageInfoRec* destination) {
  if (!source || !destination) return kKIVBadArgument;
  destination->tag = source->tag;
  destination->colorClass = source->colorClass;
  destination->rating = source->rating;
  KIVLocalImageInfoRec* from = KIVGetLocalImageInfo(source);
  KIVLocalImageInfoRec* to = KIVGetLocalImageInfo(destination);
  // Unlike KIVCopyImagePrefs, this replaces a number already set: 12 becomes 40 when the source
  // has the flag and 40.
  if (from && to) {
    to->hasImagePrefs = from->hasImagePrefs;
    if (from->hasImagePrefs) destination->imageNumber = source->imageNumber;
  }
  return kKIVOK;
}

void KIVFormatPrefsText(std::string& out, int colorClass, int rating, int tag, int imageNumber) {
  // The tag comes first, unlike in the parameter list: tag 1, class 3, rating 5, number 42 give
  // "1:3:5:000042". A number of -1 becomes "-00001", which parses back to -1.
  out = StringPrintf("%d:%d:%d:%06d", tag, colorClass, rating, imageNumber);
}

bool KIVParsePrefsText(const std::string& text, int* colorClass, int* rating, int* tag, int* imageNumber) {
  // All four numbers are collected before any output is written, so a failed parse leaves the
  // caller's values alone. Text after the fourth number is ignored.
  int v[4];
  const char* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (*p != ':') return false;
      ++p;
    }
    if (!ParseInt(p, &v[i])) return false;
  }
  if (tag) *tag = v[0];
  if (colorClass) *colorClass = v[1];
  if (rating) *rating = v[2];
  if (imageNumber) *imageNumber = v[3];
  return true;
}
