// The two page painters: contact sheets (a grid of thumbnails with titles under a
// header and above a footer) and proofs (one photo a page between a header and a
// caption). Each is bound once to a document, its selected cells in display order
// and a layout, then paints whole pages into any Cairo context whose origin is the
// top left of the imageable area, in points. The layouts' y-up geometry meets
// Cairo's y-down space only in PageSpace. Main thread: photos load on the thread
// that paints.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Print/PrintLayouts.h"
#include "Variables/CSequence.h"

typedef struct _cairo cairo_t;
class CSKDoc;
class KIVMacBitmap;
class KIVImageInfoRec;
class KIVPrefs;
class SettingsStore;
class Watermarker;

// Turns the page's y-up lengths into Cairo's y-down ones.
struct PageSpace {
  double height = 0;  // of the imageable area, points
  double Y(double yUp) const { return height - yUp; }
};

// What one page paint left behind, for the caller and the tests.
struct PrintCellTrace {
  uint32_t cell = 0;
  int64_t column = 0, row = 0;
  double x = 0, y = 0, width = 0, height = 0;  // the drawn image, Cairo points
  int32_t loadSide = 0;  // the longer side asked of a draft load; 0 when the whole photo was loaded
};

// The file a cell prints from: its image information (the companion's for a
// RAW+JPEG pair when asked), whether that is the companion, and draft loading.
struct PrintPhoto {
  std::shared_ptr<KIVImageInfoRec> info;
  bool companion = false;
  bool draft = false;
  std::string path;
};

// Converts the bitmap's pixels from `source` to `target` with lcms2 (perceptual);
// a non-RGB target is proofed onto sRGB. False, pixels unchanged, when the two
// cannot be joined.
bool ConvertBitmapForPrint(KIVMacBitmap* bitmap, void* source, void* target);

class PrintPagePainter {
 public:
  virtual ~PrintPagePainter() = default;
  virtual uint64_t NumPages() const = 0;
  // Paints page p (from 1) into a context `pageHeight` points high; throws what
  // the drawing throws.
  virtual void DrawPage(cairo_t* context, uint64_t page, double pageHeight) = 0;
  // DrawPage inside the guard: false after an exception, which is logged.
  bool DrawPageGuarded(cairo_t* context, uint64_t page, double pageHeight);
  CSequence& Vars() { return m_vars; }
  const std::vector<PrintCellTrace>& LastPage() const { return m_trace; }
  // Header, footer and title texts drawn on the last page, in order.
  const std::vector<std::string>& LastTexts() const { return m_texts; }

 protected:
  // The pages read the store's image-library snapshot as they are drawn.
  PrintPagePainter(const char* name, SettingsStore& store) : m_store(store), m_name(name) {}
  // Loads, crops and turns the photo (leaving the turn in *rotationLeft when
  // given and not cropped); the error tile when it cannot be loaded. A draft is
  // loaded with its longer side at `needSide` device pixels (at most the photo's),
  // or whole when a crop will cut it; *loadSide gets the side asked (0: whole photo).
  std::unique_ptr<KIVMacBitmap> LoadPhoto(KIVPrefs* prefs, const PrintPhoto& photo, bool applyCrop, int64_t needSide,
                                          int* rotationLeft, int32_t* loadSide);
  // Converts the pixels for print (nothing for an error tile).
  void MatchColours(KIVMacBitmap* bitmap, KIVImageInfoRec* rec, const std::string& profilePath);
  void DrawBitmap(cairo_t* context, KIVMacBitmap* bitmap, double x, double y, double w, double h, bool border);

  SettingsStore& m_store;
  CSKDoc* m_doc = nullptr;
  std::vector<uint32_t> m_cells;
  CSequence m_vars;
  std::vector<PrintCellTrace> m_trace;
  std::vector<std::string> m_texts;
  const char* m_name;
};

class PrintContactSheetView : public PrintPagePainter {
 public:
  explicit PrintContactSheetView(SettingsStore& store) : PrintPagePainter("PrintContactSheetView", store) {}
  // Binds and prepares the variables: reserves one sequence number per photo when
  // the title uses the sequence.
  void SetContactSheet(CSKDoc* doc, const std::vector<uint32_t>& cells, const tContactSheetLayout* layout);
  uint64_t NumPages() const override;
  void DrawPage(cairo_t* context, uint64_t page, double pageHeight) override;

 private:
  void PrintPage(cairo_t* context, uint64_t index, const PageSpace& space);
  void PrintCell(cairo_t* context, uint32_t cell, int64_t column, int64_t row, const PageSpace& space);
  const tContactSheetLayout* m_layout = nullptr;
};

class PrintProofsView : public PrintPagePainter {
 public:
  explicit PrintProofsView(SettingsStore& store) : PrintPagePainter("PrintProofsView", store) {}
  void SetContactSheet(CSKDoc* doc, const std::vector<uint32_t>& cells, const tProofsLayout* layout,
                       Watermarker* watermark);
  uint64_t NumPages() const override;
  void DrawPage(cairo_t* context, uint64_t page, double pageHeight) override;

 private:
  const tProofsLayout* m_layout = nullptr;
  Watermarker* m_watermark = nullptr;
};
