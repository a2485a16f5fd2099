// The GUI harness: `sktool ui VERB …` builds one of the program's controls or
// dialogs in code, drives it and prints what it reports. Every verb needs a
// display. Add a verb by adding a row to kVerbs.
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/fixed.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "Foundation/AppUtils.h"
#include "Foundation/ScopedProgramService.h"
#include "Foundation/StringUtils.h"
#include "Settings/CPreferences.h"
#include "Settings/SKNotificationCenter.h"
#include "Sktool.h"
#include "SktoolPreferenceServices.h"
#include "SktoolDisplay.h"
#include "Source_GTK/Browser/ColorClassFilterView.h"
#include "Source_GTK/Framework/CButton.h"
#include "Source_GTK/Framework/CComboBox.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/CListBox.h"
#include "Source_GTK/Framework/CStatic.h"
#include "Source_GTK/Framework/SKEditServices.h"
#include "Source_GTK/Framework/SKFramework.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemeSkinning.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKWindowStyle.h"
#include "Variables/CodeReplacement.h"

// Runs one GUI control or dialog per call and prints its state as plain text that a script can
// compare. cmd_ui looks the first argument up in kVerbs, opens the display and passes the
// remaining arguments to the verb's function. Most verbs here build their widgets on the stack,
// drive them through helpers that send events and drain the main loop, and then read the result
// back. Controls and focusedit instead run until the user or a test driver ends them. Hooks that
// refer to a verb's local variables have to be removed before the verb returns.
int VerbTabBar(const sktool::Args& args);
int VerbPalette(const sktool::Args& args);
int VerbSnapshot(const sktool::Args& args);
int VerbPopup(const sktool::Args& args);

namespace {

// A dialog built in code with one of each control; it prints every action report
// and ends on its OK (id 1) or Cancel (id 2) button.
class ControlsDialog : public CDialog, public WindowActionCallbackHandler {
 public:
  // Creates the dialog first, since it is the parent of each control. The action handler is
  // attached last, after the initial check state, selection and items are set, so OnWindowAction
  // hears nothing through it during the set-up.
  void Build() {
    Create(kStyleCaption | kStyleSysMenu, nullptr);
    SetWindowText("Controls");
    MoveWindow(0, 0, 439, 299);
    m_check.Create("Mixed", BS_AUTOCHECKBOX | kControlStyleVisible, {20, 20, 139, 41}, this, 3);
    m_check.SetCheck(BST_INDETERMINATE);
    m_group.Create("Choice", BS_GROUPBOX | kControlStyleVisible, {160, 10, 419, 69}, this, 0);
    m_radio1.Create("One", BS_RADIOBUTTON | kControlStyleVisible, {170, 35, 269, 56}, this, 4);
    m_radio2.Create("Two", BS_RADIOBUTTON | kControlStyleVisible, {280, 35, 379, 56}, this, 5);
    m_label.Create("Label", kControlStyleVisible, {20, 80, 139, 99}, this, 6);
    m_progress.Create(kControlStyleVisible, {160, 84, 419, 95}, this, 7);
    m_progress.SetRange32(0, 100);
    m_progress.SetPos(40);
    // The items go in unsorted, so the order shown tells whether the sort style took effect; the
    // list box below does the same.
    m_popup.Create(CBS_SORT | kControlStyleVisible, {20, 110, 199, 131}, this, 8);
    for (const char* item : {"Gamma", "Alpha", "Beta"}) m_popup.AddString(item);
    m_popup.SetCurSel(0);
    m_combo.Create(CBS_DROPDOWN | kControlStyleVisible, {220, 110, 419, 131}, this, 9);
    m_combo.AddString("Paris");
    m_list.Create(LBS_SORT | kControlStyleVisible, {20, 145, 419, 229}, this, 10);
    for (const char* item : {"Oslo", "Rome", "Bern"}) m_list.AddString(item);
    // The IDs 1 and 2 are what OnWindowAction ends the dialog on, so no other control may use
    // them.
    m_cancel.Create("Cancel", BS_PUSHBUTTON | kControlStyleVisible, {240, 250, 329, 279}, this, 2);
    m_ok.Create("OK", BS_DEFPUSHBUTTON | kControlStyleVisible, {340, 250, 419, 279}, this, 1);
    for (CWnd* control : std::initializer_list<CWnd*>{&m_check, &m_radio1, &m_radio2, &m_popup, &m_combo, &m_list,
                                                      &m_cancel, &m_ok})
      control->SetWindowActionCallbackHandler(this);
  }
  // Each report is printed and flushed before the dialog may end, so a driver reading through a
  // pipe sees it at once, the closing click included. IDs 1 and 2 end the dialog whatever the
  // action code is.
  void OnWindowAction(CWnd*, uint32_t controlID, int action) override {
    std::printf("id=%" PRIu32 " code=%d\n", controlID, action);
    std::fflush(stdout);
    if (controlID == 1) EndDialog(IDOK);
    if (controlID == 2) EndDialog(IDCANCEL);
  }

 private:
  CButton m_check, m_group, m_radio1, m_radio2, m_cancel, m_ok;
  CStatic m_label;
  CProgressCtrl m_progress;
  CComboBox m_popup, m_combo;
  CListBox m_list;
};

// DoModal returns when OnWindowAction ends the dialog. Its answer is not used: OK and Cancel both
// exit with 0 and differ only in the printed reports.
int VerbControls(const sktool::Args&) {
  ControlsDialog dialog;
  dialog.Build();
  dialog.DoModal();
  return 0;
}

// Fills a list box built in code, printing what each AddString answers, then the
// rows in the order the table shows them.
int VerbListBox(const sktool::Args& args) {
  std::string add;
  if (sktool::Flag(args, "--add") && !sktool::Option(args, "--add", add)) return sktool::Fail("--add needs a list");
  std::vector<std::string> items;
  SplitCommas(add, items);
  // The host only serves as the parent and is not shown here. It is declared before the list, so
  // it is destroyed after it.
  CDialog host;
  host.Create(kStyleCaption, nullptr);
  CListBox list;
  list.Create((sktool::Flag(args, "--sorted") ? LBS_SORT : 0) | kControlStyleVisible, {0, 0, 199, 199}, &host, 1);
  // These answers come in the order of the arguments, while the rows below come from the table's
  // model; with --sorted the two orders can differ.
  for (const std::string& item : items) std::printf("%d\n", list.AddString(item.c_str()));
  Gtk::TreeView* table = list.Table();
  const auto& columns = list.DataSource().GetColumns();
  for (const Gtk::TreeRow& row : table->get_model()->children())
    std::printf("%s\n", Glib::ustring(row[columns.text]).c_str());
  return 0;
}

// Handles what is ready now and returns without blocking, so it does not wait for an event that
// has yet to arrive.
void Pump() {
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
}

// Shows the field alone in a window and gives it the keyboard focus.
void ShowFocused(Gtk::Window& window, Gtk::Widget& field) {
  // The managed Fixed belongs to the window, whereas the field stays the caller's. The Fixed keeps
  // the field at its requested size instead of stretching it over the window.
  auto* fixed = Gtk::manage(new Gtk::Fixed());
  window.add(*fixed);
  field.set_size_request(240, 22);
  fixed->put(field, 10, 10);
  window.show_all();
  // Focus is taken after show_all, when the field is in a visible window. TypeCharacter relies on
  // this, as it sends its keys to the window and not to the field.
  field.grab_focus();
  Pump();
}

// Sends one character to the window as a key press and release.
void TypeCharacter(Gtk::Window& window, gunichar c) {
  // Only the key value is filled in, with no modifier state, so a capital letter arrives as its
  // own key value without Shift. The window has to be realized already, because the event needs
  // its GDK window.
  guint keyval = gdk_unicode_to_keyval(c);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free drops a reference to the event's window, so one is added here; without it
    // each event would take a reference the window still needs.
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    // GDK expects an input event to name its device. The step is skipped when the display has no
    // seat or keyboard.
    if (seat && gdk_seat_get_keyboard(seat)) gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    // The toplevel receives the event and its key handling passes it on to the focused widget, the
    // way a real key press travels.
    gtk_widget_event(GTK_WIDGET(window.gobj()), event);
    gdk_event_free(event);
  }
  Pump();
}

// Pastes the X clipboard into a one-line field and prints the field's text.
int VerbOneLine(const sktool::Args& args) {
  if (!sktool::Flag(args, "--paste")) return sktool::Fail("oneline needs --paste");
  Gtk::Window window;
  SKTextField field;
  ShowFocused(window, field);
  // This is the signal GTK's own paste shortcut emits. The clipboard's text is delivered through
  // the main loop, so Pump has to run before the field is read.
  g_signal_emit_by_name(field.gobj(), "paste-clipboard");
  Pump();
  std::printf("%s\n", field.StringValue().c_str());
  return 0;
}

// Types the text into a rename field; prints what it kept and how often it beeped.
int VerbRename(const sktool::Args& args) {
  std::string typed;
  if (!sktool::Option(args, "--type", typed)) return sktool::Fail("rename needs --type TEXT");
  // g_utf8_next_char and g_utf8_get_char do not validate, so malformed text has to be refused
  // before the loop walks it.
  if (!IsValidUTF8(typed)) return sktool::Fail("--type needs UTF-8 text");
  int beeps = 0;
  // The beeper refers to the local counter, which is why it is taken out again before the function
  // returns.
  SKSetBeeper([&beeps] { ++beeps; });
  Gtk::Window window;
  InlineRenameTextField field;
  ShowFocused(window, field);
  // Goes by code point, not by byte: an é of two bytes is typed as one key.
  for (const char* p = typed.c_str(); *p; p = g_utf8_next_char(p)) TypeCharacter(window, g_utf8_get_char(p));
  std::printf("%s\nbeeps=%d\n", field.StringValue().c_str(), beeps);
  SKSetBeeper(nullptr);
  return 0;
}

// "A,B" into two integers; false for anything else.
bool ParsePair(const std::string& text, int32_t& a, int32_t& b) {
  // The %c catches leftovers: "3,7" converts two items and passes, "3,7x" converts three and "3"
  // only one, and both fail. A failed call may already have written a or b, so callers must not
  // use them then.
  char tail = 0;
  return std::sscanf(text.c_str(), "%" SCNd32 ",%" SCNd32 "%c", &a, &b, &tail) == 2;
}

// A multi-line edit holding the text: selects, prints what GetSel answers, then
// the text of the range.
int VerbEdit(const sktool::Args& args) {
  std::string text, sel = "0,0", range = "0,-1";
  if (!sktool::Option(args, "--text", text)) return sktool::Fail("edit needs --text TEXT");
  if (!IsValidUTF8(text)) return sktool::Fail("--text needs UTF-8 text");
  int32_t selStart = 0, selEnd = 0, rangeStart = 0, rangeEnd = 0;
  if (sktool::Flag(args, "--sel") && (!sktool::Option(args, "--sel", sel) || !ParsePair(sel, selStart, selEnd)))
    return sktool::Fail("--sel needs START,END");
  if (sktool::Flag(args, "--range") &&
      (!sktool::Option(args, "--range", range) || !ParsePair(range, rangeStart, rangeEnd)))
    return sktool::Fail("--range needs START,END");
  CDialog host;
  host.Create(kStyleCaption, nullptr);
  CEdit edit;
  // Created with the text in place, so the selection below applies to the full content.
  edit.CreateEx(0, nullptr, text.c_str(), ES_MULTILINE | kControlStyleVisible, {0, 0, 299, 99}, &host, 1);
  edit.SetSel(selStart, selEnd);
  int32_t start = 0, end = 0;
  // Read back from the control, so the output shows the selection it really made and not the
  // numbers that were asked for.
  edit.GetSel(start, end);
  CRichEditCtrl rich;
  // A second wrapper on the same native control, used because the range is read through
  // CRichEditCtrl; both see the same text.
  rich.Attach(edit.GetNativeObject());
  std::string part;
  rich.GetTextRange(rangeStart, rangeEnd, part);
  std::printf("%" PRId32 " %" PRId32 "\n%s\n", start, end, part.c_str());
  return 0;
}

// A window "Focus Edit" with a multi-line focus edit that replaces the codes of
// the file as they are typed; Escape closes it and prints the text and the caret.
int VerbFocusEdit(const sktool::Args& args) {
  std::string codes;
  if (sktool::Flag(args, "--codes")) {
    if (!sktool::Option(args, "--codes", codes)) return sktool::Fail("--codes needs a file");
    // Checked here so that a wrong path ends the command with a message before a window opens.
    if (!g_file_test(codes.c_str(), G_FILE_TEST_IS_REGULAR)) return sktool::Fail("cannot read the code file " + codes);
    CodeReplacement::LoadCodeFile(codes);
  }
  // The services are shared by reference, so these hooks reach the edit created below. They are
  // set before it exists, and so before the first key is typed.
  SKEditServices& services = GetEditServices();
  services.lookupCode = &CodeReplacement::LookupCode;
  services.delimiter = &CodeReplacement::GetDelimiter;
  CWnd window;
  window.CreateEx(0, nullptr, "Focus Edit", kStyleCaption | kStyleSysMenu, {100, 100, 499, 299}, nullptr, 0);
  Gtk::Window* native = window.GetNativeObject().AsWindow();
  CFocusEdit edit;
  edit.Create(0, ES_MULTILINE | kControlStyleVisible, {10, 10, 389, 189}, &window, 1);
  auto loop = Glib::MainLoop::create();
  // Connected with after = false, so it runs before the window's default handler and Escape ends
  // the loop without reaching the edit. Returning false lets other keys continue to the focused
  // edit.
  native->signal_key_press_event().connect(
      [loop](GdkEventKey* event) {
        if (event->keyval != GDK_KEY_Escape) return false;
        loop->quit();
        return true;
      },
      false);
  // Returning true stops GTK from destroying the window on close; the text and the caret are still
  // read from it after the loop.
  native->signal_delete_event().connect([loop](GdkEventAny*) {
    loop->quit();
    return true;
  });
  native->show_all();
  native->present();
  // Only possible once the window is shown; typing then goes to the edit without a click.
  edit.GetNativeObject().AsWidget()->grab_focus();
  loop->run();
  std::string text;
  edit.GetWindowText(text);
  int32_t start = 0, end = 0;
  edit.GetSel(start, end);
  // The end of the selection is printed as the caret; with nothing selected it equals the start.
  std::printf("%s|%" PRId32 "\n", text.c_str(), end);
  return 0;
}

// One line per widget under `widget`, indented by depth: its type, its .ui id (or
// "-") and the style classes the skinning gave it (or "-").
void PrintSkinned(Gtk::Widget& widget, int depth) {
  // The name is null for a widget that was not loaded from a .ui file; the line then shows "-".
  const char* id = gtk_buildable_get_name(GTK_BUILDABLE(widget.gobj()));
  std::string classes;
  for (const std::string& name : SKSkinClassesOf(widget)) classes += (classes.empty() ? "" : ",") + name;
  // gtkmm names its own subtypes "gtkmm__<GTK type>".
  std::string type = G_OBJECT_TYPE_NAME(widget.gobj());
  if (StartsWith(type, "gtkmm__")) type.erase(0, 7);
  // The %*s prints an empty string padded to depth * 2, so a widget at depth 2 is indented by four
  // spaces.
  std::printf("%*s%s %s %s\n", depth * 2, "", type.c_str(), id && *id ? id : "-",
              classes.empty() ? "-" : classes.c_str());
  // A button's or a combo box's insides belong to it, as the skinning treats them.
  if (!GTK_IS_CONTAINER(widget.gobj()) || GTK_IS_BUTTON(widget.gobj()) || GTK_IS_COMBO_BOX(widget.gobj())) return;
  std::vector<GtkWidget*> children;
  // forall also visits a container's internal children, which foreach would leave out. The C
  // callback cannot capture, so the vector travels through the data pointer, and the recursion
  // starts once the list is complete.
  gtk_container_forall(
      GTK_CONTAINER(widget.gobj()),
      [](GtkWidget* child, gpointer data) { static_cast<std::vector<GtkWidget*>*>(data)->push_back(child); },
      &children);
  for (GtkWidget* child : children) PrintSkinned(*Glib::wrap(child), depth + 1);
}

// Loads a .ui file's window, skins it in the light or dark look and prints what
// each widget became.
int VerbSkin(const sktool::Args& args) {
  const sktool::Args pos = sktool::Positional(args);
  if (pos.size() != 1) return sktool::Fail("skin needs one .ui file");
  if (!EndsWith(pos[0], ".ui")) return sktool::Fail("not a .ui file: " + pos[0]);
  if (access(pos[0].c_str(), R_OK) != 0) return sktool::Fail("cannot read " + pos[0]);
  // The look and its CSS are set up before the controller loads the window. The argument is true
  // for the light look, hence the negated flag.
  SKThemeRegisterAtStartup(!sktool::Flag(args, "--dark"));
  SKThemeInstallCSS();
  SKWindowController controller(pos[0]);
  Gtk::Window* window = controller.GetWindow();
  if (!window) return sktool::Fail(pos[0] + " holds no window that loads");
  // Has to precede the printing, since the classes listed there are the ones the skinning gives.
  // Without --print the exit status alone tells whether the window loaded.
  SKTheme::skinWindow(*window);
  if (sktool::Flag(args, "--print")) PrintSkinned(*window, 0);
  std::fflush(stdout);
  return 0;
}

// The keyboard word the strip reads while the verb clicks.
struct HeldKeys : AppNativeSeam {
  // Stands in for the real keyboard through ScopedProgramService; 0 means that no modifier is
  // held.
  uint16_t word = 0;
  uint16_t ReadModifierWord() override { return word; }
};

// Builds the colour-class strip in a window from the stored defaults, clicks one
// class (with Alt or Ctrl held when asked), optionally stores the result as the
// default, and prints the classes 0-8, the check box and the announcements.
int VerbFilterStrip(const sktool::Args& args) {
  // -1 stands for no click, because 0 is a valid colour class.
  int click = -1;
  std::string text;
  if (sktool::Flag(args, "--click")) {
    if (!sktool::Option(args, "--click", text) || text.size() != 1 || text[0] < '0' || text[0] > '8')
      return sktool::Fail("--click needs a colour class 0-8");
    click = text[0] - '0';
  }
  sktool::UseKIVPreferenceServices();
  CPreferences* prefs = CPreferences::GetPreferences();
  if (!prefs || !prefs->GetStore()) return sktool::Fail("cannot open the preferences database");
  int posts = 0;
  // The callback refers to the local counter, so the observer has to be removed before this
  // function returns.
  const int observer = ColorClassFilter::AddDataChangedObserver(nullptr, [&posts] { ++posts; });
  HeldKeys keys;
  // Declared after keys, so it ends first and the service never outlasts the object it points to.
  ScopedProgramService keyScope(&ProgramServices::native, &keys);
  {
    // The inner block destroys the strip and its window before the observer is removed and the
    // preferences are closed.
    Gtk::Window window;
    ColorClassFilterView strip;
    window.add(strip);
    window.show_all();
    Pump();
    strip.awakeFromNib();
    // Drops the announcements made while the strip set itself up, so posts= counts only those of
    // the click and of --set-default.
    posts = 0;
    if (click >= 0) {
      if (sktool::Flag(args, "--alt")) keys.word = AppUtils::kOptionKeyBit;
      // Assigns and does not combine, so with both flags given Ctrl wins.
      if (sktool::Flag(args, "--ctrl")) keys.word = AppUtils::kCommandKeyBit;
      // Classes 1-8 fill the first eight segments and class 0 the ninth. Class 3 is clicked at 2 *
      // kSegmentWidth + 8 and class 0 at 8 * kSegmentWidth + 8, each 8 pixels into its segment.
      const double x = (click == 0 ? 8 : click - 1) * ColorClassFilterView::kSegmentWidth + 8.0;
      strip.mouseDown(x, strip.getStripArea().get_allocated_height() / 2.0);
      strip.mouseUp();
      // The keys are released only after mouseUp, so the whole click sees the same modifiers and
      // the later steps see none.
      keys.word = 0;
    }
    // Follows the click, so the stored default is the state the click left behind.
    if (sktool::Flag(args, "--set-default")) strip.onContextSetAsDefault();
    ColorClassFilterSettings state;
    strip.getCurrentSettings(&state);
    // The first nine characters stand for the classes 0-8 and the tenth for the check box, which
    // is why the output is cut at 9.
    const std::string text = ColorClassFilter::FormatDefaults(state.colorClassValues, state.filterActive);
    std::printf("shown=%s active=%c posts=%d\n", text.substr(0, 9).c_str(), text[9], posts);
  }
  SKNotificationCenter::RemoveObserver(observer);
  // Saves every group, the stored default among them.
  CPreferences::TerminatePreferences();
  return 0;
}

}  // namespace

// In their own files.
int VerbTable(const sktool::Args& args);
int VerbColBrowser(const sktool::Args& args);
int VerbCopyFolder(const sktool::Args& args);
int VerbIPTCWindow(const sktool::Args& args);

namespace {

// One row per verb: name is compared with the first argument, usage is shown when no name matches,
// and run gets the arguments after the name with the display already open.
struct Verb {
  const char* name;
  const char* usage;
  int (*run)(const sktool::Args& args);
};

// The help text and the message for a missing verb in cmd_ui list the names separately, so a new
// row has to be added to both by hand. The usage shown for an unknown verb is built from this
// table.
const Verb kVerbs[] = {
    {"filterstrip", "filterstrip [--click CLASS [--alt|--ctrl]] [--set-default]  -- the colour-class strip; prints shown=, active=, posts=", VerbFilterStrip},
    {"tabbar", "tabbar --tabs TITLE[:COUNT],… [--select N] [--width W] [--plain] [--png FILE]  -- a tab bar in the program's style; prints each tab's place, state and count", VerbTabBar},
    {"skin", "skin [--dark] FILE.ui [--print]  -- skins the file's window; prints each widget's type, id and style classes", VerbSkin},
    {"table", "table [--cols A,B,…] [--rows N] [--move ROW,…:DROPROW] [--print]  -- a text table; prints the rows' first strings in order", VerbTable},
    {"colbrowser", "colbrowser --tree FILE [--select NAME/NAME/…] [--path]  -- a column browser over a tab-indented outline; prints the selected rows", VerbColBrowser},
    {"copyfolder", "copyfolder --copy|--move SOURCE DESTINATION  -- copies or moves SOURCE into the folder DESTINATION as a navigator drop does; prints status:", VerbCopyFolder},
    {"controls", "controls  -- a dialog of code-built controls; prints id=N code=C per report", VerbControls},
    {"listbox", "listbox [--sorted] --add A,B,…  -- prints each AddString answer, then the rows", VerbListBox},
    {"oneline", "oneline --paste  -- pastes the clipboard into a one-line field and prints its text", VerbOneLine},
    {"rename", "rename --type TEXT  -- types into a rename field; prints its text and beeps=N", VerbRename},
    {"edit", "edit --text TEXT [--sel S,E] [--range S,E]  -- prints GetSel after SetSel, then the range's text",
     VerbEdit},
    {"palette", "palette --insert ROW [--field plain|number|view]  -- double-clicks the palette's ROW over a focused field; prints text= and focus=", VerbPalette},
    {"focusedit",
     "focusedit [--codes FILE]  -- a window \"Focus Edit\" replacing typed \\CODE\\ live; Escape prints TEXT|CARET. "
     "FILE holds one code a line: CODE<TAB>replacement text",
     VerbFocusEdit},
    {"snapshot", "snapshot --folder NAME [--save NAME [--value TEXT]] [--load TITLE] [--list]  -- a snapshot button over a test handler with built-ins \"Defaults\" and \"Studio\"; --save names the snapshot through the name dialog and prints the folder, --load prints value=, --list prints the entries of a load-only menu (- a separator)", VerbSnapshot},
    {"iptc-window", "iptc-window [--pad] [--type TEXT] [--press ok|cancel] FILE  -- the IPTC Info (or Stationery Pad) window over FILE's fields; OK writes changed fields into a photo and prints changed: yes|no and the fields", VerbIPTCWindow},
    {"popup", "popup --entries A,-,B,*C --choose TITLE  -- a pull-down button (- a separator, * marked); prints the index reported for the chosen entry", VerbPopup},
};

}  // namespace

// Finds the verb by exact name and returns its status. An unknown or missing verb is reported
// without touching the display.
SKTOOL_COMMAND(cmd_ui, "ui", "ui VERB …  -- GUI harness (needs a display); verbs: colbrowser, controls, copyfolder, edit, filterstrip, focusedit, iptc-window, listbox, oneline, palette, popup, rename, skin, snapshot, table, tabbar;\n"
              "      focusedit --codes FILE reads FILE as one code a line: CODE<TAB>replacement text") {
  if (args.empty()) return sktool::Fail("ui needs a verb: colbrowser, controls, copyfolder, edit, filterstrip, focusedit, iptc-window, listbox, oneline, palette, popup, rename, skin, snapshot, table, tabbar");
  for (const Verb& verb : kVerbs) {
    if (args[0] != verb.name) continue;
    // Opened only after a verb has matched and before it runs, since the verbs create widgets at
    // once.
    if (!sktool::InitDisplay()) return sktool::Fail("ui needs a display; none could be opened (try xvfb-run)");
    // The verb's own name is cut off: "skin --dark a.ui" reaches VerbSkin as "--dark a.ui", so its
    // positional arguments hold just the file.
    return verb.run(sktool::Args(args.begin() + 1, args.end()));
  }
  std::string usage;
  for (const Verb& verb : kVerbs) usage += std::string("\n  ui ") + verb.usage;
  return sktool::Fail("unknown ui verb '" + args[0] + "'; verbs:" + usage);
}
