// The per-record colour histogram: counted once from the first decoded bitmap, kept
// in the record as bar heights, drawn as a 256 x 128 picture for the histogram view.
// Any thread; the fields are plain fields of the record, so one caller per record.
#pragma once

class KIVImageInfoRec;
class KIVBitmapBase;
class KIVMacBitmap;

// Counts the bitmap's three channels into the record unless already done; 0 (also
// when the counters cannot be allocated, the record left without one), 1 for a null
// or pixel-less argument or a record without a local part.
int KIVComputeHistogram(KIVImageInfoRec* rec, KIVBitmapBase* bitmap);
// Creates the bitmap 256 x 128 at depth 24 and draws the record's histogram on it;
// 1 when there is nothing to draw, the bitmap's status when it cannot be made, 8 on
// an exception.
int KIVGetHistogramAsBitmap(KIVImageInfoRec* rec, KIVBitmapBase* bitmap);
// Forgets the record's histogram so the next compute counts again; 1 without a local part.
int KIVInvalidateHistogram(KIVImageInfoRec* rec);

// A new bitmap (profile ID 0, owned by the caller) showing the record's histogram;
// null when it cannot be drawn.
KIVMacBitmap* KIVMacNewHistogramBitmap(KIVImageInfoRec* rec);
// True when the bitmap's histogram is (or already was) stored in the record.
bool KIVStoreHistogram(KIVBitmapBase* bitmap, KIVImageInfoRec* rec);
