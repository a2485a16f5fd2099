// The program's dialogs that scripted dialogs open through the query table.
#include <gtkmm/filechooserdialog.h>

#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/Framework/WatermarkDialogSeam.h"
#include "Source_GTK/Scripting/DynDialog.h"
#include "Source_GTK/VariablesDialogs/SetSequenceDialogController.h"
#include "Variables/CSequence.h"

namespace {

// Indexed by the chooser's kind: 0 picks a folder, 1 saves, 2 opens. Each kind remembers its own
// last folder, so kind must stay within 0 to 2.
const char* const kChooserKeys[] = {"{FA7891F2-629D-447E-9D61-9B5EC9C83863}", "{5C0C7F8A-B58E-4051-91BD-DAD04CD2F5B4}",
                                    "{90485108-6960-45B5-9591-7FEBDB767C94}"};

// True means the user confirmed and chosen holds a path. Cancelling leaves chosen untouched.
bool Choose(DynDialogCore&, int kind, const std::string& initialFolder, const std::string& title, bool allowCreate,
            std::string& chosen) {
  const Gtk::FileChooserAction action = kind == 0   ? Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER
                                        : kind == 1 ? Gtk::FILE_CHOOSER_ACTION_SAVE
                                                    : Gtk::FILE_CHOOSER_ACTION_OPEN;
  Gtk::FileChooserDialog chooser(title.empty() ? std::string(kind == 1 ? "Save" : "Open") : title, action);
  chooser.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  chooser.add_button(kind == 1 ? "Save" : "Choose", Gtk::RESPONSE_OK);
  chooser.set_create_folders(allowCreate || kind == 1);
  CPreferences* prefs = CPreferences::GetPreferences();
  std::string start = initialFolder;
  // The script's folder wins if it exists, otherwise the remembered one is tried. That is tested
  // again below, since it may be unset or gone from the disk.
  if (!DiskUtils::IsDirectory(start) && prefs) start = prefs->GetString(kChooserKeys[kind], "");
  if (DiskUtils::IsDirectory(start)) chooser.set_current_folder(start);
  if (kind == 1) chooser.set_current_name("");
  // Keeps the chooser above the modal window that is running now.
  if (Gtk::Window* modal = SKModal::InnermostWindow()) chooser.set_transient_for(*modal);
  if (chooser.run() != Gtk::RESPONSE_OK) return false;
  chosen = chooser.get_filename();
  if (chosen.empty()) return false;
  // The stored value must be a folder to serve as the next start: saving /tmp/a.txt stores its
  // parent, while kind 0 stores the choice itself.
  if (prefs) prefs->SetString(kChooserKeys[kind], kind == 0 ? chosen : PathUtils::GetParentPath(chosen));
  return true;
}

// DynDialogCore is not itself a CDialog, so the cast goes across to the window's other base and
// gives null if there is none.
void StationeryPad(DynDialogCore& dialog) { AppUtils::RunStationeryPad(dynamic_cast<CDialog*>(&dialog), 0); }

void SequenceDialog(DynDialogCore&) {
  // Alt resets the number instead.
  if (AppUtils::IsOptionKeyDown())
    CSequence::ResetSequence(CSequence::GetGlobal());
  else
    RunSetSequenceDialog(CSequence::GetGlobal());
}

void VariablesPalette(DynDialogCore&) { VariablesPaletteController::showVariablesPalette(); }

bool Watermark(DynDialogCore&, std::string& settingsXml) {
  // Without an installed dialog the script gets the same answer as a cancel, with settingsXml
  // unchanged.
  if (!HasWatermarkDialog()) {
    SKLog("watermark_button_clicked: no watermark dialog is installed; cancelled");
    return false;
  }
  return RunWatermarkDialog(SKModal::InnermostWindow(), settingsXml);
}

}  // namespace

// Built on the first call and shared by every window. The initialisers go by position, and the
// three middle runners have the same signature, so swapping them would still compile.
const DynDialogUiRunners& DynDialogWindowRunners() {
  static const DynDialogUiRunners runners{&Choose, &StationeryPad, &SequenceDialog, &VariablesPalette, &Watermark};
  return runners;
}
