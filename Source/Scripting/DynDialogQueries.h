// The program side of a script-described dialog, apart from its window: the
// dialog's own evaluation context, the events it sends to the script and the
// table of queries through which the script reaches the program. The window
// toolkit derives from DynDialogCore and answers the queries that need widgets;
// without a window (a hidden dialog) only the dialog itself is registered.
//
// Threads: the main thread, which waits for the context's evaluations and
// answers its queries; HandleRubyQuery may also come from an asynchronous query's
// own thread, which answers only the queries that touch no window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "Scripting/RubyContext.h"

class XMLDocument;
class DynDialogCore;

// The program's own dialogs that the table opens, given by the window that shows
// the dialog; where one is null the query logs and does nothing (choosers append
// nothing).
struct DynDialogUiRunners {
  // Folder, save or open chooser: kind 0, 1, 2. False when cancelled.
  bool (*choose)(DynDialogCore& dialog, int kind, const std::string& initialFolder, const std::string& title,
                 bool allowCreate, std::string& chosen) = nullptr;
  void (*stationeryPad)(DynDialogCore& dialog) = nullptr;
  void (*sequenceDialog)(DynDialogCore& dialog) = nullptr;
  void (*variablesPalette)(DynDialogCore& dialog) = nullptr;
  // The watermark dialog: edits the settings XML in place; false when cancelled
  // (without one: cancelled, the XML comes back unchanged).
  bool (*watermark)(DynDialogCore& dialog, std::string& settingsXml) = nullptr;
};

class DynDialogCore : public RubyToCppQueryHandler {
 public:
  explicit DynDialogCore(const DynDialogUiRunners& runners = {});
  ~DynDialogCore() override;
  DynDialogCore(const DynDialogCore&) = delete;
  DynDialogCore& operator=(const DynDialogCore&) = delete;

  // Evaluates "dlg = SK::<class>.new" in the dialog's context; the owner (not
  // owned, may be null) is asked before the table for every query.
  virtual void CreateRubyDialog(const std::string& className, RubyToCppQueryHandler* owner);
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override;
  // The table; answers whether the query was handled.
  bool ruby_to_cpp_dispatch(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results);

  // One event to the script; dropped while the context is answering a query.
  void ForwardEvent(uint64_t id, const std::string& event, long argument);
  // Told of every event just before it is sent (tools print them); may be empty.
  std::function<void(uint64_t id, const std::string& event, long argument)> eventObserver;
  virtual void handle_deferred_modal() {}

  // Snapshots: false (and nothing written or applied) when the script fails.
  bool SaveSnapshot(XMLDocument& document);
  bool LoadSnapshot(const XMLDocument& document);

  RubyContext& Context() { return *m_context; }
  uint64_t DialogId() const { return m_dialogId; }
  const std::string& ClassName() const { return m_className; }
  const std::string& WindowPositionKey() const { return m_positionKey; }
  int MinWidth() const { return m_minWidth; }
  int MinHeight() const { return m_minHeight; }
  bool RevealAfterInit() const { return m_reveal; }
  // The code of the last end_dialog for the dialog itself; 0 while running.
  int EndCode() const { return m_endCode; }
  // Opens the variables palette (a button's query).
  void RunVariablesPalette();

 protected:
  // The queries that need the window. The core registers only the dialog, so a
  // control id other than the dialog's fails, and the dialog gets neutral answers.
  virtual void HandleWindowQuery(const std::string& name, const std::vector<RubyQueryParam>& params,
                                 std::vector<RubyQueryParam>& results);
  // end_dialog for the dialog itself (1 confirms, anything else cancels).
  virtual void OnEndDialog(int code) { m_endCode = code == 1 ? 1 : 2; }
  virtual void SetMinimumSize(int /*width*/, int /*height*/) {}
  // Fails with "No CWnd pointer…" unless the id names the dialog or a control.
  virtual bool IsRegistered(long id) const { return m_dialogId != 0 && static_cast<uint64_t>(id) == m_dialogId; }
  void CheckRegistered(long id, const std::string& caller) const;

  std::unique_ptr<RubyContext> m_context;
  DynDialogUiRunners m_uiRunners;
  RubyToCppQueryHandler* m_owner = nullptr;
  std::string m_className;
  std::string m_positionKey;
  uint64_t m_dialogId = 0;
  int m_minWidth = 800;
  int m_minHeight = 600;
  bool m_reveal = true;
  int m_endCode = 0;
  std::recursive_mutex m_lock;
  // The thread that made the dialog: the only one that may touch its window.
  std::thread::id m_windowThread;
};

// Hands two strings, in order, to a result list (for owners of template dialogs).
void AppendTwoStringResults(const std::string& first, const std::string& second, std::vector<RubyQueryParam>& results);

// Whether the table has a row of that name (families and exact names alike).
bool IsDynDialogQueryName(const std::string& name);
// The queries that touch widgets; asynchronous handlers refuse them.
bool IsDynDialogWindowQuery(const std::string& name);

// The 28-character text that obscures short stored texts; the upload feature's
// older connection settings use the same one, so both stay readable.
std::string DynDialogObscure(const std::string& text);

// Passwords of templates, kept in the desktop's secret store by template and
// connection name; in memory until the program quits where the keyring is missing,
// refuses or does not answer in time (Foundation/DesktopKeyring.h).
bool DynDialogSecretStore(const std::string& templateName, const std::string& connection, const std::string& secret);
// False when nothing is stored.
bool DynDialogSecretLookup(const std::string& templateName, const std::string& connection, std::string& secret);

// Starts the program (an executable file, or a desktop entry) with the document as
// its only argument, without a shell and without waiting; false when it cannot.
bool DynDialogLaunchApplicationWithDocument(const std::string& application, const std::string& document);

