// Scripted dialogs on real windows: the events the window sends, the control
// factory, the queries that need widgets, modal children, the column browser's
// delegate and the "Preparing to Ingest" wait.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/AppFolders.h"
#include "Ingest/IngestTaskSpec.h"
#include "Ingest/IngestTasks.h"
#include "Ingest/SilentIngestTasksUI.h"
#include "KIV/KIV.h"
#include "Scripting/RubyBridge.h"
#include "Source_GTK/Framework/CButton.h"
#include "Source_GTK/Framework/CComboBox.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/CListBox.h"
#include "Source_GTK/Framework/CSKColumnBrowser.h"
#include "Source_GTK/Framework/CSpinButtonCtrl.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKResultCodes.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/WatermarkDialogSeam.h"
#include "Source_GTK/Scripting/DynColumnBrowserDelegate.h"
#include "Source_GTK/Scripting/DynDialog.h"
#include "Source_GTK/Scripting/LiveIngestDialog.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/ScriptedDialogTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// Builds dialogs from a Ruby class evaluated in the dialog's own context and compares both ends:
// the script's log of what it was told and the events that the C++ side reports to eventObserver.
// Controls are addressed by numeric script ids, which IdOf reads from Ruby and ControlFor turns
// into control objects. The later tests start ingest tasks with a thread that does nothing and a
// UI that only notes being shown, so the test itself decides when the waiting window may close.
// This variable exists for its initialiser, which registers the bridge environment before the
// tests run; gtest then owns it.
[[maybe_unused]] const testing::Environment* const kBridge = testing::AddGlobalTestEnvironment(new sktest::DialogBridgeEnvironment);

using Events = std::vector<std::pair<long, std::string>>;

// A probe class: logs every event, answers the column browser and runs what
// the test queues in @on (event => code).
const char* const kProbe = R"(
module SK
  class Probe < SK::Dlg::DynDialog
    attr_reader :log
    def initialize
      super
      @log = []
      @on = {}
      set_min_size(200, 150)
      set_window_position(60, 60, 320, 240)
    end
    def on(event, &blk); @on[event] = blk; end
    def make(name, kind, opts = {}, parent = nil)
      opts = opts.merge('parent' => parent) if parent
      c = create_control(name, kind, opts)
      c.rect = [10, 10, 100, 24]
      instantiate_controls
      c.id
    end
    def handle_event(id, event, *args)
      @log << [id, event]
      case event
      when :query_num_rows_in_column then return 3
      when :query_display_cell_at_row_col
        row, col, _path = args
        return row == 2 ? 'not a hash' : { 'text' => "r#{row}c#{col}", 'is_leaf' => col > 0 }
      end
      blk = @on[event]
      blk.call(id, *args) if blk
      super
    end
  end
end
)";

// Holds one Probe dialog per test. Eval runs code in that dialog's Ruby context, where dlg is the
// dialog object and bridge is set by SetUp.
class DynDialogTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override {
    dialog = std::make_unique<DynDialog>();
    // Installed before the Ruby dialog is created, so events are recorded from the start.
    dialog->eventObserver = [this](uint64_t id, const std::string& event, long) {
      events.emplace_back(static_cast<long>(id), event);
    };
    // The class must be known to this context before CreateRubyDialog can look it up by name.
    dialog->Context().Eval(kProbe);
    dialog->CreateRubyDialog("Probe", nullptr);
    // The variable stays defined for later Eval calls, which use it by name. The closing nil keeps
    // the object itself from becoming the result.
    Eval("bridge = SK::Dlg.bridge; nil");
  }
  // The observer writes into events, a member declared after dialog and so destroyed before it.
  // Resetting here makes sure that an event sent while the dialog is torn down still finds the
  // vector alive.
  void TearDown() override { dialog.reset(); }
  std::string Eval(const std::string& code) { return dialog->Context().Eval(code); }
  // The parentheses make to_s apply to the whole expression. Text that isn't a number gives 0,
  // which is no valid control id.
  long IdOf(const std::string& code) { return std::atol(Eval("(" + code + ").to_s").c_str()); }
  // The error text of the code in the dialog's context, "" without one.
  std::string ErrorOf(const std::string& code) {
    // The code stands on lines of its own, so it may hold several statements. Exception is
    // rescued, not just StandardError, so that whatever the bridge raises comes back as text.
    return Eval("begin\n" + code + "\n''\nrescue Exception => e\ne.message\nend");
  }
  long DialogId() { return static_cast<long>(dialog->DialogId()); }
  // Null when the control is gone or isn't a button; callers must pass the id of a living button.
  CButton* Button(long id) { return dynamic_cast<CButton*>(dialog->ControlFor(id)); }
  std::string NativeTooltip(long id) {
    Gtk::Widget* widget = dialog->ControlFor(id) ? dialog->ControlFor(id)->GetNativeObject().AsWidget() : nullptr;
    return widget ? std::string(widget->get_tooltip_text()) : std::string();
  }
  // Keeps the order of the events, so a test can check the first and last one an id received.
  std::vector<std::string> Named(const Events& list, long id) {
    std::vector<std::string> out;
    for (const auto& [eventId, name] : list)
      if (eventId == id) out.push_back(name);
    return out;
  }
  // Runs the dialog; `during` runs once the window is shown, then it is ended with `code`.
  int Run(std::function<void()> during, int code = 1) {
    // RunModal blocks, so everything that happens during the run comes from this timer. GLib
    // doesn't dispatch a source again while its callback is running, so pumping events inside it
    // can't start a second round.
    sigc::connection once = Glib::signal_timeout().connect(
        [this, during, code] {
          // Returning true keeps the timer polling until the window has been initialised; the
          // false at the end removes it.
          if (!dialog->IsInitialised()) return true;
          // Gives the events that follow showing the window time to arrive before the test acts.
          sktest::PumpEvents(300);
          if (during) during();
          sktest::PumpEvents(100);
          Eval("dlg.end_dialog(" + std::to_string(code) + ")");
          return false;
        },
        50);
    const int result = dialog->RunModal();
    // Matters when the dialog ends before the timer has done its work: the callback would
    // otherwise stay armed and act on a finished dialog.
    once.disconnect();
    return result;
  }

  std::unique_ptr<DynDialog> dialog;
  Events events;
};

TEST_F(DynDialogTest, ResizeComesOnceAfterInitAndNeverForTheScriptsOwnSizes) {
  // The first of two sizes that the script sets itself; the second follows during the run. Neither
  // may come back to it as a resize event.
  Eval("dlg.on(:init_dialog) { bridge.set_window_size(dlg.dlg_id, 420, 300) }; nil");
  // A timer set before the window runs ticks without an event.
  Eval("dlg.start_timer(7, 20) { }; nil");
  sktest::PumpEvents(150);
  EXPECT_TRUE(events.empty());
  // Read now because the id is 0 once the run is over, as the last check shows.
  const long id = DialogId();
  const int result = Run([this] {
    Eval("bridge.set_window_position(dlg.dlg_id, 80, 80, 460, 320); nil");
    sktest::PumpEvents(300);
  });
  EXPECT_EQ(result, IDOK);
  std::vector<std::string> names = Named(events, id);
  // An ASSERT, since the checks below index the first two names and take the last.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "init_dialog");
  EXPECT_EQ(names[1], "resize");
  // With two sizes set by the script, a count of 1 leaves only the resize that follows
  // init_dialog.
  EXPECT_EQ(std::count(names.begin(), names.end(), "resize"), 1);
  EXPECT_GT(std::count(names.begin(), names.end(), "timer"), 0);
  EXPECT_EQ(names.back(), "destroy_dialog!");
  EXPECT_EQ(dialog->DialogId(), 0u);
}

TEST_F(DynDialogTest, ClicksReachTheScriptUnderTheirScriptIds) {
  // The script ids returned here differ from the platform ids that the controls carry; events must
  // always reach the script under the former.
  const long cancel = IdOf("dlg.make(:cancel, 'button', 'label' => 'Cancel', 'does' => 'cancel')");
  const long ok = IdOf("dlg.make(:ok, 'button', 'label' => 'Go', 'default' => true)");
  const long plain = IdOf("dlg.make(:plain, 'button', 'label' => 'Plain')");
  const long list = IdOf("dlg.make(:list, 'listbox')");
  const long edit = IdOf("dlg.make(:edit, 'edit', 'value' => 'x')");
  ASSERT_GT(cancel, 0);
  // The platform ids: Cancel 2, the default button 1 (it acts as "ok").
  EXPECT_EQ(dialog->ControlFor(cancel)->GetDlgCtrlID(), 2u);
  EXPECT_EQ(dialog->ControlFor(ok)->GetDlgCtrlID(), 1u);
  EXPECT_EQ(NativeTooltip(cancel), "Cancel (Escape)");
  EXPECT_EQ(NativeTooltip(ok), "Go (Return)");

  struct Case {
    const char* what;
    std::function<void()> act;
    Events expected;
  };
  const long dlg = DialogId();
  // The order matters: the last case deletes Cancel, which earlier cases still need. After that,
  // platform id 2 has no control to claim it and is reported as the dialog's own closebox. A
  // double click on a list yields nothing here, unlike in a modal child.
  const std::vector<Case> cases = {
      {"cancel button", [&] { Button(cancel)->PerformClick(); }, {{cancel, "click"}}},
      {"default button", [&] { Button(ok)->PerformClick(); }, {{ok, "click"}}},
      {"plain button", [&] { Button(plain)->PerformClick(); }, {{plain, "click"}}},
      {"platform id 2 while Cancel claims it", [&] { dialog->OnWindowAction(nullptr, 2, WA_CLICKED); }, {{cancel, "click"}}},
      {"list selection", [&] { dialog->OnWindowAction(nullptr, list, WA_SELCHANGE); }, {{list, "sel_change"}}},
      {"list double click", [&] { dialog->OnWindowAction(nullptr, list, WA_DBLCLK); }, {}},
      {"text change", [&] { dialog->OnWindowAction(nullptr, edit, WA_TEXTCHANGE); }, {{edit, "edit_change"}}},
      {"Return in a field", [&] { dialog->OnWindowAction(nullptr, edit, WA_TEXTACTION); }, {{edit, "click"}}},
      {"close box", [&] { dialog->RequestClose(); }, {{dlg, "close_and_save"}}},
      {"after deleting Cancel, id 2",
       [&] {
         Eval("bridge.delete_control(dlg.dlg_id, " + std::to_string(cancel) + ", nil); nil");
         dialog->OnWindowAction(nullptr, 2, WA_CLICKED);
       },
       {{dlg, "closebox"}}},
  };
  for (const Case& c : cases) {
    // The list is shared by all cases and compared as a whole, so leftovers or extra events would
    // fail the next comparison.
    events.clear();
    c.act();
    sktest::PumpEvents();
    EXPECT_EQ(events, c.expected) << c.what;
  }
  EXPECT_EQ(dialog->ControlFor(cancel), nullptr);
}

TEST_F(DynDialogTest, TheFactoryRefusesWhatItCannotMakeAndReadsTheOptions) {
  const std::string dlg = std::to_string(DialogId());
  // Returns Ruby source, not a control: kind is put in quotes, while id and opts are pasted in as
  // they are, so opts must be a Ruby hash literal.
  auto make = [&](const std::string& id, const std::string& kind, const std::string& opts) {
    return "bridge.instantiate_control(" + dlg + ", " + id + ", '" + kind + "', 0, 0, 80, 24, " + opts + ")";
  };
  // Pairs of code and the exact message it must raise. Some entries first create a control that
  // works, and 5000 and 5004 stay behind for the checks further down.
  const std::vector<std::pair<std::string, std::string>> failures = {
      {make("5000", "button", "{}") + "\n" + make("5000", "button", "{}"),
       "DynDialog::instantiate_control: ctrl_id 5000 already instantiated"},
      {make("5001", "bogus", "{}"), "DynDialog::instantiate_control: unrecognized control type 'bogus'"},
      {"bridge.instantiate_control(999999, 5002, 'button', 0, 0, 8, 8, {})",
       "DynDialog::instantiate_control: m_id2cwnd NULL for dlg_id 999999"},
      {make("5003", "spin", "{'buddy' => 4242}"),
       "spin control id 5003: requested buddy control id 4242 does not exist in m_id2cwnd"},
      {"bridge.control_get_text(777, 0)", "No CWnd pointer for ctrl_id 777, caller=control_get_text"},
      {make("5004", "edit", "{}") + "\nbridge.columnbrowser_get_num_columns(5004)",
       "DynDialog::ruby_to_cpp_dispatch: Control type not ColumnBrowser for query columnbrowser_get_num_columns id "
       "5004."},
      {make("5005", "edit", "{}") + "\nbridge.end_dialog(5005, 1)",
       "Can't end_dialog for ctrl_id 5005, control was not a DynDialog or DynModalChildDialog, caller=end_dialog"},
      {"bridge.deferred_do_modal(" + dlg + ")",
       "DynDialog::ruby_to_cpp_dispatch: deferred_do_modal: dlg_id " + dlg + " is not a DynModalChildDialog."},
  };
  for (const auto& [code, message] : failures) EXPECT_EQ(ErrorOf(code), message) << code;
  // The spin whose buddy was missing must not be left half registered.
  EXPECT_EQ(dialog->ControlFor(5003), nullptr);
  // Deleting frees the id: 5000 was a button and can now be made again as a checkbox.
  EXPECT_EQ(ErrorOf("bridge.delete_control(" + dlg + ", 5000, nil)\n" + make("5000", "checkbox", "{}")), "");

  // A spin starts at its buddy's number, whatever "value" says.
  EXPECT_EQ(ErrorOf(make("5010", "edit", "{'value' => '12', 'formatter' => 'unsigned'}") + "\n" +
                    make("5011", "spin", "{'buddy' => 5010, 'value' => 3, 'min' => 0, 'max' => 99}")),
            "");
  auto* spin = dynamic_cast<CSpinButtonCtrl*>(dialog->ControlFor(5011));
  ASSERT_NE(spin, nullptr);
  // The buddy's text "12" beats the spin's own value of 3.
  EXPECT_EQ(spin->GetPos(), 12);
  // A field with a formatter or a buddy is a plain edit; one without is a focus edit.
  EXPECT_NE(dynamic_cast<CEdit*>(dialog->ControlFor(5010)), nullptr);
  EXPECT_NE(dynamic_cast<CFocusEdit*>(dialog->ControlFor(5004)), nullptr);
  EXPECT_EQ(ErrorOf(make("5012", "checkbox", "{'checked' => true}")), "");
  EXPECT_EQ(Eval("bridge.control_checked(5012, 0).inspect"), "true");
  // Queries that don't fit the control answer with a neutral value and don't raise: an edit is
  // unchecked, has no position and gives black as its colour.
  EXPECT_EQ(Eval("bridge.control_checked(5010, 0).inspect"), "false");
  EXPECT_EQ(Eval("bridge.control_getpos(5010, 0).inspect"), "nil");
  EXPECT_EQ(Eval("bridge.control_get_color_hex(5010, 0)"), "000000");
  EXPECT_EQ(ErrorOf(make("5013", "colorbutton", "{'value' => '1a2B3c'}")), "");
  // The colour comes back in lower case, however the script wrote it.
  EXPECT_EQ(Eval("bridge.control_get_color_hex(5013, 0)"), "1a2b3c");
}

TEST_F(DynDialogTest, ListQueriesAndTextKeepTheirRules) {
  const long combo = IdOf("dlg.make(:combo, 'combobox')");
  const long list = IdOf("dlg.make(:list, 'listbox')");
  // A text view keeps a selection without focus (a field only while edited).
  const long edit = IdOf("dlg.make(:edit, 'edit', 'value' => '0123456789', 'multiline' => true)");
  // Both controls get the same text, so the lookups below differ only by the kind of control.
  for (long id : {combo, list}) Eval("bridge.control_add_item(" + std::to_string(id) + ", 0, 'ABC'); nil");
  auto find = [&](long id, const char* text) {
    return Eval("bridge.control_find_item(" + std::to_string(id) + ", 0, '" + text + "').inspect");
  };
  // A combo box compares case, so "abc" isn't found there; a list box ignores case and finds it at
  // index 0. "abd" shows that the letters still have to match.
  EXPECT_EQ(find(combo, "ABC"), "0");
  EXPECT_EQ(find(combo, "abc"), "nil");
  EXPECT_EQ(find(list, "abc"), "0");
  EXPECT_EQ(find(list, "abd"), "nil");

  auto* field = dynamic_cast<CRichEditCtrl*>(dialog->ControlFor(edit));
  ASSERT_NE(field, nullptr);
  // A text view whose colours the theme alone gives.
  EXPECT_NE(dynamic_cast<NoColorChangeTextView*>(field->GetNativeObject().AsWidget()), nullptr);
  // The selection lies beyond the end of the text that is set next, so both of its ends have to
  // move to the new end.
  field->SetSel(5, 9);
  Eval("bridge.control_set_text(" + std::to_string(edit) + ", 0, 'äbc'); nil");
  // Start values that no selection has, so the checks below can't pass unless GetSel fills them
  // in.
  int32_t start = -1, end = -1;
  field->GetSel(start, end);
  // Positions count characters, not bytes: "äbc" takes 4 bytes in UTF-8 but is 3 characters long.
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 3);
  EXPECT_EQ(Eval("bridge.control_get_text(" + std::to_string(edit) + ", 0)"), "äbc");
}

TEST_F(DynDialogTest, EndDialogCodesGiveTheRunsResult) {
  // Only code 1 means OK; 2 shows that other non-zero codes count as cancel too.
  for (auto [code, expected] : {std::pair{1, IDOK}, std::pair{0, IDCANCEL}, std::pair{2, IDCANCEL}}) {
    // A dialog that has run has lost its id, so each code gets a new one; the assignment in SetUp
    // destroys the one before.
    SetUp();
    EXPECT_EQ(Run(nullptr, code), expected) << code;
  }
}

TEST_F(DynDialogTest, AModalChildRunsAfterTheHandlerThatAskedForIt) {
  const long button = IdOf("dlg.make(:open, 'button', 'label' => 'Open')");
  const long child = IdOf("dlg.make(:child, 'modal_child')");
  const long list = IdOf("dlg.make(:child_list, 'listbox', {}, " + std::to_string(child) + ")");
  // The handler asks for the child and then logs its own end. If the child ran at once, its
  // init_dialog would be logged ahead of handler_done.
  Eval("dlg.on(:click) { |id| if id == " + std::to_string(button) + " then bridge.deferred_do_modal(" +
       std::to_string(child) + "); dlg.log << :handler_done end }; nil");
  Events during;
  // PerformClick returns only after the child has run, so the child has to be driven from a timer
  // that is set up before the click.
  sigc::connection watch = Glib::signal_timeout().connect(
      [&] {
        auto* modal = dynamic_cast<DynModalChildDialog*>(dialog->ControlFor(child));
        // The child's control exists long before it runs, so finding it isn't enough; its modal
        // loop must be running as well.
        if (!modal || !SKModal::IsRunningFor(modal->GetDialogWindow())) return true;
        // Drops the click on the button and the child's opening events, leaving only what the
        // double click causes.
        events.clear();
        // A list's double click in a child is a click.
        modal->OnWindowAction(dialog->ControlFor(list), static_cast<uint32_t>(list), WA_DBLCLK);
        // Copied at once, because ending the child adds further events.
        during = events;
        Eval("bridge.end_dialog(" + std::to_string(child) + ", 1); nil");
        return false;
      },
      50);
  Button(button)->PerformClick();
  // The callback refers to local variables, so it must not outlive this function if the child
  // never ran.
  watch.disconnect();
  EXPECT_EQ(during, (Events{{list, "click"}}));
  // Probe logs pairs of id and event, while the handler adds a bare symbol. For the symbol e is
  // nil and the name is printed alone, so the text reads like "5:click handler_done".
  const std::string log = Eval("dlg.log.map { |id, e| e ? \"#{id}:#{e}\" : id.to_s }.join(' ')");
  const std::string childInit = std::to_string(child) + ":init_dialog";
  ASSERT_NE(log.find("handler_done"), std::string::npos) << log;
  ASSERT_NE(log.find(childInit), std::string::npos) << log;
  EXPECT_LT(log.find("handler_done"), log.find(childInit)) << log;
  EXPECT_NE(log.find(std::to_string(child) + ":destroy_dialog!"), std::string::npos) << log;
  // The child is gone once it has run.
  EXPECT_EQ(dialog->ControlFor(child), nullptr);
}

TEST(ColumnBrowserPathTextTest, ListsTheSelectedRows) {
  // The spaces inside the brackets belong to the format and not to the numbers, so an empty path
  // leaves two of them in a row.
  const std::vector<std::pair<std::vector<int16_t>, std::string>> cases = {
      {{2, 5}, "[ 2, 5 ]"}, {{}, "[  ]"}, {{0}, "[ 0 ]"}};
  for (const auto& [path, text] : cases) EXPECT_EQ(ColumnBrowserPathText(path), text);
}

TEST_F(DynDialogTest, ColumnBrowserCellsComeFromTheScriptOnceUntilTheSelectionChanges) {
  const long id = IdOf("dlg.make(:browser, 'columnbrowser')");
  auto* browser = dynamic_cast<CSKColumnBrowser*>(dialog->ControlFor(id));
  ASSERT_NE(browser, nullptr);
  // The cells are requested straight from the delegate, so the counts below don't depend on what
  // the widget happens to draw.
  auto* delegate = dynamic_cast<DynColumnBrowserDelegate*>(browser->Delegate());
  ASSERT_NE(delegate, nullptr);
  Eval("bridge.columnbrowser_load_column_zero(" + std::to_string(id) + "); nil");
  EXPECT_EQ(Eval("bridge.columnbrowser_get_num_columns(" + std::to_string(id) + ").to_s"), "1");
  // The 3 is Probe's answer to query_num_rows_in_column.
  EXPECT_EQ(delegate->GetNumberOfRowsInColumn(0), 3);

  CSKColumnBrowserCell cell;
  delegate->GetCellAtRowColumn(cell, 1, 0);
  // Probe builds the text from row and column and calls a cell a leaf when its column is above 0,
  // so row 1 of column 0 is "r1c0" and no leaf.
  EXPECT_EQ(cell.text, "r1c0");
  EXPECT_FALSE(cell.leaf);
  const int evaluations = delegate->EvaluationCount();
  CSKColumnBrowserCell again;
  delegate->GetCellAtRowColumn(again, 1, 0);
  EXPECT_EQ(again.text, "r1c0");
  // An unchanged count proves that the second request was answered from what the delegate had
  // kept, without running the script.
  EXPECT_EQ(delegate->EvaluationCount(), evaluations);
  // A new selection asks again.
  Eval("bridge.columnbrowser_select_row_in_column(" + std::to_string(id) + ", 1, 0); nil");
  // The arguments of the call above are row 1, then column 0, so the path holds the one row
  // selected in column 0.
  EXPECT_EQ(Eval("bridge.columnbrowser_get_selected_path(" + std::to_string(id) + ").inspect"), "[1]");
  delegate->GetCellAtRowColumn(again, 1, 0);
  EXPECT_GT(delegate->EvaluationCount(), evaluations);
  // An answer that is not a Hash leaves the cell as it was.
  CSKColumnBrowserCell kept;
  kept.text = "kept";
  // For row 2 Probe returns a plain string in place of a hash.
  delegate->GetCellAtRowColumn(kept, 2, 0);
  EXPECT_EQ(kept.text, "kept");
  // A click carries row, column and the path.
  Eval("$clicked = nil; dlg.on(:click) { |*a| $clicked = a.inspect }; nil");
  delegate->OnItemClicked();
  // The handler receives the control's id first, then row 1, column 0 and the path [1].
  EXPECT_EQ(Eval("$clicked.to_s"), "[" + std::to_string(id) + ", 1, 0, [1]]");
}

// ---- "Preparing to Ingest" ----

class IdleThread : public IngestCopyThreadInterface {
 public:
  // With no work done, a task never finishes its numbering by itself; only SetSeqnAllocationDone
  // in the test changes that.
  void Start() override {}
  void operator()() override {}
};

// The least an ingest needs: no source paths, nothing to unmount, and one switch for whether the
// task hands out sequence numbers, which is what the waiting window looks for.
class TaskSetup : public IngestTaskSpec {
 public:
  explicit TaskSetup(bool numbers) : m_numbers(numbers) {}
  void GetSourcePaths(std::vector<std::string>& out) const override { out.clear(); }
  bool UsesSequenceNumbers() const override { return m_numbers; }
  bool UnmountWhenDone() const override { return false; }
  int GetOpenContactSheetsMode() const override { return 0; }

 private:
  bool m_numbers;
};

// Remembers whether it was shown, so a test can tell if the tasks dialog was asked to appear.
class QuietUI : public SilentIngestTasksUI {
 public:
  bool IsVisible() override { return shown; }
  void Show() override { shown = true; }
  bool shown = false;
};

class ScanWaitTest : public ::testing::Test, public sktest::GtkReady {
 protected:
  void SetUp() override { CIngestTasksDialog::SetUI(&ui); }
  // The tasks dialog goes first, while its UI is still set, and the pointer is cleared next,
  // because ui dies with the fixture.
  void TearDown() override {
    CIngestTasksDialog::DestroyTasksDialog();
    CIngestTasksDialog::SetUI(nullptr);
  }
  // Returns the id under which the task's numbering and cancel state are queried. With numbers
  // set, the task counts as allocating until it is marked done.
  uint32_t Start(bool numbers) {
    return CIngestTasksDialog::StartIngestTask(new IdleThread, std::make_shared<TaskSetup>(numbers),
                                               KIVPrefs::GetGlobalKIVPrefs());
  }
  QuietUI ui;
};

TEST_F(ScanWaitTest, ClosesAtTheNextTickOnceTheNumberingIsDone) {
  EXPECT_FALSE(WaitForSeqnAllocation());  // nothing allocates: no window
  const uint32_t allocating = Start(true);
  std::string title;
  std::chrono::steady_clock::time_point cleared;
  // Set up before the wait, which blocks in its own modal loop; the callback then runs with that
  // window open.
  sktest::WhenModal([&](Gtk::Window& window) {
    title = window.get_title();
    sktest::PumpEvents(300);
    cleared = std::chrono::steady_clock::now();
    // The callback never closes the window itself. The wait has to notice on its own that no task
    // is allocating any more.
    SetSeqnAllocationDone(allocating, true);
  });
  // False means that the wait ended without a cancel, the same answer as when there was nothing to
  // wait for.
  EXPECT_FALSE(WaitForSeqnAllocation());
  // Measured from the moment the numbering was marked done, so the time spent opening the window
  // and pumping events isn't counted.
  const auto waited = std::chrono::steady_clock::now() - cleared;
  EXPECT_EQ(title, "Preparing to Ingest");
  // A 100 ms timer: a loose bound that still tells a tick from no tick.
  EXPECT_LT(waited, std::chrono::milliseconds(1500));
  EXPECT_FALSE(IsTaskCancelled(allocating));
}

TEST_F(ScanWaitTest, CancelStopsOnlyTheAllocatingTasks) {
  const uint32_t allocating = Start(true);
  const uint32_t plain = Start(false);
  // Uses numbers like the first task but is marked done before the wait, so Cancel must leave it
  // running.
  const uint32_t done = Start(true);
  SetSeqnAllocationDone(done, true);
  // Starting tasks may already have shown the UI; clearing the flag ties the last check to the
  // cancel.
  ui.shown = false;
  sktest::WhenModal([&](Gtk::Window& window) {
    sktest::PumpEvents(200);
    sktest::ClickButton(window, "Cancel");
  });
  // True reports the cancel to the caller.
  EXPECT_TRUE(WaitForSeqnAllocation());
  EXPECT_TRUE(IsTaskCancelled(allocating));
  EXPECT_FALSE(IsTaskCancelled(plain));
  EXPECT_FALSE(IsTaskCancelled(done));
  EXPECT_TRUE(ui.shown);
}

// A script's Watermark… button opens the program's watermark dialog on the
// script's settings, over the innermost modal window, and answers what it edited;
// without one the settings come back unchanged.
std::vector<std::string> gWatermarkEdits;
// Stands in for the real dialog: notes the settings it was given and whether it had a parent, then
// replaces them. Returning true reports that they were edited.
bool EditWatermarkXml(Gtk::Window* parent, std::string& xml) {
  gWatermarkEdits.push_back(xml + (parent ? " over a window" : " without a window"));
  xml = "<edited/>";
  return true;
}

TEST_F(DynDialogTest, TheWatermarkButtonOpensTheProgramsWatermarkDialog) {
  // Static because the program's service table holds only a pointer to it.
  static const WatermarkDialogServices editing{&EditWatermarkXml, nullptr};
  struct Case {
    const WatermarkDialogServices* services;
    const char* answer;
    std::vector<std::string> edits;
  } cases[] = {
      {&editing, "<edited/>", {"<w/> over a window"}},
      {nullptr, "<w/>", {}},
  };
  // The first case has an editor and gets its answer. The second has none, so the settings come
  // back as sent and no edit is recorded.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    gWatermarkEdits.clear();
    sktest::SetProgramService(&ProgramServices::watermarkDialog, c.services);
    std::string answer;
    // Asked while the dialog runs, since the editor's parent is the innermost modal window;
    // outside a run there would be none to open over.
    Run([&] { answer = Eval("bridge.watermark_button_clicked(dlg.dlg_id, '<w/>')"); });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(gWatermarkEdits, c.edits);
    // The finished dialog can't be used for the next case, so a new one is set up as in SetUp, but
    // without the observer, as no events are compared here.
    dialog = std::make_unique<DynDialog>();
    dialog->Context().Eval(kProbe);
    dialog->CreateRubyDialog("Probe", nullptr);
    Eval("bridge = SK::Dlg.bridge; nil");
  }
  // The service table is shared by the whole program, so the test leaves it without an editor for
  // those that follow.
  sktest::SetProgramService(&ProgramServices::watermarkDialog, static_cast<const WatermarkDialogServices*>(nullptr));
}

}  // namespace
