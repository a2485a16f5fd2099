// The browser toolbar's "Upload..." button, clicked with the real pointer over two
// selected photos, opens the dialog File > Upload… opens; Cancel sends nothing.
#define SK_TEST_ASAN_OPTIONS ":fast_unwind_on_malloc=1"
// Each suppression pattern needs a line of its own, so every entry ends in \n, the last one too.
// Only headers included below these macros can see them.
#define SK_TEST_LSAN_SUPPRESSIONS \
  "leak:g_quark_from_static_string\nleak:g_quark_from_string\nleak:g_intern_static_string\nleak:libcrypto.so.3\n"
#include <gtest/gtest.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include <string>
#include <vector>

#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Upload/FTPQueue.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/GuiWalkSupport.h"
#include "tests/support/ShellBrowserFixture.h"
#include "tests/support/TemplateUploadTestSupport.h"

namespace {

// What the dialog shows: its title, then every label and chosen pop-up entry.
std::string Shown(Gtk::Window& dialog) {
  // The title always takes the first line, which lets the test cut it off again at the first
  // newline.
  std::string shown = dialog.get_title() + "\n";
  std::vector<Gtk::Label*> labels;
  sktest::CollectWidgets(&dialog, labels);
  // Only mapped labels count, so text on a hidden part of the dialog stays out. Pop-ups are added
  // whether mapped or not, and one with no choice still shows as "[]".
  for (Gtk::Label* label : labels)
    if (label->get_mapped()) shown += label->get_text() + "\n";
  std::vector<Gtk::ComboBoxText*> popups;
  sktest::CollectWidgets(&dialog, popups);
  for (Gtk::ComboBoxText* popup : popups) shown += "[" + popup->get_active_text() + "]\n";
  return shown;
}

class UploadButtonWalkTest : public sktest::ShellBrowserFixture {
 protected:
  void SetUp() override {
    ShellBrowserFixture::SetUp();
    // An empty string means the start worked. Any other text fails the assertion and gtest skips
    // the test body, but TearDown still runs.
    ASSERT_EQ(sktest::StartTemplateUploads(), "");
  }
  void TearDown() override {
    sktest::StopTemplateUploads();
    ShellBrowserFixture::TearDown();
    CCachedImageSetServices(nullptr);
  }
};

TEST_F(UploadButtonWalkTest, TheToolbarButtonOpensTheDialogOfFileUpload) {
  SK_SKIP_WITHOUT_PROGRAM("xdotool");
  std::string folder;
  CSKDoc* doc = nullptr;
  ContactSheetWindow* window = nullptr;
  CContactSheetView* sheet =
      OpenPhotoCopies({"Canon_PowerShot_A85.jpg", "Casio_EX-Z3.jpg"}, "uploadbutton", folder, doc, window);
  if (!sheet) SK_MISSING("camera test file " << sktest::LastMissingTestData());
  Gtk::ToolButton* button = window->uploadItem();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->get_label(), "Upload...");
  ASSERT_TRUE(sktest::WaitFor([&] { return button->get_mapped() && button->get_sensitive(); }, 10));

  std::string fromMenu, fromButton;
  // The handler is set before the menu is chosen, and it has to press Cancel itself, or the modal
  // dialog would stay open.
  sktest::WhenModal([&](Gtk::Window& dialog) {
    fromMenu = Shown(dialog);
    sktest::ClickButton(dialog, "Cancel");
  });
  ChooseMenuItem(window, "File", "Upload…");
  ASSERT_TRUE(sktest::WaitFor([] { return SKModal::Depth() == 0; }, 10));

  sktest::WhenModal([&](Gtk::Window& dialog) {
    fromButton = Shown(dialog);
    sktest::ClickButton(dialog, "Cancel");
  });
  sktest::ClickWidget(*button);
  // Depth is also 0 before the dialog appears, so depth alone proves nothing. The text is never
  // empty once the handler has run, because Shown adds at least a newline.
  ASSERT_TRUE(sktest::WaitFor([&] { return !fromButton.empty() && SKModal::Depth() == 0; }, 60))
      << "the button opened no dialog";
  EXPECT_EQ(fromButton.substr(0, fromButton.find('\n')), "Upload Photos");
  EXPECT_EQ(fromButton, fromMenu);
  EXPECT_FALSE(FileTransferQueue::AnyTransfersPending());
}

}  // namespace
