// Drawing one filmstrip cell on a Cairo context (y down): the cell's fill, the
// thumbnail with its shadow and crop outline, the label strip with the name (plain
// text, ellipsized in the middle), and the rotation, rating, colour-class and tag
// marks. Works only on its arguments, so it draws headless too. Main thread (the
// context's thread).
#pragma once

#include <cstdint>
#include <string>

#include "Foundation/KIVDefaults.h"
#include "Preview/PreviewDrawing.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
class KIVBitmapBase;
class KIVCropRect2D;

// The contact sheet's colours as packed values, and the switches drawing reads.
struct FilmstripCellStyle {
  uint32_t background = 0x34340034;
  uint32_t cellBackground = 0x56560056;
  uint32_t selectedSet = 0x50500050;
  uint32_t selected = 0xF5FE00B5;
  uint32_t text = 0xD8D800D8;
  uint32_t selectedSetText = 0xD8D800D8;
  uint32_t selectedText = 0xD8D800D8;
  uint32_t labelBackground = 0x3B3B003B;
  uint32_t colorClassBackground = 0x31310031;
  bool showMarks = true;         // PreviewShowSoftRotation
  int highDPIThumbsQuality = 0;  // HighDPIThumbsQuality
  static FilmstripCellStyle FromPreferences();
};

// The mark pictures (not owned; any may be null): stars by rating 0..5, rotation, tag.
struct FilmstripImages {
  cairo_surface_t* stars[6] = {};
  cairo_surface_t* rotation = nullptr;
  cairo_surface_t* tag = nullptr;
  // Loaded once from the resources' images folder and kept for the process.
  static const FilmstripImages& Shared();
};

struct FilmstripCellInput {
  double x = 0, y = 0, width = 140, height = 172;  // the cell on screen
  std::string name;
  bool hasRecord = false;  // the item's image-info record exists
  bool readFailed = false;  // the file could not be read
  uint32_t capabilities = 0;
  int fill = 0;                      // 0 plain, 1 in the selected set, 2 the viewed photo
  KIVBitmapBase* bitmap = nullptr;   // the thumbnail, null when the cache has none yet
  double scale = 1;                  // pixels per point
  bool isHighDPI = false;
  uint32_t thumbSize = 128;
  bool hasCrop = false;
  KIVNormalizedCrop crop = KIVNormalizedCrop::Identity();
  int16_t rotation = 0;
  // Marks, only drawn with deep image info and capability 4 in markCapabilities.
  bool marksKnown = false;
  uint32_t markCapabilities = 0;
  int16_t markRotation = 0;
  bool tag = false;
  int16_t colorClass = 0;
  int16_t rating = 0;
};

struct FilmstripCellResult {
  bool drawn = false;  // false: no record, only the background shows
  bool labelRed = false;  // the file could not be read
  bool thumbnailDrawn = false;
  bool fitted = false;
  PreviewInterpolation interpolation = PreviewInterpolation::kNone;
  int32_t thumbX = 0, thumbY = 0, thumbWidth = 0, thumbHeight = 0;
  bool wantsHousekeeping = false;
};

// cropDrawer draws the crop outline when the item has a crop (may be null).
FilmstripCellResult DrawFilmstripCell(cairo_t* cr, const FilmstripCellInput& in, const FilmstripCellStyle& style,
                                      const FilmstripImages& images, KIVCropRect2D* cropDrawer);
