/*
 * Keeps three copies of the Save As choices in step: the GTK widgets, the model's control record
 * and, once accepted, the stored settings. A widget signal runs Read, lets the model work out the
 * dependent state and then runs Fill, while m_filling stops the signals that Fill causes from
 * starting another round. Changes also ask a JPEGSizingThread for a new size, and a timer picks up
 * its answer later. Save stores the controls first and then runs the job from the stored settings.
 * RunSaveAsCommand is the way in: with Alt held it tries the job without a window, and opens the
 * dialog if that does not succeed.
 */
#include "Source_GTK/Output/SaveAsDialogController.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scale.h>
#include <gtkmm/spinbutton.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Records/KIVPrefs.h"
#include "Output/CopyPhotosThread.h"
#include "Output/SaveAsFile.h"
#include "Output/JPEGSizingThread.h"
#include "Output/SaveAsThread.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SnapshotMenuHandler.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/VariablesPaletteController.h"
#include "Source_GTK/Framework/WatermarkDialogSeam.h"
#include "Source_GTK/Output/OutputDialogWindow.h"
#include "Source_GTK/VariablesDialogs/SetSequenceDialogController.h"
#include "Variables/CSequence.h"

namespace {

// End codes of the modal session. Only a finished job ends with kOK; Close, Cancel and a window
// that could not be loaded all give kCancel.
constexpr int kOK = 1, kCancel = 2;
constexpr char kErrors[] = "There were errors during the Save As operation.";
constexpr char kPickTitle[] = "Please select the destination folder for saving.";

constexpr int32_t kSnapshotButtonTag = 1050;

// The headline and, photo by photo, what went wrong.
std::string ErrorsText(const SaveAsReport& report) {
  const std::string details = report.Text();
  return details.empty() ? std::string(kErrors) : std::string(kErrors) + "\n\n" + details;
}

// The modal session of the window and its snapshot button; both go to the controller.
class SaveAsWindowDialog : public CDialog, public SnapshotMenuHandler, public CWindowPosition {
 public:
  explicit SaveAsWindowDialog(SaveAsDialogController* owner) : m_owner(owner) {}
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override {
    static const std::string name = "SaveAs";
    return name;
  }
  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    RestoreWindowPosition();
    return false;
  }
  // The position is stored before the base class handles the destruction, while the window can
  // still be asked for it.
  void OnDestroy() override {
    SaveWindowPosition();
    CDialog::OnDestroy();
  }
  void OnOK() override { m_owner->OnBnClickedOk(); }
  void OnCancel() override { m_owner->OnBnClickedCancel(); }
  bool LoadSnapshot(XMLDocument& document, int) override { return m_owner->ApplySnapshot(document); }
  bool SaveSnapshot(XMLDocument& document, int) override { return m_owner->MakeSnapshot(document); }
  std::string GetSnapshotTitle() override { return "Save As"; }
  void SetSnapshotTitle(const std::string& title) override {
    if (Gtk::Window* window = m_owner->GetWindow()) window->set_title(title);
  }

  CSnapshotMenuButton m_snapshotButton;

 private:
  SaveAsDialogController* m_owner;
};

// Gives null both for an unknown id and for a widget of another type, so callers test the result.
// An id renamed in the layout therefore drops out silently instead of crashing.
template <typename T>
T* Find(SKWindowController& c, const char* id) {
  return dynamic_cast<T*>(c.GetOutlet(id));
}

// The position in the list is the number the model stores: with scale_percent_radio active,
// kScaleRadios gives 2. If no button is active, or none is found, the result is 0, the first
// choice.
int RadioIndex(SKWindowController& c, std::initializer_list<const char*> ids) {
  int i = 0;
  for (const char* id : ids) {
    if (auto* r = Find<Gtk::RadioButton>(c, id); r && r->get_active()) return i;
    ++i;
  }
  return 0;
}

// Counts missing buttons too, so the later ones keep their numbers. An index outside the list
// changes nothing; GTK itself turns off the other buttons of the group.
void SetRadio(SKWindowController& c, std::initializer_list<const char*> ids, int index) {
  int i = 0;
  for (const char* id : ids) {
    if (auto* r = Find<Gtk::RadioButton>(c, id); r && i == index) r->set_active(true);
    ++i;
  }
}

// GTK counts characters, the model bytes.
size_t CharsToBytes(const std::string& text, int chars) {
  // Positions outside the text are clamped to its ends. In "é1", which is 3 bytes long, character
  // 1 starts at byte 2, and character 2 or more gives 3.
  if (chars <= 0) return 0;
  if (chars >= g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()))) return text.size();
  return static_cast<size_t>(g_utf8_offset_to_pointer(text.c_str(), chars) - text.c_str());
}

// The way back: byte 2 of "é1" is character 1. A byte count beyond the text is cut to its length,
// so it gives the position after the last character.
int BytesToChars(const std::string& text, size_t bytes) {
  return static_cast<int>(g_utf8_strlen(text.c_str(), static_cast<gssize>(std::min(bytes, text.size()))));
}

// The order of these three lists is part of the data: code below compares the indexes with plain
// numbers, such as imageType 0 for JPEG, scaleType 3 for custom and destinationType 3 for picking
// at save time. Reordering a list changes what those tests mean.
const std::initializer_list<const char*> kTypeRadios{"jpeg_radio", "tiff_radio", "psd_radio"};
const std::initializer_list<const char*> kScaleRadios{"scale_none_radio", "scale_box_radio", "scale_percent_radio",
                                                      "scale_custom_radio"};
const std::initializer_list<const char*> kDestinationRadios{"dest_original_radio", "dest_subfolder_radio",
                                                            "dest_folder_radio", "dest_pick_radio"};

}  // namespace

SaveAsDialogController::SaveAsDialogController(CSKDoc* document, const std::vector<uint32_t>& cells, long cell)
    : SKWindowController("SaveAsDialog"), m_model(SettingsStore::Current(), document, cells, cell) {
  auto* dialog = new SaveAsWindowDialog(this);
  SetDialog(dialog);
  Gtk::Window* window = GetWindow();
  // Without a window the constructor stops here, leaving m_estimator null and the timer
  // unconnected. That is why the estimator is tested before use and Run checks the window again.
  if (!window) return;
  if (AttachOutlet(dialog->m_snapshotButton, kSnapshotButtonTag)) {
    dialog->m_snapshotButton.SetSnapshotHandler(dialog, dialog);
    dialog->m_snapshotButton.SetSnapshotFolder("SaveAsDialogSettings");
  }
  SKTheme::skinWindow(*window);
  // Rows are appended before the first Fill, which selects them by index; an empty combo box would
  // have no row to select. The row order must match the model's numbers, as in boxUnits, where 0
  // is pixels and 1 the physical unit.
  if (auto* units = Find<Gtk::ComboBoxText>(*this, "units_combo")) {
    units->append("pixels");
    units->append(GetFileHandlingSettings().pixelsPerInch ? "inches" : "cms");
  }
  if (auto* label = Find<Gtk::Label>(*this, "resolution_units_label"))
    label->set_text(GetFileHandlingSettings().pixelsPerInch ? "pixels per inch" : "pixels per cm");
  if (auto* depth = Find<Gtk::ComboBoxText>(*this, "tiff_bitdepth_combo")) {
    depth->append("8 bits per channel");
    depth->append("16 bits when available");
  }
  if (auto* source = Find<Gtk::ComboBoxText>(*this, "raw_source_combo")) {
    source->append("JPEG companion");
    source->append("The photo itself");
  }
  if (auto* quality = Find<Gtk::ComboBoxText>(*this, "raw_quality_combo")) {
    quality->append("Full RAW rendering");
    quality->append("Embedded preview allowed");
  }
  m_estimator = std::make_unique<JPEGSizingThread>(document, KIVPrefs::Of(SettingsStore::Current()));
  // The model sets up its controls first, then Fill shows them. The handlers are connected only
  // after that, so showing the initial values does not count as a change.
  m_model.OnInitDialog();
  Fill();

  auto changed = [this] { Refresh(); };
  // A change of radio button toggles the one going off as well as the one coming on, so Refresh
  // can run twice for one click. It has to stay harmless when repeated.
  for (const char* id : {"jpeg_radio", "tiff_radio", "psd_radio", "subsample_check", "crop_check", "scale_none_radio",
                         "scale_box_radio", "scale_percent_radio", "scale_custom_radio", "stationery_check",
                         "exif_check", "wav_check", "rename_check", "watermark_check", "srgb_check",
                         "sharpen_check", "dest_original_radio", "dest_subfolder_radio", "dest_folder_radio",
                         "dest_pick_radio", "open_check"})
    if (auto* toggle = Find<Gtk::ToggleButton>(*this, id)) toggle->signal_toggled().connect(changed);
  for (const char* id : {"box_entry", "custom_width_entry", "custom_height_entry", "resolution_entry", "rename_entry",
                         "subfolder_entry", "root_entry", "path_entry", "limit_entry"})
    if (auto* entry = Find<Gtk::Entry>(*this, id)) entry->signal_changed().connect(changed);
  // Number fields take no variables from the palette.
  for (const char* id : {"box_entry", "custom_width_entry", "custom_height_entry", "resolution_entry", "limit_entry"})
    if (Gtk::Widget* field = GetOutlet(id)) SKSetFieldFormatter(*field, false);
  // This box is not in the list above because the model must be told of the click itself. Read
  // leaves sequenceCheck alone, and the new state goes in as an argument after Read has stored the
  // current name text and caret.
  if (auto* sequence = Find<Gtk::CheckButton>(*this, "sequence_check"))
    sequence->signal_toggled().connect([this, sequence] {
      if (m_filling) return;
      Read();
      m_model.OnSequenceCheckClicked(sequence->get_active());
      Fill();
      if (auto* entry = Find<Gtk::Entry>(*this, "rename_entry")) {
        // Focusing a GTK entry normally selects its whole text, and the next key would replace it.
        // Setting an empty selection afterwards leaves just a caret at the model's position,
        // converted from bytes to characters.
        entry->grab_focus();
        const int at = BytesToChars(m_model.controls.renameText, m_model.controls.renameSelEnd);
        entry->select_region(at, at);
      }
      RequestEstimate();
    });
  if (auto* button = Find<Gtk::Button>(*this, "set_sequence_button"))
    button->signal_clicked().connect([this] {
      // Alt is read at the moment of the click. Either way Refresh follows, because the sequence
      // text shown in the window depends on the sequence that was just reset or edited.
      if (OutputDialogWindow::CurrentOptionKey())
        CSequence::ResetSequence(nullptr);
      else
        RunSetSequenceDialog(nullptr);
      Refresh();
    });
  if (auto* button = Find<Gtk::Button>(*this, "variables_button"))
    button->signal_clicked().connect([] { VariablesPaletteController::showVariablesPalette(); });
  if (auto* button = Find<Gtk::Button>(*this, "stationery_pad_button"))
    button->signal_clicked().connect([this] {
      AppUtils::RunStationeryPad(GetDialog(), 0);
      Refresh();
    });
  if (auto* button = Find<Gtk::Button>(*this, "watermark_button")) {
    button->set_sensitive(HasWatermarkDialog());
    button->signal_clicked().connect([this] { RunWatermarkDialog(GetWindow(), GetSaveAsSettings().watermarkData); });
  }
  for (const char* id : {"tiff_bitdepth_combo", "raw_source_combo", "raw_quality_combo"})
    if (auto* combo = Find<Gtk::ComboBoxText>(*this, id)) combo->signal_changed().connect(changed);
  if (auto* spin = Find<Gtk::SpinButton>(*this, "percent_spin")) spin->signal_value_changed().connect(changed);
  if (auto* scale = Find<Gtk::Scale>(*this, "quality_scale"))
    scale->signal_value_changed().connect([this] {
      if (m_filling) return;
      Refresh();
      RequestEstimate();
    });
  if (auto* limit = Find<Gtk::CheckButton>(*this, "limit_check"))
    limit->signal_toggled().connect([this, limit] {
      // Read already copies the new state of the box; OnLimitChanged then lets the model react to
      // the switch before Fill shows the result.
      if (m_filling) return;
      Read();
      m_model.OnLimitChanged(limit->get_active());
      Fill();
      RequestEstimate();
    });
  if (auto* units = Find<Gtk::ComboBoxText>(*this, "units_combo"))
    units->signal_changed().connect([this, units] {
      if (m_filling) return;
      Read();
      // Read skips the units box, so this call is the only way a new unit gets from the widget
      // into the model. Row 1 is the physical unit; row 0, or no row at all (-1), counts as
      // pixels.
      m_model.OnUnitsChanged(units->get_active_row_number() == 1 ? 1 : 0);
      Fill();
      RequestEstimate();
    });
  if (auto* close = Find<Gtk::Button>(*this, "close_button"))
    close->signal_clicked().connect([this] { OnBnClickedClose(); });
  if (auto* choose = Find<Gtk::Button>(*this, "choose_button"))
    choose->signal_clicked().connect([this] {
      // Read comes first because Fill later writes the whole record back to the widgets. If the
      // chooser is cancelled, neither the folder nor the widgets change.
      Read();
      std::string folder = m_model.controls.rootText;
      if (DiskUtils::ChooseFolder(folder, kPickTitle, "{0344B81F-8867-4C35-981B-F868AD9F9DA8}", true)) {
        m_model.controls.rootText = folder;
        m_model.UpdateControls();
        Fill();
      }
    });
  RequestEstimate();
  // The callback returns true to keep the timer running. It holds a bare pointer to the
  // controller, so the connection must be cut before the controller goes away.
  m_timer = Glib::signal_timeout().connect(
      [this] {
        Tick();
        return true;
      },
      100);
}

SaveAsDialogController::~SaveAsDialogController() {
  // The timer goes first so that no further tick asks the estimator for a size. Both steps may
  // already have been done by Save or Cancel.
  m_timer.disconnect();
  if (m_estimator) m_estimator->StopThread();
}

void SaveAsDialogController::Fill() {
  // Setting a widget emits the same signals as a user's edit. Without this flag a handler would
  // run Read halfway through and copy widgets not yet filled over the model. Fill must not return
  // before the flag is cleared at its end.
  m_filling = true;
  const SaveAsDialogControls& c = m_model.controls;
  SetRadio(*this, kTypeRadios, c.imageType);
  SetRadio(*this, kScaleRadios, c.scaleType);
  SetRadio(*this, kDestinationRadios, c.destinationType);
  auto check = [this](const char* id, bool on) {
    if (auto* b = Find<Gtk::CheckButton>(*this, id)) b->set_active(on);
  };
  // Only a differing text is written. set_text moves the caret to the start, so rewriting an equal
  // text on each keystroke would make typing impossible.
  auto text = [this](const char* id, const std::string& value) {
    if (auto* e = Find<Gtk::Entry>(*this, id); e && e->get_text() != value) e->set_text(value);
  };
  auto combo = [this](const char* id, int index) {
    if (auto* b = Find<Gtk::ComboBoxText>(*this, id)) b->set_active(index);
  };
  check("subsample_check", c.subsampleChroma);
  check("limit_check", c.limitJPEG);
  check("crop_check", c.applyCrop);
  check("stationery_check", c.applyStationeryPad);
  check("exif_check", c.preserveExif);
  check("wav_check", c.copyWavFiles);
  check("rename_check", c.rename);
  check("sequence_check", c.sequenceCheck);
  check("watermark_check", c.watermark);
  check("srgb_check", c.convertSRGB);
  check("sharpen_check", c.sharpenPixels);
  check("open_check", c.openDestination);
  char size[32];
  std::snprintf(size, sizeof size, "%g", c.limitJPEGSize);
  text("limit_entry", size);
  text("box_entry", c.boxText);
  text("custom_width_entry", c.customWidthText);
  text("custom_height_entry", c.customHeightText);
  text("resolution_entry", c.resolutionText);
  text("rename_entry", c.renameText);
  text("subfolder_entry", c.subfolderText);
  text("root_entry", c.rootText);
  text("path_entry", c.pathText);
  combo("units_combo", c.boxUnits);
  combo("tiff_bitdepth_combo", c.tiffBitDepth);
  combo("raw_source_combo", c.rawPlusJpegSource);
  combo("raw_quality_combo", c.rawQuality);
  if (auto* spin = Find<Gtk::SpinButton>(*this, "percent_spin")) spin->set_value(std::atoi(c.percentText.c_str()));
  if (auto* scale = Find<Gtk::Scale>(*this, "quality_scale")) scale->set_value(c.quality);

  // From here on the enabled state of the widgets is worked out anew from the controls, so it
  // needs no memory of the previous choice.
  const bool jpeg = c.imageType == 0;
  auto sensitive = [this](const char* id, bool on) {
    if (Gtk::Widget* w = GetOutlet(id)) w->set_sensitive(on);
  };
  sensitive("quality_scale", jpeg);
  sensitive("subsample_check", jpeg);
  sensitive("limit_check", jpeg);
  sensitive("limit_entry", jpeg && c.limitJPEG);
  // Enabled for PSD as well as TIFF, despite its id.
  sensitive("tiff_bitdepth_combo", !jpeg);
  sensitive("box_entry", c.scaleType == 1);
  sensitive("units_combo", c.scaleType == 1);
  sensitive("percent_spin", c.scaleType == 2);
  sensitive("custom_width_entry", c.scaleType == 3);
  sensitive("custom_height_entry", c.scaleType == 3);
  sensitive("rename_entry", c.rename);
  sensitive("sequence_check", c.rename);
  // The choice between the two halves of a pair only matters when the document combines RAW and
  // JPEG files. The document pointer is tested before the call.
  sensitive("raw_source_combo", m_model.document() && SKDoc_CombinesRawPlusJPEG(m_model.document()));
  sensitive("subfolder_entry", c.destinationType == 1);
  sensitive("choose_button", c.destinationType == 2);
  sensitive("path_entry", c.destinationType == 2);
  sensitive("path_label", c.destinationType == 2);
  sensitive("open_check", c.destinationType != 0);
  sensitive("tag_1", m_model.okEnabled);
  if (auto* hint = Find<Gtk::Label>(*this, "hint_label")) hint->set_text(m_model.hint);
  if (auto* sequence = Find<Gtk::Label>(*this, "sequence_label")) sequence->set_text(m_model.sequenceText);
  if (auto* button = Find<Gtk::Button>(*this, "set_sequence_button")) {
    button->set_visible(m_model.setSequenceShown);
    if (button->get_label() != m_model.setSequenceTitle) button->set_label(m_model.setSequenceTitle);
  }
  m_filling = false;
}

// Copies the widgets into the control record, except sequence_check and units_combo, whose own
// handlers pass their state to the model. A missing widget mostly leaves its field as it was, but
// a missing radio group reads as 0.
void SaveAsDialogController::Read() {
  SaveAsDialogControls& c = m_model.controls;
  c.imageType = RadioIndex(*this, kTypeRadios);
  c.scaleType = RadioIndex(*this, kScaleRadios);
  c.destinationType = RadioIndex(*this, kDestinationRadios);
  auto check = [this](const char* id, bool& out) {
    if (auto* b = Find<Gtk::CheckButton>(*this, id)) out = b->get_active();
  };
  auto text = [this](const char* id, std::string& out) {
    if (auto* e = Find<Gtk::Entry>(*this, id)) out = e->get_text();
  };
  // A combo box without a selected row reports -1; the field then keeps its old value, so -1 never
  // gets into the record from here.
  auto combo = [this](const char* id, int32_t& out) {
    if (auto* b = Find<Gtk::ComboBoxText>(*this, id); b && b->get_active_row_number() >= 0)
      out = b->get_active_row_number();
  };
  check("subsample_check", c.subsampleChroma);
  check("limit_check", c.limitJPEG);
  check("crop_check", c.applyCrop);
  check("stationery_check", c.applyStationeryPad);
  check("exif_check", c.preserveExif);
  check("wav_check", c.copyWavFiles);
  check("rename_check", c.rename);
  check("watermark_check", c.watermark);
  check("srgb_check", c.convertSRGB);
  check("sharpen_check", c.sharpenPixels);
  check("open_check", c.openDestination);
  std::string size;
  text("limit_entry", size);
  // Text that does not start with a number gives 0.
  c.limitJPEGSize = std::strtod(size.c_str(), nullptr);
  text("box_entry", c.boxText);
  text("custom_width_entry", c.customWidthText);
  text("custom_height_entry", c.customHeightText);
  text("resolution_entry", c.resolutionText);
  text("rename_entry", c.renameText);
  if (auto* e = Find<Gtk::Entry>(*this, "rename_entry")) {
    int start = 0, end = 0;
    // With nothing selected, both ends take the caret position. The conversion to bytes uses
    // renameText, so the text must have been read just before.
    if (!e->get_selection_bounds(start, end)) start = end = e->get_position();
    c.renameSelStart = CharsToBytes(c.renameText, start);
    c.renameSelEnd = CharsToBytes(c.renameText, end);
  }
  text("subfolder_entry", c.subfolderText);
  text("root_entry", c.rootText);
  text("path_entry", c.pathText);
  combo("tiff_bitdepth_combo", c.tiffBitDepth);
  combo("raw_source_combo", c.rawPlusJpegSource);
  combo("raw_quality_combo", c.rawQuality);
  if (auto* spin = Find<Gtk::SpinButton>(*this, "percent_spin"))
    c.percentText = std::to_string(spin->get_value_as_int());
  // The scale works in doubles and the fraction is cut off: 84.7 becomes 84.
  if (auto* scale = Find<Gtk::Scale>(*this, "quality_scale")) c.quality = static_cast<int32_t>(scale->get_value());
}

void SaveAsDialogController::Refresh() {
  // Ignores signals caused by Fill. In a real change UpdateControls must come between Read and
  // Fill, since Fill shows the hint and the OK state it leaves in the model.
  if (m_filling) return;
  Read();
  m_model.UpdateControls();
  Fill();
  RequestEstimate();
}

void SaveAsDialogController::RequestEstimate() {
  const SaveAsDialogControls& c = m_model.controls;
  // An estimate is requested only for JPEG without a size limit and with scale fields the model
  // accepts.
  if (!m_estimator || c.imageType != 0 || c.limitJPEG || !m_model.ValidateScaleFields()) return;
  // One photo stands for the whole job: the single cell, or else the first selected one. With
  // cells 10 and 12 selected, 10 is measured; an empty selection requests nothing.
  const long cell = m_model.cell() >= 0 ? m_model.cell()
                                        : (m_model.cells().empty() ? -1 : static_cast<long>(m_model.cells()[0]));
  if (cell < 0) return;
  int32_t box = 0;
  if (c.scaleType == 1) {
    const double value = std::strtod(c.boxText.c_str(), nullptr);
    // Pixels are used as typed, with any fraction cut off. Otherwise the length is multiplied by
    // the resolution and rounded: 4.25 at 150 per unit is 637.5, giving 638.
    box = m_model.boxInPixels ? static_cast<int32_t>(value)
                              : static_cast<int32_t>(value * std::atoi(c.resolutionText.c_str()) + 0.5);
  } else if (c.scaleType == 2 || c.scaleType == 3) {
    int32_t w = 0, h = 0;
    // Percent and custom sizes depend on the photo's own dimensions. If these cannot be had, no
    // new request is made.
    if (!SKDoc_ItemMaxRenderImageSize(&KIVPrefs::GetGlobalKIVPrefs(), m_model.document(), static_cast<uint32_t>(cell),
                                      &w, &h, false, c.rawQuality == 1) || w <= 0 || h <= 0)
      return;
    if (c.scaleType == 2) {
      // Scales the longer side and rounds it: 5616 x 3744 at 33 percent gives 1853.28, so 1853.
      box = static_cast<int32_t>(std::max(w, h) * std::atoi(c.percentText.c_str()) / 100.0 + 0.5);
    } else {
      int32_t W = 0, H = 0;
      if (!SaveAsCustomFit(std::atoi(c.customWidthText.c_str()), std::atoi(c.customHeightText.c_str()), w, h, &W,
                           &H))
        return;
      box = std::max(W, H);
    }
    // Applies to percent and custom only: a 3000 pixel side at 1 percent would be 30 and becomes
    // 32, and anything above 8000 becomes 8000. A typed box size passes unchanged.
    box = std::clamp(box, 32, 8000);
  }
  // The box is a square, with the same limit for both sides. A box of 0 means no scaling, which
  // the third argument states as 0.
  m_estimator->RequestSize(static_cast<uint32_t>(cell), c.applyCrop, box > 0 ? 1 : 0, box, box, c.quality,
                           c.subsampleChroma, c.rawPlusJpegSource, c.rawQuality);
}

void SaveAsDialogController::Tick() {
  // Passing the Alt state here lets the button's title follow the key without any event from a
  // widget. Labels are written only when their text differs.
  m_model.OnTimer(OutputDialogWindow::CurrentOptionKey());
  if (auto* button = Find<Gtk::Button>(*this, "set_sequence_button");
      button && button->get_label() != m_model.setSequenceTitle)
    button->set_label(m_model.setSequenceTitle);
  int32_t estimate = 0;
  if (m_estimator) m_estimator->GetComputedSize(estimate);
  m_model.UpdateQualityReadout(estimate);
  if (auto* label = Find<Gtk::Label>(*this, "quality_readout"); label && label->get_text() != m_model.readout)
    label->set_text(m_model.readout);
}

void SaveAsDialogController::OnBnClickedOk() {
  Read();
  std::string message;
  // Everything after this works from the stored settings and not from the controls, so they must
  // be saved first. On failure the dialog stays open, with a message if the model gave one.
  if (!m_model.SaveChanges(&message)) {
    if (!message.empty()) AppUtils::MessageBox(message.c_str(), MB_OK, 0);
    return;
  }
  SaveAsSettings& s = GetSaveAsSettings();
  // Type 3 asks for the folder at each save. The answer is kept in lastDestPath with a trailing
  // slash, and the next chooser is given it to start from. Cancelling returns to the open dialog
  // before any job runs.
  if (s.destinationType == 3) {
    std::string folder = s.lastDestPath;
    if (!DiskUtils::ChooseFolder(folder, kPickTitle, "{EA6C008B-CB6C-40B1-BF35-760F3EAD88EF}", true)) return;
    s.lastDestPath = PathUtils::AddTrailingSlash(folder);
  }
  if (s.renderWatermark && !ValidateWatermarkLogo(s.watermarkData)) return;
  Gtk::Window* window = GetWindow();
  if (window) {
    // The corner is read while the window shows; the job runs with it hidden.
    SaveFrame();
    if (auto* positioned = dynamic_cast<CWindowPosition*>(GetDialog())) positioned->RememberShownPosition();
    window->hide();
  }
  // The job gets a pointer to this local copy, which lives until the job returns; a null pointer
  // stands for no watermark.
  const std::string watermark = s.watermarkData;
  CopyDestinations destinations;
  SaveAsReport report;
  const int code = RunSaveAsJob(SettingsStore::Current(), KIVPrefs::GetGlobalKIVPrefs(), nullptr, m_model.document(),
                                m_model.cell(), m_model.cells(), s.renderWatermark ? &watermark : nullptr,
                                &destinations, &report);
  // Code 0 ends the dialog, 1 brings the window back without a message, and any other code shows
  // the errors first. EndDialog is called directly, not through End, because the frame was stored
  // before the window was hidden.
  if (code == 0) {
    m_timer.disconnect();
    if (m_estimator) m_estimator->StopThread();
    GetDialog()->EndDialog(kOK);
    return;
  }
  if (code != 1) AppUtils::MessageBox(ErrorsText(report).c_str(), MB_OK, 0);
  if (window) window->show();
}

// Stores the controls like Save but runs no job. Settings that SaveChanges refuses keep the dialog
// open.
void SaveAsDialogController::OnBnClickedClose() {
  Read();
  std::string message;
  if (!m_model.SaveChanges(&message)) {
    if (!message.empty()) AppUtils::MessageBox(message.c_str(), MB_OK, 0);
    return;
  }
  End(kCancel);
}

// Leaves without Read or SaveChanges, so edits in the controls are not stored.
void SaveAsDialogController::OnBnClickedCancel() {
  m_timer.disconnect();
  if (m_estimator) m_estimator->StopThread();
  End(kCancel);
}

bool SaveAsDialogController::ApplySnapshot(const XMLDocument& document) {
  // Brings the model up to what is on screen before the snapshot is applied. If the snapshot is
  // refused, the widgets are left as they are.
  Read();
  if (!m_model.LoadSnapshot(document)) return false;
  Fill();
  RequestEstimate();
  return true;
}

bool SaveAsDialogController::MakeSnapshot(XMLDocument& document) {
  // The snapshot is taken from the current widgets, so it includes edits not yet saved as
  // settings.
  Read();
  return m_model.SaveSnapshot(document);
}

int SaveAsDialogController::Run() {
  if (!GetWindow()) return kCancel;
  // Centering is the fallback for when no frame could be restored.
  if (!RestoreFrame()) CenterWindow();
  return RunModal();
}

void SaveAsDialogController::End(int code) {
  // While the window still shows: a hidden one has no corner to read.
  SaveFrame();
  GetDialog()->EndDialog(code);
}

void RunSaveAsCommand(ContactSheetViewRef view, uint32_t documentCell) {
  CSKDoc* document = view ? view->Document() : nullptr;
  std::vector<uint32_t> cells;
  // A single photo travels as `cell` with an empty list, a selection as cell -1 with its cells
  // listed. The controller and the job both receive this pair.
  const bool single = documentCell != 0xFFFFFFFFu;
  if (single) {
    if (!view || !view->IsLocalCell(documentCell)) {
      AppUtils::MessageBox("The photo you're trying to save is not locally\navailable and cannot be saved.", MB_OK, 0);
      return;
    }
  } else {
    if (!view || !view->HasSelectedLocalItems()) return;
    view->GetSelectedLocalCells(&cells);
  }
  const long cell = single ? static_cast<long>(documentCell) : -1;
  if (AppUtils::IsOptionKeyDown()) {
    std::string message;
    // The quick way needs a result of 0 from this check. Only a job that ends with 0 returns;
    // refused settings, a rejected logo or any other job code lead on to the dialog, where the
    // user can change the settings.
    if (CheckSaveAsLastSettings(SettingsStore::Current(), document, &message) == 0) {
      const SaveAsSettings& s = GetSaveAsSettings();
      const std::string watermark = s.watermarkData;
      CopyDestinations destinations;
      SaveAsReport report;
      if (!s.renderWatermark || ValidateWatermarkLogo(watermark)) {
        const int code = RunSaveAsJob(SettingsStore::Current(), KIVPrefs::GetGlobalKIVPrefs(), nullptr, document, cell,
                                      cells, s.renderWatermark ? &watermark : nullptr, &destinations, &report);
        if (code == 0) return;
        if (code != 1) AppUtils::MessageBox(ErrorsText(report).c_str(), MB_OK, 0);
      }
    } else if (!message.empty()) {
      AppUtils::MessageBox(message.c_str(), MB_OK, 0);
    }
  }
  SaveAsDialogController controller(document, cells, cell);
  // The model counts the photos during construction; with none to save the window is not run.
  if (controller.Model().itemCount > 0) controller.Run();
}
