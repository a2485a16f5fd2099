// The sheet's Select by Date Range, Load Selection and Save Selection commands, and
// the small window that starts the loading. Main thread only.
#include <gtkmm/builder.h>

#include "Browser/SelectsFile.h"
#include "Foundation/MessageBoxQueue.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/SelectDateRangeDialogController.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKWindowController.h"

namespace {

// A text above Cancel and "Load...", 16 points from every edge; the buttons keep to
// the bottom-right corner as the window grows.
constexpr char kLoadSelectionLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<interface>
  <requires lib="gtk+" version="3.24"/>
  <object class="GtkWindow" id="window">
    <property name="title">Load Selects from text file</property>
    <property name="default-width">500</property>
    <property name="default-height">150</property>
    <child><object class="GtkBox"><property name="visible">True</property><property name="orientation">vertical</property><property name="margin">16</property>
      <child><object class="GtkLabel"><property name="visible">True</property><property name="xalign">0</property><property name="margin-top">5</property><property name="label">Choose one or more text files to load selections from...</property></object></child>
      <child><object class="GtkBox"><property name="visible">True</property><property name="orientation">horizontal</property><property name="spacing">10</property><property name="halign">end</property><property name="valign">end</property><property name="vexpand">True</property>
        <child><object class="GtkButton" id="tag_2"><property name="visible">True</property><property name="label">Cancel</property><property name="width-request">80</property></object></child>
        <child><object class="GtkButton" id="tag_1"><property name="visible">True</property><property name="label">Load...</property><property name="width-request">80</property></object></child>
      </object></child>
    </object></child>
  </object>
</interface>
)";

// The load-selects window of one sheet.
class LoadSelectionDialog : public CDialog, public CWindowPositionSize {
 public:
  explicit LoadSelectionDialog(CContactSheetView* view) : m_contactSheetView(view) {}

  bool OnInitDialog() override {
    CDialog::OnInitDialog();
    RestoreWindowSize();
    return true;
  }
  void OnDestroy() override {
    SaveWindowSize();
    CDialog::OnDestroy();
  }
  // "Load..." asks for the files, then the window closes.
  void OnOK() override {
    HandleQuery("load_selections");
    CDialog::OnOK();
  }
  // True for the queries the window answers itself.
  bool HandleQuery(const std::string& query) {
    if (query != "load_selections") return false;
    LoadSelectsFromChosenFiles(m_contactSheetView ? &m_contactSheetView->Grid() : nullptr);
    return true;
  }
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override {
    static const std::string name = "LoadSelectionDialog";
    return name;
  }

 private:
  CContactSheetView* m_contactSheetView;
};

class LoadSelectionDialogController : public SKWindowController {
 public:
  explicit LoadSelectionDialogController(CContactSheetView* view)
      : SKWindowController(Gtk::Builder::create_from_string(kLoadSelectionLayout), "LoadSelectionDialog") {
    SetDialog(new LoadSelectionDialog(view));
    if (Gtk::Window* window = GetWindow()) {
      window->set_size_request(500, 150);
      window->move(50, 100);
    }
  }
};

}  // namespace

void RunLoadSelectsDialog(CContactSheetView* view) {
  LoadSelectionDialogController controller(view);
  if (!controller.GetWindow() || !controller.GetDialog()) return;
  AppUtils::RunModalDialog(controller.GetDialog());
}

void CContactSheetView::SelectDateRange() {
  // The dialog writes the cells' selection and brings the grid up to date itself.
  RunSelectDateRangeDialog(this);
  SelectionChangedInternally();
}

void CContactSheetView::LoadSelection() {
  RunLoadSelectsDialog(this);
  SelectionChangedInternally();
}

void CContactSheetView::SaveSelection() { SaveSelectsToTextFile(&m_grid); }
