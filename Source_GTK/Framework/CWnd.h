// Window objects: every window, dialog and control of the portable dialogs is a
// CWnd wrapping one native object (see SKNative.h for what that can be and who
// owns it). Main thread only.
#pragma once

#include <gtkmm/fixed.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/AppHandles.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SKResultCodes.h"

// A rectangle in whole points: origin top left, y downwards, right and bottom
// inclusive (a one-point-wide rectangle has left == right).
struct RECT {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const RECT&) const = default;
};

struct POINT {
  int32_t x = 0;
  int32_t y = 0;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;  // the only one read: x minimum width, y minimum height
  POINT ptMaxTrackSize;
};

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;

// Action codes reported through OnWindowAction.
inline constexpr int WA_CLICKED = 0;
inline constexpr int WA_SELCHANGE = 1;
inline constexpr int WA_DBLCLK = 2;
inline constexpr int WA_EDITCHANGE = 5;
inline constexpr int WA_TEXTCHANGE = 768;
inline constexpr int WA_TEXTACTION = 769;


class CWnd;
class CDataExchange;

// Receives what controls and windows built in code report. Main thread only.
class WindowActionCallbackHandler {
 public:
  virtual ~WindowActionCallbackHandler() {}
  virtual void OnWindowAction(CWnd* window, uint32_t controlID, int action) = 0;
  virtual void OnWindowResize(CWnd* window, int width, int height);
  // Answers whether the window may close; true by default.
  virtual bool OnWindowShouldClose(CWnd* window);
};

// The native side of a control built in code: it holds the signal connections and
// reports each native event to the handler with the control's id. Controls derive
// from it for their own events.
class SKActionTarget {
 public:
  explicit SKActionTarget(CWnd* window) : m_window(window) {}
  virtual ~SKActionTarget();
  SKActionTarget(const SKActionTarget&) = delete;
  SKActionTarget& operator=(const SKActionTarget&) = delete;
  void SetHandler(WindowActionCallbackHandler* handler) { m_handler = handler; }
  WindowActionCallbackHandler* GetHandler() const { return m_handler; }
  // Calls OnWindowAction on the handler, when one is set.
  void Send(int action);
  void Track(sigc::connection connection) { m_connections.push_back(connection); }

 private:
  CWnd* m_window;
  WindowActionCallbackHandler* m_handler = nullptr;
  std::vector<sigc::connection> m_connections;
};

class CWnd : public WindowHandle {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // Wraps an existing native object without owning it.
  virtual void Attach(SKNativeObject nativeObject);
  // Builds a top-level window; returns 1.
  virtual int CreateEx(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                       const RECT& rect, CWnd* parent, uint32_t id, void* param = nullptr);
  // SW_HIDE or SW_SHOW; any other command does nothing. Returns 1.
  virtual int ShowWindow(int command);
  // width and height are one less than the size (right - left, bottom - top).
  virtual void MoveWindow(int32_t x, int32_t y, int32_t width, int32_t height, bool repaint = true);
  virtual int SetWindowPos(const CWnd* insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags);
  virtual void GetWindowRect(RECT* rect);
  virtual void ClientToScreen(RECT* rect);
  virtual void SetWindowText(const char* text);
  virtual void GetWindowText(std::string& text);
  void SetWindowText(const std::string& text) { SetWindowText(text.c_str()); }
  virtual int Reserved1() { return 0; }
  virtual void DoDataExchange(CDataExchange* dx);
  // True without exchanging anything; dialogs exchange their controls.
  virtual bool UpdateData(bool saveAndValidate = true);
  // Closes the native object when it can close, then calls OnDestroy. Returns 1.
  virtual int DestroyWindow();
  virtual void OnTimer(uint32_t timerID);
  virtual void OnDestroy();
  virtual void Reserved2() {}
  virtual void OnSize(int sizeType, int width, int height);
  virtual void OnGetMinMaxInfo(MINMAXINFO* info);
  virtual void SetWindowActionCallbackHandler(WindowActionCallbackHandler* handler);
  virtual void ClearWindowActionCallbackHandler();
  // Installs the handler and a window delegate that reports resizing and closing.
  virtual void SetWindowHandler(WindowActionCallbackHandler* handler);
  virtual Gtk::Widget* GetSuperview();
  // The outermost native object of this window object (controls inside a scroller
  // answer the scroller).
  virtual SKNativeObject GetView();

  int EnableWindow(bool enable = true);
  bool IsWindowEnabled();
  bool IsWindowVisible();
  void Invalidate();
  // One repeating timer per window object; a second call keeps the first. The
  // callback is not used: the timer calls OnTimer. Returns 0.
  uintptr_t SetTimer(uint32_t timerID, uint32_t milliseconds, void* callback = nullptr);
  // Stops the running timer whatever the id. Returns 1.
  int KillTimer(uint32_t timerID);
  bool IsTimerRunning() const { return m_pTimer.connected(); }
  CWnd* SetFocus();
  CWnd* GetParent() const;
  Gtk::Widget* GetContentView() const;
  void SetRedraw(bool) {}
  int MessageBox(const char* text, const char* caption = nullptr, uint32_t type = 0);

  void GetClientRect(RECT* rect);
  // The top-left corner of an owned window in screen coordinates; 0, 0 otherwise.
  void GetWindowOrigin(int32_t* x, int32_t* y);
  // Puts an owned window's top-left corner at x, y, kept reachable on the screens.
  void SetWindowOrigin(int32_t x, int32_t y);

  SKNativeObject GetNativeObject() const { return m_pNativeObject; }
  uint32_t GetDlgCtrlID() const { return m_nID; }
  bool OwnsNativeObject() const { return m_bOwnsNativeObject; }
  WindowActionCallbackHandler* GetWindowActionCallbackHandler() const { return m_pHandler; }

  static CWnd wndTop;

 protected:
  // Takes a top-level window built in code into this object's ownership.
  void TakeOwnedWindow(std::unique_ptr<Gtk::Window> window, CWnd* parent);
  // Takes a managed widget built in code (a control) into this object's ownership.
  void TakeOwnedWidget(Gtk::Widget* widget, CWnd* parent, uint32_t id);
  Gtk::Window* OwnedWindow() const { return m_ownedWindow.get(); }

  SKNativeObject m_pNativeObject;
  uint32_t m_nID = 0;
  CWnd* m_pParentWnd = nullptr;
  sigc::connection m_pTimer;
  uint32_t m_timerID = 0;
  bool m_bOwnsNativeObject = false;
  std::unique_ptr<SKActionTarget> m_pTarget;
  WindowActionCallbackHandler* m_pHandler = nullptr;

 private:
  class WindowDelegate;
  void FireTimer();
  void InstallWindowDelegate(Gtk::Window* window);
  std::unique_ptr<WindowDelegate> m_pWindowDelegate;
  std::unique_ptr<Gtk::Window> m_ownedWindow;
};

// Where children of the object are added: a scrolled window's document view, a
// window's or frame's content, a plain widget itself; null for anything else.
Gtk::Widget* GetContainerView(const SKNativeObject& object);
// The widget with the tag in the content of the object's window; null when none.
Gtk::Widget* GetDlgItemView(const SKNativeObject& object, int32_t tag);
// Whether the object shows the dark look.
bool IsProUI(const SKNativeObject& object);
// Always null: progress and worker windows run without an owner.
CWnd* AfxGetMainWnd();

// A tab page that paints the window background in the dark look; its look is
// decided once, from the notebook it belongs to.
class CTabCtrlView : public Gtk::Fixed {
 public:
  explicit CTabCtrlView(Gtk::Widget* parentTabView);
  Gtk::Widget* ParentTabView() const { return SKGetParentTabView(*this); }
  bool IsProUIPage() const { return m_isProUI; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  bool m_isProUI = false;
};

// The window a handle of the portable code names.
inline CWnd* ToWindow(WindowHandle* handle) { return static_cast<CWnd*>(handle); }
