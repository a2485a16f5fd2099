// The contact sheet over copies of camera files of every kind shows each photo's
// capture date and camera in the cell's Image Info (opened with the right button as
// a user opens it) and its picture upright, as the peers read the files: exiftool
// for the tags, ImageMagick for the stored picture turned by exiftool's orientation.
#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Cache/SKCache.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using sktest::WaitFor;
using sktest::Xdotool;

const std::vector<std::string> kFiles = {
    "jpeg/exif/Kodak_DC240_exif-org.jpg",  "jpeg/exif/Nikon_D90.jpg",
    "jpeg/exif/Pentax_istD.jpg",
    "jpeg/iptc/IPTC.jpg",                  "jpeg/iptc/Nikon_D3S_iptc-mess.jpg",
    "jpeg/iptc/iptc-agency-photographer-example.jpg", "jpeg/iptc/iptc-staff-photographer-example.jpg",
    "jpeg/orientation/landscape_2.jpg",    "jpeg/orientation/landscape_3.jpg",
    "jpeg/orientation/landscape_4.jpg",    "jpeg/orientation/landscape_5.jpg",
    "jpeg/orientation/landscape_6.jpg",    "jpeg/orientation/landscape_7.jpg",
    "jpeg/orientation/landscape_8.jpg",    "jpeg/progressive/Nikon_D300_progressive.jpg",
    "jpeg/sidecar/IMG_5910.jpg",           "jpeg/xmp/Google_Pixel6_ultrahdr.jpg",
    "jpeg/xmp/MWG.jpg",                    "png/Reagan_small_iTXt_xmp.png",
    "png/png_with_exif_and_gps.png",       "png/xmp_tags_orientation.png",
    "psd/PhaseOne_IQ3_100MP.psd",          "raw/canon/Canon_DigitalRebel_stub.crw",
    "tiff/Canon_5D3_iptc_icc_xmp.tif",     "tiff/quad-tile-jpeg_LE.tiff",
    "video/Pentax_QuickTime_stub.mov",     "video/RIFF_stub.avi",
    "video/uuid540_xmp_thumbnail.mp4",     "video/with-gps.mp4"};

// The info text the user sets in the preferences: the capture date in numbers and the
// camera, each on its own marked line.
const char* const kInfoTemplate = "Shot: {year4} {mn} {day} {hour24} {min} {sec}\r\nCamera: {make} {model}\r\n";

// What exiftool reads from one file.
struct Expected {
  std::string date;  // DateTimeOriginal, else CreateDate; "" when the file states none
  std::string camera;  // make and model, "" when the file names none
  int orientation = 1;
};

std::string Trim(std::string s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// The numbers of a date as written ("2005:08:11 14:03:54", "2020:01:05 15:04Z").
std::vector<int> DateNumbers(const std::string& text) {
  static const std::regex digits("[0-9]+");
  std::vector<int> numbers;
  for (std::sregex_iterator i(text.begin(), text.end(), digits), end; i != end; ++i)
    numbers.push_back(std::atoi(i->str().c_str()));
  return numbers;
}

// exiftool's reading of every copy, one process for all.
std::map<std::string, Expected> ReadPeers(const std::vector<std::string>& paths) {
  std::vector<std::string> argv{"exiftool", "-q", "-q", "-T", "-n", "-FileName", "-DateTimeOriginal",
                                "-CreateDate", "-Make", "-Model", "-Orientation"};
  argv.insert(argv.end(), paths.begin(), paths.end());
  std::map<std::string, Expected> out;
  std::istringstream lines(sktest::Run(argv).out);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string v; std::getline(fields, v, '\t');) f.push_back(Trim(v) == "-" ? "" : Trim(v));
    if (f.size() < 6) continue;
    Expected e;
    e.date = !f[1].empty() ? f[1] : f[2];
    if (DateNumbers(e.date).size() < 3 || DateNumbers(e.date)[0] == 0) e.date.clear();
    e.camera = Trim(f[3] + " " + f[4]);
    e.orientation = f[5].empty() ? 1 : std::atoi(f[5].c_str());
    out[f[0]] = e;
  }
  return out;
}

// The ImageMagick operations that show a picture stored under EXIF orientation n upright.
std::vector<std::string> Upright(int n) {
  switch (n) {
    case 2: return {"-flop"};
    case 3: return {"-rotate", "180"};
    case 4: return {"-flip"};
    case 5: return {"-transpose"};
    case 6: return {"-rotate", "90"};
    case 7: return {"-transverse"};
    case 8: return {"-rotate", "270"};
    default: return {};
  }
}

// The stored picture shown upright as ImageMagick reads it, squeezed to a small
// square in `png`; false when ImageMagick cannot read it or it could not show a turn.
bool UprightReference(const std::string& stored, int orientation, const std::string& png) {
  std::vector<std::string> c{"convert", stored + "[0]", "-flatten"};
  const std::vector<std::string> up = Upright(orientation);
  c.insert(c.end(), up.begin(), up.end());
  for (const std::string& a : {std::string("-resize"), std::string("48x48!"), png}) c.push_back(a);
  if (sktest::Run(c).exitCode != 0 || !fs::exists(png)) return false;
  // A picture of one colour shows no turn.
  return std::atof(sktest::Run({"identify", "-format", "%[fx:standard_deviation]", png}).out.c_str()) > 0.01;
}

// The mean grey difference between the shown picture and the reference after `ops`,
// both squeezed to its size; 1 when they do not compare.
double Distance(const std::string& shown, const std::string& reference, const std::vector<std::string>& ops) {
  std::vector<std::string> c{"convert", reference, "(", shown, "-resize", "48x48!"};
  c.insert(c.end(), ops.begin(), ops.end());
  for (const char* a : {")", "-compose", "difference", "-composite", "-colorspace", "gray", "-format", "%[fx:mean]",
                        "info:"})
    c.push_back(a);
  const auto r = sktest::Run(c);
  return r.exitCode == 0 && !r.out.empty() ? std::atof(r.out.c_str()) : 1.0;
}

// The height in the view's band where the shown rows begin.
struct Band : CThumbnailView {
  static uint32_t Start(CThumbnailView& view) { return view.*(&Band::m_visibleStart); }
};

class ContactSheetShowsCameraFilesTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    // QuickTime dates are UTC: the sheet shows them in the zone of the test.
    setenv("TZ", "UTC", 1);
    tzset();
    ShellBrowserFixture::SetUp();
    // Start-up installs the variables the info text expands.
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    StartApplicationTimer();
    CPreferences::GetPreferences()->SetString("InfoVariableString", kInfoTemplate);
    watchdog = WatchModalWindows(240);
  }
  void TearDown() override {
    watchdog.disconnect();
    ShellBrowserFixture::TearDown();
  }

  // The lines of the cell's Image Info submenu, opened with the real pointer.
  std::vector<std::string> ImageInfoOf(CContactSheetView* sheet, uint32_t visible) {
    sheet->MakeCellVisible(visible);
    sktest::PumpEvents(50);
    _UnsRect cell;
    sheet->DrawingRectForCell(&cell, visible);
    const int y = int(cell.top + cell.bottom) / 2 - int(Band::Start(*sheet));
    if (!sktest::ClickAt(sheet->DrawingArea(), int(cell.left + cell.right) / 2, y, 3)) return {"(no click)"};
    Gtk::Menu* context = nullptr;
    if (!WaitFor([&] { return (context = sktest::MappedMenuOf(sheet->DrawingArea())) != nullptr; }, 20))
      return {"(no menu)"};
    std::vector<std::string> lines;
    Gtk::MenuItem* info = sktest::FindMenuItem(*context, "Image Info");
    if (!info) {
      lines.push_back("(no Image Info)");
    } else {
      sktest::MovePointerTo(*info, info->get_allocated_width() / 2, info->get_allocated_height() / 2);
      if (WaitFor([&] { return info->get_submenu() && info->get_submenu()->get_mapped(); }, 10)) {
        for (Gtk::Widget* child : info->get_submenu()->get_children())
          if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) lines.push_back(item->get_label());
      } else {
        lines.push_back("(Image Info did not open)");
      }
    }
    Xdotool({"key", "Escape"}, 50);
    Xdotool({"key", "Escape"}, 50);
    WaitFor([&] { return sktest::MappedMenuOf(sheet->DrawingArea()) == nullptr; }, 10);
    return lines;
  }

  // The picture the cell shows, written to `png`: the box of the thumbnail square's
  // pixels that are not the cell's own fill. False when the cell still waits for it.
  bool ShownPicture(CContactSheetView* sheet, uint32_t visible, const std::string& png) {
    sheet->MakeCellVisible(visible);
    sktest::PumpEvents(20);
    const int width = sheet->DrawingArea().get_allocated_width(), height = sheet->DrawingArea().get_allocated_height();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    bool pending = false;
    {
      std::lock_guard<std::recursive_mutex> lock(SKCache::GetCache()->GetMutex());
      pending = sheet->DrawCell(cr, visible);
    }
    cairo_surface_flush(surface);
    _UnsRect cell;
    sheet->DrawingRectForCell(&cell, visible);
    const int top = int(cell.top) - int(Band::Start(*sheet));
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
    auto at = [&](int x, int yy) { return data[yy * stride + x] & 0xFFFFFF; };
    // The cell's fill beside the picture; the square is as tall as the cell is wide,
    // above the labels.
    const int left = int(cell.left) + 4, right = int(cell.right) - 4;
    const int y0 = std::max(top + 4, 0), y1 = std::min(top + int(cell.right - cell.left) - 8, height);
    const uint32_t fill = at(int(cell.left) + 2, std::clamp(top + (y1 - top) / 2, 0, height - 1));
    int bx0 = right, by0 = y1, bx1 = left - 1, by1 = y0 - 1;
    for (int yy = y0; yy < y1; ++yy)
      for (int x = std::max(left, 0); x < std::min(right, width); ++x) {
        const uint32_t p = at(x, yy);
        const int d = std::abs(int(p >> 16) - int(fill >> 16)) + std::abs(int((p >> 8) & 0xFF) - int((fill >> 8) & 0xFF)) +
                      std::abs(int(p & 0xFF) - int(fill & 0xFF));
        if (d > 12) bx0 = std::min(bx0, x), bx1 = std::max(bx1, x), by0 = std::min(by0, yy), by1 = std::max(by1, yy);
      }
    bool written = false;
    if (!pending && bx1 > bx0 + 8 && by1 > by0 + 8) {
      cairo_surface_t* box = cairo_surface_create_for_rectangle(surface, bx0, by0, bx1 - bx0 + 1, by1 - by0 + 1);
      cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bx1 - bx0 + 1, by1 - by0 + 1);
      cairo_t* c2 = cairo_create(copy);
      cairo_set_source_surface(c2, box, 0, 0);
      cairo_paint(c2);
      cairo_destroy(c2);
      written = cairo_surface_write_to_png(copy, png.c_str()) == CAIRO_STATUS_SUCCESS;
      cairo_surface_destroy(copy);
      cairo_surface_destroy(box);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return written;
  }

  sigc::connection watchdog;
};

TEST_F(ContactSheetShowsCameraFilesTest, EachCellShowsItsCaptureDateCameraAndUprightPicture) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("convert");
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet = OpenPhotoCopies(kFiles, "camerafiles", folder, doc, window);
  ASSERT_NE(sheet, nullptr) << sktest::LastMissingTestData();
  sheet->Grid().SelectNone();
  ASSERT_EQ(Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)}).exitCode, 0);

  std::vector<std::string> copies;
  for (const std::string& f : kFiles) copies.push_back(folder + "/" + fs::path(f).filename().string());
  const std::map<std::string, Expected> peers = ReadPeers(copies);
  ASSERT_EQ(peers.size(), kFiles.size()) << "exiftool read every copy";

  // The deep reads come through the application timer.
  EXPECT_TRUE(WaitFor(
      [&] {
        for (uint32_t v = 0; v < sheet->GetNumItems(); ++v)
          if (!doc->ItemHasDeepImageInfo(sheet->VisibleCellToDocumentCell(v))) return false;
        return true;
      },
      120))
      << "every cell's information was read";

  const std::string shots = sktest::MakeTempDir("shown");
  for (uint32_t v = 0; v < sheet->GetNumItems(); ++v) {
    const std::string name = fs::path(doc->ItemPathToFile(sheet->VisibleCellToDocumentCell(v))).filename().string();
    SCOPED_TRACE(name);
    ASSERT_TRUE(peers.count(name));
    const Expected& e = peers.at(name);

    std::string shot, camera;
    bool sawShot = false, sawCamera = false;
    for (const std::string& line : ImageInfoOf(sheet, v)) {
      if (line.rfind("Shot:", 0) == 0) shot = Trim(line.substr(5)), sawShot = true;
      if (line.rfind("Camera:", 0) == 0) camera = Trim(line.substr(7)), sawCamera = true;
    }
    EXPECT_TRUE(sawShot && sawCamera) << "the Image Info shows the lines the preferences ask for";
    if (!e.date.empty()) {
      const std::vector<int> want = DateNumbers(e.date), got = DateNumbers(shot);
      // The file's own numbers: date and time, seconds where it states them.
      const size_t compared = std::min<size_t>(want.size(), 6);
      EXPECT_TRUE(got.size() >= compared && std::equal(want.begin(), want.begin() + compared, got.begin()))
          << "capture date shown \"" << shot << "\", exiftool reads \"" << e.date << "\"";
    }
    EXPECT_EQ(camera, e.camera) << "camera";

    // The picture, where ImageMagick reads the stored one: nearer to it shown upright
    // than mirrored, upside down or a quarter turn off.
    const std::string reference = shots + "/" + std::to_string(v) + "-upright.png";
    if (!UprightReference(folder + "/" + name, e.orientation, reference)) continue;
    const std::string png = shots + "/" + std::to_string(v) + ".png";
    const bool drawn = WaitFor([&] { return ShownPicture(sheet, v, png); }, 30);
    EXPECT_TRUE(drawn) << "the cell shows a picture";
    if (!drawn) continue;
    // As shown it is nearer the upright reference than mirrored or turned.
    const double shown = Distance(png, reference, {});
    EXPECT_LT(shown, Distance(png, reference, {"-flop"})) << "orientation " << e.orientation << ": shows mirrored";
    EXPECT_LT(shown, Distance(png, reference, {"-rotate", "180"}))
        << "orientation " << e.orientation << ": shows upside down";
    EXPECT_LT(shown, Distance(png, reference, {"-rotate", "90"}))
        << "orientation " << e.orientation << ": shows a quarter turn off";
  }
}

}  // namespace
