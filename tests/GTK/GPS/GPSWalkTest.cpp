// Walks the GPS commands from a browser window against stub map pages served on
// 127.0.0.1: Set GPS Home (a photo's position, a map pick, the page's address),
// Set GPS Coordinates (Apply to All, read back with exiftool), the map browser from
// the context menu, and Import GPS Coordinates (a GPX log through gpsbabel).
// The map pages run scripts, so JavaScriptCore's threads live in this process.
// At exit the leak checker read their dynamic TLS blocks as a bogus range and
// crashed ("Tracer caught signal 11"), failing every walk that had passed; it skips
// dynamic TLS here, and the engine's own tables (per-thread atom strings, no longer
// seen through that TLS) are not ours to report. The engine allocates so much that
// the slow unwinding of every allocation made each window take seconds to open.
#define SK_TEST_ASAN_OPTIONS ":intercept_tls_get_addr=0:fast_unwind_on_malloc=1"
#define SK_TEST_LSAN_SUPPRESSIONS "leak:libjavascriptcoregtk-4.1.so\nleak:libwebkit2gtk-4.1.so\n"

#include <gtest/gtest.h>
#include <link.h>

#include <cstring>

#include <gtkmm.h>

#include <cairo.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Browser/ContactSheetCommandServices.h"
#include "GPS/GPSMapTiles.h"
#include "GPS/ImportGPSCoordinatesDialog.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/XMLDocument.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/CThumbnailControl.h"
#include "Source_GTK/Browser/ThumbnailControl.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/GPS/GPSMapBrowserWindow.h"
#include "Source_GTK/GPS/GPSMapView.h"
#include "Source_GTK/GPS/GPSWindowsInstall.h"
#include "Source_GTK/GPS/ImportGPSCoordinatesWindow.h"
#include "Source_GTK/GPS/SetGPSCoordinatesWindow.h"
#include "Source_GTK/GPS/SetGPSHomeWindow.h"
#include "Source_GTK/Preview/COneUpPreview.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "StubMapServer.h"
#include "tests/GPS/StubTileServer.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/PhotographersDaySupport.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/SnapshotTestSupport.h"
#include "tests/support/SettingsStoreSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/SolidTile.h"
#include "tests/support/TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>

// In the sanitizer runtime; GCC ships no header for them.
extern "C" int __sanitizer_get_ownership(const volatile void* p);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);

// GLib drops its first quark block (2,048 pointers, made at load) when the quark
// table grows. The other programs name it by its load-time frame; with fast
// unwinding its stack ends at g_malloc, so it is found by what it holds: a word of
// GLib's own data pointing at a heap block whose first entries are the first
// quarks' strings. Marked before the walks register enough quarks to drop it.
namespace {
// Callback for dl_iterate_phdr, called once per loaded object: returning 0 moves on to the next,
// anything else ends the walk. It skips every object but GLib, then reads GLib's writable segments
// word by word, treating each word as a possible pointer to the block.
int MarkQuarkBlock(dl_phdr_info* info, size_t, void* found) {
  if (!info->dlpi_name || !strstr(info->dlpi_name, "libglib-2.0.so")) return 0;
  // Quark 0 means "no quark", so the strings begin at index 1. The interned pointers themselves
  // are compared below, not their characters.
  const char* first = g_quark_to_string(1);
  const char* second = g_quark_to_string(2);
  for (int k = 0; k < info->dlpi_phnum; ++k) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[k];
    // A variable that GLib changes lies in a loaded, writable segment, so the other program
    // headers are passed over.
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_W)) continue;
    auto* word = reinterpret_cast<const char* const* const*>(info->dlpi_addr + ph.p_vaddr);
    // p_memsz also covers the zero-filled data that takes no room in the file, where such a
    // variable may lie.
    const size_t words = ph.p_memsz / sizeof(void*);
    for (size_t w = 0; w < words; ++w) {
      const char* const* block = word[w];
      // A word can hold any number, so it is not followed until the allocator confirms that it
      // owns the address. The size must also be exactly 2,048 pointers, 16,384 bytes where a
      // pointer has 8, which makes reading entries 1 and 2 valid.
      if (!block || !__sanitizer_get_ownership(block) ||
          __sanitizer_get_allocated_size(block) != 2048 * sizeof(char*))
        continue;
      if (block[1] == first && block[2] == second) {
        // Tells the leak checker to leave this block out of its report, also after GLib has
        // dropped its last pointer to it.
        __lsan_ignore_object(block);
        *static_cast<bool*>(found) = true;
        return 1;
      }
    }
  }
  // GLib was searched without a match. No other object can hold the pointer, so the walk ends with
  // `found` still false.
  return 1;
}
// Initialised at program start, before main() runs any test. Nothing reads the value, hence
// maybe_unused: the marking is what counts.
[[maybe_unused]] const bool quarkBlockMarked = [] {
  bool found = false;
  dl_iterate_phdr(MarkQuarkBlock, &found);
  return found;
}();
}  // namespace
#endif

namespace {

namespace fs = std::filesystem;

// Stands in for the file panels. Only ChooseFile can succeed; the other three return false and
// leave their output alone.
class OneFile : public DiskUtils::ChooserPanels {
 public:
  bool ChooseDirectory(std::string&, const std::string&, const std::string&, bool) override { return false; }
  bool ChooseFile(std::string& out, const std::string&, const std::string&, const std::vector<std::string>*,
                  bool) override {
    out = file;
    // An empty path means no choice was made, so a test that sets no file gets the answer of a
    // cancelled panel.
    return !file.empty();
  }
  bool ChooseFiles(std::vector<std::string>&, const std::string&, const std::string&, const std::vector<std::string>*,
                   bool) override {
    return false;
  }
  bool SaveFile(std::string&, const std::string&, const std::string&, const std::string&,
                const std::vector<std::string>*) override {
    return false;
  }
  std::string file;
};

// Depth-first search that begins with the widget itself and returns the first one with both the
// type and the name, or null. A null start also gives null. Many callers use the result without a
// check, so the names in the tests have to match those the windows set.
template <class T>
T* FindNamed(Gtk::Widget* widget, const std::string& name) {
  if (auto* w = dynamic_cast<T*>(widget); w && w->get_name() == name) return w;
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children())
      if (T* found = FindNamed<T>(child, name)) return found;
  return nullptr;
}

// The same search by label, for widgets such as check buttons that the tests know by their words.
// T must have get_label().
template <class T>
T* FindLabelled(Gtk::Widget* widget, const std::string& label) {
  if (auto* w = dynamic_cast<T*>(widget); w && w->get_label() == label) return w;
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children())
      if (T* found = FindLabelled<T>(child, label)) return found;
  return nullptr;
}

// Whether the window's thumbnail well holds a loaded picture.
bool ThumbnailLoaded(Gtk::Widget* widget) {
  // A ThumbnailControl decides for its own branch: its children are not searched, and without a
  // bitmap the search goes on with its siblings.
  if (auto* view = dynamic_cast<ThumbnailControl*>(widget))
    return view->GetThumbnailControl() && view->GetThumbnailControl()->Bitmap();
  if (auto* container = dynamic_cast<Gtk::Container*>(widget))
    for (Gtk::Widget* child : container->get_children())
      if (ThumbnailLoaded(child)) return true;
  return false;
}

// Each test sets preferences, opens copies of photos in a browser window, and registers a callback
// for the modal window before it chooses the command. The callback works the window and copies
// what it sees into locals. The test waits until no modal window is left and only then checks the
// locals, the preferences and the files.
class GPSWalkTest : public sktest::ShellBrowserFixture, protected sktest::OwnSettings {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    InstallGPSWindows();
    // The server has to be running before its address is stored, since that address is what the
    // map pages are loaded from.
    server = std::make_unique<sktest::StubMapServer>(sktest::FixturePath("gps_pages"));
    CPreferences::GetPreferences()->SetString("GPSMapServerAddress", server->Address());
    // The program keeps a plain pointer to this member, so TearDown takes it back before the
    // fixture goes.
    DiskUtils::SetChooserPanels(&chooser);
    m_watchdog = WatchModalWindows(120);
  }
  void TearDown() override {
    m_watchdog.disconnect();
    DiskUtils::SetChooserPanels(nullptr);
    // The map browser is not modal and may still be open if a test ended early.
    if (Gtk::Window* w = GetGPSMapBrowserWindow()) w->hide();
    sktest::PumpEvents(50);
    ShellBrowserFixture::TearDown();
    // The server goes last, after the windows whose pages it serves.
    server.reset();
  }
  // A browser window over copies of the camera files, all selected.
  CContactSheetView* OpenFolder(const std::vector<std::string>& files) {
    // Fills `folder`, `doc` and `window` as well as returning the sheet. The tests read the
    // written positions from the copies in `folder`.
    return OpenPhotoCopies(files, "gpswalk", folder, doc, window);
  }
  void Choose(const std::string& title) { ChooseMenuItem(window, "Photos", title); }
  // What the stub page recorded.
  static std::string Recorded(GPSMapView* map) { return map->AskString("recorded()").value_or("<no answer>"); }
  // Chooses an entry of the window's snapshot menu.
  static void ChooseSnapshot(Gtk::Window& w, const std::string& title) {
    sktest::ChooseSnapshot(FindNamed<Gtk::Button>(&w, "snapshots"), title);
  }

  std::unique_ptr<sktest::StubMapServer> server;
  OneFile chooser;
  // The name set here is the one a snapshot gets when a test chooses "Save...".
  sktest::NamedSnapshots snapshotNames;
  std::string folder;
  // Set by OpenFolder() and not deleted by this class, like `window` below it.
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  sigc::connection m_watchdog;
};

// A macro, because ASSERT_NE has to return from the test itself and `sheet` has to be declared
// there. The file list comes in as __VA_ARGS__, since the commas inside its braces would otherwise
// split it into several arguments. A photo that is absent from the test data is reported as such,
// and any other null sheet is a failure.
#define OPEN_OR_SKIP(sheet, ...)                                                       \
  CContactSheetView* sheet = OpenFolder(__VA_ARGS__);                                        \
  if (!sheet && !sktest::LastMissingTestData().empty())                                  \
    SK_MISSING("camera test file " << sktest::LastMissingTestData());                   \
  ASSERT_NE(sheet, nullptr)

TEST_F(GPSWalkTest, SetGPSHomeTakesThePhotoThenAMapPick) {
  CPreferences* prefs = CPreferences::GetPreferences();
  // Both kinds of quote are in the address, so it reaches the page intact only if the program
  // escapes it properly for the script call.
  prefs->SetString("SetGPSMapAddress", "O'Hare \"T2\"");
  prefs->SetInt("SetGPSFormatCombo", 0);
  OPEN_OR_SKIP(sheet, {"jpeg/gps/Nikon_Coolpix_P6000_DSCN0010.jpg"});
  std::string recorded, latShown;
  bool selectedEnabled = false;
  // Registered before the command is chosen, so it is in place when the window comes up. An ASSERT
  // inside it returns from the callback alone, not from the test.
  sktest::WhenModal([&](Gtk::Window& w) {
    GPSMapView* map = GetRunningSetGPSHomeMap();
    ASSERT_TRUE(map && &w == GetRunningSetGPSHomeWindow());
    ASSERT_TRUE(sktest::PumpUntil([&] { return map->PageLoaded(); }, 30)) << "the stub page did not load";
    // Read before the pick below replaces the position that came from the photo.
    latShown = FindNamed<Gtk::Entry>(&w, "latDegrees")->get_text();
    selectedEnabled = sktest::FindButton(&w, "Use the selected photo's location")->get_sensitive();
    // Calls the stub page's own function, which plays the user's click on the map.
    map->Run("pick(12.5, -45.25)");
    // The pick travels from the page back to the program, so the field changes some time after
    // Run() returns. 12.5 shows with five decimals as "12.50000".
    sktest::PumpUntil([&] { return FindNamed<Gtk::Entry>(&w, "latDegrees")->get_text() == "12.50000"; }, 10);
    recorded = Recorded(map);
    sktest::ClickButton(w, "OK");
  });
  Choose("Set GPS Home…");
  // Depth 0 means the window has closed, and with it that the callback's locals have their final
  // values.
  ASSERT_TRUE(sktest::PumpUntil([] { return SKModal::Depth() == 0; }));
  EXPECT_EQ(latShown, "43.46744833");  // the one selected photo's position, every decimal it holds
  EXPECT_TRUE(selectedEnabled);
  EXPECT_NE(recorded.find("setAddress O'Hare \"T2\""), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("showCoordinate 43.467"), std::string::npos) << recorded;
  float lat = 0, lon = 0;
  // The home position is handed out as two floats, hence the float comparison.
  GetGPSHomeLocation(&lat, &lon);
  EXPECT_FLOAT_EQ(lat, 12.5f);
  EXPECT_FLOAT_EQ(lon, -45.25f);
  // The suffix comes from the page: on OK the program stores the address the page reports, not the
  // one it sent.
  EXPECT_EQ(prefs->GetString("SetGPSMapAddress", ""), "O'Hare \"T2\" (edited)");
}

// Works the window with a page that cannot load and a numeric locale that writes a decimal comma.
// OK must still take the typed position and leave the stored address as it was.
TEST_F(GPSWalkTest, SetGPSHomeWithoutAPageKeepsTheAddressAndReadsCLocaleFields) {
  CPreferences* prefs = CPreferences::GetPreferences();
  // Nothing listens there: the page never loads.
  prefs->SetString("GPSMapServerAddress", "http://127.0.0.1:9/");
  prefs->SetString("SetGPSMapAddress", "kept");
  prefs->SetInt("SetGPSFormatCombo", 0);
  OPEN_OR_SKIP(sheet, {"jpeg/exif/Nikon_D90.jpg", "jpeg/exif/Sony_DSC-H9.jpg"});
  // Copied into a string, because the buffer setlocale() returns may be overwritten by the next
  // call.
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  // Systems spell the locale name in one of two ways, so both are tried. In this locale a
  // locale-dependent conversion would stop at the point and read "45.5" as 45.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
    SK_MISSING("the de_DE.UTF-8 locale");
  // Starts as the opposite of what is expected, so the check also fails if the callback never got
  // this far.
  bool selectedEnabled = true;
  sktest::WhenModal([&](Gtk::Window& w) {
    selectedEnabled = sktest::FindButton(&w, "Use the selected photo's location")->get_sensitive();
    FindNamed<Gtk::Entry>(&w, "latDegrees")->set_text("45.5");
    FindNamed<Gtk::Entry>(&w, "lonDegrees")->set_text("122.25");
    // Entry 1 is west, which turns the typed 122.25 into -122.25.
    FindNamed<Gtk::ComboBoxText>(&w, "longitudeHemisphere")->set_active(1);
    sktest::ClickButton(w, "Show on Map");  // skipped: no page
    sktest::ClickButton(w, "OK");
  });
  Choose("Set GPS Home…");
  ASSERT_TRUE(sktest::PumpUntil([] { return SKModal::Depth() == 0; }));
  // The locale applies to the whole process, so it is put back as soon as the window is closed.
  std::setlocale(LC_NUMERIC, previous.c_str());
  EXPECT_FALSE(selectedEnabled);  // two photos selected
  float lat = 0, lon = 0;
  GetGPSHomeLocation(&lat, &lon);
  EXPECT_FLOAT_EQ(lat, 45.5f);
  EXPECT_FLOAT_EQ(lon, -122.25f);
  // Without a page there is no address to ask for, and "kept" shows that the old one was not
  // overwritten by an empty answer.
  EXPECT_EQ(prefs->GetString("SetGPSMapAddress", ""), "kept");
}

// Types one position and applies it to both photos, then reads it back from the files with a
// separate program.
TEST_F(GPSWalkTest, SetGPSCoordinatesAppliesToAll) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  CPreferences* prefs = CPreferences::GetPreferences();
  // Format 2 splits a position into degrees, minutes and seconds; 0 is degrees with decimals.
  prefs->SetInt("SetGPSCoordinatesFormatCombo", 2);
  prefs->SetString("SetGPSCoordinatesMapAddress", "Main St");
  // The photos hold no position, so the map starts at the home position, and the page's record
  // below begins with 10 20.
  SetGPSHomeLocation(10, 20);
  OPEN_OR_SKIP(sheet, {"jpeg/exif/Nikon_D90.jpg", "jpeg/exif/Sony_DSC-H9.jpg"});
  std::string recorded, coordinates;
  sktest::WhenModal([&](Gtk::Window& w) {
    GPSMapView* map = GetRunningSetGPSCoordinatesMap();
    ASSERT_TRUE(map);
    ASSERT_TRUE(sktest::PumpUntil([&] { return map->PageLoaded(); }, 30));
    // Read before anything is applied, while the photo still has no position.
    coordinates = FindNamed<Gtk::Label>(&w, "photoCoordinates")->get_text();
    // 12°30'0" N, 45°15'0" W
    FindNamed<Gtk::Entry>(&w, "latDegrees")->set_text("12");
    FindNamed<Gtk::Entry>(&w, "latMinutes")->set_text("30");
    FindNamed<Gtk::Entry>(&w, "latSeconds")->set_text("0");
    FindNamed<Gtk::Entry>(&w, "lonDegrees")->set_text("45");
    FindNamed<Gtk::Entry>(&w, "lonMinutes")->set_text("15");
    FindNamed<Gtk::Entry>(&w, "lonSeconds")->set_text("0");
    FindNamed<Gtk::ComboBoxText>(&w, "longitudeHemisphere")->set_active(1);
    sktest::ClickButton(w, "Apply to All");
    // The page can be asked only while the window is open, so its record is fetched before Close.
    recorded = Recorded(map);
    sktest::ClickButton(w, "Close");
  });
  Choose("Set GPS Coordinates…");
  ASSERT_TRUE(sktest::PumpUntil([] { return SKModal::Depth() == 0; }));
  EXPECT_EQ(coordinates, "Stored position: none");
  // One search string for both lines also checks their order: the map is placed first and the
  // address filled in after it.
  EXPECT_NE(recorded.find("showCoordinate 10 20\nsetAddress Main St"), std::string::npos) << recorded;
  for (const char* name : {"Nikon_D90.jpg", "Sony_DSC-H9.jpg"})
    EXPECT_EQ(sktest::ExiftoolValues(folder + "/" + name, {"GPSLatitude", "GPSLongitude"}, {"-n"}), "12.5\n-45.25\n")
        << name;
  // As with the home window, the address stored on closing is the one the page gives back.
  EXPECT_EQ(prefs->GetString("SetGPSCoordinatesMapAddress", ""), "Main St (edited)");
}

// Types into the entry as the user does: a click into it, all selected, then the keys.
void TypeInto(Gtk::Window& w, Gtk::Entry& entry, const std::string& text) {
  // The keys go to whichever window has the focus, so the window is focused before the entry is
  // clicked.
  sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(w)}, 50);
  sktest::ClickWidget(entry, 1, 50);
  // Selects the old text, so the typed one replaces it.
  sktest::Xdotool({"key", "ctrl+a"}, 50);
  sktest::Xdotool({"type", "--delay", "10", "--", text}, 0);  // "--": a text may start with a minus
  // xdotool returns before GTK has handled the keys, so the entry is polled until it shows the
  // whole text.
  EXPECT_TRUE(sktest::WaitFor([&] { return entry.get_text() == text; }, 10))
      << entry.get_name() << " shows " << entry.get_text();
}

// The position the entry group shows, read from its texts as the user reads them.
double Shown(Gtk::Window& w, int format, bool latitude) {
  const std::string prefix = latitude ? "lat" : "lon";
  // Each field the format uses must hold a number, as stod throws on an empty text.
  auto field = [&](const char* part) { return std::stod(FindNamed<Gtk::Entry>(&w, prefix + part)->get_text()); };
  double v = field("Degrees");
  // For example 43, 28 and 2.8139 give 43 + 28/60 + 2.8139/3600, about 43.467448. Format 0 uses
  // the degrees alone, format 1 adds the minutes.
  if (format >= 1) v += field("Minutes") / 60;
  if (format == 2) v += field("Seconds") / 3600;
  const int hemisphere =
      FindNamed<Gtk::ComboBoxText>(&w, latitude ? "latitudeHemisphere" : "longitudeHemisphere")->get_active_row_number();
  // Entry 1 is south or west and turns the sign. A minus that stands in the degrees field itself
  // survives with entry 0.
  return hemisphere == 1 ? -v : v;
}

// Positions typed with many decimals on the keyboard reach the photos within 1e-7
// degrees (about a centimetre), and the fields then show the stored position to as
// many decimals, so applying it again keeps it.
TEST_F(GPSWalkTest, SetGPSCoordinatesKeepsTheTypedDecimals) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetInt("SetGPSCoordinatesFormatCombo", 0);
  // With this on, the fields are filled from the photo after Apply, so what they show is the
  // stored position and not the typed text left standing.
  prefs->SetBool("SetGPSCoordinatesSyncGPS", true);
  OPEN_OR_SKIP(sheet, {"jpeg/exif/Nikon_D90.jpg", "jpeg/exif/Sony_DSC-H9.jpg"});
  // `fields` pairs the name of an entry with the text to type into it. `lat` and `lon` are the
  // signed degrees expected from it, south and west being negative.
  struct Typed {
    int format;
    int latHemisphere, lonHemisphere;  // 1 south, west
    std::vector<std::pair<std::string, std::string>> fields;
    double lat, lon;
  };
  // One case per photo: the first in plain degrees, the second in degrees, minutes and seconds
  // with south selected.
  const Typed cases[] = {
      // A typed minus with east selected is west.
      {0, 0, 0, {{"latDegrees", "51.4778775"}, {"lonDegrees", "-0.0014752"}}, 51.4778775, -0.0014752},
      {2, 1, 0,
       {{"latDegrees", "43"}, {"latMinutes", "28"}, {"latSeconds", "2.8139"}, {"lonDegrees", "11"},
        {"lonMinutes", "53"}, {"lonSeconds", "6.4567"}},
       -(43 + 28 / 60.0 + 2.8139 / 3600), 11 + 53 / 60.0 + 6.4567 / 3600},
  };
  std::vector<std::string> names;
  std::vector<std::pair<double, double>> shown;
  sktest::WhenModal([&](Gtk::Window& w) {
    GPSMapView* map = GetRunningSetGPSCoordinatesMap();
    ASSERT_TRUE(map);
    ASSERT_TRUE(sktest::PumpUntil([&] { return map->PageLoaded(); }, 30));
    Gtk::Label* stored = FindNamed<Gtk::Label>(&w, "photoCoordinates");
    Gtk::Label* name = FindNamed<Gtk::Label>(&w, "photoFilename");
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Typed& c = cases[i];
      // The window opens on the first photo. For the second the test waits until the file name
      // changes, since typing earlier would still go to the first one.
      if (i > 0) {
        const std::string before = name->get_text();
        sktest::ClickWidget(*sktest::FindButton(&w, "Next"), 1, 0);
        ASSERT_TRUE(sktest::WaitFor([&] { return name->get_text() != before; }, 10));
      }
      names.push_back(name->get_text());
      // The format and hemispheres are set before the typing, so that the entries already mean
      // what the case intends when the texts arrive.
      FindNamed<Gtk::ComboBoxText>(&w, "coordinateFormat")->set_active(c.format);
      FindNamed<Gtk::ComboBoxText>(&w, "latitudeHemisphere")->set_active(c.latHemisphere);
      FindNamed<Gtk::ComboBoxText>(&w, "longitudeHemisphere")->set_active(c.lonHemisphere);
      for (const auto& [field, text] : c.fields) TypeInto(w, *FindNamed<Gtk::Entry>(&w, field), text);
      // Both photos start without a position, so the change of this label away from "none" is the
      // sign that Apply has finished.
      ASSERT_EQ(stored->get_text(), "Stored position: none");
      sktest::ClickWidget(*sktest::FindButton(&w, "Apply"), 1, 0);
      ASSERT_TRUE(sktest::WaitFor([&] { return stored->get_text() != "Stored position: none"; }, 20));
      sktest::PumpEvents(50);
      // Read while the window still exists; the comparison follows after it has closed.
      shown.emplace_back(Shown(w, c.format, true), Shown(w, c.format, false));
    }
    sktest::ClickButton(w, "Close");
  });
  Choose("Set GPS Coordinates…");
  ASSERT_TRUE(sktest::PumpUntil([] { return SKModal::Depth() == 0; }));
  // An ASSERT that fails in the callback leaves these lists short, so their length is checked
  // before they are indexed.
  ASSERT_EQ(names.size(), std::size(cases));
  ASSERT_EQ(shown.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(names[i]);
    // The answer is one line for each tag, in the order asked: latitude, then longitude.
    std::istringstream back(
        sktest::ExiftoolValues(folder + "/" + names[i], {"GPSLatitude", "GPSLongitude"}, {"-n"}));
    std::string lat, lon;
    std::getline(back, lat);
    std::getline(back, lon);
    // stod would throw on an empty line, so a tag that was not written is reported here first.
    ASSERT_FALSE(lat.empty() || lon.empty());
    EXPECT_NEAR(std::stod(lat), cases[i].lat, 1e-7);
    EXPECT_NEAR(std::stod(lon), cases[i].lon, 1e-7);
    EXPECT_NEAR(shown[i].first, cases[i].lat, 1e-7) << "the fields after Apply";
    EXPECT_NEAR(shown[i].second, cases[i].lon, 1e-7) << "the fields after Apply";
  }
}

// The first photo has a position and the second has none, so one step with Next shows both kinds
// of answer on the page.
TEST_F(GPSWalkTest, ContextMenuShowMapStepsThroughThePhotosAndEscapeCloses) {
  OPEN_OR_SKIP(sheet, {"jpeg/gps/Nikon_Coolpix_P6000_DSCN0010.jpg", "jpeg/exif/Nikon_D90.jpg"});
  sheet->SelectAll();
  _UnsRect r;
  sheet->DrawingRectForCell(&r, 0);
  // The middle of cell 0 stands for the place of the right click. The menu is built by a direct
  // call here, without the pointer.
  std::unique_ptr<Gtk::Menu> menu = sheet->MenuForEvent((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0 + 10);
  ASSERT_TRUE(menu);
  Gtk::MenuItem* show = nullptr;
  // The loop goes through the whole menu by label, and `show` stays null if the entry is not
  // offered.
  for (Gtk::Widget* child : menu->get_children())
    if (auto* item = dynamic_cast<Gtk::MenuItem*>(child); item && item->get_label() == "Show map") show = item;
  ASSERT_NE(show, nullptr);
  show->activate();
  Gtk::Window* browser = GetGPSMapBrowserWindow();
  ASSERT_NE(browser, nullptr);
  GPSMapView* map = GetGPSMapBrowserMap();
  // The browser is an ordinary window and not a modal one, so the test works it directly without a
  // callback.
  ASSERT_TRUE(sktest::PumpUntil([&] { return map->PageLoaded(); }, 30));
  EXPECT_TRUE(sktest::PumpUntil([&] { return ThumbnailLoaded(browser); }, 20));
  sktest::PumpEvents(100);
  sktest::ClickButton(*browser, "Next");
  sktest::PumpEvents(100);
  const std::string recorded = Recorded(map);
  EXPECT_NE(recorded.find("showGPSMarker 43.467"), std::string::npos) << recorded;
  // The marker's line ends with the file name and is followed by showMap, so the map is shown
  // after its marker was placed.
  EXPECT_NE(recorded.find("DSCN0010.jpg\nshowMap"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("showNoGPS"), std::string::npos) << recorded;
  sktest::PressKey(*browser, GDK_KEY_Escape);
  // Either outcome counts as closed: the window hidden or no longer there.
  EXPECT_TRUE(sktest::PumpUntil([] { return !GetGPSMapBrowserWindow() || !GetGPSMapBrowserWindow()->get_visible(); }, 5));
}

// Takes a photo through the whole import: add a log, set the clock offset, plot, and write the
// matched position on OK.
TEST_F(GPSWalkTest, ImportPlotsTheLogAndOKWritesTheMatch) {
  SK_SKIP_WITHOUT_PROGRAM("gpsbabel");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  const std::string gpx = sktest::TestDataPath("gps/FurnaceCreekInn.gpx");
  SK_SKIP_WITHOUT_TESTDATA(gpx);
  // The path that the panel behind "Add…" will answer with.
  chooser.file = gpx;
  CPreferences::GetPreferences()->SetInt("ImportGPSCoordinatesHoursDelta", 0);
  // The click below turns overwrite on: it starts off, also when an earlier run stored it on.
  CPreferences::GetPreferences()->SetBool("ImportGPSCoordinatesOverwriteExisting", false);
  OPEN_OR_SKIP(sheet, {"jpeg/gps/FurnaceCreekInn.jpg"});
  std::string recorded, matches;
  sktest::WhenModal([&](Gtk::Window& w) {
    GPSMapView* map = GetRunningImportGPSCoordinatesMap();
    ASSERT_TRUE(map);
    ASSERT_TRUE(sktest::PumpUntil([&] { return map->PageLoaded(); }, 30));
    sktest::ClickButton(w, "Add…");
    // The preference was set to 0 above, so the -8 found in it after OK comes from this box.
    FindNamed<Gtk::SpinButton>(&w, "offset_Hours:")->set_value(-8);
    // The photo holds a position of its own: only with overwrite does the track's replace it.
    auto* overwrite = FindLabelled<Gtk::CheckButton>(&w, "Overwrite existing GPS coordinates");
    ASSERT_NE(overwrite, nullptr);
    overwrite->clicked();
    sktest::ClickButton(w, "Plot GPS Logs");
    // Read after plotting, because that is the step that matches the photos against the log.
    matches = FindNamed<Gtk::Label>(&w, "matches")->get_text();
    recorded = Recorded(map);
    sktest::ClickButton(w, "OK");
  });
  Choose("Import GPS Coordinates…");
  ASSERT_TRUE(sktest::PumpUntil([] { return SKModal::Depth() == 0; }));
  EXPECT_EQ(matches, "1 of 1 photos matched");
  EXPECT_NE(recorded.find("addPolylinePoint 41\naddPolylineToMap"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("removeGPSOverlays\naddGPSOverlay 36.448"), std::string::npos) << recorded;
  // The coordinate comes from the track with more decimals than are written here, so the tolerance
  // covers the rounding.
  EXPECT_NEAR(std::stod(sktest::ExiftoolValue(folder + "/FurnaceCreekInn.jpg", "GPSLatitude", {"-n"})), 36.4486, 5e-5);
  // The time of the matched position is written along with the coordinates.
  EXPECT_EQ(sktest::ExiftoolValue(folder + "/FurnaceCreekInn.jpg", "GPSTimeStamp"), "17:54:28");
  EXPECT_EQ(CPreferences::GetPreferences()->GetInt("ImportGPSCoordinatesHoursDelta", 0), -8);
  EXPECT_TRUE(CPreferences::GetPreferences()->GetBool("ImportGPSCoordinatesOverwriteExisting", false));
}

// The preview's command lists only its photo; a snapshot saved from the typed position
// loads back into the fields and unchecks "Fields take the photo's position".
TEST_F(GPSWalkTest, SetGPSCoordinatesForOnePhotoSavesAndLoadsASnapshot) {
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetInt("SetGPSCoordinatesFormatCombo", 0);
  // Starts on, so that the unchecked box after loading, and the stored false after Close, are real
  // changes.
  prefs->SetBool("SetGPSCoordinatesSyncGPS", true);
  OPEN_OR_SKIP(sheet, {"jpeg/exif/Nikon_D90.jpg", "jpeg/exif/Sony_DSC-H9.jpg"});
  // The preview and the document count photos by document cell, the sheet by visible cell, so the
  // second photo's place is converted first.
  const uint32_t second = sheet->VisibleCellToDocumentCell(1);
  const std::string snapFile = AppUtils::GetPreferencesFolderPath() + "GPSCoordinates/pier.snap";
  // A snapshot left by an earlier run would be found in the menu even if saving did nothing.
  std::filesystem::remove(snapFile);
  snapshotNames.name = "pier";
  std::string fileName, title, latAfterLoad, lonAfterLoad;
  // Both start as the opposite of the expected value, so a callback that stops early cannot pass
  // for success.
  bool allEnabled = true, syncGPSAfterLoad = true;
  bool thumbnail = false;
  sktest::WhenModal([&](Gtk::Window& w) {
    thumbnail = sktest::PumpUntil([&] { return ThumbnailLoaded(&w); }, 20);
    fileName = FindNamed<Gtk::Label>(&w, "photoFilename")->get_text();
    allEnabled = sktest::FindButton(&w, "Apply to All")->get_sensitive();
    FindNamed<Gtk::Entry>(&w, "latDegrees")->set_text("12.5");
    FindNamed<Gtk::Entry>(&w, "lonDegrees")->set_text("45.25");
    FindNamed<Gtk::ComboBoxText>(&w, "longitudeHemisphere")->set_active(1);
    ChooseSnapshot(w, "Save...");
    // Other values go into the fields after saving; without them, loading could do nothing and the
    // checks would still hold.
    FindNamed<Gtk::Entry>(&w, "latDegrees")->set_text("1");
    FindNamed<Gtk::Entry>(&w, "lonDegrees")->set_text("2");
    ChooseSnapshot(w, "pier");
    latAfterLoad = FindNamed<Gtk::Entry>(&w, "latDegrees")->get_text();
    // The snapshot holds the signed -45.25, and loading has to split it again into 45.25000 and
    // the entry "West".
    lonAfterLoad = FindNamed<Gtk::Entry>(&w, "lonDegrees")->get_text() +
                   FindNamed<Gtk::ComboBoxText>(&w, "longitudeHemisphere")->get_active_text();
    syncGPSAfterLoad = FindLabelled<Gtk::CheckButton>(&w, "Fields take the photo's position")->get_active();
    title = w.get_title();
    sktest::ClickButton(w, "Close");
  });
  // The preview shows the second photo while both are selected.
  PreviewWindowController::RunPreviewWithContactSheet(sheet->Handle(), doc, second);
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  // The command acts on the photo in the preview, so the test waits until that is the second one.
  ASSERT_TRUE(sktest::PumpUntil(
      [&] { return preview.Model().IsOpen() && preview.PrimaryView().PreviewItem() == second; }, 30));
  // The callback registered above works the window that this action opens.
  EXPECT_TRUE(preview.PerformMenuAction("runSetGPSCoordinates"));
  ASSERT_TRUE(sktest::PumpUntil([] { return SKModal::Depth() == 0; }));
  preview.CloseWindow();
  EXPECT_EQ(fileName, doc->ItemName(sheet->VisibleCellToDocumentCell(1)));
  EXPECT_FALSE(allEnabled);  // one photo
  EXPECT_TRUE(thumbnail);
  // The file is read as XML on its own, which shows the layout on disk: six decimals, with west as
  // a negative longitude.
  XMLDocument saved;
  ASSERT_TRUE(saved.LoadFromFile(snapFile));
  std::string text;
  saved.SaveToString(text);
  for (const char* line : {"<GPSCoordinate>", "<latitude>12.500000</latitude>", "<longitude>-45.250000</longitude>"})
    EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_EQ(latAfterLoad, "12.50000");
  EXPECT_EQ(lonAfterLoad, "45.25000West");
  EXPECT_FALSE(syncGPSAfterLoad);
  EXPECT_EQ(title, "Set GPS Coordinates : pier");
  EXPECT_FALSE(prefs->GetBool("SetGPSCoordinatesSyncGPS", true));  // stored at Close
  // Removed so that the snapshot does not turn up in the menu of a later run.
  std::filesystem::remove(snapFile);
}

// The radio acts a moment after the click; the window reopens where it was left.
TEST_F(GPSWalkTest, SetGPSHomeRadioActsLaterAndTheWindowReopensInPlace) {
  CPreferences* prefs = CPreferences::GetPreferences();
  prefs->SetInt("SetGPSFormatCombo", 0);
  OPEN_OR_SKIP(sheet, {"jpeg/gps/Nikon_Coolpix_P6000_DSCN0010.jpg"});
  // One reading directly after the click and one after events have run; the difference between
  // them is what the test is about.
  std::string atOnce, later;
  sktest::WhenModal([&](Gtk::Window& w) {
    Gtk::Entry* lat = FindNamed<Gtk::Entry>(&w, "latDegrees");
    // A text the photo could not produce, so any change can be noticed.
    lat->set_text("1");
    sktest::FindButton(&w, "Use the selected photo's location")->clicked();
    // No events have run since the click, so the field must still show "1".
    atOnce = lat->get_text();
    sktest::PumpUntil([&] { return lat->get_text() != "1"; }, 5);
    later = lat->get_text();
    w.move(330, 210);
    // Lets the new position reach the program before Cancel closes the window and stores it.
    sktest::PumpEvents(200);
    sktest::ClickButton(w, "Cancel");
  });
  Choose("Set GPS Home…");
  ASSERT_TRUE(sktest::PumpUntil([] { return SKModal::Depth() == 0; }));
  EXPECT_EQ(atOnce, "1");
  EXPECT_EQ(later, "43.46744833");
  // Stored as "x, y", and on Cancel too: the place of the window does not depend on whether its
  // settings are accepted.
  EXPECT_EQ(prefs->GetString("SetGPSHomeDialog_Position", ""), "330, 210");

  int x = -1, y = -1;
  sktest::WhenModal([&](Gtk::Window& w) {
    // The window is given time to be placed before its position is read.
    sktest::PumpEvents(100);
    w.get_position(x, y);
    sktest::ClickButton(w, "Cancel");
  });
  Choose("Set GPS Home…");
  ASSERT_TRUE(sktest::PumpUntil([] { return SKModal::Depth() == 0; }));
  EXPECT_EQ(x, 330);
  EXPECT_EQ(y, 210);
}

// Dismiss deselects the photo in the sheet and the list follows; a refresh of the
// sheet rebuilds the list from the selection; dismissing the last photo closes.
TEST_F(GPSWalkTest, ImportDismissAndRefreshRebuildThePhotoList) {
  OPEN_OR_SKIP(sheet, {"jpeg/gps/FurnaceCreekInn.jpg", "jpeg/exif/Nikon_D90.jpg"});
  // Taken now, because the dismissal changes the selection; this is the photo that should be left
  // in the list.
  const std::string second = doc->ItemName(sheet->VisibleCellToDocumentCell(1));
  // Changed to 9 in the window further down. Finding 7 at the end shows that nothing was stored.
  CPreferences::GetPreferences()->SetInt("ImportGPSCoordinatesMatchRange", 7);
  size_t afterDismiss = 0, afterRefresh = 0;
  std::string shownAfterDismiss;
  unsigned long selectedAfterDismiss = 0;
  bool closedItself = false, thumbnail = false;
  sktest::WhenModal([&](Gtk::Window& w) {
    ImportGPSCoordinatesDialog* dialog = GetRunningImportGPSCoordinatesDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->PhotoCount(), 2u);
    thumbnail = sktest::PumpUntil([&] { return ThumbnailLoaded(&w); }, 20);
    FindNamed<Gtk::SpinButton>(&w, "offset_Maximum log delta (minutes):")->set_value(9);
    sktest::ClickButton(w, "Dismiss");
    // The list follows the sheet through events, so the count is polled and not read right after
    // the click.
    sktest::PumpUntil([&] { return dialog->PhotoCount() == 1; }, 10);
    afterDismiss = dialog->PhotoCount();
    shownAfterDismiss = FindNamed<Gtk::Label>(&w, "fileName")->get_text();
    // Shows that Dismiss acted on the sheet's own selection and not just on the window's list.
    selectedAfterDismiss = sheet->Grid().CalcNumItemsSelected();
    sheet->SelectAll();
    // Changing the selection is followed by a refresh of the sheet, which is what makes the dialog
    // rebuild its list, here back to two photos.
    sheet->UpdateAll();
    sktest::PumpUntil([&] { return dialog->PhotoCount() == 2; }, 10);
    afterRefresh = dialog->PhotoCount();
    // An empty selection leaves no photo to list, and the window then ends its own modal run
    // without a button being pressed.
    sheet->Grid().SelectNone();
    sheet->UpdateAll();
    closedItself = sktest::PumpUntil([&] { return !SKModal::IsRunningFor(&w); }, 10);
  });
  Choose("Import GPS Coordinates…");
  ASSERT_TRUE(sktest::PumpUntil([] { return SKModal::Depth() == 0; }));
  EXPECT_EQ(afterDismiss, 1u);
  EXPECT_EQ(shownAfterDismiss, second);
  EXPECT_EQ(selectedAfterDismiss, 1u);
  EXPECT_EQ(afterRefresh, 2u);
  EXPECT_TRUE(closedItself);
  EXPECT_TRUE(thumbnail);
  // Closed like Cancel: nothing stored.
  EXPECT_EQ(CPreferences::GetPreferences()->GetInt("ImportGPSCoordinatesMatchRange", 0), 7);
}

// The alert that comes up next: its words are kept, and its OK button, clicked
// with the real pointer, answers it.
void AnswerNextAlert(std::string& words) {
  // Has to be called before the click that raises the alert. `words` is held by reference until
  // the alert comes, so the caller's string must live that long. Any Gtk::MessageDialog matches,
  // whatever its text.
  sktest::day::WhenWindow([](Gtk::Window& w) { return dynamic_cast<Gtk::MessageDialog*>(&w) != nullptr; },
                          [&words](Gtk::Window& w) {
                            auto& alert = dynamic_cast<Gtk::MessageDialog&>(w);
                            // The main text and the explanation are joined with a line break, so a
                            // caller can search both at once.
                            words = alert.property_text().get_value() + "\n" +
                                    alert.property_secondary_text().get_value();
                            Gtk::Button* ok = sktest::FindButton(&w, "OK");
                            ASSERT_NE(ok, nullptr) << words;
                            sktest::ClickWidget(*ok, 1, 100);
                            // The click is answered through the event loop, so the end of the
                            // alert's modal run is polled.
                            EXPECT_TRUE(sktest::WaitFor([&] { return !SKModal::IsRunningFor(&w); }, 10))
                                << "the alert stays";
                          },
                          60);
}

// One photo that takes a position and one that has no place for it (a JPEG without
// EXIF): Apply on that photo and then Apply to All write what can be written, leave
// the other byte for byte, and say so by name and reason instead of going on as if
// every photo were written.
TEST_F(GPSWalkTest, SetGPSCoordinatesNamesThePhotoThatRefusedIt) {
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  CPreferences::GetPreferences()->SetInt("SetGPSCoordinatesFormatCombo", 0);
  OPEN_OR_SKIP(sheet, {"jpeg/exif/Sony_DSC-H9.jpg", "jpeg/iptc/app13-multiple-progressive.jpg"});
  const std::string good = folder + "/Sony_DSC-H9.jpg";
  const std::string refused = folder + "/app13-multiple-progressive.jpg";
  // The bytes of both files before the window opens; later readings are compared with them to see
  // whether a file was touched at all.
  const std::string goodBytes = sktest::ReadFile(good);
  const std::string refusedBytes = sktest::ReadFile(refused);
  // Apply concerns the photo shown and reports "1 of 1", Apply to All reports "1 of 2". The photo
  // that can hold a position changes only in the second row.
  const struct {
    const char* button;
    const char* said;
    bool goodWritten;
  } rows[] = {
      {"Apply", "GPS coordinates were not written into 1 of 1 photo:", false},
      {"Apply to All", "GPS coordinates were not written into 1 of 2 photos:", true},
  };
  // Sized in advance, as each alert callback keeps a reference to one element; growing the vector
  // later could move the strings.
  std::vector<std::string> words(std::size(rows));
  std::vector<std::string> goodAfter(std::size(rows));
  sktest::WhenModal([&](Gtk::Window& w) {
    ASSERT_TRUE(sktest::PumpUntil([&] { return GetRunningSetGPSCoordinatesMap()->PageLoaded(); }, 30));
    // The photo without EXIF is the current one, as Apply acts on it alone.
    Gtk::Label* shown = FindNamed<Gtk::Label>(&w, "photoFilename");
    // The order of the photos in the window is not assumed: if the other one is shown, one step
    // reaches this one.
    if (shown->get_text() != "app13-multiple-progressive.jpg") sktest::ClickButton(w, "Next");
    ASSERT_EQ(shown->get_text(), "app13-multiple-progressive.jpg");
    FindNamed<Gtk::Entry>(&w, "latDegrees")->set_text("47.5");
    FindNamed<Gtk::Entry>(&w, "lonDegrees")->set_text("8.25");
    for (size_t row = 0; row < std::size(rows); ++row) {
      SCOPED_TRACE(rows[row].button);
      // In place before the button is clicked, since the alert may come up straight away.
      AnswerNextAlert(words[row]);
      Gtk::Button* apply = FindLabelled<Gtk::Button>(&w, rows[row].button);
      ASSERT_NE(apply, nullptr);
      sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(w)}, 50);
      sktest::ClickWidget(*apply, 1, 300);
      // Words that are no longer empty mean that the alert came up and was read.
      EXPECT_TRUE(sktest::WaitFor([&] { return !words[row].empty(); }, 30)) << "no alert";
      // Read between the two rounds, so that the first row's reading is not affected by Apply to
      // All.
      goodAfter[row] = sktest::ReadFile(good);
    }
    sktest::ClickButton(w, "Close");
  });
  Choose("Set GPS Coordinates…");
  ASSERT_TRUE(sktest::PumpUntil([] { return SKModal::Depth() == 0; }));
  for (size_t row = 0; row < std::size(rows); ++row) {
    SCOPED_TRACE(rows[row].button);
    EXPECT_NE(words[row].find(rows[row].said), std::string::npos) << words[row];
    EXPECT_NE(words[row].find("app13-multiple-progressive.jpg: it has no EXIF data to hold GPS data"),
              std::string::npos)
        << words[row];
    // The photo that was written, or not concerned, must not be named in the alert.
    EXPECT_EQ(words[row].find("Sony_DSC-H9.jpg"), std::string::npos) << words[row];
    // Compares two yes-or-no facts: whether the bytes changed, and whether this button should have
    // changed them.
    EXPECT_EQ(goodAfter[row] != goodBytes, rows[row].goodWritten);
  }
  EXPECT_EQ(sktest::ExiftoolValues(good, {"GPS:GPSLatitude", "GPS:GPSLongitude"}, {"-n"}), "47.5\n8.25\n");
  // Compared inside EXPECT_TRUE, so a failure prints the message and not two whole files.
  EXPECT_TRUE(sktest::ReadFile(refused) == refusedBytes) << "the refused photo changed";
}

// Import with a log that matches both photos: OK writes the one with a place for
// GPS, names the other with its reason, and leaves that one byte for byte.
TEST_F(GPSWalkTest, ImportNamesTheMatchedPhotoItCouldNotWrite) {
  SK_SKIP_WITHOUT_PROGRAM("gpsbabel");
  SK_SKIP_WITHOUT_PROGRAM("exiftool");
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  OPEN_OR_SKIP(sheet, {"jpeg/exif/Sony_DSC-H9.jpg", "jpeg/iptc/IPTC.jpg"});
  // A fix on each photo's camera time (the IIM date at midnight for the photo
  // without EXIF) and one a minute later, the camera clock on UTC.
  auto fixes = [](const char* day, int hour, int minute, int second, double lat, double lon) {
    std::string out;
    // Two points at the same place, 60 seconds apart, so the track has some length around the
    // camera time.
    for (int later : {0, 60}) {
      // Counted in seconds of the day so that the extra minute carries over: 10:46:34 is 38794,
      // plus 60 is 38854, which splits into 10:47:34. The day is not advanced, so the later point
      // must not pass midnight.
      const int s = hour * 3600 + minute * 60 + second + later;
      char when[64];
      std::snprintf(when, sizeof when, "%sT%02d:%02d:%02dZ", day, s / 3600, s / 60 % 60, s % 60);
      out += "<trkpt lat=\"" + std::to_string(lat) + "\" lon=\"" + std::to_string(lon) + "\"><time>" + when +
             "</time></trkpt>";
    }
    return out;
  };
  chooser.file = sktest::MakeTempDir("gpsrefusedlog") + "/both.gpx";
  // The fixes are written in order of time, 2004 before 2012, as a recorded track would be.
  sktest::WriteFile(chooser.file, "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" "
                                  "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>" +
                                      fixes("2004-02-26", 0, 0, 0, 47.5, -8.25) +
                                      fixes("2012-09-03", 10, 46, 34, -33.5, 151.25) + "</trkseg></trk></gpx>\n");
  CPreferences* prefs = CPreferences::GetPreferences();
  // With every offset at 0 the camera times are taken as they stand and meet the times of the
  // fixes.
  for (const char* key : {"ImportGPSCoordinatesDaysDelta", "ImportGPSCoordinatesHoursDelta",
                          "ImportGPSCoordinatesMinutesDelta", "ImportGPSCoordinatesSecondsDelta"})
    prefs->SetInt(key, 0);
  prefs->SetBool("ImportGPSCoordinatesOverwriteExisting", true);
  const std::string refused = folder + "/IPTC.jpg";
  const std::string refusedBytes = sktest::ReadFile(refused);
  std::string matches, words;
  sktest::WhenModal([&](Gtk::Window& w) {
    ASSERT_TRUE(sktest::PumpUntil([&] { return GetRunningImportGPSCoordinatesMap()->PageLoaded(); }, 30));
    sktest::ClickButton(w, "Add…");
    sktest::ClickButton(w, "Plot GPS Logs");
    // Both photos count as matched here; whether a file can hold the position comes out when OK
    // writes it.
    matches = FindNamed<Gtk::Label>(&w, "matches")->get_text();
    AnswerNextAlert(words);
    Gtk::Button* ok = FindLabelled<Gtk::Button>(&w, "OK");
    ASSERT_NE(ok, nullptr);
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(w)}, 50);
    sktest::ClickWidget(*ok, 1, 300);
    EXPECT_TRUE(sktest::WaitFor([&] { return !words.empty(); }, 30)) << "no alert after OK";
  });
  Choose("Import GPS Coordinates…");
  ASSERT_TRUE(sktest::PumpUntil([] { return SKModal::Depth() == 0; }));
  EXPECT_EQ(matches, "2 of 2 photos matched");
  EXPECT_NE(words.find("GPS coordinates were not written into 1 of 2 matched photos:"), std::string::npos) << words;
  EXPECT_NE(words.find("IPTC.jpg: it has no EXIF data to hold GPS data"), std::string::npos) << words;
  EXPECT_EQ(words.find("Sony_DSC-H9.jpg"), std::string::npos) << words;
  // The group prefix selects the tag as stored in the EXIF data, which has no sign: -33.5 is
  // written as 33.5 with the reference S.
  EXPECT_EQ(sktest::ExiftoolValues(folder + "/Sony_DSC-H9.jpg", {"GPS:GPSLatitude", "GPS:GPSLatitudeRef"}, {"-n"}),
            "33.5\nS\n");
  EXPECT_TRUE(sktest::ReadFile(refused) == refusedBytes) << "the refused photo changed";
}

using sktest::SolidTile;

// The share of the widget's pixels on screen within 12 of the colour.
double ShareOfColour(Gtk::Widget& widget, int r, int g, int b) {
  Glib::RefPtr<Gdk::Window> window = widget.get_window();
  // A widget without a window on screen has no pixels, and the 0 lets callers keep polling.
  if (!window) return 0;
  int x = 0, y = 0;
  // The picture is taken from the toplevel's window, so the widget's corner is converted to the
  // toplevel's coordinates first.
  widget.translate_coordinates(*widget.get_toplevel(), 0, 0, x, y);
  Glib::RefPtr<Gdk::Window> top = widget.get_toplevel()->get_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(top->gobj(), x, y, widget.get_allocated_width(),
                                               widget.get_allocated_height());
  if (!shot) return 0;
  const int w = gdk_pixbuf_get_width(shot), h = gdk_pixbuf_get_height(shot), n = gdk_pixbuf_get_n_channels(shot);
  // Rows may be padded, so the step from one to the next is the stride and not width times
  // channels.
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* px = gdk_pixbuf_get_pixels(shot);
  long near = 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const guchar* p = px + j * stride + i * n;
      // Compares the first three channels and ignores alpha if there is one. For 255, 0, 255 a
      // pixel of 245, 8, 250 counts and one of 240, 0, 255 does not.
      if (std::abs(p[0] - r) <= 12 && std::abs(p[1] - g) <= 12 && std::abs(p[2] - b) <= 12) ++near;
    }
  // gdk_pixbuf_get_from_window returns a new reference, which is released once the pixels have
  // been counted.
  g_object_unref(shot);
  return w && h ? double(near) / (double(w) * h) : 0;
}

// The map pages as the program ships them, their tiles from a server on this machine.
class GPSMapTilesWalkTest : public GPSWalkTest {
 protected:
  void SetUp() override {
    GPSWalkTest::SetUp();
    // Replaces the stub server's address that the base class has just stored; with it empty, the
    // program's own map pages are used.
    CPreferences::GetPreferences()->SetString("GPSMapServerAddress", "");
    // The tile service is shared by the process, so failures noted in one test could otherwise
    // keep the next from asking its server.
    GPSTileService::Shared().ForgetFailures();
    // With an empty cache the first map has to get its tiles from the server, which the cache test
    // counts on.
    std::filesystem::remove_all(GPSTileCacheFolder());
  }
  // Right-clicks the first photo and chooses "Show map" with the real pointer; the
  // map browser's map once its page has loaded.
  GPSMapView* ShowMapFromTheContextMenu(CContactSheetView* sheet) {
    using sktest::Xdotool;
    Xdotool({"windowfocus", "--sync", sktest::XidOf(*window)});
    _UnsRect cell;
    sheet->DrawingRectForCell(&cell, 0);
    int ox = 0, oy = 0;
    // The pointer is moved in screen coordinates, so the drawing area's origin on screen is added
    // to the middle of the cell.
    sheet->DrawingArea().get_window()->get_origin(ox, oy);
    Xdotool({"mousemove", "--sync", std::to_string(ox + (cell.left + cell.right) / 2),
             std::to_string(oy + (cell.top + cell.bottom) / 2)});
    Xdotool({"click", "3"});
    Gtk::MenuItem* show = nullptr;
    sktest::WaitFor(
        [&] {
          // A popup menu lives in a toplevel window of its own and not inside the browser window,
          // so all toplevels are searched for a mapped one whose child is a menu.
          GList* windows = gtk_window_list_toplevels();
          for (GList* w = windows; w; w = w->next) {
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
            if (!gtk_widget_get_mapped(GTK_WIDGET(w->data)) || !child || !GTK_IS_MENU(child)) continue;
            for (Gtk::Widget* item : Glib::wrap(GTK_MENU(child))->get_children())
              if (auto* mi = dynamic_cast<Gtk::MenuItem*>(item); mi && mi->get_label() == "Show map") show = mi;
          }
          // Frees the list alone; the windows in it are not owned by the caller.
          g_list_free(windows);
          return show != nullptr;
        },
        10);
    // Null tells the caller that a step did not happen, here that the entry never appeared; the
    // tests assert on it.
    if (!show) return nullptr;
    sktest::ClickWidget(*show);
    if (!sktest::WaitFor([] { return GetGPSMapBrowserWindow() && GetGPSMapBrowserWindow()->get_visible(); }, 20))
      return nullptr;
    GPSMapView* map = GetGPSMapBrowserMap();
    return map && sktest::WaitFor([&] { return map->PageLoaded(); }, 30) ? map : nullptr;
  }
  static int TilesShown(GPSMapView* map) {
    // An answer that does not come counts as 0 tiles, so the result can be polled while the page
    // is still starting.
    return std::atoi(map->AskString("String(skTilesShown())").value_or("0").c_str());
  }
  void CloseMap() {
    Gtk::Window* browser = GetGPSMapBrowserWindow();
    // Escape is sent as a real key, so the map window needs the focus first.
    sktest::Xdotool({"windowfocus", "--sync", sktest::XidOf(*browser)});
    sktest::Xdotool({"key", "Escape"});
    EXPECT_TRUE(sktest::WaitFor([] { return !GetGPSMapBrowserWindow() || !GetGPSMapBrowserWindow()->get_visible(); }, 10));
  }
};

TEST_F(GPSMapTilesWalkTest, ShowMapDrawsTheServersTilesAndOpensFromTheCacheNextTime) {
  // One plain colour for each tile: full red and blue without green, which is the 255, 0, 255
  // searched for on screen.
  sktest::StubTileServer tiles(SolidTile(1, 0, 1));
  // Stored before the map opens, since the page takes its tiles from this address.
  CPreferences::GetPreferences()->SetString("GPSMapTileServer", tiles.Template());
  OPEN_OR_SKIP(sheet, {"jpeg/gps/Nikon_Coolpix_P6000_DSCN0010.jpg"});
  GPSMapView* map = ShowMapFromTheContextMenu(sheet);
  ASSERT_NE(map, nullptr) << "the map browser did not open from the context menu";
  // The page's own count comes first; the pixel check below then shows that the tiles were really
  // drawn.
  EXPECT_TRUE(sktest::WaitFor([&] { return TilesShown(map) > 0; }, 30)) << map->TileProblem();
  Gtk::Widget* view = map->Widget();
  ASSERT_NE(view, nullptr);
  // Less than the whole view is asked for, as the marker, the controls and the attribution cover
  // part of the tiles.
  EXPECT_TRUE(sktest::WaitFor([&] { return ShareOfColour(*view, 255, 0, 255) > 0.3; }, 20))
      << ShareOfColour(*view, 255, 0, 255);
  const std::string attribution =
      map->AskString("document.querySelector('.leaflet-control-attribution').textContent").value_or("");
  EXPECT_NE(attribution.find("\u00a9 OpenStreetMap contributors"), std::string::npos) << attribution;
  EXPECT_EQ(map->TileProblem(), "");
  const std::vector<std::string> asked = tiles.Paths();
  ASSERT_FALSE(asked.empty());
  // Each request the server received must carry the program's own user agent string.
  for (const std::string& agent : tiles.Agents()) EXPECT_EQ(agent, GPSTileUserAgent());
  size_t kept = 0;
  // Adds 1 for each file with the extension .tile, so other files in the folder do not count.
  for (const auto& f : std::filesystem::directory_iterator(GPSTileCacheFolder())) kept += f.path().extension() == ".tile";
  EXPECT_GE(kept, 1u);
  CloseMap();

  // Opened again: every tile comes from the cache folder, none from the server.
  const unsigned fromCache = GPSTileService::Shared().CacheAnswerCount();
  // The number of requests so far. Since the second opening shows the same place, the number must
  // be exactly the same afterwards.
  const size_t askedBefore = tiles.Paths().size();
  map = ShowMapFromTheContextMenu(sheet);
  ASSERT_NE(map, nullptr);
  EXPECT_TRUE(sktest::WaitFor([&] { return TilesShown(map) > 0; }, 30));
  EXPECT_TRUE(sktest::WaitFor([&] { return ShareOfColour(*map->Widget(), 255, 0, 255) > 0.3; }, 20));
  // The counter runs on for the whole process, so it is compared with its value before the second
  // opening and not with 0.
  EXPECT_GT(GPSTileService::Shared().CacheAnswerCount(), fromCache);
  EXPECT_EQ(tiles.Paths().size(), askedBefore);
  CloseMap();
}

// A failed tile server must not leave the user with an empty window: the page has to say what went
// wrong and still show the positions.
TEST_F(GPSMapTilesWalkTest, AnUnreachableTileServerLeavesAPlainMapWithWords) {
  // Nothing listens there.
  CPreferences::GetPreferences()->SetString("GPSMapTileServer", "http://127.0.0.1:9/{z}/{x}/{y}.png");
  OPEN_OR_SKIP(sheet, {"jpeg/gps/Nikon_Coolpix_P6000_DSCN0010.jpg"});
  GPSMapView* map = ShowMapFromTheContextMenu(sheet);
  ASSERT_NE(map, nullptr);
  // Gives the message's text if the element exists and is displayed, and an empty string
  // otherwise. The computed style is checked because the element may be in the page while hidden.
  const std::string shown = "document.getElementById('sk-tile-problem') && "
                            "getComputedStyle(document.getElementById('sk-tile-problem')).display != 'none' ? "
                            "document.getElementById('sk-tile-problem').textContent : ''";
  std::string words;
  EXPECT_TRUE(sktest::WaitFor(
      [&] {
        // Keeps the last answer, so the checks below work on the text that ended the wait.
        words = map->AskString(shown).value_or("");
        return !words.empty();
      },
      30));
  // The message names the host and port that failed; the open bracket is followed by a reason that
  // is not compared.
  EXPECT_NE(words.find("Map tiles could not be loaded from 127.0.0.1:9 ("), std::string::npos) << words;
  EXPECT_NE(words.find("The map shows the positions on a plain background."), std::string::npos) << words;
  // The message alone could appear beside a partly loaded map; this makes sure that no tile was
  // shown.
  EXPECT_EQ(TilesShown(map), 0);
  // The plain background fills the map (#dfe6ea), the photo's marker on it.
  EXPECT_TRUE(sktest::WaitFor([&] { return ShareOfColour(*map->Widget(), 0xdf, 0xe6, 0xea) > 0.5; }, 10))
      << ShareOfColour(*map->Widget(), 0xdf, 0xe6, 0xea);
  CloseMap();
}
}  // namespace
