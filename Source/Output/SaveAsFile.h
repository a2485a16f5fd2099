// Save As conversion of one contact-sheet item into a new JPEG, TIFF or PSD file:
// load, crop, rotate, scale, sRGB, sharpen, watermark, metadata and stationery, a
// unique name, and the write. The options are the Save As settings as they stand
// when the call runs (the job's store); the job supplies prefs, document,
// sequence, progress and the folder collector.
//
// Threads: SaveFile runs on the Save As job's worker only; the size rules are pure
// and may run anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class KIVBitmapBase;
class SaveAsThread;
struct SaveAsSettings;

// The output type code and the Mac file type of SaveAsImageType (anything but 1 and 2: JPEG).
uint32_t SaveAsOutputType(int32_t imageType);
uint32_t SaveAsMacFileType(int32_t imageType);

// The size ScaleBitmapToBox gives a width x height bitmap: the box clamped to
// 32..8000; without the ratio flag the longer side becomes the box; with it the
// other side follows the crop's ratio (swapped after a quarter turn).
void SaveAsScaledSize(int32_t width, int32_t height, int32_t boxSize, bool useCropRatio, double ratioWidth,
                      double ratioHeight, bool quarterTurn, int32_t* outWidth, int32_t* outHeight);
// Scales the bitmap in place to SaveAsScaledSize; throws what the scaler throws.
void ScaleBitmapToBox(KIVBitmapBase* bitmap, int32_t boxSize, bool useCropRatio, double ratioWidth,
                      double ratioHeight, bool quarterTurn);

// The box of the settings' scale mode for a width x height bitmap: 0 for no
// scaling; false (logged) for a custom size that is not a valid pair.
bool SaveAsBoxSizeFor(const SaveAsSettings& settings, int32_t width, int32_t height, int32_t* boxSize);
// The custom-size rule alone: false for a pair that is not (>= 32, >= 32),
// (0, >= 32) or (>= 32, 0).
bool SaveAsCustomFit(int32_t customWidth, int32_t customHeight, int32_t width, int32_t height, int32_t* outWidth,
                     int32_t* outHeight);

// `base` + `extension` cut so that the whole takes at most `limit` bytes, never
// inside a UTF-8 character; the extension is kept whole.
std::string SaveAsFitName(const std::string& base, const std::string& extension, size_t limit);

// Converts and writes one item into `folder`; true when the file was written and,
// when asked, its sound companion copied. A failed write leaves no file behind.
bool SaveFile(SaveAsThread& job, uint32_t cell, const std::string& folder, const std::string& renameTemplate);
