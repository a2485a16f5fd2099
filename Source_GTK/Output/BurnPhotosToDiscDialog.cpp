/*
 * Burns the selected photos to one or more discs. The static entry collects the sorted selection
 * and sets a flag against a second burn, then the disc loop takes one pass per disc: main dialog,
 * setup panel, layout, progress window. The run object keeps track of which photos remain between
 * passes, and the same dialog window is shown again for the next disc. Changes made to the
 * controls by code are wrapped in m_syncing, so that their signals don't set off another refresh.
 */
#include "Source_GTK/Output/BurnPhotosToDiscDialog.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/grid.h>

#include "Browser/ContactSheetViewBridges.h"
#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesOutputDialogs.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Output/BurnAdditionalFilesDialog.h"
#include "Source_GTK/Output/BurnPhotosProgressDialog.h"
#include "Source_GTK/VariablesDialogs/SetSequenceDialogController.h"
#include "Variables/ExpandVariables.h"

namespace {

// Set for the whole life of the dialog, since its modal loops still deliver events that could ask
// for another burn.
bool gDiscBurning = false;
constexpr int kMaxLevels = 5;
constexpr int kNotification = 0x1000;

void Message(const std::string& text, int flags) {
  AppUtils::MessageBox(text.c_str(), flags, 0);
}

// Searches from the start after each removal, so a token formed by joining the ends goes too:
// "{se{seqn}qn}" becomes "{seqn}" and then nothing. The token must not be empty, because find
// would then match forever.
void RemoveAll(std::string& text, const std::string& token) {
  for (size_t at; (at = text.find(token)) != std::string::npos;) text.erase(at, token.size());
}

}  // namespace

int RunBurnModal(Gtk::Dialog& dialog, SKWindowPlacement* placement) {
  // A loop that ends without a response counts as Cancel.
  int response = Gtk::RESPONSE_CANCEL;
  sigc::connection c = dialog.signal_response().connect([&](int r) {
    response = r;
    SKModal::Abort(&dialog);
  });
  SKModal::RunForWindow(dialog);
  // The handler refers to locals of this call, and the dialog may be run again, so it must not
  // stay connected.
  c.disconnect();
  if (placement) placement->Save();
  // Hides without destroying, so callers can still read the controls and run the dialog again.
  dialog.hide();
  return response;
}

bool BurnPhotosToDiscDialog::isDiscBurning() { return gDiscBurning; }

void BurnPhotosToDiscDialog::runBurnPhotosDialog(CContactSheetView& sheet) {
  if (gDiscBurning) return;
  CSKDoc* document = sheet.Document();
  if (!document) return;
  std::vector<unsigned long> cells;
  sheet.Grid().SelectedCellsInSortedOrder(&cells);
  // All the early returns come before the search is paused and the busy state set, so nothing
  // needs undoing on them.
  if (cells.empty()) return;
  SKDoc_PauseSpotlightSearchQuery(document);
  AppUtils::SetBusy(true);
  gDiscBurning = true;
  {
    // The inner block destroys the dialog before the flag is cleared and the search resumes.
    BurnPhotosToDiscDialog dialog(document, std::vector<uint32_t>(cells.begin(), cells.end()));
    dialog.runBurnPhotos();
  }
  gDiscBurning = false;
  SKDoc_ResumeSpotlightSearchQuery(document);
  AppUtils::SetBusy(false);
}

BurnPhotosToDiscDialog::BurnPhotosToDiscDialog(CSKDoc* document, std::vector<uint32_t> selection)
    : m_pDocument(document),
      m_run(selection, std::make_unique<DocumentBurnSource>(document, KIVPrefs::Of(SettingsStore::Current()))),
      m_window(kBurnTitle, true),
      m_copyWAVFilesCheck("Include sound files"),
      m_setSequenceButton("Set {seqn} variable..."),
      m_sequenceCheck("{seqn}"),
      m_additionalFilesButton("Additional Files...") {
  // The dialog works on its own variables, m_vars, which the preview, the Set button and the disc
  // names share.
  CSequence::ResetSequence(&m_vars);
  CSequence::CopyGlobalSequence(&m_vars, 0);
  // One companion is enough to make the RAW+JPEG choice meaningful, so the search stops at the
  // first.
  for (uint32_t cell : selection)
    if (document->ItemHasCompanion(cell)) {
      m_hasAtLeastOneCompanion = true;
      break;
    }

  m_rawPlusJpegCombo.append("RAW and JPEG");
  m_rawPlusJpegCombo.append("RAW only");
  m_rawPlusJpegCombo.append("JPEG only");
  m_discLayoutCombo.append("All files at the disc root");
  // The row number equals the number of parent folders kept: row 0 is the root and row 3 keeps
  // three. Options relies on this order.
  for (int n = 1; n <= kMaxLevels; ++n)
    m_discLayoutCombo.append(n == 1 ? "Keep 1 parent folder" : "Keep " + std::to_string(n) + " parent folders");

  auto* grid = Gtk::manage(new Gtk::Grid());
  grid->set_row_spacing(6);
  grid->set_column_spacing(8);
  grid->set_border_width(12);
  int row = 0;
  auto label = [&](const char* text) {
    auto* l = Gtk::manage(new Gtk::Label(text));
    l->set_halign(Gtk::ALIGN_END);
    grid->attach(*l, 0, row, 1, 1);
  };
  label("RAW+JPEG:");
  grid->attach(m_rawPlusJpegCombo, 1, row++, 2, 1);
  grid->attach(m_copyWAVFilesCheck, 1, row++, 2, 1);
  label("Disc layout:");
  grid->attach(m_discLayoutCombo, 1, row++, 2, 1);
  label("Disc name:");
  m_renameEdit.set_activates_default(true);
  m_renameEdit.set_hexpand(true);
  grid->attach(m_renameEdit, 1, row, 1, 1);
  grid->attach(m_sequenceCheck, 2, row++, 1, 1);
  grid->attach(m_setSequenceButton, 1, row, 1, 1);
  grid->attach(m_sequenceStatic, 2, row++, 1, 1);
  label("Disc name preview:");
  m_discNameStatic.set_halign(Gtk::ALIGN_START);
  grid->attach(m_discNameStatic, 1, row++, 2, 1);
  m_messageStatic.set_halign(Gtk::ALIGN_START);
  m_messageStatic.set_line_wrap(true);
  grid->attach(m_messageStatic, 0, row++, 3, 1);
  grid->attach(m_additionalFilesButton, 0, row++, 1, 1);
  m_window.get_content_area()->pack_start(*grid, Gtk::PACK_EXPAND_WIDGET);
  m_window.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  m_okButton = m_window.add_button("OK", Gtk::RESPONSE_OK);
  m_window.set_default_response(Gtk::RESPONSE_OK);
  m_window.set_resizable(false);
  m_window.show_all_children();
  m_placement.Restore();

  const BurnSettings& settings = GetBurnSettings();
  const bool pairs = document->CombinesRawPlusJPEG() && m_hasAtLeastOneCompanion;
  CPreferences* prefs = CPreferences::GetPreferences();
  // Without pairs in the selection the choice is forced to 0, whatever is stored.
  const int rawPlusJpeg = pairs && prefs ? StoredCopySetting(prefs, &CopySettings::copyRawPlusJPEGOptions) : 0;
  m_rawPlusJpegCombo.set_active(rawPlusJpeg >= 0 && rawPlusJpeg <= 2 ? rawPlusJpeg : 0);
  m_copyWAVFilesCheck.set_active(settings.burnWaveFiles != 0);
  // Keeps a stored number within the rows: 9 selects row 5 and -1 selects row 0.
  m_discLayoutCombo.set_active(std::clamp(settings.burnParentFolders, 0, kMaxLevels));
  m_renameEdit.set_text(settings.burnName);

  auto refresh = [this](bool statistics) {
    if (m_syncing) return;
    if (statistics) calculateBurnStatistics();
    adjustControls();
  };
  // Connected after the initial values are set, so filling the controls triggers no refresh;
  // runDiscLoop makes the first one. Only the choices that go with refresh(true) recount the
  // files.
  m_rawPlusJpegCombo.signal_changed().connect([refresh] { refresh(true); });
  m_copyWAVFilesCheck.signal_toggled().connect([refresh] { refresh(true); });
  m_discLayoutCombo.signal_changed().connect([refresh] { refresh(false); });
  m_renameEdit.signal_changed().connect([refresh] { refresh(false); });
  m_sequenceCheck.signal_toggled().connect([this] { onSequenceToggled(); });
  m_setSequenceButton.signal_clicked().connect([this] { onSetSequence(); });
  m_additionalFilesButton.signal_clicked().connect([this] { RunBurnAdditionalFilesDialog(); });
}

BurnPhotosToDiscDialog::~BurnPhotosToDiscDialog() = default;

BurnOptions BurnPhotosToDiscDialog::Options() const {
  BurnOptions options;
  // No active row gives -1, which is read as row 0.
  options.rawPlusJpegOption = std::max(0, m_rawPlusJpegCombo.get_active_row_number());
  options.includeSoundFiles = m_copyWAVFilesCheck.get_active();
  options.parentLevels = std::max(0, m_discLayoutCombo.get_active_row_number());
  return options;
}

void BurnPhotosToDiscDialog::calculateBurnStatistics() {
  m_messageStatic.set_text(BurnMath::FormatStatistics(m_run.Statistics(Options())));
}

void BurnPhotosToDiscDialog::adjustControls() {
  // Setting the check box below emits its toggled signal, and onSequenceToggled would then edit
  // the name. A counter rather than a flag lets such sections nest.
  ++m_syncing;
  // The file choices are fixed once a disc has been burned, so the remaining discs follow the same
  // rules as the first.
  const bool first = m_run.DiscsBurned() == 0;
  m_rawPlusJpegCombo.set_sensitive(first && m_pDocument->CombinesRawPlusJPEG() && m_hasAtLeastOneCompanion);
  m_copyWAVFilesCheck.set_sensitive(first);
  m_discLayoutCombo.set_sensitive(first);
  const std::string name = m_renameEdit.get_text();
  m_okButton->set_sensitive(!name.empty());
  const bool sequence = HasSequenceVariable(name);
  // The check box follows the name: typing {seqn} by hand ticks it.
  m_sequenceCheck.set_active(sequence);
  m_setSequenceButton.set_visible(sequence);
  m_sequenceStatic.set_visible(sequence);
  m_sequenceStatic.set_text("seqn = " + CSequence::GetSequenceString(&m_vars));
  // The final false is for the preview, which is rebuilt on every edit; beginBurn passes true when
  // the name is used for a disc.
  m_discNameStatic.set_text(BuildDiscName(&KIVPrefs::Of(SettingsStore::Current()), name, &m_vars, false));
  --m_syncing;
}

void BurnPhotosToDiscDialog::onSequenceToggled() {
  if (m_syncing) return;
  std::string name = m_renameEdit.get_text();
  if (!m_sequenceCheck.get_active()) {
    // Unticking removes all three spellings; ticking inserts only {seqn}.
    for (const char* token : {"{seqn}", "{sequence}", "{auto}"}) RemoveAll(name, token);
    ++m_syncing;
    m_renameEdit.set_text(name);
    --m_syncing;
  } else {
    int start = 0, end = 0;
    m_renameEdit.get_selection_bounds(start, end);
    if (end < start) std::swap(start, end);
    // With no selection both ends become the cursor position, so the delete below removes nothing
    // and the token goes in at the cursor. With "01" selected in "Trip 01", start is 5 and end is
    // 7, giving "Trip {seqn}".
    if (start == end) start = end = m_renameEdit.get_position();
    ++m_syncing;
    m_renameEdit.delete_text(start, end);
    int at = start;
    m_renameEdit.insert_text("{seqn}", -1, at);
    --m_syncing;
  }
  adjustControls();
}

void BurnPhotosToDiscDialog::onSetSequence() {
  // Reads the key at the moment of the click, not the label, which can lag by up to 200 ms.
  if (AppUtils::IsOptionKeyDown()) CSequence::ResetSequence(&m_vars);
  else RunSetSequenceDialog(&m_vars);
  adjustControls();
}

void BurnPhotosToDiscDialog::fireShortcutKeyTimer() {
  const bool down = AppUtils::IsOptionKeyDown();
  // Touches the label only when the key state changes.
  if (down == m_shortCutKeyDown) return;
  m_shortCutKeyDown = down;
  m_setSequenceButton.set_label(down ? "Reset {seqn} variable" : "Set {seqn} variable...");
}

void BurnPhotosToDiscDialog::runBurnPhotos() {
  // Alt turns the sequence button into the reset button while the dialog is up.
  sigc::connection shortcutKeyTimer = Glib::signal_timeout().connect(
      [this] {
        fireShortcutKeyTimer();
        return true;
      },
      200);
  runDiscLoop();
  // The timer's lambda holds this dialog, so it must end with the run.
  shortcutKeyTimer.disconnect();
}

void BurnPhotosToDiscDialog::runDiscLoop() {
  while (true) {
    // Recounted on each pass, because a finished disc changes what the run still has to burn.
    calculateBurnStatistics();
    adjustControls();
    const int code = RunBurnModal(m_window, &m_placement);
    if (code != Gtk::RESPONSE_OK) break;
    // Stored before the setup panel opens, so cancelling there still keeps these choices for next
    // time.
    BurnSettings& settings = GetBurnSettings();
    settings.burnWaveFiles = m_copyWAVFilesCheck.get_active() ? 1 : 0;
    settings.burnParentFolders = Options().parentLevels;
    settings.burnName = m_renameEdit.get_text();
    // Skipped when the choice was forced to 0, so that the stored preference isn't overwritten by
    // a value the user could not pick.
    if (m_pDocument->CombinesRawPlusJPEG() && m_hasAtLeastOneCompanion)
      if (CPreferences* prefs = CPreferences::GetPreferences())
        StoreCopySetting(prefs, &CopySettings::copyRawPlusJPEGOptions, int32_t{Options().rawPlusJpegOption});
    BurnDevice device;
    bool verify = settings.burnVerifyDiscs != 0;
    if (!runSetupPanel(device, verify)) break;
    // Kept only after the panel was accepted.
    settings.burnVerifyDiscs = verify ? 1 : 0;
    const int result = beginBurn(device, verify);
    if (result == 2) {
      // Must come before PhotosRemain, which answers for the state after this disc. If photos
      // remain, the loop shows the dialog again with the file choices locked.
      m_run.DiscBurned();
      if (m_run.PhotosRemain()) continue;
      Message(kBurnCompleted, kNotification);
      break;
    }
    // A result of 0, the user's cancel, ends the loop without a message.
    if (result == 3) Message(kBurnFailed, kNotification);
    break;
  }
}

// Writes device and verify only when Burn is pressed; false means no drive or a cancelled panel,
// and the caller's loop ends on both.
bool BurnPhotosToDiscDialog::runSetupPanel(BurnDevice& device, bool& verify) {
  std::string problem;
  const std::vector<BurnDevice> devices = DiscBurn::ListDevices(&problem);
  if (devices.empty()) {
    if (!problem.empty()) SKLog("Burn: no drive can be opened: %s", problem.c_str());
    Message(DiscBurn::NoBurnerMessage(problem), 0);
    return false;
  }
  Gtk::Dialog panel("Burn Setup", m_window, true);
  auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  box->set_border_width(12);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  row->pack_start(*Gtk::manage(new Gtk::Label("Drive:")), Gtk::PACK_SHRINK);
  auto* drives = Gtk::manage(new Gtk::ComboBoxText());
  for (const BurnDevice& d : devices) drives->append(d.name);
  drives->set_active(0);
  row->pack_start(*drives, Gtk::PACK_EXPAND_WIDGET);
  box->pack_start(*row, Gtk::PACK_SHRINK);
  auto* verifyCheck = Gtk::manage(new Gtk::CheckButton("Verify burned data"));
  verifyCheck->set_active(verify);
  box->pack_start(*verifyCheck, Gtk::PACK_SHRINK);
  panel.get_content_area()->pack_start(*box, Gtk::PACK_EXPAND_WIDGET);
  panel.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  panel.add_button("Burn", Gtk::RESPONSE_OK);
  panel.set_default_response(Gtk::RESPONSE_OK);
  panel.show_all_children();
  SKWindowPlacement placement(panel, "BurnSetupPanel");
  placement.Restore();
  if (RunBurnModal(panel, &placement) != Gtk::RESPONSE_OK) return false;
  const int index = drives->get_active_row_number();
  // The list is known not to be empty here, so index 0 is valid when no row is active.
  device = devices[index >= 0 ? static_cast<size_t>(index) : 0];
  verify = verifyCheck->get_active();
  return true;
}

// Returns 2 for a burned disc, 3 for a failure and 0 for a cancel. The progress window counts
// differently, so its 0 becomes 3, its 1 becomes 2 and its 2 becomes 0.
int BurnPhotosToDiscDialog::beginBurn(const BurnDevice& device, bool verify) {
  // Asks the chosen drive for its free space on every disc, so discs of different sizes each get a
  // layout that fits them.
  const uint64_t capacity = DiscBurn::CapacityForFreeBlocks(DiscBurn::FreeBlocks(device));
  // The sequence moves on for every disc tried, burned or not.
  const std::string discName =
      BuildDiscName(&KIVPrefs::Of(SettingsStore::Current()), m_renameEdit.get_text(), &m_vars, true);
  BurnFileTree tree;
  std::string message;
  if (!m_run.LayoutDisc(capacity, Options(), tree, message)) {
    Message(message, 0);
    return 3;
  }
  // The progress window refers to the tree without copying it; the tree lives here until that
  // modal call returns.
  const int result = BurnPhotosProgressDialog::runBurnPhotosProgressDialog(m_window, tree, device, discName, verify);
  if (result == 0) return 3;
  if (result == 2) return 0;
  return 2;
}
