// Tool-tip wrapping, the text-view line helpers and the help dialog, which shows
// its text read-only and reopens where it was closed.
#include <gtest/gtest.h>
#include <gtkmm/textview.h>

#include <string>

#include "GtkTestSupport.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/HelpDialog.h"
#include "Source_GTK/Framework/HelpDialogWrapping.h"

namespace {

struct HelpTest : sktest::GtkReady, ::testing::Test {};

constexpr char kLong[] =
    "Code Replacement is a feature that can make it much faster to enter information with fewer errors, "
    "typing a short code between delimiters in place of a long text.";

// Measures a line in the layout that the wrapping code itself shares, so both use the same font.
// Width -1 turns Pango's own wrapping off; otherwise a long line would be measured folded. The
// text is emptied afterwards because the layout outlives this call.
int PixelWidth(const std::string& line) {
  Glib::RefPtr<Pango::Layout> layout = SharedLayoutForWrappingForToolTips();
  layout->set_width(-1);
  layout->set_text(line);
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  layout->set_text("");
  return w;
}

std::string WithoutBreaks(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\n') out += c;
  return out;
}

// Counts breaks plus one, so "a\nb" gives 2 and a trailing break counts as one more, empty line.
// Empty text has no line at all.
size_t LineCount(const std::string& text) {
  if (text.empty()) return 0;
  size_t n = 1;
  for (char c : text) n += c == '\n';
  return n;
}

}  // namespace

TEST_F(HelpTest, WrappingKeepsNarrowTextWholeAndBreaksWideText) {
  struct Case {
    const char* text;
    unsigned width;
  };
  // Empty text must come back empty even at a width of 10, too narrow for most words.
  for (const Case& c : {Case{"Short tip", 300}, Case{"", 300}, Case{"", 10}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringWrappedForToolTipToPixelWidth(c.text, c.width), c.text);
  }
  EXPECT_EQ(StringWrappedForToolTipToLineCount("Short tip", 1), "Short tip");
  EXPECT_EQ(StringWrappedForToolTipToLineCount("", 3), "");

  const std::string wrapped = StringWrappedForToolTipToPixelWidth(kLong, 150);
  EXPECT_GT(LineCount(wrapped), 2u) << wrapped;
  // Breaks only: every character stays, in order, and no line passes the width.
  EXPECT_EQ(WithoutBreaks(wrapped), kLong);
  // Walks the lines between breaks. The last line has no break, so its end is set to the text's
  // size; start then becomes size + 1 and the loop ends.
  size_t start = 0;
  while (start <= wrapped.size()) {
    size_t end = wrapped.find('\n', start);
    if (end == std::string::npos) end = wrapped.size();
    // Breaks are added without removing the space before them, so a line can end in a space that
    // hangs past the width. It is not visible and is left out of the measure.
    std::string line = wrapped.substr(start, end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    EXPECT_LE(PixelWidth(line), 150) << line;
    start = end + 1;
  }

  const std::string three = StringWrappedForToolTipToLineCount(kLong, 3);
  EXPECT_EQ(LineCount(three), 3u) << three;
  EXPECT_EQ(WithoutBreaks(three), kLong);
  // A wide ratio gives fewer, longer lines than a narrow one.
  EXPECT_LT(LineCount(StringWrappedForToolTipToWidthToHeightRatio(kLong, 20.0f)),
            LineCount(StringWrappedForToolTipToWidthToHeightRatio(kLong, 1.0f)));
}

TEST_F(HelpTest, LineHelpers) {
  EXPECT_EQ(StringStrippedOfLineEndings("a\r\nb\n"), "ab");
  Gtk::TextView empty;
  EXPECT_EQ(NumberOfLines(empty), 0u);
  EXPECT_TRUE(Lines(empty).empty());
  SetLineSpacingTo(empty, 3);  // nothing to space

  // The line count here is that of the wrapped display lines, which exist only once the view has a
  // width. The window is therefore shown and its events run before anything is counted.
  Gtk::Window window;
  Gtk::TextView view;
  view.set_wrap_mode(Gtk::WRAP_WORD);
  view.get_buffer()->set_text(std::string(kLong) + "\nsecond paragraph");
  window.add(view);
  window.set_default_size(160, 400);
  window.show_all();
  sktest::PumpEvents(200);
  const unsigned n = NumberOfLines(view);
  EXPECT_GT(n, 3u);
  const std::vector<std::string> lines = Lines(view);
  ASSERT_EQ(lines.size(), n);
  EXPECT_EQ(lines.back(), "second paragraph");
  std::string joined;
  // Joins the lines of the first paragraph, leaving out the last, which is the second paragraph.
  // The result equals the source text with nothing put between the pieces, so Lines() keeps the
  // space at the end of a wrapped line.
  for (size_t i = 0; i + 1 < lines.size(); ++i) joined += lines[i];
  EXPECT_EQ(joined, kLong);
  SetLineSpacingTo(view, 4);
  EXPECT_TRUE(view.get_buffer()->get_tag_table()->lookup("sk-line-spacing"));
}

TEST_F(HelpTest, HelpDialogShowsTheTextAndReopensWhereItWasClosed) {
  std::string shown;
  // Starts as true, so a dialog in which no text view is found fails the check below.
  bool editable = true;
  // The handler is set before ShowHelpDialog, which comes back only after the dialog is closed;
  // everything done to the open window has to happen in here.
  sktest::WhenModal([&](Gtk::Window& window) {
    EXPECT_EQ(window.get_title(), "Help");
    std::vector<Gtk::Widget*> stack = {&window};
    while (!stack.empty()) {
      Gtk::Widget* w = stack.back();
      stack.pop_back();
      if (auto* view = dynamic_cast<Gtk::TextView*>(w)) {
        shown = view->get_buffer()->get_text();
        editable = view->get_editable();
      }
      if (auto* container = dynamic_cast<Gtk::Container*>(w))
        for (Gtk::Widget* child : container->get_children()) stack.push_back(child);
    }
    // The move needs time to reach the window manager and come back as the window's position
    // before OK closes the dialog and the position is stored.
    window.move(310, 240);
    sktest::PumpEvents(200);
    sktest::ClickButton(window, "OK");
  });
  ShowHelpDialog("About Code Replacement\n\nType \\code\\ for its text.");
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("HelpDialog_Position", ""), "310, 240");
  EXPECT_EQ(shown, "About Code Replacement\n\nType \\code\\ for its text.");
  EXPECT_FALSE(editable);

  // The second showing starts from the stored "310, 240". -1 cannot pass for a position that was
  // read.
  int x = -1, y = -1;
  sktest::WhenModal([&](Gtk::Window& window) {
    sktest::PumpEvents(200);
    window.get_position(x, y);
    sktest::ClickButton(window, "OK");
  });
  ShowHelpDialog("Second showing");
  EXPECT_EQ(x, 310);
  EXPECT_EQ(y, 240);
  EXPECT_EQ(SKModal::Depth(), 0);
}
