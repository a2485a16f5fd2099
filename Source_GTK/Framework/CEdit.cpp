/*
 * Backs the edit controls with GTK entries and text views: text, selection, replacement, number
 * filtering and change reports. Free helpers do the work on a native object, and the control
 * classes call them inside a guard. A user's change goes to the tracker, which may replace text,
 * and to the delegate, which sends actions and updates a spin partner. The program's own changes
 * are bracketed with ProgramChange so that both stay silent. Selections count UTF-16 units while
 * the text is UTF-8, so offsets are converted before bytes are cut.
 */
#include "Source_GTK/Framework/CEdit.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/cssprovider.h>

#include <cstdlib>
#include <cstring>

#include "Foundation/AutocompleteHelper.h"
#include "Source_GTK/Framework/CSpinButtonCtrl.h"
#include "Source_GTK/Framework/SKEditServices.h"
#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKThemedViews.h"
#include "Source_GTK/Framework/TextChangedHandler.h"

namespace {

// These keys attach data to the GTK object itself, so it can be found from the widget alone.
constexpr const char* kNumberFormatKey = "sk-number-format";
constexpr const char* kEditDelegateKey = "sk-edit-delegate";
constexpr const char* kUnderlineTag = "sk-underline";

Gtk::Widget* WidgetOf(const SKNativeObject& object) { return object.AsWidget(); }

// The view an edit is moved, measured and hidden by: its plain scroller, or the
// themed frame around it, or the widget itself.
SKNativeObject OuterView(const SKNativeObject& widgetObject, const SKNativeObject& ownScroller) {
  Gtk::Widget* widget = widgetObject.AsWidget();
  Gtk::Widget* scroller = ownScroller.AsWidget();
  // A plain scroller is the answer at once. A themed one is passed over here, since a frame may
  // sit around it.
  if (scroller && !dynamic_cast<SKScrollView*>(scroller)) return ownScroller;
  if (!widget) return widgetObject;
  Gtk::Widget* parent = widget->get_parent();
  if (auto* scrolled = dynamic_cast<Gtk::ScrolledWindow*>(parent)) {
    // A themed scroller inside a frame answers the frame, so that both move and hide together.
    // Without a frame the scroller itself is the outermost view.
    if (dynamic_cast<SKScrollView*>(scrolled))
      if (auto* frame = dynamic_cast<SKTextViewFrame*>(scrolled->get_parent())) return SKNativeObject(frame);
    return SKNativeObject(scrolled);
  }
  if (auto* frame = dynamic_cast<SKTextViewFrame*>(parent)) return SKNativeObject(frame);
  // Nothing wraps the widget, as with a one-line field, so it stands for itself.
  return widgetObject;
}

// "Being edited": a field with the keyboard focus in its window.
bool FieldIsEdited(Gtk::Entry* entry) { return entry && entry->is_focus(); }

void GetSelOf(const SKNativeObject& object, int32_t& start, int32_t& end) {
  Gtk::Widget* widget = WidgetOf(object);
  if (auto* entry = dynamic_cast<Gtk::Entry*>(widget)) {
    if (!FieldIsEdited(entry)) {
      // A field that is not being edited reports an empty selection at 0. A text view reports its
      // selection with or without the focus.
      start = end = 0;
      return;
    }
  } else if (!dynamic_cast<Gtk::TextView*>(widget)) {
    // Both arguments stay untouched for other widgets, so callers should give them a value
    // beforehand.
    return;
  }
  SKEditRange range = SKEditText(widget).Selection();
  start = static_cast<int32_t>(range.start);
  end = static_cast<int32_t>(range.end);
}

void SetSelOf(const SKNativeObject& object, int32_t start, int32_t end, bool fields) {
  Gtk::Widget* widget = WidgetOf(object);
  auto* entry = dynamic_cast<Gtk::Entry*>(widget);
  // With fields false an entry is skipped altogether; with true it must be the one being edited.
  // Text views pass in both cases.
  if (entry ? (!fields || !FieldIsEdited(entry)) : !dynamic_cast<Gtk::TextView*>(widget)) return;
  SKEditText text(widget);
  // The length is in UTF-16 units: a letter followed by an emoji beyond the basic plane makes 3,
  // not 2.
  text.Select(SelectionForSetSel(UTF16Length(text.Text()), start, end));
}

void ReplaceSelOf(const SKNativeObject& object, const char* replacement) {
  Gtk::Widget* widget = WidgetOf(object);
  auto* entry = dynamic_cast<Gtk::Entry*>(widget);
  if (entry ? !FieldIsEdited(entry) : !dynamic_cast<Gtk::TextView*>(widget)) return;
  std::string value = replacement ? replacement : "";
  // GTK text must be valid UTF-8. A bad replacement is dropped whole and the selected text stays,
  // whereas SetTextOf puts an empty text in its place.
  if (!g_utf8_validate(value.c_str(), -1, nullptr)) return;
  if (auto* view = dynamic_cast<SKTextView*>(widget)) {
    view->ReplaceSelectedTextWithString(value);
    return;
  }
  SKEditText text(widget);
  SKEditRange range = text.Selection();
  if (!text.Replace(range, value)) return;
  // The caret goes behind the new text: replacing units 2 to 5 with "ab" leaves it at 4. If
  // Replace refuses, the selection is not moved.
  size_t caret = range.start + UTF16Length(value);
  text.Select({caret, caret});
}

void SetTextOf(const SKNativeObject& object, const char* value, CWnd& wnd) {
  std::string text = value ? value : "";
  if (!g_utf8_validate(text.c_str(), -1, nullptr)) text.clear();
  // An entry takes the last branch. The base version is called there by its qualified name, so the
  // call cannot land back in the SetWindowText that led here.
  if (auto* view = dynamic_cast<SKTextView*>(WidgetOf(object)))
    view->SetStringValue(text);
  else if (auto* plain = dynamic_cast<Gtk::TextView*>(WidgetOf(object)))
    plain->get_buffer()->set_text(text);
  else
    wnd.CWnd::SetWindowText(text.c_str());
}

// False means that the widget is no text view and text was not written; the callers then ask CWnd.
bool GetTextOf(const SKNativeObject& object, std::string& text) {
  if (auto* view = dynamic_cast<Gtk::TextView*>(WidgetOf(object))) {
    text = view->get_buffer()->get_text(true);
    return true;
  }
  return false;
}

// The program's own text: no report, no replacement.
struct ProgramChange {
  // A missing target, or one that is no EditDelegate, leaves nothing to silence, and both ends do
  // nothing.
  explicit ProgramChange(SKActionTarget* target) : delegate(dynamic_cast<EditDelegate*>(target)) {
    if (delegate) delegate->BeginProgramChange();
  }
  // Ending in the destructor keeps the counts balanced however the scope is left.
  ~ProgramChange() {
    if (delegate) delegate->EndProgramChange();
  }
  EditDelegate* delegate;
};

// The multi-line text view of an edit, in a scroller placed at the frame.
Gtk::ScrolledWindow* MakeScrolledTextView(const SKControlPlacement& placement, const SKControlFrame& frame,
                                          SKTextView*& view) {
  Gtk::ScrolledWindow* scroller = placement.themed ? Gtk::manage(new SKScrollView()) : Gtk::manage(new Gtk::ScrolledWindow());
  // No horizontal scrolling, so long lines have to wrap; the word wrap set below relies on this.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_shadow_type(placement.themed ? Gtk::SHADOW_NONE : Gtk::SHADOW_IN);
  // Its colours come from the theme alone.
  view = Gtk::manage(new NoColorChangeTextView());
  view->set_wrap_mode(Gtk::WRAP_WORD);
  view->set_justification(Gtk::JUSTIFY_LEFT);
  // Tab and Shift-Tab move the focus on instead of typing a tab.
  view->set_accepts_tab(false);
  if (placement.themed) view->get_style_context()->add_class(kHUDControlClass);
  // At least 1 high, since a rectangle without height would otherwise ask for 0 or a negative
  // size.
  view->set_size_request(1, static_cast<int>(std::max<int64_t>(1, frame.height)));
  scroller->add(*view);
  view->show();
  return scroller;
}

// The widget of a code-built edit, placed at its frame: a scrolled text view for a multi-line style (framed
// when asked and themed), else a one-line field. Answers the widget that takes the text.
Gtk::Widget* MakeEditWidget(const SKControlPlacement& placement, const SKControlFrame& frame, uint32_t style,
                            bool frameThemedTextView, SKNativeObject& scrollView, SKOrphanedControl& orphan) {
  // Multi-line is tested first, so ES_PASSWORD has no effect together with it.
  if (style & ES_MULTILINE) {
    SKTextView* view = nullptr;
    Gtk::ScrolledWindow* scroller = MakeScrolledTextView(placement, frame, view);
    // Set for the multi-line form only; for a one-line field the caller's object stays as it was.
    scrollView = SKNativeObject(scroller);
    SKPlaceControl(placement, *scroller, frame, orphan);
    if (frameThemedTextView && placement.themed)
      if (SKTextViewFrame* themedFrame = SKTextViewFrame::EmbedTextViewInFrame(*view)) themedFrame->SetInset(2, 2);
    view->set_editable(!(style & ES_READONLY));
    return view;
  }
  SKTextField* field = (style & ES_PASSWORD) ? Gtk::manage(new SKSecureTextField()) : Gtk::manage(new SKTextField());
  if (placement.themed) field->get_style_context()->add_class(kHUDControlClass);
  field->set_editable(!(style & ES_READONLY));
  SKPlaceControl(placement, *field, frame, orphan);
  return field;
}

}  // namespace

// ---- SKEditChangeTracker

SKEditChangeTracker::SKEditChangeTracker(Gtk::Widget& widget, CFocusEdit* focusEdit, CFocusNotify* notify)
    : m_widget(&widget), m_focusEdit(focusEdit), m_notify(notify) {
  // Without a focus edit there is no helper, and the completion services below are handed null.
  AutocompleteHelper* helper = focusEdit ? focusEdit->GetAutocompleteHelper() : nullptr;
  const SKEditServices& services = GetEditServices();
  if (auto* entry = dynamic_cast<Gtk::Entry*>(&widget)) {
    // After the entry's own handler, so that the insertion is whole; the caret the
    // replacement leaves becomes where the insertion leaves it.
    m_connections.push_back(entry->signal_insert_text().connect(
        [this, entry](const Glib::ustring&, int* position) {
          if (Handle() && position) *position = entry->get_position();
        },
        true));
    m_connections.push_back(entry->signal_delete_text().connect([this](int, int) { Handle(); }, true));
    if (services.attachFieldCompletion) m_completion = services.attachFieldCompletion(*entry, helper);
  } else if (auto* view = dynamic_cast<Gtk::TextView*>(&widget)) {
    // Every typing, deleting and pasting is a user action; its end comes after the
    // buffer has settled.
    m_connections.push_back(view->get_buffer()->signal_end_user_action().connect([this] { Handle(); }));
    if (services.attachViewCompletion) m_completion = services.attachViewCompletion(*view, helper);
  }
}

SKEditChangeTracker::~SKEditChangeTracker() { stopTracking(); }

// Can be called more than once: the delegate calls it and the destructor does again. With m_widget
// null, a Handle already under way compares no more text and answers false.
void SKEditChangeTracker::stopTracking() {
  for (sigc::connection& c : m_connections) c.disconnect();
  m_connections.clear();
  m_completion.reset();
  m_widget = nullptr;
  m_focusEdit = nullptr;
  m_notify = nullptr;
}

bool SKEditChangeTracker::Handle() {
  // Five cases are left alone: tracking has stopped, the replacement's own edit comes back in, the
  // program is changing the text, an undo is running, or (next line) the field is setting its
  // text.
  if (!m_widget || m_inChange || m_blocked > 0 || UndoChangeDetector::isUndergoingUndo()) return false;
  if (auto* field = dynamic_cast<SKTextField*>(m_widget); field && field->IsSettingText()) return false;
  m_inChange = true;
  // Taken after the user's edit has gone in, so the comparison shows just what the replacement
  // did. The entry's insert handler corrects the caret when the answer is true.
  std::string before = SKEditText(m_widget).Text();
  TextChangedHandler::handleTextChanged(*m_widget, m_focusEdit, false);
  bool changed = m_widget && SKEditText(m_widget).Text() != before;
  // m_inChange is still set here, so an edit made by the listener does not start another round.
  if (m_notify) m_notify->OnFocusEditChange(m_focusEdit);
  m_inChange = false;
  return changed;
}

// ---- EditDelegate

std::unique_ptr<EditDelegate> EditDelegate::addDelegateFor(Gtk::Widget& widget, CWnd* wnd, bool doChangeTracking) {
  return std::make_unique<EditDelegate>(wnd, widget, doChangeTracking);
}

EditDelegate::EditDelegate(CWnd* wnd, Gtk::Widget& widget, bool doChangeTracking)
    : SKActionTarget(wnd), m_widget(&widget), m_widgetHandle(&widget) {
  // Lets ForWidget find this delegate from the bare widget. The pointer owns nothing, so the
  // destructor has to take it out again.
  g_object_set_data(G_OBJECT(widget.gobj()), kEditDelegateKey, this);
  // For a window that is no CFocusEdit the cast gives null, and the tracker works without a
  // helper.
  if (doChangeTracking)
    m_textChangedHandler = std::make_unique<SKEditChangeTracker>(widget, dynamic_cast<CFocusEdit*>(wnd), nullptr);
  if (auto* entry = dynamic_cast<Gtk::Entry*>(&widget)) {
    Track(entry->signal_changed().connect([this] { TextDidChange(); }));
  } else if (auto* view = dynamic_cast<Gtk::TextView*>(&widget)) {
    Track(view->get_buffer()->signal_changed().connect([this] { TextDidChange(); }));
  }
}

// The tracker stops first, then the key is cleared, and only if it still names this delegate; a
// later one on the same widget keeps its entry.
EditDelegate::~EditDelegate() {
  if (m_textChangedHandler) m_textChangedHandler->stopTracking();
  if (Gtk::Widget* widget = m_widgetHandle.AsWidget())
    if (g_object_get_data(G_OBJECT(widget->gobj()), kEditDelegateKey) == this)
      g_object_set_data(G_OBJECT(widget->gobj()), kEditDelegateKey, nullptr);
}

EditDelegate* EditDelegate::ForWidget(Gtk::Widget* widget) {
  return widget ? static_cast<EditDelegate*>(g_object_get_data(G_OBJECT(widget->gobj()), kEditDelegateKey)) : nullptr;
}

void EditDelegate::setSpinBuddy(SKStepper* buddy) { m_spinBuddy = SKNativeObject(buddy); }

// Works on entries alone, as Return in a text view types a line break. Each call adds a
// connection, so call it once per field or one Return sends the action several times.
void EditDelegate::SendActionOnReturn() {
  if (auto* entry = dynamic_cast<Gtk::Entry*>(m_widget)) Track(entry->signal_activate().connect([this] {
    Send(WA_TEXTACTION);
  }));
}

// A count and not a flag, so program changes may nest. Each call needs its EndProgramChange, or
// user edits stay unreported.
void EditDelegate::BeginProgramChange() {
  ++m_programChange;
  if (m_textChangedHandler) m_textChangedHandler->Block();
}

void EditDelegate::EndProgramChange() {
  --m_programChange;
  if (m_textChangedHandler) m_textChangedHandler->Unblock();
}

void EditDelegate::TextDidChange() {
  if (m_programChange > 0) return;
  controlTextDidChange();
}

// The action goes out first and the widget is then fetched again through its handle. Text views
// stop there, since the spin partner follows one-line fields only.
void EditDelegate::controlTextDidChange() {
  if (GetHandler()) Send(WA_TEXTCHANGE);
  auto* entry = dynamic_cast<Gtk::Entry*>(m_widgetHandle.AsWidget());
  if (!entry) return;
  // atoi reads the leading digits: "12abc" gives 12, and an empty field gives 0. A Gtk::SpinButton
  // then moves the number into its own range.
  const int value = std::atoi(entry->get_text().c_str());
  if (auto* spin = dynamic_cast<Gtk::SpinButton*>(m_spinBuddy.AsWidget()))
    spin->set_value(value);
  else if (auto* stepper = dynamic_cast<SKStepper*>(m_spinBuddy.AsWidget()))
    stepper->SetIntValue(value);
}

// ---- number formats

SKNumberFormat GetNumberFormat(Gtk::Widget* widget) {
  if (!widget) return SKNumberFormat::kNone;
  // A widget without the key yields null and so 0, which SetNumberFormat counts on meaning kNone.
  return static_cast<SKNumberFormat>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget->gobj()), kNumberFormatKey)));
}

void SetNumberFormat(CWnd* wnd, const char* kind) {
  SKNumberFormat format = NumberFormatForKind(kind ? kind : "");
  auto* entry = wnd ? dynamic_cast<Gtk::Entry*>(wnd->GetNativeObject().AsWidget()) : nullptr;
  // An unknown kind does not remove a filter; the earlier format stays in force.
  if (format == SKNumberFormat::kNone || !entry) return;
  // Must be read before the key is overwritten, or the handler would never be connected.
  bool hadFilter = GetNumberFormat(entry) != SKNumberFormat::kNone;
  g_object_set_data(G_OBJECT(entry->gobj()), kNumberFormatKey, GINT_TO_POINTER(static_cast<int>(format)));
  // The handler looks up the format at each insertion, so a second call changes the rule without a
  // second handler.
  if (hadFilter) return;
  g_signal_connect(entry->gobj(), "insert-text", G_CALLBACK(+[](GtkEditable* editable, const gchar* text, gint length,
                                                               gint* position, gpointer) {
                     SKNumberFormat current = static_cast<SKNumberFormat>(
                         GPOINTER_TO_INT(g_object_get_data(G_OBJECT(editable), kNumberFormatKey)));
                     // This runs before GTK's own insertion, so the text that would result is put
                     // together here and judged as a whole. Deletions are not checked.
                     std::string proposed = gtk_entry_get_text(GTK_ENTRY(editable));
                     // The position counts characters, but std::string inserts at bytes: in "é1"
                     // position 1 is byte 2.
                     const char* at = g_utf8_offset_to_pointer(proposed.c_str(), position ? *position : 0);
                     proposed.insert(static_cast<size_t>(at - proposed.c_str()), text,
                                     length < 0 ? std::strlen(text) : static_cast<size_t>(length));
                     if (NumberFormatAllows(current, proposed)) return;
                     SKBeep();
                     // Ends the signal before GTK's default handler, so the refused text never
                     // enters the field.
                     g_signal_stop_emission_by_name(editable, "insert-text");
                   }),
                   nullptr);
}

// ---- CEdit

CEdit::CEdit() = default;

CEdit::~CEdit() {
  // The delegate goes while the widget still exists, so it can disconnect and clear its key.
  m_pTarget.reset();
  if (!m_bOwnsNativeObject) return;
  // Destroys the outermost view and with it the edit inside, so that no empty scroller or frame is
  // left in the dialog. A view without a parent is not destroyed here.
  if (Gtk::Widget* outer = GetView().AsWidget())
    if (outer->get_parent()) gtk_widget_destroy(outer->gobj());
}

Gtk::ScrolledWindow* CEdit::ScrollView() const { return dynamic_cast<Gtk::ScrolledWindow*>(m_scrollView.AsWidget()); }

SKNativeObject CEdit::GetView() { return OuterView(m_pNativeObject, m_scrollView); }

int CEdit::CreateEx(uint32_t exStyle, const char*, const char* text, uint32_t style, const RECT& rect, CWnd* parent,
                    uint32_t id, void*) {
  m_nID = id;
  SKControlPlacement placement = SKBeginControlCreation(parent);
  SKControlFrame frame = SKFrameForRect(rect);
  Gtk::Widget* widget = MakeEditWidget(placement, frame, style, false, m_scrollView, m_orphan);
  TakeOwnedWidget(widget, parent, id);
  // Code-built controls carry no tag.
  SKSetTag(*widget, 0);
  // No change tracking here: edits are reported, but no text is replaced or completed.
  auto delegate = EditDelegate::addDelegateFor(*widget, this, false);
  // Return sends an action for a one-line field, and only when the extended style asks for it.
  if (!(style & ES_MULTILINE) && (exStyle & kEditExStyleReturnAction)) delegate->SendActionOnReturn();
  delegate->SetHandler(m_pHandler);
  m_pTarget = std::move(delegate);
  // Comes after the delegate is stored, because SetWindowText silences m_pTarget. Called earlier,
  // the initial text would be reported as an edit.
  SetWindowText(text);
  SKFinishControlCreation(*this, style);
  return 1;
}

void CEdit::SetWindowText(const char* text) {
  SK_GUARD("CEdit::SetWindowText", [&] {
    // Lives until the guarded block ends, so the signals raised by the new text fall inside the
    // bracket.
    ProgramChange change(m_pTarget.get());
    SetTextOf(m_pNativeObject, text, *this);
  });
}

void CEdit::GetWindowText(std::string& text) {
  // Emptied first, so a failure inside the guard leaves an empty text and not the caller's old
  // one.
  text.clear();
  SK_GUARD("CEdit::GetWindowText", [&] {
    if (!GetTextOf(m_pNativeObject, text)) CWnd::GetWindowText(text);
  });
}

void CEdit::GetWindowText(char* buffer, int size) {
  if (!buffer || size <= 0) return;
  std::string text;
  GetWindowText(text);
  CopyTextToBuffer(text, buffer, static_cast<size_t>(size));
}

int CEdit::GetWindowTextLength() {
  std::string text;
  GetWindowText(text);
  // Counts UTF-8 bytes, unlike the selection methods: "é" is 2 here but one unit in GetSel.
  return static_cast<int>(text.size());
}

void CEdit::GetSel(int32_t& start, int32_t& end) {
  SK_GUARD("CEdit::GetSel", [&] { GetSelOf(m_pNativeObject, start, end); });
}

void CEdit::SetSel(int32_t start, int32_t end, bool) {
  SK_GUARD("CEdit::SetSel", [&] { SetSelOf(m_pNativeObject, start, end, true); });
}

void CEdit::ReplaceSel(const char* text, bool) {
  SK_GUARD("CEdit::ReplaceSel", [&] { ReplaceSelOf(m_pNativeObject, text); });
}

// ---- CRichEditCtrl

void CRichEditCtrl::SetWindowText(const char* text) {
  SK_GUARD("CRichEditCtrl::SetWindowText", [&] {
    // The same bracket as in CEdit: text set by the program is not reported as an edit.
    ProgramChange change(m_pTarget.get());
    SetTextOf(m_pNativeObject, text, *this);
  });
}

void CRichEditCtrl::GetWindowText(std::string& text) {
  text.clear();
  SK_GUARD("CRichEditCtrl::GetWindowText", [&] {
    if (!GetTextOf(m_pNativeObject, text)) CWnd::GetWindowText(text);
  });
}

void CRichEditCtrl::ReplaceSel(const char* text, bool) {
  SK_GUARD("CRichEditCtrl::ReplaceSel", [&] { ReplaceSelOf(m_pNativeObject, text); });
}

void CRichEditCtrl::GetSel(int32_t& start, int32_t& end) {
  SK_GUARD("CRichEditCtrl::GetSel", [&] { GetSelOf(m_pNativeObject, start, end); });
}

void CRichEditCtrl::SetSel(int32_t start, int32_t end) {
  // False keeps one-line fields out: this class selects in text views only, whereas CEdit also
  // selects in a focused field.
  SK_GUARD("CRichEditCtrl::SetSel", [&] { SetSelOf(m_pNativeObject, start, end, false); });
}

// Gives an empty text for a widget that is no text view, for an empty or reversed range, and after
// a failure.
void CRichEditCtrl::GetTextRange(int32_t start, int32_t end, std::string& text) {
  text.clear();
  SK_GUARD("CRichEditCtrl::GetTextRange", [&] {
    auto* view = dynamic_cast<Gtk::TextView*>(WidgetOf(m_pNativeObject));
    if (!view) return;
    std::string all = view->get_buffer()->get_text(true);
    SKEditRange range = RangeForGetTextRange(UTF16Length(all), start, end);
    if (range.end <= range.start) return;
    // UTF-16 offsets become byte offsets before the cut. For "é1" and the range 1 to 2 these are
    // bytes 2 and 3, which gives "1".
    size_t from = UTF16ToByteOffset(all, range.start), to = UTF16ToByteOffset(all, range.end);
    text = all.substr(from, to - from);
  });
}

// ---- CFocusEdit

CFocusEdit::CFocusEdit() = default;

CFocusEdit::~CFocusEdit() {
  // The same order as in CEdit: first the delegate, then the outermost view, and the view only if
  // this object owns it.
  m_pTarget.reset();
  if (!m_bOwnsNativeObject) return;
  if (Gtk::Widget* outer = GetView().AsWidget())
    if (outer->get_parent()) gtk_widget_destroy(outer->gobj());
}

Gtk::ScrolledWindow* CFocusEdit::ScrollView() const {
  return dynamic_cast<Gtk::ScrolledWindow*>(m_scrollView.AsWidget());
}

SKNativeObject CFocusEdit::GetView() { return OuterView(m_pNativeObject, m_scrollView); }

int CFocusEdit::Create(uint32_t, uint32_t style, const RECT& rect, CWnd* parent, uint32_t id) {
  m_nID = id;
  SKControlPlacement placement = SKBeginControlCreation(parent);
  SKControlFrame frame = SKFrameForRect(rect);
  // True asks for the themed frame around a multi-line view; GetView then answers that frame.
  Gtk::Widget* widget = MakeEditWidget(placement, frame, style, true, m_scrollView, m_orphan);
  TakeOwnedWidget(widget, parent, id);
  SKSetTag(*widget, 0);
  // A password has no change tracking: no code replacement, no completion.
  auto delegate = EditDelegate::addDelegateFor(*widget, this, !(style & ES_PASSWORD));
  // The handler is passed on at creation, and no initial text is set, so nothing has to be
  // silenced here.
  delegate->SetHandler(m_pHandler);
  m_pTarget = std::move(delegate);
  SKFinishControlCreation(*this, style);
  return 1;
}

void CFocusEdit::EnableAutocomplete(void*, AutocompleteHelper* helper, const char* fieldName) {
  // The tracker asks for the helper once, when Create builds it, so call this first if completion
  // is to use it. The pointer is kept, not the object, and has to stay valid.
  m_pAutocompleteHelper = helper;
  m_fieldName = fieldName ? fieldName : "";
}

void CFocusEdit::UnderlineWords(const std::vector<std::string>& words) {
  int32_t start = 0, end = 0;
  GetSel(start, end);
  // Pair each call with ClearUnderlines. A second call in between would save the state that is
  // already switched off, and the user's setting would be lost.
  m_spellCheckingSaved = m_spellChecking;
  m_spellChecking = false;
  Gtk::Widget* widget = WidgetOf(m_pNativeObject);
  if (auto* view = dynamic_cast<Gtk::TextView*>(widget)) {
    Glib::RefPtr<Gtk::TextBuffer> buffer = view->get_buffer();
    Glib::RefPtr<Gtk::TextTag> tag = buffer->get_tag_table()->lookup(kUnderlineTag);
    // The tag belongs to the buffer and is made once; a buffer's tag table does not take a second
    // tag of the same name.
    if (!tag) {
      tag = buffer->create_tag(kUnderlineTag);
      tag->property_underline() = Pango::UNDERLINE_SINGLE;
    }
    Glib::ustring text = buffer->get_text(true);
    Glib::ustring lower = text.lowercase();
    // Case folding that changes the length would misplace the marks; fall back to the text.
    if (lower.size() != text.size()) lower = text;
    for (const std::string& word : words) {
      Glib::ustring needle = Glib::ustring(word).lowercase();
      if (needle.empty()) continue;
      // Offsets are characters in both the string and the buffer. The search goes on behind each
      // match, so "aa" is marked at 0 and 2 in "aaaa". Matches inside longer words count too:
      // "cat" is marked in "concatenate".
      for (size_t at = lower.find(needle); at != Glib::ustring::npos; at = lower.find(needle, at + needle.size()))
        buffer->apply_tag(tag, buffer->get_iter_at_offset(static_cast<int>(at)),
                          buffer->get_iter_at_offset(static_cast<int>(at + needle.size())));
    }
    // Typing stays off until ClearUnderlines. A one-line field gets this lock but no marks.
    view->set_editable(false);
  } else if (auto* entry = dynamic_cast<Gtk::Entry*>(widget)) {
    entry->set_editable(false);
  }
  // Puts back the selection read at the start.
  SetSel(start, end);
}

void CFocusEdit::ClearUnderlines() {
  Gtk::Widget* widget = WidgetOf(m_pNativeObject);
  if (auto* view = dynamic_cast<Gtk::TextView*>(widget)) {
    view->set_editable(true);
    int32_t start = 0, end = 0;
    GetSel(start, end);
    Glib::RefPtr<Gtk::TextBuffer> buffer = view->get_buffer();
    // Only the marks go; the tag stays in the table for the next UnderlineWords.
    if (Glib::RefPtr<Gtk::TextTag> tag = buffer->get_tag_table()->lookup(kUnderlineTag))
      buffer->remove_tag(tag, buffer->begin(), buffer->end());
    SetSel(start, end);
  } else if (auto* entry = dynamic_cast<Gtk::Entry*>(widget)) {
    entry->set_editable(true);
  }
  // Brings back the setting that UnderlineWords put aside.
  m_spellChecking = m_spellCheckingSaved;
}

void CFocusEdit::SetFontScale(float scale) {
  // Kept even when there is no widget to style yet.
  m_fontScale = scale;
  Gtk::Widget* widget = WidgetOf(m_pNativeObject);
  if (!widget) return;
  // Absolute units, as every text widget of the program sizes its font; the
  // number in the C locale whatever the user's.
  char size[G_ASCII_DTOSTR_BUF_SIZE];
  // The base size is 12, so a scale of 1.5 gives "18.00". A decimal comma from the user's locale
  // would break the CSS.
  g_ascii_formatd(size, sizeof size, "%.2f", 12.0 * scale);
  std::string css = std::string("* { font-size: ") + size + "px; }";
  // The provider is added to the widget once; later calls load new rules into it, so providers do
  // not pile up.
  if (!m_fontCss) {
    m_fontCss = Gtk::CssProvider::create();
    widget->get_style_context()->add_provider(m_fontCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
  }
  m_fontCss->load_from_data(css);
}
