// Script-described dialogs as windows: DynDialog is a code-built dialog whose
// controls the script creates through the query table (DynDialogCore); user
// actions become events of the script. DynChildDialog is a scrolling pane inside
// it, DynModalChildDialog a second window run modally on top. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include <sigc++/connection.h>

#include "Scripting/DynDialogQueries.h"
#include "Source_GTK/Framework/CDialog.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SnapshotMenuHandler.h"

class DynDialog;

// Platform ids of the standard buttons (OK 1, Cancel 2) back to script ids, and
// the buttons that own the window's key equivalents.
class DynHardwiredIDMapper {
 public:
  virtual ~DynHardwiredIDMapper() = default;
  void register_hardwired_to_ruby_id_mapping(long platformId, long scriptId);
  long MapPlatformId(long platformId) const;
  void ForgetScriptId(long scriptId);
  bool IsMapped(long platformId) const { return m_hardwired.count(platformId) != 0; }

  // Script ids of the buttons that take Ctrl+W, Escape and Ctrl+Alt+V; 0 for none.
  long closeButton = 0;
  long cancelButton = 0;
  long variablesButton = 0;

 protected:
  std::map<long, long> m_hardwired;
};

class DynChildDialog : public CScrollableChildDialog, public CFocusNotify {
 public:
  DynChildDialog(CWnd* parent) : CScrollableChildDialog(0, parent) {}
};

class DynModalChildDialog : public CDialog,
                            public CWindowPositionSize,
                            public DynHardwiredIDMapper,
                            public WindowActionCallbackHandler {
 public:
  DynModalChildDialog(DynDialog& owner, long id);
  ~DynModalChildDialog() override;
  bool OnInitDialog() override;
  void OnDestroy() override;
  void DoDataExchange(CDataExchange*) override {}
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override { return m_positionKey; }
  void OnWindowAction(CWnd* window, uint32_t controlID, int action) override;
  long Id() const { return m_id; }
  void SetPositionKey(const std::string& key) { m_positionKey = key; }
  std::map<long, sigc::connection>& Timers() { return m_timers; }

 private:
  DynDialog& m_owner;
  long m_id;
  std::string m_positionKey;
  std::map<long, sigc::connection> m_timers;
};

class DynDialog : public CDialog,
                  public CFocusNotify,
                  public DynDialogCore,
                  public SnapshotMenuHandler,
                  public CWindowPositionSize,
                  public DynHardwiredIDMapper,
                  public WindowActionCallbackHandler,
                  public SKCloseRequestable {
 public:
  // The parent is accepted and not used: the window has no parent of its own.
  explicit DynDialog(CWnd* parent = nullptr);
  ~DynDialog() override;

  // Shows the window and runs it until the script ends it; answers IDOK or IDCANCEL.
  int RunModal();

  // CDialog / CWnd
  void DoDataExchange(CDataExchange*) override {}
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnSize(int sizeType, int width, int height) override;
  void OnGetMinMaxInfo(MINMAXINFO* info) override;
  // WindowActionCallbackHandler: the control actions; resizing and closing are left alone.
  void OnWindowAction(CWnd* window, uint32_t controlID, int action) override;
  void OnWindowResize(CWnd*, int, int) override {}
  // The close box asks the script (close_and_save); the window stays open.
  void RequestClose() override;

  // CWindowPositionSize
  CWnd* GetPositionedWindow() override { return this; }
  const std::string& GetPositionName() override { return m_positionKey; }

  // SnapshotMenuHandler
  bool LoadSnapshot(XMLDocument& document, int snapshotID) override;
  bool SaveSnapshot(XMLDocument& document, int snapshotID) override;
  std::string GetSnapshotTitle() override;
  void SetSnapshotTitle(const std::string& title) override;

  void handle_deferred_modal() override;
  // The click path of the dialog: an id after the modal child's own translation.
  void ClickPath(long platformId);

  // The control registered under the script id; null when none.
  CWnd* ControlFor(long id) const;
  bool IsInitialised() const { return m_initialised; }

 protected:
  void HandleWindowQuery(const std::string& name, const std::vector<RubyQueryParam>& params,
                         std::vector<RubyQueryParam>& results) override;
  void OnEndDialog(int code) override;
  void SetMinimumSize(int width, int height) override;
  bool IsRegistered(long id) const override;

 private:
  struct Control;
  void instantiate_control(const std::vector<RubyQueryParam>& params);
  void delete_control(long containerId, long id);
  void ControlQuery(const std::string& name, long id, CWnd* control, const std::vector<RubyQueryParam>& params,
                    std::vector<RubyQueryParam>& results);
  void WindowQuery(const std::string& name, long id, CWnd* control, const std::vector<RubyQueryParam>& params,
                   std::vector<RubyQueryParam>& results);
  void ColumnBrowserQuery(const std::string& name, long id, CWnd* control, const std::vector<RubyQueryParam>& params,
                          std::vector<RubyQueryParam>& results);
  void StartTimer(long windowId, long timerId, long milliseconds);
  void InstallKeyEquivalents(CDialog& window, DynHardwiredIDMapper& mapper);
  void ClickButton(long scriptId);
  // Removes every control inside the container (depth first), not the container.
  void DropChildrenOf(long containerId);

  std::unordered_map<long, std::unique_ptr<Control>> m_controls;
  std::map<long, sigc::connection> m_timers;
  DynModalChildDialog* m_pendingModal = nullptr;
  bool m_initialised = false;
  int m_lastWidth = -1;
  int m_lastHeight = -1;
  std::string m_title;
};

// Runs a scripted dialog of that class (in module SK) modally with the owner as
// its first query handler; answers IDOK, IDCANCEL, or 0 when the class could not
// be made (the script's error is logged).
int RunScriptedDialog(const std::string& className, RubyToCppQueryHandler* owner);

// The choosers and the program's own dialogs that the query table of every window
// opens.
const DynDialogUiRunners& DynDialogWindowRunners();
