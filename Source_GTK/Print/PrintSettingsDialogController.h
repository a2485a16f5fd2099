// The Print dialog of a contact sheet: the contact-sheet and proofs tabs, the
// shared margins, profile, resolution and raw choices, two snapshot buttons; on
// Print it saves every setting and runs GTK's print dialog over the page painters.
// The controller owns itself: it goes when the dialog is cancelled or the print
// run is done. Main thread only.
#pragma once

#include <gtkmm/builder.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

#include "Output/Watermarker.h"
#include "Print/PrintLayouts.h"
#include "Print/PrintPages.h"
#include "Print/PrintProfiles.h"
#include "Print/PrintSettings.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/SnapshotMenuHandler.h"

class CContactSheetView;
class CSKDoc;
typedef struct _GtkPrintOperation GtkPrintOperation;
typedef struct _GtkPrintContext GtkPrintContext;

class PrintSettingsDialogController : public SnapshotMenuHandler {
 public:
  // Opens the dialog for the sheet's selected photos, modal to its window; null
  // when the window description cannot be loaded.
  static PrintSettingsDialogController* runPrintSettingsForContactSheet(CContactSheetView& sheet);
  // The open dialog's controller, or null.
  static PrintSettingsDialogController* Current();
  // Controllers alive: an open dialog or a print run not yet done.
  static int LiveCount();
  // Non-empty: print runs write this PDF without the print dialog (tests, scripts).
  static void SetExportFileName(const std::string& path);

  Gtk::Window* window() const { return m_window.get(); }
  // A widget of the window description by id, or null.
  Gtk::Widget* Outlet(const std::string& id) const;
  // What the controls hold now.
  PrintSettingsValues ReadControls() const;
  bool PrintEnabled() const;
  std::string PageCountText() const;

  void onPrint();
  void onCancel();
  void recalculateLayouts();
  void buildProfilePopup();

  // Snapshots (kind 0 contact sheet, 1 proofs).
  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  std::string GetSnapshotTitle() override;
  void SetSnapshotTitle(const std::string& title) override;

  ~PrintSettingsDialogController() override;

 private:
  PrintSettingsDialogController(CContactSheetView& sheet, const Glib::RefPtr<Gtk::Builder>& builder);
  template <class T>
  T* W(const char* id) const;
  void WriteControls(const PrintSettingsValues& values);
  void ConnectSignals();
  void UpdateControlStates();
  void onUnitsChange();
  void RunPrintOperation();
  void Finish();
  void EndOperation();
  static void OnBeginPrint(GtkPrintOperation* op, GtkPrintContext* context, gpointer self);
  static void OnDrawPage(GtkPrintOperation* op, GtkPrintContext* context, int page, gpointer self);
  static void OnDone(GtkPrintOperation* op, int result, gpointer self);
  void CancelWithMessage(GtkPrintOperation* op, const std::string& message);

  Glib::RefPtr<Gtk::Builder> m_builder;
  std::unique_ptr<Gtk::Window> m_window;
  sigc::connection m_switchPage, m_layoutIdle;
  Gtk::Window* m_parent = nullptr;
  CSKDoc* m_doc = nullptr;
  std::vector<uint32_t> m_cells;
  double m_headerFooterTextHeight = 0;
  bool m_haveLayout = false;
  bool m_muted = false;
  bool m_unitsAreInches = true;
  int m_chosenOperation = 0;  // 0 none, 1 contact sheet, 2 proofs
  std::string m_chosenProfilePath;
  std::string m_watermarkSettings;
  std::vector<ICCProfileItemForMatching> m_profiles;
  CSnapshotMenuButton m_csSnapshotButton, m_proofsSnapshotButton;
  std::string m_title;
  // The print run's painter and layouts; they live until the run is done.
  tContactSheetLayout m_csLayout;
  tProofsLayout m_proofsLayout;
  std::unique_ptr<Watermarker> m_watermark;  // outlives the painter that draws it
  std::unique_ptr<PrintPagePainter> m_painter;
  bool m_messageShown = false;
  bool m_busy = false;
  bool m_finished = false;
  GtkPrintOperation* m_op = nullptr;
};
