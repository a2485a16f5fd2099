// The GUI harness: `sktool ui VERB …` builds one of the program's controls or
// dialogs in code, drives it and prints what it reports. Every verb needs a
// display. Add a verb by adding a row to kVerbs.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include <gtkmm/treeview.h>

#include "Foundation/StringUtils.h"
#include "Sktool.h"
#include "Source_GTK/Framework/CButton.h"
#include "Source_GTK/Framework/CComboBox.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CListBox.h"
#include "Source_GTK/Framework/CStatic.h"
#include "Source_GTK/Framework/SKFramework.h"
#include "Source_GTK/Framework/SKWindowStyle.h"

namespace {

// A dialog built in code with one of each control; it prints every action report
// and ends on its OK (id 1) or Cancel (id 2) button.
class ControlsDialog : public CDialog, public WindowActionCallbackHandler {
 public:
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
    m_popup.Create(CBS_SORT | kControlStyleVisible, {20, 110, 199, 131}, this, 8);
    for (const char* item : {"Gamma", "Alpha", "Beta"}) m_popup.AddString(item);
    m_popup.SetCurSel(0);
    m_combo.Create(CBS_DROPDOWN | kControlStyleVisible, {220, 110, 419, 131}, this, 9);
    m_combo.AddString("Paris");
    m_list.Create(LBS_SORT | kControlStyleVisible, {20, 145, 419, 229}, this, 10);
    for (const char* item : {"Oslo", "Rome", "Bern"}) m_list.AddString(item);
    m_cancel.Create("Cancel", BS_PUSHBUTTON | kControlStyleVisible, {240, 250, 329, 279}, this, 2);
    m_ok.Create("OK", BS_DEFPUSHBUTTON | kControlStyleVisible, {340, 250, 419, 279}, this, 1);
    for (CWnd* control : std::initializer_list<CWnd*>{&m_check, &m_radio1, &m_radio2, &m_popup, &m_combo, &m_list,
                                                      &m_cancel, &m_ok})
      control->SetWindowActionCallbackHandler(this);
  }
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
  CDialog host;
  host.Create(kStyleCaption, nullptr);
  CListBox list;
  list.Create((sktool::Flag(args, "--sorted") ? LBS_SORT : 0) | kControlStyleVisible, {0, 0, 199, 199}, &host, 1);
  for (const std::string& item : items) std::printf("%d\n", list.AddString(item.c_str()));
  Gtk::TreeView* table = list.Table();
  const auto& columns = list.DataSource().GetColumns();
  for (const Gtk::TreeRow& row : table->get_model()->children())
    std::printf("%s\n", Glib::ustring(row[columns.text]).c_str());
  return 0;
}

struct Verb {
  const char* name;
  const char* usage;
  int (*run)(const sktool::Args& args);
};

const Verb kVerbs[] = {
    {"controls", "controls  -- a dialog of code-built controls; prints id=N code=C per report", VerbControls},
    {"listbox", "listbox [--sorted] --add A,B,…  -- prints each AddString answer, then the rows", VerbListBox},
};

}  // namespace

SKTOOL_COMMAND(cmd_ui, "ui", "ui VERB …  -- GUI harness (needs a display); verbs: controls, listbox") {
  if (args.empty()) return sktool::Fail("ui needs a verb: controls, listbox");
  for (const Verb& verb : kVerbs) {
    if (args[0] != verb.name) continue;
    if (!SKFrameworkInit(nullptr, nullptr)) return sktool::Fail("ui needs a display; none could be opened (try xvfb-run)");
    return verb.run(sktool::Args(args.begin() + 1, args.end()));
  }
  std::string usage;
  for (const Verb& verb : kVerbs) usage += std::string("\n  ui ") + verb.usage;
  return sktool::Fail("unknown ui verb '" + args[0] + "'; verbs:" + usage);
}
