// Whether a record's capture date is one its file states: the EXIF date, or the
// IIM date of the record's IPTC.
#include "KIV/KIVCaptureDates.h"

#include "Records/KIVImageInfo.h"
#include "Metadata/IPTCRec.h"

bool KIVCaptureDateIsStated(KIVImageInfoRec* rec) {
  if (!rec) return false;
  // A record of no local file carries the date it was given.
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  return !L || L->captureDateFromExif || IPTCHasDateCreated(L->iptc);
}

bool KIVCaptureTimeIsStated(KIVImageInfoRec* rec) {
  if (!rec) return false;
  const KIVLocalImageInfoRec* L = KIVGetLocalImageInfo(rec);
  // (A movie's or a raw container's date may come without its time of day.)
  return !L || (L->captureDateFromExif && !rec->captureDate.dateOnly) ||
         (IPTCHasDateCreated(L->iptc) && !L->iptc->dateCreated.dateOnly);
}
