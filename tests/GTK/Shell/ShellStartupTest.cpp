// The start-up pieces of the shell: the camera-card launch from the card handler's
// desktop entry, the cache-folder check, the page set-up held as GtkPageSetup
// key-file bytes, and the X11 display-profile source with its change notices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <lcms2.h>

#include <string>
#include <vector>

#include "Document/CSKDoc.h"
#include "Foundation/AppFolders.h"
#include "KIV/CColorManagement.h"
#include "KIV/KIVICCProfiles.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesGeneral.h"
#include "Settings/PreferencesNative.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/SharedPageSetup.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Source_GTK/Shell/X11DisplayProfiles.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

// Xlib's macros clash with gtkmm's names: its headers come after every gtkmm one.
#include <gdk/gdkx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

struct QuietBrowser : ShellBrowserSeam {
  void MakeWindowControllers(CSKDoc*) override {}
  void ShowDocumentWindows(CSKDoc*) override {}
};

struct CardServices : ShellServices {
  bool burning = false;
  std::vector<std::string> ingests;
  bool IsDiscBurning() override { return burning; }
  void RunIngestWithSelectedPath(const std::string& path) override { ingests.push_back(path); }
};

class ShellStartupTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override {
    controller.mountedVolumeRoots = [] { return std::vector<std::string>(); };
  }
  // A card: a folder with DCIM/100CAMERA and DCIM/MISC.
  std::string Card() {
    const std::string card = sktest::MakeTempDir("card");
    EXPECT_EQ(system(("mkdir -p '" + card + "/DCIM/100CAMERA' '" + card + "/DCIM/MISC'").c_str()), 0);
    return card;
  }
  std::vector<std::string> DocumentPaths() {
    std::vector<std::string> paths;
    for (CSKDoc* doc : controller.Documents()) paths.push_back(doc->PrimaryDocumentPath());
    return paths;
  }
  QuietBrowser browser;
  CardServices services;
  CSKDocumentController controller{&browser, &services};
};

std::vector<uint8_t> ProfileBytes(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

std::string Description(cmsHPROFILE profile) {
  char text[256] = {};
  cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text);
  return text;
}

}  // namespace

TEST_F(ShellStartupTest, TheCardHandlerLaunchIngestsOrOpensTheCardAndSuppressesTheLaunchAction) {
  struct Case {
    int operation;
    bool fromHandler;
    bool burning;
    int actionAfter;
    size_t ingests;
    size_t documents;
  };
  const Case cases[] = {
      {1, true, false, 0, 1, 0},   // ingest the card
      {2, true, false, 0, 0, 1},   // open its DCIM folders, not MISC
      {7, true, false, 0, 0, 0},   // another value: nothing, and no launch action either
      {0, true, false, 3, 0, 0},   // cards ignored
      {1, false, false, 3, 0, 0},  // not launched for a card
      {1, true, true, 3, 0, 0},    // a disc is burning
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "operation " << c.operation << " handler " << c.fromHandler);
    CSKDocumentController fresh{&browser, &services};
    fresh.mountedVolumeRoots = [] { return std::vector<std::string>(); };
    services.ingests.clear();
    services.burning = c.burning;
    GetGeneralSettings().mountCameraDisksOperation = c.operation;
    const std::string card = Card();
    if (c.fromHandler) fresh.SetCameraCardLaunch({"", card + "/"});
    int action = 3;
    fresh.DoImageCaptureLaunch(action);
    EXPECT_EQ(action, c.actionAfter);
    EXPECT_EQ(services.ingests.size(), c.ingests);
    if (c.ingests) {
      EXPECT_EQ(services.ingests[0], card);
    }
    ASSERT_EQ(fresh.Documents().size(), c.documents);
    if (c.documents) {
      EXPECT_EQ(fresh.Documents()[0]->PrimaryDocumentPath().rfind(card + "/DCIM/100CAMERA", 0), 0u);
    }
  }
  // A card folder without DCIM is no card: the launch action stays.
  CSKDocumentController plain{&browser, &services};
  plain.mountedVolumeRoots = [] { return std::vector<std::string>(); };
  GetGeneralSettings().mountCameraDisksOperation = 1;
  plain.SetCameraCardLaunch({sktest::MakeTempDir("nodcim")});
  int action = 3;
  plain.DoImageCaptureLaunch(action);
  EXPECT_EQ(action, 3);
}

TEST_F(ShellStartupTest, ALaterStartForACardIsAMountedCard) {
  GetGeneralSettings().mountCameraDisksOperation = 1;
  const std::string card = Card();
  controller.HandleLaterStart({card}, true);
  ASSERT_EQ(services.ingests.size(), 1u);
  EXPECT_EQ(services.ingests[0], card);
  // A later start with folders opens them at the next turn.
  const std::string folder = sktest::MakeTempDir("later");
  controller.HandleLaterStart({folder}, false);
  sktest::PumpEvents(50);
  EXPECT_EQ(DocumentPaths().size(), 1u);
}

TEST(ShellStartupRules, TheCacheFolderRuleIsComponentWise) {
  struct Case {
    const char* current;
    bool outside;
  };
  const Case cases[] = {{"/home/u/.cache/Skarda", false},        {"/home/u/.cache/Skarda/", false},
                        {"/home/u/.cache/Skarda/deeper/x", false}, {"/home/u/.cache/SkardaOld", true},
                        {"/media/big/cache", true},                {"", true}};
  for (const Case& c : cases)
    EXPECT_EQ(CSKDocumentController::CacheFolderOutsideDefault(c.current, "/home/u/.cache/Skarda/"), c.outside)
        << c.current;
}

TEST_F(ShellStartupTest, TheCacheFolderCheckAsksOnceAndYesTakesTheDefault) {
  const std::string elsewhere = sktest::MakeTempDir("elsewhere");
  for (const char* answer : {"No", "Yes"}) {
    SCOPED_TRACE(answer);
    SKLibUtils::SetDiskCachePath(elsewhere);
    GetNativeGeneralSettings().cachePathWarned = false;
    bool asked = false;
    sktest::WhenModal([&](Gtk::Window& w) {
      asked = true;
      sktest::ClickButton(w, answer);
    });
    const bool goOn = controller.CheckCacheFolder();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(GetNativeGeneralSettings().cachePathWarned);
    // Either answer goes on with the start-up; Yes over the default folder, which
    // is then also the folder the quit compares with (no "cache folder changed").
    EXPECT_TRUE(goOn);
    EXPECT_EQ(SKLibUtils::GetDiskCachePath(), std::string(answer) == "No" ? elsewhere : GetDiskCacheFolder());
    if (std::string(answer) == "Yes") EXPECT_EQ(controller.StartupCachePath(), GetDiskCacheFolder());
  }
  // Warned once: no question again.
  SKLibUtils::SetDiskCachePath(elsewhere);
  EXPECT_TRUE(controller.CheckCacheFolder());
  // The default folder or one inside it asks nothing.
  GetNativeGeneralSettings().cachePathWarned = false;
  SKLibUtils::SetDiskCachePath(GetDiskCacheFolder() + "inside");
  EXPECT_TRUE(controller.CheckCacheFolder());
  EXPECT_FALSE(GetNativeGeneralSettings().cachePathWarned);
  SKLibUtils::SetDiskCachePath(GetDiskCacheFolder());
}

TEST_F(ShellStartupTest, ThePageSetUpLivesInThePreferencesAsKeyFileText) {
  CPreferences* prefs = CPreferences::GetPreferences();
  ASSERT_NE(prefs, nullptr);
  prefs->DeleteValue(kPageSetupInfoKey);
  ReleaseSharedPageSetup();
  EXPECT_FALSE(LoadSharedPageSetup());
  // Stored: landscape A5 with a wide top margin; loaded back as the shared set-up.
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* a5 = gtk_paper_size_new(GTK_PAPER_NAME_A5);
  gtk_page_setup_set_paper_size(setup, a5);
  gtk_paper_size_free(a5);
  gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_LANDSCAPE);
  gtk_page_setup_set_top_margin(setup, 31.5, GTK_UNIT_MM);
  ASSERT_TRUE(StoreSharedPageSetup(setup));
  g_object_unref(setup);
  ReleaseSharedPageSetup();
  size_t length = 0;
  ASSERT_TRUE(prefs->GetBinaryData(kPageSetupInfoKey, nullptr, length));
  std::string text(length, '\0');
  ASSERT_TRUE(prefs->GetBinaryData(kPageSetupInfoKey, text.data(), length));
  EXPECT_NE(text.find("[Page Setup]"), std::string::npos) << text;
  ASSERT_TRUE(LoadSharedPageSetup());
  GtkPageSetup* shared = SharedPageSetup();
  EXPECT_EQ(gtk_page_setup_get_orientation(shared), GTK_PAGE_ORIENTATION_LANDSCAPE);
  EXPECT_STREQ(gtk_paper_size_get_name(gtk_page_setup_get_paper_size(shared)), GTK_PAPER_NAME_A5);
  EXPECT_NEAR(gtk_page_setup_get_top_margin(shared, GTK_UNIT_MM), 31.5, 0.01);
  // A damaged value leaves the default set-up and is not an error to the user.
  for (const std::string& bad : {std::string("not a key file \x01\x02"), std::string("[Other]\nA=1\n")}) {
    ReleaseSharedPageSetup();
    ASSERT_TRUE(prefs->SetBinaryData(kPageSetupInfoKey, bad.data(), bad.size()));
    EXPECT_FALSE(LoadSharedPageSetup()) << bad;
    EXPECT_EQ(gtk_page_setup_get_orientation(SharedPageSetup()), GTK_PAGE_ORIENTATION_PORTRAIT);
  }
  prefs->DeleteValue(kPageSetupInfoKey);
  ReleaseSharedPageSetup();
}

// The test's own property name: the shared test display's _ICC_PROFILE stays as it is.
TEST_F(ShellStartupTest, TheDisplayProfileComesFromTheRootPropertyAndFollowsItsChanges) {
  GdkDisplay* display = gdk_display_get_default();
  ASSERT_TRUE(GDK_IS_X11_DISPLAY(display));
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const std::string base = "_SK_TEST_ICC_PROFILE_" + std::to_string(getpid());
  X11DisplayProfiles source(base);
  source.Start();
  KIVSetDisplayProfileSource(&source);
  CColorManagement::DisplayProfilesChanged();
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(source.GetDisplayProfile(source.GetMainDisplayID(), bytes));
  EXPECT_FALSE(MainDisplayHasProfile());
  // Without a profile the main display is sRGB.
  cmsHPROFILE main = CColorManagement::GetColorManagement()->GetProfileForMainDisplay();
  ASSERT_NE(main, nullptr);
  const std::string srgb = Description(main);
  cmsCloseProfile(main);

  // A colour daemon sets the property: read again, and the colour management follows.
  cmsCIExyY white = {0.3127, 0.3290, 1.0};
  cmsCIExyYTRIPLE primaries = {{0.68, 0.32, 1.0}, {0.265, 0.69, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE wide = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  cmsMLU* name = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(name, "en", "US", "Skarda test wide gamut");
  cmsWriteTag(wide, cmsSigProfileDescriptionTag, name);
  cmsMLUfree(name);
  const std::vector<uint8_t> profile = ProfileBytes(wide);
  const Atom atom = XInternAtom(x, source.AtomName(int(source.GetMainDisplayID())).c_str(), False);
  const int readsBefore = source.Reads();
  XChangeProperty(x, DefaultRootWindow(x), atom, XA_CARDINAL, 8, PropModeReplace, profile.data(), int(profile.size()));
  XFlush(x);
  for (int i = 0; i < 100 && source.Reads() == readsBefore; ++i) sktest::PumpEvents(20);
  ASSERT_GT(source.Reads(), readsBefore) << "the change was not noticed";
  ASSERT_TRUE(source.GetDisplayProfile(source.GetMainDisplayID(), bytes));
  EXPECT_EQ(bytes, profile);
  EXPECT_TRUE(MainDisplayHasProfile());
  main = CColorManagement::GetColorManagement()->GetProfileForMainDisplay();
  EXPECT_EQ(Description(main), "Skarda test wide gamut");
  cmsCloseProfile(main);
  int64_t id = -1;
  EXPECT_TRUE(source.GetDisplayIDAtPoint(1, 1, &id));
  EXPECT_FALSE(source.GetDisplayIDAtPoint(-100000, -100000, &id));

  // The property goes away: sRGB again.
  const int readsSet = source.Reads();
  XDeleteProperty(x, DefaultRootWindow(x), atom);
  XFlush(x);
  for (int i = 0; i < 100 && source.Reads() == readsSet; ++i) sktest::PumpEvents(20);
  EXPECT_FALSE(source.GetDisplayProfile(source.GetMainDisplayID(), bytes));
  main = CColorManagement::GetColorManagement()->GetProfileForMainDisplay();
  EXPECT_EQ(Description(main), srgb);
  cmsCloseProfile(main);
  KIVSetDisplayProfileSource(nullptr);
  CColorManagement::Shutdown();
}
