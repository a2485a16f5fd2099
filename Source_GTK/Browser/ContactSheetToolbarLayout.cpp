/*
 * Converts the toolbar layout between three forms: a vector of rows, the comma-separated text kept
 * in the settings, and the list edited in a modal dialog. The item table decides which identifiers
 * are accepted, and parsing also completes a layout from it, so a parsed layout names each item
 * exactly once while separators and spaces may repeat. The dialog works on its own list and
 * changes the caller's vector only after OK. Storing the result and applying it to the windows is
 * left to the caller.
 */
#include "Source_GTK/Browser/ContactSheetToolbarLayout.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <sstream>

#include "Settings/CPreferences.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKPanelKeys.h"

namespace {

// The id is the key in the stored text and also the widget name the window gives its tool item.
// The spellings must agree, or the window finds no item for the row.
struct Item {
  const char* id;
  const char* title;
};
// Every item the toolbar can show, in the order of the default layout.
constexpr Item kItems[] = {
    {"AboutButtonIdentifier", "About"},
    {"CursorModeIdentifier", "Cursor mode"},
    {"ThumbSizeSliderIdentifier", "Thumbnail size"},
    {"SortPopupIdentifier", "Sort type"},
    {"ReverseCheckboxIdentifier", "Reverse sort"},
    {"ViewByPopupIdentifier", "View by"},
    {"PhotoShelterButtonIdentifier", "Upload..."},
    {"SimpleSearchFieldIdentifier", "Quick Search"},
    {"DiscBurningButtonIdentifier", "Burn To Disc"},
    {"ColorSpaceButton", "Manage Colors"},
    {"PrintItemIdentifier", "Print"},
};

// Only these two kinds may occur more than once in a layout, and only they can be removed from the
// dialog's list.
bool IsSpacer(const std::string& id) { return id == kToolbarSeparator || id == kToolbarFlexibleSpace; }

bool IsItem(const std::string& id) {
  return std::any_of(std::begin(kItems), std::end(kItems), [&](const Item& i) { return id == i.id; });
}

// The id column gets no visible column in the list. It travels with its row through moves and
// drags, so that the rows can be turned back into identifiers after OK.
class Columns : public Gtk::TreeModel::ColumnRecord {
 public:
  Columns() {
    add(shown);
    add(title);
    add(id);
  }
  Gtk::TreeModelColumn<bool> shown;
  Gtk::TreeModelColumn<Glib::ustring> title;
  Gtk::TreeModelColumn<Glib::ustring> id;
};

}  // namespace

std::vector<ToolbarRow> DefaultToolbarLayout() {
  return {{"AboutButtonIdentifier", true},        {kToolbarSeparator, true},
          {"CursorModeIdentifier", true},         {kToolbarSeparator, true},
          {"ThumbSizeSliderIdentifier", true},    {"SortPopupIdentifier", true},
          {"ReverseCheckboxIdentifier", true},    {"ViewByPopupIdentifier", true},
          {kToolbarFlexibleSpace, true},          {"PhotoShelterButtonIdentifier", true},
          {"SimpleSearchFieldIdentifier", true},  {"DiscBurningButtonIdentifier", true},
          {"ColorSpaceButton", true},             {"PrintItemIdentifier", true}};
}

// Identifiers are written unescaped, so none may contain a comma. An empty layout gives an empty
// text, which StoredToolbarLayout reads back as the default layout.
std::string ToolbarLayoutText(const std::vector<ToolbarRow>& layout) {
  std::string text;
  for (const ToolbarRow& row : layout) {
    if (!text.empty()) text += ",";
    text += row.id + (row.shown ? ":1" : ":0");
  }
  return text;
}

// Accepts any text. For example
// "PrintItemIdentifier:0,Separator:1,Nothing:1,PrintItemIdentifier:1" gives Print hidden, one
// separator, and then the other ten items hidden in table order: the unknown name and the second
// Print are dropped.
std::vector<ToolbarRow> ParseToolbarLayout(const std::string& text) {
  std::vector<ToolbarRow> layout;
  std::stringstream in(text);
  std::string entry;
  while (std::getline(in, entry, ',')) {
    const size_t colon = entry.rfind(':');
    // An entry without a colon is taken whole as the identifier and counts as shown. After a colon
    // only "0" hides, so "Separator:" is shown as well.
    ToolbarRow row{entry.substr(0, colon), colon == std::string::npos || entry.substr(colon + 1) != "0"};
    const bool known = IsSpacer(row.id) || IsItem(row.id);
    // The first mention of an item wins, with its place and its state; spacers are exempt.
    const bool repeated = !IsSpacer(row.id) && std::any_of(layout.begin(), layout.end(),
                                                           [&](const ToolbarRow& r) { return r.id == row.id; });
    if (known && !repeated) layout.push_back(row);
  }
  for (const Item& item : kItems)
    if (std::none_of(layout.begin(), layout.end(), [&](const ToolbarRow& r) { return r.id == item.id; }))
      layout.push_back({item.id, false});
  return layout;
}

std::vector<ToolbarRow> StoredToolbarLayout() {
  CPreferences* prefs = CPreferences::GetPreferences();
  const std::string text = prefs ? prefs->GetString(kToolbarLayoutKey, "") : std::string();
  if (text.empty()) return DefaultToolbarLayout();
  return ParseToolbarLayout(text);
}

void StoreToolbarLayout(const std::vector<ToolbarRow>& layout) {
  if (CPreferences* prefs = CPreferences::GetPreferences()) prefs->SetString(kToolbarLayoutKey, ToolbarLayoutText(layout));
}

// An unknown identifier is returned as its own title.
std::string ToolbarItemTitle(const std::string& id) {
  if (id == kToolbarSeparator) return "Separator";
  if (id == kToolbarFlexibleSpace) return "Flexible Space";
  for (const Item& item : kItems)
    if (id == item.id) return item.title;
  return id;
}

// The widgets live on the stack and the handlers capture them by reference, so RunForWindow must
// not return before the dialog is finished. The handlers end it through SKModal::Abort.
bool RunCustomizeToolbarDialog(Gtk::Window& parent, std::vector<ToolbarRow>& layout) {
  Gtk::Window dialog;
  dialog.set_title("Customize Toolbar");
  dialog.set_transient_for(parent);
  dialog.set_modal(true);
  dialog.set_default_size(360, 420);
  dialog.get_style_context()->add_class("sk-window");

  Columns columns;
  Glib::RefPtr<Gtk::ListStore> store = Gtk::ListStore::create(columns);
  auto fill = [&](const std::vector<ToolbarRow>& rows) {
    store->clear();
    for (const ToolbarRow& r : rows) {
      Gtk::TreeRow row = *store->append();
      row[columns.shown] = r.shown;
      row[columns.title] = ToolbarItemTitle(r.id);
      row[columns.id] = r.id;
    }
  };
  fill(layout);

  Gtk::Box root(Gtk::ORIENTATION_VERTICAL, 8);
  root.set_border_width(12);
  Gtk::Label intro("Tick the items the toolbar shows; they come in the order of the list.");
  intro.set_line_wrap(true);
  intro.set_xalign(0);
  root.pack_start(intro, Gtk::PACK_SHRINK);

  Gtk::Box middle(Gtk::ORIENTATION_HORIZONTAL, 8);
  Gtk::ScrolledWindow scroller;
  scroller.set_shadow_type(Gtk::SHADOW_IN);
  scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  Gtk::TreeView list(store);
  list.set_name("toolbarItems");
  list.set_headers_visible(true);
  list.set_reorderable(true);  // rows can be dragged into another order too
  auto* toggle = Gtk::manage(new Gtk::CellRendererToggle());
  // The renderer only reports the click. The handler must flip the value in the store, or the tick
  // would never change.
  toggle->signal_toggled().connect([&](const Glib::ustring& path) {
    if (Gtk::TreeIter it = store->get_iter(path)) (*it)[columns.shown] = !(*it)[columns.shown];
  });
  // append_column returns the new number of columns, so the index of this one is one less.
  const int shownColumn = list.append_column("Show", *toggle) - 1;
  list.get_column(shownColumn)->add_attribute(toggle->property_active(), columns.shown);
  list.append_column("Item", columns.title);
  scroller.add(list);
  middle.pack_start(scroller, Gtk::PACK_EXPAND_WIDGET);

  Gtk::ButtonBox side(Gtk::ORIENTATION_VERTICAL);
  side.set_layout(Gtk::BUTTONBOX_START);
  side.set_spacing(6);
  Gtk::Button up("Move _Up", true), down("Move _Down", true), addSeparator("Add _Separator", true),
      addSpace("Add Flexible S_pace", true), remove("_Remove", true), defaults("Restore _Defaults", true);
  for (Gtk::Button* b : {&up, &down, &addSeparator, &addSpace, &remove, &defaults}) side.pack_start(*b);
  middle.pack_start(side, Gtk::PACK_SHRINK);
  root.pack_start(middle, Gtk::PACK_EXPAND_WIDGET);

  auto selected = [&] { return list.get_selection()->get_selected(); };
  // The selection signal runs this when another row is chosen. Handlers that move or replace rows
  // call it themselves, because a moved row stays selected while its neighbours change.
  auto validate = [&] {
    Gtk::TreeIter it = selected();
    Gtk::TreeIter first = store->children().begin();
    up.set_sensitive(it && it != first);
    // Stepping past the last row makes an iterator false, so a copy is advanced to learn whether a
    // row follows.
    Gtk::TreeIter next = it;
    down.set_sensitive(it && ++next);
    // Only a separator or space leaves the list; an item is unticked instead.
    remove.set_sensitive(it && IsSpacer(Glib::ustring((*it)[columns.id])));
  };
  list.get_selection()->signal_changed().connect(validate);
  up.signal_clicked().connect([&] {
    Gtk::TreeIter it = selected();
    if (!it || it == store->children().begin()) return;
    Gtk::TreeIter previous = it;
    --previous;
    // The swap exchanges the places of the two rows and the selection stays with the moved one, so
    // repeated clicks carry it further up.
    store->iter_swap(it, previous);
    validate();
  });
  down.signal_clicked().connect([&] {
    Gtk::TreeIter it = selected();
    if (!it) return;
    Gtk::TreeIter next = it;
    if (!++next) return;
    store->iter_swap(it, next);
    validate();
  });
  // The new spacer goes below the selected row, or to the end when none is selected. Selecting it
  // fires the selection signal, which brings the buttons up to date.
  auto add = [&](const char* id) {
    Gtk::TreeIter at = selected();
    Gtk::TreeIter row = at ? store->insert_after(at) : store->append();
    (*row)[columns.shown] = true;
    (*row)[columns.title] = ToolbarItemTitle(id);
    (*row)[columns.id] = id;
    list.get_selection()->select(row);
  };
  addSeparator.signal_clicked().connect([&] { add(kToolbarSeparator); });
  addSpace.signal_clicked().connect([&] { add(kToolbarFlexibleSpace); });
  remove.signal_clicked().connect([&] {
    if (Gtk::TreeIter it = selected(); it && IsSpacer(Glib::ustring((*it)[columns.id]))) store->erase(it);
    validate();
  });
  defaults.signal_clicked().connect([&] {
    // Replaces only the list in the dialog, including spacers the user added. Cancel still leaves
    // the caller's layout as it was.
    fill(DefaultToolbarLayout());
    validate();
  });
  validate();

  Gtk::ButtonBox actions(Gtk::ORIENTATION_HORIZONTAL);
  actions.set_layout(Gtk::BUTTONBOX_END);
  actions.set_spacing(8);
  Gtk::Button cancel("Cancel"), ok("OK");
  actions.pack_start(cancel);
  actions.pack_start(ok);
  root.pack_start(actions, Gtk::PACK_SHRINK);
  dialog.add(root);
  SKSetDefaultButton(dialog, ok);

  bool accepted = false;
  cancel.signal_clicked().connect([&] { SKModal::Abort(&dialog); });
  ok.signal_clicked().connect([&] {
    // Only OK sets this, so Cancel, Escape and the close box all end with false.
    accepted = true;
    SKModal::Abort(&dialog);
  });
  dialog.signal_delete_event().connect(
      [&](GdkEventAny*) {
        // Returning true keeps GTK from destroying the window, which is a local object here.
        SKModal::Abort(&dialog);
        return true;
      },
      false);
  dialog.signal_key_press_event().connect(
      [&](GdkEventKey* event) {
        // Other keys return false and go on to the normal handling, such as the default button.
        if (event->keyval != GDK_KEY_Escape) return false;
        SKModal::Abort(&dialog);
        return true;
      },
      false);
  dialog.show_all();
  SKModal::RunForWindow(dialog);
  dialog.hide();
  if (!accepted) return false;
  // The caller's vector is emptied only once the answer is OK. The rows are then read in their
  // current order, so moves by button and by dragging both count.
  layout.clear();
  for (const Gtk::TreeRow& row : store->children())
    layout.push_back({Glib::ustring(row[columns.id]), bool(row[columns.shown])});
  return true;
}
