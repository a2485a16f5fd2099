// The variables palette over a dialog: the user double-clicks a row with the real
// pointer (xdotool) and the variable lands in the dialog's focused field, which
// keeps the focus.
#include <gtest/gtest.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/entry.h>
#include <gtkmm/fixed.h>

#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "Foundation/AppFolders.h"
#include "GtkTestSupport.h"
#include "Source_GTK/Framework/CDateTimeCtrl.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "TestSupport.h"
#include "Variables/VariableCodeTable.h"
#include "tests/support/GuiWalkSupport.h"

// From gdk/gdkx.h, whose X11 macros clash with the C++ headers.
extern "C" guint32 gdk_x11_get_server_time(GdkWindow* window);

namespace {

// Style bits given to every control Dialog creates; the multi-line view adds ES_MULTILINE to them.
constexpr uint32_t kVisible = kControlStyleVisible;

// Brings the window to the front with the focus. Without a window manager the focus
// goes to the newest request by server time; present() would stamp this one with the
// last event this process saw, older than the focus another program (sktool) took since.
void Present(Gtk::Window& window) { window.present(gdk_x11_get_server_time(window.get_window()->gobj())); }

// Polls `done` between short runs of the event loop, so a change that arrives as a GTK event can
// happen while the test waits. The condition is tested before the first pump, so one that already
// holds returns at once. `ms` counts 20 for each pump and leaves out the time `done` itself takes:
// the default of 60000 allows 3000 rounds.
bool WaitUntil(const std::function<bool()>& done, int ms = 60000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (done()) return true;
    sktest::PumpEvents(20);
  }
  // One more look after the last pump, so a condition that came true during it still counts.
  return done();
}

// A dialog with one field of each kind the palette meets.
struct Dialog {
  // The Gtk members are constructed before this body runs. In the fixture that holds a Dialog, the
  // GtkReady base is constructed before the dialog member, so whatever it prepares is in place by
  // then.
  Dialog() {
    sktest::EnsureGtk();
    window.set_title("Dialog");
    window.set_default_size(360, 260);
    window.add(fixed);
    fixed.show();
    // The controls below take &wnd as their parent, so it has to stand for the window before the
    // first of them is created.
    wnd.Attach(&window);
    plain.CreateEx(0, nullptr, "", kVisible, {10, 10, 209, 31}, &wnd, 1);
    number.CreateEx(0, nullptr, "", kVisible, {10, 40, 209, 61}, &wnd, 2);
    // The number format makes this a field that must refuse variables;
    // OnlyFieldsThatTakeVariablesReceiveThem depends on it.
    SetNumberFormat(&number, "unsigned");
    allowing.CreateEx(0, nullptr, "", kVisible, {10, 70, 209, 91}, &wnd, 3);
    // The flag is the one difference between `allowing` and `refusing`: with true the formatted
    // field accepts a variable, with false it does not.
    SKSetFieldFormatter(*allowing.GetNativeObject().AsWidget(), true);
    refusing.CreateEx(0, nullptr, "", kVisible, {10, 100, 209, 121}, &wnd, 4);
    SKSetFieldFormatter(*refusing.GetNativeObject().AsWidget(), false);
    view.Create(0, ES_MULTILINE | kVisible, {10, 130, 209, 189}, &wnd, 5);
    date.Create(kVisible, {10, 200, 209, 223}, &wnd, 6);
    window.move(420, 120);
    window.show();
    // Has to follow show(): Present() dereferences the window's GdkWindow, which exists once GTK
    // has realized the window.
    Present(window);
  }
  // The control must already have its widget, as the pointer is dereferenced at once.
  Gtk::Widget& Field(CWnd& control) { return *control.GetNativeObject().AsWidget(); }
  std::string Text(CWnd& control) {
    std::string text;
    control.GetWindowText(text);
    return text;
  }
  Gtk::Window window;
  Gtk::Fixed fixed;
  CWnd wnd;
  CEdit plain, number, allowing, refusing;
  CFocusEdit view;
  CDateTimeCtrl date;
};

// GoogleTest constructs a new fixture for each test, and with it a new dialog that is already on
// screen when SetUp runs. SetUp then focuses the plain field and opens the palette, so a test that
// does not move the focus inserts into `plain`.
class VariablesPaletteTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override {
    // The palette hides while no window of the program is active, so it is opened only once the
    // dialog has the focus.
    ASSERT_TRUE(WaitUntil([this] { return dialog.window.is_active(); })) << "the dialog never became active";
    dialog.Field(dialog.plain).grab_focus();
    VariablesPaletteController::showVariablesPalette();
    // Borrowed: the fixture does not delete the controller, and the closing test finds the same
    // one here after the palette was hidden and shown again.
    palette = VariablesPaletteController::Shared();
    ASSERT_NE(palette, nullptr);
    ASSERT_NE(palette->GetWindow(), nullptr);
    ASSERT_NE(palette->VariablesTable(), nullptr);
    // Lets the panel be mapped and laid out before the real pointer aims at one of its rows.
    sktest::PumpEvents(200);
  }

  // Looks for the exact text of a row. The index serves three ways in these tests: as the entry of
  // variablesArray(), as the row of the tree and as the index into kVariableCodeTable, so the
  // three have to keep the same order.
  int RowOf(const std::string& names) {
    const std::vector<std::string>& all = palette->variablesArray();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == names) return static_cast<int>(i);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded and
    // the search falls back to row 0. That is a valid index and a heading, which inserts nothing.
    ADD_FAILURE() << "no row " << names;
    return 0;
  }

  // Clicks the row `clicks` times with the real pointer; with `done`, waits for it
  // instead of a fixed pause.
  void ClickRow(int row, int clicks, const std::function<bool()>& done = nullptr) {
    // With `done` the click itself pauses for 0 and the polling below does the waiting; without it
    // the pause is 300. A failed ASSERT leaves ClickRow alone, and the calling test goes on to its
    // own checks.
    ASSERT_TRUE(sktest::ClickTreeRow(*palette->VariablesTable(), row, clicks, done ? 0 : 300)) << "xdotool failed";
    // The result is dropped on purpose of the caller's next EXPECT, which compares the same state
    // and prints the text that was really there.
    if (done) sktest::WaitFor(done, 20);
  }

  // What a double-click does, without the pointer.
  void Activate(int row) {
    Gtk::TreeView& table = *palette->VariablesTable();
    Gtk::TreeModel::Path path;
    path.push_back(row);
    // row_activated() emits the signal without moving the selection, and the palette builds its
    // text from the selected row, so the row is selected first.
    table.get_selection()->select(path);
    table.row_activated(path, *table.get_column(0));
  }

  std::string Description() { return palette->VariablesDescription()->get_buffer()->get_text(); }

  // Built with the fixture, before SetUp, so every test begins with empty fields.
  Dialog dialog;
  VariablesPaletteController* palette = nullptr;
};

TEST_F(VariablesPaletteTest, DoubleClickInsertsAtTheCaretAndTheFieldKeepsTheFocus) {
  Gtk::Window& panel = *palette->GetWindow();
  EXPECT_TRUE(panel.get_visible());
  // These two settings ask that the panel get no keyboard focus when it is clicked or mapped. If
  // it took the focus, the dialog would lose its active state and the entry would no longer be the
  // place to insert.
  EXPECT_FALSE(panel.get_accept_focus());
  EXPECT_FALSE(panel.get_focus_on_map());
  EXPECT_EQ(panel.get_type_hint(), Gdk::WINDOW_TYPE_HINT_UTILITY);
  // Rows run from 0 to 301, which is why the out-of-range test uses 302 as the first index past
  // the end.
  EXPECT_EQ(palette->numberOfRowsInTableView(), 302) << "MilitaryMode is off";

  auto& entry = dynamic_cast<Gtk::Entry&>(dialog.Field(dialog.plain));
  entry.set_text("[]");
  // With the caret between the brackets, an insertion there gives "[{aperture}]", while an append
  // or a replacement would give a different text.
  entry.set_position(1);
  // The row lists two names separated by a comma; the text inserted is the first of them in
  // braces.
  const int row = RowOf("aperture, f");
  ClickRow(row, 2, [&] { return dialog.Text(dialog.plain) == "[{aperture}]"; });
  EXPECT_EQ(dialog.Text(dialog.plain), "[{aperture}]");
  // One character before the caret plus the ten of "{aperture}" makes 11, just in front of the
  // closing bracket.
  EXPECT_EQ(entry.get_position(), 11) << "the caret follows the insertion";
  EXPECT_TRUE(entry.is_focus());
  EXPECT_TRUE(dialog.window.is_active()) << "the palette never takes the focus";
  EXPECT_FALSE(panel.is_active());
  EXPECT_EQ(Description(), kVariableCodeTable[row].description) << "the first click showed the description";

  // A text view takes the variable too, in place of its selection.
  dialog.view.SetWindowText("one two");
  dialog.Field(dialog.view).grab_focus();
  // Characters 4 up to 7 of "one two" are "two", so the result keeps "one " and has the variable
  // in place of the second word.
  dialog.view.SetSel(4, 7);
  ClickRow(row, 2, [&] { return dialog.Text(dialog.view) == "one {aperture}"; });
  EXPECT_EQ(dialog.Text(dialog.view), "one {aperture}");
}

TEST_F(VariablesPaletteTest, SingleClickShowsTheDescriptionAndCategoriesInsertNothing) {
  const int row = RowOf("aperture, f");
  // One click on the row after "aperture, f": the wait ends when that row's own description is
  // shown, so a description left from another row does not count.
  ClickRow(row + 1, 1, [&] { return Description() == kVariableCodeTable[row + 1].description; });
  EXPECT_EQ(Description(), kVariableCodeTable[row + 1].description);
  EXPECT_EQ(dialog.Text(dialog.plain), "") << "a single click inserts nothing";

  // The heading row shows "Camera" centred on dark grey and inserts nothing.
  ClickRow(0, 2);
  // The double-click on the heading used the fixed pause, because a field that has to stay empty
  // offers no change to wait for.
  EXPECT_EQ(Description(), kVariableCodeTable[0].description);
  EXPECT_EQ(dialog.Text(dialog.plain), "");
  EXPECT_EQ(palette->buildVariableStringFromSelectedRow(), "");
  Gtk::TreeViewColumn* column = palette->VariablesTable()->get_column(0);
  auto* renderer = dynamic_cast<Gtk::CellRendererText*>(column->get_cells().at(0));
  ASSERT_NE(renderer, nullptr);
  Glib::RefPtr<Gtk::TreeModel> model = palette->VariablesTable()->get_model();
  // Runs the column's cell data code for one row, as drawing would, and leaves the result in the
  // renderer's properties, where it can be read without looking at pixels.
  column->cell_set_cell_data(model, model->children()[0], false, false);
  EXPECT_EQ(renderer->property_text().get_value(), "Camera");
  EXPECT_FLOAT_EQ(renderer->property_xalign().get_value(), 0.5f);
  EXPECT_TRUE(renderer->property_cell_background_set().get_value());
  // One renderer serves the heading and the ordinary row, so setting up "aperture, f" must also
  // undo the heading's look: alignment back from 0.5 to 0 and the background off again.
  column->cell_set_cell_data(model, model->children()[row], false, false);
  EXPECT_EQ(renderer->property_text().get_value(), "aperture, f");
  EXPECT_FLOAT_EQ(renderer->property_xalign().get_value(), 0.0f);
  EXPECT_FALSE(renderer->property_cell_background_set().get_value());
}

TEST_F(VariablesPaletteTest, OnlyFieldsThatTakeVariablesReceiveThem) {
  const int row = RowOf("aperture, f");
  const struct {
    const char* name;
    CWnd* field;
    bool receives;
  } rows[] = {{"number format", &dialog.number, false},
              {"formatter that allows variables", &dialog.allowing, true},
              {"formatter", &dialog.refusing, false},
              {"plain field", &dialog.plain, true}};
  // Each field is checked twice over: by the answer about the focused field, and by what an
  // activated row really leaves in it. All four start empty, so a refusal shows as an empty text.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    dialog.Field(*r.field).grab_focus();
    EXPECT_EQ(VariablesPaletteController::canPasteIntoFirstResponderForWindow(&dialog.window), r.receives);
    Activate(row);
    EXPECT_EQ(dialog.Text(*r.field), r.receives ? "{aperture}" : "");
  }
  // The fields of a date picker are numbers.
  auto* picker = dynamic_cast<SKDatePicker*>(dialog.date.GetNativeObject().AsWidget());
  ASSERT_NE(picker, nullptr);
  // The focus goes to one of the picker's inner fields, as that is where a user's caret would be.
  picker->Fields()[0]->grab_focus();
  EXPECT_FALSE(VariablesPaletteController::canPasteIntoFirstResponderForWindow(&dialog.window));
  // A button has the focus: nothing to insert into.
  Gtk::Button button("OK");
  // The button is a local, so it is destroyed, and leaves the dialog's container, before the
  // fixture takes the dialog apart.
  dialog.fixed.put(button, 250, 10);
  button.show();
  button.grab_focus();
  EXPECT_FALSE(VariablesPaletteController::canPasteIntoFirstResponderForWindow(&dialog.window));
  EXPECT_FALSE(VariablesPaletteController::canPasteIntoFirstResponderForWindow(nullptr));
}

TEST_F(VariablesPaletteTest, ClosingHidesTheSameWindowWhichComesBackInItsPlace) {
  Gtk::Window* panel = palette->GetWindow();
  panel->move(30, 40);
  sktest::PumpEvents(200);
  int x = 0, y = 0;
  // The position is read back instead of assumed to be 30, 40, since a window manager may place
  // the window differently. The later comparison is against this reading.
  panel->get_position(x, y);
  // close() queues the delete event, so the events are pumped before the panel is checked.
  panel->close();
  sktest::PumpEvents(100);
  EXPECT_FALSE(panel->get_visible());
  EXPECT_FALSE(VariablesPaletteController::IsShown());
  // Hidden by the user, it stays hidden when the program comes back to the front.
  VariablesPaletteController::appBecameInactive();
  // An inactive and active pair brings back a palette that was hidden for lack of an active
  // window; after a close by the user the same pair must change nothing.
  VariablesPaletteController::appBecameActive();
  EXPECT_FALSE(panel->get_visible());

  VariablesPaletteController::showVariablesPalette();
  sktest::PumpEvents(200);
  EXPECT_EQ(VariablesPaletteController::Shared(), palette);
  EXPECT_EQ(palette->GetWindow(), panel);
  EXPECT_TRUE(panel->get_visible());
  int x2 = -1, y2 = -1;
  panel->get_position(x2, y2);
  EXPECT_EQ(x2, x);
  EXPECT_EQ(y2, y);
}

TEST_F(VariablesPaletteTest, HidesWhileNoWindowOfTheProgramIsActive) {
  Gtk::Window* panel = palette->GetWindow();
  ASSERT_TRUE(panel->get_visible());
  // With the dialog hidden no window of the program is active, because the panel does not take the
  // focus itself.
  dialog.window.hide();
  EXPECT_TRUE(WaitUntil([panel] { return !panel->get_visible(); })) << "the palette stayed on screen";
  // IsShown() tells what the user asked for, not what is on screen: it stays true while the panel
  // is hidden for this reason, and is false after the user closed it.
  EXPECT_TRUE(VariablesPaletteController::IsShown());
  dialog.window.show();
  Present(dialog.window);
  EXPECT_TRUE(WaitUntil([panel] { return panel->get_visible(); })) << "the palette did not come back";
}

TEST_F(VariablesPaletteTest, AnOutOfRangeRowIsLoggedAndShowsTheFirst) {
  // The log goes to a folder of this test's own before the first bad index is used, so the file
  // read below holds the lines written here.
  const std::string logDir = sktest::MakeTempDir("log");
  SKLibUtils::SetDiskCachePath(logDir + "/");
  // Index -1 falls back to row 0, whose raw text is "Camera]". The heading test sees "Camera" in
  // the cell, so the bracket belongs to the data and not to what the user sees.
  EXPECT_EQ(palette->objectValueForRow(-1), "Camera]");
  EXPECT_EQ(palette->objectValueForRow(302), "Camera]");
  EXPECT_EQ(palette->objectValueForRow(1), kVariableCodeTable[1].names);
  const std::string log = sktest::ReadFile(logDir + "/SK.log");
  EXPECT_NE(log.find("Variables drawer: rowIndex (-1) out of range, please report to \n"), std::string::npos) << log;
  EXPECT_NE(log.find("rowIndex (302) out of range"), std::string::npos);
}

TEST_F(VariablesPaletteTest, SktoolInsertsIntoItsFocusedEntry) {
  // The tool runs as a separate process with its own window, and reports the field's text and the
  // focus on its standard output.
  sktest::RunResult r = sktest::Run({sktest::SktoolPath(), "ui", "palette", "--insert", "aperture, f"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("text={aperture}\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("focus=entry\n"), std::string::npos) << r.out;
  r = sktest::Run({sktest::SktoolPath(), "ui", "palette", "--insert", "aperture, f", "--field", "number"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // A field that refuses variables stays empty and is no error for the tool: the exit code is
  // still 0. A row name that does not exist gives 2.
  EXPECT_NE(r.out.find("text=\n"), std::string::npos) << r.out;
  EXPECT_EQ(sktest::Run({sktest::SktoolPath(), "ui", "palette", "--insert", "no such row"}).exitCode, 2);
}

}  // namespace
