/*
 * Keeps a single palette per process and sends the code of its selected row to the window the user
 * last worked in. Handlers on the program's windows start a delayed activity check, which hides
 * the palette when no window is active and presents it again later unless the user closed it. The
 * controller fills the list from the catalogue; selecting a row shows its description, and
 * activating one builds the text and looks up the target. The last active window is remembered in
 * the shared state, because the palette itself may hold the focus at that moment.
 */
#include "Source_GTK/Framework/VariablesPaletteController.h"

#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/cellrenderertext.h>
#include <gtkmm/entry.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/windowgroup.h>

#include <cinttypes>

#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/CEdit.h"
#include "Source_GTK/Framework/CPasteIntoWindow.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKThemedViews.h"
#include "Variables/VariableCodeTable.h"
#include "Settings/PreferencesGeneral.h"

namespace {

constexpr const char* kFormatterKey = "sk-field-formatter";
constexpr const char* kWatchedKey = "sk-palette-watched";
// The values start at 1 because g_object_get_data gives null, read as 0, for a field without a
// mark; 0 must therefore stay free to mean "not marked".
enum : int { kFormatterRefuses = 1, kFormatterAllowsVariables = 2 };
// How long the program may be between two of its windows before the palette hides.
constexpr unsigned kActivityCheckDelayMs = 200;
// Each configure event restarts this wait, so dragging the window saves its frame once, after it
// comes to rest.
constexpr unsigned kFrameSaveDelayMs = 500;

// The ids are looked up by name in LoadLayout and the constructor, so both sides must change
// together. The XML declaration has to be the very first text of the string. The window has no
// "visible" property and so stays hidden until Present shows it.
constexpr char kLayout[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<interface>
  <requires lib="gtk+" version="3.24"/>
  <object class="GtkWindow" id="window">
    <property name="title">Variables</property>
    <property name="default-width">260</property>
    <property name="default-height">440</property>
    <child><object class="GtkBox"><property name="visible">True</property><property name="orientation">vertical</property><property name="spacing">6</property><property name="margin">6</property>
      <child><object class="GtkScrolledWindow" id="variablesScroll"><property name="visible">True</property><property name="hscrollbar-policy">never</property><property name="shadow-type">in</property><property name="min-content-height">120</property>
        <child><object class="GtkTreeView" id="variablesTable"><property name="visible">True</property><property name="headers-visible">False</property><property name="enable-search">False</property></object></child>
      </object><packing><property name="expand">True</property><property name="fill">True</property></packing></child>
      <child><object class="GtkScrolledWindow" id="descriptionScroll"><property name="visible">True</property><property name="hscrollbar-policy">never</property><property name="shadow-type">in</property><property name="height-request">90</property>
        <child><object class="GtkTextView" id="variablesDescription"><property name="visible">True</property><property name="editable">False</property><property name="cursor-visible">False</property><property name="wrap-mode">word</property><property name="can-focus">False</property><property name="left-margin">4</property><property name="right-margin">4</property></object></child>
      </object></child>
    </object></child>
  </object>
</interface>
)";

// State that outlives a single call and is shared by the signal handlers, which get no controller
// passed to them.
struct PaletteState {
  std::unique_ptr<VariablesPaletteController> controller;
  Glib::RefPtr<Gtk::WindowGroup> group;
  // What the user wants, not what is on screen: going to the background hides the window but
  // leaves this true, so that appBecameActive knows to bring it back. Closing the palette clears
  // it.
  bool shown = false;
  // The last state reported by CheckActivity. It starts true, so the first report can only be that
  // the program became inactive.
  bool appActive = true;
  SKNativeObject lastActive;
  // Zero until the hook is installed; InstallActivityWatch uses it to run once.
  gulong mapHook = 0;
  sigc::connection check;
};

PaletteState& State() {
  static PaletteState state;
  return state;
}

// False while no controller is stored yet, which includes the time its constructor runs.
bool IsPalette(GtkWindow* window) {
  const PaletteState& s = State();
  return s.controller && s.controller->GetWindow() && s.controller->GetWindow()->gobj() == window;
}

// A window of the program's own that can be active: not the palette, not a popup.
bool IsProgramWindow(GtkWindow* window) {
  return window && !IsPalette(window) && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL;
}

// The list does not hold references to its windows, so only the list itself is freed, and nothing
// in the loop may destroy a window.
GtkWindow* ActiveProgramWindow() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* active = nullptr;
  for (GList* l = windows; l && !active; l = l->next)
    if (IsProgramWindow(GTK_WINDOW(l->data)) && gtk_window_is_active(GTK_WINDOW(l->data))) active = GTK_WINDOW(l->data);
  g_list_free(windows);
  return active;
}

// Without a window manager the keyboard follows the pointer, so the palette itself
// can hold the focus: the program is still the active one then.
bool PaletteIsActive() {
  const PaletteState& s = State();
  Gtk::Window* window = s.controller ? s.controller->GetWindow() : nullptr;
  return window && window->get_visible() && gtk_window_is_active(window->gobj());
}

// Acts on changes only: moving between two program windows leaves the state true and neither hides
// nor presents the palette.
void CheckActivity() {
  PaletteState& s = State();
  const bool active = ActiveProgramWindow() != nullptr || PaletteIsActive();
  if (active == s.appActive) return;
  s.appActive = active;
  if (active)
    VariablesPaletteController::appBecameActive();
  else
    VariablesPaletteController::appBecameInactive();
}

// Moving from one window to the next passes through a moment where none is active.
void QueueActivityCheck() {
  PaletteState& s = State();
  // A new request replaces the waiting one. If one window loses the focus at 0 ms and the next
  // gains it at 30 ms, a single check runs at 230 ms, finds the second window active and changes
  // nothing.
  s.check.disconnect();
  s.check = Glib::signal_timeout().connect(
      [] {
        CheckActivity();
        return false;
      },
      kActivityCheckDelayMs);
}

void OnActiveChanged(GObject* object, GParamSpec*, gpointer) {
  GtkWindow* window = GTK_WINDOW(object);
  // The palette is left out here, so a click that gives it the focus does not replace the window
  // that is to receive the text.
  if (IsProgramWindow(window) && gtk_window_is_active(window)) State().lastActive = SKNativeObject(Glib::wrap(window));
  QueueActivityCheck();
}

void WatchWindow(GtkWindow* window) {
  // A window is mapped again each time it is shown; without this mark it would get one more
  // handler every time.
  if (g_object_get_data(G_OBJECT(window), kWatchedKey)) return;
  g_object_set_data(G_OBJECT(window), kWatchedKey, GINT_TO_POINTER(1));
  g_signal_connect(window, "notify::is-active", G_CALLBACK(OnActiveChanged), nullptr);
}

// Runs for the mapping of every widget, hence the test for windows. Returning TRUE keeps the hook
// installed; FALSE would remove it after the first call.
gboolean OnAnyMap(GSignalInvocationHint*, guint count, const GValue* params, gpointer) {
  if (count > 0 && G_VALUE_HOLDS_OBJECT(&params[0]))
    if (GObject* object = static_cast<GObject*>(g_value_get_object(&params[0])); object && GTK_IS_WINDOW(object))
      WatchWindow(GTK_WINDOW(object));
  return TRUE;
}

// Follows every window of the program, present and to come, for the palette.
void InstallActivityWatch() {
  PaletteState& s = State();
  if (s.mapHook) return;
  s.mapHook = g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, OnAnyMap, nullptr, nullptr);
  // Windows already on screen may not be mapped again, so they are connected here. The active one
  // sent its notification before anyone listened, so it is recorded by hand.
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next) WatchWindow(GTK_WINDOW(l->data));
  g_list_free(windows);
  if (GtkWindow* active = ActiveProgramWindow()) s.lastActive = SKNativeObject(Glib::wrap(active));
}

// The first name of a row's names text.
std::string FirstName(const std::string& names) {
  const size_t comma = names.find(", ");
  return comma == std::string::npos ? names : names.substr(0, comma);
}

}  // namespace

void SKSetFieldFormatter(Gtk::Widget& field, bool allowsPastingVariables) {
  g_object_set_data(G_OBJECT(field.gobj()), kFormatterKey,
                    GINT_TO_POINTER(allowsPastingVariables ? kFormatterAllowsVariables : kFormatterRefuses));
}

VariablesPalettePanel::VariablesPalettePanel(BaseObjectType* object, const Glib::RefPtr<Gtk::Builder>&)
    : Gtk::Window(object) {
  // These hints ask the window manager to float the palette above the others, out of the taskbar
  // and pager, and not to focus it on a click or when it is mapped.
  set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY);
  set_accept_focus(false);
  set_focus_on_map(false);
  set_keep_above(true);
  set_skip_taskbar_hint(true);
  set_skip_pager_hint(true);
}

bool VariablesPalettePanel::on_key_press_event(GdkEventKey* event) {
  // Keys reach the palette only when the pointer gives it the focus: Escape closes
  // it, as the close box does; the rest go to the field being edited.
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  if (event->keyval == GDK_KEY_Escape && mods == 0) {
    if (VariablesPaletteController* palette = VariablesPaletteController::Shared()) palette->WindowShouldClose();
    return true;
  }
  if (Gtk::Window* target = VariablesPaletteController::TargetWindow())
    return gtk_window_propagate_key_event(target->gobj(), event) || gtk_window_activate_key(target->gobj(), event);
  return Gtk::Window::on_key_press_event(event);
}

// ---- class operations

void VariablesPaletteController::showVariablesPalette() {
  PaletteState& s = State();
  // Done before the palette is presented, so the window in use is already known as the target of
  // the first paste.
  InstallActivityWatch();
  if (!s.controller) s.controller = std::make_unique<VariablesPaletteController>();
  s.controller->Present();
  s.shown = true;
}

void VariablesPaletteController::appBecameInactive() {
  PaletteState& s = State();
  if (s.controller) s.controller->Hide();
}

void VariablesPaletteController::appBecameActive() {
  PaletteState& s = State();
  if (s.controller && s.shown) s.controller->Present();
}

VariablesPaletteController* VariablesPaletteController::Shared() { return State().controller.get(); }

bool VariablesPaletteController::IsShown() { return State().shown; }

// ---- the controller

Glib::RefPtr<Gtk::Builder> VariablesPaletteController::LoadLayout() {
  Glib::RefPtr<Gtk::Builder> builder = Gtk::Builder::create_from_string(kLayout);
  // The window and the table take their own classes before the controller takes them.
  VariablesPalettePanel* panel = nullptr;
  builder->get_widget_derived("window", panel);
  SKTableView* table = nullptr;
  builder->get_widget_derived("variablesTable", table);
  SKScrollView* scroll = nullptr;
  builder->get_widget_derived("variablesScroll", scroll);
  // The pointer is reused since only the wrapping counts: the C++ class given to a widget first is
  // the one later lookups return.
  builder->get_widget_derived("descriptionScroll", scroll);
  return builder;
}

VariablesPaletteController::VariablesPaletteController() : SKWindowController(LoadLayout(), "VariablesPalette") {
  Gtk::Window* window = GetWindow();
  // Without a window nothing is built and the table pointer stays null, which the other methods
  // test for.
  if (!window) return;
  GetBuilder()->get_widget("variablesTable", m_variablesTable);
  GetBuilder()->get_widget("variablesDescription", m_variablesDescription);
  // A modal dialog's grab holds its own group only: the palette keeps working.
  PaletteState& s = State();
  if (!s.group) s.group = Gtk::WindowGroup::create();
  s.group->add_window(*window);
  if (!RestoreFrame()) window->move(0, 0);
  // The frame is kept as the user leaves it, a moment after the last move.
  window->signal_configure_event().connect(
      [this](GdkEventConfigure*) {
        m_frameSave.disconnect();
        m_frameSave = Glib::signal_timeout().connect(
            [this] {
              // A hidden palette is skipped here because Hide has already saved the frame.
              if (GetWindow() && GetWindow()->get_visible()) SaveFrame();
              return false;
            },
            kFrameSaveDelayMs);
        // False lets the event go on to the window's own handling of the move or resize.
        return false;
      },
      false);
  setupVariables();
  m_rows = Gtk::ListStore::create(m_columns);
  // Rows are added in catalogue order, so a row's index in the list is also its index in the names
  // and descriptions.
  for (const std::string& names : variablesArray()) (*m_rows->append())[m_columns.names] = names;
  if (m_variablesTable) {
    auto* renderer = Gtk::manage(new Gtk::CellRendererText());
    auto* column = Gtk::manage(new Gtk::TreeViewColumn());
    column->pack_start(*renderer, true);
    column->set_cell_data_func(*renderer, [this, renderer](Gtk::CellRenderer*, const Gtk::TreeModel::iterator& it) {
      const std::string names = Glib::ustring((*it)[m_columns.names]);
      // A category heading: its name without the "]", centred on dark grey.
      const bool heading = EndsWith(names, "]");
      // The closing bracket is what marks a heading: "Size]" has 5 characters, so the first 4,
      // "Size", are shown.
      renderer->property_text() = heading ? names.substr(0, names.size() - 1) : names;
      renderer->property_xalign() = heading ? 0.5f : 0.0f;
      if (heading) {
        Gdk::RGBA darkGray;
        darkGray.set_rgba(1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0);
        renderer->property_cell_background_rgba() = darkGray;
      }
      // One renderer draws all the rows, so each call has to set text, alignment and this flag;
      // otherwise an ordinary row drawn after a heading would keep its grey.
      renderer->property_cell_background_set() = heading;
    });
    m_variablesTable->append_column(*column);
  }
  SKTheme::skinWindow(*window);
  setDelegate();
}

VariablesPaletteController::~VariablesPaletteController() {
  // The waiting timer's callback uses this object, so it must not fire once the object is gone.
  m_frameSave.disconnect();
  removeDelegate();
}

// Call removeDelegate before calling this a second time: the handlers add up, and a double-click
// would paste twice.
void VariablesPaletteController::setDelegate() {
  if (!m_variablesTable) return;
  m_variablesTable->set_model(m_rows);
  m_variablesTable->get_selection()->set_mode(Gtk::SELECTION_SINGLE);
  // The table never takes the focus from the field being edited.
  m_variablesTable->set_can_focus(false);
  m_connections.push_back(
      m_variablesTable->get_selection()->signal_changed().connect([this] { displayVariable(); }));
  m_connections.push_back(m_variablesTable->signal_row_activated().connect(
      [this](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { pasteVariable(); }));
}

void VariablesPaletteController::removeDelegate() {
  // The handlers go before the model does, so a selection change caused by dropping the model does
  // not reach displayVariable.
  for (sigc::connection& c : m_connections) c.disconnect();
  m_connections.clear();
  if (m_variablesTable) m_variablesTable->unset_model();
}

bool VariablesPaletteController::WindowShouldClose() {
  Hide();
  // Cleared here and not in Hide, which also runs when the program goes to the background; the
  // palette would otherwise return with the next active window.
  State().shown = false;
  return false;
}

void VariablesPaletteController::Present() {
  Gtk::Window* window = GetWindow();
  if (!window) return;
  // Being transient for the active window keeps the palette above it. With no active window the
  // earlier parent stays.
  if (GtkWindow* parent = ActiveProgramWindow()) window->set_transient_for(*Glib::wrap(parent));
  // Window managers may place a window afresh when it is shown again, so the position noted by
  // Hide is set first.
  if (m_placed) window->move(m_x, m_y);
  // Shown and raised, never focused: present() would ask for the focus.
  window->show();
  if (Glib::RefPtr<Gdk::Window> native = window->get_window()) native->raise();
}

void VariablesPaletteController::Hide() {
  Gtk::Window* window = GetWindow();
  // A palette already hidden keeps the position read while it was still on screen.
  if (!window || !window->get_visible()) return;
  window->get_position(m_x, m_y);
  m_placed = true;
  SaveFrame();
  window->hide();
}

void VariablesPaletteController::setupVariables() {
  // Later calls return at once, so names and descriptions come from the same catalogue even if the
  // setting changes in between.
  if (m_table) return;
  m_table = GetVariableCodeTable(StoredGeneralSetting(CPreferences::GetPreferences(), &GeneralSettings::militaryMode));
}

const std::vector<std::string>& VariablesPaletteController::variablesArray() {
  // A flag rather than a test for an empty list, so an empty catalogue is not walked again. The
  // list is not changed once built, so references to it stay good.
  if (!m_namesBuilt) {
    setupVariables();
    for (const VariableCodeTable* row = m_table; row->names && *row->names; ++row) m_names.push_back(row->names);
    m_namesBuilt = true;
  }
  return m_names;
}

const std::vector<std::string>& VariablesPaletteController::descriptionsArray() {
  if (!m_descriptionsBuilt) {
    setupVariables();
    // The catalogue's texts are the program's own language; there is no other.
    for (const VariableCodeTable* row = m_table; row->description && *row->description; ++row)
      m_descriptions.push_back(row->description);
    m_descriptionsBuilt = true;
  }
  return m_descriptions;
}

int VariablesPaletteController::numberOfRowsInTableView() { return static_cast<int>(variablesArray().size()); }

std::string VariablesPaletteController::objectValueForRow(int64_t row) {
  const std::vector<std::string>& names = variablesArray();
  // With 120 names, rows 0 to 119 pass; -1 and 120 are logged and answered with row 0. An empty
  // list gives an empty text.
  if (row < 0 || row >= static_cast<int64_t>(names.size())) {
    SKLog("Variables drawer: rowIndex (%" PRId64 ") out of range, please report to ", row);
    row = 0;
  }
  return names.empty() ? std::string() : names[static_cast<size_t>(row)];
}

namespace {

// The selected row's index, or -1.
int SelectedRow(Gtk::TreeView* table) {
  // After removeDelegate the table has no model, which counts as no selection. The list is flat,
  // so the first number of the path is the row.
  if (!table || !table->get_model()) return -1;
  Gtk::TreeModel::iterator it = table->get_selection()->get_selected();
  if (!it) return -1;
  Gtk::TreeModel::Path path = table->get_model()->get_path(it);
  return path.empty() ? -1 : path[0];
}

}  // namespace

void VariablesPaletteController::displayVariable() {
  const int row = SelectedRow(m_variablesTable);
  const std::vector<std::string>& descriptions = descriptionsArray();
  if (!m_variablesDescription) return;
  // No selection, or a row without a description, clears the view so that no earlier text is left
  // standing.
  m_variablesDescription->get_buffer()->set_text(
      row >= 0 && row < static_cast<int>(descriptions.size()) ? descriptions[static_cast<size_t>(row)] : "");
}

std::string VariablesPaletteController::buildVariableStringFromSelectedRow() {
  const int row = SelectedRow(m_variablesTable);
  if (row < 0) return "";
  // A row "abc, def" gives "{abc}"; a heading "Size]" gives an empty text, which pasteVariable
  // takes as nothing to insert.
  const std::string first = FirstName(objectValueForRow(row));
  if (first.empty() || EndsWith(first, "]")) return "";
  return "{" + first + "}";
}

Gtk::Window* VariablesPaletteController::TargetWindow() {
  PaletteState& s = State();
  // The remembered window comes first because the palette may hold the focus itself. One that is
  // hidden by now is passed over for whichever program window is active.
  if (Gtk::Window* last = s.lastActive.AsWindow(); last && last->get_visible() && IsProgramWindow(last->gobj()))
    return last;
  GtkWindow* active = ActiveProgramWindow();
  return active ? Glib::wrap(active) : nullptr;
}

bool VariablesPaletteController::canPasteIntoFirstResponderForWindow(Gtk::Window* window) {
  if (!window) return false;
  Gtk::Widget* focus = window->get_focus();
  // A null focus fails both casts, so a window without a focused widget is refused here.
  if (!dynamic_cast<Gtk::Entry*>(focus) && !dynamic_cast<Gtk::TextView*>(focus)) return false;
  Gtk::Widget* content = window->get_child();
  for (Gtk::Widget* view = focus; view; view = view->get_parent()) {
    if (view == window || view == content) return true;
    // A mark is read before the field's type, so one that allows variables also opens a field with
    // a number format. For a text view, marks on its containers count too, the nearest one first.
    switch (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view->gobj()), kFormatterKey))) {
      case kFormatterAllowsVariables:
        return true;
      case kFormatterRefuses:
        return false;
      default:
        break;
    }
    // A field decides for itself: numbers take no variables.
    if (dynamic_cast<Gtk::SpinButton*>(view)) return false;
    if (dynamic_cast<Gtk::Entry*>(view)) return GetNumberFormat(view) == SKNumberFormat::kNone;
  }
  return false;
}

void VariablesPaletteController::pasteVariable() {
  Gtk::Window* window = TargetWindow();
  if (!window) return;
  const std::string text = buildVariableStringFromSelectedRow();
  if (text.empty()) return;
  // A dialog that pastes for itself decides where the text goes.
  if (CPasteIntoWindow* target = SKPasteTargetOf(window)) {
    // Tried before the focus is looked at, so such a dialog gets the text whichever widget has the
    // focus.
    target->PasteText(text);
    return;
  }
  if (!canPasteIntoFirstResponderForWindow(window)) return;
  // The check above has established that there is a focus widget.
  SKReplaceFieldSelection(*window->get_focus(), text);
}
