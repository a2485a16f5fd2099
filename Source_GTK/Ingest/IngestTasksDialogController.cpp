/*
 * Gives the ingest task registry, CIngestTasksDialog, its window: a factory hands the window over
 * as an IngestTasksUI, the registry's row calls go on to the task list, and button clicks,
 * selection changes and timer steps go back to the registry. One unique_ptr owns the window from
 * the first factory call until DestroyTasks, and the registry holds a plain pointer to it. Widgets
 * are looked up by name and each may be absent, so their uses are guarded by null tests. The check
 * box and the pop-up write straight into the application settings.
 */
#include "Source_GTK/Ingest/IngestTasksDialogController.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>

#include <memory>

#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Ingest/IngestSourceGuard.h"
#include "Settings/PreferencesApplication.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/Framework/SKPanelKeys.h"

namespace {

constexpr unsigned kTimerMilliseconds = 100;  // the window's timer 1131

std::unique_ptr<IngestTasksDialogController>& TheWindow() {
  static std::unique_ptr<IngestTasksDialogController> window;
  return window;
}

// Gives null both for an unknown name and for a widget of another type.
template <class T>
T* Outlet(SKWindowController& controller, const char* id) {
  return dynamic_cast<T*>(controller.GetOutlet(id));
}

}  // namespace

IngestTasksDialogController::IngestTasksDialogController() : SKWindowController("IngestTasksDialog") {
  if (auto* view = Outlet<Gtk::TreeView>(*this, "taskList"))
    m_taskList.AttachTableView(view, [] { CIngestTasksDialog::OnSelectionChanged(); });
  m_messages = Outlet<Gtk::TextView>(*this, "messages");
  m_alwaysShow = Outlet<Gtk::CheckButton>(*this, "alwaysShow");
  m_autoShowHide = Outlet<Gtk::ComboBoxText>(*this, "autoShowHide");
  ApplicationSettings& settings = GetApplicationSettings();
  // The stored settings go into the widgets before the handlers are connected, and under this
  // flag, so that filling does not write them back.
  m_filling = true;
  if (m_alwaysShow) m_alwaysShow->set_active(settings.alwaysShowIngestTasksDialog);
  if (m_autoShowHide) m_autoShowHide->set_active(settings.autoHideIngestTasksDialog);
  m_filling = false;
  if (m_alwaysShow)
    m_alwaysShow->signal_toggled().connect([this] {
      if (!m_filling) GetApplicationSettings().alwaysShowIngestTasksDialog = m_alwaysShow->get_active();
    });
  if (m_autoShowHide)
    m_autoShowHide->signal_changed().connect([this] {
      // The setting is the row number itself, so the order of the pop-up's rows is part of its
      // meaning.
      if (!m_filling) GetApplicationSettings().autoHideIngestTasksDialog = m_autoShowHide->get_active_row_number();
    });
  if (auto* abort = Outlet<Gtk::Button>(*this, "abort"))
    abort->signal_clicked().connect([] { CIngestTasksDialog::OnAbort(); });
  if (auto* cleanup = Outlet<Gtk::Button>(*this, "cleanup"))
    cleanup->signal_clicked().connect([] { CIngestTasksDialog::OnCleanup(); });
  if (GetWindow()) SKCloseOnEscape(*GetWindow());
  RestoreFrame();
  // Returning true keeps the timeout repeating; the destructor's disconnect is what ends it.
  m_timer = Glib::signal_timeout().connect(
      [] {
        CIngestTasksDialog::TimerStep();
        return true;
      },
      kTimerMilliseconds);
}

IngestTasksDialogController::~IngestTasksDialogController() {
  m_timer.disconnect();
  // The base class is destroyed after this body, so its window can still be asked for its frame
  // here.
  if (GetWindow()) SaveFrame();
}

bool IngestTasksDialogController::IsVisible() { return GetWindow() && GetWindow()->get_visible(); }

void IngestTasksDialogController::Show() {
  if (!GetWindow()) return;
  GetWindow()->show();
  GetWindow()->present();
}

void IngestTasksDialogController::Hide() {
  if (GetWindow()) GetWindow()->hide();
}

// Ids are unsigned in the registry and int in the list. The casts here and in SelectedId undo each
// other, also for ids above 2147483647, and 0 comes back when no row is selected.
void IngestTasksDialogController::AddRow(const IngestTaskRow& row) {
  m_taskList.AddItem(static_cast<int>(row.id), row.status, row.text, row.percent);
}

void IngestTasksDialogController::SetRow(const IngestTaskRow& row) {
  m_taskList.SetItem(static_cast<int>(row.id), row.status, row.text, row.percent);
}

void IngestTasksDialogController::RemoveRow(uint32_t id) { m_taskList.RemoveItem(static_cast<int>(id)); }

void IngestTasksDialogController::SelectRow(uint32_t id) { m_taskList.SelectItem(static_cast<int>(id)); }

uint32_t IngestTasksDialogController::SelectedId() {
  return static_cast<uint32_t>(m_taskList.GetSelectedItemId());
}

std::string IngestTasksDialogController::MessagesText() {
  return m_messages ? std::string(m_messages->get_buffer()->get_text()) : std::string();
}

void IngestTasksDialogController::SetMessagesText(const std::string& text) {
  if (m_messages) m_messages->get_buffer()->set_text(text);
}

bool IngestTasksDialogController::AskOKCancel(const std::string& text) {
  return AppUtils::MessageBox(text.c_str(), MB_OKCANCEL | MB_ICONEXCLAMATION, 0) == IDOK;
}

// The second button is the default, so pressing Enter answers No and the ingest goes on.
bool IngestTasksDialogController::AskStop(const std::string& text) {
  const Glib::ustring caption = "Stop Ingest";
  return AfxMessageBox(&caption, text, MB_YESNO | MB_ICONSTOP | MB_DEFBUTTON2, 0) == IDYES;
}

void IngestTasksDialogController::InfoAlert(const std::string& text) { AppUtils::MessageBoxInfo(text.c_str()); }

void IngestTasksDialogController::Beep() { AppUtils::PlayAlertSound(); }

bool IngestTasksDialogController::WindowShouldClose() {
  Hide();
  return false;
}

namespace IngestShell {

void Initialize() {
  CIngestDialog::Initialize();
  CIngestTasksDialog::SetWindowFactory([]() -> IngestTasksUI* {
    // A later call gets the same window again, with its rows and its timer.
    if (!TheWindow()) TheWindow() = std::make_unique<IngestTasksDialogController>();
    return TheWindow().get();
  });
}

void Terminate() {
  CIngestTasksDialog::SetWindowFactory(nullptr);
  CIngestDialog::Terminate();
}

void ShowTasks(bool force) { CIngestTasksDialog::ShowTasksDialog(force); }

void DestroyTasks() {
  CIngestTasksDialog::DestroyTasksDialog();
  // Must come before the reset, or the registry would keep a pointer to a destroyed window. The
  // comparison leaves a different UI, if one was set, in place.
  if (TheWindow() && CIngestTasksDialog::GetUI() == TheWindow().get()) CIngestTasksDialog::SetUI(nullptr);
  TheWindow().reset();
}

int RunningCount() { return RunningIngestCount; }

IngestTasksDialogController* GetTasksWindow() { return TheWindow().get(); }

}  // namespace IngestShell
