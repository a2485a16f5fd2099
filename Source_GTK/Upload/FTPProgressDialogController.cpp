/*
 * Shows the progress of an upload queue in a window. The controller is only the view: it passes
 * clicks and a regular timer tick to CFTPProgressDialog, which gets the controller as its
 * counterpart to fill the lists, labels and bars. OpenFTPProgressWindow makes one controller per
 * call and puts it into Windows(), which owns it until it is closed or the program ends. Widgets
 * are looked up by name when needed, and a missing one is skipped. UploadShell connects all this
 * to the transfer queues at start-up and undoes it on exit.
 */
#include "Source_GTK/Upload/FTPProgressDialogController.h"

#include <gio/gio.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

#include "Foundation/AppFolders.h"
#include "Foundation/SKLog.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Framework/AfxMessageBox.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemedViews.h"
#include "Upload/FTPAsDialog.h"
#include "Upload/FTPQueue.h"

namespace {

constexpr unsigned kTimerMilliseconds = 100;

// Owns the controllers: taking an entry out destroys its window controller.
std::vector<std::unique_ptr<FTPProgressDialogController>>& Windows() {
  static std::vector<std::unique_ptr<FTPProgressDialogController>> windows;
  return windows;
}

template <class T>
T* Outlet(SKWindowController& controller, const char* id) {
  // Null both for an unknown name and for a widget of another type, so callers test the result.
  return dynamic_cast<T*>(controller.GetOutlet(id));
}

}  // namespace

FTPProgressDialogController::FTPProgressDialogController(const std::shared_ptr<FTPQueue>& queue)
    : SKWindowController("FTPProgressDialog") {
  // Has to come before AttachList, because a list store takes its columns from the record when it
  // is created.
  m_columns.add(m_text);
  m_ftpQueueList = AttachList(Outlet<Gtk::TreeView>(*this, "ftpQueueList"), "Queue", m_queueRows);
  // Unlike the queue list, the status table is a member of this class and not part of the layout,
  // so it is placed in the scroller and shown by hand.
  if (auto* scroller = Outlet<Gtk::ScrolledWindow>(*this, "ftpStatusScroller")) {
    m_statusTable.set_name("ftpStatusList");
    scroller->add(m_statusTable);
    m_statusTable.show();
    m_ftpStatusList = AttachList(&m_statusTable, "Status log", m_statusRows);
  }
  if (GetWindow()) SKTheme::skinWindow(*GetWindow());
  const bool light = GetAccessibilitySettings().useLightUITheme;
  for (Gtk::TreeView* list : {m_ftpQueueList, m_ftpStatusList})
    if (list) SKTableCornerView::Attach(*list, SKTableCornerView::KeyForLook(light));
  const std::string images = GetResourcesFolder() + "images/" + (light ? "LightUI" : "DarkUI");
  const std::pair<const char*, const char*> buttons[] = {{"moveUpButton", "MoveUpButton"},
                                                         {"moveDownButton", "MoveDownButton"},
                                                         {"retryButton", "ResendButton"},
                                                         {"deleteButton", "DeleteButton"}};
  // Each button has a picture named after it, and the look is a prefix of the file name:
  // moveUpButton in the light look puts images/LightUIMoveUpButton.png into moveUpButtonImage.
  for (const auto& [id, image] : buttons) {
    if (auto* picture = Outlet<Gtk::Image>(*this, (std::string(id) + "Image").c_str()))
      picture->set(images + image + ".png");
  }
  // Made after both lists, since it receives this object and may write rows from here on, and
  // before the buttons, whose clicks go to it.
  m_logic = std::make_unique<CFTPProgressDialog>(SettingsStore::Current().application, queue, this);
  // A click looks up m_logic when it happens and calls the given method on it. A button missing
  // from the layout stays unconnected.
  auto connect = [this](const char* id, void (CFTPProgressDialog::*action)()) {
    if (auto* button = Outlet<Gtk::Button>(*this, id))
      button->signal_clicked().connect([this, action] { (m_logic.get()->*action)(); });
  };
  connect("moveUpButton", &CFTPProgressDialog::OnBnClickedMoveUpButton);
  connect("moveDownButton", &CFTPProgressDialog::OnBnClickedMoveDownButton);
  connect("retryButton", &CFTPProgressDialog::OnBnClickedRetryButton);
  connect("deleteButton", &CFTPProgressDialog::OnBnClickedDeleteButton);
  connect("viewLogButton", &CFTPProgressDialog::OnBnClickedViewLogButton);
  connect("cancelButton", &CFTPProgressDialog::OnBnClickedCancel);
  // Without a stored frame the window goes to the top left corner.
  if (!RestoreFrame() && GetWindow()) GetWindow()->move(0, 0);
  // The window's own keys come after the frame, as for every window that keeps its size.
  RestoreWindowSize();
  // Runs before the timer starts, so the first tick finds the dialog set up.
  m_logic->OnInitDialog();
  m_timer = Glib::signal_timeout().connect(
      [this] {
        // True keeps the timer going; it ends only when m_timer is disconnected.
        m_logic->OnTimer(CFTPProgressDialog::kTimerID);
        return true;
      },
      kTimerMilliseconds);
}

FTPProgressDialogController::~FTPProgressDialogController() {
  // The timer's callback uses this object, so it has to stop first. After CloseWindow() both steps
  // are harmless repeats: the timer is off and a hidden window is not saved.
  m_timer.disconnect();
  SaveWhileShown();
}

const std::string& FTPProgressDialogController::GetPositionName() {
  // Static, because the caller receives a reference.
  static const std::string name = "FTPProgress";
  return name;
}

void FTPProgressDialogController::SaveWhileShown() {
  // A hidden window has no corner to read.
  if (!GetWindow() || !GetWindow()->get_visible()) return;
  SaveFrame();
  SaveWindowSize();
}

Gtk::TreeView* FTPProgressDialogController::AttachList(Gtk::TreeView* view, const char* header,
                                                       Glib::RefPtr<Gtk::ListStore>& store) {
  // Created before the view is tested, so the row methods have a store to write to even when the
  // layout lacks the list.
  store = Gtk::ListStore::create(m_columns);
  if (!view) return nullptr;
  view->set_model(store);
  // This kind of list adds its column in its own way and returns before the selection mode is set.
  if (auto* readOnly = dynamic_cast<NoHilightTableView*>(view)) {
    readOnly->appendTextColumn(header, m_text);
    return view;
  }
  view->append_column(header, m_text);
  view->get_selection()->set_mode(Gtk::SELECTION_SINGLE);
  return view;
}

void FTPProgressDialogController::SetTitle(const std::string& title) {
  if (GetWindow()) GetWindow()->set_title(title);
}

// Rebuilds the list from scratch, which loses the selection, so the caller passes the row to
// select each time. With three rows 0 to 2 are valid; -1 or 3 leaves nothing selected.
void FTPProgressDialogController::SetQueueRows(const std::vector<std::string>& rows, int selected) {
  m_queueRows->clear();
  for (const std::string& text : rows) (*m_queueRows->append())[m_text] = text;
  if (!m_ftpQueueList) return;
  auto selection = m_ftpQueueList->get_selection();
  selection->unselect_all();
  if (selected >= 0 && selected < static_cast<int>(rows.size()))
    selection->select(Gtk::TreePath(std::to_string(selected)));
}

int FTPProgressDialogController::SelectedQueueRow() {
  if (!m_ftpQueueList) return -1;
  auto it = m_ftpQueueList->get_selection()->get_selected();
  if (!it) return -1;
  // The list is flat, so the first number of the path is the row itself.
  return m_queueRows->get_path(it)[0];
}

// The log only grows: rows are added at the end and none is removed here.
void FTPProgressDialogController::AppendStatusRow(const std::string& text) { (*m_statusRows->append())[m_text] = text; }

std::string FTPProgressDialogController::GetStatisticsText() {
  auto* label = Outlet<Gtk::Label>(*this, "ftpStatisticsStatic");
  return label ? std::string(label->get_text()) : std::string();
}

void FTPProgressDialogController::SetStatisticsText(const std::string& text) {
  if (auto* label = Outlet<Gtk::Label>(*this, "ftpStatisticsStatic")) label->set_text(text);
}

void FTPProgressDialogController::SetFileText(const std::string& text) {
  auto* label = Outlet<Gtk::Label>(*this, "fileStatic");
  // Setting the same text again would make the label lay itself out for nothing.
  if (label && label->get_text() != text) label->set_text(text);
}

// Bar 0 and 1 belong to the file, 2 to the queue. The value counts in ten-thousandths: 2500 fills
// a quarter, and 12000 is limited to a full bar.
void FTPProgressDialogController::SetProgress(int bar, int value) {
  static const char* const kBars[] = {"fileProgressCtrl", "fileProgressCtrl2", "queueProgressCtrl"};
  if (bar < 0 || bar > 2) return;
  if (auto* progress = Outlet<Gtk::ProgressBar>(*this, kBars[bar]))
    progress->set_fraction(std::clamp(value, 0, 10000) / 10000.0);
}

void FTPProgressDialogController::HideSecondBar() {
  // The numbering in SetProgress() does not shift when this bar is hidden; the queue stays number
  // 2.
  if (auto* progress = Outlet<Gtk::ProgressBar>(*this, "fileProgressCtrl2")) {
    progress->set_sensitive(false);
    progress->hide();
  }
}

void FTPProgressDialogController::EnableRetry(bool enable) {
  if (auto* button = Outlet<Gtk::Button>(*this, "retryButton")) button->set_sensitive(enable);
}

void FTPProgressDialogController::EnableDelete(bool enable) {
  if (auto* button = Outlet<Gtk::Button>(*this, "deleteButton")) button->set_sensitive(enable);
}

std::string FTPProgressDialogController::GetCancelLabel() {
  auto* button = Outlet<Gtk::Button>(*this, "cancelButton");
  return button ? std::string(button->get_label()) : std::string();
}

// The label is more than text: WindowShouldClose() compares it with "Close" to tell whether the
// queue has finished, so a changed or translated wording would alter what the close box does.
void FTPProgressDialogController::SetCancelLabel(const std::string& label) {
  if (auto* button = Outlet<Gtk::Button>(*this, "cancelButton")) button->set_label(label);
}

void FTPProgressDialogController::Present() {
  if (!GetWindow()) return;
  // Also brings back a window that the close box had only hidden.
  GetWindow()->show();
  GetWindow()->present();
}

int FTPProgressDialogController::MessageBox(const std::string& text, int flags) {
  return AfxMessageBox(text.c_str(), static_cast<uint32_t>(flags));
}

void FTPProgressDialogController::OpenLog(const std::string& path) {
  // The default application is returned with a reference of its own, released at the end.
  GAppInfo* app = g_app_info_get_default_for_type("text/plain", FALSE);
  if (!app) {
    SKLog("FTPProgressDialog: no application opens text files");
    return;
  }
  GFile* file = g_file_new_for_path(path.c_str());
  GList* files = g_list_append(nullptr, file);
  GError* error = nullptr;
  if (!g_app_info_launch(app, files, nullptr, &error)) {
    SKLog("FTPProgressDialog: could not open the log: %s", error ? error->message : "");
    if (error) g_error_free(error);
  }
  // Frees only the list; the file in it has its own reference, released next.
  g_list_free(files);
  g_object_unref(file);
  g_object_unref(app);
}

void FTPProgressDialogController::CloseWindow() {
  // The order matters: no tick may reach a closing window, and position and size can be saved only
  // while it is still visible.
  m_timer.disconnect();
  SaveWhileShown();
  if (GetWindow()) GetWindow()->hide();
  // The controller goes once the click that closed it has returned.
  FTPProgressDialogController* self = this;
  // The button's handler is still running inside this object, so destroying it now would pull the
  // ground from under it. The callback only compares the pointer and never uses it, so it simply
  // finds nothing if Terminate() has emptied the list meanwhile.
  Glib::signal_idle().connect_once([self] {
    auto& windows = Windows();
    windows.erase(std::remove_if(windows.begin(), windows.end(), [self](const auto& w) { return w.get() == self; }),
                  windows.end());
  });
}

bool FTPProgressDialogController::WindowShouldClose() {
  // A finished queue closes as with Close. While files are still being sent the
  // close box only puts the window away: the upload goes on, and the Window menu or
  // the Tasks panel shows the window again.
  if (GetCancelLabel() == "Close") {
    m_logic->OnBnClickedCancel();
  } else if (GetWindow()) {
    // Saved before hiding, since SaveWhileShown() skips a hidden window. The timer keeps running,
    // so the display stays current for when it is shown again.
    SaveWhileShown();
    GetWindow()->hide();
  }
  // Refuses the default closing in both cases; the window has already been dealt with above.
  return false;
}

std::string FTPProgressDialogController::WindowTitle() const {
  return GetWindow() ? std::string(GetWindow()->get_title()) : std::string();
}

void OpenFTPProgressWindow(const std::shared_ptr<FTPQueue>& queue) {
  auto controller = std::make_unique<FTPProgressDialogController>(queue);
  controller->Present();
  // Only the owning pointer moves, not the controller, so the callbacks that captured its address
  // stay valid.
  Windows().push_back(std::move(controller));
}

// The pointers are borrowed and become invalid when their window is closed, so they should not be
// kept.
std::vector<FTPProgressDialogController*> OpenFTPProgressWindows() {
  std::vector<FTPProgressDialogController*> out;
  for (const auto& window : Windows()) out.push_back(window.get());
  return out;
}

namespace UploadShell {

void Initialize() {
  SKLog("doStartup CFTPAsDialog::CleanupLeftoverFiles()");
  // Runs before the opener is set, so leftovers are gone before a queue can open a window through
  // it.
  CFTPAsDialog::CleanupLeftoverFiles();
  FileTransferQueue::SetWindowOpener(&OpenFTPProgressWindow);
}

void Terminate() {
  // The queues stop first, while their windows still exist. Then the opener is withdrawn so that
  // no new window appears, the remaining controllers are destroyed, and the leftover files go
  // last, once no queue is running.
  FileTransferQueue::TerminateAllQueues();
  FileTransferQueue::SetWindowOpener(nullptr);
  Windows().clear();
  CFTPAsDialog::CleanupLeftoverFiles();
}

}  // namespace UploadShell
