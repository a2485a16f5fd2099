/*
 * Creates edit fields, combo and list boxes in a host window, types into them or calls the text
 * handlers directly, and checks text, selection and reports. Positions count UTF-16 units while
 * GTK counts characters and the strings are UTF-8 bytes, so several rows put an emoji first to
 * bring out mistakes in conversion. Codes between delimiters, completion and related services come
 * from one shared settings object that EditServicesScope replaces for a test. Reports reach an
 * ActionRecorder set as the callback handler.
 */
#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinbutton.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "Foundation/AutocompleteHelper.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CComboBox.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/CListBox.h"
#include "Source_GTK/Framework/SKEditServices.h"
#include "Source_GTK/Framework/SKFrameworkLogSink.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/TextChangedHandler.h"

namespace {

using sktest::ActionRecorder;
using sktest::ControlHost;

constexpr uint32_t kVisible = kControlStyleVisible;
const std::string kCamera = "\xF0\x9F\x93\xB7";  // outside the Basic Multilingual Plane: two UTF-16 units

// Installs a code table and a word list for one test and takes them away after.
struct EditServicesScope {
  // Keeps a copy of the whole service table before changing it. The lambdas hold this, so the
  // scope must outlive the edits that use them.
  EditServicesScope() {
    SKEditServices& s = GetEditServices();
    saved = s;
    s.lookupCode = [this](const std::string& code, std::string& out) {
      auto it = codes.find(code);
      if (it == codes.end()) return false;
      out = it->second;
      return true;
    };
    s.delimiter = [] { return '\\'; };
    s.autocompleteActive = [this] { return autocomplete; };
    // Gives back just the missing rest of the first word that begins with the text: Lond gives on
    // from London, which stands before Lonesome. A word typed in full matches nothing, since the
    // entry must be longer.
    s.globalCompletion = [this](const std::string& word, std::string& out) {
      for (const std::string& entry : words)
        if (entry.size() > word.size() && entry.compare(0, word.size(), word) == 0) {
          out = entry.substr(word.size());
          return true;
        }
      return false;
    };
  }
  // Putting the copy back removes the lambdas that point into this object, and any service a test
  // replaced itself.
  ~EditServicesScope() { GetEditServices() = saved; }
  SKEditServices saved;
  std::map<std::string, std::string> codes = {{"ny", "New York"}, {"abc", "Alpha"}, {"la", "Los Angeles"}};
  std::vector<std::string> words = {"London", "Lonesome"};
  bool autocomplete = true;
};

// Types the UTF-8 text into the window's focus widget, one key per character.
void Type(Gtk::Window& window, const std::string& text) {
  // Steps by whole characters, so the four bytes of the camera become one key press.
  for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p))
    sktest::PressKey(window, gdk_unicode_to_keyval(g_utf8_get_char(p)));
  sktest::PumpEvents();
}

TEST(EditControlsTest, SelectionAndRangeTable) {
  ControlHost host;
  host.Show();
  struct Row {
    std::string prefix;  // put before "abcdef"; positions below count past it
    int32_t setStart, setEnd;
    // An end of -1 selects up to the end of the text: 2, -1 gives 2, 6, and behind the two units
    // of the camera 2, 8.
    int32_t selStart, selEnd;
  } rows[] = {
      {"", 0, -1, 0, 6}, {"", 2, -1, 2, 6}, {"", 1, 3, 1, 3},
      {kCamera, 2, -1, 2, 8}, {kCamera, 3, 5, 3, 5},
  };
  for (const Row& row : rows) {
    CEdit edit;
    edit.CreateEx(0, nullptr, (row.prefix + "abcdef").c_str(), ES_MULTILINE | kVisible, {10, 10, 209, 109},
                  &host.wnd, 5);
    edit.SetSel(row.setStart, row.setEnd);
    int32_t start = -9, end = -9;
    edit.GetSel(start, end);
    EXPECT_EQ(start, row.selStart) << row.prefix << " " << row.setStart << "," << row.setEnd;
    EXPECT_EQ(end, row.selEnd) << row.prefix << " " << row.setStart << "," << row.setEnd;
  }

  // GetTextRange of a rich edit bound to a text view.
  SKTextView view;
  host.fixed.put(view, 0, 150);
  CRichEditCtrl rich;
  rich.Attach(&view);
  // An end of -1 or past the text stops at the end, so 5, 10 gives f. A start at the end or below
  // 0 gives an empty text.
  struct Range {
    std::string prefix;
    int32_t start, end;
    std::string text;
  } ranges[] = {
      {"", 1, 3, "bc"}, {"", 4, -1, "ef"}, {"", 5, 10, "f"}, {"", 6, 7, ""}, {"", -1, 2, ""},
      {kCamera, 2, 4, "ab"}, {kCamera, 0, 3, kCamera + "a"},
  };
  for (const Range& range : ranges) {
    rich.SetWindowText(range.prefix + "abcdef");
    std::string text = "stale";
    rich.GetTextRange(range.start, range.end, text);
    EXPECT_EQ(text, range.text) << range.prefix << " " << range.start << "," << range.end;
  }
  rich.SetWindowText(kCamera + "abcdef");
  // The camera takes units 0 and 1 and a is 2, so 3 to 5 covers bc, which becomes XY.
  rich.SetSel(3, 5);
  rich.ReplaceSel(std::string("XY"));
  std::string after;
  rich.GetWindowText(after);
  EXPECT_EQ(after, kCamera + "aXYdef");

  // A one-line field that is not being edited answers 0, 0.
  CEdit field;
  field.CreateEx(0, nullptr, "abcdef", kVisible, {10, 200, 209, 221}, &host.wnd, 6);
  int32_t start = -1, end = -1;
  field.GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
}

TEST(EditControlsTest, WindowTextIntoABuffer) {
  ControlHost host;
  // The size of 4 counts the closing zero, so three bytes remain for text. In the last row the
  // third byte would be half of a two-byte character, and the copy stops before it.
  struct Row {
    std::string text, copied;
  } rows[] = {{"abcdef", "abc"}, {"ab", "ab"}, {"ab\xC3\xA9", "ab"}};
  for (const Row& row : rows) {
    CEdit edit;
    edit.CreateEx(0, nullptr, row.text.c_str(), kVisible, {0, 0, 99, 21}, &host.wnd, 1);
    char buffer[5] = {'Z', 'Z', 'Z', 'Z', 'Z'};
    edit.GetWindowText(buffer, 4);
    EXPECT_EQ(std::string(buffer), row.copied) << row.text;
    EXPECT_EQ(buffer[4], 'Z') << "nothing past the buffer";
    // The length is in bytes: the last row counts 4 though it shows three characters.
    EXPECT_EQ(edit.GetWindowTextLength(), static_cast<int>(row.text.size()));
  }
}

TEST(EditControlsTest, NumberFormatsReportsAndReturn) {
  ControlHost host;
  host.Show();
  ActionRecorder recorder;
  CEdit number;
  number.CreateEx(kEditExStyleReturnAction, nullptr, "", kVisible, {10, 10, 109, 31}, &host.wnd, 7);
  number.SetWindowActionCallbackHandler(&recorder);
  SetNumberFormat(&number, "signed");
  EXPECT_EQ(GetNumberFormat(number.GetNativeObject().AsWidget()), SKNumberFormat::kSigned);
  Gtk::SpinButton spin(Gtk::Adjustment::create(0, -100, 100));
  number.Delegate()->setSpinBuddy(&spin);
  // Keys go to the focus widget, so this has to come before Type.
  number.GetNativeObject().AsWidget()->grab_focus();
  Type(*host.window, "-1x2");
  std::string text;
  number.GetWindowText(text);
  EXPECT_EQ(text, "-12") << "the letter is refused; the raw typed text comes back";
  // Four keys are typed but the x is refused, so three changes are reported.
  EXPECT_EQ(recorder.reports, (std::vector<std::pair<uint32_t, int>>{{7, 768}, {7, 768}, {7, 768}}));
  EXPECT_EQ(spin.get_value_as_int(), -12) << "the spin button follows the field";
  sktest::PressKey(*host.window, GDK_KEY_Return);
  ASSERT_FALSE(recorder.reports.empty());
  EXPECT_EQ(recorder.reports.back(), (std::pair<uint32_t, int>{7, 769}));

  // Without the extended style Return reports nothing; without a handler nothing at all.
  CEdit plain;
  plain.CreateEx(0, nullptr, "", kVisible, {10, 40, 109, 61}, &host.wnd, 8);
  SetNumberFormat(&plain, "unsigned");
  // An unknown format name leaves the earlier format in place.
  SetNumberFormat(&plain, "octal");
  EXPECT_EQ(GetNumberFormat(plain.GetNativeObject().AsWidget()), SKNumberFormat::kUnsigned);
  plain.GetNativeObject().AsWidget()->grab_focus();
  recorder.reports.clear();
  Type(*host.window, "4");
  sktest::PressKey(*host.window, GDK_KEY_Return);
  EXPECT_TRUE(recorder.reports.empty());
  plain.SetWindowActionCallbackHandler(&recorder);
  // The minus is refused in an unsigned field, so 5 joins the 4 from before and one change is
  // reported.
  Type(*host.window, "-5");
  plain.GetWindowText(text);
  EXPECT_EQ(text, "45");
  EXPECT_EQ(recorder.reports, (std::vector<std::pair<uint32_t, int>>{{8, 768}}));
  recorder.reports.clear();
  plain.SetWindowText("9");
  EXPECT_TRUE(recorder.reports.empty()) << "the program's own text is no change report";
}

TEST(EditControlsTest, MultiLineTabMovesTheFocus) {
  ControlHost host;
  host.Show();
  CEdit first, second;
  first.CreateEx(0, nullptr, "", ES_MULTILINE | kVisible, {10, 10, 209, 69}, &host.wnd, 1);
  second.CreateEx(0, nullptr, "", kVisible, {10, 80, 209, 101}, &host.wnd, 2);
  Gtk::Widget* view = first.GetNativeObject().AsWidget();
  ASSERT_TRUE(dynamic_cast<SKTextView*>(view));
  EXPECT_EQ(first.GetView().AsWidget(), first.ScrollView()) << "a plain scroller is the outer view";
  view->grab_focus();
  // Tab leaves the field without putting a tab character into the text.
  sktest::PressKey(*host.window, GDK_KEY_Tab);
  sktest::PumpEvents();
  std::string text;
  first.GetWindowText(text);
  EXPECT_EQ(text, "");
  EXPECT_FALSE(view->is_focus());
  RECT rect;
  first.GetWindowRect(&rect);
  EXPECT_EQ(rect, (RECT{10, 10, 209, 69}));
}

TEST(EditControlsTest, CodeReplacementTable) {
  EditServicesScope services;
  ControlHost host;
  host.Show();
  struct Row {
    const char* what;
    std::string text;
    bool readOnly;
    // In the third row the delimiter that closes the unknown zz also opens ny, so the result keeps
    // one delimiter and zz: 3 units plus the 8 of New York put the caret at 11.
    std::string result;
    int caret;  // UTF-16 units; -1: not checked
  } rows[] = {
      {"three-letter code, caret after it", "x \\abc\\ y", false, "x Alpha y", 7},
      {"adjacent delimiters skipped", "\\\\ny\\", false, "\\New York", 9},
      {"unknown code skipped", "\\zz\\ny\\", false, "\\zzNew York", 11},
      {"two codes: only the first per change", "\\la\\ \\ny\\", false, "Los Angeles \\ny\\", 11},
      {"a refusal leaves the text as typed", "\\ny\\", true, "\\ny\\", -1},
      {"multibyte text before the code", kCamera + "\xC3\xA9 \\ny\\", false, kCamera + "\xC3\xA9 New York", 12},
  };
  for (const Row& row : rows) {
    CFocusEdit edit;
    edit.Create(0, ES_MULTILINE | kVisible, {10, 10, 309, 109}, &host.wnd, 3);
    auto* view = dynamic_cast<SKTextView*>(edit.GetNativeObject().AsWidget());
    ASSERT_NE(view, nullptr);
    // Set without an undo entry, so the one Undo below takes back the replacement and nothing
    // more.
    view->SetStringValueNoUndo(row.text);
    // A field that can't be edited refuses the change, and the typed code must then stay.
    view->set_editable(!row.readOnly);
    TextChangedHandler::handleTextChanged(*view, &edit, false);
    std::string text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, row.result) << row.what;
    if (row.caret < 0) continue;
    int32_t start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, row.caret) << row.what;
    EXPECT_EQ(end, row.caret) << row.what;
    view->UndoManager().Undo();
    EXPECT_EQ(view->StringValue(), row.text) << row.what << ": the replacement is one undo step";
  }
}

TEST(EditControlsTest, TypingReplacesTheCodeLive) {
  EditServicesScope services;
  ControlHost host;
  host.Show();
  struct Row {
    uint32_t style;
    std::string typed, result;
    // Typing goes on after a replacement, so in the second row the caret ends behind now, at 15.
    // The camera counts two units, which makes 13 with Los Angeles.
    int caret;
  } rows[] = {
      {ES_MULTILINE, "\\ny\\", "New York", 8},
      {ES_MULTILINE, "in \\ny\\ now", "in New York now", 15},
      {0, "\\ny\\", "New York", 8},
      {0, kCamera + "\\la\\", kCamera + "Los Angeles", 13},
      {ES_PASSWORD, "\\ny\\", "\\ny\\", -1},
  };
  for (const Row& row : rows) {
    CFocusEdit edit;
    edit.Create(0, row.style | kVisible, {10, 10, 309, 109}, &host.wnd, 4);
    edit.GetNativeObject().AsWidget()->grab_focus();
    Type(*host.window, row.typed);
    std::string text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, row.result) << row.typed << " style " << row.style;
    if (row.caret < 0) {
      EXPECT_EQ(edit.Delegate()->Tracker(), nullptr) << "a password is not tracked";
      continue;
    }
    int32_t start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, row.caret) << row.typed;
    EXPECT_EQ(end, row.caret) << row.typed;
  }
}

// Stands in for a dialog's own completion source. CompletePartialWord hands back the rest of the
// word alone, so York becomes Yorkshire; when it declines, UseGlobalAutocomplete decides whether
// the shared word list is tried.
struct FakeHelper : AutocompleteHelper {
  bool completes = false, allowGlobal = true;
  std::vector<std::string> asked;
  bool CompletePartialWord(WindowHandle*, const std::string& word, std::string& completion) override {
    asked.push_back(word);
    if (!completes) return false;
    completion = "shire";
    return true;
  }
  bool GetCompletions(const std::string&, std::vector<std::string>&) override { return false; }
  bool UseGlobalAutocomplete() override { return allowGlobal; }
};

TEST(EditControlsTest, CompletionTable) {
  EditServicesScope services;
  ControlHost host;
  host.Show();
  struct Row {
    const char* what;
    std::string text;
    // Completion needs a bare caret at the end of a word with more than one letter. The text "to
    // L" stays as it is, although London begins with L.
    int32_t selStart, selEnd;
    int helper;  // 0 none, 1 completes, 2 declines and forbids the global list
    std::string result;
    // The added part is left selected, 7 to 9 for the on of London, so the next key typed replaces
    // it.
    int32_t markStart, markEnd;
  } rows[] = {
      {"word at the end", "to Lond", 7, 7, 0, "to London", 7, 9},
      {"caret inside a word", "London", 3, 3, 0, "London", 3, 3},
      {"a selection", "to Lond", 3, 7, 0, "to Lond", 3, 7},
      {"one letter", "to L", 4, 4, 0, "to L", 4, 4},
      {"right after the delimiter", "\\Lond", 5, 5, 0, "\\London", 5, 7},
      {"a helper that completes", "York", 4, 4, 1, "Yorkshire", 4, 9},
      {"a helper that declines and forbids the list", "Lond", 4, 4, 2, "Lond", 4, 4},
  };
  for (const Row& row : rows) {
    // Declared before the edit, which gets its address, so it is destroyed after it.
    FakeHelper helper;
    helper.completes = row.helper == 1;
    helper.allowGlobal = row.helper != 2;
    CFocusEdit edit;
    edit.Create(0, ES_MULTILINE | kVisible, {10, 10, 309, 109}, &host.wnd, 3);
    if (row.helper) edit.EnableAutocomplete(nullptr, &helper, "City");
    edit.SetWindowText(row.text);
    edit.SetSel(row.selStart, row.selEnd);
    TextChangedHandler::performAutocompleteWithText(*edit.GetNativeObject().AsWidget(), &edit);
    std::string text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, row.result) << row.what;
    int32_t start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, row.markStart) << row.what;
    EXPECT_EQ(end, row.markEnd) << row.what;
  }
}

TEST(EditControlsTest, PasswordEditReplacesNoCodeAndLogsNothing) {
  EditServicesScope services;
  ControlHost host;
  host.Show();
  int completionsAttached = 0;
  // Counts the requests for a completion list and hands back none. It must be in place before the
  // edits are created; services restores the old one.
  GetEditServices().attachFieldCompletion = [&](Gtk::Entry&, AutocompleteHelper*) {
    ++completionsAttached;
    return std::unique_ptr<SKCompletionAttachment>();
  };
  CFocusEdit password;
  password.Create(0, ES_PASSWORD | kVisible, {10, 10, 209, 31}, &host.wnd, 9);
  ASSERT_TRUE(dynamic_cast<SKSecureTextField*>(password.GetNativeObject().AsWidget()));
  password.GetNativeObject().AsWidget()->grab_focus();
  // The sink covers the typing alone, the time when a password could reach the log.
  SKSetFrameworkLogSink(&sktest::LogCapture::Sink);
  Type(*host.window, "s3cr\\ny\\");
  SKSetFrameworkLogSink(nullptr);
  std::string text;
  password.GetWindowText(text);
  EXPECT_EQ(text, "s3cr\\ny\\");
  EXPECT_EQ(completionsAttached, 0) << "no completion list sees a password";
  EXPECT_FALSE(sktest::LogCapture::Contains("s3cr"));
  CFocusEdit plain;
  plain.Create(0, kVisible, {10, 40, 209, 61}, &host.wnd, 10);
  // A plain field does ask for the list, which shows that the 0 above is no accident of the
  // counter.
  EXPECT_EQ(completionsAttached, 1);
}

TEST(EditControlsTest, UnderlinesAndFontScale) {
  ControlHost host;
  host.Show();
  CFocusEdit edit;
  edit.Create(0, ES_MULTILINE | kVisible, {10, 10, 309, 109}, &host.wnd, 3);
  edit.SetWindowText("Paris, PARIS and paris-rome; Lyon");
  edit.SetSel(2, 4);
  // Matches ignore case and end at a hyphen: Paris at 0 to 4, PARIS at 7 to 11 and paris at 17 to
  // 21, but not rome at 23.
  edit.UnderlineWords({"paris"});
  auto* view = dynamic_cast<Gtk::TextView*>(edit.GetNativeObject().AsWidget());
  Glib::RefPtr<Gtk::TextTag> tag = view->get_buffer()->get_tag_table()->lookup("sk-underline");
  ASSERT_TRUE(tag);
  auto underlined = [&](int offset) { return view->get_buffer()->get_iter_at_offset(offset).has_tag(tag); };
  for (int offset : {0, 4, 7, 11, 17}) EXPECT_TRUE(underlined(offset)) << offset;
  for (int offset : {5, 13, 23, 29}) EXPECT_FALSE(underlined(offset)) << offset;
  // The field is locked while words are underlined, and ClearUnderlines unlocks it; the selection
  // made before has to survive both.
  EXPECT_FALSE(view->get_editable());
  int32_t start = 0, end = 0;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 4);
  edit.ClearUnderlines();
  for (int offset : {0, 7, 17}) EXPECT_FALSE(underlined(offset)) << offset;
  EXPECT_TRUE(view->get_editable());
  edit.GetSel(start, end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 4);

  edit.SetFontScale(1.5f);
  GValue size = G_VALUE_INIT;
  gtk_style_context_get_property(view->get_style_context()->gobj(), "font-size", GTK_STATE_FLAG_NORMAL, &size);
  // 18 is 1.5 times a size of 12.
  EXPECT_NEAR(g_value_get_double(&size), 18.0, 0.01);
  g_value_unset(&size);
}

TEST(EditControlsTest, StringTypeOverloads) {
  ControlHost host;
  CComboBox combo;
  combo.Create(kVisible, {0, 0, 99, 21}, &host.wnd, 1);
  combo.AddString(std::string("abc"));
  std::string text;
  EXPECT_EQ(combo.GetLBText(0, text), 3);
  EXPECT_EQ(text, "abc");
  CListBox list;
  list.Create(kVisible, {0, 30, 99, 129}, &host.wnd, 2);
  list.AddString(std::string("Oslo"));
  list.AddString(std::string("Rome"));
  // Exact means the whole text, not its case: ROME finds Rome, the second entry. A start of -1
  // searches from the top.
  EXPECT_EQ(list.FindStringExact(-1, std::string("ROME")), 1);
}

}  // namespace
