// Lossless rotation of a JPEG file by its soft rotation. The DCT coefficients are
// turned by TurboJPEG's transform; partial MCU blocks at the edges that would move to
// the top or left are trimmed away, as `jpegtran -trim` does (the picture loses at
// most one MCU less a pixel on those edges, and the new size is written). Every
// metadata segment, the bytes before the image and the trailer after it are kept
// byte for byte, except the orientation (set to normal), the pixel size fields and
// the EXIF thumbnail (turned with the picture). A progressive JPEG stays progressive.
// The new file replaces the photo in one rename through a hidden work file, so the
// photo's path never holds half a file.
//
// Threads: any thread (the batch tool's worker), one record per caller at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KIVPrefs;
class KIVImageInfoRec;

// The whole JPEG `in` (its image starting at `soi`) turned by `quarterTurns` (1: 90
// degrees clockwise, 2: 180, 3: 270) into `out`; a `mirrored` one (EXIF orientations
// 2, 4, 5, 7) is mirrored left to right first, so that it is written as shown, in one
// lossless transform. False with the reason in words in `why` (the photo is then left
// as it is): damaged or cut image data, an EXIF orientation that does not match
// `mirrored`, multi-picture images after the image that would stay unturned, a
// thumbnail that cannot be turned.
bool KIVRotateJPEGBytes(const std::vector<uint8_t>& in, size_t soi, int quarterTurns, std::vector<uint8_t>& out,
                        std::string& why, bool mirrored = false);

// Rotates the record's JPEG by its rotation (after its mirror) and re-reads the record, whose rotation
// is then 0. 0 also when the rotation is 0 or the folder may not be changed; 1 no
// local part or a rotation outside 0..3; 5 the file could not be read or replaced;
// 6 the file could not be made writable; 10 the photo cannot be rotated losslessly
// (the reason in `why`). On failure the photo is unchanged.
int KIVBasicJPEGLosslessRotate(KIVPrefs* prefs, KIVImageInfoRec* rec, std::string* why = nullptr);
