// Script-described dialogs as windows: the control factory, the queries that
// need widgets, events, modal children and snapshots.
#include "Source_GTK/Scripting/DynDialog.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "Foundation/SKLog.h"
#include "Scripting/RubyException.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Source_GTK/Framework/CButton.h"
#include "Source_GTK/Framework/CColorButton.h"
#include "Source_GTK/Framework/CComboBox.h"
#include "Source_GTK/Framework/CListBox.h"
#include "Source_GTK/Framework/CSKColumnBrowser.h"
#include "Source_GTK/Framework/CSliderCtrl.h"
#include "Source_GTK/Framework/CSnapshotMenuButton.h"
#include "Source_GTK/Framework/CSpinButtonCtrl.h"
#include "Source_GTK/Framework/CStatic.h"
#include "Source_GTK/Framework/SKResultCodes.h"
#include "Source_GTK/Framework/SKWindowStyle.h"
#include "Source_GTK/Scripting/DynColumnBrowserDelegate.h"

namespace {

// A parameter the script did not pass reads as nil instead of indexing past the end, so trailing
// parameters can be left out.
const RubyQueryParam& Arg(const std::vector<RubyQueryParam>& params, size_t index) {
  return index < params.size() ? params[index] : RubyQueryParam::Nil();
}

// Options read as the script wrote them; a missing one is nil.
const RubyQueryParam& Opt(const RubyQueryParam& options, const char* key) {
  // Options that are not a hash, nil included, are answered here, before fetch is tried on them.
  if (options.tag() != RubyQueryParam::DT_HASH) return RubyQueryParam::Nil();
  return options.fetch(key);
}

// Moves red to the top byte and green to the next, leaves bits 8 to 15 zero and keeps blue in the
// lowest byte: 0x336699 becomes 0x33660099. The query control_get_color_hex undoes the same
// layout, so the two have to change together.
uint32_t PackedFromRGB(uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) << 24 | ((rgb >> 8) & 0xFF) << 16 | (rgb & 0xFF);
}

// Reads hex digits up to the first other character and keeps the low 24 bits: ff8000 gives
// 0xFF8000. Text without a number at its start gives 0, which is black.
uint32_t ParseHexRGB(const std::string& text) {
  return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16)) & 0xFFFFFF;
}

// Right and bottom are the last pixels inside the rectangle: left 10 and width 100 give right 109.
// The size queries below add the 1 back.
RECT InclusiveRect(int left, int top, int width, int height) {
  return RECT{left, top, left + width - 1, top + height - 1};
}

// Null for a null control, so callers need only test the result.
Gtk::Widget* NativeWidget(CWnd* control) { return control ? control->GetNativeObject().AsWidget() : nullptr; }

// Edits of both kinds keep their selection across control_set_text.
void SetEditTextKeepingSelection(CWnd* control, const std::string& text) {
  // The selection is read before the text is replaced and then cut to the new length. The length
  // is counted in characters, not bytes, to match the offsets: a selection from 3 to 8 becomes 3
  // to 4 when the new text is abcd. Empty text has nothing to select, so the function stops early.
  int32_t start = 0, end = 0;
  auto* edit = dynamic_cast<CEdit*>(control);
  auto* rich = dynamic_cast<CRichEditCtrl*>(control);
  if (edit) edit->GetSel(start, end);
  if (rich) rich->GetSel(start, end);
  control->SetWindowText(text.c_str());
  if (text.empty()) return;
  const int32_t length = static_cast<int32_t>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
  start = std::min(start, length);
  end = std::min(end, length);
  if (edit) edit->SetSel(start, end);
  if (rich) rich->SetSel(start, end);
}

bool IsEdit(CWnd* control) { return dynamic_cast<CEdit*>(control) || dynamic_cast<CRichEditCtrl*>(control); }

}  // namespace

// One entry of m_controls, stored under its script id. wnd points at the object that owned holds,
// already cast for lookups, and must not be used once owned is reset. container is the script id
// of the window the control was made in; DropChildrenOf and the destructor use it to find the
// order of deletion.
struct DynDialog::Control {
  CWnd* wnd = nullptr;
  std::unique_ptr<CWnd> owned;
  std::string kind;
  long container = 0;
};

// Removes everything inside a container, however deeply nested, but not the container itself. Each
// child's own contents go first through the recursion.
void DynDialog::DropChildrenOf(long containerId) {
  // Controls go before their container's window does.
  std::vector<long> inside;
  // The ids are collected first, because the recursive calls erase from m_controls and would spoil
  // a running iteration. An entry that names itself as container is left out, otherwise the
  // recursion would not end.
  for (const auto& entry : m_controls)
    if (entry.second->container == containerId && entry.first != containerId) inside.push_back(entry.first);
  for (long id : inside) {
    DropChildrenOf(id);
    // Looked up only after the recursion, which may have changed the map.
    auto found = m_controls.find(id);
    if (found == m_controls.end()) continue;
    ForgetScriptId(id);
    // A modal child waiting to be run must not stay pending once it is freed.
    if (m_pendingModal == found->second->wnd) m_pendingModal = nullptr;
    m_controls.erase(found);
  }
}

// ---- DynHardwiredIDMapper ----

void DynHardwiredIDMapper::register_hardwired_to_ruby_id_mapping(long platformId, long scriptId) {
  // A button made with a platform id such as IDOK still has to reach the script under the script's
  // own id. For an OK button with script id 1005 the entry is IDOK to 1005. A second registration
  // for the same platform id is logged and wins.
  auto found = m_hardwired.find(platformId);
  if (found != m_hardwired.end())
    SKLog("warning: register_hardwired_to_ruby_id_mapping: overwriting existing platform=>ruby id mapping (%ld=>%ld) "
          "with %ld",
          platformId, found->second, scriptId);
  m_hardwired[platformId] = scriptId;
}

// Ids without an entry come back unchanged. That lets ordinary controls, which use their script id
// as platform id, take the same path, and it lets callers recognise an IDCANCEL that no script
// button has claimed.
long DynHardwiredIDMapper::MapPlatformId(long platformId) const {
  auto found = m_hardwired.find(platformId);
  return found == m_hardwired.end() ? platformId : found->second;
}

// Drops every platform id that leads to this script id and clears the shortcut buttons that name
// it; 0 means there is no such button. Otherwise a later control with the same id would inherit
// the old role.
void DynHardwiredIDMapper::ForgetScriptId(long scriptId) {
  for (auto it = m_hardwired.begin(); it != m_hardwired.end();)
    it = it->second == scriptId ? m_hardwired.erase(it) : std::next(it);
  for (long* button : {&closeButton, &cancelButton, &variablesButton})
    if (*button == scriptId) *button = 0;
}

// ---- DynModalChildDialog ----

DynModalChildDialog::DynModalChildDialog(DynDialog& owner, long id) : m_owner(owner), m_id(id) {
  // Made at once (hidden), so the script can fill it before it runs.
  Create(kStyleCaption, nullptr);
}

// A child that was never run may not have passed through OnDestroy, so its timers are stopped here
// as well. Their callbacks would otherwise go on sending events for a child that is gone.
DynModalChildDialog::~DynModalChildDialog() {
  for (auto& timer : m_timers) timer.second.disconnect();
}

// The init_dialog event comes before the size is restored, so a position key that the script sets
// while handling it still takes effect.
bool DynModalChildDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_owner.ForwardEvent(static_cast<uint64_t>(m_id), "init_dialog", 0);
  if (!m_positionKey.empty()) RestoreWindowSize();
  return false;
}

// Timers stop before the script hears of the end, so no tick follows destroy_dialog!. The event
// needs m_id, which is therefore cleared only afterwards.
void DynModalChildDialog::OnDestroy() {
  for (auto& timer : m_timers) timer.second.disconnect();
  m_timers.clear();
  if (!m_positionKey.empty()) SaveWindowSize();
  m_owner.ForwardEvent(static_cast<uint64_t>(m_id), "destroy_dialog!", 0);
  m_id = 0;
  CDialog::OnDestroy();
}

// Sorts by the type of the control and not by the action code, unlike the main dialog's handler.
// Combo boxes and edits are reported under the id they were created with; the rest is treated as a
// click and mapped through this child's own table.
void DynModalChildDialog::OnWindowAction(CWnd* window, uint32_t controlID, int) {
  if (dynamic_cast<CComboBox*>(window)) {
    m_owner.ForwardEvent(controlID, "sel_change", 0);
  } else if (IsEdit(window)) {
    m_owner.ForwardEvent(controlID, "edit_change", 0);
  } else {
    // A script button with does cancel and id 1007 maps IDCANCEL to 1007 and is reported as a
    // click on 1007. An IDCANCEL that is still unmapped here has no script button behind it and
    // becomes the child's closebox event. Other clicks go through the owner's ClickPath, so they
    // too can open a snapshot menu or start a deferred modal child.
    const long mapped = MapPlatformId(controlID);
    if (mapped == IDCANCEL)
      m_owner.ForwardEvent(static_cast<uint64_t>(m_id), "closebox", 0);
    else
      m_owner.ClickPath(mapped);
  }
}

// ---- DynDialog ----

DynDialog::DynDialog(CWnd*) : DynDialogCore(DynDialogWindowRunners()) {
  Create(kStyleCaption | kStyleSysMenu | kStyleThickFrame, nullptr);
  // The main dialog is both the window that receives the keys and the table that names its
  // shortcut buttons.
  InstallKeyEquivalents(*this, *this);
}

// Timers and asynchronous queries have to be finished before any control is freed, because both
// could still reach for one. New queries are refused first; only then can the count of those in
// flight fall to 0 for good. The wait polls every 10 milliseconds.
DynDialog::~DynDialog() {
  for (auto& timer : m_timers) timer.second.disconnect();
  m_context->SetAsyncQueriesAllowed(false);
  while (m_context->AsyncQueriesInFlight() > 0) g_usleep(10000);
  // Controls that are still owned at this point were not deleted by the script; they are listed
  // with their ids before being freed below.
  for (auto& entry : m_controls) {
    if (!entry.second->owned) continue;
    std::fprintf(stderr, "Orphan m_id2cwnd control: id=%ld, cwnd=%p (this=%p)\n", entry.first,
                 static_cast<void*>(entry.second->wnd), static_cast<void*>(this));
  }
  // Leftovers are freed here, controls before the panes and children they sit in.
  while (!m_controls.empty()) {
    // Each round frees the entries that contain no other entry. With button 70 in pane 60 and pane
    // 60 in modal child 50, the first round frees 70, the second 60 and the third 50. The set is
    // built before the erasing starts, so a container waits for the next round even if its last
    // control has just gone.
    std::set<long> containers;
    for (const auto& entry : m_controls) containers.insert(entry.second->container);
    bool removed = false;
    for (auto it = m_controls.begin(); it != m_controls.end();) {
      if (containers.count(it->first)) {
        ++it;
      } else {
        it = m_controls.erase(it);
        removed = true;
      }
    }
    // A round that frees nothing means the remaining entries name each other or themselves as
    // containers; they are cleared together so that the loop ends.
    if (!removed) m_controls.clear();
  }
}

int DynDialog::RunModal() { return DoModal(); }

// Finds a window by script id, or gives null. The test for 0 keeps an id of 0 from matching the
// dialog before it is registered and after OnDestroy has cleared m_dialogId. The cast is needed
// because the method is const while callers change the window.
CWnd* DynDialog::ControlFor(long id) const {
  // register_outer_dialog_id registers the dialog itself under its id.
  if (m_dialogId != 0 && static_cast<uint64_t>(id) == m_dialogId) return const_cast<DynDialog*>(this);
  auto found = m_controls.find(id);
  return found == m_controls.end() ? nullptr : found->second->wnd;
}

bool DynDialog::IsRegistered(long id) const { return ControlFor(id) != nullptr; }

// Adds keyboard shortcuts to one dialog window. The button ids are read from the mapper at each
// key press, so buttons made or deleted later are taken into account. The callback holds
// references to the dialog and the mapper, which therefore have to live as long as the window can
// send keys.
void DynDialog::InstallKeyEquivalents(CDialog& dialog, DynHardwiredIDMapper& mapper) {
  Gtk::Window* window = dialog.GetDialogWindow();
  if (!window) return;
  // Connected with false as the last argument, so this handler runs before GTK's default one;
  // returning true ends the handling of the key.
  window->signal_key_press_event().connect(
      [this, &mapper, &dialog](GdkEventKey* event) {
        // Only Ctrl, Alt and Shift are compared, so Caps Lock or Num Lock do not get in the way.
        // Shift counts as well: Ctrl+Shift+W is not taken for Ctrl+W. The key is lowered because
        // Caps Lock turns w into W.
        const guint mods = event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK);
        const guint key = gdk_keyval_to_lower(event->keyval);
        if (key == GDK_KEY_w && mods == GDK_CONTROL_MASK) {
          // The main dialog asks the script to close when it has no close button. A modal child
          // without one does nothing, yet the key is still consumed.
          if (mapper.closeButton)
            ClickButton(mapper.closeButton);
          else if (&dialog == this)
            RequestClose();
          return true;
        }
        // Without a cancel button Escape is not consumed and goes on to the window's usual
        // handling.
        if (event->keyval == GDK_KEY_Escape && mods == 0 && mapper.cancelButton) {
          ClickButton(mapper.cancelButton);
          return true;
        }
        if (key == GDK_KEY_v && mods == (GDK_CONTROL_MASK | GDK_MOD1_MASK) && mapper.variablesButton) {
          ClickButton(mapper.variablesButton);
          return true;
        }
        return false;
      },
      false);
}

// An id that is unknown or does not belong to a button is ignored.
void DynDialog::ClickButton(long scriptId) {
  if (auto* button = dynamic_cast<CButton*>(ControlFor(scriptId))) button->PerformClick();
}

// The order matters. The script handles init_dialog first and may set the position key there, then
// the saved size is restored, then the resulting size is recorded and reported with one resize
// event. m_initialised is set last, so the size changes along the way are not reported a second
// time by OnSize and the dialog's timer ticks are held back until then.
bool DynDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  ForwardEvent(m_dialogId, "init_dialog", 0);
  if (!m_positionKey.empty()) RestoreWindowSize();
  if (Gtk::Window* window = GetDialogWindow()) window->get_size(m_lastWidth, m_lastHeight);
  ForwardEvent(m_dialogId, "resize", 0);
  if (m_reveal)
    if (Gtk::Window* window = GetDialogWindow()) {
      window->show();
      window->present();
    }
  m_initialised = true;
  return false;
}

void DynDialog::OnSize(int, int, int) {
  // Until then OnInitDialog reports the size itself.
  if (!m_initialised) return;
  Gtk::Window* window = GetDialogWindow();
  if (!window) return;
  int width = 0, height = 0;
  window->get_size(width, height);
  // Only changes of the content size count: the sizes the script set itself were
  // recorded when it set them.
  if (width == m_lastWidth && height == m_lastHeight) return;
  m_lastWidth = width;
  m_lastHeight = height;
  ForwardEvent(m_dialogId, "resize", 0);
}

void DynDialog::OnGetMinMaxInfo(MINMAXINFO* info) {
  info->ptMinTrackSize.x = m_minWidth;
  info->ptMinTrackSize.y = m_minHeight;
}

void DynDialog::SetMinimumSize(int width, int height) {
  if (Gtk::Window* window = GetDialogWindow()) window->set_size_request(width, height);
}

// Shuts the dialog down while the script can still be told. Timers and asynchronous queries end
// first, so nothing else runs in between. The size is saved while the window still exists, and the
// event goes out before m_dialogId becomes 0, since ControlFor no longer finds the dialog by its
// id after that.
void DynDialog::OnDestroy() {
  for (auto& timer : m_timers) timer.second.disconnect();
  m_timers.clear();
  m_context->SetAsyncQueriesAllowed(false);
  while (m_context->AsyncQueriesInFlight() > 0) g_usleep(10000);
  if (!m_positionKey.empty()) SaveWindowSize();
  ForwardEvent(m_dialogId, "destroy_dialog!", 0);
  m_dialogId = 0;
  CDialog::OnDestroy();
}

// Only tells the script; the dialog is ended when the script answers with an end_dialog query.
void DynDialog::RequestClose() { ForwardEvent(m_dialogId, "close_and_save", 0); }

// Sorts by action code, and anything that is not a selection, double click or edit change counts
// as a click. ClickPath receives the platform id unmapped because it does the mapping itself.
void DynDialog::OnWindowAction(CWnd*, uint32_t controlID, int action) {
  if (action == WA_SELCHANGE) {
    ForwardEvent(static_cast<uint64_t>(MapPlatformId(controlID)), "sel_change", 0);
  } else if (action == WA_DBLCLK) {
    // A list's double click is not an event of the main dialog.
  } else if (action == WA_EDITCHANGE || action == 6 || action == WA_TEXTCHANGE) {
    ForwardEvent(static_cast<uint64_t>(MapPlatformId(controlID)), "edit_change", 0);
  } else {
    ClickPath(controlID);
  }
}

// Turns a click into the right reaction. A snapshot button opens its menu and the script hears
// nothing. An IDCANCEL that no script button has claimed is reported as closebox for the dialog
// itself, and every other id as a click on that control.
void DynDialog::ClickPath(long platformId) {
  const long id = MapPlatformId(platformId);
  if (auto* snapshot = dynamic_cast<CSnapshotMenuButton*>(ControlFor(id))) {
    if (snapshot->Native()) snapshot->Native()->OnButtonPressed();
    return;
  }
  if (id == IDCANCEL)
    ForwardEvent(m_dialogId, "closebox", 0);
  else
    ForwardEvent(static_cast<uint64_t>(id), "click", 0);
  // The script may have asked for a modal child while handling the event. It can run only now,
  // after that handling has returned.
  handle_deferred_modal();
}

// Runs the modal child that a deferred_do_modal query left in m_pendingModal, and frees it
// afterwards. A child is therefore good for one run: to show it again the script has to create it
// anew.
void DynDialog::handle_deferred_modal() {
  // A context that is still answering a query cannot evaluate the events a running child would
  // send. The child stays pending, so the next click that gets here with no query in progress can
  // run it.
  if (m_context->InQuery()) {
    SKLog("DynDialog::handle_deferred_modal() called with query in progress - taking no action");
    return;
  }
  // Cleared before the run, because clicks inside the child come back to this method and would
  // otherwise start the same child again.
  DynModalChildDialog* child = m_pendingModal;
  m_pendingModal = nullptr;
  if (!child) return;
  // Taken before the run, since the child's OnDestroy sets its own id to 0.
  const long childId = child->Id();
  try {
    child->DoModal();
  } catch (const RubyException& e) {
    SKLog("DynDialog::handle_deferred_modal() caught RubyException: %s", e.what());
  } catch (...) {
    SKLog("DynDialog::handle_deferred_modal() caught unknown exception");
  }
  // The script may have deleted the child during the run, or even given its id to a new control.
  // Comparing the pointer as well keeps such a new control from being removed. The controls inside
  // go before the child that holds them.
  auto found = m_controls.find(childId);
  if (found != m_controls.end() && found->second->wnd == child) {
    DropChildrenOf(childId);
    m_controls.erase(childId);
  }
}

// Code 1 ends the dialog as OK and every other code as cancel, after the base class has seen the
// code.
void DynDialog::OnEndDialog(int code) {
  DynDialogCore::OnEndDialog(code);
  if (code == 1)
    OnOK();
  else
    OnCancel();
}

bool DynDialog::LoadSnapshot(XMLDocument& document, int) { return DynDialogCore::LoadSnapshot(document); }
bool DynDialog::SaveSnapshot(XMLDocument& document, int) { return DynDialogCore::SaveSnapshot(document); }

// The window title doubles as the snapshot title, so setting the one changes the other.
std::string DynDialog::GetSnapshotTitle() {
  std::string title;
  GetWindowText(title);
  return title;
}

void DynDialog::SetSnapshotTitle(const std::string& title) { SetWindowText(title.c_str()); }

// Starts or restarts a repeating timer. A modal child's timers are kept in the child, so they end
// with it; those for any other window id go to the dialog's own map.
void DynDialog::StartTimer(long windowId, long timerId, long milliseconds) {
  auto* child = dynamic_cast<DynModalChildDialog*>(ControlFor(windowId));
  std::map<long, sigc::connection>& timers = child ? child->Timers() : m_timers;
  // Starting a timer under an id already in use replaces it. Without the disconnect the old one
  // would go on ticking with nothing left to stop it.
  timers[timerId].disconnect();
  // The callback returns true and so repeats until it is disconnected. Intervals below 1
  // millisecond, 0 and negative ones included, become 1, because the value is turned into an
  // unsigned number.
  timers[timerId] = Glib::signal_timeout().connect(
      [this, child, windowId, timerId] {
        // The dialog's ticks count only once it is initialised; a child's always.
        if (child || m_initialised) ForwardEvent(static_cast<uint64_t>(windowId), "timer", timerId);
        return true;
      },
      static_cast<unsigned>(std::max(1L, milliseconds)));
}

// ---- the factory ----

void DynDialog::instantiate_control(const std::vector<RubyQueryParam>& params) {
  // Parameters 1 to 8 are container id, control id, kind, left, top, width, height and the options
  // hash.
  const long containerId = static_cast<long>(Arg(params, 1).to_int64());
  const long id = static_cast<long>(Arg(params, 2).to_int64());
  const std::string kind = Arg(params, 3).getstr();
  const int left = Arg(params, 4).to_int(), top = Arg(params, 5).to_int();
  const int width = Arg(params, 6).to_int(), height = Arg(params, 7).to_int();
  const RubyQueryParam& options = Arg(params, 8);
  // An id can be used again only after its control has been deleted. The dialog's own id counts as
  // taken.
  if (ControlFor(id))
    throw DynQueryException(StringPrintf("DynDialog::instantiate_control: ctrl_id %ld already instantiated", id));
  auto control = std::make_unique<Control>();
  control->kind = kind;
  control->container = containerId;
  // A modal child is a window of its own, so it needs no container lookup, rectangle or event
  // handler and is stored at once. Its shortcuts use its own table, separate from the main
  // dialog's.
  if (kind == "modal_child") {
    auto child = std::make_unique<DynModalChildDialog>(*this, id);
    InstallKeyEquivalents(*child, *child);
    control->wnd = child.get();
    control->owned = std::move(child);
    m_controls[id] = std::move(control);
    return;
  }
  // The container has to exist already, so a script creates panes and modal children before their
  // contents.
  CWnd* container = ControlFor(containerId);
  if (!container)
    throw DynQueryException(StringPrintf("DynDialog::instantiate_control: m_id2cwnd NULL for dlg_id %ld", containerId));
  // Controls placed directly in a modal child report to that child; those in any other container
  // report to this dialog.
  auto* modalChild = dynamic_cast<DynModalChildDialog*>(container);
  WindowActionCallbackHandler* handler =
      modalChild ? static_cast<WindowActionCallbackHandler*>(modalChild) : static_cast<WindowActionCallbackHandler*>(this);
  // Null when the container keeps no id table; such a container cannot take buttons with a does
  // role.
  auto* mapper = dynamic_cast<DynHardwiredIDMapper*>(container);
  const RECT rect = InclusiveRect(left, top, width, height);
  const uint32_t visible = kControlStyleVisible;
  // Cleared by the kinds that get no window action handler.
  bool events = true;
  std::unique_ptr<CWnd> made;

  if (kind == "scrolling_child") {
    auto pane = std::make_unique<DynChildDialog>(container);
    // One less than the size, by the same inclusive convention as InclusiveRect: a width of 200 is
    // passed as 199.
    pane->MoveWindow(left, top, width - 1, height - 1);
    made = std::move(pane);
    events = false;
  } else if (kind == "button") {
    std::string does = Opt(options, "does").getstr();
    const bool isDefault = Opt(options, "default").to_bool();
    // The default option overrides whatever does says.
    if (isDefault) does = "ok";
    if (!does.empty() && !mapper)
      throw DynQueryException(StringPrintf("%s id %ld: target_dlg is not a DynHardwiredIDMapper (for does:'%s')",
                                           kind.c_str(), id, does.c_str()));
    // OK and cancel buttons are created under the platform's ids and mapped back to the script's
    // id below. With id 1005 and does ok the widget carries IDOK, and a click is reported as 1005.
    // Other roles keep the script id.
    long platformId = id;
    if (does == "ok") platformId = IDOK;
    if (does == "cancel") platformId = IDCANCEL;
    const std::string label = Opt(options, "label").getstr();
    auto button = std::make_unique<CButton>();
    button->Create(label.c_str(), (does == "ok" ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | visible, rect, container,
                   static_cast<uint32_t>(platformId));
    Gtk::Widget* widget = NativeWidget(button.get());
    // The ids differ only when does is ok or cancel, and for those the check above has made sure
    // that mapper is not null.
    if (platformId != id) mapper->register_hardwired_to_ruby_id_mapping(platformId, id);
    if (does == "close") {
      mapper->closeButton = id;
      if (widget) widget->set_tooltip_text("Close and save (Ctrl+W)");
    } else if (does == "cancel") {
      mapper->cancelButton = id;
      if (widget) widget->set_tooltip_text("Cancel (Escape)");
    } else if (does == "ok" && widget) {
      widget->set_tooltip_text(StringPrintf("%s (Return)", label.c_str()));
      // Makes Return press this button when the container is a dialog. GTK requires a widget to be
      // able to be the default before it is set as one.
      if (auto* dialog = dynamic_cast<CDialog*>(container))
        if (Gtk::Window* window = dialog->GetDialogWindow()) {
          widget->set_can_default(true);
          window->set_default(*widget);
          window->set_focus(*widget);
        }
    }
    if (Opt(options, "variables_button").to_bool()) {
      // Without a table the button still works, but Ctrl+Alt+V does not reach it.
      if (mapper) mapper->variablesButton = id;
      if (widget) widget->set_tooltip_text("Show Variables palette (Ctrl+Alt+V)");
    }
    made = std::move(button);
  } else if (kind == "groupbox" || kind == "checkbox" || kind == "radiobutton") {
    auto button = std::make_unique<CButton>();
    const uint32_t style = kind == "groupbox" ? BS_GROUPBOX : kind == "checkbox" ? BS_AUTOCHECKBOX : BS_RADIOBUTTON;
    button->Create(Opt(options, "label").getstr().c_str(), style | visible, rect, container, static_cast<uint32_t>(id));
    // A group box is only a frame and has no check state.
    if (kind != "groupbox") button->SetCheck(Opt(options, "checked").to_bool() ? BST_CHECKED : BST_UNCHECKED);
    made = std::move(button);
  } else if (kind == "static") {
    const std::string align = Opt(options, "align").getstr();
    // Any other value, or none, leaves the text at the left.
    uint32_t style = visible | (align == "right" ? SS_RIGHT : align == "center" ? SS_CENTER : 0);
    if (Opt(options, "sunken").to_bool()) style |= SS_SUNKEN;
    if (Opt(options, "pathellipsis").to_bool()) style |= SS_PATHELLIPSIS;
    auto label = std::make_unique<CStatic>();
    label->Create(Opt(options, "label").getstr().c_str(), style, rect, container, static_cast<uint32_t>(id));
    made = std::move(label);
    events = false;
  } else if (kind == "edit") {
    const std::string formatter = Opt(options, "formatter").getstr();
    const bool multiline = Opt(options, "multiline").to_bool();
    uint32_t style = visible;
    if (multiline) style |= ES_MULTILINE;
    if (Opt(options, "readonly").to_bool()) style |= ES_READONLY;
    if (Opt(options, "password").to_bool()) style |= ES_PASSWORD;
    const uint32_t exStyle = multiline ? 0 : kEditExStyleReturnAction;
    const std::string value = Opt(options, "value").getstr();
    // An edit that serves no other control and has no number format becomes a CFocusEdit; one with
    // either becomes a plain CEdit. Only the formats unsigned and signed are applied, and any
    // other name leaves the text free.
    if (Opt(options, "buddy_of").to_int64() == 0 && formatter.empty()) {
      auto edit = std::make_unique<CFocusEdit>();
      edit->Create(exStyle, style, rect, container, static_cast<uint32_t>(id));
      edit->SetWindowText(value.c_str());
      made = std::move(edit);
    } else {
      auto edit = std::make_unique<CEdit>();
      edit->CreateEx(exStyle, "EDIT", value.c_str(), style, rect, container, static_cast<uint32_t>(id));
      if (formatter == "unsigned" || formatter == "signed") SetNumberFormat(edit.get(), formatter.c_str());
      edit->SetWindowText(value.c_str());
      made = std::move(edit);
    }
  } else if (kind == "spin") {
    auto spin = std::make_unique<CSpinButtonCtrl>();
    spin->Create(visible, rect, container, static_cast<uint32_t>(id));
    const int minimum = Opt(options, "min").to_int(), maximum = Opt(options, "max").to_int();
    int value = Opt(options, "value").to_int();
    const long buddyId = static_cast<long>(Opt(options, "buddy").to_int64());
    // The buddy has to be created before the spin control. If it is an edit, the number in it
    // replaces the value option: 12 gives 12, and text that does not start with a number gives 0.
    if (buddyId > 0) {
      CWnd* buddy = ControlFor(buddyId);
      if (!buddy)
        throw DynQueryException(StringPrintf(
            "spin control id %ld: requested buddy control id %ld does not exist in m_id2cwnd", id, buddyId));
      if (IsEdit(buddy)) {
        std::string text;
        buddy->GetWindowText(text);
        value = std::atoi(text.c_str());
      }
      spin->SetBuddy(buddy);
    }
    // The range goes in before the position, so the position is set against the script's limits
    // and not the control's initial ones.
    spin->SetRange32(minimum, maximum);
    spin->SetPos(value);
    made = std::move(spin);
  } else if (kind == "fontcombo") {
    auto fonts = std::make_unique<CFontComboBox>();
    fonts->Create(visible, rect, container, static_cast<uint32_t>(id));
    const std::string selected = Opt(options, "selected").getstr();
    if (!selected.empty()) fonts->SelectFontName(selected.c_str());
    made = std::move(fonts);
    events = false;
  } else if (kind == "colorbutton") {
    auto color = std::make_unique<CColorButton>();
    color->Create("", visible, rect, container, static_cast<uint32_t>(id));
    color->SetColor(PackedFromRGB(ParseHexRGB(Opt(options, "value").getstr())));
    made = std::move(color);
    events = false;
  } else if (kind == "combobox") {
    // The box starts without items; the script fills it through control_add_item. A list box works
    // the same way.
    auto combo = std::make_unique<CComboBox>();
    uint32_t style = visible | (Opt(options, "editable").to_bool() ? CBS_DROPDOWN : 0x3);
    if (Opt(options, "sorted").to_bool()) style |= CBS_SORT;
    combo->Create(style, rect, container, static_cast<uint32_t>(id));
    made = std::move(combo);
  } else if (kind == "listbox") {
    auto list = std::make_unique<CListBox>();
    list->Create(visible | (Opt(options, "sorted").to_bool() ? LBS_SORT : 0), rect, container,
                 static_cast<uint32_t>(id));
    made = std::move(list);
  } else if (kind == "slider") {
    auto slider = std::make_unique<CSliderCtrl>();
    slider->Create(visible, rect, container, static_cast<uint32_t>(id));
    const int minimum = Opt(options, "min").to_int(), maximum = Opt(options, "max").to_int();
    slider->SetRange(minimum, maximum);
    // About ten ticks over the range, rounded down: 0 to 100 gives one every 10, and 0 to 25 one
    // every 2.
    slider->SetTicFreq((maximum - minimum) / 10);
    slider->SetPos(Opt(options, "value").to_int());
    made = std::move(slider);
  } else if (kind == "snapshotbutton") {
    auto snapshot = std::make_unique<CSnapshotMenuButton>();
    // The size is fixed at 32 by 32; the width and height from the script are not used.
    snapshot->Create("", BS_PUSHBUTTON | visible, InclusiveRect(left, top, 32, 32), container,
                     static_cast<uint32_t>(id));
    snapshot->Attach(snapshot->GetNativeObject());
    // The dialog handles the snapshots even when the button sits in a modal child or a pane.
    snapshot->SetSnapshotHandler(this, this);
    made = std::move(snapshot);
    events = false;  // its own press handler opens the menu
  } else if (kind == "imagebutton") {
    auto image = std::make_unique<CAlphaImageButton>();
    image->Create("", BS_PUSHBUTTON | visible, rect, container, static_cast<uint32_t>(id));
    const std::string path = Opt(options, "path").getstr();
    if (!path.empty()) image->LoadImageFromFile(path.c_str());
    image->SetTransparentColor(ParseHexRGB(Opt(options, "bgcolor").getstr()));
    made = std::move(image);
  } else if (kind == "progressbar") {
    auto progress = std::make_unique<CProgressCtrl>();
    progress->Create(visible, rect, container, static_cast<uint32_t>(id));
    made = std::move(progress);
    events = false;
  } else if (kind == "columnbrowser") {
    // The browser wants its delegate when it is constructed, and the delegate needs the browser to
    // read the selection, so the link back is set in a second step. It has to precede Create,
    // because a delegate without a browser answers 0 rows.
    auto* delegate = new DynColumnBrowserDelegate(m_context.get(), id);
    auto browser = std::make_unique<CSKColumnBrowser>(delegate, true);
    delegate->SetBrowser(browser.get());
    browser->Create(visible, rect, container, static_cast<uint32_t>(id));
    made = std::move(browser);
    events = false;
  } else {
    throw DynQueryException(
        StringPrintf("DynDialog::instantiate_control: unrecognized control type '%s'", kind.c_str()));
  }
  // Connected only after the initial text, check marks and positions are in place, so setting
  // those does not reach the script as a change made by the user.
  if (events) made->SetWindowActionCallbackHandler(handler);
  control->wnd = made.get();
  control->owned = std::move(made);
  // Stored last, so a kind or option that throws above leaves no half-made entry in m_controls.
  m_controls[id] = std::move(control);
}

// Removes one control and everything inside it. The id is forgotten both in its container's table
// and in the dialog's own, since a button in a modal child is registered with the child.
void DynDialog::delete_control(long containerId, long id) {
  auto found = m_controls.find(id);
  if (found == m_controls.end()) return;  // the dialog itself, or nothing
  if (auto* mapper = dynamic_cast<DynHardwiredIDMapper*>(ControlFor(containerId))) mapper->ForgetScriptId(id);
  ForgetScriptId(id);
  // Ownership moves out of the map before the entry goes. From here on a lookup of the id finds
  // nothing, while the widget stays alive for the steps below until owned is reset.
  std::unique_ptr<Control> control = std::move(found->second);
  m_controls.erase(found);
  if (m_pendingModal == control->wnd) m_pendingModal = nullptr;
  // What the control contains goes while the control itself still exists.
  DropChildrenOf(id);
  // The window lets go of a default or focused button before it goes.
  if (Gtk::Widget* widget = NativeWidget(control->wnd))
    if (Gtk::Window* window = dynamic_cast<Gtk::Window*>(widget->get_toplevel())) {
      if (window->get_default_widget() == widget) window->unset_default();
      if (window->get_focus() == widget) window->unset_focus();
    }
  if (auto* combo = dynamic_cast<CComboBox*>(control->wnd)) combo->ResetContent();
  control->owned.reset();
}

// ---- the queries that need widgets ----

void DynDialog::HandleWindowQuery(const std::string& name, const std::vector<RubyQueryParam>& params,
                                  std::vector<RubyQueryParam>& results) {
  // Creation and deletion come first because their parameters differ: parameter 1 is the container
  // and parameter 2 the control, which does not exist yet when it is being created.
  if (name == "instantiate_control") {
    instantiate_control(params);
    return;
  }
  if (name == "delete_control") {
    const long id = static_cast<long>(Arg(params, 2).to_int64());
    CheckRegistered(id, name);
    delete_control(static_cast<long>(Arg(params, 1).to_int64()), id);
    return;
  }
  // These queries go to the base class before parameter 1 is read as a control id below.
  static const char* const kDelegated[] = {"messagebox",          "choose_directory",        "choose_save_file",
                                           "choose_open_file",    "run_stationery_pad_dialog", "run_sequence_dialog",
                                           "watermark_button_clicked"};
  for (const char* delegated : kDelegated)
    if (name == delegated) {
      DynDialogCore::HandleWindowQuery(name, params, results);
      return;
    }
  const long id = static_cast<long>(Arg(params, 1).to_int64());
  // Has to come before the dispatch, since the handlers below use control without testing it for
  // null.
  CheckRegistered(id, name);
  CWnd* control = ControlFor(id);
  // Starting rfind at position 0 makes it match only at the very beginning, so this is a test for
  // the prefix.
  if (name.rfind("control_", 0) == 0) {
    ControlQuery(name, id, control, params, results);
  } else if (name.rfind("columnbrowser_", 0) == 0) {
    ColumnBrowserQuery(name, id, control, params, results);
  } else {
    WindowQuery(name, id, control, params, results);
  }
}

void DynDialog::ControlQuery(const std::string& name, long, CWnd* control, const std::vector<RubyQueryParam>& params,
                             std::vector<RubyQueryParam>& results) {
  // Each query acts on the control types it fits and passes over the others. For an unfitting
  // control some queries still give a neutral result, such as false or empty text, while others
  // add no result at all. The value a query sets is in parameter 3.
  auto* button = dynamic_cast<CButton*>(control);
  auto* combo = dynamic_cast<CComboBox*>(control);
  auto* list = dynamic_cast<CListBox*>(control);
  auto* slider = dynamic_cast<CSliderCtrl*>(control);
  auto* progress = dynamic_cast<CProgressCtrl*>(control);
  auto* color = dynamic_cast<CColorButton*>(control);
  auto* fonts = dynamic_cast<CFontComboBox*>(control);
  const std::string text = Arg(params, 3).getstr();
  if (name == "control_get_text") {
    std::string value;
    control->GetWindowText(value);
    results.emplace_back(value);
  } else if (name == "control_checked") {
    results.emplace_back(button ? button->GetCheck() == BST_CHECKED : false);
  } else if (name == "control_set_text") {
    if (IsEdit(control))
      SetEditTextKeepingSelection(control, text);
    else
      control->SetWindowText(text.c_str());
  } else if (name == "control_setpos") {
    if (slider) slider->SetPos(Arg(params, 3).to_int());
    if (progress) progress->SetPos(Arg(params, 3).to_int());
  } else if (name == "control_getpos") {
    if (slider) results.emplace_back(static_cast<int64_t>(slider->GetPos()));
  } else if (name == "control_set_range") {
    if (slider) slider->SetRange(Arg(params, 3).to_int(), Arg(params, 4).to_int());
    if (progress) progress->SetRange32(Arg(params, 3).to_int(), Arg(params, 4).to_int());
  } else if (name == "control_get_color_hex") {
    // Takes the packed colour apart again: 0x33660099 gives 336699. A control that is not a colour
    // button gives 000000.
    const uint32_t packed = color ? color->GetColor() : 0;
    results.emplace_back(StringPrintf("%02x%02x%02x", (packed >> 24) & 0xFF, (packed >> 16) & 0xFF, packed & 0xFF));
  } else if (name == "control_set_color_int") {
    if (color) color->SetColor(PackedFromRGB(static_cast<uint32_t>(Arg(params, 3).to_int64())));
  } else if (name == "control_get_selected_font_name") {
    results.emplace_back(fonts ? fonts->GetSelectedFontName() : std::string());
  } else if (name == "control_set_selected_font_name") {
    if (fonts) fonts->SelectFontName(text.c_str());
  } else if (name == "control_get_selected_item_text") {
    std::string value;
    // With no list entry selected, the text typed into an editable box is the answer.
    if (combo) {
      const int selected = combo->GetCurSel();
      if (selected >= 0)
        combo->GetLBText(selected, value);
      else
        combo->GetWindowText(value);
    }
    results.emplace_back(value);
  } else if (name == "control_set_selected_item_text") {
    if (combo) combo->SelectString(-1, text);
  } else if (name == "control_get_selected_item_indices") {
    if (list) {
      // The count may be negative for a list that does not allow several selections, so it is held
      // at 0 before it becomes a size. The buffer is then cut to the number of rows actually
      // filled in, and the rows are sent in ascending order, one result each.
      std::vector<int> rows(static_cast<size_t>(std::max(0, list->GetSelCount())));
      if (!rows.empty()) rows.resize(static_cast<size_t>(list->GetSelItems(static_cast<int>(rows.size()), rows.data())));
      std::sort(rows.begin(), rows.end());
      for (int row : rows) results.emplace_back(static_cast<int64_t>(row));
    }
  } else if (name == "control_find_item") {
    // When nothing matches, no result is added, so the script can tell a miss from row 0. For a
    // combo box the comparison is exact and the first match wins.
    int found = -1;
    if (combo) {
      std::string item;
      for (int i = 0; i < combo->GetCount(); ++i)
        if (combo->GetLBText(i, item) >= 0 && item == text) {
          found = i;
          break;
        }
    } else if (list) {
      found = list->FindStringExact(-1, text);
    }
    if (found >= 0) results.emplace_back(static_cast<int64_t>(found));
  } else if (name == "control_get_item_at") {
    std::string value;
    if (combo) combo->GetLBText(Arg(params, 3).to_int(), value);
    if (list) list->GetText(static_cast<uint32_t>(Arg(params, 3).to_int()), value);
    results.emplace_back(value);
  } else if (name == "control_remove_item_at") {
    if (combo) combo->DeleteString(static_cast<uint32_t>(Arg(params, 3).to_int()));
    if (list) list->DeleteString(static_cast<uint32_t>(Arg(params, 3).to_int()));
  } else if (name == "control_num_items") {
    if (combo) results.emplace_back(static_cast<int64_t>(combo->GetCount()));
    if (list) results.emplace_back(static_cast<int64_t>(list->GetCount()));
  } else if (name == "control_reset_content") {
    if (combo) combo->ResetContent();
    if (list) list->ResetContent();
  } else if (name == "control_add_item") {
    if (combo) combo->AddString(text);
    if (list) list->AddString(text);
  } else if (name == "control_set_check") {
    if (button) button->SetCheck(Arg(params, 3).to_bool() ? BST_CHECKED : BST_UNCHECKED);
  } else if (name == "control_redraw") {
    control->Invalidate();
  }
}

void DynDialog::WindowQuery(const std::string& name, long id, CWnd* control, const std::vector<RubyQueryParam>& params,
                            std::vector<RubyQueryParam>& results) {
  // Main dialog and modal children are windows of their own; everything else is a control inside
  // one. Visibility and timers depend on the difference.
  const bool isWindow = dynamic_cast<CDialog*>(control) != nullptr;
  if (name == "set_window_position") {
    const int width = Arg(params, 4).to_int(), height = Arg(params, 5).to_int();
    control->MoveWindow(Arg(params, 2).to_int(), Arg(params, 3).to_int(), width - 1, height - 1);
    // Recording the size here keeps OnSize from reporting it back. For 400 by 300 the call passes
    // 399 and 299, and when the window then reports 400 by 300 it equals the recorded size and no
    // resize event is sent.
    if (control == this) {
      m_lastWidth = width;
      m_lastHeight = height;
    }
  } else if (name == "set_window_size") {
    const int width = Arg(params, 2).to_int(), height = Arg(params, 3).to_int();
    control->SetWindowPos(nullptr, 0, 0, width - 1, height - 1, 0x02 /* keep the position */);
    if (control == this) {
      // The resize this causes arrives later and is the script's own.
      m_lastWidth = width;
      m_lastHeight = height;
    }
  } else if (name == "set_window_visible") {
    const bool visible = Arg(params, 2).to_bool();
    if (isWindow) {
      // The cast holds because isWindow has already shown that control is a CDialog.
      if (Gtk::Window* window = static_cast<CDialog*>(control)->GetDialogWindow()) {
        if (visible) {
          window->show();
          window->present();
        } else {
          window->hide();
        }
      }
    } else {
      control->ShowWindow(visible ? SW_SHOW : SW_HIDE);
    }
  } else if (name == "set_window_enabled") {
    control->EnableWindow(Arg(params, 2).to_bool());
  } else if (name == "set_window_title") {
    control->SetWindowText(Arg(params, 2).getstr().c_str());
  } else if (name == "set_window_position_key") {
    // The key decides under which name size and position are kept. It is read after init_dialog
    // and again in OnDestroy, so it should be set no later than in the script's init_dialog
    // handler. Controls other than the two dialog types ignore it.
    if (control == this)
      m_positionKey = Arg(params, 2).getstr();
    else if (auto* child = dynamic_cast<DynModalChildDialog*>(control))
      child->SetPositionKey(Arg(params, 2).getstr());
  } else if (name == "set_content_dimensions") {
    if (auto* pane = dynamic_cast<DynChildDialog*>(control)) {
      RECT rect;
      pane->GetWindowRect(&rect);
      const int width = static_cast<int>(Arg(params, 2).to_double());
      // The content is at least about as tall as the pane: for a pane from 20 to 220 the minimum
      // is 199, so a requested 150 becomes 199 while 500 stays 500.
      const int height = std::max(static_cast<int>(Arg(params, 3).to_double()), static_cast<int>(rect.bottom - rect.top - 1));
      pane->SetContentSize(width, height);
      // New content is shown from its top, whatever the scroll position was.
      if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(pane->GetNativeObject().AsWidget()))
        scroller->get_vadjustment()->set_value(0);
    }
  } else if (name == "set_snapshot_path") {
    if (auto* snapshot = dynamic_cast<CSnapshotMenuButton*>(control)) snapshot->SetSnapshotFolder(Arg(params, 3).getstr());
  } else if (name == "set_focus") {
    control->SetFocus();
  } else if (name == "get_clientrect_size") {
    RECT rect;
    control->GetClientRect(&rect);
    // Width first, then height. The edges are inclusive, so 0 to 399 counts as 400.
    results.emplace_back(static_cast<int64_t>(rect.right - rect.left + 1));
    results.emplace_back(static_cast<int64_t>(rect.bottom - rect.top + 1));
  } else if (name == "end_dialog") {
    const int code = Arg(params, 2).to_int();
    // The main dialog ends through OnEndDialog, a modal child directly through its own OnOK or
    // OnCancel. Code 1 means OK for both; a control that is no dialog is an error.
    if (control == this) {
      OnEndDialog(code);
    } else if (auto* child = dynamic_cast<DynModalChildDialog*>(control)) {
      if (code == 1)
        child->OnOK();
      else
        child->OnCancel();
    } else {
      throw DynQueryException(StringPrintf(
          "Can't end_dialog for ctrl_id %ld, control was not a DynDialog or DynModalChildDialog, caller=%s", id,
          name.c_str()));
    }
  } else if (name == "deferred_do_modal") {
    auto* child = dynamic_cast<DynModalChildDialog*>(control);
    if (!child)
      throw DynQueryException(StringPrintf("DynDialog::ruby_to_cpp_dispatch: %s: dlg_id %ld is not a DynModalChildDialog.",
                                           name.c_str(), id));
    // Only remembered here, because the script is waiting for this query to return;
    // handle_deferred_modal runs the child after the click. A second request before that replaces
    // the first.
    m_pendingModal = child;
  } else if (name == "dialog_set_timer") {
    if (isWindow) StartTimer(id, static_cast<long>(Arg(params, 2).to_int64()), static_cast<long>(Arg(params, 3).to_int64()));
  } else if (name == "dialog_kill_timer") {
    // Picks the map the same way as StartTimer, so a timer is found where it was stored. An
    // unknown timer id is ignored.
    auto* child = dynamic_cast<DynModalChildDialog*>(control);
    std::map<long, sigc::connection>& timers = child ? child->Timers() : m_timers;
    auto found = timers.find(static_cast<long>(Arg(params, 2).to_int64()));
    if (found != timers.end()) {
      found->second.disconnect();
      timers.erase(found);
    }
  } else if (name == "imagebutton_set_image") {
    if (auto* image = dynamic_cast<CAlphaImageButton*>(control)) image->LoadImageFromFile(Arg(params, 2).getstr().c_str());
  } else if (name == "imagebutton_set_background_color") {
    if (auto* image = dynamic_cast<CAlphaImageButton*>(control))
      image->SetTransparentColor(ParseHexRGB(Arg(params, 2).getstr()));
  } else if (name == "variables_button_clicked") {
    if (dynamic_cast<CButton*>(control)) RunVariablesPalette();
  }
}

void DynDialog::ColumnBrowserQuery(const std::string& name, long id, CWnd* control,
                                   const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) {
  auto* browser = dynamic_cast<CSKColumnBrowser*>(control);
  if (!browser)
    throw DynQueryException(StringPrintf(
        "DynDialog::ruby_to_cpp_dispatch: Control type not ColumnBrowser for query %s id %ld.", name.c_str(), id));
  if (name == "columnbrowser_load_column_zero") {
    // The cache is dropped first. The selection may not have changed, and the delegate would then
    // answer the reload with the old cells.
    browser->Delegate()->ClearCache();
    browser->LoadColumnZero();
  } else if (name == "columnbrowser_reload_column") {
    browser->Delegate()->ClearCache();
    browser->ReloadColumn(static_cast<int16_t>(Arg(params, 2).to_int()));
  } else if (name == "columnbrowser_get_num_columns") {
    results.emplace_back(static_cast<int64_t>(browser->GetColumnCount()));
  } else if (name == "columnbrowser_get_selected_row_in_column") {
    results.emplace_back(static_cast<int64_t>(browser->GetSelectedRowInColumn(static_cast<int16_t>(Arg(params, 2).to_int()))));
  } else if (name == "columnbrowser_select_row_in_column") {
    browser->SelectRowInColumn(static_cast<int16_t>(Arg(params, 2).to_int()), static_cast<int16_t>(Arg(params, 3).to_int()));
    results.emplace_back(true);
  } else if (name == "columnbrowser_get_selected_path") {
    std::vector<int16_t> path;
    browser->GetSelectionPath(path);
    // The whole path is one result holding a vector, not one result per row. It is made a vector
    // before the loop, so an empty selection arrives as an empty vector.
    RubyQueryParam rows;
    rows.set_empty_vector();
    for (int16_t row : path) rows.getvec().emplace_back(static_cast<int64_t>(row));
    results.push_back(rows);
  } else if (name == "columnbrowser_restore_selected_path") {
    const RubyQueryParam& wanted = Arg(params, 2);
    // Anything but a vector, nil included, leaves the selection as it is.
    if (wanted.tag() != RubyQueryParam::DT_VECTOR) return;
    const RubyQueryParam::Vector& rows = wanted.getvec();
    // Goes from left to right, because a column's contents depend on the rows selected before it.
    // Columns that already have the wanted row are left alone: going from 2, 5 to 2, 7 touches
    // only column 1.
    for (size_t column = 0; column < rows.size(); ++column) {
      const int16_t row = static_cast<int16_t>(rows[column].to_int());
      if (browser->GetSelectedRowInColumn(static_cast<int16_t>(column)) != row)
        browser->SelectRowInColumn(row, static_cast<int16_t>(column));
    }
  }
}

// ---- running ----

int RunScriptedDialog(const std::string& className, RubyToCppQueryHandler* owner) {
  // The dialog lives on the stack, so it is destroyed with its controls when this function
  // returns. If the script side cannot be created, the error is logged and 0 is returned without
  // running the window; otherwise the result is the modal loop's code.
  DynDialog dialog;
  try {
    dialog.CreateRubyDialog(className, owner);
  } catch (const RubyException& e) {
    SKLog("RunScriptedDialog(%s): %s", className.c_str(), e.what());
    return 0;
  }
  return dialog.RunModal();
}
