/*
 * Sums the heap blocks one image-info record owns, walking its texts, lists and optional
 * sub-records without changing or storing anything.
 */
#include "KIV/KIVImageInfoBytes.h"

#include "Foundation/HeapBytes.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/IPTCRecBytes.h"

size_t KIVImageInfoHeapBytes(const KIVImageInfoRec* rec) {
  if (!rec) return 0;
  const KIVImageInfoRec& r = *rec;
  // The block's size follows the record's real type; a local record measured as the base type
  // would come out too small.
  size_t bytes = HeapBlockBytes(r.IsLocal() ? sizeof(KIVLocalImageInfoRec) : sizeof(KIVImageInfoRec));
  const KIVCameraSettings& c = r.camera;
  for (const std::string* text :
       {&r.newFileName, &r.tempFilePath, &r.fileName, &r.imageUniqueID, &c.isoExpansion, &c.lensModel,
        &c.exposureProgramName, &c.cameraQuality, &c.whiteBalance, &c.whiteBalanceMode, &c.sharpness,
        &c.toneCompensation, &c.focusMode, &c.flashSetting, &c.colorMode})
    bytes += HeapBytesOf(*text);
  bytes += HeapBytesOf(r.attachedNames);
  if (r.gps) bytes += HeapBlockBytes(sizeof(KIVGPSInfo)) + HeapBytesOf(r.gps->satellites) + HeapBytesOf(r.gps->mapDatum);
  bytes += IPTCRecordHeapBytes(r.iptc);
  // This test also guards the downcast: the ICC tables and the histogram are reached through
  // KIVLocalImageInfoRec.
  if (r.IsLocal()) {
    const auto& local = static_cast<const KIVLocalImageInfoRec&>(r);
    for (const auto* table : {&local.iccSegmentOffsets, &local.maskedICCSegmentOffsets})
      if (table->Held()) bytes += HeapBlockBytes(table->size() * sizeof(uint32_t));
    // sizeof does not evaluate histogram[0], so no element is read here.
    if (local.histogram.Held()) bytes += HeapBlockBytes(sizeof(local.histogram[0]) * local.histogram.size());
  }
  return bytes;
}
