/*
 * Paints contact-sheet and proof pages onto a Cairo context, one page per call. SetContactSheet
 * must run first: it keeps the document, cells and layout and prepares the sequence variables that
 * the templates expand from. For each photo drawn, the painter picks the file to render, loads it
 * with its crop, sizes it, matches its colours and places it, while the text goes through the
 * shared template expansion. The layout is held by pointer and must outlive the drawing. Layout
 * values are inches with y up; they are multiplied by 72 and converted through PageSpace just
 * before drawing. The trace and text lists describe the page drawn last.
 */
#include "Print/PrintPages.h"

#include <cairo.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "KIV/CColorManagement.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/IPTCRec.h"
#include "Output/Watermarker.h"
#include "Print/PrintUtils.h"
#include "Variables/ExpandVariables.h"

namespace {

constexpr char kFont[] = "Helvetica";

// Owns one metadata record for a scope, so it is also disposed when an exception passes on its way
// to DrawPageGuarded. Do not copy it: two holders would dispose the same record.
struct IPTCHolder {
  IPTCRec* rec = IPTCNewRecord();
  ~IPTCHolder() { IPTCDisposeRecord(&rec); }
};

// Closes a profile the way it was opened. The image flag must match the opening call, because an
// image profile is given back together with its data and ownership flag.
struct ProfileHolder {
  cmsHPROFILE profile = nullptr;
  uint8_t* data = nullptr;
  bool owned = false;
  bool image = false;
  ~ProfileHolder() {
    if (image)
      CColorManagement::CloseImageProfile(profile, data, owned);
    else
      CColorManagement::CloseProfile(profile);
  }
};

// Template expansion for one photo with the painter's own sequence.
std::string Expand(KIVPrefs* prefs, CSequence* vars, KIVImageInfoRec* info, IPTCRec* rec, const std::string& text) {
  std::string out = text;
  if (!out.empty()) ExpandVariablesForImage(prefs, vars, info, rec, true, false, false, false, nullptr, false, out);
  return out;
}

using PhotoInfo = PrintPhoto;

// Chooses between the photo and its companion and fills out with the matching record and path.
// False means there is no image record, and the path is then not set. Draft is also forced when
// the file cannot be rendered, whatever quality was asked for.
bool GetPhotoInfo(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, uint32_t renderSource, uint32_t rawQuality,
                  PhotoInfo& out) {
  bool cannotRender = false;
  SKDoc_GetRenderImageInfo(prefs, doc, cell, out.info, renderSource != 0, &out.companion, &cannotRender);
  if (!out.info) return false;
  out.draft = rawQuality == 1 || cannotRender;
  out.path = out.companion ? SKDoc_ItemCompanionPathname(doc, cell) : SKDoc_ItemPathname(doc, cell);
  return true;
}

void LoadRecord(KIVPrefs* prefs, CSKDoc* doc, uint32_t cell, bool companion, IPTCRec* rec) {
  if (!rec) return;
  if (companion)
    SKDoc_LoadCompanionItemIntoIPTCRec(prefs, doc, cell, rec);
  else
    SKDoc_LoadMainItemIntoIPTCRec(prefs, doc, cell, rec);
}

}  // namespace

// Converts 32-bit pixels in place. Every false return comes before the first row is touched, so a
// failed conversion leaves the bitmap printable as it was.
bool ConvertBitmapForPrint(KIVMacBitmap* bitmap, void* source, void* target) {
  if (!bitmap || !bitmap->pixels || !source || !target || bitmap->depth != 32) return false;
  cmsHPROFILE src = static_cast<cmsHPROFILE>(source);
  cmsHPROFILE dst = static_cast<cmsHPROFILE>(target);
  cmsHTRANSFORM transform = nullptr;
  if (cmsGetColorSpace(dst) == cmsSigRgbData) {
    transform = cmsCreateTransform(src, TYPE_BGRA_8, dst, TYPE_BGRA_8, INTENT_PERCEPTUAL, 0);
  } else {
    // Cairo draws only RGB: a CMYK or grey printer profile shows its gamut on sRGB.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Without the soft-proofing flag lcms would ignore the printer profile and convert straight to
    // sRGB.
    transform = cmsCreateProofingTransform(src, TYPE_BGRA_8, srgb, TYPE_BGRA_8, dst, INTENT_PERCEPTUAL,
                                           INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_SOFTPROOFING);
    // The transform keeps what it needs, so the profile can be closed before use.
    cmsCloseProfile(srgb);
  }
  if (!transform) return false;
  for (int32_t y = 0; y < bitmap->height; ++y) {
    // Goes row by row because rowBytes may be larger than the pixels need; the widened product
    // avoids 32-bit overflow on large bitmaps.
    uint8_t* row = bitmap->pixels + static_cast<size_t>(y) * static_cast<size_t>(bitmap->rowBytes);
    // No alpha copying is requested, so lcms leaves the fourth byte alone; as input and output are
    // the same row, alpha survives.
    cmsDoTransform(transform, row, row, static_cast<cmsUInt32Number>(bitmap->width));
  }
  cmsDeleteTransform(transform);
  return true;
}

// Turns an exception into false. What was already drawn stays on the context, so a false return
// can mean a partly painted page.
bool PrintPagePainter::DrawPageGuarded(cairo_t* context, uint64_t page, double pageHeight) {
  try {
    DrawPage(context, page, pageHeight);
    return true;
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in %s->drawRect:", m_name);
    SKLog("Exception description: %s", e.what());
  } catch (...) {
    SKLog("Unexpected exception in %s->drawRect:", m_name);
  }
  return false;
}

// With rotationLeft given, the bitmap comes back unturned and the caller gets the quarter turns
// still due; with null, it is turned here. A null result leaves rotationLeft unwritten, so callers
// initialise it. An error tile is returned like a photo and must be recognised by its flag.
// needSide limits draft loads, not full renders.
std::unique_ptr<KIVMacBitmap> PrintPagePainter::LoadPhoto(KIVPrefs* prefs, const PrintPhoto& photo, bool applyCrop,
                                                          int64_t needSide, int* rotationLeft, int32_t* loadSide) {
  if (loadSide) *loadSide = 0;
  KIVImageInfoRec* rec = photo.info.get();
  if (!rec) return nullptr;
  bool hasCrop = false;
  KIVHasNormalizedCrop(prefs, rec, photo.draft, &hasCrop);
  int status = 0;
  std::unique_ptr<KIVMacBitmap> bitmap;
  if (photo.draft) {
    int32_t side = std::max(rec->imageWidth, rec->imageHeight);
    // A record without a size still needs a side to ask for. A known 6000 x 4000 photo with
    // needSide 750 is loaded at 750.
    if (side <= 0) side = 4096;
    // The page needs no more pixels than its box holds; a crop cuts from the whole
    // preview, so it is loaded whole.
    if (!(hasCrop && applyCrop) && needSide > 0 && needSide < side) side = static_cast<int32_t>(needSide);
    if (loadSide) *loadSide = side;
    bitmap.reset(KIVMacLoadHighQualityThumbnail(prefs, rec, side, 0, &status));
  } else {
    bitmap.reset(KIVMacLoadImage(prefs, rec, true, 0, &status));
  }
  if (!bitmap) {
    SKLog("NULL bitmap returned in %s\n", m_name);
    return nullptr;
  }
  int r = rec->rotation & 3;
  if (status != 0) {
    // The error tile stands in for the photo; it is never turned or matched.
    SKLog("Error loading image '%s': %s\n", photo.path.c_str(), KIVStatusText(status).c_str());
    if (rotationLeft) *rotationLeft = 0;
    return bitmap;
  }
  if (hasCrop && applyCrop) {
    KIVNormalizedCrop crop;
    KIVGetNormalizedCrop(prefs, rec, &crop, photo.draft);
    // The crop is cut from the bitmap as loaded, before any turn; turning first would cut a
    // different part. The rotation is then used up, hence r = 0.
    bitmap->Crop(crop, 0);
    if (r) bitmap->Rotate(r);
    r = 0;
  }
  if (rotationLeft)
    *rotationLeft = r;
  else if (r)
    bitmap->Rotate(r);

  return bitmap;
}

// Changes the pixels in place, or leaves them alone when a profile is missing, unsuitable or
// cannot be joined. It reports nothing to the caller, so the photo prints either way.
void PrintPagePainter::MatchColours(KIVMacBitmap* bitmap, KIVImageInfoRec* rec, const std::string& profilePath) {
  if (!bitmap || (bitmap->flags & kKIVBitmapIsErrorTile)) return;
  // From the photo's own profile (sRGB when it has none) into the output profile,
  // or into sRGB without one. Photos in another space print as they are.
  ProfileHolder source;
  source.image = true;
  source.profile = CColorManagement::OpenImageProfile(rec, &source.data, &source.owned);
  if (!source.profile) {
    // The fallback profile was not opened as an image profile, so the flag is cleared for the
    // holder to close it the plain way.
    source.image = false;
    source.profile = cmsCreate_sRGBProfile();
  }
  // The transform reads BGRA pixels, which only an RGB source profile can describe.
  if (cmsGetColorSpace(source.profile) != cmsSigRgbData) return;
  ProfileHolder target;
  if (!profilePath.empty()) {
    target.profile = CColorManagement::OpenProfileFromPath(profilePath.c_str());
    if (!target.profile) {
      SKLog("%s: the profile '%s' cannot be used; printing unconverted", m_name, profilePath.c_str());
      return;
    }
  } else {
    target.profile = cmsCreate_sRGBProfile();
  }
  if (!ConvertBitmapForPrint(bitmap, source.profile, target.profile) && !profilePath.empty())
    SKLog("%s: the profile '%s' cannot be joined to the photo's; printing unconverted", m_name, profilePath.c_str());
}

// x and y are the top left corner in points, and the bitmap is stretched to w x h: 750 pixels over
// 180 points gives a scale of 0.24. A size that is zero, negative or NaN draws nothing.
void PrintPagePainter::DrawBitmap(cairo_t* cr, KIVMacBitmap* bitmap, double x, double y, double w, double h,
                                  bool border) {
  cairo_surface_t* surface = bitmap ? bitmap->GetSurface() : nullptr;
  if (!surface || bitmap->width <= 0 || bitmap->height <= 0 || !(w > 0) || !(h > 0)) return;
  cairo_save(cr);
  cairo_rectangle(cr, x, y, w, h);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, w / bitmap->width, h / bitmap->height);
  cairo_set_source_surface(cr, surface, 0, 0);
  // The filter belongs to the source pattern, so it has to be set after the source surface.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
  if (border) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1.0);
    // Drawn after the restore, so neither the clip nor the bitmap's scale affects the line. The
    // half-point shift puts the one-point stroke just outside the photo, from x - 1 to x on the
    // left.
    cairo_rectangle(cr, x - 0.5, y - 0.5, w + 1, h + 1);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

// ---- Contact sheets ----

void PrintContactSheetView::SetContactSheet(CSKDoc* doc, const std::vector<uint32_t>& cells,
                                            const tContactSheetLayout* layout) {
  m_doc = doc;
  m_cells = cells;
  m_layout = layout;
  if (!layout) return;
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(cells.size(), UINT32_MAX));
  // Only the thumbnail titles decide whether the run uses sequence numbers. Otherwise the count
  // passed on is 0 and the global sequence is not saved.
  const bool sequence = HasSequenceVariable(layout->thumbTitleTemplate);
  CSequence::CopyGlobalSequence(&m_vars, sequence ? n : 0);
  CSequence::SetTotal(&m_vars, n);
  if (sequence) CSequence::SaveGlobalSequence();
  CSequence::SetPage(&m_vars, layout->initialPage);
  // NumPages reads the document, cells and layout, so this must follow their assignment.
  CSequence::SetPageCount(&m_vars, static_cast<uint16_t>(NumPages()));
}

uint64_t PrintContactSheetView::NumPages() const {
  if (!m_doc || !m_layout) return 0;
  return ContactSheetPageCount(m_cells.size(), m_layout->numRows, m_layout->numColumns);
}

void PrintContactSheetView::DrawPage(cairo_t* context, uint64_t page, double pageHeight) {
  m_trace.clear();
  m_texts.clear();
  if (!m_doc || !m_layout || page < 1) return;
  // Pages count from 1: with an initial page of 5, page 2 is numbered 6.
  CSequence::SetPage(&m_vars, static_cast<uint16_t>(m_layout->initialPage + page - 1));
  PrintPage(context, page - 1, PageSpace{pageHeight});
}

void PrintContactSheetView::PrintPage(cairo_t* cr, uint64_t index, const PageSpace& space) {
  const tContactSheetLayout& l = *m_layout;
  KIVPrefs* prefs = &KIVPrefs::Of(m_store);
  const uint64_t perPage = static_cast<uint64_t>(l.numRows) * static_cast<uint64_t>(l.numColumns);
  // On a 3 x 3 grid, index 1 starts at cell 9. That first photo also supplies the header's and
  // footer's variables, and without its record the whole page stays empty.
  const uint64_t first = index * perPage;
  if (perPage == 0 || first >= m_cells.size()) return;
  const uint32_t cell = m_cells[first];
  PhotoInfo photo;
  if (!GetPhotoInfo(prefs, m_doc, cell, l.renderSource, l.rawQuality, photo)) {
    SKLog("NULL iip returned in printPage:\n");
    return;
  }
  CSequence::SetFolderPath(&m_vars, PathUtils::GetParentPath(photo.path));
  {
    IPTCHolder record;
    LoadRecord(prefs, m_doc, cell, photo.companion, record.rec);
    const std::string header = Expand(prefs, &m_vars, photo.info.get(), record.rec, l.headerTemplate);
    const std::string footer = Expand(prefs, &m_vars, photo.info.get(), record.rec, l.footerTemplate);
    const double x = l.pageRect.x * 72, y = l.pageRect.y * 72, w = l.pageRect.width * 72, h = l.pageRect.height * 72;
    if (PrintUtils::DrawStrFitToBox(cr, header, PrintTextBox{x, y + h, w, l.headerHeight * 72}, kFont, 6, 12, true,
                                    space.height))
      m_texts.push_back(header);
    if (PrintUtils::DrawStrFitToBox(cr, footer, PrintTextBox{x, y + l.footerHeight * 72, w, l.footerHeight * 72}, kFont,
                                    6, 12, true, space.height))
      m_texts.push_back(footer);
  }
  for (int64_t r = 0; r < l.numRows; ++r)
    for (int64_t c = 0; c < l.numColumns; ++c) {
      const uint64_t i = first + static_cast<uint64_t>(r) * static_cast<uint64_t>(l.numColumns) + static_cast<uint64_t>(c);
      // Photos fill the rows in order, so the first index past the end finishes the page, not just
      // the row.
      if (i >= m_cells.size()) return;
      PrintCell(cr, m_cells[i], c, r, space);
    }
}

void PrintContactSheetView::PrintCell(cairo_t* cr, uint32_t cell, int64_t column, int64_t row, const PageSpace& space) {
  const tContactSheetLayout& l = *m_layout;
  KIVPrefs* prefs = &KIVPrefs::Of(m_store);
  const double pageTop = (l.pageRect.y + l.pageRect.height) * 72;
  const double cellLeft = (column * l.columnPitch + l.gridOffsetX) * 72 + l.pageRect.x * 72;
  // Rows run down from the top while y runs up, hence the subtraction. With a 0.2 inch header and
  // a row pitch of 3.3, row 1 starts (0.2 + 0.03125 + 3.3) * 72 = 254.25 points below the page
  // top.
  const double cellTop = pageTop - (l.headerHeight + kPrintTextGap + row * l.rowPitch) * 72;
  const double contentHeight = (kPrintTextGap + l.imageHeight + l.thumbTitleHeight) * 72;

  PhotoInfo photo;
  if (!GetPhotoInfo(prefs, m_doc, cell, l.renderSource, l.rawQuality, photo)) {
    SKLog("NULL iip returned in printCell:column:row:\n");
    return;
  }
  int r = 0;
  int32_t loadSide = 0;
  const int64_t cellPx = static_cast<int64_t>(l.cellWidth * l.resolution);
  const int64_t imagePx = static_cast<int64_t>(l.imageHeight * l.resolution);
  std::unique_ptr<KIVMacBitmap> bitmap =
      LoadPhoto(prefs, photo, l.applyCrop != 0, std::max(cellPx, imagePx), &r, &loadSide);
  if (!bitmap) return;
  const bool errorTile = (bitmap->flags & kKIVBitmapIsErrorTile) != 0;
  if (!errorTile) {
    // The turn comes before any sizing, because the image area need not be square and the fit
    // depends on which side is longer.
    const int turns = ThumbOrientationTurns(l.thumbOrientation, r, bitmap->width, bitmap->height);
    if (turns) bitmap->Rotate(turns);
    if (l.printerScalingOff == 0) {
      const int64_t s = ScaleSizeForBitmap(bitmap->width, bitmap->height, cellPx, imagePx);
      if (s > 0 && !(s > cellPx && s > imagePx) && s < std::max(bitmap->width, bitmap->height))
        bitmap->ScaleToFit(static_cast<int32_t>(s), true);
    }
  }
  // Matched after the reduction, so the conversion works on the small bitmap.
  MatchColours(bitmap.get(), photo.info.get(), l.profilePath);
  // Placement in whole points, centred in the image area.
  const int64_t W = static_cast<int64_t>(l.cellWidth * 72), H = static_cast<int64_t>(l.imageHeight * 72);
  // The fit does not enlarge, so a bitmap smaller than the area is drawn at one pixel per point. A
  // 750 x 500 bitmap in 170 x 170 gives s = 170 and a size of 170 x 113.
  const int64_t s = ScaleSizeForBitmap(bitmap->width, bitmap->height, W, H);
  const double longer = std::max(bitmap->width, bitmap->height);
  const double dw = std::round(bitmap->width * s / longer), dh = std::round(bitmap->height * s / longer);
  const double x = cellLeft + (W - dw) * 0.5;
  // yUp is the photo's bottom edge; adding dh back gives the top edge that DrawBitmap expects.
  const double yUp = cellTop - dh - (H - dh) * 0.5;
  DrawBitmap(cr, bitmap.get(), x, space.Y(yUp + dh), dw, dh, l.drawBorders != 0);
  m_trace.push_back(PrintCellTrace{cell, column, row, x, space.Y(yUp + dh), dw, dh, loadSide});

  IPTCHolder record;
  LoadRecord(prefs, m_doc, cell, photo.companion, record.rec);
  // Clearing before the expansion and advancing after it moves the sequence on only if this title
  // used it. A photo that returned early, with no record or bitmap, takes no number.
  CSequence::ClearUsed(&m_vars);
  const std::string title = Expand(prefs, &m_vars, photo.info.get(), record.rec, l.thumbTitleTemplate);
  CSequence::AdvanceIfUsed(&m_vars, true);
  // The box's second value is its top edge, which works out at one text gap below the image area.
  const PrintTextBox box{cellLeft, cellTop - contentHeight + l.thumbTitleHeight * 72, l.cellWidth * 72,
                         l.thumbTitleHeight * 72};
  if (PrintUtils::DrawStrFitToBox(cr, title, box, kFont, 6, 12, true, space.height)) m_texts.push_back(title);
}

// ---- Proofs ----

void PrintProofsView::SetContactSheet(CSKDoc* doc, const std::vector<uint32_t>& cells, const tProofsLayout* layout,
                                      Watermarker* watermark) {
  m_doc = doc;
  m_cells = cells;
  m_layout = layout;
  m_watermark = watermark;
  if (!layout) return;
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(cells.size(), UINT32_MAX));
  // Proofs have no thumbnail titles, so the header and footer decide about the sequence here.
  const bool sequence = HasSequenceVariable(layout->headerTemplate) || HasSequenceVariable(layout->footerTemplate);
  CSequence::CopyGlobalSequence(&m_vars, sequence ? n : 0);
  CSequence::SetTotal(&m_vars, n);
  if (sequence) CSequence::SaveGlobalSequence();
  CSequence::SetPage(&m_vars, layout->initialPage);
  CSequence::SetPageCount(&m_vars, static_cast<uint16_t>(n));
}

uint64_t PrintProofsView::NumPages() const { return m_doc && m_layout ? m_cells.size() : 0; }

void PrintProofsView::DrawPage(cairo_t* cr, uint64_t page, double pageHeight) {
  m_trace.clear();
  m_texts.clear();
  if (!m_doc || !m_layout || page < 1 || page > m_cells.size()) return;
  const tProofsLayout& l = *m_layout;
  KIVPrefs* prefs = &KIVPrefs::Of(m_store);
  const PageSpace space{pageHeight};
  CSequence::SetPage(&m_vars, static_cast<uint16_t>(l.initialPage + page - 1));
  const uint32_t cell = m_cells[page - 1];
  PhotoInfo photo;
  if (!GetPhotoInfo(prefs, m_doc, cell, l.renderSource, l.rawQuality, photo)) {
    SKLog("NULL iip returned in printPage:pageNum\n");
    return;
  }
  CSequence::SetFolderPath(&m_vars, PathUtils::GetParentPath(photo.path));
  const double x = l.pageRect.x * 72, y = l.pageRect.y * 72, w = l.pageRect.width * 72, h = l.pageRect.height * 72;
  // Margins wider than the page make w negative; the text is then measured at width 0.
  const int32_t widthPoints = static_cast<int32_t>(std::max(0.0, w));
  std::string header, footer;
  {
    IPTCHolder record;
    LoadRecord(prefs, m_doc, cell, photo.companion, record.rec);
    // Header and footer are expanded between one clear and one advance, so both show the same
    // number on a page.
    CSequence::ClearUsed(&m_vars);
    header = Expand(prefs, &m_vars, photo.info.get(), record.rec, l.headerTemplate);
    footer = Expand(prefs, &m_vars, photo.info.get(), record.rec, l.footerTemplate);
    CSequence::AdvanceIfUsed(&m_vars, true);
  }
  // Heights are measured before the photo is placed, since it gets what the text leaves over.
  const double hh = PrintUtils::HeightStr(header, kFont, 12, widthPoints);
  const double fh = PrintUtils::HeightStr(footer, kFont, 12, widthPoints);
  if (PrintUtils::DrawStrFitToBox(cr, header, PrintTextBox{x, y + h, w, hh}, kFont, 6, 12, true, space.height))
    m_texts.push_back(header);
  if (PrintUtils::DrawStrFitToBox(cr, footer, PrintTextBox{x, y + fh, w, fh}, kFont, 6, 12, true, space.height))
    m_texts.push_back(footer);

  // 4.5 is two gaps of 2.25 points, one under the header and one above the footer. With h 720 and
  // two 14-point texts, 687.5 points remain. If nothing remains, the text already drawn stands
  // alone.
  const double a = h - (hh + fh + 4.5);
  if (a < 0) return;
  const double areaTop = y + h - (hh + 2.25);
  // Points become pixels at the layout's resolution: 540 points at 240 per inch make 1800.
  const int64_t boxW = static_cast<int64_t>(w * l.resolution / 72);
  const int64_t boxH = static_cast<int64_t>(l.resolution / 72 * a);
  int32_t loadSide = 0;
  // Null for the rotation makes LoadPhoto turn the bitmap itself, so the fit below sees its final
  // shape.
  std::unique_ptr<KIVMacBitmap> bitmap =
      LoadPhoto(prefs, photo, l.applyCrop != 0, std::max(boxW, boxH), nullptr, &loadSide);
  if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0) return;
  MatchColours(bitmap.get(), photo.info.get(), l.profilePath);
  int64_t fw = 0, fhPx = 0;
  // Unlike the contact-sheet fit, this one also enlarges a small photo to fill the box.
  FitSizeIntoBox(bitmap->width, bitmap->height, boxW, boxH, &fw, &fhPx);
  bool prescaled = false;
  const bool errorTile = (bitmap->flags & kKIVBitmapIsErrorTile) != 0;
  if (l.printerScalingOff == 1 && !errorTile && fw > 0 && fhPx > 0) {
    try {
      bitmap->Scale(static_cast<int32_t>(fw), static_cast<int32_t>(fhPx), true);
      prescaled = true;
    } catch (...) {
      // Too large to scale: drawn unscaled, placed as without pre-scaling.
    }
  }
  // The watermark goes on after colour matching and any pre-scaling, so neither step alters it.
  if (m_watermark && !errorTile) m_watermark->Render(bitmap.get(), nullptr, nullptr, nullptr);
  // A pre-scaled bitmap's size is read back from the bitmap itself; otherwise the fitted size is
  // used and Cairo does the scaling. 1800 pixels at 240 per inch become 540 points.
  const double dw = (prescaled ? bitmap->width : fw) * 72.0 / l.resolution;
  const double dh = (prescaled ? bitmap->height : fhPx) * 72.0 / l.resolution;
  const double rx = x + (w - dw) * 0.5;
  const double ryUp = areaTop - dh - (a - dh) * 0.5;
  DrawBitmap(cr, bitmap.get(), rx, space.Y(ryUp + dh), dw, dh, l.drawBorder != 0);
  m_trace.push_back(PrintCellTrace{cell, 0, 0, rx, space.Y(ryUp + dh), dw, dh, loadSide});
}
