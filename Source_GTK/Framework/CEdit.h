// Edit controls: CEdit (a one-line field, a password field or a multi-line text
// view in a scroller), CRichEditCtrl (a text view of a .ui file) and CFocusEdit
// (the field editor of the metadata and script dialogs, with live code
// replacement and completion). Selections and ranges count UTF-16 units and cross
// to GTK's characters through SKEditText. Main thread only.
#pragma once

#include <gtkmm/cssprovider.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinbutton.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/EditRules.h"
#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKControlCreation.h"

class AutocompleteHelper;
class CFocusEdit;
class CRichEditCtrl;
class SKCompletionAttachment;
class SKStepper;

// Style bits of CEdit::CreateEx and CFocusEdit::Create.
inline constexpr uint32_t ES_MULTILINE = 0x4;
inline constexpr uint32_t ES_PASSWORD = 0x20;
inline constexpr uint32_t ES_READONLY = 0x800;
// Extended style: Return in a one-line field reports WA_TEXTACTION.
inline constexpr uint32_t kEditExStyleReturnAction = 0x400;

// What a dialog may be told of its focus edits.
class CFocusNotify {
 public:
  CFocusNotify() = default;
  virtual ~CFocusNotify() = default;
  virtual void OnFocusEditNotify() {}
  virtual void OnFocusEditChange(CFocusEdit*) {}

 protected:
  CRichEditCtrl* m_pFocusedEditor = nullptr;
};

// Watches the user's changes of a field or text view (never the program's own,
// nor an undo): runs code replacement on each, then tells the notify handler.
// A replacement changing the text inside its own change does not start another.
class SKEditChangeTracker {
 public:
  SKEditChangeTracker(Gtk::Widget& widget, CFocusEdit* focusEdit, CFocusNotify* notify);
  ~SKEditChangeTracker();
  SKEditChangeTracker(const SKEditChangeTracker&) = delete;
  SKEditChangeTracker& operator=(const SKEditChangeTracker&) = delete;
  void stopTracking();
  // While blocked (nested), changes are the program's and are not handled.
  void Block() { ++m_blocked; }
  void Unblock() { --m_blocked; }

 private:
  bool Handle();
  Gtk::Widget* m_widget;
  CFocusEdit* m_focusEdit;
  CFocusNotify* m_notify;
  int m_blocked = 0;
  bool m_inChange = false;
  std::vector<sigc::connection> m_connections;
  std::unique_ptr<SKCompletionAttachment> m_completion;
};

// The native side of an edit built in code: reports 768 for each change and 769
// for Return (when asked), keeps a spin button in step, and owns the change
// tracker of a focus edit.
class EditDelegate : public SKActionTarget {
 public:
  static std::unique_ptr<EditDelegate> addDelegateFor(Gtk::Widget& widget, CWnd* wnd, bool doChangeTracking);
  EditDelegate(CWnd* wnd, Gtk::Widget& widget, bool doChangeTracking);
  ~EditDelegate() override;
  // The delegate of an edit's widget, or null.
  static EditDelegate* ForWidget(Gtk::Widget* widget);
  // Typing a number in the field moves the spin button or stepper to it.
  void setSpinBuddy(Gtk::SpinButton* buddy) { m_spinBuddy = SKNativeObject(buddy); }
  void setSpinBuddy(SKStepper* buddy);
  // The field's text changed: reports 768 and moves the spin buddy.
  void controlTextDidChange();
  // Return in the field reports WA_TEXTACTION.
  void SendActionOnReturn();
  SKEditChangeTracker* Tracker() const { return m_textChangedHandler.get(); }
  // Text the program sets reports nothing and replaces no codes (nested).
  void BeginProgramChange();
  void EndProgramChange();

 private:
  void TextDidChange();
  Gtk::Widget* m_widget;
  SKNativeObject m_widgetHandle;
  SKNativeObject m_spinBuddy;
  int m_programChange = 0;
  std::unique_ptr<SKEditChangeTracker> m_textChangedHandler;
};

// Gives the window object's field a number format: "unsigned" ("0") or "signed"
// ("0;0;-0"); any other kind does nothing. Typing that does not fit is refused.
void SetNumberFormat(CWnd* wnd, const char* kind);
// The format a field carries.
SKNumberFormat GetNumberFormat(Gtk::Widget* widget);

class CEdit : public CWnd {
 public:
  CEdit();
  ~CEdit() override;
  using CWnd::GetWindowText;
  using CWnd::SetWindowText;

  int CreateEx(uint32_t exStyle, const char* className, const char* text, uint32_t style, const RECT& rect,
               CWnd* parent, uint32_t id, void* param = nullptr) override;
  void SetWindowText(const char* text) override;
  void GetWindowText(std::string& text) override;
  SKNativeObject GetView() override;

  // Copies the text, cut at the last whole character that fits, zero-terminated.
  void GetWindowText(char* buffer, int size);
  // Bytes of the UTF-8 text.
  int GetWindowTextLength();
  void GetSel(int32_t& start, int32_t& end);
  void SetSel(int32_t start, int32_t end, bool noScroll = false);
  void ReplaceSel(const char* text, bool canUndo = false);
  Gtk::ScrolledWindow* ScrollView() const;
  EditDelegate* Delegate() const { return static_cast<EditDelegate*>(m_pTarget.get()); }

 private:
  SKNativeObject m_scrollView;
  SKOrphanedControl m_orphan;
};

class CRichEditCtrl : public CWnd {
 public:
  using CWnd::GetWindowText;
  using CWnd::SetWindowText;
  // A text view's whole text; other objects as any window object.
  void SetWindowText(const char* text) override;
  void GetWindowText(std::string& text) override;
  virtual void ReplaceSel(const char* text, bool canUndo = false);
  void ReplaceSel(const std::string& text) { ReplaceSel(text.c_str(), false); }
  virtual void GetSel(int32_t& start, int32_t& end);
  virtual void SetSel(int32_t start, int32_t end);
  virtual void GetTextRange(int32_t start, int32_t end, std::string& text);
};

class CFocusEdit : public CRichEditCtrl {
 public:
  CFocusEdit();
  ~CFocusEdit() override;
  // Builds the field or, with ES_MULTILINE, the text view; answers 1.
  virtual int Create(uint32_t exStyle, uint32_t style, const RECT& rect, CWnd* parent, uint32_t id);
  SKNativeObject GetView() override;

  void EnableAutocomplete(void* unused, AutocompleteHelper* helper, const char* fieldName);
  AutocompleteHelper* GetAutocompleteHelper() const { return m_pAutocompleteHelper; }
  const std::string& GetFieldName() const { return m_fieldName; }
  void SetFocusNotify(CFocusNotify*) {}
  static CFocusEdit* GetFocusedEdit() { return nullptr; }
  // Underlines every occurrence (any case) of each word and makes the text
  // read-only; ClearUnderlines takes them away and restores editing.
  void UnderlineWords(const std::vector<std::string>& words);
  void ClearUnderlines();
  bool SpellCheckingSaved() const { return m_spellCheckingSaved; }
  // The 12-point base font times the scale.
  void SetFontScale(float scale);
  float GetFontScale() const { return m_fontScale; }
  Gtk::ScrolledWindow* ScrollView() const;
  EditDelegate* Delegate() const { return static_cast<EditDelegate*>(m_pTarget.get()); }

 private:
  SKNativeObject m_scrollView;
  CFocusNotify* m_pFocusNotify = nullptr;
  AutocompleteHelper* m_pAutocompleteHelper = nullptr;
  std::string m_fieldName;
  bool m_spellCheckingSaved = false;
  bool m_spellChecking = false;
  float m_fontScale = 1.0f;
  Glib::RefPtr<Gtk::CssProvider> m_fontCss;
  SKOrphanedControl m_orphan;
};
