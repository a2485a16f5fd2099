/*
 * Prints contact sheets and one-photo proofs onto a cairo image in memory, then checks the pixels
 * and the record each view keeps of its last page. The fixture copies photos into a temporary
 * folder, opens it as a document and lists the cells in name order. A test builds a layout, binds
 * it and the cells to a view with SetContactSheet, and only then draws a page. The cache, the
 * document host, the variables service and the sequence are shared by the whole program, so they
 * are set up again for each test.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "Print/PrintPages.h"
#include "Print/PrintSettings.h"
#include "Print/PrintUtils.h"
#include "ReadEncodingSupport.h"
#include "Records/KIVPrefs.h"
#include "Settings/SettingsStore.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"

// Fontconfig keeps its pattern caches until exit; the leak checker is told so
// that it reports only real leaks.
extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// The page in points, 8 x 10.5 inches. The test surface has the same numbers in pixels, so a point
// on the page is a pixel in the image.
constexpr double kW = 576, kH = 756;

// Holds one open document for a test. After Open, cells[i] is the photo named with number i, which
// lets tests name the cell they expect on a page.
class PrintPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    CSKDocSetHost(&host);
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    // Numbering restarts at 1 with three digits. The sequence is global, so numbers used by an
    // earlier test would otherwise carry over.
    CSequence::SetSequence(nullptr, "", 1, 3);
  }
  void TearDown() override {
    // The document goes first, while the host and the cache it was opened with are still there.
    // The host is a member of the fixture, so the global pointer to it is cleared before the
    // fixture dies.
    doc.reset();
    CSKDocSetHost(nullptr);
    SKCache::ShutdownCache();
  }
  // n copies of the small JPEG (or of `source`) named p00.jpg, p01.jpg, ...
  void Open(int n, const std::string& source = "") {
    const std::string folder = sktest::MakeTempDir("print") + "/";
    for (int i = 0; i < n; ++i) {
      char name[32];
      const std::string extension = source.empty() ? ".jpg" : std::filesystem::path(source).extension().string();
      // Two digits with a leading zero make name order the same as number order for up to a
      // hundred copies.
      std::snprintf(name, sizeof name, "p%02d%s", i, extension.c_str());
      std::filesystem::copy_file(source.empty() ? sktest::FixturePath("jpeg/small.jpg") : source, folder + name);
    }
    doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    ASSERT_TRUE(doc->SetDocumentPath(folder));
    cells = doc->GetDocumentIDs();
    // Sorting by name makes the print order known, whatever order the document lists its cells in.
    std::sort(cells.begin(), cells.end(), [&](uint32_t a, uint32_t b) { return doc->ItemName(a) < doc->ItemName(b); });
    ASSERT_EQ(cells.size(), static_cast<size_t>(n));
  }
  // A proofs layout over the whole test page; templates as the layout's defaults.
  static tProofsLayout ProofsPage() {
    tProofsLayout l;
    PrintLayoutInputs in;
    in.pageWidthPoints = kW;
    in.pageHeightPoints = kH;
    // The margins keep their default values. The proofs test below relies on the rectangle being
    // as wide as the page.
    l.pageRect = PrintPageRect(in);
    return l;
  }
  tContactSheetLayout Sheet(int rows, int columns) {
    PrintSettingsValues v;
    v.rows = rows;
    v.columns = columns;
    v.marginLeft = v.marginRight = v.marginTop = v.marginBottom = 0.5;
    tContactSheetLayout l;
    // The layout takes the height of a text line from the 12-point font, so the rows depend on the
    // font in use. Tests therefore compute positions from the layout and do not write them out.
    EXPECT_TRUE(CalcContactSheetLayout(PrintLayoutInputsFrom(v, kW, kH, PrintUtils::TextHeightAtPointSize(12)), l));
    // The templates are set after the sizes are computed. A test that blanks them later removes
    // the text but does not move the grid.
    l.headerTemplate = v.csHeader;
    l.footerTemplate = v.csFooter;
    l.thumbTitleTemplate = v.csThumbTitle;
    return l;
  }

  CSKDocHost host;
  std::unique_ptr<CSKDoc> doc;
  std::vector<uint32_t> cells;
};

// A white page of one pixel a point, with its drawing context. It owns both and frees them in its
// destructor.
struct Surface {
  Surface() {
    s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kW), static_cast<int>(kH));
    cr = cairo_create(s);
    // A new image surface is all zero, which is black in this format. Without the white ground the
    // checks for blank paper would fail.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  ~Surface() {
    cairo_destroy(cr);
    cairo_surface_destroy(s);
  }
  // R, G, B at a point.
  void Pixel(int x, int y, int rgb[3]) {
    // Cairo may still hold back drawing; the flush finishes it before the bytes are read directly.
    cairo_surface_flush(s);
    // Rows are a stride apart, which cairo chooses, and each pixel takes four bytes. On a
    // little-endian machine blue comes first, so the bytes are read back in reverse.
    const unsigned char* p = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
    rgb[0] = p[2];
    rgb[1] = p[1];
    rgb[2] = p[0];
  }
  bool White(int x, int y) {
    int rgb[3];
    Pixel(x, y, rgb);
    // A small allowance below 255, so that near-white counts as blank.
    return rgb[0] > 250 && rgb[1] > 250 && rgb[2] > 250;
  }
  cairo_surface_t* s;
  cairo_t* cr;
};

TEST_F(PrintPagesTest, TenPhotosOnThreeByThree) {
  Open(10);
  tContactSheetLayout l = Sheet(3, 3);
  // The printed number is offset by the initial page and the count is not: the second page prints
  // 5 + 2 - 1 = 6, of 2.
  l.initialPage = 5;
  l.footerTemplate = "Page: {page} of {pagecount}, {total} photos";
  PrintContactSheetView view(SettingsStore::Current());
  EXPECT_EQ(view.NumPages(), 0u) << "nothing bound";
  view.SetContactSheet(doc.get(), cells, &l);
  ASSERT_EQ(view.NumPages(), 2u);
  Surface page;
  view.DrawPage(page.cr, 2, kH);
  ASSERT_EQ(view.LastPage().size(), 1u);
  // Nine photos fill the first page, so the second holds only the tenth, and it starts again at
  // row 0, column 0.
  EXPECT_EQ(view.LastPage()[0].cell, cells[9]);
  EXPECT_EQ(view.LastPage()[0].row, 0);
  EXPECT_EQ(view.LastPage()[0].column, 0);
  const std::vector<std::string>& texts = view.LastTexts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Page: 6 of 2, 10 photos"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "p09"), texts.end());
}

TEST_F(PrintPagesTest, ThumbnailsLieInTheirCellsAndTheGapsStayWhite) {
  Open(4);
  tContactSheetLayout l = Sheet(2, 2);
  l.headerTemplate = l.footerTemplate = l.thumbTitleTemplate = "";
  l.drawBorders = 1;
  PrintContactSheetView view(SettingsStore::Current());
  view.SetContactSheet(doc.get(), cells, &l);
  Surface page;
  view.DrawPage(page.cr, 1, kH);
  ASSERT_EQ(view.LastPage().size(), 4u);
  for (const PrintCellTrace& t : view.LastPage()) {
    EXPECT_FALSE(page.White(static_cast<int>(t.x + t.width / 2), static_cast<int>(t.y + t.height / 2)));
    // The image keeps the photo's 3:2 shape and lies inside its column.
    EXPECT_NEAR(t.width / t.height, 1.5, 0.02);
    // 36 points are the half-inch left margin; the column pitch is in inches and is turned into
    // points.
    const double left = 36 + t.column * l.columnPitch * 72;
    EXPECT_GE(t.x, left - 1e-6);
    EXPECT_LE(t.x + t.width, left + l.cellWidth * 72 + 1e-6);
    // The frame lies half a point outside the image.
    EXPECT_FALSE(page.White(static_cast<int>(t.x - 0.5), static_cast<int>(t.y + t.height / 2)));
    // Three points out is past the frame, so the paper must still be blank there.
    EXPECT_TRUE(page.White(static_cast<int>(t.x - 3), static_cast<int>(t.y + t.height / 2)));
  }
  // The margins and the column gap are blank.
  EXPECT_TRUE(page.White(10, 378));
  // The middle of the page is also the middle of the gap between the two columns: 0.5 + 7 / 2 = 4
  // inches, or 288 points.
  EXPECT_TRUE(page.White(288, 378));
}

TEST_F(PrintPagesTest, TheSequenceIsReservedAtBindingAndCountsInPrintOrder) {
  Open(10);
  tContactSheetLayout l = Sheet(5, 2);
  l.thumbTitleTemplate = "{seqn}";
  // With header and footer blank, the recorded texts are the ten titles alone and can be compared
  // as one list.
  l.headerTemplate = l.footerTemplate = "";
  PrintContactSheetView view(SettingsStore::Current());
  view.SetContactSheet(doc.get(), cells, &l);
  // The ten numbers are taken when the photos are bound, before any page is drawn. Drawing then
  // uses the reserved range, so it leaves the global number at 11.
  EXPECT_EQ(CSequence::GetNumber(nullptr), 11u);
  Surface page;
  view.DrawPage(page.cr, 1, kH);
  const std::vector<std::string> expected = {"001", "002", "003", "004", "005",
                                             "006", "007", "008", "009", "010"};
  EXPECT_EQ(view.LastTexts(), expected);
  EXPECT_EQ(CSequence::GetNumber(nullptr), 11u) << "printing does not touch the global sequence";
}

TEST_F(PrintPagesTest, ProofsPrintOnePhotoAPage) {
  Open(3);
  tProofsLayout l = ProofsPage();
  l.headerTemplate = "{filenamebase}";
  PrintProofsView view(SettingsStore::Current());
  view.SetContactSheet(doc.get(), cells, &l, nullptr);
  ASSERT_EQ(view.NumPages(), 3u);
  Surface page;
  view.DrawPage(page.cr, 2, kH);
  ASSERT_EQ(view.LastPage().size(), 1u);
  // Pages count from 1 and cells from 0, so page 2 shows cells[1].
  EXPECT_EQ(view.LastPage()[0].cell, cells[1]);
  ASSERT_FALSE(view.LastTexts().empty());
  // The header is the first text recorded on the page.
  EXPECT_EQ(view.LastTexts()[0], "p01");
  // The photo fills the page width.
  EXPECT_NEAR(view.LastPage()[0].width, kW, 0.5);
}

TEST_F(PrintPagesTest, AZeroPageRectanglePrintsNothing) {
  Open(1);
  tProofsLayout l;  // as before any layout: all zero
  PrintProofsView view(SettingsStore::Current());
  view.SetContactSheet(doc.get(), cells, &l, nullptr);
  Surface page;
  view.DrawPage(page.cr, 1, kH);
  EXPECT_TRUE(view.LastPage().empty());
}

// A solid-colour PNG printed through an lcms2-made RGB output profile gives the
// pixels transicc computes for that colour.
TEST_F(PrintPagesTest, OutputProfilePixelsMatchTransicc) {
  const std::string dir = sktest::MakeTempDir("icc");
  // The profile is built here, so the test needs no profile from the system. The solid colour
  // makes the exact place of the sampled pixel on the photo unimportant.
  const std::string png = dir + "/solid.png", icc = dir + "/press.icc";
  {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 60, 40);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 200 / 255.0, 120 / 255.0, 40 / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(s, png.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
  }
  {
    cmsCIExyY white = {0.3457, 0.3585, 1.0};
    cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    // All three channels share one curve, which is why it is freed once, after the profile is
    // saved and closed.
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // The library creates an RGB profile as a display profile; this marks it as one for an output
    // device.
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    ASSERT_TRUE(cmsSaveProfileToFile(profile, icc.c_str()));
    cmsCloseProfile(profile);
    cmsFreeToneCurve(gamma);
  }
  Open(1, png);
  tProofsLayout l = ProofsPage();
  l.headerTemplate = l.footerTemplate = "";
  l.profilePath = icc;
  PrintProofsView view(SettingsStore::Current());
  view.SetContactSheet(doc.get(), cells, &l, nullptr);
  Surface page;
  view.DrawPage(page.cr, 1, kH);
  int rgb[3];
  // The centre of the page, 576 / 2 and 756 / 2, which the photo covers.
  page.Pixel(288, 378, rgb);

  // Converts the same colour from sRGB with the perceptual intent; -n keeps the output terse
  // enough to parse.
  const sktest::RunResult r = sktest::Run({"transicc", "-i*sRGB", "-o" + icc, "-t0", "-n"}, "200 120 40\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The values are the last line transicc writes.
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  std::istringstream numbers(out.substr(out.find_last_of('\n') == std::string::npos ? 0 : out.find_last_of('\n') + 1));
  double expected[3] = {-1, -1, -1};
  numbers >> expected[0] >> expected[1] >> expected[2];
  // One level of difference is allowed for rounding.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], expected[i], 1.0) << i << ": " << r.out;
  // If the profile were ignored, the printed colour would stay near 200, 120, 40 and this sum near
  // zero.
  EXPECT_GT(std::abs(rgb[0] - 200) + std::abs(rgb[1] - 120) + std::abs(rgb[2] - 40), 6) << "the profile changed them";
}

TEST_F(PrintPagesTest, APhotoThatCannotBeLoadedPrintsAsTheErrorTileWithItsTitle) {
  Open(1, sktest::FixturePath("jpeg/truncated.jpg"));
  tContactSheetLayout l = Sheet(1, 1);
  PrintContactSheetView view(SettingsStore::Current());
  view.SetContactSheet(doc.get(), cells, &l);
  Surface page;
  // A photo that fails to load must not fail the page: the call still reports success and the cell
  // is still recorded.
  EXPECT_TRUE(view.DrawPageGuarded(page.cr, 1, kH));
  ASSERT_EQ(view.LastPage().size(), 1u);
  const PrintCellTrace& t = view.LastPage()[0];
  EXPECT_FALSE(page.White(static_cast<int>(t.x + t.width / 2), static_cast<int>(t.y + t.height / 2)));
  EXPECT_NE(std::find(view.LastTexts().begin(), view.LastTexts().end(), "p00"), view.LastTexts().end());
}

// The pages read the photos with the image-library snapshot of the store the painter
// was given: a caption of Latin-1 bytes without a marked encoding is read in that
// snapshot's encoding, whatever the current store's says.
TEST_F(PrintPagesTest, ThePagesReadThePhotosWithTheStoreTheyAreGiven) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  Open(2);
  // The captions go into the temporary copies, after the folder has been opened.
  for (uint32_t cell : cells) ASSERT_TRUE(sktest::WriteLatin1Caption(doc->ItemPathname(cell) + "/" + doc->ItemName(cell)));
  sktest::ReadEncodingStores stores;
  for (size_t i = 0; i < 2; ++i) {
    const sktest::ReadEncodingCase& c = stores.Read(i);
    tContactSheetLayout l = Sheet(1, 1);
    l.thumbTitleTemplate = "{caption}";
    PrintContactSheetView view(stores.own);
    // Each case binds a photo of its own, so nothing kept from reading the first can answer for
    // the second.
    view.SetContactSheet(doc.get(), {cells[i]}, &l);
    Surface page;
    EXPECT_TRUE(view.DrawPageGuarded(page.cr, 1, kH));
    EXPECT_NE(std::find(view.LastTexts().begin(), view.LastTexts().end(), c.caption), view.LastTexts().end())
        << c.own << " " << ::testing::PrintToString(view.LastTexts());
    // Printing with the view's own store must leave the current store's encoding as the case set
    // it.
    EXPECT_EQ(stores.current.iptcReadEncoding, c.current);
  }
}

TEST_F(PrintPagesTest, AnUnusableProfilePrintsUnconverted) {
  Open(1);
  const std::string bad = sktest::MakeTempDir("icc") + "/bad.icc";
  sktest::WriteFile(bad, "not a profile");
  tContactSheetLayout l = Sheet(1, 1);
  l.profilePath = bad;
  PrintContactSheetView view(SettingsStore::Current());
  view.SetContactSheet(doc.get(), cells, &l);
  Surface page;
  // The unusable profile must not stop the page: the call succeeds and the photo is still placed.
  EXPECT_TRUE(view.DrawPageGuarded(page.cr, 1, kH));
  EXPECT_EQ(view.LastPage().size(), 1u);
}

// A draft of a raw file is its preview loaded at the size the page's box needs
// (the whole photo is not asked for); full quality asks for no size.
TEST_F(PrintPagesTest, ARawDraftIsLoadedAtTheSizeThePageNeeds) {
  const std::string raw = sktest::TestDataPath("raw/sony/Sony_SLT-A55V_truncated.arw");
  SK_SKIP_WITHOUT_TESTDATA(raw);
  Open(1, raw);
  // The upper bound for a draft; a request this large would mean that the whole photo was asked
  // for.
  const int32_t sensorSide = 4928;
  struct Case {
    const char* name;
    bool proofs;
    // In this table 1 is a draft and 0 is full quality.
    uint32_t rawQuality;
    double resolution;
  };
  const Case cases[] = {
      {"sheet draft at 300 dpi", false, 1, 300}, {"sheet draft at 72 dpi", false, 1, 72},
      {"proofs draft at 240 dpi", true, 1, 240},  {"proofs at full quality", true, 0, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the branches because each view, and the record it keeps, ends with its own
    // block.
    std::vector<PrintCellTrace> trace;
    if (c.proofs) {
      tProofsLayout l = ProofsPage();
      l.headerTemplate = l.footerTemplate = "";
      l.rawQuality = c.rawQuality;
      l.resolution = c.resolution;
      PrintProofsView view(SettingsStore::Current());
      view.SetContactSheet(doc.get(), cells, &l, nullptr);
      Surface page;
      view.DrawPage(page.cr, 1, kH);
      trace = view.LastPage();
    } else {
      tContactSheetLayout l = Sheet(2, 2);
      l.rawQuality = c.rawQuality;
      l.resolution = c.resolution;
      PrintContactSheetView view(SettingsStore::Current());
      view.SetContactSheet(doc.get(), cells, &l);
      Surface page;
      view.DrawPage(page.cr, 1, kH);
      trace = view.LastPage();
    }
    ASSERT_EQ(trace.size(), 1u);
    const PrintCellTrace& t = trace[0];
    if (c.rawQuality != 1) {
      // Zero means that no size was asked for, so the limits below do not apply.
      EXPECT_EQ(t.loadSide, 0);
      continue;
    }
    // Enough pixels for the drawn image at the print resolution, and no more than its box.
    const double drawnSide = std::max(t.width, t.height) * c.resolution / 72;
    // A proof 576 points long at 240 ppi needs 576 x 240 / 72 = 1920 pixels, so the request must
    // be at least 1920 and below 3072. The room above is there because the size comes from the
    // box, which can be longer than the image: 756 points give 2520.
    EXPECT_GE(t.loadSide, static_cast<int32_t>(drawnSide));
    EXPECT_LT(t.loadSide, static_cast<int32_t>(drawnSide * 1.6));
    EXPECT_LT(t.loadSide, sensorSide);
  }
}

}  // namespace
