/*
 * Checks how a window's corner and size are stored as text pairs in the preferences and brought
 * back onto a screen that exists. PositionedDialog is both the window and its own position keeper,
 * and its position name is the prefix of the two keys. The fixture gives each case an empty store
 * and two made-up screens, so the expected numbers do not depend on the display the tests run on.
 * A typical case writes a pair, calls a restore and reads the native window.
 */
#include "Source_GTK/Framework/CWindowPosition.h"

#include <gtest/gtest.h>

#include "GtkTestSupport.h"
#include "Settings/CPreferences.h"
#include "Settings/VTKeyValueDB.h"
#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKScreens.h"

namespace {

class FakeScreens : public SKScreenProvider {
 public:
  explicit FakeScreens(std::vector<SKScreen> s) : screens(std::move(s)) {}
  std::vector<SKScreen> Screens() const override { return screens; }
  // The first screen is the main one, and -1 stands for no screens.
  int MainScreenIndex() const override { return screens.empty() ? -1 : 0; }
  std::vector<SKScreen> screens;
};

// A 1600x1200 main screen with a 27-point panel on top, and a 1280x1024 screen to its right.
const std::vector<SKScreen> kTwoScreens = {
    {{0, 0, 1600, 1200}, {0, 27, 1600, 1173}},
    {{1600, 0, 1280, 1024}, {1600, 0, 1280, 1024}},
};

// With `create` false there is no native window, and then Corner() and Size(), which go through
// OwnedWindow(), must not be called.
class PositionedDialog : public CWnd, public CWindowPositionSize {
 public:
  explicit PositionedDialog(bool create = true) {
    // Both edges belong to the window: 120 to 519 is 400 wide and 80 to 379 is 300 high.
    if (create) CreateEx(0, nullptr, "Positioned", 0, RECT{120, 80, 519, 379}, nullptr, 0);
  }
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override { return m_name; }
  void Corner(int& x, int& y) { OwnedWindow()->get_position(x, y); }
  void Size(int& w, int& h) { OwnedWindow()->get_size(w, h); }

 private:
  std::string m_name = "TestDialog";
};

class WindowPositionTest : public sktest::GtkReady, public testing::Test {
 protected:
  // The cases share the process's preferences: each starts on an empty store of its own.
  void SetUp() override {
    Prefs().AttachStore(VTKeyValueDB::Open(sktest::MakeTempDir("prefs") + "/prefs.db"));
    // Ends the case here if the store could not be opened, before anything reads or writes through
    // it.
    ASSERT_TRUE(Prefs().GetStore());
    SKSetScreenProvider(std::make_shared<FakeScreens>(kTwoScreens));
  }
  void TearDown() override { SKSetScreenProvider(nullptr); }
  CPreferences& Prefs() { return *CPreferences::GetPreferences(); }
  std::string Stored(const std::string& key) { return Prefs().GetString(key, "<none>"); }
};

TEST_F(WindowPositionTest, SaveWritesTheCornerAndSize) {
  PositionedDialog dialog;
  dialog.SaveWindowPosition();
  EXPECT_EQ(Stored("TestDialog_Position"), "120, 80");
  // Position and size are saved by separate calls; the first writes nothing under the size key.
  EXPECT_EQ(Stored("TestDialog_Size"), "<none>");
  dialog.SaveWindowSize();
  EXPECT_EQ(Stored("TestDialog_Size"), "400, 300");
}

TEST_F(WindowPositionTest, OnlyMinusOneMeansUnset) {
  // A -1 in either half leaves the window at 120, 80, while -5 is an ordinary coordinate. The
  // blank after the comma is optional, as "700,200" shows, and 1700 lies on the second screen, so
  // it is not pulled back.
  struct Case {
    const char* stored;  // null: no key
    int x, y;
  } cases[] = {
      {nullptr, 120, 80},  {"-1, -1", 120, 80}, {"40, -1", 120, 80}, {"-1, 40", 120, 80},
      {"junk", 120, 80},   {"-5, 300", -5, 300}, {"700,200", 700, 200}, {"1700, 60", 1700, 60},
  };
  // The store is kept from one round to the next, so the case without a key has to be the first:
  // later it would find the pair written before it.
  for (const Case& c : cases) {
    PositionedDialog dialog;
    if (c.stored) Prefs().SetString("TestDialog_Position", c.stored);
    dialog.RestoreWindowPosition();
    int x, y;
    dialog.Corner(x, y);
    EXPECT_EQ(x, c.x) << (c.stored ? c.stored : "none");
    EXPECT_EQ(y, c.y) << (c.stored ? c.stored : "none");
  }
}

TEST_F(WindowPositionTest, APositionOnAScreenThatIsGoneComesBackOntoTheMainScreen) {
  PositionedDialog dialog;
  Prefs().SetString("TestDialog_Position", "5000, 5000");
  dialog.RestoreWindowPosition();
  int x, y;
  dialog.Corner(x, y);
  // The window is pushed into the bottom right corner of the main screen: 1600 - 400 = 1200 across
  // and 1200 - 300 = 900 down.
  EXPECT_EQ(x, 1200);
  EXPECT_EQ(y, 900);
  // Above the work area: the title bar is brought below the panel.
  Prefs().SetString("TestDialog_Position", "100, 0");
  dialog.RestoreWindowPosition();
  dialog.Corner(x, y);
  EXPECT_EQ(x, 100);
  // The work area starts at 27, below the panel, so a stored 0 becomes 27 while the horizontal 100
  // is kept.
  EXPECT_EQ(y, 27);
}

TEST_F(WindowPositionTest, SizeRestoreKeepsTheTopLeftCorner) {
  PositionedDialog dialog;
  Prefs().SetString("TestDialog_Position", "200, 100");
  dialog.RestoreWindowSize();  // no size saved: the current size stays
  int w, h, x, y;
  dialog.Size(w, h);
  dialog.Corner(x, y);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
  // RestoreWindowSize() applies the saved position too, even when there is no saved size: the
  // corner moves from 120, 80 to 200, 100.
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);

  Prefs().SetString("TestDialog_Size", "500, 700");
  dialog.RestoreWindowSize();
  dialog.Size(w, h);
  dialog.Corner(x, y);
  EXPECT_EQ(w, 500);
  EXPECT_EQ(h, 700);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 100);

  Prefs().SetString("TestDialog_Size", "650, junk");  // the half that does not parse keeps its value
  dialog.RestoreWindowSize();
  dialog.Size(w, h);
  EXPECT_EQ(w, 650);
  // The height is still the 700 of the restore before, not the 300 the window was created with.
  EXPECT_EQ(h, 700);
}

TEST_F(WindowPositionTest, AWindowNotCreatedIsLeftAlone) {
  PositionedDialog dialog(false);
  // Without a native window there is nothing to measure, so no key may appear; the restore has to
  // cope with the same lack.
  dialog.SaveWindowSize();
  dialog.RestoreWindowSize();
  EXPECT_EQ(Stored("TestDialog_Position"), "<none>");
  EXPECT_EQ(Stored("TestDialog_Size"), "<none>");
}

TEST_F(WindowPositionTest, PairTextFormats) {
  EXPECT_EQ(FormatWindowPair(10, 500), "10, 500");
  EXPECT_EQ(FormatWindowPair(-5, -1), "-5, -1");
  int a = 7, b = 8;
  // `a` and `b` are both input and output: a half that cannot be read keeps the caller's value, so
  // callers fill in their defaults first.
  ParseWindowPair("", a, b);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 8);
  ParseWindowPair("3, x", a, b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 8);
}

TEST_F(WindowPositionTest, ConversionCopiesTheKeysVerbatim) {
  // The object belongs to the test and is given back through DeletePreferences at the end.
  CPreferences* old = CPreferences::CreateFromXMLString(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SKPreferencesRoot>"
      "<RenamePhotos_Position>12, 34</RenamePhotos_Position><RenamePhotos_Size>not a size</RenamePhotos_Size>"
      "<Other>x</Other></SKPreferencesRoot>");
  ASSERT_NE(old, nullptr);
  ConvertWindowPositionPreferences(old, &Prefs());
  EXPECT_EQ(Stored("RenamePhotos_Position"), "12, 34");
  // Positions and sizes are converted by separate calls, so after the first one the size key is
  // still absent.
  EXPECT_EQ(Stored("RenamePhotos_Size"), "<none>");
  ConvertWindowSizePreferences(old, &Prefs());
  // The value is copied without being parsed, so even a text that is no size arrives unchanged.
  // Parsing is left to the restore.
  EXPECT_EQ(Stored("RenamePhotos_Size"), "not a size");
  EXPECT_EQ(Stored("Other"), "<none>");
  CPreferences::DeletePreferences(old);
}

}  // namespace
