/*
 * Builds the preview window once and keeps it for reuse. The constructor makes the model, the
 * filmstrips and the side panel, then places them in the window and connects keys, tabs, focus and
 * monitor changes. To open, the static run method gives the sheet and document to the model,
 * passes the resulting cell to the side panel and shows the window. Closing stores the panes and
 * frame and hides the window, so the same controller serves the next opening.
 */
#include "Source_GTK/Preview/PreviewWindowController.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>

#include "Browser/ContactSheetViewBridges.h"
#include "Preview/BatchRemoveCrop.h"
#include "Settings/PreferencesNative.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/CContactSheetView.h"

namespace {

PreviewWindowController* gShared = nullptr;

}  // namespace

// Creates the controller on first use, so code that merely asks whether there is a preview window
// should call Exists.
PreviewWindowController& PreviewWindowController::SharedPreviewWindowController() {
  // Kept for the program's life, as the window it owns.
  if (!gShared) gShared = new PreviewWindowController();
  return *gShared;
}

bool PreviewWindowController::Exists() { return gShared != nullptr; }

void PreviewWindowController::DeleteShared() {
  delete gShared;
  // Cleared so that Exists answers false and a later request builds a new controller instead of
  // returning a dangling one.
  gShared = nullptr;
}

// The order matters: the strips need the model's galleries, the side panel needs its container,
// and AwakeFromNib uses them all.
PreviewWindowController::PreviewWindowController() : SKWindowController("PreviewWindow") {
  m_model = std::make_unique<PreviewWindowModel>(*this, m_container.OneUpViewA(), m_container.OneUpViewB(), m_container);
  m_container.SetModel(&m_model->Container());
  m_selectedStrip = std::make_unique<CGalleryView>(m_model->SelectedGallery());
  m_allStrip = std::make_unique<CGalleryView>(m_model->AllGallery());
  m_controls = std::make_unique<CPreviewControlsView>(m_model->Container(), m_container.OneUpViewA(),
                                                      m_container.OneUpViewB());
  AwakeFromNib();
}

PreviewWindowController::~PreviewWindowController() {
  // The timer and the idle call hold a pointer to this controller, so they are disconnected before
  // its members go.
  m_validateTimer.disconnect();
  m_applyPanesIdle.disconnect();
  m_monitorsChanged.disconnect();
}

void PreviewWindowController::AwakeFromNib() {
  Gtk::Window* window = GetWindow();
  // Without a window nothing is connected and the outlet members are not filled in; the run method
  // checks for the window as well.
  if (!window) return;
  if (auto* area = dynamic_cast<Gtk::Box*>(GetOutlet("previewArea"))) {
    area->pack_start(m_container, true, true);
  } else {
    window->add(m_container);
  }
  m_container.show();
  if (auto* controls = dynamic_cast<Gtk::Box*>(GetOutlet("controlsArea"))) {
    // The panels scroll by the window's own fixed-width scroller.
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    // The external policy hides the panel's own scroll bar but still lets it scroll; the separate
    // scroller follows the same adjustment.
    m_controls->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_EXTERNAL);
    m_controlsScroller.follow(m_controls->get_vadjustment());
    row->pack_start(*m_controls, true, true);
    row->pack_end(m_controlsScroller, false, false);
    controls->pack_start(*row, true, true);
    m_controls->show();
    row->show();
  }
  if (auto* tasks = dynamic_cast<Gtk::Box*>(GetOutlet("tasksArea"))) {
    tasks->pack_start(m_tasksPane, true, true);
    m_tasksPane.show();
  }
  m_container.SetCellSelected([this](uint32_t cell) { m_controls->SetPreviewItem(cell); });
  m_container.SetTitleTarget([window] { return std::string(window->get_title()); },
                             [window](const std::string& title) { window->set_title(title); });
  m_container.SetTellOthers([this](uint32_t cell) { m_model->TellOthersAboutSelectedCell(cell); });
  m_container.SetFilmstripStatus([this] { return m_model->IsOpen() ? m_model->CurrentGalleryView().StatusMessage() : ""; });
  // Tab 0 the selected photos, tab 1 all photos.
  m_galleryTabs = dynamic_cast<Gtk::Notebook*>(GetOutlet("galleryTabs"));
  auto* split = dynamic_cast<Gtk::Paned*>(GetOutlet("viewsGallerySplitter"));
  // The tabs are wrapped in m_galleryBox, which is the widget OrientStripSplit moves between the
  // panes. This is done only while they are still a direct child of the split view.
  if (m_galleryTabs && split && m_galleryTabs->get_parent() == split) {
    split->remove(*m_galleryTabs);
    m_galleryBox.add(*m_galleryTabs);
    m_galleryBox.show();
    split->pack2(m_galleryBox, false, true);
  }
  for (CGalleryView* strip : {m_selectedStrip.get(), m_allStrip.get()}) strip->setSplitView(split);
  if (m_galleryTabs) {
    // Narrow tabs: at the strip's left they leave it its width, under it they fit
    // beside each other in the narrowest strip.
    auto css = Gtk::CssProvider::create();
    css->load_from_data(
        "notebook > header { padding: 0; }\n"
        "notebook > header > tabs { margin: 0; }\n"
        "notebook > header > tabs > tab { padding: 3px 4px; margin: 0; min-width: 0; }\n");
    m_galleryTabs->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    m_galleryTabs->append_page(*m_selectedStrip, "Selected");
    m_galleryTabs->append_page(*m_allStrip, "All");
    m_selectedStrip->show();
    m_allStrip->show();
    // Connected after the pages are added, because adding the first one already switches to it.
    // The m_showingTab check tells the user's clicks from ShowTab's own change.
    m_galleryTabs->signal_switch_page().connect([this](Gtk::Widget*, guint page) {
      if (m_showingTab || !m_model->IsOpen()) return;
      m_model->SelectTab(int(page));
      m_model->Container().UpdateStatusMessage();
    });
  }
  for (CGalleryView* strip : {m_selectedStrip.get(), m_allStrip.get()})
    strip->SetCellUpdated([this](uint32_t cell) {
      // Updates to photos other than the previewed one do not change the status line.
      if (cell == m_model->Container().PreviewItem()) m_model->Container().UpdateStatusMessage();
    });
  // Connected ahead of the window's default handler, so OnKeyPress sees a key before GTK uses it
  // for accelerators or focus.
  window->signal_key_press_event().connect([this](GdkEventKey* event) { return OnKeyPress(event); }, false);
  window->signal_key_release_event().connect(
      [this](GdkEventKey* event) {
        // Only the release of the recorded key clears it; letting go of another key does not make
        // a held one look newly pressed.
        if (event->keyval == m_lastPressedKey) m_lastPressedKey = 0;
        return false;
      },
      false);
  m_container.OneUpViewA().SetWindow(this);
  m_container.OneUpViewB().SetWindow(this);
  AddMenuBar();
  SetupToolbar();
  RestoreSplitters();
  // Becoming key gives the keyboard to the primary preview.
  window->signal_focus_in_event().connect([this](GdkEventFocus*) {
    if (m_model->IsOpen()) m_model->Container().SetFocusToPrimaryPreview();
    return false;
  });
  // A new screen profile: draw again once the displays have settled.
  m_monitorsChanged = window->get_screen()->signal_monitors_changed().connect([window] {
    Glib::signal_timeout().connect_once([window] { window->queue_draw(); }, 1000);
  });
}

uint32_t PreviewWindowController::RunPreviewWithContactSheet(ContactSheetViewRef sheet, CSKDoc* document,
                                                             uint32_t cell) {
  PreviewWindowController& controller = SharedPreviewWindowController();
  Gtk::Window* window = controller.GetWindow();
  if (!window) return LastPreviewedCell();
  // The strips start or stop observing according to whether there is a document, before the model
  // takes the new sheet.
  controller.m_selectedStrip->ObserveDocument(document != nullptr);
  controller.m_allStrip->ObserveDocument(document != nullptr);
  controller.m_model->SetContactSheet(sheet, document, cell);
  // Reads the cell back from the container instead of using the argument, so the side panel agrees
  // with what the preview ended up showing.
  controller.m_controls->SetDocumentAndCell(document, controller.m_model->Container().PreviewItem());
  // The saved frame is applied at the first opening only; later openings leave the window where it
  // was.
  if (!controller.m_frameRestored) {
    controller.m_frameRestored = true;
    controller.RestoreFrame();
  }
  controller.ShowWindow();
  controller.m_tasksPane.tasksView().setupConnections();
  controller.m_model->Container().UpdateStatusMessage();
  return LastPreviewedCell();
}

// Ends what is tied to the open document: unfinished crop drags are cancelled and the strips stop
// observing. The frame is saved while the window is still showing, before it is hidden.
void PreviewWindowController::CloseWindow() {
  StorePanes();
  m_controls->WindowWillClose();
  m_container.OneUpViewA().CropTool().CancelDrag();
  m_container.OneUpViewB().CropTool().CancelDrag();
  m_selectedStrip->ObserveDocument(false);
  m_allStrip->ObserveDocument(false);
  if (Gtk::Window* window = GetWindow()) {
    SaveFrame();
    window->hide();
  }
}

bool PreviewWindowController::IsKeyWindow() {
  Gtk::Window* window = GetWindow();
  return window && window->is_active();
}

void PreviewWindowController::ShowTab(int tab) {
  if (!m_galleryTabs || m_galleryTabs->get_current_page() == tab) return;
  // Changing the page signals the switch handler during the call; the flag keeps it from selecting
  // the tab in the model a second time.
  m_showingTab = true;
  m_galleryTabs->set_current_page(tab);
  m_showingTab = false;
}

void PreviewWindowController::PreviewIsClosing(ContactSheetViewRef sheet) {
  // A sheet reference that yields no grid is passed over.
  if (ContactSheetGridModel* grid = sheet) grid->PreviewIsClosingWhileViewingThisContactSheet();
}

bool PreviewWindowController::WindowShouldClose() {
  // The window is kept for the next opening: close it ourselves, never destroy it.
  PerformClose();
  return false;
}

void PreviewWindowController::ImportExportPreferences(CPreferences* from, CPreferences* to) {
  PreviewPaneLayout::ImportExport(from, to);
  CPreviewControlsView::ImportExportPreferences(from, to);
  ContactSheetWindow::importExportPreferencesFrom(from, to);
}

// Registers the static transfer function, so preferences can be imported or exported without a
// preview window having been created.
void InstallPreviewWindow() {
  RegisterNativePreferencesTransfer(&PreviewWindowController::ImportExportPreferences);
}
