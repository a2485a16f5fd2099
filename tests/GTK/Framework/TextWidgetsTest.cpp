/*
 * Drives the text widgets in a real window and checks their text, undo history, pasting, frames
 * and completion. The fixture owns a window holding a Gtk::Fixed and counts beeps; a test usually
 * puts a widget there, focuses it, then presses keys or emits the key-binding signals that GTK
 * itself uses. Widgets loaded from a .ui string go through the same steps as the program's own
 * classes. Further helpers record how a child is packed, find the completion pop-up and send keys
 * through GTK's dispatch, and each is defined just before the tests that need it.
 */
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/fixed.h>
#include <gtkmm/frame.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/layout.h>
#include <gtkmm/menu.h>
#include <gtkmm/paned.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GtkTestSupport.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Source_GTK/Framework/SKFrameworkLogSink.h"
#include "Source_GTK/Framework/SKReplaceInParent.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKThemedViews.h"

namespace {

// Runs the main loop until the widget's frame clock has run a layout pass that began
// after this call, so that sizes queued before it are allocated; false after 10 s.
bool WaitForLayoutPass(Gtk::Widget& widget) {
  // A widget that is not yet realised has no frame clock, so this answers false at once instead of
  // waiting.
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
  if (!clock) return false;
  bool painted = false;
  // The after-paint signal comes at the end of a frame, when its layout phase is over. The handler
  // is connected before the request, so that the frame cannot be missed.
  const gulong id = g_signal_connect(
      clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer done) { *static_cast<bool*>(done) = true; }),
      &painted);
  // Asks for a frame even when nothing else has queued one; without it an idle window might never
  // paint.
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
  const bool ok = sktest::PumpUntil([&] { return painted; }, 10);
  // The handler writes to a local variable, so it must be gone before this function returns, also
  // after a timeout.
  g_signal_handler_disconnect(clock, id);
  return ok;
}

struct TextWidgetsTest : sktest::GtkReady, testing::Test {
  TextWidgetsTest() {
    // The beeper captures this fixture, so the destructor takes it away again; a later beep would
    // otherwise write to a destroyed object.
    SKSetBeeper([this] { ++beeps; });
    window.add(fixed);
    window.show_all();
  }
  ~TextWidgetsTest() override { SKSetBeeper(nullptr); }
  // Each widget lands at 0, 0 and stays owned by the caller. A test that shows two at once must
  // place the second one itself.
  void Put(Gtk::Widget& widget, int width = 200, int height = 24) {
    widget.set_size_request(width, height);
    fixed.put(widget, 0, 0);
    widget.show();
    sktest::PumpEvents();
  }
  // Puts text (and markup when given) on the clipboard as another program would.
  void SetClipboard(const std::string& text, const std::string& markup = "") {
    auto clipboard = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD);
    if (markup.empty()) {
      clipboard->set_text(text);
    } else {
      // Offers the same content both as HTML and as plain text, so the receiving widget has to
      // choose.
      std::vector<Gtk::TargetEntry> targets = {Gtk::TargetEntry("text/html"), Gtk::TargetEntry("UTF8_STRING"),
                                               Gtk::TargetEntry("text/plain;charset=utf-8")};
      // The callback runs when something asks for the contents, after this function has returned,
      // so it keeps copies of both strings.
      clipboard->set(targets, [text, markup](Gtk::SelectionData& data, guint) {
        if (data.get_target() == "text/html")
          data.set("text/html", markup);
        else
          data.set_text(text);
      }, [] {});
    }
    sktest::PumpEvents();
  }
  Gtk::Window window;
  Gtk::Fixed fixed;
  int beeps = 0;
};

// What a paste gives in a one-line field and in a text view.
struct PasteRow {
  const char* what;
  std::string clipboard, markup;
  // True for a one-line field, false for a text view.
  bool field;
  std::string result;
};
// Line-break characters become spaces in a field, one for one, so CRLF leaves two. A text view
// keeps its breaks. Markup never shows: both kinds of widget take the plain text.
const PasteRow kPasteRows[] = {
    {"two lines into a field", "a\nb", "", true, "a b"},
    {"two lines into a text view", "a\nb", "", false, "a\nb"},
    {"CRLF into a field", "a\r\nb", "", true, "a  b"},
    {"markup into a field", "bold text", "<b>bold</b> text", true, "bold text"},
    {"markup into a text view", "bold text", "<b>bold</b> text", false, "bold text"},
};

TEST_F(TextWidgetsTest, PasteTable) {
  for (const PasteRow& row : kPasteRows) {
    SetClipboard(row.clipboard, row.markup);
    if (row.field) {
      SKTextField field;
      Put(field);
      field.grab_focus();
      // Emits the key-binding signal that GTK uses for Ctrl+V. The text is read right after it,
      // with no events run in between, so the paste must be complete when the emission returns.
      g_signal_emit_by_name(field.gobj(), "paste-clipboard");
      EXPECT_EQ(field.StringValue(), row.result) << row.what;
      // One Undo must empty the field, even when the paste also turned line breaks into spaces.
      field.UndoManager().Undo();
      EXPECT_EQ(field.StringValue(), "") << row.what << ": a paste is one undo step";
    } else {
      SKTextView view;
      Put(view, 200, 100);
      g_signal_emit_by_name(view.gobj(), "paste-clipboard");
      EXPECT_EQ(view.StringValue(), row.result) << row.what;
    }
  }
}

// The toolkit's own widgets, as a .ui file makes them, paste as the program's do.
TEST_F(TextWidgetsTest, UiFileWidgetsPastePlainTextOneLineInEntries) {
  for (const PasteRow& row : kPasteRows) {
    SetClipboard(row.clipboard, row.markup);
    Glib::RefPtr<Gtk::Builder> builder = Gtk::Builder::create_from_string(
        "<interface><object class='GtkEntry' id='entry'/><object class='GtkTextView' id='view'/></interface>");
    Gtk::Entry* entry = nullptr;
    Gtk::TextView* view = nullptr;
    builder->get_widget("entry", entry);
    builder->get_widget("view", view);
    ASSERT_TRUE(entry && view);
    // The two pointers have different types, so one side is cast to the common base to let a
    // single reference serve for both.
    Gtk::Widget& widget = row.field ? static_cast<Gtk::Widget&>(*entry) : *view;
    Put(widget, 200, row.field ? 24 : 100);
    g_signal_emit_by_name(widget.gobj(), "paste-clipboard");
    const std::string text = row.field ? entry->get_text() : view->get_buffer()->get_text();
    EXPECT_EQ(text, row.result) << row.what;
    fixed.remove(widget);  // the builder owns both
  }
}

TEST_F(TextWidgetsTest, EmptyClipboardRunsTheDefaultPaste) {
  auto clipboard = Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD);
  clipboard->clear();
  sktest::PumpEvents();
  SKTextField field;
  Put(field);
  field.SetStringValueNoUndo("kept");
  bool reachedDefault = false;
  field.signal_event_after().connect([](GdkEvent*) {});
  // A handler connected after the default one runs only if the emission was not stopped on the
  // way. Reaching it therefore shows that the field let GTK's own paste run.
  g_signal_connect_after(field.gobj(), "paste-clipboard", G_CALLBACK(+[](GtkEntry*, gpointer data) {
                           *static_cast<bool*>(data) = true;
                         }),
                         &reachedDefault);
  g_signal_emit_by_name(field.gobj(), "paste-clipboard");
  // GTK's default paste asks for the text asynchronously, so the loop runs before the check that
  // nothing was changed.
  sktest::PumpEvents(20);
  EXPECT_TRUE(reachedDefault);
  EXPECT_EQ(field.StringValue(), "kept");
}

TEST_F(TextWidgetsTest, RenameFieldFilterTable) {
  // Counts cancelled edits. The delegate is declared before the field, so it outlives the field
  // that points to it.
  struct Delegate : InlineRenameDelegate {
    int cancels = 0;
    void controlTextDidCancelEditing(InlineRenameTextField*) override { ++cancels; }
  } delegate;
  InlineRenameTextField field;
  field.SetDelegate(&delegate);
  Put(field);
  field.grab_focus();
  struct Row {
    const char* what;
    std::function<void()> act;
    const char* text;
    // The running total since the test began, not the beeps of this one step: the refused slash
    // makes it 1, the refused colon 2, and it stays 2 when b is accepted.
    int beeps;
  } rows[] = {
      {"typed a", [&] { sktest::PressKey(window, GDK_KEY_a); }, "a", 0},
      {"typed /", [&] { sktest::PressKey(window, GDK_KEY_slash); }, "a", 1},
      {"typed :", [&] { sktest::PressKey(window, GDK_KEY_colon, GDK_SHIFT_MASK); }, "a", 2},
      {"typed b", [&] { sktest::PressKey(window, GDK_KEY_b); }, "ab", 2},
      {"paste with /", [&] {
         // A paste with one illegal character is refused whole, so neither x nor y gets in, and it
         // beeps once.
         SetClipboard("x/y");
         g_signal_emit_by_name(field.gobj(), "paste-clipboard");
       }, "ab", 3},
      {"paste plain", [&] {
         SetClipboard("cd");
         g_signal_emit_by_name(field.gobj(), "paste-clipboard");
       }, "abcd", 3},
      {"deletion", [&] { sktest::PressKey(window, GDK_KEY_BackSpace); }, "abc", 3},
  };
  for (const Row& row : rows) {
    row.act();
    sktest::PumpEvents();
    EXPECT_EQ(field.StringValue(), row.text) << row.what;
    EXPECT_EQ(beeps, row.beeps) << row.what;
  }
  // The message of the last refusal is still there after the accepted paste and the deletion.
  EXPECT_EQ(field.LastError(), "The following characters are illegal for filenames: / and :");
  sktest::PressKey(window, GDK_KEY_Escape);
  EXPECT_EQ(delegate.cancels, 1);
  EXPECT_TRUE(field.is_focus()) << "Escape does not end editing";
  // The program's own text is not filtered.
  field.SetStringValue("a/b");
  EXPECT_EQ(field.StringValue(), "a/b");

  InlineRenameFormatter formatter;
  DoNothingFormatter nothing;
  std::string error;
  // The arguments are the new text, the cursor after the edit and the cursor before it, so the
  // characters between the two positions are the ones entered. For "a:b" with 2 and 1 that is the
  // colon, which is refused; with 3 and 2 it is b, so the colon already there does not matter.
  // When the cursor moved back, as with 1 and 2, nothing was entered.
  EXPECT_TRUE(formatter.IsPartialStringValid("ab", 1, 2, &error)) << "deletion";
  EXPECT_FALSE(formatter.IsPartialStringValid("a:b", 2, 1, &error));
  EXPECT_TRUE(formatter.IsPartialStringValid("a:b", 3, 2, &error)) << "only what was entered counts";
  EXPECT_TRUE(nothing.IsPartialStringValid("a:b", 2, 1, &error));
}

// The toolkit's own widgets from a .ui file undo typing per widget too: Ctrl+Z
// takes the typing back, Shift+Ctrl+Z redoes it, the other widget keeps its text.
TEST_F(TextWidgetsTest, UiFileWidgetsUndoTheirOwnTyping) {
  Glib::RefPtr<Gtk::Builder> builder = Gtk::Builder::create_from_string(
      "<interface><object class='GtkEntry' id='entry'/><object class='GtkTextView' id='view'/></interface>");
  Gtk::Entry* entry = nullptr;
  Gtk::TextView* view = nullptr;
  builder->get_widget("entry", entry);
  builder->get_widget("view", view);
  ASSERT_TRUE(entry && view);
  // The entry is 24 pixels high at the top, and the view is placed at y 40, so both are visible
  // and can take the focus in turn.
  Put(*entry);
  fixed.put(*view, 0, 40);
  view->set_size_request(200, 60);
  view->show();
  sktest::PumpEvents();
  entry->grab_focus();
  for (guint key : {GDK_KEY_a, GDK_KEY_b}) sktest::PressKey(window, key);
  view->grab_focus();  // ends the entry's typing run
  for (guint key : {GDK_KEY_x, GDK_KEY_y}) sktest::PressKey(window, key);
  EXPECT_EQ(view->get_buffer()->get_text(), "xy");
  sktest::PressKey(window, GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_EQ(view->get_buffer()->get_text(), "");
  // Redo is pressed here with a lower-case z and Shift, and below with the capital Z that a real
  // keyboard reports; both must work.
  sktest::PressKey(window, GDK_KEY_z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  EXPECT_EQ(view->get_buffer()->get_text(), "xy");
  entry->grab_focus();
  // Undo and redo in the view must not have touched the entry.
  EXPECT_EQ(entry->get_text(), "ab");
  sktest::PressKey(window, GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_EQ(entry->get_text(), "");
  EXPECT_EQ(view->get_buffer()->get_text(), "xy");
  sktest::PressKey(window, GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  EXPECT_EQ(entry->get_text(), "ab");
  // Both widgets belong to the builder and must leave the container before it goes away.
  fixed.remove(*entry);
  fixed.remove(*view);
}

TEST_F(TextWidgetsTest, UndoSteps) {
  SKTextView view;
  Put(view, 200, 100);
  std::vector<bool> undergoing;
  int changes = 0;
  // Records at each change signal whether an undo is under way, so the state is seen from inside
  // the notification and not only after it.
  view.signal_text_changed().connect([&] {
    ++changes;
    undergoing.push_back(UndoChangeDetector::isUndergoingUndo());
  });
  // SetStringValue must leave this shared setting as it found it. It is tried with true here and
  // with false further down, because a function that always set one value would pass just one of
  // them.
  GetAutocompleteSettings().enabled = true;
  view.SetStringValue("first");
  EXPECT_TRUE(GetAutocompleteSettings().enabled);
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(view.UndoManager().UndoAction()->get_enabled());
  // Drops the entries from SetStringValue, so that the loop below judges only what Undo signalled.
  undergoing.clear();
  view.UndoManager().Undo();
  EXPECT_EQ(view.StringValue(), "");
  // Without this the loop would pass on an empty list.
  ASSERT_FALSE(undergoing.empty());
  for (bool u : undergoing) EXPECT_TRUE(u);
  EXPECT_FALSE(UndoChangeDetector::isUndergoingUndo());
  view.UndoManager().Redo();
  EXPECT_EQ(view.StringValue(), "first");

  changes = 0;
  // The silent setter also drops the earlier history: "first" could be undone before, but now
  // CanUndo is false and Undo leaves "second" in place.
  view.SetStringValueNoUndo("second");
  EXPECT_EQ(view.StringValue(), "second");
  EXPECT_EQ(changes, 0) << "no change signal";
  EXPECT_FALSE(view.UndoManager().CanUndo());
  view.UndoManager().Undo();
  EXPECT_EQ(view.StringValue(), "second");
  GetAutocompleteSettings().enabled = false;
  view.SetStringValue("third");
  EXPECT_FALSE(GetAutocompleteSettings().enabled);

  // Ctrl+Z in a field goes to its own manager.
  SKTextField field;
  Put(field);
  field.grab_focus();
  for (guint key : {GDK_KEY_x, GDK_KEY_y}) sktest::PressKey(window, key);
  EXPECT_EQ(field.StringValue(), "xy");
  sktest::PressKey(window, GDK_KEY_z, GDK_CONTROL_MASK);
  EXPECT_EQ(field.StringValue(), "") << "a typing run is one step";
  sktest::PressKey(window, GDK_KEY_z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  EXPECT_EQ(field.StringValue(), "xy");
  // The field's undo and redo went to its own manager, so the view keeps its text.
  EXPECT_EQ(view.StringValue(), "third");
}

TEST_F(TextWidgetsTest, NoUndoManagerBeepsAndDisablesTheMenuItems) {
  SKTextView view;
  Put(view, 200, 100);
  // The view takes ownership of the manager, replacing the one it had.
  view.SetUndoManager(std::unique_ptr<SKUndoManager>(new NoUndoUndoManager()));
  view.SetStringValue("text");
  EXPECT_FALSE(view.UndoManager().CanUndo());
  EXPECT_FALSE(view.UndoManager().UndoAction()->get_enabled());
  EXPECT_FALSE(view.UndoManager().RedoAction()->get_enabled());
  // Each refused call beeps once, so the two make 2, and the text stays.
  view.UndoManager().Undo();
  view.UndoManager().Redo();
  EXPECT_EQ(beeps, 2);
  EXPECT_EQ(view.StringValue(), "text");
}

// Every text widget's context menu starts with Undo and Redo, each enabled by the
// widget's own history, and they undo and redo it; a password field shows both off.
TEST_F(TextWidgetsTest, TheContextMenuStartsWithUndoAndRedoOfTheWidgetsOwnHistory) {
  Glib::RefPtr<Gtk::Builder> builder =
      Gtk::Builder::create_from_string("<interface><object class='GtkEntry' id='entry'/></interface>");
  Gtk::Entry* plain = nullptr;
  builder->get_widget("entry", plain);
  ASSERT_NE(plain, nullptr);
  SKTextField field;
  SKTextView view;
  SKSecureTextField password;
  // Reads an entry or a text view alike. The reference cast throws for any other widget, so a
  // wrong table row cannot pass unnoticed.
  auto text = [](Gtk::Widget& w) -> std::string {
    if (auto* entry = dynamic_cast<Gtk::Entry*>(&w)) return entry->get_text();
    return dynamic_cast<Gtk::TextView&>(w).get_buffer()->get_text();
  };
  // The popup as the toolkit hands it over: its own items already in.
  auto popup = [](Gtk::Widget& w) {
    // Builds a menu with a Paste item and emits the signal GTK sends before showing a context
    // menu, which is where a widget can add its own items. The caller owns the menu.
    auto menu = std::make_unique<Gtk::Menu>();
    menu->append(*Gtk::manage(new Gtk::MenuItem("_Paste", true)));
    g_signal_emit_by_name(w.gobj(), "populate-popup", menu->gobj());
    return menu;
  };
  const struct {
    Gtk::Widget* widget;
    const char* typed;  // nothing is recorded for a password
    bool undoable;
  } cases[] = {{plain, "ab", true}, {&field, "ab", true}, {&view, "ab", true}, {&password, "pw", false}};
  for (const auto& c : cases) {
    Put(*c.widget, 200, 30);
    c.widget->grab_focus();
    for (const char* k = c.typed; *k; ++k) sktest::PressKey(window, gdk_unicode_to_keyval(*k));
    ASSERT_EQ(text(*c.widget), c.typed);
    // Two passes with a fresh menu each: the first finds Undo enabled and activates it, the second
    // finds Redo enabled and activates that.
    for (bool undone : {false, true}) {
      std::unique_ptr<Gtk::Menu> menu = popup(*c.widget);
      std::vector<Gtk::Widget*> items = menu->get_children();
      // Undo, Redo and a separator in front of the Paste item that was already there.
      ASSERT_EQ(items.size(), 4u) << c.typed;
      auto* undo = dynamic_cast<Gtk::MenuItem*>(items[0]);
      auto* redo = dynamic_cast<Gtk::MenuItem*>(items[1]);
      ASSERT_TRUE(undo && redo);
      EXPECT_EQ(undo->get_label(), "_Undo");
      EXPECT_EQ(redo->get_label(), "_Redo");
      EXPECT_NE(dynamic_cast<Gtk::SeparatorMenuItem*>(items[2]), nullptr);
      EXPECT_EQ(dynamic_cast<Gtk::MenuItem*>(items[3])->get_label(), "_Paste");
      EXPECT_TRUE(undo->get_visible() && redo->get_visible());
      EXPECT_EQ(undo->get_sensitive(), c.undoable && !undone) << c.typed;
      EXPECT_EQ(redo->get_sensitive(), c.undoable && undone) << c.typed;
      (undone ? redo : undo)->activate();
      // With "ab" typed, the text is empty after the first pass and "ab" again after the second.
      // The password's items are activated although disabled, and its text must stay "pw" both
      // times.
      EXPECT_EQ(text(*c.widget), !c.undoable || undone ? c.typed : "") << c.typed;
    }
    fixed.remove(*c.widget);
  }
  // A spin button's text follows its value: no history, no items.
  Gtk::SpinButton spin;
  Put(spin);
  // Only the Paste item that popup added itself.
  EXPECT_EQ(popup(spin)->get_children().size(), 1u);
  EXPECT_EQ(SKUndoManagerOf(GTK_WIDGET(spin.gobj())), nullptr);
  fixed.remove(spin);
}

// A text view made into a one-line field: the themed frame in its place, the clip
// inset 3 by 2, field-editor behaviour (Return types no line break), the 12-point
// font; a view in no Gtk::Fixed stays as it is.
TEST_F(TextWidgetsTest, ATextViewMadeIntoATextFieldTakesTheFramesPlace) {
  SKTextView view;
  view.set_size_request(200, 22);
  fixed.put(view, 10, 20);
  view.show();
  SKTextViewFrame* frame = SKMakeTextViewIntoTextField(view);
  ASSERT_NE(frame, nullptr);
  // The new frame gets its size in the next layout pass, so the allocations below mean nothing
  // before it.
  ASSERT_TRUE(WaitForLayoutPass(*frame)) << "no layout pass";
  EXPECT_EQ(frame->get_parent(), &fixed);
  int x = -1, y = -1;
  // The x and y at which the Fixed holds the frame must be those the view was put at.
  gtk_container_child_get(GTK_CONTAINER(fixed.gobj()), GTK_WIDGET(frame->gobj()), "x", &x, "y", &y, nullptr);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(frame->get_allocated_width(), 200);
  EXPECT_EQ(frame->get_allocated_height(), 22);
  Gtk::Widget* clip = view.get_parent();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->get_parent(), frame);
  EXPECT_EQ(frame->XInset(), 3);
  EXPECT_EQ(frame->YInset(), 2);
  int cx = -1, cy = -1;
  clip->translate_coordinates(*frame, 0, 0, cx, cy);
  EXPECT_EQ(cx, 3);
  EXPECT_EQ(cy, 2);
  // The inset is taken from both sides: 200 - 2 * 3 = 194 wide and 22 - 2 * 2 = 18 high.
  EXPECT_EQ(clip->get_allocated_width(), 194);
  EXPECT_EQ(clip->get_allocated_height(), 18);
  EXPECT_TRUE(view.IsFieldEditor());
  GValue size = G_VALUE_INIT;
  gtk_style_context_get_property(view.get_style_context()->gobj(), "font-size", GTK_STATE_FLAG_NORMAL, &size);
  EXPECT_NEAR(g_value_get_double(&size), 12, 0.01);
  g_value_unset(&size);

  view.grab_focus();
  // Return and the keypad Enter are pressed between the letters and must leave no trace in the
  // text.
  for (guint key : {GDK_KEY_a, GDK_KEY_Return, GDK_KEY_KP_Enter, GDK_KEY_b}) sktest::PressKey(window, key);
  EXPECT_EQ(view.StringValue(), "ab");
  // A frame already given stays the only one.
  EXPECT_EQ(SKMakeTextViewIntoTextField(view), nullptr);
  EXPECT_EQ(view.get_parent(), clip);
  // A new size refits the clip.
  frame->SetFrameSize(150, 22);
  ASSERT_TRUE(WaitForLayoutPass(*frame)) << "no layout pass";
  EXPECT_EQ(frame->get_allocated_width(), 150);
  // 150 - 2 * 3 = 144.
  EXPECT_EQ(clip->get_allocated_width(), 144);
  dynamic_cast<Gtk::Container*>(clip)->remove(view);  // the view outlives the managed frame
  fixed.remove(*frame);

  SKTextView loose;
  // A view without a parent has no place to give to a frame, so the call answers null and must not
  // turn on field-editor behaviour either.
  EXPECT_EQ(SKMakeTextViewIntoTextField(loose), nullptr);
  EXPECT_EQ(loose.get_parent(), nullptr);
  EXPECT_FALSE(loose.IsFieldEditor());
}

TEST_F(TextWidgetsTest, PasswordShowsBulletsAndLogsNothing) {
  SKSecureTextField field;
  Put(field, 120, 22);
  field.grab_focus();
  // The sink is in place only while the keys are pressed, so the capture covers the typing itself.
  SKSetFrameworkLogSink(&sktest::LogCapture::Sink);
  int changes = 0;
  field.signal_text_changed().connect([&] { ++changes; });
  for (guint key : {GDK_KEY_s, GDK_KEY_e, GDK_KEY_c, GDK_KEY_r, GDK_KEY_e, GDK_KEY_t}) sktest::PressKey(window, key);
  SKSetFrameworkLogSink(nullptr);
  EXPECT_EQ(field.StringValue(), "secret");
  // What is shown is compared with the bullets for the same word, while StringValue still gives
  // the real text.
  EXPECT_EQ(field.ShownText(), PasswordBullets("secret"));
  EXPECT_FALSE(sktest::LogCapture::Contains("secret"));
  EXPECT_FALSE(field.UndoManager().CanUndo()) << "a password keeps no history";
}

TEST_F(TextWidgetsTest, ControlSizeFontsAndFrameEmbedding) {
  InlineRenameTextField rename;
  EXPECT_EQ(rename.GetControlSize(), SKControlSize::kMini);
  rename.setSmall();
  EXPECT_EQ(rename.GetControlSize(), SKControlSize::kSmall);
  Put(rename);
  // The size in absolute units (CSS pixels), as the rule gives it; the font
  // description would answer it scaled to points.
  GValue size = G_VALUE_INIT;
  // Asks the style context for the size in effect, which includes the rule for the small control
  // size.
  gtk_style_context_get_property(rename.get_style_context()->gobj(), "font-size", GTK_STATE_FLAG_NORMAL, &size);
  EXPECT_NEAR(g_value_get_double(&size), 9.4, 0.01);
  g_value_unset(&size);

  SKScrollView themed;
  Gtk::ScrolledWindow plain;
  SKTextView inThemed, inPlain;
  themed.add(inThemed);
  plain.add(inPlain);
  fixed.put(themed, 10, 20);
  fixed.put(plain, 10, 200);
  // The size request is set before the embedding, since the frame works out the scroller's new
  // size from it.
  themed.set_size_request(200, 100);
  SKTextViewFrame* frame = SKTextViewFrame::EmbedTextViewInFrame(inThemed, true);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsDarkUI());
  EXPECT_EQ(themed.get_parent(), frame);
  EXPECT_EQ(frame->get_parent(), &fixed);
  int w = 0, h = 0;
  themed.get_size_request(w, h);
  // The default inset is 1 on each side, so 200 by 100 becomes 198 by 98.
  EXPECT_EQ(w, 198);
  EXPECT_EQ(h, 98);
  // A second call answers the existing frame instead of nesting another one.
  EXPECT_EQ(SKTextViewFrame::EmbedTextViewInFrame(inThemed), frame);
  // Embedding needs an SKScrollView around the text view; in a plain scrolled window nothing is
  // changed.
  EXPECT_EQ(SKTextViewFrame::EmbedTextViewInFrame(inPlain), nullptr);
  EXPECT_EQ(plain.get_parent(), &fixed);
  frame->SetInset(4, 2);
  themed.get_size_request(w, h);
  // The new inset counts from the frame's 200 by 100, not from the scroller's last size: 200 - 2 *
  // 4 = 192 and 100 - 2 * 2 = 96.
  EXPECT_EQ(w, 192);
  EXPECT_EQ(h, 96);
}

// Each child property the parent gives `child`, as text.
std::vector<std::string> Packing(Gtk::Widget& child) {
  // Each entry reads name=value. The order is that of the container class, so the lists of two
  // children in the same parent can be compared directly. A child without a parent gives an empty
  // list.
  std::vector<std::string> out;
  GtkWidget* parent = gtk_widget_get_parent(child.gobj());
  if (!parent) return out;
  guint count = 0;
  GParamSpec** childProperties = gtk_container_class_list_child_properties(G_OBJECT_GET_CLASS(parent), &count);
  for (guint i = 0; i < count; ++i) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_PARAM_SPEC_VALUE_TYPE(childProperties[i]));
    gtk_container_child_get_property(GTK_CONTAINER(parent), child.gobj(), childProperties[i]->name, &value);
    // Enum values come out in the form ((GtkPackType) GTK_PACK_END), which is why the expected
    // text of that case looks as it does.
    gchar* text = g_strdup_value_contents(&value);
    out.push_back(std::string(childProperties[i]->name) + "=" + text);
    g_free(text);
    g_value_unset(&value);
  }
  // Only the array is ours to free; the property descriptions belong to the container class.
  g_free(childProperties);
  return out;
}

// Answers the child's place among its parent's children, or -1 when it has no parent.
int IndexIn(Gtk::Widget& child) {
  auto* parent = dynamic_cast<Gtk::Container*>(child.get_parent());
  if (!parent) return -1;
  std::vector<Gtk::Widget*> children = parent->get_children();
  for (size_t i = 0; i < children.size(); ++i)
    if (children[i] == &child) return static_cast<int>(i);
  return -1;
}

// The replacement stands where the child stood, packed as it was, in each kind of
// container; a child without a parent, or a replacement with one, changes nothing.
TEST_F(TextWidgetsTest, AReplacementTakesTheChildsPlaceAndPacking) {
  struct Case {
    const char* name;
    // Makes the parent with `old` (and siblings) in it; answers the parent.
    std::function<Gtk::Container*(Gtk::Label& old, std::vector<std::unique_ptr<Gtk::Widget>>& keep)> build;
    std::string packing;  // a child property the replacement must show
  };
  // Each property named here has a value other than GTK's default, so a replacement that was
  // merely added to the parent would fail. The builders put what they allocate into keep, which
  // owns it until the case is over.
  const Case cases[] = {
      {"box, middle child packed from the start",
       [](Gtk::Label& old, auto& keep) {
         auto* box = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
         keep.emplace_back(box);
         auto* a = new Gtk::Label("a");
         auto* c = new Gtk::Label("c");
         keep.emplace_back(a), keep.emplace_back(c);
         box->pack_start(*a, false, false);
         box->pack_start(old, true, false, 7);
         box->pack_start(*c, false, true);
         return box;
       },
       "padding=7"},
      {"box, child packed from the end",
       [](Gtk::Label& old, auto& keep) {
         auto* box = new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL);
         keep.emplace_back(box);
         auto* a = new Gtk::Label("a");
         keep.emplace_back(a);
         box->pack_end(old, false, true, 3);
         box->pack_start(*a);
         return box;
       },
       "pack-type=((GtkPackType) GTK_PACK_END)"},
      {"grid",
       [](Gtk::Label& old, auto& keep) {
         auto* grid = new Gtk::Grid;
         keep.emplace_back(grid);
         auto* a = new Gtk::Label("a");
         keep.emplace_back(a);
         grid->attach(*a, 0, 0, 1, 1);
         grid->attach(old, 1, 2, 2, 1);
         return grid;
       },
       "left-attach=1"},
      {"pane, second side",
       [](Gtk::Label& old, auto& keep) {
         auto* paned = new Gtk::Paned;
         keep.emplace_back(paned);
         auto* a = new Gtk::Label("a");
         keep.emplace_back(a);
         paned->pack1(*a, true, true);
         paned->pack2(old, false, true);
         return paned;
       },
       "resize=FALSE"},
      {"pane, first side",
       [](Gtk::Label& old, auto& keep) {
         auto* paned = new Gtk::Paned;
         keep.emplace_back(paned);
         auto* b = new Gtk::Label("b");
         keep.emplace_back(b);
         paned->pack1(old, false, false);
         paned->pack2(*b, true, true);
         return paned;
       },
       "shrink=FALSE"},
      {"fixed",
       [](Gtk::Label& old, auto& keep) {
         auto* fixed = new Gtk::Fixed;
         keep.emplace_back(fixed);
         fixed->put(old, 13, 29);
         return fixed;
       },
       "x=13"},
      {"layout",
       [](Gtk::Label& old, auto& keep) {
         auto* layout = new Gtk::Layout;
         keep.emplace_back(layout);
         layout->put(old, 5, 40);
         return layout;
       },
       "y=40"},
      {"single-child container",
       [](Gtk::Label& old, auto& keep) {
         auto* frame = new Gtk::Frame("f");
         keep.emplace_back(frame);
         frame->add(old);
         return frame;
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<Gtk::Widget>> keep;
    Gtk::Label old("old"), replacement("new");
    // Only the old label expands, so the replacement can have the flag at the end only if it was
    // carried over.
    old.set_vexpand(true);
    Gtk::Container* parent = c.build(old, keep);
    // Packing and index must be read now, because the old child has no parent once it is replaced.
    const std::vector<std::string> packing = Packing(old);
    const int index = IndexIn(old);
    ASSERT_TRUE(SKReplaceInParent(old, replacement));
    EXPECT_EQ(old.get_parent(), nullptr);
    EXPECT_EQ(replacement.get_parent(), parent);
    EXPECT_EQ(Packing(replacement), packing);
    // Makes sure the case really set up the property it is about; comparing two equal lists would
    // not show that.
    if (!c.packing.empty()) {
      std::string all;
      for (const std::string& p : packing) all += p + " ";
      EXPECT_NE(std::find(packing.begin(), packing.end(), c.packing), packing.end()) << c.packing << " in " << all;
    }
    EXPECT_EQ(IndexIn(replacement), index);
    EXPECT_TRUE(replacement.get_vexpand());
    // Refused: the old child has no parent now; a replacement that has one.
    Gtk::Label loose("loose"), held("held");
    Gtk::Box holder;
    holder.add(held);
    EXPECT_FALSE(SKReplaceInParent(old, loose));
    EXPECT_FALSE(SKReplaceInParent(replacement, held));
    EXPECT_EQ(replacement.get_parent(), parent);
    EXPECT_EQ(held.get_parent(), &holder);
    // Takes the local label out of its parent before either is destroyed.
    parent->remove(replacement);
  }
}

// In a box the frame takes the scroller's place and packing, fills what the box
// gives it and keeps the scroller inside by the insets as the window grows.
TEST_F(TextWidgetsTest, AFrameInABoxFollowsItsAllocation) {
  // A window of its own is needed, because the fixture's Gtk::Fixed does not stretch its children
  // when the window grows.
  Gtk::Window top;
  Gtk::Box column(Gtk::ORIENTATION_VERTICAL);
  Gtk::Label above("Message:"), below("below");
  SKScrollView scroller;
  SKTextView body;
  scroller.add(body);
  scroller.set_min_content_height(80);
  scroller.set_vexpand(true);
  column.pack_start(above, false, false);
  column.pack_start(scroller, true, true);
  column.pack_start(below, false, false);
  top.add(column);
  top.set_default_size(300, 220);

  SKTextViewFrame* frame = SKTextViewFrame::EmbedTextViewInFrame(body);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->FollowsAllocation());
  EXPECT_EQ(scroller.get_parent(), frame);
  EXPECT_EQ(frame->get_parent(), &column);
  EXPECT_EQ(IndexIn(*frame), 1);
  EXPECT_EQ(SKTextViewFrame::EmbedTextViewInFrame(body), frame);
  top.show_all();
  sktest::PumpEvents(100);

  // Checks the present allocations: the frame is as wide as the box, and the scroller is inset by
  // dx and dy on every side. A frame 300 wide with dx 1 holds a scroller 298 wide, one pixel in.
  auto inside = [&](int dx, int dy) {
    const Gtk::Allocation f = frame->get_allocation(), s = scroller.get_allocation();
    EXPECT_EQ(f.get_width(), column.get_allocated_width());
    EXPECT_GT(f.get_height(), 80);
    EXPECT_EQ(s.get_x(), f.get_x() + dx);
    EXPECT_EQ(s.get_y(), f.get_y() + dy);
    EXPECT_EQ(s.get_width(), f.get_width() - 2 * dx);
    EXPECT_EQ(s.get_height(), f.get_height() - 2 * dy);
  };
  inside(1, 1);
  int minimum = 0, natural = 0, scrollerMinimum = 0;
  frame->get_preferred_height(minimum, natural);
  scroller.get_preferred_height(scrollerMinimum, natural);
  // The frame must ask for the scroller's minimum plus one pixel above and one below, or the
  // scroller would be squeezed below its minimum.
  EXPECT_EQ(minimum, scrollerMinimum + 2);

  const int width = frame->get_allocated_width(), height = frame->get_allocated_height();
  top.resize(420, 340);
  // The resize takes effect later, through the window system, so the test waits for the width to
  // grow before it looks at the height.
  EXPECT_TRUE(sktest::PumpUntil([&] { return frame->get_allocated_width() > width; }, 10));
  EXPECT_GT(frame->get_allocated_height(), height);
  inside(1, 1);
  frame->SetInset(4, 2);
  sktest::PumpEvents(100);
  // A new inset must reach the scroller while the window is open, without another resize.
  inside(4, 2);
  top.hide();
}

TEST_F(TextWidgetsTest, DatePickerHighlightFollowsFocus) {
  SKTextField picker, other;
  Put(picker);
  fixed.put(other, 0, 40);
  other.show();
  window.present();
  sktest::PumpEvents(100);
  other.grab_focus();
  // The picker was never given the focus; the other field has it.
  EXPECT_STREQ(SKDatePickerCell::HighlightColorKey(picker), "SelectionHilightNonKey");
  // This window is never shown, so its field can hold the window's focus while the window itself
  // is inactive. That must not count as active either.
  Gtk::Window inactive;
  SKTextField alone;
  inactive.add(alone);
  alone.grab_focus();
  EXPECT_STREQ(SKDatePickerCell::HighlightColorKey(alone), "SelectionHilightNonKey");
}

// The completion pop-up of a field, when it shows: GTK keeps it private, so it is
// found as the mapped pop-up window holding a tree of words.
Gtk::Window* CompletionPopup() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    // A completion window may exist while hidden, so only mapped pop-ups count; this is also how
    // the tests see that the list has closed.
    if (window->get_window_type() != Gtk::WINDOW_POPUP || !window->get_mapped()) continue;
    // Walks the widget tree with a list of its own instead of recursion, since the word list may
    // lie several containers deep.
    std::vector<Gtk::Widget*> pending = {window};
    while (!pending.empty()) {
      Gtk::Widget* widget = pending.back();
      pending.pop_back();
      if (dynamic_cast<Gtk::TreeView*>(widget)) return window;
      if (auto* container = dynamic_cast<Gtk::Container*>(widget))
        for (Gtk::Widget* child : container->get_children()) pending.push_back(child);
    }
  }
  return nullptr;
}

// A key press and release through GTK's own dispatch, so that the key is the current
// event (the completion takes its pointer from it).
void SendKey(Gtk::Window& window, unsigned keyval) {
  GdkDisplay* display = gdk_display_get_default();
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // The event owns a reference to its window, which gdk_event_free gives back; without the extra
    // reference the window would lose one it still needs.
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    // Looks up a hardware key code for the key, so that the event resembles one from a keyboard.
    // When the layout lacks the key, the code stays 0.
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0)
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    // Names the keyboard as the source, as a real key event would; GTK warns about events without
    // a device.
    if (seat && gdk_seat_get_keyboard(seat)) gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  sktest::PumpEvents(20);
}

// Types into the focused field as the keyboard would and waits out the completion's delay.
void TypeAndWait(Gtk::Window& window, const std::string& letters) {
  for (char c : letters) SendKey(window, gdk_unicode_to_keyval(static_cast<guint32>(c)));
  // The list appears only after a short delay, so the wait has to be longer than that.
  sktest::PumpEvents(500);
}

TEST_F(TextWidgetsTest, CompletionBrowsesWithoutChangingTheWordAndRightArrowEndsIt) {
  SKTextField field;
  Put(field);
  field.SetCompletionWords({"Paris", "Parma", "Rome"});
  window.present();
  sktest::PumpEvents(100);
  field.grab_focus();
  sktest::PumpEvents(50);
  // Without the keyboard focus no completion would appear, and the failure would say nothing about
  // the field.
  if (!field.has_focus()) SK_SKIP_ENVIRONMENT("the display gives the test window no focus");

  TypeAndWait(window, "Par");
  Gtk::Window* popup = CompletionPopup();
  ASSERT_NE(popup, nullptr) << "typing a prefix shows the completion list; the field holds " << field.get_text();
  // Browsing the list leaves the typed word as it is.
  SendKey(*popup, GDK_KEY_Down);
  EXPECT_EQ(field.get_text(), "Par");
  // Right arrow closes the list and inserts nothing.
  SendKey(*popup, GDK_KEY_Right);
  EXPECT_EQ(CompletionPopup(), nullptr);
  EXPECT_EQ(field.get_text(), "Par");

  // Return inserts the word chosen in the list.
  TypeAndWait(window, "m");
  popup = CompletionPopup();
  ASSERT_NE(popup, nullptr);
  SendKey(*popup, GDK_KEY_Down);
  SendKey(*popup, GDK_KEY_Return);
  EXPECT_EQ(field.get_text(), "Parma");
  EXPECT_EQ(CompletionPopup(), nullptr);
}

}  // namespace
