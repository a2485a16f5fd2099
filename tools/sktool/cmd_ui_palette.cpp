// `sktool ui palette`: a dialog with one focused field and the variables palette
// over it; a row is double-clicked and the field's text and focus are printed.
#include <glibmm/main.h>
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "Sktool.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/SKWindowStyle.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"

namespace {

// Runs the GTK main loop by hand for at least ms milliseconds: it drains what is pending, sleeps 5
// ms and repeats until the deadline. The test comes last, so even 0 gives one full round.
void PumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    g_usleep(5000);
  } while (std::chrono::steady_clock::now() < end);
}

}  // namespace

int VerbPalette(const sktool::Args& args) {
  std::string names, kind = "plain";
  if (!sktool::Option(args, "--insert", names)) return sktool::Fail("palette needs --insert ROW, e.g. 'aperture, f'");
  // A bare --field is refused here, so the default "plain" stands only when the option is absent.
  if (sktool::Flag(args, "--field") && !sktool::Option(args, "--field", kind)) return sktool::Fail("--field needs a kind");
  if (kind != "plain" && kind != "number" && kind != "view")
    return sktool::Fail("--field is plain, number or view, not " + kind);

  CWnd dialog;
  dialog.CreateEx(0, nullptr, "Palette Test", kStyleCaption | kStyleSysMenu, {420, 120, 739, 239}, nullptr, 0);
  Gtk::Window* window = dialog.GetNativeObject().AsWindow();
  if (!window) return sktool::Fail("the test dialog could not be built");
  CEdit field;
  const bool view = kind == "view";
  field.CreateEx(0, nullptr, "", (view ? ES_MULTILINE : 0) | kControlStyleVisible, {10, 10, 299, view ? 89 : 31},
                 &dialog, 1);
  if (kind == "number") SetNumberFormat(&field, "unsigned");
  window->show();
  window->present();
  // Waits for the window to become active in 20 ms steps and goes on after about 3000 ms
  // regardless, so a desktop that never activates it cannot hang the command.
  for (int waited = 0; waited < 3000 && !window->is_active(); waited += 20) PumpFor(20);
  Gtk::Widget* widget = field.GetNativeObject().AsWidget();
  // The field must hold the focus before the palette opens, because the report at the end compares
  // the dialog's focus with this same widget.
  widget->grab_focus();
  PumpFor(50);

  VariablesPaletteController::showVariablesPalette();
  PumpFor(100);
  VariablesPaletteController* palette = VariablesPaletteController::Shared();
  if (!palette || !palette->VariablesTable()) return sktool::Fail("the palette could not be built");
  const std::vector<std::string>& rows = palette->variablesArray();
  int row = -1;
  // The whole row text has to match, comma included, and the search stops at the first match, so a
  // duplicate further down is never picked.
  for (size_t i = 0; i < rows.size() && row < 0; ++i)
    if (rows[i] == names) row = static_cast<int>(i);
  if (row < 0) return sktool::Fail("the palette has no row '" + names + "'");
  // The signal a double-click on the row sends.
  Gtk::TreeModel::Path path;
  // A path with one index addresses a top-level row, which relies on the table showing its rows in
  // the order of variablesArray().
  path.push_back(row);
  Gtk::TreeView& table = *palette->VariablesTable();
  table.get_selection()->select(path);
  table.row_activated(path, *table.get_column(0));
  // Gives work queued by the activation time to run before the text and focus are read.
  PumpFor(50);

  std::string text;
  field.GetWindowText(text);
  Gtk::Widget* focus = window->get_focus();
  // The null test comes first, then identity with the field. Only the field's own widget gets as
  // far as the type test, where whatever is not a Gtk::Entry is reported as "textview".
  const char* focused = !focus                                     ? "none"
                        : focus != widget                          ? "other"
                        : dynamic_cast<Gtk::Entry*>(focus) ? "entry"
                                                                   : "textview";
  std::printf("text=%s\nfocus=%s\npalette-active=%d\n", text.c_str(), focused,
              palette->GetWindow()->is_active() ? 1 : 0);
  return 0;
}
