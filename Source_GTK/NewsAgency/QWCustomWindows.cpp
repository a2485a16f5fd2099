/*
 * Builds the QW windows for GTK: a modal browser over the QWCustom tree with a collection of
 * chosen entries, several small dialogs, and a panel placed into two kinds of IPTC window. The
 * windows run through RunModally, which comes back once a handler has called SKModal::Abort, and
 * hand their result back as a return value. Browser and panel each work on a custom list and
 * refill their view from it after a change. The panel opens the browser and the lookup dialog
 * through function pointers given to QWCustomFieldsPart and RunQWCaptionLookup.
 * InstallNewsAgencyWindows has to run before the panel can appear.
 */
#include "Source_GTK/NewsAgency/QWCustomWindows.h"

#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/dialog.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>

#include "Foundation/AppUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/StringUtils.h"
#include "NewsAgency/QWForms.h"
#include "Settings/PreferencesApplication.h"
#include "Source_GTK/Framework/CWindowPosition.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/IPTCDialogs/ClassicIPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindow.h"
#include "Source_GTK/IPTCDialogs/IPTCDialogWindowExtension.h"

namespace {

// Links the widget to its wrapper: the constructor sets this tag on the column browser and
// SubclassDlgItem looks the widget up by it, so both must use the same number.
constexpr int32_t kBrowserTag = 1872;
// Command numbers of the context menu. BuildContextMenu offers one of the two, and
// OnContextMenuCommand tells them apart by number.
constexpr int32_t kExcludeItem = 1;
constexpr int32_t kIncludeItem = 2;

// Shared by every browser, reset when one opens.
QWPathList gFindResults;
// Position in gFindResults of the entry last shown. It means something only while the results are
// not empty, so each reader tests for that first.
size_t gFindIndex = 0;
// The innermost browser now running, or null when there is none. Run sets it and puts the former
// value back.
QWCustomBrowserWindow* gCurrentBrowser = nullptr;

// The one-column layout shared by all the lists here. The column has to be added in the
// constructor, since a ListStore takes its layout from the record when it is created.
struct TextColumns : Gtk::TreeModelColumnRecord {
  TextColumns() { add(text); }
  Gtk::TreeModelColumn<Glib::ustring> text;
};
const TextColumns& Columns() {
  // One static instance serves all stores and views, so that the column object used to write a row
  // is the same one the store was created with.
  static const TextColumns columns;
  return columns;
}

// Creates the store, hands it back through the reference and ties it to the view. The view stays
// owned by the caller, which is why it can be a member or a local variable.
Gtk::TreeView* MakeList(Glib::RefPtr<Gtk::ListStore>& store, Gtk::TreeView& view, const char* title) {
  store = Gtk::ListStore::create(Columns());
  view.set_model(store);
  view.append_column(title, Columns().text);
  return &view;
}

// Gives the index of the selected row, or -1 when none is selected. The lists are flat, so the
// first number of the tree path is the whole position, and callers use it directly as an index
// into the vector the rows were filled from.
int SelectedRow(Gtk::TreeView& view) {
  auto it = view.get_selection()->get_selected();
  if (!it) return -1;
  return view.get_model()->get_path(it)[0];
}

// The scroller is managed and so belongs to the container it is packed into, while the child keeps
// its own owner. A width of -1 leaves the width to the layout; only the height is requested.
Gtk::ScrolledWindow* Scrolled(Gtk::Widget& child, int height) {
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow);
  scroller->set_shadow_type(Gtk::SHADOW_IN);
  scroller->set_size_request(-1, height);
  scroller->add(child);
  return scroller;
}

// Cancel and the default button at the end of a new row of the box.
Gtk::Box* AddEndButtons(Gtk::Box& content, Gtk::Button*& cancel, Gtk::Button*& ok, const char* okTitle) {
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  cancel = Gtk::manage(new Gtk::Button("Cancel"));
  ok = Gtk::manage(new Gtk::Button(okTitle));
  // With pack_end the first button packed lands furthest right, so the default button sits at the
  // edge and Cancel to its left.
  row->pack_end(*ok, false, false);
  row->pack_end(*cancel, false, false);
  content.pack_start(*row, false, false);
  // Returned so that a caller can put more buttons at the left of the same row, as the lookup
  // dialog does with its Write-in button.
  return row;
}

// A dialog built here that reopens where the user left it, under its own name.
class KeptPlace : public CWindowPosition {
 public:
  KeptPlace(Gtk::Window& window, std::string name) : m_window(window), m_name(std::move(name)) {}
  // These dialogs have no CWnd, so the base class gets null here and works with the Gtk window
  // instead.
  CWnd* GetPositionedWindow() override { return nullptr; }
  const std::string& GetPositionName() override { return m_name; }
  Gtk::Window* GetPositionedGtkWindow() override { return &m_window; }

 private:
  // Only a reference: the window must outlive this object. The dialogs ensure that by declaring
  // the place after the window, so it is destroyed first.
  Gtk::Window& m_window;
  std::string m_name;
};

// With a place, the window opens where it was left and its place is kept as it closes.
void RunModally(Gtk::Window& window, std::function<void()> onClose, KeptPlace* place = nullptr) {
  // Connected ahead of the default handler and returning true, so GTK does not destroy the window
  // on a close request. The callback ends the modal run instead, and the window is hidden below
  // once that run is over.
  window.signal_delete_event().connect(
      [onClose](GdkEventAny*) {
        onClose();
        return true;
      },
      false);
  if (place) place->RestoreWindowPosition();
  SKModal::RunForWindow(window);
  // The place is read before hide, while the window is still on screen and has a position to
  // report.
  if (place) place->SaveWindowPosition();
  window.hide();
}

// Escape closes the window as its close box does; Return presses the default
// button (when it is enabled) whichever control has the focus.
void DialogKeys(Gtk::Window& window, std::function<void()> onClose, Gtk::Button* defaultButton) {
  // Connected ahead of the default handler, so these keys are seen before the focused list, entry
  // or button can use them.
  window.signal_key_press_event().connect(
      [onClose, defaultButton](GdkEventKey* event) {
        if (event->keyval == GDK_KEY_Escape) {
          onClose();
          return true;
        }
        const bool enter =
            event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter;
        // Other keys, and Return in a dialog with no default button, go on to the focused control.
        if (!enter || !defaultButton) return false;
        // A disabled default button still swallows Return, so the key cannot set off something
        // else that happens to have the focus.
        if (defaultButton->is_sensitive()) defaultButton->clicked();
        return true;
      },
      false);
}

}  // namespace

// ---- the browser ----

QWCustomBrowserWindow::QWCustomBrowserWindow(const IPTCQWCustomList& list) : m_collection(list) {
  m_window.set_title("QW Custom Fields");
  m_window.set_name("QWCustomBrowser");
  m_window.set_default_size(760, 560);
  m_window.set_size_request(600, 450);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
  content->set_border_width(10);
  m_window.add(*content);

  auto* find = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  m_findField.set_hexpand(true);
  m_findField.set_placeholder_text("Find");
  find->pack_start(m_findField, true, true);
  find->pack_start(m_exactCheckbox, false, false);
  find->pack_start(m_findButton, false, false);
  find->pack_start(m_previousButton, false, false);
  find->pack_start(m_nextButton, false, false);
  content->pack_start(*find, false, false);
  m_findStatus.set_xalign(0);
  content->pack_start(m_findStatus, false, false);

  m_browserView = Gtk::manage(new SKColumnBrowser());
  // Must be set before SubclassDlgItem runs further down, which finds the widget by this tag.
  SKSetTag(*m_browserView, kBrowserTag);
  m_browserView->set_size_request(560, 220);
  m_browserView->set_vexpand(true);
  content->pack_start(*m_browserView, true, true);
  m_pathText.set_xalign(0);
  m_pathText.set_selectable(true);
  content->pack_start(m_pathText, false, false);
  m_notes.set_editable(false);
  m_notes.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  content->pack_start(*Scrolled(m_notes, 70), false, true);

  MakeList(m_collectionStore, m_collectionView, "Collection");
  content->pack_start(*Scrolled(m_collectionView, 100), false, true);
  auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  buttons->pack_start(m_addButton, false, false);
  buttons->pack_start(m_removeButton, false, false);
  buttons->pack_start(m_clearButton, false, false);
  buttons->pack_start(m_helpButton, false, false);
  buttons->pack_end(m_saveButton, false, false);
  buttons->pack_end(m_cancelButton, false, false);
  content->pack_start(*buttons, false, false);
  content->show_all();
  SKTheme::skinWindow(m_window);

  // The handlers capture this and are connected to widgets that are members of the window object,
  // so they are not called after it is gone.
  m_findButton.signal_clicked().connect([this] { OnFind(); });
  m_nextButton.signal_clicked().connect([this] { OnNext(); });
  m_previousButton.signal_clicked().connect([this] { OnPrevious(); });
  m_addButton.signal_clicked().connect([this] { OnAddPath(); });
  m_removeButton.signal_clicked().connect([this] { OnRemove(); });
  m_clearButton.signal_clicked().connect([this] { OnClear(); });
  m_helpButton.signal_clicked().connect([] { RunQWCustomHelpDialog(); });
  m_saveButton.signal_clicked().connect([this] { OnSave(); });
  m_cancelButton.signal_clicked().connect([this] { OnCancel(); });
  m_findField.signal_changed().connect([this] { UpdateControls(); });
  m_findField.signal_activate().connect([this] { OnFind(); });
  m_collectionView.get_selection()->signal_changed().connect([this] { UpdateControls(); });
  // Find turns into Options while Alt is held.
  auto altWatch = [this](GdkEventKey* event) {
    // Either Alt key switches the label. This is display only: OnFind asks for the key state
    // itself when the button is used.
    if (event->keyval == GDK_KEY_Alt_L || event->keyval == GDK_KEY_Alt_R) {
      const char* label = event->type == GDK_KEY_PRESS ? "Options" : "Find";
      // A held key repeats its press event, so the label is set only when it really changes.
      if (m_findButton.get_label() != label) m_findButton.set_label(label);
    }
    // Alt is watched, not consumed; the event goes on to the other handlers.
    return false;
  };
  m_window.signal_key_press_event().connect(altWatch, false);
  m_window.signal_key_release_event().connect(altWatch, false);

  m_browser = std::make_unique<CSKColumnBrowser>(this, false);
  // The wrapper must have the Gtk window attached before SubclassDlgItem can search it for the
  // tagged widget.
  m_wnd.Attach(&m_window);
  if (!m_browser->SubclassDlgItem(&m_wnd, kBrowserTag)) SKLog("QW custom browser: the column browser did not bind");
  m_browser->LoadColumnZero();

  // The results are shared between browsers, so those of an earlier one are dropped here. Next and
  // Previous stay disabled until a find gives at least two results.
  gFindResults.clear();
  gFindIndex = 0;
  m_nextButton.set_sensitive(false);
  m_previousButton.set_sensitive(false);
  // The selection starts with the root alone. The rest of the class relies on this: element 0 is
  // the root, and a size below 2 means that no entry is selected.
  m_selection = {};
  if (QWCustom* db = QWCustom::GetQWCustom()) m_selection.push_back(db->root());
  FillCollection();
}

QWCustomBrowserWindow::~QWCustomBrowserWindow() {
  // Clears the global only if it still points here, so that the destruction of one browser does
  // not unset another that is running.
  if (gCurrentBrowser == this) gCurrentBrowser = nullptr;
  // Released by hand so that the wrapper goes while the window and the widget it is bound to still
  // exist, whatever the order in which the members are declared.
  m_browser.reset();
}

QWCustomBrowserWindow* QWCustomBrowserWindow::Current() { return gCurrentBrowser; }

bool QWCustomBrowserWindow::Run() {
  // The former browser is remembered and restored, so a browser opened from within another leaves
  // the outer one current when it ends.
  QWCustomBrowserWindow* outer = gCurrentBrowser;
  gCurrentBrowser = this;
  // The close box counts as Cancel: it ends with OnCancel, so Run returns false.
  RunModally(m_window, [this] { OnCancel(); });
  gCurrentBrowser = outer;
  return m_saved;
}

void QWCustomBrowserWindow::End(bool saved) {
  // Set before the abort, because Run returns this value as soon as the modal run has ended.
  m_saved = saved;
  SKModal::Abort(&m_window);
}
void QWCustomBrowserWindow::OnSave() { End(true); }
void QWCustomBrowserWindow::OnCancel() { End(false); }

// Finds the item whose children fill a column by walking from the root along the rows selected in
// the columns to its left. Column 0 gives the root. Column 2, with row 3 selected in column 0 and
// row 1 in column 1, gives child 1 of the root's child 3. Without a database the result is null.
QWCustomItem* QWCustomBrowserWindow::ParentForColumn(int16_t column) {
  QWCustom* db = QWCustom::GetQWCustom();
  if (!db) return nullptr;
  QWCustomItem* item = db->root();
  for (int16_t c = 0; c < column && item; ++c) {
    const int16_t row = m_browser->GetSelectedRowInColumn(c);
    // The row comes from the widget, so it is checked against the number of children before it is
    // used as an index.
    if (row >= 0 && size_t(row) < item->getChildCount()) item = item->getChild(size_t(row));
  }
  return item;
}

QWCustomItem* QWCustomBrowserWindow::EntryAt(int16_t row, int16_t column) {
  QWCustomItem* parent = ParentForColumn(column);
  // A row below 0 stands for no row and gives null, as does a missing parent. Callers test the
  // result before using it.
  return parent && row >= 0 ? parent->getChild(size_t(row)) : nullptr;
}

int QWCustomBrowserWindow::GetNumberOfRowsInColumn(int16_t column) {
  QWCustomItem* parent = ParentForColumn(column);
  // No database means no rows, which leaves the browser empty.
  return parent ? int(parent->getChildCount()) : 0;
}

void QWCustomBrowserWindow::GetCellAtRowColumn(CSKColumnBrowserCell& cell, int16_t row, int16_t column) {
  // These values stay in place when no item is found for the cell, so a mismatch between view and
  // tree shows up as text. Otherwise the name and the leaf state are overwritten at the end.
  cell.text = "ERROR";
  cell.leaf = true;
  cell.bold = true;
  cell.color = 0;
  QWCustomItem* item = EntryAt(row, column);
  // The first column keeps the bold type set above; the columns to its right are plain.
  if (column > 0) {
    cell.bold = false;
    // Placeholders in grey.
    cell.color = item && item->isPlaceholder() ? 0x80808000u : 0;
  }
  if (!item) return;
  cell.text = item->getName();
  // An item with children is no leaf, so a further column can open to its right.
  cell.leaf = item->getChildCount() == 0;
}

// Offers exactly one command, the opposite of the item's present state. The item comes from the
// clicked cell, but the field from the current selection. The menu stays empty if either is
// missing or the field itself is not searchable.
void QWCustomBrowserWindow::BuildContextMenu(CMenu& menu, int16_t row, int16_t column) {
  if (row < 0) return;
  QWCustomItem* item = EntryAt(row, column);
  QWCustomField* field = QWCustom::GetPathField(m_selection);
  if (!item || !field || !field->isSearchable()) return;
  if (item->isSearchable())
    menu.AppendMenu(0, kExcludeItem, "Exclude branch from Caption Lookup");
  else
    menu.AppendMenu(0, kIncludeItem, "Include branch in Caption Lookup");
}

void QWCustomBrowserWindow::OnContextMenuCommand(int32_t commandID, int16_t row, int16_t column) {
  // Include sets the flag and the other command clears it. A cell that has no item is ignored.
  if (QWCustomItem* item = EntryAt(row, column)) item->setSearchable(commandID == kIncludeItem);
}

void QWCustomBrowserWindow::OnItemDoubleClicked() {
  // Brings m_selection up to date with the browser first, since the path is read from it below.
  SelectionChanged();
  // Only the root, or nothing at all, is in the path, so there is no entry to add.
  if (m_selection.size() < 2) return;
  IPTCAddQWCustomField(m_collection, QWCustom::GetPathFieldName(m_selection), QWCustom::GetPathTermName(m_selection),
                       QWCustom::GetPathTermId(m_selection));
  FillCollection();
}

// Rebuilds m_selection from the rows selected in the browser and shows its path and notes. It is
// called directly after a programmed selection too, so that the path, the notes and the buttons
// agree with the columns.
void QWCustomBrowserWindow::SelectionChanged() {
  m_selection.clear();
  QWCustom* db = QWCustom::GetQWCustom();
  if (db) {
    m_selection.push_back(db->root());
    std::vector<int16_t> rows;
    m_browser->GetSelectionPath(rows);
    QWCustomItem* item = db->root();
    for (int16_t row : rows) {
      item = item ? item->getChild(size_t(row)) : nullptr;
      // Stops at the first row without an item, so m_selection holds no null pointers and keeps
      // the part of the path that was found.
      if (!item) break;
      m_selection.push_back(item);
    }
  }
  std::string path;
  // Starts at 1 to leave out the root, and skips placeholders. Root, A, a placeholder and B give
  // "A:B".
  for (size_t i = 1; i < m_selection.size(); ++i) {
    if (m_selection[i]->isPlaceholder()) continue;
    if (!path.empty()) path += ":";
    path += m_selection[i]->getName();
  }
  m_pathText.set_text(path);
  // The notes are those of the last entry only. With just the root selected the text is empty,
  // which also clears the notes of the previous entry.
  std::string notes = m_selection.size() > 1 ? m_selection.back()->getNotes() : std::string();
  NormalizeLineEndings(notes);
  m_notes.get_buffer()->set_text(notes);
  UpdateControls();
}

// Sets the buttons from the current state alone, so it can be called at any time and as often as
// needed. Both views and the find field lead here when they change.
void QWCustomBrowserWindow::UpdateControls() {
  const bool rows = !m_rowEntries.empty();
  m_clearButton.set_sensitive(rows);
  m_removeButton.set_sensitive(rows && SelectedRow(m_collectionView) >= 0);
  // Counted in bytes, the same measure as in OnFind, so button and action agree: "a" leaves the
  // button disabled and "ab" enables it.
  m_findButton.set_sensitive(m_findField.get_text().bytes() > 1);
  QWCustomItem* last = m_selection.size() > 1 ? m_selection.back() : nullptr;
  // Add needs a term: neither a placeholder nor an authority itself can be put in the collection
  // with it.
  m_addButton.set_sensitive(last && !last->isPlaceholder() && !last->isField());
}

// Refills the view from m_collection, which holds the truth; the rows are only its display. Call
// it after each change to the collection.
void QWCustomBrowserWindow::FillCollection() {
  const QWListRows rows = QWFillCustomFieldList(m_collection);
  m_collectionStore->clear();
  for (const std::string& row : rows.rows) (*m_collectionStore->append())[Columns().text] = row;
  // Set before UpdateControls, which decides from these entries whether Remove and Clear are
  // available.
  m_rowEntries = rows.entries;
  UpdateControls();
}

void QWCustomBrowserWindow::OnAddPath() {
  UpdateControls();
  // The button state doubles as the test of whether the path can be added, which is why
  // UpdateControls runs just before.
  if (!m_addButton.get_sensitive()) return;
  IPTCAddQWCustomField(m_collection, QWCustom::GetPathFieldName(m_selection), QWCustom::GetPathTermName(m_selection),
                       QWCustom::GetPathTermId(m_selection));
  FillCollection();
}

void QWCustomBrowserWindow::OnRemove() {
  // The rows are worked out afresh from the collection, in the same way as for the view, so the
  // selected row number refers to the same entry in both.
  QWListRows rows = QWFillCustomFieldList(m_collection);
  QWRemoveRow(m_collection, rows, SelectedRow(m_collectionView));
  FillCollection();
}

void QWCustomBrowserWindow::OnClear() {
  IPTCClearQWCustom(m_collection);
  FillCollection();
}

// Turns a path of items into the row numbers the browser needs. The root has no column, so the
// loop starts at 1 and each index is the position of an item among the children of the one before
// it. A path of four items gives three rows.
void QWCustomBrowserWindow::SelectPath(const QWPath& path) {
  std::vector<int16_t> rows;
  for (size_t i = 1; i < path.size(); ++i) {
    const int index = path[i - 1]->indexOfChild(path[i]);
    // If an item is no longer among its parent's children, the part of the path above it is still
    // selected.
    if (index < 0) break;
    rows.push_back(int16_t(index));
  }
  m_browser->SetSelectionPath(rows);
  SelectionChanged();
}

// Runs a search and shows one of its results. The results and the index go into the shared
// variables, where OnNext and OnPrevious take them up.
void QWCustomBrowserWindow::OnFind() {
  // The same button opens the options while the key is held. No search is made then and the
  // earlier results stay.
  if (AppUtils::IsOptionKeyDown()) {
    RunQWCustomFindPrefsDialog();
    return;
  }
  const std::string text = m_findField.get_text();
  // Repeated here because Return in the find field calls this method even when the button is
  // disabled.
  if (text.size() <= 1) return;
  gFindResults.clear();
  gFindIndex = 0;
  bool more = false;
  // The return value says whether there was more than the results hold; it is used only for the
  // status text.
  if (QWCustom* db = QWCustom::GetQWCustom()) more = db->root()->find(text, m_exactCheckbox.get_active(), gFindResults);
  // The setting and the number of results decide together whether the user picks from a list.
  // Otherwise the first result is shown, as the index is still 0.
  if (QWShowFindResultsList(GetApplicationSettings().qwCustomShowFindWhen, gFindResults.size())) {
    const int chosen = RunQWCustomFindResultsDialog(gFindResults);
    if (chosen < 0) return;
    // Next and Previous go on from the chosen row, because the dialog's row number is an index
    // into these same results.
    gFindIndex = size_t(chosen);
  }
  m_findStatus.set_text(QWFindStatus(gFindResults.size(), more));
  // Stepping needs at least two results; with one there is nowhere else to go.
  const bool several = gFindResults.size() > 1;
  m_nextButton.set_sensitive(several);
  m_previousButton.set_sensitive(several);
  if (!gFindResults.empty()) SelectPath(gFindResults[gFindIndex]);
}

void QWCustomBrowserWindow::OnNext() {
  if (gFindResults.empty()) return;
  // The index moves before the path is selected, so the selection and the status below both
  // describe the new position.
  gFindIndex = QWNextIndex(gFindIndex, gFindResults.size());
  SelectPath(gFindResults[gFindIndex]);
  m_findStatus.set_text(QWStepStatus(gFindIndex, gFindResults.size()));
}

void QWCustomBrowserWindow::OnPrevious() {
  if (gFindResults.empty()) return;
  gFindIndex = QWPreviousIndex(gFindIndex, gFindResults.size());
  SelectPath(gFindResults[gFindIndex]);
  m_findStatus.set_text(QWStepStatus(gFindIndex, gFindResults.size()));
}

// ---- the small dialogs ----

int RunQWCustomFindResultsDialog(const QWPathList& results) {
  Gtk::Window window;
  window.set_title("Find Results");
  window.set_name("QWCustomFindResultsDialog");
  window.set_default_size(480, 320);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
  content->set_border_width(10);
  Glib::RefPtr<Gtk::ListStore> store;
  Gtk::TreeView list;
  MakeList(store, list, "Found");
  // One row for each path, in the same order, so that a row number is also an index into results.
  for (const QWPath& path : results) (*store->append())[Columns().text] = QWCustom::GetPathText(path);
  content->pack_start(*Scrolled(list, 240), true, true);
  Gtk::Button *cancel = nullptr, *choose = nullptr;
  AddEndButtons(*content, cancel, choose, "Select");
  window.add(*content);
  content->show_all();
  SKTheme::skinWindow(window);
  int chosen = -1;
  // Only a row of the results ends the dialog with a choice.
  auto take = [&] {
    const int row = SelectedRow(list);
    if (row < 0 || size_t(row) >= results.size()) return;
    chosen = row;
    SKModal::Abort(&window);
  };
  // The button and a double-click on a row share one check, so both end the dialog under the same
  // condition.
  choose->signal_clicked().connect(take);
  list.signal_row_activated().connect([&](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { take(); });
  cancel->signal_clicked().connect([&] { SKModal::Abort(&window); });
  RunModally(window, [&] { SKModal::Abort(&window); });
  return chosen;
}

void RunQWCustomFindPrefsDialog() {
  Gtk::Window window;
  window.set_title("Find Options");
  window.set_name("QWCustomFindPrefsDialog");
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
  content->set_border_width(10);
  content->pack_start(*Gtk::manage(new Gtk::Label("Show the list of found items:")), false, false);
  Gtk::ComboBoxText combo;
  // The position of a title is the value kept in the settings: "Never" is 0, "For 4 or more" is 4
  // and "For 6 or more" is 5. Titles must therefore keep their order, and a new one in the middle
  // would change the meaning of values already stored.
  for (const char* title : {"Never", "Always", "For 2 or more", "For 3 or more", "For 4 or more", "For 6 or more",
                            "For 11 or more", "For 16 or more", "For 21 or more"})
    combo.append(title);
  const int current = GetApplicationSettings().qwCustomShowFindWhen;
  // There are nine titles, so valid values run from 0 to 8. One outside that range is shown as
  // "Never".
  combo.set_active(current >= 0 && current <= 8 ? current : 0);
  content->pack_start(combo, false, false);
  Gtk::Button *cancel = nullptr, *ok = nullptr;
  AddEndButtons(*content, cancel, ok, "OK");
  window.add(*content);
  content->show_all();
  SKTheme::skinWindow(window);
  ok->signal_clicked().connect([&] {
    // The setting is written only here; Cancel and the close box leave it as it was.
    GetApplicationSettings().qwCustomShowFindWhen = combo.get_active_row_number();
    SKModal::Abort(&window);
  });
  cancel->signal_clicked().connect([&] { SKModal::Abort(&window); });
  RunModally(window, [&] { SKModal::Abort(&window); });
}

// Shown as it stands in the help dialog. It describes the browser's buttons, the Alt key and the
// context menu in words, so a change to their behaviour needs a change here.
const char* const kQWCustomHelpText =
    "The columns show the Quenby Wire authorities and, to their right, the terms under the "
    "selected entry. A term with several broader terms appears under each of them.\n\n"
    "Select a term and click Add to put it in the collection at the bottom; double-clicking "
    "a term adds it too. Remove takes the selected entry out of the collection, Clear empties "
    "it. Save gives the collection to the photo (or the Stationery Pad); Cancel leaves it as "
    "it was.\n\n"
    "Type two or more letters of a name and click Find (or press Return) to find entries; Exact finds "
    "whole names only. Next and Previous step through what was found. Hold down Alt and "
    "click Options to choose when the list of found entries is shown.\n\n"
    "Right-click an entry to include it in caption lookup or to exclude it, with everything "
    "under it. Notes of the selected term are shown below the columns.";

void RunQWCustomHelpDialog() {
  Gtk::Window window;
  window.set_title("QW Custom Fields Help");
  window.set_name("QWCustomHelpDialog");
  window.set_default_size(460, 360);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
  content->set_border_width(10);
  Gtk::TextView text;
  text.set_name("helpTextView");
  text.set_editable(false);
  text.set_cursor_visible(false);
  text.set_wrap_mode(Gtk::WRAP_WORD);
  text.get_buffer()->set_text(kQWCustomHelpText);
  auto* scroller = Scrolled(text, 260);
  // No horizontal scrolling: the text wraps at words to the width of the window and scrolls only
  // up and down.
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  content->pack_start(*scroller, true, true);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  auto* close = Gtk::manage(new Gtk::Button("Close"));
  row->pack_end(*close, false, false);
  content->pack_start(*row, false, false);
  window.add(*content);
  content->show_all();
  SKTheme::skinWindow(window);
  close->signal_clicked().connect([&] { SKModal::Abort(&window); });
  RunModally(window, [&] { SKModal::Abort(&window); });
}

// ---- write-ins ----

// The warning as laid out, with one "%s" for the write-in.
const char kAddWriteInWarning[] = "Add \"%s\" as a write-in to:";

// Asks for the authority that is to take the text as a write-in and adds it there. Returns true
// when Add was used, so that the caller can search again, and false on Cancel, Escape or closing.
bool RunAddWriteInDialog(const std::string& text) {
  std::vector<QWCustomField*> offered;
  if (QWCustom* db = QWCustom::GetQWCustom())
    for (size_t i = 0; i < db->root()->getChildCount(); ++i) {
      QWCustomItem* item = db->root()->getChild(i);
      // Only editable authorities can take a write-in. The check for a field must come with it, as
      // it is what makes the cast below valid.
      if (item->isField() && item->isEditable()) offered.push_back(static_cast<QWCustomField*>(item));
    }
  Gtk::Window window;
  window.set_title("Add Write-in");
  window.set_name("QWAddWriteInDialog");
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
  content->set_border_width(10);
  // The text fills the template's one "%s"; it is never itself used as a format.
  std::string warning = kAddWriteInWarning;
  // Replaces the two characters of the marker. The marker has to stay in the template: without it
  // find would return npos and replace would throw. A "%s" within the text itself is left alone,
  // since only the first one is replaced, once.
  warning.replace(warning.find("%s"), 2, text);
  auto* warningText = Gtk::manage(new Gtk::Label(warning));
  warningText->set_name("writeInWarningStatic");
  warningText->set_xalign(0);
  content->pack_start(*warningText, false, false);
  Gtk::ComboBoxText combo;
  combo.set_name("writeInFieldCombo");
  // Filled in the order of offered, so that the active row number is the index of the chosen
  // authority.
  for (QWCustomField* field : offered) combo.append(field->getName());
  if (!offered.empty()) combo.set_active(0);
  content->pack_start(combo, false, false);
  Gtk::Button *cancel = nullptr, *add = nullptr;
  AddEndButtons(*content, cancel, add, "Add");
  // An empty term is no write-in: Add waits for text as it waits for an authority.
  add->set_sensitive(!offered.empty() && !text.empty());
  add->set_can_default(true);
  window.add(*content);
  content->show_all();
  // A button can become the default only when it is allowed to and is already inside a window, so
  // this follows set_can_default and window.add.
  add->grab_default();
  SKTheme::skinWindow(window);
  bool ok = false;
  add->signal_clicked().connect([&] {
    const int row = combo.get_active_row_number();
    // The row is -1 when nothing is active. The new id is asked of the same authority that
    // receives the write-in.
    if (row >= 0 && size_t(row) < offered.size())
      offered[size_t(row)]->addWriteIn(text, offered[size_t(row)]->getWriteInId());
    // OK also without a chosen authority: the caller's new search then finds nothing new.
    ok = true;
    SKModal::Abort(&window);
  });
  cancel->signal_clicked().connect([&] { SKModal::Abort(&window); });
  // Escape takes the same way out as the close box, leaving the result false. Return presses Add,
  // but only while it is enabled.
  DialogKeys(window, [&] { SKModal::Abort(&window); }, add);
  // The name is the key under which the place is kept, so it should stay the same between runs and
  // differ from that of the other dialogs.
  KeptPlace place(window, "QWAddWriteInDialog");
  RunModally(window, [&] { SKModal::Abort(&window); }, &place);
  return ok;
}

// Shows where a write-in's name was found in the data and asks what to do with the write-in.
// Returns true only for the Remove button; removing it is left to the caller.
bool RunWriteInExistsDialog(const std::string& name, const QWPathList& paths) {
  Gtk::Window window;
  window.set_title("Write-in Exists");
  window.set_name("QWWriteInExistsDialog");
  window.set_default_size(420, 260);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
  content->set_border_width(10);
  auto* message = Gtk::manage(new Gtk::Label("The write-in \"" + name +
                                             "\" is now part of the Quenby Wire data. It was found here:"));
  message->set_xalign(0);
  message->set_line_wrap(true);
  content->pack_start(*message, false, false);
  Glib::RefPtr<Gtk::ListStore> store;
  Gtk::TreeView list;
  list.set_name("existingPathsListbox");
  MakeList(store, list, "Found");
  list.set_headers_visible(false);
  // The rows come from the paths alone.
  for (const QWPath& path : paths)
    (*store->append())[Columns().text] = QWCustom::GetPathTermName(path) + " (" + QWCustom::GetPathText(path) + ")";
  content->pack_start(*Scrolled(list, 140), true, true);
  auto* question = Gtk::manage(new Gtk::Label("Keep the write-in, or remove it?"));
  question->set_xalign(0);
  content->pack_start(*question, false, false);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  auto* keep = Gtk::manage(new Gtk::Button("Keep"));
  auto* remove = Gtk::manage(new Gtk::Button("Remove"));
  row->pack_end(*remove, false, false);
  row->pack_end(*keep, false, false);
  content->pack_start(*row, false, false);
  // Remove is the dialog's OK: the agency's own term makes the write-in redundant.
  remove->set_can_default(true);
  window.add(*content);
  content->show_all();
  remove->grab_default();
  SKTheme::skinWindow(window);
  // The first path is selected if there is one; an empty list has no first row to select.
  if (!store->children().empty()) list.get_selection()->select(store->children().begin());
  // The list has the focus for the arrow keys, yet Return still presses Remove, because DialogKeys
  // sees the key before the list does.
  list.grab_focus();
  bool removeIt = false;
  keep->signal_clicked().connect([&] { SKModal::Abort(&window); });
  remove->signal_clicked().connect([&] {
    // Set before the abort, since the function returns it once the modal run is over.
    removeIt = true;
    SKModal::Abort(&window);
  });
  // Closing the window or Escape keeps the write-in, which changes nothing.
  DialogKeys(window, [&] { SKModal::Abort(&window); }, remove);
  KeptPlace place(window, "QWWriteInExistsDialog");
  RunModally(window, [&] { SKModal::Abort(&window); }, &place);
  return removeIt;
}

namespace {

// ---- caption lookup ----

QWPath RunLookupDialog(const std::string& text) {
  Gtk::Window window;
  window.set_title("Caption Lookup");
  window.set_name("QWLookupResultsDialog");
  window.set_default_size(520, 420);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
  content->set_border_width(10);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
  Gtk::Entry edit;
  edit.set_text(text);
  edit.set_hexpand(true);
  auto* lookup = Gtk::manage(new Gtk::Button("Lookup"));
  row->pack_start(edit, true, true);
  row->pack_start(*lookup, false, false);
  content->pack_start(*row, false, false);
  Gtk::Label label("Results:");
  label.set_xalign(0);
  content->pack_start(label, false, false);
  Glib::RefPtr<Gtk::ListStore> store;
  Gtk::TreeView list;
  MakeList(store, list, "Term");
  content->pack_start(*Scrolled(list, 200), true, true);
  Gtk::TextView notes;
  notes.set_editable(false);
  content->pack_start(*Scrolled(notes, 60), false, true);
  Gtk::Button *cancel = nullptr, *select = nullptr;
  Gtk::Box* buttons = AddEndButtons(*content, cancel, select, "Select");
  auto* writeIn = Gtk::manage(new Gtk::Button("Write-in"));
  buttons->pack_start(*writeIn, false, false);
  window.add(*content);
  content->show_all();
  SKTheme::skinWindow(window);

  QWPathList results;
  QWPath chosen;
  auto search = [&](bool all) {
    results.clear();
    const std::string lookupText = edit.get_text();
    // With no database or an empty text the results stay empty, and that is treated like a search
    // that found nothing.
    if (QWCustom* db = QWCustom::GetQWCustom(); db && !lookupText.empty())
      db->root()->captionLookup(lookupText, false, results, all);
  };
  // Shows the notes of the selected row. The index is checked because the signal can also come
  // while the list is being emptied or refilled.
  auto selectionChanged = [&] {
    const int r = SelectedRow(list);
    select->set_sensitive(r >= 0);
    std::string text = r >= 0 && size_t(r) < results.size() ? QWCustom::GetPathTermNotes(results[size_t(r)]) : "";
    NormalizeLineEndings(text);
    notes.get_buffer()->set_text(text);
  };
  // Searches in two passes: first the searchable branches, then all of them if that gave nothing,
  // with a label that says so. The alert sounds only when both are empty.
  auto run = [&] {
    store->clear();
    notes.get_buffer()->set_text("");
    label.set_text("Results:");
    search(false);
    if (results.empty()) {
      label.set_text("No results found in searchable branches. Results for all:");
      search(true);
      if (results.empty()) AppUtils::PlayAlertSound();
    }
    // The results are complete before the first row is added, so a selection signal raised while
    // filling finds the matching path.
    for (const QWPath& path : results)
      (*store->append())[Columns().text] = QWCustom::GetPathTermName(path) + " (" + QWCustom::GetPathText(path) + ")";
    if (!results.empty()) {
      list.get_selection()->select(store->children().begin());
      list.grab_focus();
    }
    // Called directly as well, because an empty result changes no selection and would otherwise
    // leave Select in its old state.
    selectionChanged();
  };
  auto choose = [&] {
    const int r = SelectedRow(list);
    if (r < 0 || size_t(r) >= results.size()) return;
    // The path is copied out, so it does not depend on the results list any more.
    chosen = results[size_t(r)];
    // The chosen term goes into the recent lookups of the settings, from which the panel fills its
    // Recent menu.
    QWAddRecentLookup(GetApplicationSettings().qwCustomRecentLookups, QWCustom::GetPathCustomField(chosen));
    SKModal::Abort(&window);
  };
  lookup->signal_clicked().connect(run);
  writeIn->signal_clicked().connect([&] {
    // The search is repeated after an added write-in, so that it appears in the list and can be
    // selected.
    if (RunAddWriteInDialog(edit.get_text())) run();
  });
  edit.signal_activate().connect(run);
  select->signal_clicked().connect(choose);
  list.signal_row_activated().connect([&](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { choose(); });
  list.get_selection()->signal_changed().connect(selectionChanged);
  cancel->signal_clicked().connect([&] { SKModal::Abort(&window); });
  // The first search runs before the window is shown, so the dialog opens with its results.
  run();
  RunModally(window, [&] { SKModal::Abort(&window); });
  return chosen;
}

// Runs the browser on the list and replaces the list only after Save. False means that it is
// unchanged.
bool EditInAuthorityBrowser(IPTCQWCustomList& list) {
  QWCustomBrowserWindow browser(list);
  if (!browser.Run()) return false;
  list = browser.Collection();
  return true;
}

// ---- the QW part of the IPTC windows ----

// What the QW part needs of the IPTC window it joins (current or classic).
struct QWHost {
  Gtk::Box* parent = nullptr;     // the part goes into this box
  Gtk::Widget* before = nullptr;  // in front of this child
  // Looks the caption up each time it is needed and may return null, which the panel's methods
  // test for.
  std::function<Gtk::TextView*()> caption;
  // Filled in by AddQWPanel. Actions that change the list go through it, so that the window can
  // run them as its own.
  std::function<void(const std::function<void()>&)> runAction;
};

// The QW controls inside an IPTC window: a list, its buttons and, for the pad, two check boxes. It
// keeps no list of its own to edit but works on the part it is given, and Refresh brings the
// controls in line with that part.
class QWPanel {
 public:
  QWPanel(QWHost host, QWCustomFieldsPart& part, bool pad) : m_host(std::move(host)), m_part(part), m_pad(pad) {}

  // Creates the controls and puts them in front of the host's chosen child. It is called once,
  // after the panel is held by the window.
  void Build() {
    Gtk::Box* parent = m_host.parent;
    if (!parent) {
      SKLog("QW forms: the IPTC window has no place for the custom fields");
      return;
    }
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    box->set_name("qwCustomFields");
    MakeList(m_store, m_list, "QW Custom Fields");
    m_list.set_name("qwListBox");
    box->pack_start(*Scrolled(m_list, 90), true, true);
    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    // Makes a button whose action runs through the host and is followed by a refresh, so that no
    // single action has to update the view itself.
    auto add = [&](const char* label, const char* name, std::function<void()> action) {
      auto* b = Gtk::manage(new Gtk::Button(label));
      b->set_name(name);
      // A click does not take the focus, so the user stays in the caption or another field while
      // using these buttons.
      b->set_focus_on_click(false);
      b->signal_clicked().connect([this, action] {
        m_host.runAction(action);
        Refresh();
      });
      buttons->pack_start(*b, false, false);
      return b;
    };
    add("Custom...", "qwCustomButton", [this] { m_part.Browse(&EditInAuthorityBrowser); });
    // The row is read when the action runs, so it is the one selected at the time of the click.
    m_remove = add("Remove", "qwRemoveButton", [this] { m_part.RemoveRow(SelectedRow(m_list)); });
    m_clear = add("Clear", "qwClearButton", [this] { m_part.Clear(); });
    add("Lookup", "qwLookupButton", [this] { Lookup(); });
    m_recent = Gtk::manage(new Gtk::MenuButton);
    m_recent->set_label("Recent");
    m_recent->set_name("qwRecentLookupsButton");
    m_recentMenu = Gtk::manage(new Gtk::Menu);
    m_recent->set_popup(*m_recentMenu);
    // Connected ahead of the button's own handler, so the menu already holds the current entries
    // when it opens.
    m_recent->signal_pressed().connect([this] { FillRecent(); }, false);
    buttons->pack_start(*m_recent, false, false);
    // Underlines the list's terms in the caption while held down.
    auto* hold = Gtk::manage(new Gtk::Button("Show Terms"));
    hold->set_name("qwHilightTermsButton");
    hold->signal_pressed().connect([this] { Underline(true); });
    hold->signal_released().connect([this] { Underline(false); });
    buttons->pack_start(*hold, false, false);
    if (m_pad) {
      m_apply = Gtk::manage(new Gtk::CheckButton("Apply"));
      m_merge = Gtk::manage(new Gtk::CheckButton("Merge"));
      // A user's click writes straight into the part; Refresh carries values the other way, from
      // the part to the boxes.
      m_apply->signal_toggled().connect([this] { m_part.apply = m_apply->get_active(); });
      m_merge->signal_toggled().connect([this] { m_part.merge = m_merge->get_active(); });
      buttons->pack_start(*m_apply, false, false);
      buttons->pack_start(*m_merge, false, false);
    }
    box->pack_start(*buttons, false, false);
    parent->pack_start(*box, false, false);
    int position = 0;
    // Counts the children in front of the chosen one. With children A, B and the new box, and B as
    // the chosen child, the count is 1 and the box moves between A and B. If the child is not
    // found, the box stays at the end.
    for (Gtk::Widget* child : parent->get_children()) {
      if (child == m_host.before) break;
      ++position;
    }
    parent->reorder_child(*box, position);
    box->show_all();
    m_list.get_selection()->signal_changed().connect([this] { UpdateButtons(); });
    Refresh();
  }

  // Shows the working list again when the dialog loaded another record.
  void Refresh() {
    // The rows are rebuilt only when the list differs from the one last shown. Refresh can run on
    // every tick, and rebuilding each time would lose the selected row.
    if (m_shown != m_part.list) {
      m_shown = m_part.list;
      m_store->clear();
      for (const std::string& row : QWFillCustomFieldList(m_part.list).rows) (*m_store->append())[Columns().text] = row;
    }
    if (m_pad) {
      // Set only on a difference, so the toggle handler does not run for a box that is already
      // right.
      if (m_apply->get_active() != m_part.apply) m_apply->set_active(m_part.apply);
      if (m_merge->get_active() != m_part.merge) m_merge->set_active(m_part.merge);
    }
    UpdateButtons();
  }

 private:
  void UpdateButtons() {
    const bool rows = !m_store->children().empty();
    m_clear->set_sensitive(rows);
    m_remove->set_sensitive(rows && SelectedRow(m_list) >= 0);
  }

  Gtk::TextView* Caption() const { return m_host.caption(); }

  // Looks up the selected caption text, or the text before the caret, adds the chosen term to the
  // list and puts it in the caption in place of the text looked up.
  void Lookup() {
    Gtk::TextView* caption = Caption();
    if (!caption) return;
    auto buffer = caption->get_buffer();
    Gtk::TextIter start, end;
    // With no selection, the piece from the computed start to the caret is used. It is selected as
    // well, because ReplaceSelection later replaces whatever is selected.
    if (!buffer->get_selection_bounds(start, end)) {
      const std::string text = buffer->get_text(true);
      const long caret = buffer->get_insert()->get_iter().get_offset();
      start = buffer->get_iter_at_offset(int(QWLookupStart(text, caret)));
      end = buffer->get_iter_at_offset(int(caret));
      buffer->select_range(start, end);
    }
    const std::string lookupText = buffer->get_text(start, end, true);
    const QWPath path = RunQWCaptionLookup(lookupText, &RunLookupDialog);
    const std::string term = m_part.AddPath(path);
    // No term came back, so the caption keeps its text.
    if (term.empty()) return;
    ReplaceSelection(term);
  }

  void ReplaceSelection(const std::string& text) {
    Gtk::TextView* caption = Caption();
    if (!caption) return;
    auto buffer = caption->get_buffer();
    // If nothing is selected this erases nothing, and the text is simply inserted at the caret.
    // That is the usual case for a term from the Recent menu.
    buffer->erase_selection();
    buffer->insert_at_cursor(text);
  }

  // Rebuilds the menu from the settings each time it is opened, since lookups made in the meantime
  // change them.
  void FillRecent() {
    for (Gtk::Widget* child : m_recentMenu->get_children()) m_recentMenu->remove(*child);
    for (const std::string& entry : GetApplicationSettings().qwCustomRecentLookups) {
      std::string field, term, id;
      // An entry that cannot be split into its parts gets no menu item; the others still appear.
      if (IPTCExtractQWCustomField(entry, field, term, id) != 0) continue;
      auto* item = Gtk::manage(new Gtk::MenuItem(field + ":" + term));
      // The entry is captured as a copy, so the item does not depend on the settings list, which
      // may have changed by the time it is chosen.
      item->signal_activate().connect([this, entry] {
        m_host.runAction([this, entry] {
          const std::string term = m_part.AddRecent(entry);
          if (!term.empty()) ReplaceSelection(term);
        });
        Refresh();
      });
      m_recentMenu->append(*item);
    }
    // New menu items start hidden and have to be shown each time the menu is refilled.
    m_recentMenu->show_all();
  }

  // Marks each occurrence of the list's terms in the caption, or takes the marks away. Marks are
  // formatting on a text tag, so the text itself does not change.
  void Underline(bool on) {
    Gtk::TextView* caption = Caption();
    if (!caption) return;
    auto buffer = caption->get_buffer();
    // The tag is created at first use and kept, because a named tag can exist only once in a tag
    // table.
    if (!m_underline) m_underline = buffer->create_tag("qwUnderline");
    m_underline->property_underline() = Pango::UNDERLINE_SINGLE;
    // Old marks go first in both cases, so switching on twice does not leave marks of terms that
    // are no longer listed.
    buffer->remove_tag(m_underline, buffer->begin(), buffer->end());
    // The caption cannot be edited while the marks are shown and becomes editable again on
    // release.
    caption->set_editable(!on);
    if (!on) return;
    // Entries are numbered from 1, so the loop runs up to and including the size. Entries that
    // cannot be read or have no term are passed over.
    for (size_t n = 1; n <= m_part.list.size(); ++n) {
      std::string field, term, id;
      if (IPTCGetNthQWCustomField(m_part.list, uint16_t(n), field, term, id) != 0 || term.empty()) continue;
      Gtk::TextIter from = buffer->begin(), matchStart, matchEnd;
      while (from.forward_search(term, Gtk::TextSearchFlags(0), matchStart, matchEnd)) {
        buffer->apply_tag(m_underline, matchStart, matchEnd);
        // The search goes on after the match, so matches do not overlap: "ana" in "banana" is
        // marked once, at the second to fourth letters. No flags are set, so upper and lower case
        // must agree.
        from = matchEnd;
      }
    }
  }

  QWHost m_host;
  // Belongs to the dialog and must outlive the panel; edits made here are at once the dialog's own
  // data.
  QWCustomFieldsPart& m_part;
  bool m_pad;
  Glib::RefPtr<Gtk::ListStore> m_store;
  Gtk::TreeView m_list;
  Gtk::Button* m_remove = nullptr;
  Gtk::Button* m_clear = nullptr;
  Gtk::MenuButton* m_recent = nullptr;
  Gtk::Menu* m_recentMenu = nullptr;
  Gtk::CheckButton* m_apply = nullptr;
  Gtk::CheckButton* m_merge = nullptr;
  Glib::RefPtr<Gtk::TextTag> m_underline;
  IPTCQWCustomList m_shown = {"\x01"};  // never a real list: the first refresh fills
};

// Adds the part to a window of one of the four forms; null for other dialogs.
template <typename Window>
std::shared_ptr<QWPanel> AddQWPanel(Window& window, QWHost host) {
  bool pad = false;
  // Finds the custom field data belonging to this dialog and also reports whether it is the pad,
  // which has the extra check boxes.
  QWCustomFieldsPart* part = QWFormPart(window.Dialog(), &pad);
  if (!part) return nullptr;
  // Has to be set before the host is moved into the panel, as the panel runs its actions through
  // it.
  host.runAction = [&window](const std::function<void()>& action) { window.RunAction(action); };
  auto panel = std::make_shared<QWPanel>(std::move(host), *part, pad);
  // The window holds the panel, so the handlers that capture the panel's plain pointer stay valid
  // while the window's controls exist.
  window.Keep(panel);
  panel->Build();
  // An earlier hook is kept and called first; the panel then refreshes from the state that hook
  // has left.
  auto after = window.afterAction;
  window.afterAction = [panel, after] {
    if (after) after();
    panel->Refresh();
  };
  return panel;
}

void SetUpQWPart(IPTCDialogWindow& window) {
  QWHost host;
  host.before = window.FrameBox("navigationRow");
  // The panel goes into the box that holds the navigation row. If the row is missing or its parent
  // is no box, the place is null.
  host.parent = host.before ? dynamic_cast<Gtk::Box*>(host.before->get_parent()) : nullptr;
  host.caption = [&window]() -> Gtk::TextView* { return window.TextViewOf(window.Dialog().m_captionEdit); };
  auto panel = AddQWPanel(window, std::move(host));
  if (!panel) return;
  // Chained in the same way as afterAction. The tick lets the panel notice another record being
  // loaded without an action of its own.
  auto tick = window.onTick;
  window.onTick = [panel, tick] {
    if (tick) tick();
    panel->Refresh();
  };
}

// The classic windows (refreshed after every tick too): the part sits above the
// row of Load, Save and the rest.
void SetUpClassicQWPart(ClassicIPTCDialogWindow& window) {
  QWHost host;
  Gtk::Widget* load = window.GetOutlet("m_loadButton");
  // The button only serves to find its row; the panel is placed in front of that row, not of the
  // button.
  host.before = load ? load->get_parent() : nullptr;
  host.parent = host.before ? dynamic_cast<Gtk::Box*>(host.before->get_parent()) : nullptr;
  // The cast gives null when the outlet is missing or is not a text view, and the panel then
  // leaves the caption alone.
  host.caption = [&window]() { return dynamic_cast<Gtk::TextView*>(window.GetOutlet("m_captionEdit")); };
  AddQWPanel(window, std::move(host));
}

}  // namespace

const QWWriteInServices& QWWriteInWindows() {
  // A static object, so the returned reference stays valid for the rest of the program.
  static const QWWriteInServices writeIns{&RunWriteInExistsDialog};
  return writeIns;
}

// Registers the setup functions for the current and the classic IPTC window. Those functions are
// local to this unit, so these two hooks are the way they get called.
void InstallNewsAgencyWindows() {
  InstallQWForms();
  SetIPTCDialogWindowExtension(&SetUpQWPart);
  SetClassicIPTCDialogWindowExtension(&SetUpClassicQWPart);
}
