// Lossless rotation of a JPEG file by its soft rotation: the DCT coefficients are
// turned (TurboJPEG's transform, partial edge blocks trimmed), the result is written
// to a hidden work file beside the photo, its metadata brought up to date, and it is
// swapped in through a hidden backup, so the photo's path never holds half a file.
//
// Threads: any thread (the batch tool's worker), one record per caller at a time.
#pragma once

class KIVPrefs;
class KIVImageInfoRec;
class KIVBitmapBase;

// Rotates the record's JPEG by its rotation (1: 90 degrees clockwise, 2: 180, 3: 270)
// and re-reads the record, whose rotation is then 0. `thumbnail`, when given, becomes
// the new EXIF thumbnail. 0 also when the rotation is 0 or the folder may not be
// changed; 1 no local part or a rotation outside 0..3; 5 file information unreadable,
// a file could not be opened, read or written, or a rename failed; 6 the file could
// not be made writable; 10 the transform failed or the JPEG data is damaged (also a
// truncated file the decoder only warns about). On failure the photo is unchanged.
int KIVBasicJPEGLosslessRotate(KIVPrefs* prefs, KIVImageInfoRec* rec, KIVBitmapBase* thumbnail);
