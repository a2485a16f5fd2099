/*
 * Runs the print dialog of a contact sheet from opening to the end of the job. The controls are
 * filled from the preferences; a change that affects the layout reads them back into a
 * PrintSettingsValues and works out the page count again. Print saves those values and starts a
 * GTK print operation, whose begin-print handler loads them again, builds a painter for the chosen
 * paper and leaves draw-page to paint from it. Cancelling, failing and completing all meet in
 * Finish, which has the controller delete itself from the main loop.
 */
#include "Source_GTK/Print/PrintSettingsDialogController.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "Browser/ContactSheetViewBridges.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "Print/PrintUtils.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Framework/SKScreenFit.h"
#include "Source_GTK/Framework/SKThemedViews.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKWindowController.h"
#include "Source_GTK/Framework/SKWindowFrames.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/Framework/WatermarkDialogSeam.h"
#include "Source_GTK/Print/PrintPageSetup.h"

namespace {

constexpr char kFrameName[] = "PrintSettingsDialog";

// s_current is the dialog that can still be brought to the front, and is cleared as soon as
// printing starts. s_live counts controllers until they are deleted, so during a job s_current can
// be null while s_live is 1.
PrintSettingsDialogController* s_current = nullptr;
int s_live = 0;
// While this is not empty, a print run exports to that file without showing the system print
// dialog. It stays in force until it is set to an empty string.
std::string s_exportFileName;

// The index is the stored orientation value: 0 as shot, 1 landscape, 2 portrait. WriteControls and
// ReadControls both rely on this order.
const char* const kOrientationIds[] = {"orientationAsShot", "orientationLandscape", "orientationPortrait"};

std::string TextOf(Gtk::TextView* view) { return view ? std::string(view->get_buffer()->get_text()) : ""; }

}  // namespace

PrintSettingsDialogController* PrintSettingsDialogController::Current() { return s_current; }

int PrintSettingsDialogController::LiveCount() { return s_live; }

void PrintSettingsDialogController::SetExportFileName(const std::string& path) { s_exportFileName = path; }

PrintSettingsDialogController* PrintSettingsDialogController::runPrintSettingsForContactSheet(
    CContactSheetView& sheet) {
  // One dialog at a time: a second request, even from another sheet, only raises the open one.
  if (s_current) {
    s_current->window()->present();
    return s_current;
  }
  Glib::RefPtr<Gtk::Builder> builder = Gtk::Builder::create();
  // A load error returns before a controller exists, so s_current, the busy state and the paused
  // search are untouched.
  try {
    builder->add_from_file(SKUIFolder() + "PrintSettingsDialog.ui");
  } catch (const Glib::Error& e) {
    SKLog("PrintSettingsDialogController: cannot load the window: %s", e.what().c_str());
    return nullptr;
  }
  // The proofs' text scrollers take the themed class before anything wraps them.
  for (const char* id : {"proofsHeaderScroll", "proofsFooterScroll"}) {
    SKScrollView* scroll = nullptr;
    builder->get_widget_derived(id, scroll);
  }
  // Nobody else owns the controller; it lives until the idle callback set up in Finish deletes it.
  return new PrintSettingsDialogController(sheet, builder);
}

// Answers null when the id is absent or names a widget of another type, which is why the callers
// test the result before using it.
template <class T>
T* PrintSettingsDialogController::W(const char* id) const {
  T* widget = nullptr;
  m_builder->get_widget(id, widget);
  return widget;
}

Gtk::Widget* PrintSettingsDialogController::Outlet(const std::string& id) const {
  Gtk::Widget* widget = nullptr;
  m_builder->get_widget(id, widget);
  return widget;
}

PrintSettingsDialogController::PrintSettingsDialogController(CContactSheetView& sheet,
                                                             const Glib::RefPtr<Gtk::Builder>& builder)
    : m_builder(builder) {
  s_current = this;
  ++s_live;
  Gtk::Window* window = nullptr;
  m_builder->get_widget("window", window);
  // A top-level window taken from a gtkmm builder belongs to the caller, so m_window takes it over
  // here.
  m_window.reset(window);
  if (window) SKFitPanesToScreen(m_builder, *window);
  m_parent = dynamic_cast<Gtk::Window*>(sheet.get_toplevel());
  m_doc = sheet.Grid().Document();
  // The selection is copied once, in sorted order. The page count and the job both work from this
  // list, whatever is selected later.
  std::vector<unsigned long> cells;
  sheet.Grid().SelectedCellsInSortedOrder(&cells);
  m_cells.assign(cells.begin(), cells.end());
  // The search stays paused and the program busy until the destructor, so both also cover a print
  // job that goes on after the dialog is hidden.
  SKDoc_PauseSpotlightSearchQuery(m_doc);
  AppUtils::SetBusy(true);
  m_busy = true;

  // Measured once and used both for the page count in the dialog and for the layout at
  // begin-print, so the two reckon with the same text height.
  m_headerFooterTextHeight = PrintUtils::TextHeightAtPointSize(12);
  PrintSettingsValues values;
  LoadPrintSettings(CPreferences::GetPreferences(), PrintRawRenderingEnabled(SettingsStore::Current().rawPreview), values);
  // The units, profile path and watermark settings are kept in members, as ReadControls takes them
  // from there and not from a widget.
  m_unitsAreInches = values.unitsAreInches;
  m_chosenProfilePath = values.profilePath;
  m_watermarkSettings = values.watermarkSettings;
  m_title = m_window->get_title();
  WriteControls(values);
  if (auto* tabs = W<Gtk::Notebook>("tabView")) tabs->set_current_page(values.lastTab);
  // 1 prints the contact sheet, 2 the proofs, and 0 means cancelled. It is set by hand because the
  // page switch signal is not connected yet.
  m_chosenOperation = values.lastTab == 0 ? 1 : 2;
  // Must follow WriteControls, since it reads the output-profiles check box to choose which
  // profiles to list.
  buildProfilePopup();
  if (auto* source = W<Gtk::ComboBoxText>("rawPlusJpegSourceCombobox"))
    source->set_sensitive(SKDoc_CombinesRawPlusJPEG(m_doc));
  if (auto* quality = W<Gtk::ComboBoxText>("rawQualityCombobox")) quality->set_sensitive(values.rawQualityEnabled);
  if (auto* button = W<Gtk::Button>("watermarkButton")) {
    button->set_sensitive(HasWatermarkDialog());
    button->signal_clicked().connect([this] { RunWatermarkDialog(m_window.get(), m_watermarkSettings); });
  }

  m_csSnapshotButton.Attach(SKNativeObject(W<Gtk::Button>("csSnapshotMenuButton")));
  // Each button calls back into LoadSnapshot and SaveSnapshot of this controller. Its snapshot ID
  // tells them which tab's set is meant, and its folder keeps the two sets apart.
  m_csSnapshotButton.SetSnapshotHandler(this, nullptr);
  m_csSnapshotButton.m_snapshotID = kPrintContactSheetSnapshot;
  m_csSnapshotButton.SetSnapshotFolder(kPrintContactSheetSnapshotFolder);
  m_proofsSnapshotButton.Attach(SKNativeObject(W<Gtk::Button>("proofsSnapshotMenuButton")));
  m_proofsSnapshotButton.SetSnapshotHandler(this, nullptr);
  m_proofsSnapshotButton.m_snapshotID = kPrintProofsSnapshot;
  m_proofsSnapshotButton.SetSnapshotFolder(kPrintProofsSnapshotFolder);

  for (const char* id : {"proofsHeaderEdit", "proofsFooterEdit"})
    if (auto* text = W<Gtk::TextView>(id)) SKTextViewFrame::EmbedTextViewInFrame(*text);
  if (auto* button = W<Gtk::Button>("variablesButton"))
    button->signal_clicked().connect([] { VariablesPaletteController::showVariablesPalette(); });
  // Number fields take no variables from the palette.
  for (const char* id : {"csThumbMarginHorizontalEdit", "csThumbMarginVerticalEdit", "pageMarginTopEdit",
                         "pageMarginLeftEdit", "pageMarginBottomEdit", "pageMarginRightEdit", "resolutionEdit"})
    if (auto* field = W<Gtk::Widget>(id)) SKSetFieldFormatter(*field, false);

  // Connected only after the controls are filled. The call that follows gives the page count and
  // the Print button their first state.
  ConnectSignals();
  recalculateLayouts();
  if (m_parent) m_window->set_transient_for(*m_parent);
  m_window->set_modal(true);
  SKRestoreWindowFrame(*m_window, kFrameName);
  SKTheme::skinWindow(*m_window);
  m_window->show();
}

// Undoes what the constructor began: the busy state and the search pause are each released once,
// guarded by m_busy.
PrintSettingsDialogController::~PrintSettingsDialogController() {
  // The notebook switches pages while the window is taken apart.
  m_switchPage.disconnect();
  // A recalculation still queued would otherwise run on a deleted controller.
  m_layoutIdle.disconnect();
  --s_live;
  if (s_current == this) s_current = nullptr;
  if (m_busy) {
    AppUtils::SetBusy(false);
    SKDoc_ResumeSpotlightSearchQuery(m_doc);
  }
  if (m_window) {
    if (m_window->get_visible()) SKSaveWindowFrame(*m_window, kFrameName);
    m_window->hide();
  }
}

// Puts a set of values into the controls without setting off their recalculation; callers
// recalculate themselves where needed. The selected tab and the profile popup are not written
// here. m_muted is a plain flag, not a count, so a call made inside another muted stretch would
// end that muting early.
void PrintSettingsDialogController::WriteControls(const PrintSettingsValues& v) {
  m_muted = true;
  auto setEntry = [&](const char* id, const std::string& text) {
    if (auto* e = W<Gtk::Entry>(id)) e->set_text(text);
  };
  auto setSpin = [&](const char* id, double value) {
    if (auto* s = W<Gtk::SpinButton>(id)) s->set_value(value);
  };
  auto setCheck = [&](const char* id, bool on) {
    if (auto* c = W<Gtk::CheckButton>(id)) c->set_active(on);
  };
  auto setCombo = [&](const char* id, int index) {
    if (auto* c = W<Gtk::ComboBoxText>(id)) c->set_active(index);
  };
  auto setText = [&](const char* id, const std::string& text) {
    if (auto* t = W<Gtk::TextView>(id)) t->get_buffer()->set_text(text);
  };
  if (auto* r = W<Gtk::RadioButton>(v.unitsAreInches ? "unitsInches" : "unitsCentimetres")) r->set_active(true);
  // The same limit in either unit: 2 inches times 2.54 is 5.08 cm. The range is set before the
  // values because a spin button clamps what it is given: 4 cm written under the inch range would
  // become 2.
  const double thumbMax = v.unitsAreInches ? 2.0 : 5.08;
  for (const char* id : {"csThumbMarginHorizontalEdit", "csThumbMarginVerticalEdit"})
    if (auto* s = W<Gtk::SpinButton>(id)) s->set_range(0, thumbMax);
  if (auto* l = W<Gtk::Label>("csThumbMarginUnitsStatic")) l->set_text(v.unitsAreInches ? "inch" : "cm");
  setEntry("csHeaderEdit", v.csHeader);
  setEntry("csFooterEdit", v.csFooter);
  setEntry("csThumbTitleEdit", v.csThumbTitle);
  setSpin("csThumbMarginHorizontalEdit", v.thumbMarginH);
  setSpin("csThumbMarginVerticalEdit", v.thumbMarginV);
  setCombo("csThumbTitleLineHeightMenuButton", v.titleLines);
  setSpin("csNumRowsStepper", v.rows);
  setSpin("csNumColumnsStepper", v.columns);
  // The labels are written directly as well, since the steppers report only a change of value and
  // have no handlers at all on the first fill.
  if (auto* l = W<Gtk::Label>("csNumRowsText")) l->set_text(std::to_string(v.rows));
  if (auto* l = W<Gtk::Label>("csNumColumnsText")) l->set_text(std::to_string(v.columns));
  // A stored value above 2 falls back to portrait, which keeps the index inside the table.
  if (auto* r = W<Gtk::RadioButton>(kOrientationIds[std::min<uint32_t>(v.orientation, 2)])) r->set_active(true);
  setCheck("csDrawBordersCheck", v.csBorders);
  setCheck("csApplyCropsCheck", v.csApplyCrop);
  setText("proofsHeaderEdit", v.proofsHeader);
  setText("proofsFooterEdit", v.proofsFooter);
  setCheck("proofsDrawBordersCheck", v.proofsBorder);
  setCheck("proofsApplyCropsCheck", v.proofsApplyCrops);
  setCheck("watermarkCheck", v.watermark);
  setSpin("pageMarginTopEdit", v.marginTop);
  setSpin("pageMarginLeftEdit", v.marginLeft);
  setSpin("pageMarginBottomEdit", v.marginBottom);
  setSpin("pageMarginRightEdit", v.marginRight);
  setCheck("usePrinterScalingCheckbox", v.printerScaling);
  setCheck("showOutputProfilesOnlyCheckbox", v.iccOutputOnly);
  setSpin("resolutionEdit", static_cast<double>(v.resolution));
  setSpin("initialPageVariableEdit", static_cast<double>(v.initialPage));
  setCombo("rawPlusJpegSourceCombobox", v.renderSource);
  setCombo("rawQualityCombobox", v.rawQuality);
  m_muted = false;
}

// Collects the whole dialog state. A missing widget gives an empty text, zero or false instead of
// failing. The units, profile path and watermark settings come from the members.
PrintSettingsValues PrintSettingsDialogController::ReadControls() const {
  PrintSettingsValues v;
  auto entry = [&](const char* id) {
    auto* e = W<Gtk::Entry>(id);
    return e ? std::string(e->get_text()) : std::string();
  };
  auto spin = [&](const char* id) {
    auto* s = W<Gtk::SpinButton>(id);
    if (!s) return 0.0;
    // Text typed into the field counts only once update() has parsed it. That can emit a value
    // change and so run recalculateLayouts inside this read, although the method is const; the
    // inner pass finds the value already taken over.
    s->update();
    return s->get_value();
  };
  auto check = [&](const char* id) {
    auto* c = W<Gtk::CheckButton>(id);
    return c && c->get_active();
  };
  auto combo = [&](const char* id) {
    auto* c = W<Gtk::ComboBoxText>(id);
    return c ? c->get_active_row_number() : -1;
  };
  v.unitsAreInches = m_unitsAreInches;
  auto* tabs = W<Gtk::Notebook>("tabView");
  // No current page, reported as -1, counts as the first tab.
  v.lastTab = tabs && tabs->get_current_page() == 1 ? 1 : 0;
  v.printerScaling = check("usePrinterScalingCheckbox");
  v.iccOutputOnly = check("showOutputProfilesOnlyCheckbox");
  // Rounded to the nearest whole number, so 299.6 becomes 300 rather than 299.
  v.resolution = std::llround(spin("resolutionEdit"));
  v.initialPage = std::llround(spin("initialPageVariableEdit"));
  v.marginLeft = spin("pageMarginLeftEdit");
  v.marginTop = spin("pageMarginTopEdit");
  v.marginRight = spin("pageMarginRightEdit");
  v.marginBottom = spin("pageMarginBottomEdit");
  // A combo box without an active row answers -1, which is stored as the first choice.
  v.renderSource = std::max(0, combo("rawPlusJpegSourceCombobox"));
  v.rawQualityEnabled = PrintRawRenderingEnabled(SettingsStore::Current().rawPreview);
  v.rawQuality = std::max(0, combo("rawQualityCombobox"));
  v.profilePath = m_chosenProfilePath;
  v.csHeader = entry("csHeaderEdit");
  v.csFooter = entry("csFooterEdit");
  v.csThumbTitle = entry("csThumbTitleEdit");
  v.thumbMarginH = spin("csThumbMarginHorizontalEdit");
  v.thumbMarginV = spin("csThumbMarginVerticalEdit");
  v.titleLines = std::max(0, combo("csThumbTitleLineHeightMenuButton"));
  v.rows = static_cast<int32_t>(std::llround(spin("csNumRowsStepper")));
  v.columns = static_cast<int32_t>(std::llround(spin("csNumColumnsStepper")));
  // Stays 0, as shot, when none of the three buttons is active.
  v.orientation = 0;
  for (uint32_t i = 0; i < 3; ++i)
    if (auto* r = W<Gtk::RadioButton>(kOrientationIds[i]); r && r->get_active()) v.orientation = i;
  v.csBorders = check("csDrawBordersCheck");
  v.csApplyCrop = check("csApplyCropsCheck");
  v.proofsHeader = TextOf(W<Gtk::TextView>("proofsHeaderEdit"));
  v.proofsFooter = TextOf(W<Gtk::TextView>("proofsFooterEdit"));
  v.proofsBorder = check("proofsDrawBordersCheck");
  v.proofsApplyCrops = check("proofsApplyCropsCheck");
  v.watermark = check("watermarkCheck");
  v.watermarkSettings = m_watermarkSettings;
  return v;
}

// Handlers that recalculate, convert units or change the profile first test m_muted, so
// WriteControls and buildProfilePopup can fill widgets without reacting to their own changes.
void PrintSettingsDialogController::ConnectSignals() {
  auto recalc = [this] {
    if (!m_muted) recalculateLayouts();
  };
  for (const char* id : {"csHeaderEdit", "csFooterEdit", "csThumbTitleEdit"})
    if (auto* e = W<Gtk::Entry>(id)) e->signal_changed().connect(recalc);
  for (const char* id : {"csThumbMarginHorizontalEdit", "csThumbMarginVerticalEdit", "pageMarginTopEdit",
                         "pageMarginLeftEdit", "pageMarginBottomEdit", "pageMarginRightEdit"})
    if (auto* s = W<Gtk::SpinButton>(id)) s->signal_value_changed().connect(recalc);
  for (const char* id : {"csNumRowsStepper", "csNumColumnsStepper"})
    if (auto* s = W<Gtk::SpinButton>(id))
      s->signal_value_changed().connect([this, s, id] {
        const std::string label = std::string(id) == "csNumRowsStepper" ? "csNumRowsText" : "csNumColumnsText";
        if (auto* l = W<Gtk::Label>(label.c_str())) l->set_text(std::to_string(s->get_value_as_int()));
        if (!m_muted) recalculateLayouts();
      });
  if (auto* c = W<Gtk::ComboBoxText>("csThumbTitleLineHeightMenuButton")) c->signal_changed().connect(recalc);
  // Choosing another orientation toggles two buttons, the old one off and the new one on, so this
  // recalculates twice; the last pass sees the final choice.
  for (const char* id : kOrientationIds)
    if (auto* r = W<Gtk::RadioButton>(id)) r->signal_toggled().connect(recalc);
  // Listening to one button of the pair is enough, as it toggles both when inches are chosen and
  // when they are left.
  if (auto* r = W<Gtk::RadioButton>("unitsInches")) r->signal_toggled().connect([this] {
      if (!m_muted) onUnitsChange();
    });
  if (auto* c = W<Gtk::ComboBoxText>("colorMatchMenuButton")) c->signal_changed().connect([this, c] {
      if (m_muted) return;
      const int index = c->get_active_row_number();
      // Row 0 is "No color matching" and the profiles start at row 1, so row 3 means
      // m_profiles[2]. An index of -1, no active row, leaves the chosen path alone.
      if (index == 0) m_chosenProfilePath.clear();
      else if (index > 0 && static_cast<size_t>(index) <= m_profiles.size()) m_chosenProfilePath = m_profiles[index - 1].path;
    });
  if (auto* c = W<Gtk::CheckButton>("showOutputProfilesOnlyCheckbox")) c->signal_toggled().connect([this] {
      if (!m_muted) buildProfilePopup();
    });
  if (auto* tabs = W<Gtk::Notebook>("tabView"))
    m_switchPage = tabs->signal_switch_page().connect([this](Gtk::Widget*, guint page) {
      // Set at once from the page given, before the recalculation, because UpdateControlStates
      // enables the Print button by the operation chosen.
      m_chosenOperation = page == 0 ? 1 : 2;
      if (!m_muted) {
        // Dropping the queued callback first leaves one recalculation however many pages are
        // switched before the main loop is idle. Returning false below makes it run once.
        m_layoutIdle.disconnect();
        m_layoutIdle = Glib::signal_idle().connect([this] {
          recalculateLayouts();
          return false;
        });
      }
    });
  if (auto* b = W<Gtk::Button>("printButton")) b->signal_clicked().connect([this] { onPrint(); });
  if (auto* b = W<Gtk::Button>("cancelButton")) b->signal_clicked().connect([this] { onCancel(); });
  m_window->signal_delete_event().connect([this](GdkEventAny*) {
    onCancel();
    // True stops GTK from destroying the window itself; the controller hides it and deletes it
    // later.
    return true;
  });
}

void PrintSettingsDialogController::onUnitsChange() {
  auto* inches = W<Gtk::RadioButton>("unitsInches");
  const bool toInches = inches && inches->get_active();
  // Ends the call when the toggle brings no real change of unit.
  if (toInches == m_unitsAreInches) return;
  // The values are read while m_unitsAreInches still names the old unit, so ChangePrintUnits gets
  // numbers and unit that belong together. Switching the member first would label the old numbers
  // with the new unit.
  PrintSettingsValues v = ReadControls();
  ChangePrintUnits(v, toInches);
  m_unitsAreInches = toInches;
  WriteControls(v);
}

void PrintSettingsDialogController::buildProfilePopup() {
  auto* popup = W<Gtk::ComboBoxText>("colorMatchMenuButton");
  auto* only = W<Gtk::CheckButton>("showOutputProfilesOnlyCheckbox");
  if (!popup) return;
  // The list and the popup rows must be rebuilt together, because the popup's handler turns a row
  // number into an index in m_profiles.
  m_profiles = ListPrintProfiles(!(only && only->get_active()));
  // Muting keeps the emptying and refilling from changing m_chosenProfilePath. A profile that the
  // filter hides therefore stays chosen, and is still saved, until the user picks another row.
  m_muted = true;
  popup->remove_all();
  popup->append("No color matching");
  for (const ICCProfileItemForMatching& item : m_profiles) popup->append(item.name);
  popup->set_active(ProfilePopupIndex(m_profiles, m_chosenProfilePath));
  m_muted = false;
}

// Tries the layout on the shared page setup's printable area. Only its success is kept, in
// m_haveLayout; the layout itself is made anew at begin-print for the paper chosen there.
void PrintSettingsDialogController::recalculateLayouts() {
  const PrintSettingsValues v = ReadControls();
  double w = 0, h = 0;
  PageSetupImageableSize(PrintPageSetup(), &w, &h);
  tContactSheetLayout layout;
  m_haveLayout = CalcContactSheetLayout(PrintLayoutInputsFrom(v, w, h, m_headerFooterTextHeight), layout);
  UpdateControlStates();
}

std::string PrintSettingsDialogController::PageCountText() const {
  const PrintSettingsValues v = ReadControls();
  // The leading :: picks the free function, which this method's own name would otherwise hide.
  return ::PageCountText(m_haveLayout, m_cells.size(), v.rows, v.columns, nullptr);
}

// The button's own sensitivity is the record of whether printing is allowed; no separate flag has
// to be kept in step with it.
bool PrintSettingsDialogController::PrintEnabled() const {
  auto* b = W<Gtk::Button>("printButton");
  return b && b->get_sensitive();
}

void PrintSettingsDialogController::UpdateControlStates() {
  const PrintSettingsValues v = ReadControls();
  bool enabled = false;
  const std::string text = ::PageCountText(m_haveLayout, m_cells.size(), v.rows, v.columns, &enabled);
  if (auto* l = W<Gtk::Label>("csNumPagesText")) l->set_text(text);
  // A job needs at least one page, on either tab.
  if (m_chosenOperation == 2) enabled = !m_cells.empty();
  if (auto* b = W<Gtk::Button>("printButton")) b->set_sensitive(enabled);
}

void PrintSettingsDialogController::onCancel() {
  m_chosenOperation = 0;
  Finish();
}

void PrintSettingsDialogController::onPrint() {
  if (!PrintEnabled()) return;
  PrintSettingsValues v = ReadControls();
  m_chosenOperation = v.lastTab == 0 ? 1 : 2;
  // Saving is a needed step, not only for next time: OnBeginPrint loads its settings from the
  // preferences and does not look at the controls.
  SavePrintSettings(CPreferences::GetPreferences(), PrintRawRenderingEnabled(SettingsStore::Current().rawPreview), v);
  // Saved before hiding, since Finish and the destructor store the frame only of a visible window.
  SKSaveWindowFrame(*m_window, kFrameName);
  m_window->hide();
  // From here another dialog can be opened while this controller carries on with its job.
  if (s_current == this) s_current = nullptr;
  RunPrintOperation();
}

void PrintSettingsDialogController::RunPrintOperation() {
  GtkPrintOperation* op = m_op = gtk_print_operation_new();
  gtk_print_operation_set_default_page_setup(op, PrintPageSetup());
  gtk_print_operation_set_print_settings(op, PrintSessionSettings());
  gtk_print_operation_set_embed_page_setup(op, TRUE);
  // Makes the print context measure in points, the same unit PageSetupImageableSize uses for the
  // dialog's page count.
  gtk_print_operation_set_unit(op, GTK_UNIT_POINTS);
  // The run may return while the job is still going; the done signal then ends the operation
  // later.
  gtk_print_operation_set_allow_async(op, TRUE);
  gtk_print_operation_set_n_pages(op, 1);  // begin-print counts the pages for the paper chosen
  g_signal_connect(op, "begin-print", G_CALLBACK(OnBeginPrint), this);
  g_signal_connect(op, "draw-page", G_CALLBACK(OnDrawPage), this);
  g_signal_connect(op, "done", G_CALLBACK(OnDone), this);
  GtkPrintOperationAction action = GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG;
  // With a file name set, the run writes straight to it and skips the system dialog.
  if (!s_exportFileName.empty()) {
    gtk_print_operation_set_export_filename(op, s_exportFileName.c_str());
    action = GTK_PRINT_OPERATION_ACTION_EXPORT;
  }
  GError* error = nullptr;
  const GtkPrintOperationResult result =
      gtk_print_operation_run(op, action, m_parent ? m_parent->gobj() : nullptr, &error);
  // m_messageShown limits a job to one message, so an error already reported by a handler is not
  // shown again here.
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR && error && !m_messageShown) {
    m_messageShown = true;
    GetAfxMessageBoxSeam().AfxMessageBox(error->message, MB_OK, 0);
  }
  if (error) g_error_free(error);
  // Anything but a run still going has finished, whether or not done came.
  if (result != GTK_PRINT_OPERATION_RESULT_IN_PROGRESS) EndOperation();
}

// Can be reached from both the done signal and the return of the run; the second call finds m_op
// null and does nothing.
void PrintSettingsDialogController::EndOperation() {
  if (!m_op) return;
  // No later signal of the operation may reach this controller, which Finish is about to have
  // deleted.
  g_signal_handlers_disconnect_by_data(m_op, this);
  g_object_unref(m_op);
  m_op = nullptr;
  Finish();
}

// Cancels on each call but logs and shows only the first message, so several failing pages do not
// raise several boxes.
void PrintSettingsDialogController::CancelWithMessage(GtkPrintOperation* op, const std::string& message) {
  gtk_print_operation_cancel(op);
  if (m_messageShown) return;
  m_messageShown = true;
  SKLog("%s", message.c_str());
  GetAfxMessageBoxSeam().AfxMessageBox(message, MB_OK, 0);
}

// Lays the job out for the paper picked in the system dialog, which may differ from the one the
// page count was made for. The layout can therefore fail here although the Print button was
// enabled.
void PrintSettingsDialogController::OnBeginPrint(GtkPrintOperation* op, GtkPrintContext* context, gpointer data) {
  auto* self = static_cast<PrintSettingsDialogController*>(data);
  const double w = gtk_print_context_get_width(context), h = gtk_print_context_get_height(context);
  CPreferences* prefs = CPreferences::GetPreferences();
  const bool raw = PrintRawRenderingEnabled(SettingsStore::Current().rawPreview);
  PrintSettingsValues v;
  LoadPrintSettings(prefs, raw, v);
  if (self->m_chosenOperation == 1) {
    // The layout is a member because the view is given its address and draws pages after this
    // function has returned.
    self->m_csLayout = tContactSheetLayout();
    if (!CalcContactSheetLayout(PrintLayoutInputsFrom(v, w, h, self->m_headerFooterTextHeight), self->m_csLayout)) {
      self->CancelWithMessage(op, "Error: thumbnail size is too small.");
      // Leaves no painter and no page count; OnDrawPage tests for the missing painter.
      return;
    }
    FillContactSheetLayoutForPrint(prefs, raw, self->m_csLayout);
    auto view = std::make_unique<PrintContactSheetView>(SettingsStore::Current());
    view->SetContactSheet(self->m_doc, self->m_cells, &self->m_csLayout);
    self->m_painter = std::move(view);
  } else {
    self->m_proofsLayout = tProofsLayout();
    FillProofsLayoutForPrint(prefs, raw, w, h, self->m_proofsLayout);
    auto view = std::make_unique<PrintProofsView>(SettingsStore::Current());
    // The controller owns the watermark and gives the view a plain pointer, so it has to last as
    // long as the painter. It is null when the watermark is off.
    self->m_watermark = v.watermark ? LoadWatermarker(v.watermarkSettings) : nullptr;
    view->SetContactSheet(self->m_doc, self->m_cells, &self->m_proofsLayout, self->m_watermark.get());
    self->m_painter = std::move(view);
  }
  const uint64_t pages = self->m_painter->NumPages();
  // GTK wants at least one page and takes an int, so 0 pages become 1 and a count above INT_MAX is
  // cut to it.
  gtk_print_operation_set_n_pages(op, static_cast<int>(std::clamp<uint64_t>(pages, 1, INT_MAX)));
}

void PrintSettingsDialogController::OnDrawPage(GtkPrintOperation* op, GtkPrintContext* context, int page,
                                               gpointer data) {
  auto* self = static_cast<PrintSettingsDialogController*>(data);
  if (!self->m_painter || page < 0) return;
  cairo_t* cr = gtk_print_context_get_cairo_context(context);
  // GTK counts pages from 0 and the painter from 1, so GTK's page 0 is drawn as page 1. A false
  // answer cancels the rest of the job.
  if (!self->m_painter->DrawPageGuarded(cr, static_cast<uint64_t>(page) + 1, gtk_print_context_get_height(context)))
    self->CancelWithMessage(op, "An unexpected exception has occurred. Print job canceled.");
}

void PrintSettingsDialogController::OnDone(GtkPrintOperation* op, int result, gpointer data) {
  auto* self = static_cast<PrintSettingsDialogController*>(data);
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR && !self->m_messageShown) {
    GError* error = nullptr;
    gtk_print_operation_get_error(op, &error);
    self->m_messageShown = true;
    GetAfxMessageBoxSeam().AfxMessageBox(error ? error->message : "The print job failed.", MB_OK, 0);
    if (error) g_error_free(error);
  }
  // Only a run that was applied changes the kept page setup and print settings; a cancelled or
  // failed one leaves them alone. This must come before EndOperation, which releases the operation
  // they are read from.
  if (result == GTK_PRINT_OPERATION_RESULT_APPLY)
    KeepPrintInfo(gtk_print_operation_get_default_page_setup(op), gtk_print_operation_get_print_settings(op));
  self->EndOperation();
}

// May be called more than once, but m_finished lets only the first call through, so the deletion
// is queued a single time.
void PrintSettingsDialogController::Finish() {
  if (m_finished) return;
  m_finished = true;
  if (s_current == this) s_current = nullptr;
  if (m_window && m_window->get_visible()) SKSaveWindowFrame(*m_window, kFrameName);
  if (m_window) m_window->hide();
  // Deleted from the main loop: the caller may be a signal of this controller.
  Glib::signal_idle().connect_once([this] { delete this; });
}

bool PrintSettingsDialogController::LoadSnapshot(XMLDocument& document, int snapshotID) {
  // Starting from the current controls means that a value LoadPrintSnapshot does not set stays as
  // it is in the dialog.
  PrintSettingsValues v = ReadControls();
  LoadPrintSnapshot(document, snapshotID, v);
  // These three have no control that WriteControls could fill, or none that ReadControls reads, so
  // they are copied over by hand.
  m_unitsAreInches = v.unitsAreInches;
  m_chosenProfilePath = v.profilePath;
  m_watermarkSettings = v.watermarkSettings;
  WriteControls(v);
  // Follows WriteControls to use the snapshot's output-profiles choice and path. The recalculation
  // is explicit because the handlers were muted.
  buildProfilePopup();
  recalculateLayouts();
  return true;
}

bool PrintSettingsDialogController::SaveSnapshot(XMLDocument& document, int snapshotID) {
  // Stores what the controls show now, including changes not yet saved to the preferences.
  SavePrintSnapshot(ReadControls(), snapshotID, document);
  return true;
}

// Answers the title read when the dialog opened, not one that SetSnapshotTitle has put on the
// window since.
std::string PrintSettingsDialogController::GetSnapshotTitle() { return m_title; }

void PrintSettingsDialogController::SetSnapshotTitle(const std::string& title) {
  if (m_window) m_window->set_title(title);
}
