// The program's text widgets. SKTextField (over Gtk::Entry) and SKTextView (over
// Gtk::TextView) are the only text widgets the framework creates; a .ui file's
// GtkEntry or GtkTextView becomes one through Gtk::Builder::get_widget_derived:
// every text widget of the program therefore pastes plain text (one line in
// fields), undoes per widget and can be set without an undo step. Main thread only.
#pragma once

#include <giomm/simpleaction.h>
#include <gtkmm/builder.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include <functional>
#include <memory>
#include <string>

#include "Foundation/TextFieldRules.h"
#include "Foundation/UndoStack.h"

// Makes every entry and text view of the process paste the clipboard's plain text,
// one line in entries (SKTextField and SKTextView add their undo step), keep an undo
// history and start its context menu with Undo and Redo. Called once at start-up,
// before the first window.
void SKInstallPlainPaste();

class SKUndoManager;
// The undo history of an entry or text view; null for other widgets and for those
// without one (spin buttons, or before SKInstallPlainPaste).
SKUndoManager* SKUndoManagerOf(GtkWidget* widget);

// The system beep; tests install their own.
void SKBeep();
void SKSetBeeper(std::function<void()> beeper);

// Whether any undo manager of the process is applying an undo or redo now.
class UndoChangeDetector {
 public:
  static void createUndoChangeDetector() {}
  static bool isUndergoingUndo();

 private:
  friend class SKUndoManager;
  static void SetUndergoingUndo(bool undergoing);
};

// One widget's undo history. The "undo" and "redo" actions follow CanUndo and
// CanRedo, so an Edit menu bound to them shows the right sensitivity.
class SKUndoManager {
 public:
  SKUndoManager();
  virtual ~SKUndoManager();
  SKUndoManager(const SKUndoManager&) = delete;
  SKUndoManager& operator=(const SKUndoManager&) = delete;

  virtual bool CanUndo() const { return m_stack.CanUndo(); }
  virtual bool CanRedo() const { return m_stack.CanRedo(); }
  virtual void Undo();
  virtual void Redo();

  // Edits made while suspended are not recorded (nested).
  void Suspend() { ++m_suspended; }
  void Resume() { --m_suspended; }
  void BeginGroup() { m_stack.BeginGroup(); }
  void EndGroup() { m_stack.EndGroup(); }
  void Record(const SKTextEdit& edit);
  void BreakTyping() { m_stack.BreakTyping(); }
  const Glib::RefPtr<Gio::SimpleAction>& UndoAction() const { return m_undoAction; }
  const Glib::RefPtr<Gio::SimpleAction>& RedoAction() const { return m_redoAction; }

  // Applies an edit to the widget's text.
  std::function<void(const SKTextEdit&)> apply;

 protected:
  void UpdateActions();

 private:
  void Run(std::vector<SKTextEdit> edits);
  SKUndoStack m_stack;
  int m_suspended = 0;
  bool m_applying = false;
  Glib::RefPtr<Gio::SimpleAction> m_undoAction;
  Glib::RefPtr<Gio::SimpleAction> m_redoAction;
};

// Refuses undo and redo with a beep; both menu items stay disabled.
class NoUndoUndoManager : public SKUndoManager {
 public:
  NoUndoUndoManager();
  bool CanUndo() const override { return false; }
  bool CanRedo() const override { return false; }
  void Undo() override { SKBeep(); }
  void Redo() override { SKBeep(); }
};

// The text behaviour fields and views share.
class SKTextBehaviour {
 public:
  virtual ~SKTextBehaviour() = default;
  virtual std::string StringValue() const = 0;
  // The whole text replaced as one undoable user edit; the autocomplete setting is
  // off while it runs and as it was afterwards.
  void SetStringValue(const std::string& text);
  // Replaced with no undo step and no change signal.
  void SetStringValueNoUndo(const std::string& text);
  SKUndoManager& UndoManager() { return *m_undo; }
  void SetUndoManager(std::unique_ptr<SKUndoManager> manager);
  // Emitted for every change of the text except SetStringValueNoUndo.
  sigc::signal<void()>& signal_text_changed() { return m_textChanged; }

 protected:
  virtual void ReplaceAll(const std::string& text) = 0;
  virtual void Bind(SKUndoManager& manager) = 0;
  void EmitChanged() {
    if (!m_changeBlocked) m_textChanged.emit();
  }
  std::unique_ptr<SKUndoManager> m_undo = std::make_unique<SKUndoManager>();
  bool m_changeBlocked = false;
  sigc::signal<void()> m_textChanged;
};

class SKTextField : public Gtk::Entry, public SKTextBehaviour {
 public:
  SKTextField();
  SKTextField(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>& builder);
  ~SKTextField() override;

  std::string StringValue() const override { return get_text(); }
  void SetControlSize(SKControlSize size);
  SKControlSize GetControlSize() const { return m_size; }
  // Completion lists that never preview a word inline.
  void SetCompletionWords(const std::vector<std::string>& words);
  // Whether the program itself is replacing the whole text now.
  bool IsSettingText() const { return m_settingText; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void ReplaceAll(const std::string& text) override;
  void Bind(SKUndoManager& manager) override;
  // Draws the themed frame in the field's rectangles.
  void DrawFrame(const Cairo::RefPtr<Cairo::Context>& cr, bool darkGradient);
  bool m_settingText = false;

 private:
  void Init();
  void UpdateCSS();
  Glib::RefPtr<Gtk::CssProvider> m_css;
  SKControlSize m_size = SKControlSize::kRegular;
  std::vector<sigc::connection> m_bound;
};

// A password field: one bullet per character; its text reaches no change signal,
// no log and no completion list.
class SKSecureTextField : public SKTextField {
 public:
  SKSecureTextField();
  SKSecureTextField(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>& builder);
  // The bullets the field shows now.
  std::string ShownText();

 private:
  void InitSecure();
};

class InlineRenameTextField;
class InlineRenameDelegate {
 public:
  virtual ~InlineRenameDelegate() = default;
  virtual void controlTextDidCancelEditing(InlineRenameTextField* field) = 0;
};

// The field laid over an item to rename it: refuses "/" and ":" (the whole
// insertion, with a beep) and reports Escape to its delegate without ending editing.
class InlineRenameTextField : public SKTextField {
 public:
  InlineRenameTextField();
  void SetDelegate(InlineRenameDelegate* delegate) { m_delegate = delegate; }
  void setRegular() { SetControlSize(SKControlSize::kRegular); }
  void setSmall() { SetControlSize(SKControlSize::kSmall); }
  void setMini() { SetControlSize(SKControlSize::kMini); }
  const std::string& LastError() const { return m_lastError; }

 protected:
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  InlineRenameDelegate* m_delegate = nullptr;
  std::string m_lastError;
};

class SKTextView : public Gtk::TextView, public SKTextBehaviour {
 public:
  SKTextView();
  SKTextView(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>& builder);
  ~SKTextView() override;

  std::string StringValue() const override;
  void SelectText();
  // The selection replaced as a user edit (one undo step).
  void ReplaceSelectedTextWithString(const std::string& text);
  // Field-editor behaviour: pastes become one line and Return types no line break
  // (handlers connected before the view's own, as a completion list's, still get it).
  void SetFieldEditor(bool fieldEditor) { m_fieldEditor = fieldEditor; }
  bool IsFieldEditor() const { return m_fieldEditor; }
  // Inserts the text as typed, one line in a field editor, as one undo step.
  void PastePlainText(const std::string& text);
  // Whether the characters [start, end) may become `replacement`: not while the
  // view is read-only or an undo or redo is being applied.
  virtual bool ShouldChangeTextInRange(size_t start, size_t end, const std::string& replacement);

 protected:
  void ReplaceAll(const std::string& text) override;
  void Bind(SKUndoManager& manager) override;
  bool on_key_press_event(GdkEventKey* event) override;

 private:
  void Init();
  bool m_fieldEditor = false;
  std::vector<sigc::connection> m_bound;
};

// A text view whose colour comes from the theme alone.
class NoColorChangeTextView : public SKTextView {
 public:
  using SKTextView::SKTextView;
  // Ignored.
  void ChangeColor(const Gdk::RGBA&) {}
};

// The editor the navigator and favourites rows rename in, coloured from their
// colour settings; refuses "/" and ":" as the rename field does. An entry: a tree
// row edits only in one. Made over the entry the row's text cell creates, whose
// editing behaviour it keeps; deleted with it.
class InlineTextView : public Gtk::Entry {
 public:
  explicit InlineTextView(GtkEntry* entry);
  void ApplyColorSettings();
};

// The rename field's check of each edit: the text entered between the old and the
// new selection start may not hold "/" or ":". Selections are character offsets.
class InlineRenameFormatter {
 public:
  bool IsPartialStringValid(const std::string& proposed, size_t proposedSelectionStart,
                            size_t originalSelectionStart, std::string* errorDescription) const;
};
// A formatter that lets every edit through.
class DoNothingFormatter {
 public:
  bool IsPartialStringValid(const std::string&, size_t, size_t, std::string*) const { return true; }
};

// Adds the path of a rounded rectangle to the context.
void SKRoundedRectPath(const Cairo::RefPtr<Cairo::Context>& cr, const SKRoundedRect& shape);
