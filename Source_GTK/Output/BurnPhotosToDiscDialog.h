// Burn to Disc: the options window over a contact sheet's selection (RAW+JPEG
// choice, sound files, parent-folder levels, the disc name with {seqn} and its
// preview, the CD and DVD statistics, Additional Files), then the drive set-up
// (drive, verify), then the progress window; disc after disc until every photo is
// burned. Reached from Photos > Burn to Disc…, the grid's toolbar button and its
// context menu. While it is open the program refuses to quit, to open folders and
// to take drops. Main thread only.
#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include <memory>
#include <vector>

#include "Output/BurnPhotosToDisc.h"
#include "Source_GTK/Framework/SKWindowPlacement.h"
#include "Variables/CSequence.h"

class CContactSheetView;
class CSKDoc;

class BurnPhotosToDiscDialog {
 public:
  static void runBurnPhotosDialog(CContactSheetView& sheet);
  static bool isDiscBurning();

  BurnPhotosToDiscDialog(CSKDoc* document, std::vector<uint32_t> selection);
  ~BurnPhotosToDiscDialog();
  BurnPhotosToDiscDialog(const BurnPhotosToDiscDialog&) = delete;
  BurnPhotosToDiscDialog& operator=(const BurnPhotosToDiscDialog&) = delete;

  // The disc loop; returns when the run ends.
  void runBurnPhotos();

 private:
  void adjustControls();
  void calculateBurnStatistics();
  BurnOptions Options() const;
  // 2 burned, 3 error, 0 cancelled.
  int beginBurn(const BurnDevice& device, bool verify);
  // The drive set-up; false when cancelled.
  bool runSetupPanel(BurnDevice& device, bool& verify);
  void onSequenceToggled();
  void onSetSequence();
  void runDiscLoop();
  // Titles the sequence button after the Alt key.
  void fireShortcutKeyTimer();

  CSKDoc* m_pDocument;
  BurnDiscRun m_run;
  bool m_hasAtLeastOneCompanion = false;
  CSequence m_vars;
  Gtk::Dialog m_window;
  Gtk::ComboBoxText m_rawPlusJpegCombo;
  Gtk::CheckButton m_copyWAVFilesCheck;
  Gtk::ComboBoxText m_discLayoutCombo;
  Gtk::Entry m_renameEdit;
  Gtk::Button m_setSequenceButton;
  Gtk::CheckButton m_sequenceCheck;
  Gtk::Label m_sequenceStatic;
  Gtk::Label m_discNameStatic;
  Gtk::Label m_messageStatic;
  Gtk::Button m_additionalFilesButton;
  Gtk::Button* m_okButton = nullptr;
  SKWindowPlacement m_placement{m_window, "BurnPhotosToDiscDialog"};
  int m_syncing = 0;
  bool m_shortCutKeyDown = false;
};

// Runs a dialog modally (SKModal) and answers its response; the placement, when
// given, is saved before the dialog hides.
int RunBurnModal(Gtk::Dialog& dialog, SKWindowPlacement* placement = nullptr);
