/*
 * Gives entries and text views plain-text paste, undo and redo, and draws the frame of the
 * program's own fields. SKInstallPlainPaste changes the toolkit's classes so that plain entries
 * and text views get an undo manager when they are realized, while SKTextField and SKTextView
 * carry theirs and connect it in Bind. Either way the widget's insertion and deletion signals feed
 * Record, and Undo or Redo passes the edits taken from the stack to the manager's apply function,
 * which edits the widget. Record ignores the signals of those edits. Offsets in an edit count
 * characters, not bytes, so they fit the toolkit's positions.
 */
#include "Source_GTK/Framework/SKTextWidgets.h"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <gtkmm/entrycompletion.h>
#include <gtkmm/liststore.h>
#include <gtkmm/window.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Foundation/StringUtils.h"
#include "Settings/PreferencesAutocomplete.h"
#include "Settings/PreferencesNative.h"
#include "Source_GTK/Framework/SKControlCreation.h"
#include "Source_GTK/Framework/SKGradientTheme.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

// The static inside the function is made at the first call, so the beeper can be set or asked for
// at any point of start-up. An empty function means the display's own bell.
std::function<void()>& Beeper() {
  static std::function<void()> beeper;
  return beeper;
}

// One flag for the whole program, not one per widget: Run raises it around the edits it applies,
// and ShouldChangeTextInRange reads it.
bool g_undergoingUndo = false;

// The clipboard's text, never its markup; nullopt when it holds no text. The
// UTF-8 target is read as it stands first: GTK's own text conversion turns CRLF
// into LF, and a field makes each line-break character a blank of its own.
std::optional<std::string> ClipboardText(GtkWidget* widget) {
  GtkClipboard* clipboard = gtk_widget_get_clipboard(widget, GDK_SELECTION_CLIPBOARD);
  for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8"}) {
    // This wait runs the main loop until the owner of the clipboard answers, so other handlers can
    // run before it returns.
    GtkSelectionData* data = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern_static_string(target));
    if (!data) continue;
    const guchar* bytes = gtk_selection_data_get_data(data);
    gint length = gtk_selection_data_get_length(data);
    std::optional<std::string> raw;
    // Because the length is passed, a nul byte inside the data fails the check too. Accepted text
    // can therefore go on as a C string later without being cut short.
    if (bytes && length >= 0 && g_utf8_validate(reinterpret_cast<const char*>(bytes), length, nullptr))
      raw = std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    // `bytes` points into `data`, so the text has to be copied before this.
    gtk_selection_data_free(data);
    if (raw) return raw;
  }
  // Reached when neither target gave valid UTF-8; the toolkit then converts whatever other text
  // form the clipboard offers.
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  if (!text) return std::nullopt;
  std::string out(text);
  g_free(text);
  return out;
}

// The toolkit's own pastes, kept for the cases the plain paste leaves to them.
void (*gEntryPaste)(GtkEntry*) = nullptr;
// Besides being the fallback, a kept paste handler tells SKInstallPlainPaste that the classes are
// already changed.
void (*gTextViewPaste)(GtkTextView*) = nullptr;

// Every entry's paste: the clipboard's text as one line.
void PlainEntryPaste(GtkEntry* entry) {
  GtkEditable* editable = GTK_EDITABLE(entry);
  std::optional<std::string> text =
      gtk_editable_get_editable(editable) ? ClipboardText(GTK_WIDGET(entry)) : std::nullopt;
  // A read-only entry and a clipboard without text both end here and get the toolkit's own
  // handling.
  if (!text) {
    if (gEntryPaste) gEntryPaste(entry);
    return;
  }
  const std::string line = OneLinePasteText(*text);
  // The selection goes first, since the cursor position read next is valid only for the text that
  // remains. The insertion then moves `position` past the new text, which is where the cursor is
  // put.
  gtk_editable_delete_selection(editable);
  gint position = gtk_editable_get_position(editable);
  gtk_editable_insert_text(editable, line.c_str(), -1, &position);
  gtk_editable_set_position(editable, position);
}

// Every text view's paste: the clipboard's text, never its tags or markup.
void PlainTextViewPaste(GtkTextView* view) {
  const gboolean editable = gtk_text_view_get_editable(view);
  std::optional<std::string> text = editable ? ClipboardText(GTK_WIDGET(view)) : std::nullopt;
  if (!text) {
    if (gTextViewPaste) gTextViewPaste(view);
    return;
  }
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
  // The user action brackets the deletion and the insertion, so listeners to the buffer can take
  // the replacement as one change.
  gtk_text_buffer_begin_user_action(buffer);
  // The interactive calls respect ranges that tags make read-only; `editable` is the answer for
  // text without such a tag.
  gtk_text_buffer_delete_selection(buffer, TRUE, editable);
  gtk_text_buffer_insert_interactive_at_cursor(buffer, text->c_str(), -1, editable);
  gtk_text_buffer_end_user_action(buffer);
  gtk_text_view_scroll_mark_onscreen(view, gtk_text_buffer_get_insert(buffer));
}

// Tells whether the key is Ctrl+Z (redo = false) or Shift+Ctrl+Z (redo = true); for other keys
// `redo` keeps its value. The mask drops Caps Lock and Num Lock from the state, and lowering the
// key value lets the "Z" that Shift or Caps Lock produces match as well.
bool IsUndoKey(GdkEventKey* event, bool& redo) {
  guint state = event->state & gtk_accelerator_get_default_mod_mask();
  guint key = gdk_keyval_to_lower(event->keyval);
  if (key != GDK_KEY_z) return false;
  if (state == GDK_CONTROL_MASK) {
    redo = false;
    return true;
  }
  if (state == (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) {
    redo = true;
    return true;
  }
  return false;
}

// A widget's Ctrl+Z and Shift+Ctrl+Z go to its undo manager.
sigc::connection ConnectUndoKeys(Gtk::Widget& widget, SKTextBehaviour& behaviour) {
  // Connected before the default handler (the final false), so the widget's own key bindings do
  // not see these keys. The key counts as handled even when there is nothing to undo; the manager
  // beeps then.
  return widget.signal_key_press_event().connect(
      [&behaviour](GdkEventKey* event) {
        bool redo = false;
        if (!IsUndoKey(event, redo)) return false;
        if (redo)
          behaviour.UndoManager().Redo();
        else
          behaviour.UndoManager().Undo();
        return true;
      },
      false);
}

// ---- The undo history of the toolkit's own entries and text views (.ui files)

constexpr const char* kUndoKey = "sk-undo";
// Marks the program's own widgets, which carry their manager themselves.
constexpr const char* kOwnUndoKey = "sk-undo-own";
// The realize handlers found in the classes. The replacements have to call them first, since they
// do the real work of realizing the widget.
void (*gEntryRealize)(GtkWidget*) = nullptr;
void (*gTextViewRealize)(GtkWidget*) = nullptr;

// `data` is the manager that AttachUndo stored on the same widget, so it lives as long as the
// widget that sends the event.
gboolean PlainUndoKeys(GtkWidget*, GdkEventKey* event, gpointer data) {
  bool redo = false;
  if (!IsUndoKey(event, redo)) return FALSE;
  auto* manager = static_cast<SKUndoManager*>(data);
  if (redo)
    manager->Redo();
  else
    manager->Undo();
  return TRUE;
}

// Leaving the widget ends the run of typing. FALSE lets the toolkit's own focus handling go on.
gboolean PlainBreakTyping(GtkWidget*, GdkEventFocus*, gpointer data) {
  static_cast<SKUndoManager*>(data)->BreakTyping();
  return FALSE;
}

// A manager of the widget's own, kept as the widget's data; nothing for the
// program's own widgets (they carry one already) or for a second realize.
SKUndoManager* AttachUndo(GtkWidget* widget) {
  if (g_object_get_data(G_OBJECT(widget), kUndoKey) || g_object_get_data(G_OBJECT(widget), kOwnUndoKey))
    return nullptr;
  auto* manager = new SKUndoManager();
  // From here the widget owns the manager and deletes it when it is itself finalized; callers of
  // AttachUndo must not delete the pointer they get.
  g_object_set_data_full(G_OBJECT(widget), kUndoKey, manager,
                         [](gpointer p) { delete static_cast<SKUndoManager*>(p); });
  g_signal_connect(widget, "key-press-event", G_CALLBACK(PlainUndoKeys), manager);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(PlainBreakTyping), manager);
  return manager;
}

// Takes the place of the entry class's realize. Recording begins here, so text put into the entry
// before it is first realized is no step that can be undone.
void PlainEntryRealize(GtkWidget* widget) {
  if (gEntryRealize) gEntryRealize(widget);
  // A spin button's text follows its value.
  if (GTK_IS_SPIN_BUTTON(widget)) return;
  SKUndoManager* manager = AttachUndo(widget);
  if (!manager) return;
  // After the insertion, so that an insertion a filter refused is not recorded.
  g_signal_connect_after(widget, "insert-text",
                         G_CALLBACK(+[](GtkEditable* editable, const gchar* text, gint length, gint* position,
                                        gpointer data) {
                           // Hidden text, such as a password, is not recorded.
                           if (!gtk_entry_get_visibility(GTK_ENTRY(editable)) || !position) return;
                           const std::string inserted(text, length < 0 ? strlen(text) : static_cast<size_t>(length));
                           // By now `position` stands behind the new text, so the start is found
                           // by stepping back its characters: two characters inserted at 3 leave
                           // the position at 5, and 5 - 2 = 3. Counting bytes would go wrong at
                           // the first accented letter.
                           const glong chars = g_utf8_strlen(inserted.c_str(), -1);
                           static_cast<SKUndoManager*>(data)->Record(
                               {true, static_cast<size_t>(*position - chars), inserted});
                         }),
                         manager);
  // Runs before the deletion, while the characters can still be read. A negative `end` stands for
  // the end of the text, which gtk_editable_get_chars understands too.
  g_signal_connect(widget, "delete-text", G_CALLBACK(+[](GtkEditable* editable, gint start, gint end, gpointer data) {
                     if (!gtk_entry_get_visibility(GTK_ENTRY(editable))) return;
                     gchar* chars = gtk_editable_get_chars(editable, start, end);
                     static_cast<SKUndoManager*>(data)->Record({false, static_cast<size_t>(start), chars});
                     g_free(chars);
                   }),
                   manager);
  GtkEditable* editable = GTK_EDITABLE(widget);
  // An insertion moves `position` behind the text and a deletion leaves it at the start, so one
  // call at the end puts the cursor right in both cases. The edit's own signals come back to
  // Record, which drops them while Run is busy.
  manager->apply = [editable](const SKTextEdit& edit) {
    gint position = static_cast<gint>(edit.offset);
    if (edit.insert) {
      gtk_editable_insert_text(editable, edit.text.c_str(), -1, &position);
    } else {
      gtk_editable_delete_text(editable, position, position + static_cast<gint>(g_utf8_strlen(edit.text.c_str(), -1)));
    }
    gtk_editable_set_position(editable, position);
  };
}

void PlainTextViewRealize(GtkWidget* widget) {
  if (gTextViewRealize) gTextViewRealize(widget);
  SKUndoManager* manager = AttachUndo(widget);
  if (!manager) return;
  // The buffer is the view's at realize; a view given another buffer later keeps
  // recording the first one's edits only.
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(widget));
  // Runs before the buffer inserts, so `at` still marks the place where the text will go;
  // afterwards it would stand behind it. The buffer can outlive the view, and connecting with the
  // view as object drops the handler when the view goes.
  g_signal_connect_object(buffer, "insert-text",
                          G_CALLBACK(+[](GtkTextBuffer*, GtkTextIter* at, const gchar* text, gint length,
                                         gpointer view) {
                            auto* m = static_cast<SKUndoManager*>(g_object_get_data(G_OBJECT(view), kUndoKey));
                            if (!m) return;
                            m->Record({true, static_cast<size_t>(gtk_text_iter_get_offset(at)),
                                       std::string(text, length < 0 ? strlen(text) : static_cast<size_t>(length))});
                          }),
                          widget, GConnectFlags(0));
  // Also before the change: the text between the two iterators is still in the buffer and can be
  // copied for undo.
  g_signal_connect_object(buffer, "delete-range",
                          G_CALLBACK(+[](GtkTextBuffer*, GtkTextIter* start, GtkTextIter* end, gpointer view) {
                            auto* m = static_cast<SKUndoManager*>(g_object_get_data(G_OBJECT(view), kUndoKey));
                            if (!m) return;
                            gchar* text = gtk_text_iter_get_text(start, end);
                            m->Record({false, static_cast<size_t>(gtk_text_iter_get_offset(start)), text});
                            g_free(text);
                          }),
                          widget, GConnectFlags(0));
  GtkTextView* view = GTK_TEXT_VIEW(widget);
  manager->apply = [view](const SKTextEdit& edit) {
    GtkTextBuffer* b = gtk_text_view_get_buffer(view);
    GtkTextIter start, end;
    // Both the insertion and the deletion below leave `start` valid again, behind the inserted
    // text or at the gap, so the cursor can be placed with it at the end.
    gtk_text_buffer_get_iter_at_offset(b, &start, static_cast<gint>(edit.offset));
    if (edit.insert) {
      gtk_text_buffer_insert(b, &start, edit.text.c_str(), -1);
    } else {
      gtk_text_buffer_get_iter_at_offset(b, &end,
                                         static_cast<gint>(edit.offset + g_utf8_strlen(edit.text.c_str(), -1)));
      gtk_text_buffer_delete(b, &start, &end);
    }
    gtk_text_buffer_place_cursor(b, &start);
  };
}

// The toolkit's own context menus, which the hook below starts with Undo and Redo.
void (*gEntryPopup)(GtkEntry*, GtkWidget*) = nullptr;
void (*gTextViewPopup)(GtkTextView*, GtkWidget*) = nullptr;

// Puts Undo and Redo at the top of a context menu. A widget without a manager gets no items, and
// neither does a popup that is not a menu, since the toolkit can pass another kind of container
// here.
void AddUndoItems(GtkWidget* widget, GtkWidget* popup) {
  SKUndoManager* manager = SKUndoManagerOf(widget);
  if (!manager || !GTK_IS_MENU_SHELL(popup)) return;
  GtkMenuShell* shell = GTK_MENU_SHELL(popup);
  GtkWidget* separator = gtk_separator_menu_item_new();
  gtk_widget_show(separator);
  gtk_menu_shell_prepend(shell, separator);
  // Listed backwards because each item is prepended: separator, then Redo, then Undo gives a menu
  // that reads Undo, Redo, separator, then the toolkit's items.
  const struct {
    const char* title;
    bool redo;
    bool enabled;
  } items[] = {{"_Redo", true, manager->CanRedo()}, {"_Undo", false, manager->CanUndo()}};
  for (const auto& entry : items) {
    GtkWidget* item = gtk_menu_item_new_with_mnemonic(entry.title);
    // The state is taken once, while the menu is being filled; it does not follow the manager
    // while the menu is open.
    gtk_widget_set_sensitive(item, entry.enabled);
    // The manager is looked up again: the widget may have been given another meanwhile.
    g_signal_connect_object(item, "activate",
                            entry.redo ? G_CALLBACK(+[](GtkMenuItem*, gpointer w) {
                              if (SKUndoManager* m = SKUndoManagerOf(GTK_WIDGET(w))) m->Redo();
                            })
                                       : G_CALLBACK(+[](GtkMenuItem*, gpointer w) {
                                           if (SKUndoManager* m = SKUndoManagerOf(GTK_WIDGET(w))) m->Undo();
                                         }),
                            widget, GConnectFlags(0));
    gtk_widget_show(item);
    gtk_menu_shell_prepend(shell, item);
  }
}

// The kept handler, if the class had one, fills the menu first; items prepended afterwards stand
// above what it added.
void PlainEntryPopup(GtkEntry* entry, GtkWidget* popup) {
  if (gEntryPopup) gEntryPopup(entry, popup);
  AddUndoItems(GTK_WIDGET(entry), popup);
}

void PlainTextViewPopup(GtkTextView* view, GtkWidget* popup) {
  if (gTextViewPopup) gTextViewPopup(view, popup);
  AddUndoItems(GTK_WIDGET(view), popup);
}

}  // namespace

// Finds the manager by either route: through the C++ wrapper when that is an SKTextBehaviour,
// otherwise from the data AttachUndo stored. Null for other kinds of widget, for a spin button and
// for a plain entry or text view that was not realized yet.
SKUndoManager* SKUndoManagerOf(GtkWidget* widget) {
  if (!widget || !(GTK_IS_ENTRY(widget) || GTK_IS_TEXT_VIEW(widget))) return nullptr;
  if (Glib::ObjectBase* wrapper = Glib::ObjectBase::_get_current_wrapper(G_OBJECT(widget)))
    if (auto* behaviour = dynamic_cast<SKTextBehaviour*>(wrapper)) return &behaviour->UndoManager();
  return static_cast<SKUndoManager*>(g_object_get_data(G_OBJECT(widget), kUndoKey));
}

// A beeper that was set replaces the display's bell altogether. With neither a beeper nor a
// display the call does nothing.
void SKBeep() {
  if (Beeper()) {
    Beeper()();
    return;
  }
  if (GdkDisplay* display = gdk_display_get_default()) gdk_display_beep(display);
}

// An empty function brings the display's bell back.
void SKSetBeeper(std::function<void()> beeper) { Beeper() = std::move(beeper); }

// Changes the class structures of GtkEntry and GtkTextView in place. It has to run before classes
// derived from them are initialised, because a derived class copies the handlers at that moment.
void SKInstallPlainPaste() {
  // A second pass would store the replacements as the toolkit's handlers, and each would then call
  // itself without end.
  if (gEntryPaste || gTextViewPaste) return;
  // The classes' default handlers; subclasses made later copy them.
  auto* entryClass = static_cast<GtkEntryClass*>(g_type_class_ref(GTK_TYPE_ENTRY));
  gEntryPaste = entryClass->paste_clipboard;
  entryClass->paste_clipboard = PlainEntryPaste;
  auto* viewClass = static_cast<GtkTextViewClass*>(g_type_class_ref(GTK_TYPE_TEXT_VIEW));
  gTextViewPaste = viewClass->paste_clipboard;
  viewClass->paste_clipboard = PlainTextViewPaste;
  // And an undo history for each one the program did not make itself.
  gEntryRealize = GTK_WIDGET_CLASS(entryClass)->realize;
  GTK_WIDGET_CLASS(entryClass)->realize = PlainEntryRealize;
  gTextViewRealize = GTK_WIDGET_CLASS(viewClass)->realize;
  GTK_WIDGET_CLASS(viewClass)->realize = PlainTextViewRealize;
  // Their context menus start with Undo and Redo.
  gEntryPopup = entryClass->populate_popup;
  entryClass->populate_popup = PlainEntryPopup;
  gTextViewPopup = viewClass->populate_popup;
  viewClass->populate_popup = PlainTextViewPopup;
}

bool UndoChangeDetector::isUndergoingUndo() { return g_undergoingUndo; }
void UndoChangeDetector::SetUndergoingUndo(bool undergoing) { g_undergoingUndo = undergoing; }

// Adds the outline to the path without painting it. The radius is held to half the shorter side: a
// 40 by 10 rectangle with radius 8 gets min(8, 20, 5) = 5, which makes its ends half circles.
// Negative sizes give radius 0.
void SKRoundedRectPath(const Cairo::RefPtr<Cairo::Context>& cr, const SKRoundedRect& shape) {
  const SKRectF& r = shape.rect;
  double radius = std::min({shape.radius, r.width / 2, r.height / 2});
  if (radius < 0) radius = 0;
  // Without a new sub-path, cairo would draw a line from the current point to the first arc. The
  // lines between the four arcs come from cairo joining each arc to the end of the one before.
  cr->begin_new_sub_path();
  cr->arc(r.x + r.width - radius, r.y + radius, radius, -M_PI / 2, 0);
  cr->arc(r.x + r.width - radius, r.y + r.height - radius, radius, 0, M_PI / 2);
  cr->arc(r.x + radius, r.y + r.height - radius, radius, M_PI / 2, M_PI);
  cr->arc(r.x + radius, r.y + radius, radius, M_PI, 3 * M_PI / 2);
  cr->close_path();
}

SKUndoManager::SKUndoManager()
    : m_undoAction(Gio::SimpleAction::create("undo")), m_redoAction(Gio::SimpleAction::create("redo")) {
  m_undoAction->signal_activate().connect([this](const Glib::VariantBase&) { Undo(); });
  m_redoAction->signal_activate().connect([this](const Glib::VariantBase&) { Redo(); });
  UpdateActions();
}

SKUndoManager::~SKUndoManager() = default;

// Undoing an insertion deletes text, and the widget reports that like any other deletion. Were it
// recorded here, each undo would add a new step instead of going back; `m_applying` stops that,
// and `m_suspended` does the same for replacements the program wants unrecorded.
void SKUndoManager::Record(const SKTextEdit& edit) {
  if (m_suspended > 0 || m_applying) return;
  m_stack.Record(edit);
  UpdateActions();
}

// Applies the edits in the order given. Both flags must be up before the first edit and down after
// the last, and the actions are refreshed at the end because taking the edits has changed what can
// be undone and redone.
void SKUndoManager::Run(std::vector<SKTextEdit> edits) {
  m_applying = true;
  UndoChangeDetector::SetUndergoingUndo(true);
  // `apply` is set by whoever binds the manager to a widget; until then there is no text to edit.
  if (apply)
    for (const SKTextEdit& edit : edits) apply(edit);
  UndoChangeDetector::SetUndergoingUndo(false);
  m_applying = false;
  UpdateActions();
}

void SKUndoManager::Undo() {
  if (!CanUndo()) {
    SKBeep();
    return;
  }
  Run(m_stack.TakeUndo());
}

void SKUndoManager::Redo() {
  if (!CanRedo()) {
    SKBeep();
    return;
  }
  Run(m_stack.TakeRedo());
}

// Record and Run call this after changing the stack, so that menu items and buttons bound to the
// two actions are enabled just when a step is there.
void SKUndoManager::UpdateActions() {
  m_undoAction->set_enabled(CanUndo());
  m_redoAction->set_enabled(CanRedo());
}

// The base constructor has set the actions already, but virtual calls made there reach the base
// versions. Asking again here lets this class's own answers count.
NoUndoUndoManager::NoUndoUndoManager() { UpdateActions(); }

// Replaces the text as a single undo step: the deletion of the old text and the insertion of the
// new one fall in one group.
void SKTextBehaviour::SetStringValue(const std::string& text) {
  AutocompleteSettings& settings = GetAutocompleteSettings();
  bool wasEnabled = settings.enabled;
  // The settings are shared by the whole program, so autocompletion is off only during the
  // replacement and then gets back the value it had, which may have been off already.
  settings.enabled = false;
  m_undo->BeginGroup();
  ReplaceAll(text);
  m_undo->EndGroup();
  settings.enabled = wasEnabled;
}

// Replaces the text and starts with an empty history. The widget's signals still arrive while
// suspended, but Record drops them.
void SKTextBehaviour::SetStringValueNoUndo(const std::string& text) {
  m_undo->Suspend();
  m_changeBlocked = true;
  ReplaceAll(text);
  m_changeBlocked = false;
  m_undo->Resume();
  // Earlier steps were recorded against the old text; undoing them now would edit
  // the wrong characters.
  auto manager = std::move(m_undo);
  // The new manager is of the same kind as the old, so a field without history stays without one.
  // The old one is held in `manager` until the function returns, by which time Bind has
  // disconnected the handlers that refer to it. Pointers to the old manager are invalid
  // afterwards.
  SetUndoManager(dynamic_cast<NoUndoUndoManager*>(manager.get()) ? std::unique_ptr<SKUndoManager>(new NoUndoUndoManager())
                                                                  : std::make_unique<SKUndoManager>());
}

void SKTextBehaviour::SetUndoManager(std::unique_ptr<SKUndoManager> manager) {
  // Null gives an ordinary manager, so `m_undo` is set whenever Bind runs. The handlers still
  // connected refer to the manager replaced here, so Bind has to follow at once.
  m_undo = manager ? std::move(manager) : std::make_unique<SKUndoManager>();
  Bind(*m_undo);
}

// ---- SKTextField

SKTextField::SKTextField() { Init(); }

SKTextField::SKTextField(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>&) : Gtk::Entry(object) { Init(); }

SKTextField::~SKTextField() {
  // The base classes are destroyed after this, and a signal sent from there would reach handlers
  // that hold this object and its manager.
  for (sigc::connection& c : m_bound) c.disconnect();
}

void SKTextField::Init() {
  // Must be set before the widget is realized; otherwise PlainEntryRealize would attach a second
  // manager, and edits would be recorded twice.
  g_object_set_data(G_OBJECT(gobj()), kOwnUndoKey, GINT_TO_POINTER(1));
  m_css = Gtk::CssProvider::create();
  get_style_context()->add_provider(m_css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  get_style_context()->add_class("sk-text-field");
  set_has_frame(false);
  UpdateCSS();
  // Runs before the class's paste handler. Once the clipboard has given text, the emission is
  // stopped so that PlainEntryPaste does not insert it again; this also holds for a read-only
  // field, where nothing is pasted.
  g_signal_connect(gobj(), "paste-clipboard", G_CALLBACK(+[](GtkEntry* entry, gpointer) {
                     std::optional<std::string> text = ClipboardText(GTK_WIDGET(entry));
                     if (!text) return;  // the default paste runs
                     g_signal_stop_emission_by_name(entry, "paste-clipboard");
                     std::string line = OneLinePasteText(*text);
                     GtkEditable* editable = GTK_EDITABLE(entry);
                     if (!gtk_editable_get_editable(editable)) return;
                     auto* field = dynamic_cast<SKTextField*>(Glib::wrap(entry));
                     // Checked before the selection is deleted. If it were left to the insertion
                     // filter, a refused paste of "a/b" would already have removed the selected
                     // text.
                     if (auto* rename = dynamic_cast<InlineRenameTextField*>(field);
                         rename && !RenameInsertionAllowed(line)) {
                       SKBeep();
                       return;
                     }
                     // The removed selection and the pasted line become one undo step.
                     if (field) field->UndoManager().BeginGroup();
                     gtk_editable_delete_selection(editable);
                     gint position = gtk_editable_get_position(editable);
                     gtk_editable_insert_text(editable, line.c_str(), -1, &position);
                     gtk_editable_set_position(editable, position);
                     if (field) field->UndoManager().EndGroup();
                   }),
                   nullptr);
  signal_changed().connect([this] { EmitChanged(); });
  Bind(*m_undo);
}

// Connects the field to `manager`, first dropping the connections to the one before. The handlers
// hold a reference, so the manager must outlive them or be replaced through SetUndoManager.
void SKTextField::Bind(SKUndoManager& manager) {
  for (sigc::connection& c : m_bound) c.disconnect();
  m_bound.clear();
  // After the insertion, so that an insertion a filter refused is not recorded.
  m_bound.push_back(signal_insert_text().connect(
      [this, &manager](const Glib::ustring& text, int* position) {
        // `position` is already behind the new text, and ustring's size counts characters, so the
        // difference is the place of insertion.
        if (get_visibility()) manager.Record({true, static_cast<size_t>(*position) - text.size(), text});
      },
      true));
  m_bound.push_back(signal_delete_text().connect(
      [this, &manager](int start, int end) {
        // A negative end means up to the end of the text; the real end is needed to read the
        // characters, which are still there because this handler runs before the deletion.
        if (end < 0) end = get_text_length();
        if (get_visibility()) manager.Record({false, static_cast<size_t>(start), get_chars(start, end)});
      },
      false));
  m_bound.push_back(signal_focus_out_event().connect([&manager](GdkEventFocus*) {
    manager.BreakTyping();
    return false;
  }));
  m_bound.push_back(ConnectUndoKeys(*this, *this));
  manager.apply = [this](const SKTextEdit& edit) {
    if (edit.insert) {
      int position = static_cast<int>(edit.offset);
      insert_text(edit.text, -1, position);
      set_position(position);
    } else {
      // The offset counts characters while the text is held as bytes, so its length has to be
      // counted as UTF-8.
      int start = static_cast<int>(edit.offset);
      delete_text(start, start + static_cast<int>(g_utf8_strlen(edit.text.c_str(), -1)));
      set_position(start);
    }
  };
}

void SKTextField::ReplaceAll(const std::string& text) {
  // The toolkit takes valid UTF-8 only, so a cleaned copy is set.
  std::string valid = text;
  SanitizeUTF8(valid);
  // While this is up, the separator filter of a rename field lets the text through; it is meant
  // for typing, not for names the program sets.
  m_settingText = true;
  set_text(valid);
  m_settingText = false;
}

void SKTextField::SetControlSize(SKControlSize size) {
  m_size = size;
  UpdateCSS();
}

// Loading replaces what the provider held before, so a change of size leaves no old rule behind. A
// size of 11 gives "font-size: 11.00px".
void SKTextField::UpdateCSS() {
  char size[32];
  std::snprintf(size, sizeof size, "%.2f", ControlSizeFontPoints(m_size));
  // The frame is drawn by the field; the entry keeps only its text.
  m_css->load_from_data(std::string("entry.sk-text-field { background: transparent; border: none; box-shadow: none; "
                                    "padding: 3px 5px 3px 3px; font-size: ") +
                        size + "px; }");
}

// Each call builds a new list and completion that take the place of the former ones; an empty
// `words` leaves nothing to offer.
void SKTextField::SetCompletionWords(const std::vector<std::string>& words) {
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() { add(word); }
    Gtk::TreeModelColumn<Glib::ustring> word;
  };
  // The column record is static because the model and the completion refer to its column by index,
  // which is the same for each list made here.
  static Columns columns;
  auto store = Gtk::ListStore::create(columns);
  for (const std::string& word : words) (*store->append())[columns.word] = word;
  auto completion = Gtk::EntryCompletion::create();
  completion->set_model(store);
  completion->set_text_column(columns.word);
  // Browsing the list leaves the typed word as it is.
  completion->set_inline_completion(false);
  completion->set_inline_selection(false);
  set_completion(completion);
}

// Paints three shapes over one another, so their order matters: the gradient, the upper shadow,
// then the background, which leaves only the uncovered edges of the first two in view.
void SKTextField::DrawFrame(const Cairo::RefPtr<Cairo::Context>& cr, bool) {
  double w = get_allocated_width(), h = get_allocated_height();
  SKFrameShapes shapes = TextFrameShapes(w, h);
  auto gradient = Cairo::LinearGradient::create(0, shapes.gradient.rect.y, 0,
                                                shapes.gradient.rect.y + shapes.gradient.rect.height);
  gradient->add_color_stop_rgb(0, 0.61, 0.61, 0.61);
  gradient->add_color_stop_rgb(1, 0.574, 0.574, 0.574);
  SKRoundedRectPath(cr, shapes.gradient);
  cr->set_source(gradient);
  cr->fill();
  SKRoundedRectPath(cr, shapes.upperShadow);
  cr->set_source_rgb(0.18, 0.18, 0.18);
  cr->fill();
  SKRoundedRectPath(cr, shapes.background);
  // A HUD field is filled with its look's text field colour.
  const SKHUDRole* hudFill =
      get_style_context()->has_class(kHUDControlClass) ? SKGradientTheme::RoleOfShownLook("textFillColor") : nullptr;
  if (hudFill && !hudFill->colors.empty()) {
    // The fill is chosen in three steps: the shown look's colour for a HUD field, else the theme's
    // colour, which ThemeSetSourceColor sets itself when it answers true, else white.
    const SKColor& c = hudFill->colors.front();
    cr->set_source_rgba(c.red, c.green, c.blue, c.alpha);
  } else if (!ThemeSetSourceColor(cr->cobj(), "TextViewBackground")) {
    cr->set_source_rgb(1, 1, 1);
  }
  cr->fill();
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  // The focus ring needs both the keyboard focus and an active window, so a field keeps no ring
  // while another window is in use.
  if (has_focus() && window && window->is_active()) {
    const SKRectF& r = shapes.gradient.rect;
    get_style_context()->render_focus(cr, r.x, r.y, r.width, r.height);
  }
}

bool SKTextField::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The frame comes first so that the entry draws its text on top; the CSS makes the entry's own
  // background transparent, or it would cover the frame.
  DrawFrame(cr, false);
  return Gtk::Entry::on_draw(cr);
}

// ---- SKSecureTextField

SKSecureTextField::SKSecureTextField() { InitSecure(); }

SKSecureTextField::SKSecureTextField(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>& builder)
    : SKTextField(object, builder) {
  InitSecure();
}

// Runs after the base constructor has bound an ordinary manager, which is replaced here. Hiding
// the text also makes the handlers in Bind skip recording.
void SKSecureTextField::InitSecure() {
  set_visibility(false);
  set_invisible_char(0x2022);
  // A password has no history: nothing of it is kept for undo.
  SetUndoManager(std::unique_ptr<SKUndoManager>(new NoUndoUndoManager()));
}

// The layout holds what is drawn, so this gives the substitute characters and not the password.
std::string SKSecureTextField::ShownText() { return get_layout()->get_text(); }

// ---- InlineRenameTextField

namespace {

// An insertion holding "/" or ":" is refused whole, with a beep; none while
// `programText` answers true (the program's own texts are not typing).
void RefuseSeparatorInsertions(Gtk::Entry& entry, std::function<bool()> programText, std::string* error) {
  // Connected before the default handler, so stopping the emission prevents the insertion. It also
  // keeps the handlers that run afterwards from recording it for undo. `error` may be null;
  // otherwise it must live as long as the entry.
  entry.signal_insert_text().connect(
      [&entry, programText, error](const Glib::ustring& text, int*) {
        if (programText && programText()) return;
        // Only the inserted piece is passed, as if typed into an empty field: for "a/b" the
        // positions are 3 and 0, so all three characters are checked.
        if (InlineRenameFormatter().IsPartialStringValid(text, text.size(), 0, error)) return;
        SKBeep();
        g_signal_stop_emission_by_name(entry.gobj(), "insert-text");
      },
      false);
}

}  // namespace

InlineRenameTextField::InlineRenameTextField() {
  setMini();
  get_style_context()->add_class("sk-inline-rename");
  // `m_settingText` is read at each insertion, so texts set through ReplaceAll pass and typed ones
  // are checked.
  RefuseSeparatorInsertions(*this, [this] { return m_settingText; }, &m_lastError);
}

bool InlineRenameTextField::on_key_press_event(GdkEventKey* event) {
  // Only a bare Escape cancels; it is consumed even without a delegate. With a modifier it goes
  // the usual way.
  if (event->keyval == GDK_KEY_Escape && !(event->state & gtk_accelerator_get_default_mod_mask())) {
    if (m_delegate) m_delegate->controlTextDidCancelEditing(this);
    return true;
  }
  return SKTextField::on_key_press_event(event);
}

// Checks only the characters between the two selection starts, the ones just added. Typing "/x"
// after the "a" of "ab" proposes "a/xb" with starts 3 and 1, so "/x" is checked and refused.
// Separators elsewhere in the string are not looked at.
bool InlineRenameFormatter::IsPartialStringValid(const std::string& proposed, size_t proposedSelectionStart,
                                                 size_t originalSelectionStart, std::string* errorDescription) const {
  // The cursor did not move forward, as after a deletion, so there is nothing new to check.
  if (proposedSelectionStart <= originalSelectionStart) return true;
  glong chars = g_utf8_strlen(proposed.c_str(), -1);
  // Positions count characters. One beyond the text is cut to its length, which keeps the pointers
  // below inside the string.
  size_t end = std::min<size_t>(proposedSelectionStart, static_cast<size_t>(chars));
  if (originalSelectionStart >= end) return true;
  const gchar* from = g_utf8_offset_to_pointer(proposed.c_str(), static_cast<glong>(originalSelectionStart));
  const gchar* to = g_utf8_offset_to_pointer(proposed.c_str(), static_cast<glong>(end));
  if (RenameInsertionAllowed(std::string(from, to))) return true;
  if (errorDescription) *errorDescription = kIllegalFilenameCharactersError;
  return false;
}

// ---- SKTextView

SKTextView::SKTextView() { Init(); }

SKTextView::SKTextView(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>&) : Gtk::TextView(object) { Init(); }

SKTextView::~SKTextView() {
  for (sigc::connection& c : m_bound) c.disconnect();
}

void SKTextView::Init() {
  // Keeps PlainTextViewRealize from attaching a second manager to this view.
  g_object_set_data(G_OBJECT(gobj()), kOwnUndoKey, GINT_TO_POINTER(1));
  get_style_context()->add_class("sk-text-view");
  g_signal_connect(gobj(), "paste-clipboard", G_CALLBACK(+[](GtkTextView* native, gpointer) {
                     auto* view = dynamic_cast<SKTextView*>(Glib::wrap(native));
                     std::optional<std::string> text = ClipboardText(GTK_WIDGET(native));
                     // Leaves the emission running, so the class's handler gets its turn; it is
                     // stopped only when the text can be pasted here.
                     if (!view || !text) return;  // the default paste runs
                     g_signal_stop_emission_by_name(native, "paste-clipboard");
                     view->PastePlainText(*text);
                   }),
                   nullptr);
  get_buffer()->signal_changed().connect([this] { EmitChanged(); });
  Bind(*m_undo);
}

void SKTextView::PastePlainText(const std::string& text) {
  // A view used as a one-line field takes the text the way an entry does; others keep the line
  // breaks.
  std::string pasted = m_fieldEditor ? OneLinePasteText(text) : text;
  Glib::RefPtr<Gtk::TextBuffer> buffer = get_buffer();
  m_undo->BeginGroup();
  // Parts that tags make read-only stay as they are, and in a read-only view untagged text does
  // too.
  buffer->erase_selection(true, get_editable());
  buffer->insert_interactive_at_cursor(pasted, get_editable());
  m_undo->EndGroup();
  scroll_to(buffer->get_insert());
}

bool SKTextView::on_key_press_event(GdkEventKey* event) {
  // A one-line field types no line break: Return is the window's default button's,
  // as in a GTK entry.
  if (m_fieldEditor && (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter)) {
    const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
    // Only a bare Return activates the default button. With a modifier it is swallowed, so no line
    // break gets in that way either.
    if (mods == 0)
      if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->activate_default();
    return true;
  }
  return Gtk::TextView::on_key_press_event(event);
}

// The range and the text play no part in the answer. As the undo flag is shared, an undo running
// in any widget makes this false.
bool SKTextView::ShouldChangeTextInRange(size_t, size_t, const std::string&) {
  return get_editable() && !UndoChangeDetector::isUndergoingUndo();
}

void SKTextView::Bind(SKUndoManager& manager) {
  for (sigc::connection& c : m_bound) c.disconnect();
  m_bound.clear();
  // The handlers go to the buffer the view has now, so giving the view another buffer calls for a
  // new Bind.
  Glib::RefPtr<Gtk::TextBuffer> buffer = get_buffer();
  // Unlike the entry's handler, this one runs before the insertion, when the iterator's offset is
  // still the place of insertion and needs no correction.
  m_bound.push_back(buffer->signal_insert().connect(
      [&manager](const Gtk::TextBuffer::iterator& at, const Glib::ustring& text, int) {
        manager.Record({true, static_cast<size_t>(at.get_offset()), text});
      },
      false));
  // Runs before the erasure too, so the text can still be read from between the iterators.
  m_bound.push_back(buffer->signal_erase().connect(
      [&manager](const Gtk::TextBuffer::iterator& start, const Gtk::TextBuffer::iterator& end) {
        manager.Record({false, static_cast<size_t>(start.get_offset()), start.get_text(end)});
      },
      false));
  m_bound.push_back(signal_focus_out_event().connect([&manager](GdkEventFocus*) {
    manager.BreakTyping();
    return false;
  }));
  m_bound.push_back(ConnectUndoKeys(*this, *this));
  manager.apply = [this](const SKTextEdit& edit) {
    Glib::RefPtr<Gtk::TextBuffer> b = get_buffer();
    Gtk::TextBuffer::iterator start = b->get_iter_at_offset(static_cast<int>(edit.offset));
    if (edit.insert) {
      // Changing the buffer makes older iterators invalid, so the cursor is placed with the one
      // the call returns: behind inserted text, or where the erased text was.
      b->place_cursor(b->insert(start, edit.text));
    } else {
      Gtk::TextBuffer::iterator end =
          b->get_iter_at_offset(static_cast<int>(edit.offset + g_utf8_strlen(edit.text.c_str(), -1)));
      b->place_cursor(b->erase(start, end));
    }
  };
}

std::string SKTextView::StringValue() const {
  Glib::RefPtr<const Gtk::TextBuffer> buffer = get_buffer();
  // True includes text that tags hide, so the result is the whole content and not just what is
  // seen.
  return buffer->get_text(true);
}

void SKTextView::ReplaceAll(const std::string& text) {
  std::string valid = text;
  SanitizeUTF8(valid);
  get_buffer()->set_text(valid);
}

void SKTextView::SelectText() {
  Glib::RefPtr<Gtk::TextBuffer> buffer = get_buffer();
  // The cursor goes to the first argument, the beginning, and the other end of the selection to
  // the end of the text.
  buffer->select_range(buffer->begin(), buffer->end());
}

// Without a selection the text is just inserted at the cursor. Whether the view is editable is not
// asked, since this is the program's change and not typing; the group makes it one undo step.
void SKTextView::ReplaceSelectedTextWithString(const std::string& text) {
  std::string valid = text;
  SanitizeUTF8(valid);
  Glib::RefPtr<Gtk::TextBuffer> buffer = get_buffer();
  m_undo->BeginGroup();
  buffer->erase_selection(true, true);
  buffer->insert_at_cursor(valid);
  m_undo->EndGroup();
}

namespace {

// The row editors' colours, from the navigator and favourites colour settings.
Glib::RefPtr<Gtk::CssProvider> InlineEditColors() {
  const FavoritesNavigatorSettings& s = GetFavoritesNavigatorSettings();
  auto rgba = [](uint32_t packed) {
    Gdk::RGBA c;
    c.set_rgba(((packed >> 24) & 0xFF) / 255.0, ((packed >> 16) & 0xFF) / 255.0, (packed & 0xFF) / 255.0, 1.0);
    return c.to_string();
  };
  // The colours are written into the style text, so the provider shows the settings as they were
  // when it was made.
  auto css = Gtk::CssProvider::create();
  css->load_from_data("entry.sk-inline-text { background-color: " + rgba(s.selectionColor) +
                      "; color: " + rgba(s.editTextColor) +
                      "; }\nentry.sk-inline-text selection { background-color: " + rgba(s.editSelectionColor) +
                      "; }\n");
  return css;
}

}  // namespace

// Wraps an entry that exists already. It has no program text to exempt and keeps no error text, so
// both arguments are null and every insertion is checked.
InlineTextView::InlineTextView(GtkEntry* entry) : Gtk::Entry(entry) {
  ApplyColorSettings();
  RefuseSeparatorInsertions(*this, nullptr, nullptr);
}

// A later change of the colour settings shows only after another call.
void InlineTextView::ApplyColorSettings() {
  get_style_context()->add_class("sk-inline-text");
  get_style_context()->add_provider(InlineEditColors(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
}
