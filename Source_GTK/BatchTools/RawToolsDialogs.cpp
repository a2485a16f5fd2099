/*
 * Shows the option dialogs of Extract Previews and Convert to DNG and starts the tool once the
 * user accepts. Both windows derive from ToolWindow, which supplies the buttons, the modal loop
 * and the saved corner, while the subclass adds its options and decides in OnOK whether the dialog
 * may end. Options are loaded from the preferences in the constructor and saved back only on an
 * accepted OK. The two openers at the end check the selection, run the window and pass its options
 * to the tool.
 */
#include "Source_GTK/BatchTools/RawToolsDialogs.h"

#include <gtkmm.h>

#include <functional>
#include <string>

#include "BatchTools/ConvertRawToDng.h"
#include "BatchTools/ExtractPreviews.h"
#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Document/SKDocAccess.h"
#include "Document/SKDocSearchPause.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/BatchTools/NamedWindowPosition.h"
#include "Source_GTK/Framework/SKModal.h"

namespace {

// The innermost dialog on screen; Run puts the previous one back when it ends.
Gtk::Window* gRunning = nullptr;

// A column of options over Cancel and the tool's button; the window keeps its
// corner under its name.
class ToolWindow : public Gtk::Window {
 public:
  // Only the pointer to positionName is kept, so it must outlive the window; the subclasses pass
  // string literals.
  ToolWindow(const char* title, const char* okLabel, const char* positionName) : m_positionName(positionName) {
    set_title(title);
    set_resizable(false);
    m_box.set_border_width(14);
    m_cancel.set_label("Cancel");
    m_ok.set_label(okLabel);
    m_ok.set_can_default(true);
    // pack_end fills from the right, so packing OK first puts it at the far right with Cancel to
    // its left.
    m_buttons.pack_end(m_ok, false, false);
    m_buttons.pack_end(m_cancel, false, false);
    m_cancel.signal_clicked().connect([this] { SKModal::Abort(this); });
    m_ok.signal_clicked().connect([this] { OnOK(); });
    signal_delete_event().connect([this](GdkEventAny*) {
      SKModal::Abort(this);
      // Returning true stops GTK from destroying the window on a close, since Run still uses it
      // after the modal loop ends.
      return true;
    });
    add(m_box);
  }

  // True when the dialog ended with OK.
  bool Run() {
    // The button row is added here, so Run is meant to be called once for each window.
    m_box.pack_end(m_buttons, false, false);
    show_all();
    RestoreNamedWindowPosition(*this, m_positionName);
    Gtk::Window* outer = gRunning;
    gRunning = this;
    SKModal::RunForWindow(*this);
    gRunning = outer;
    // The corner is saved after a cancel as well as an OK, and while the window is still showing.
    SaveNamedWindowPosition(*this, m_positionName);
    hide();
    return m_accepted;
  }

 protected:
  virtual void OnOK() = 0;
  // The flag is set only here. Cancel and the close box call Abort alone, so Run then returns
  // false.
  void End() {
    m_accepted = true;
    SKModal::Abort(this);
  }
  Gtk::CheckButton& AddCheck(Gtk::CheckButton& check, const char* label, bool value) {
    check.set_label(label);
    check.set_active(value);
    m_box.pack_start(check, false, false);
    return check;
  }

  Gtk::Box m_box{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Button m_ok;

 private:
  const char* m_positionName;
  Gtk::Box m_buttons{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button m_cancel;
  bool m_accepted = false;
};

// m_options holds the state last loaded or accepted, while the check boxes hold what the user is
// editing. Options() and Destination() are meant to be read after Run has returned true; until
// then the destination is empty.
class ExtractPreviewsWindow : public ToolWindow {
 public:
  explicit ExtractPreviewsWindow(ContactSheetViewRef view)
      : ToolWindow("Extract Previews", "Extract", "ExtractPreviewsDialog"), m_view(view) {
    m_options.Load(CPreferences::GetPreferences());
    AddCheck(m_copyIPTC, "Copy IPTC/XMP", m_options.copyIPTC);
    AddCheck(m_embedICC, "Embed ICC profile", m_options.embedICC);
    AddCheck(m_preservePrefs, "Preserve image preferences (rotation, crop, rating, colour class, tag)",
             m_options.preservePrefs);
    AddCheck(m_preserveExif, "Preserve EXIF", m_options.preserveExif);
    AddCheck(m_toSource, "Extract to the source folder", m_options.toSourceFolder);
  }
  const ExtractPreviewsOptions& Options() const { return m_options; }
  const std::string& Destination() const { return m_destination; }

 private:
  // Nothing acceptable (no previews, no folder) keeps the dialog open.
  void OnOK() override {
    CSKDoc* document = m_view->Document();
    if (!document || m_view->CalcNumItemsSelected() == 0) return;
    if (!ExtractPreviewsHasCandidates(&KIVPrefs::Of(SettingsStore::Current()), m_view)) {
      AppUtils::MessageBox(kNoExtractablePreviews, MB_OK, 0);
      return;
    }
    // Works on a copy, so backing out of the folder chooser below changes neither m_options nor
    // the preferences, and the dialog stays open with the user's ticks.
    ExtractPreviewsOptions o = m_options;
    o.copyIPTC = m_copyIPTC.get_active();
    o.embedICC = m_embedICC.get_active();
    o.preservePrefs = m_preservePrefs.get_active();
    o.preserveExif = m_preserveExif.get_active();
    o.toSourceFolder = m_toSource.get_active();
    std::string destination = kExtractToSource;
    if (!o.toSourceFolder) {
      // The chooser opens at the folder used last, or at the document's primary path when there is
      // none yet. Extracting to the source folder skips this block, so the remembered folder
      // survives for the next time.
      destination = o.lastFolder.empty() ? SKDoc_GetPrimaryPath(document) : o.lastFolder;
      if (!DiskUtils::ChooseFolder(destination, "Choose a destination folder to extract previews into:",
                                   "{BE90143C-448F-4A62-91DF-DADF94345E34}", true) ||
          destination.empty())
        return;
      o.lastFolder = destination;
    }
    m_options = o;
    m_options.Save(CPreferences::GetPreferences());
    m_destination = destination;
    End();
  }

  ContactSheetViewRef m_view;
  ExtractPreviewsOptions m_options;
  std::string m_destination;
  Gtk::CheckButton m_copyIPTC, m_embedICC, m_preservePrefs, m_preserveExif, m_toSource;
};

// Edits the converter's options. The check boxes and the preview size are read back in OnOK, but
// the converter's path goes straight into m_options when it is picked, because the OK button
// depends on it.
class ConvertDngWindow : public ToolWindow {
 public:
  ConvertDngWindow() : ToolWindow("Convert to DNG", "Convert", "ConvertRawToDngDialog") {
    m_options.Load(CPreferences::GetPreferences());
    AddCheck(m_compressed, "Compressed (lossless)", m_options.compressed);
    AddCheck(m_linear, "Linear (demosaiced)", m_options.linear);
    AddCheck(m_embed, "Embed the original raw file", m_options.embedOriginal);
    auto* preview = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    preview->pack_start(*Gtk::make_managed<Gtk::Label>("JPEG preview:"), false, false);
    m_previewSize.set_name("previewSizeCombo");
    m_previewSize.append("Medium size");
    m_previewSize.append("Full size");
    // Row 1 is the full-size preview; OnOK tests for the same row, so the two entries above must
    // keep their order.
    m_previewSize.set_active(m_options.largePreview ? 1 : 0);
    preview->pack_start(m_previewSize, false, false);
    m_box.pack_start(*preview, false, false);
    AddCheck(m_toSource, "Save the DNG files beside the raw files", m_options.toSourceFolder);
    auto* converter = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    m_pick.set_label("DNG Converter…");
    m_pick.signal_clicked().connect([this] { PickConverter(); });
    m_location.set_xalign(0);
    m_location.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
    m_location.set_max_width_chars(40);
    converter->pack_start(m_pick, false, false);
    converter->pack_start(m_location, true, true);
    m_box.pack_start(*converter, false, false);
    ShowLocation();
  }
  const ConvertRawToDngOptions& Options() const { return m_options; }

 private:
  // Also decides whether Convert can be pressed, so it must run after each change of the
  // converter. The constructor calls it last, once the label is in place.
  void ShowLocation() {
    m_location.set_text(m_options.converter.empty() ? "No converter chosen" : m_options.converter);
    m_ok.set_sensitive(m_options.CanConvert());
  }
  void PickConverter() {
    std::string chosen;
    // A cancelled choice, an empty path or one that does not exist keeps the converter chosen
    // before.
    if (AppUtils::ChooseApplication(chosen) && !chosen.empty() && DiskUtils::PathExists(chosen))
      m_options.converter = chosen;
    ShowLocation();
  }
  // Saves the picked converter together with the options; after Cancel a newly picked converter is
  // forgotten, as nothing was written.
  void OnOK() override {
    m_options.compressed = m_compressed.get_active();
    m_options.linear = m_linear.get_active();
    m_options.embedOriginal = m_embed.get_active();
    m_options.largePreview = m_previewSize.get_active_row_number() == 1;
    m_options.toSourceFolder = m_toSource.get_active();
    m_options.Save(CPreferences::GetPreferences());
    End();
  }

  ConvertRawToDngOptions m_options;
  Gtk::CheckButton m_compressed, m_linear, m_embed, m_toSource;
  Gtk::ComboBoxText m_previewSize;
  Gtk::Button m_pick;
  Gtk::Label m_location;
};

}  // namespace

void RunExtractPreviewsDialog(ContactSheetViewRef view) {
  if (!view || !view->HasSelectedLocalItems()) return;
  CSKDoc* document = view->Document();
  if (!document) return;
  // Lasts until the function returns, so it spans the dialog and the extraction that follows.
  SKDocSearchPause pause(document);
  ExtractPreviewsWindow window(view);
  if (window.Run()) RunExtractPreviews(SettingsStore::Current(), view, window.Destination(), window.Options());
}

void RunConvertRawToDngDialog(ContactSheetViewRef view) {
  if (!view || !view->HasSelectedLocalItems()) return;
  ConvertDngWindow window;
  // The selection is counted again after the dialog, so that an empty one does not bring up the
  // folder chooser.
  if (!window.Run() || view->CalcNumItemsSelected() == 0) return;
  // A reference into window, which lives until the end of this function and so through the
  // conversion.
  const ConvertRawToDngOptions& options = window.Options();
  // Stays empty when the files go beside the originals. Cancelling the chooser drops the
  // conversion, but the options accepted in the dialog are already saved.
  std::string folder;
  if (!options.toSourceFolder &&
      !DiskUtils::ChooseFolder(folder, "Please select the destination folder for saving converted DNGs.",
                               "{74B09167-4D8E-4E39-BE2A-9CA1B71C9883}", true))
    return;
  RunConvertRawToDng(SettingsStore::Current(), view, options, folder);
}

Gtk::Window* GetRunningRawToolDialog() { return gRunning; }
