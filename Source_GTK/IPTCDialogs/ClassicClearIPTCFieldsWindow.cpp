/*
 * Lets the user tick clear flags held by a CClearIPTCFieldsDialog, shown as two boxes per entry.
 * Show copies the dialog's flags and box states to the window and Read copies the ticks back, so a
 * handler calls Read before the dialog acts and Show after it has changed the flags. RunModal
 * blocks until OK or Cancel reaches End, which stores the result and then stops the modal loop.
 * The free function at the end builds the dialog and window and runs them once.
 */
#include "Source_GTK/IPTCDialogs/ClassicClearIPTCFieldsWindow.h"

#include <gtkmm/button.h>

#include <string>

#include "Foundation/SKLog.h"
#include "IPTCDialogs/ClassicClearIPTCFieldsDialog.h"
#include "IPTCDialogs/ClassicIPTCDialogs.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/IPTCDialogs/ClassicIPTCDialogWindow.h"
#include "Settings/SettingsStore.h"

namespace {

// The box names of the entries (23 has none).
const char* const kEntryNames[kIPTCClearFlagCount] = {
    "City", "State", "Country", "ObjectName", "Category", "SuppCat1", "SuppCat2", "SuppCat3",
    "Keywords", "EditStatus", "Photographer", "Title", "Credit", "Source", "Caption", "CaptionWriters",
    "Headline", "SpecialInstructions", "TransmissionReference", "Urgency", "Copyright", "Date", "Time", "",
    "AllOthers", "CountryCode", "Location", "IPTCScene", "IPTCSubject", "IntellectualGenre", "RightsUsageTerms",
    "ContactAddress", "ContactCity", "ContactState", "ContactZip", "ContactCountry", "ContactEmails",
    "ContactPhones", "ContactWebURLs", "CopyrightUrl"};

// Set while RunModal is running, so Current returns null when no chooser is open.
ClassicClearIPTCFieldsWindow* gCurrentChooser = nullptr;

}  // namespace

// The dialog is kept by reference and must outlive the window. If the layout did not load, nothing
// is connected and RunModal returns 2.
ClassicClearIPTCFieldsWindow::ClassicClearIPTCFieldsWindow(CClearIPTCFieldsDialog& dialog)
    : SKWindowController("classicClearIPTCFields"), m_dialog(dialog) {
  Gtk::Window* window = GetWindow();
  if (!window) return;
  if (auto* all = dynamic_cast<Gtk::Button*>(GetOutlet("m_clearAllButton")))
    all->signal_clicked().connect([this] {
      // Toggling a box writes nothing to the dialog by itself. Without this Read, Show would put
      // the dialog's older flags back over ticks just made.
      Read();
      m_dialog.OnBnClickedClearAllButton();
      Show();
    });
  if (auto* none = dynamic_cast<Gtk::Button*>(GetOutlet("m_clearNoneButton")))
    none->signal_clicked().connect([this] {
      Read();
      m_dialog.OnBnClickedClearNoneButton();
      Show();
    });
  SKTheme::skinWindow(*window);
}

ClassicClearIPTCFieldsWindow* ClassicClearIPTCFieldsWindow::Current() { return gCurrentChooser; }

// Entry 0 gives "m_clearCityCheck". Entry 23, whose name is empty, and an index outside the table
// give null, which Show and Read skip.
Gtk::CheckButton* ClassicClearIPTCFieldsWindow::ClearBox(int entry) const {
  if (entry < 0 || entry >= kIPTCClearFlagCount || !*kEntryNames[entry]) return nullptr;
  return dynamic_cast<Gtk::CheckButton*>(GetOutlet(std::string("m_clear") + kEntryNames[entry] + "Check"));
}

Gtk::CheckButton* ClassicClearIPTCFieldsWindow::ApplyClearBox(int entry) const {
  if (entry < 0 || entry >= kIPTCClearFlagCount || !*kEntryNames[entry]) return nullptr;
  return dynamic_cast<Gtk::CheckButton*>(GetOutlet(std::string("m_applyClear") + kEntryNames[entry] + "Check"));
}

void ClassicClearIPTCFieldsWindow::Show() {
  for (int i = 0; i < kIPTCClearFlagCount; ++i) {
    if (Gtk::CheckButton* box = ClearBox(i)) {
      box->set_visible(m_dialog.ClearBoxPresent(i));
      box->set_sensitive(m_dialog.ClearBoxEnabled(i));
      box->set_active(m_dialog.m_clear[i]);
    }
    if (Gtk::CheckButton* box = ApplyClearBox(i)) {
      box->set_visible(m_dialog.ApplyClearBoxPresent(i));
      box->set_sensitive(m_dialog.ApplyClearBoxEnabled(i));
      box->set_active(m_dialog.m_applyClear[i]);
    }
  }
}

void ClassicClearIPTCFieldsWindow::Read() {
  for (int i = 0; i < kIPTCClearFlagCount; ++i) {
    if (Gtk::CheckButton* box = ClearBox(i)) m_dialog.m_clear[i] = box->get_active();
    if (Gtk::CheckButton* box = ApplyClearBox(i)) m_dialog.m_applyClear[i] = box->get_active();
  }
}

void ClassicClearIPTCFieldsWindow::OnBnClickedOk() {
  Read();
  m_dialog.OnOK();
  End(1);
}

// Neither Read nor OnOK runs here, so the dialog's OK step does not happen.
void ClassicClearIPTCFieldsWindow::OnBnClickedCancel() { End(2); }

void ClassicClearIPTCFieldsWindow::End(int code) {
  m_endCode = code;
  SaveFrame();
  if (Gtk::Window* window = GetWindow()) {
    SKModal::Abort(window);
    window->hide();
  }
}

int ClassicClearIPTCFieldsWindow::RunModal() {
  Gtk::Window* window = GetWindow();
  if (!window) return 2;
  RestoreFrame();
  Show();
  // The outer chooser is put back afterwards, so Current stays right if runs are nested.
  ClassicClearIPTCFieldsWindow* outer = gCurrentChooser;
  gCurrentChooser = this;
  SKModal::RunForWindow(*window);
  gCurrentChooser = outer;
  return m_endCode;
}

void RunClassicClearIPTCFieldsChooser(bool isStationeryPad, bool military) {
  CClearIPTCFieldsDialog dialog(SettingsStore::Current().iptcXmp, isStationeryPad, military);
  dialog.OnInitDialog();
  // Declared after the dialog it refers to, so it is destroyed first.
  ClassicClearIPTCFieldsWindow window(dialog);
  if (!window.GetWindow()) {
    SKLog("Clear IPTC Fields: the window could not be loaded");
    return;
  }
  window.RunModal();
}
