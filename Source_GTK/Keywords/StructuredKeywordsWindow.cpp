/*
 * Shows the keyword tree in a column browser and lets the user find, edit and collect entries, in
 * two forms: a lasting panel that applies text to the selected photos, and a modal window that
 * edits one string for its caller. A shared base window builds the widgets, answers the browser's
 * questions from the tree and moves values between controls, fields and settings. A click becomes
 * a path of row numbers, from which the shown keyword path is computed. Menu edits change the tree
 * first and rebuild the browser later, from an idle callback. The collected text lives both in a
 * string and in an editable text view, so it is pulled before a change and pushed after it.
 */
#include "Source_GTK/Keywords/StructuredKeywordsWindow.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include <algorithm>
#include <cstdio>

#include "Browser/ContactSheetViewBridges.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "IPTCDialogs/IPTCPickListCommands.h"
#include "Keywords/CVKeywordsWorker.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Settings/PreferencesStructuredKeywords.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Framework/SKBridging.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKNative.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Framework/SKTheme.h"
#include "Source_GTK/Framework/SKWindowFrames.h"

namespace {

constexpr int32_t kBrowserTag = 4601;

uint32_t PackedThemeColor(const char* name) {
  const SKColor* c = SKTheme::ColorFor(name);
  if (!c) return 0;
  // Adding 0.5 before the cut rounds to the nearest step: 0.5 gives 128 and 1.0 gives 255.
  auto byte = [](double v) { return static_cast<uint32_t>(v * 255 + 0.5); };
  return (byte(c->red) << 24) | (byte(c->green) << 16) | byte(c->blue);
}

Gtk::Box* Row() { return Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6)); }

// Runs the window modally until one of its buttons or its close box ends it; the
// window opens where it was last left (kept under `frameName`).
void RunWindowModally(Gtk::Window& window, const char* frameName) {
  // Returning true keeps GTK from destroying the window, which is a local variable of the caller;
  // the close box just ends the modal run.
  window.signal_delete_event().connect(
      [&window](GdkEventAny*) {
        SKModal::Abort(&window);
        return true;
      },
      false);
  if (!SKRestoreWindowFrame(window, frameName)) window.move(0, 0);
  SKModal::RunForWindow(window);
  // Saved before hiding, while the window still has its place on the screen.
  SKSaveWindowFrame(window, frameName);
  window.hide();
}

// The vocabulary files' choosers: each remembers its own folder.
constexpr char kVocabularyTypes[] = "UTF-8 text files (*.TXT)|*.TXT||";
constexpr char kExportFolderKey[] = "{B786784E-0A1B-4010-9088-DD0DEC2B092F}";
constexpr char kLoadFolderKey[] = "{AF48897A-B54E-4EC7-BAEB-A8F3CA4B7AB4}";
constexpr char kImportFolderKey[] = "{5074AF9F-9FB1-4E43-8E0C-784560415234}";

void (*gModalObserver)(ModalStructuredKeywords&) = nullptr;
// Points to a local variable of RunStructuredKeywordsFindResults, so it is set just for the length
// of that run and is null otherwise.
Gtk::Window* gFindResultsWindow = nullptr;
std::unique_ptr<ControlledVocabularyKeywordsPanel>& ThePanel() {
  static std::unique_ptr<ControlledVocabularyKeywordsPanel> panel;
  return panel;
}

}  // namespace

// ---- StructuredKeywordsWindow

StructuredKeywordsWindow::StructuredKeywordsWindow(const char* title, const char* positionName)
    : StructuredKeywordsBase(SettingsStore::Current().structuredKeywords) {
  m_window.set_title(title);
  m_window.set_name(positionName);
  m_window.set_default_size(760, 620);
  m_frameName = positionName;
  if (!SKRestoreWindowFrame(m_window, m_frameName)) m_window.move(0, 0);
  Build();
  LoadControls();
  // The browser finds its view by tag, so Build must have placed the tagged view and m_wnd must be
  // attached to the window first. Loading column zero comes last, since it needs the bound view.
  m_browser = std::make_unique<CSKColumnBrowser>(this, false);
  m_wnd.Attach(&m_window);
  if (!m_browser->SubclassDlgItem(&m_wnd, kBrowserTag)) SKLog("structured keywords: the browser did not bind");
  m_browser->LoadColumnZero();
  SKTheme::skinWindow(m_window);
  // Closing saves and hides but keeps the window, so it can be shown again. The call is virtual:
  // the modal window also ends its run here.
  m_window.signal_delete_event().connect(
      [this](GdkEventAny*) {
        OnWindowClosing();
        return true;
      },
      false);
  // The Find button turns into Options while Alt is held.
  auto altWatch = [this](GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Alt_L || event->keyval == GDK_KEY_Alt_R) {
      const bool down = event->type == GDK_KEY_PRESS;
      const char* label = down ? "Options" : "Find";
      // A held key sends repeated presses, so the label is set just when it differs. OnFind reads
      // this label to decide between searching and the options.
      if (m_findButton.get_label() != label) m_findButton.set_label(label);
    }
    // False lets the key go on to the focused widget; the watch merely looks on.
    return false;
  };
  m_window.signal_key_press_event().connect(altWatch, false);
  m_window.signal_key_release_event().connect(altWatch, false);
}

StructuredKeywordsWindow::~StructuredKeywordsWindow() {
  // The idle callback uses this object and the browser, so a pending one must be cut before either
  // goes. The browser is then released while the window and its widgets, being members, still
  // exist.
  m_reload.disconnect();
  m_browser.reset();
}

// Lays out the rows from top to bottom and connects the handlers, but puts no stored values in;
// LoadControls must follow. The double-click pop-up stays empty here, because the two derived
// windows offer different choices.
void StructuredKeywordsWindow::Build() {
  m_window.add(m_content);
  m_content.set_border_width(10);

  Gtk::Box* find = Row();
  m_findField.set_hexpand(true);
  m_findField.set_placeholder_text("Find");
  find->pack_start(m_findField, true, true);
  find->pack_start(m_exactCheckbox, false, false);
  find->pack_start(m_findButton, false, false);
  find->pack_start(m_previousButton, false, false);
  find->pack_start(m_nextButton, false, false);
  m_content.pack_start(*find, false, false);
  m_findStatus.set_xalign(0);
  m_content.pack_start(m_findStatus, false, false);

  m_browserView = Gtk::manage(new SKColumnBrowser());
  SKSetTag(*m_browserView, kBrowserTag);
  m_browserView->set_size_request(560, 220);
  m_browserView->set_vexpand(true);
  m_content.pack_start(*m_browserView, true, true);

  m_pathText.set_xalign(0);
  m_pathText.set_selectable(true);
  m_pathText.set_ellipsize(Pango::ELLIPSIZE_END);
  m_content.pack_start(m_pathText, false, false);

  Gtk::Box* options = Row();
  // The row number is kept as synonymsIndex, so this order is part of the stored setting: 0 for
  // none, 1 for the keyword's own, 2 for those of every level.
  m_synonymsPopUp.append("No synonyms");
  m_synonymsPopUp.append("Synonyms of the keyword");
  m_synonymsPopUp.append("Synonyms of every level");
  options->pack_start(m_synonymsPopUp, false, false);
  options->pack_start(m_reverseCheckbox, false, false);
  options->pack_start(m_separatorCheckbox, false, false);
  options->pack_start(m_addPathButton, false, false);
  options->pack_start(m_addKeywordButton, false, false);
  m_content.pack_start(*options, false, false);

  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
  scroller->set_size_request(-1, 80);
  scroller->set_shadow_type(Gtk::SHADOW_IN);
  m_collectionView.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  scroller->add(m_collectionView);
  m_content.pack_start(*scroller, false, true);

  Gtk::Box* collectionRow = Row();
  collectionRow->pack_start(m_sortCheckbox, false, false);
  collectionRow->pack_start(m_clearButton, false, false);
  auto* doubleClick = Gtk::manage(new Gtk::Label("Double-click:"));
  collectionRow->pack_start(*doubleClick, false, false);
  collectionRow->pack_start(m_doubleClickPopUp, false, false);
  collectionRow->pack_end(m_helpButton, false, false);
  collectionRow->pack_end(m_saveButton, false, false);
  collectionRow->pack_end(m_importButton, false, false);
  collectionRow->pack_end(m_loadButton, false, false);
  m_content.pack_start(*collectionRow, false, false);
  m_content.pack_start(m_extra, false, false);

  m_findButton.signal_clicked().connect([this] { OnFind(); });
  m_findField.signal_activate().connect([this] { OnFind(); });
  m_findField.signal_changed().connect([this] {
    // Any edit of the text drops the earlier hits, so that Next and Previous cannot step through
    // the results of another search. Filling the field from the settings must not do this, hence
    // the flag.
    if (m_updating) return;
    if (!Model().FoundNodes().empty()) Model().FoundNodes().clear();
    Model().FoundIndex() = 0;
    UpdateFindButtons();
  });
  m_nextButton.signal_clicked().connect([this] { OnNext(); });
  m_previousButton.signal_clicked().connect([this] { OnPrevious(); });
  m_loadButton.signal_clicked().connect([this] { OnLoad(); });
  m_importButton.signal_clicked().connect([this] { OnImport(); });
  m_saveButton.signal_clicked().connect([this] { OnSave(); });
  m_helpButton.signal_clicked().connect([] { RunStructuredKeywordsHelpDialog(); });
  m_addPathButton.signal_clicked().connect([this] { OnAddPath(); });
  m_addKeywordButton.signal_clicked().connect([this] { OnAddKeyword(); });
  // Nothing is pulled first, since text typed into the view is to be dropped as well.
  m_clearButton.signal_clicked().connect([this] {
    collection.clear();
    PushCollection();
  });
  auto recompute = [this] {
    // Without this test, LoadControls' first set_active would run ReadControls while the check
    // boxes are still unfilled, and their empty states would overwrite the values just loaded.
    if (m_updating) return;
    ReadControls();
    UpdatePath();
  };
  m_synonymsPopUp.signal_changed().connect(recompute);
  m_reverseCheckbox.signal_toggled().connect(recompute);
  m_separatorCheckbox.signal_toggled().connect(recompute);
  m_exactCheckbox.signal_toggled().connect(recompute);
  m_sortCheckbox.signal_toggled().connect([this] {
    if (m_updating) return;
    ReadControls();
    // Pulled before sorting, so that lines typed by hand take part and are not overwritten by the
    // push.
    PullCollection();
    SortCollection();
    PushCollection();
  });
  m_content.show_all();
}

void StructuredKeywordsWindow::LoadControls() {
  // The settings go into the fields first and from there into the widgets. The buttons are updated
  // at the end by hand, because the field's change handler does nothing while m_updating is set.
  LoadBaseSettings();
  m_updating = true;
  m_synonymsPopUp.set_active(synonymsIndex);
  m_exactCheckbox.set_active(findExact);
  m_reverseCheckbox.set_active(reverseHierarchy);
  m_separatorCheckbox.set_active(useSeparator);
  m_sortCheckbox.set_active(sortCollection);
  m_findField.set_text(GetStructuredKeywordsSettings().lastFindString);
  m_updating = false;
  UpdateFindButtons();
}

void StructuredKeywordsWindow::ReadControls() {
  // The pop-up reports -1 when no row is chosen; that is stored as 0, no synonyms.
  synonymsIndex = std::max(0, m_synonymsPopUp.get_active_row_number());
  findExact = m_exactCheckbox.get_active();
  reverseHierarchy = m_reverseCheckbox.get_active();
  useSeparator = m_separatorCheckbox.get_active();
  sortCollection = m_sortCheckbox.get_active();
}

void StructuredKeywordsWindow::SaveSettings() {
  // SaveBaseSettings stores the fields, not the widgets, so the fields must be brought up to date
  // first.
  ReadControls();
  SaveBaseSettings();
  GetStructuredKeywordsSettings().lastFindString = m_findField.get_text();
}

void StructuredKeywordsWindow::SaveVocabulary() { Model().SaveDataModel(); }

void StructuredKeywordsWindow::OnWindowClosing() {
  SaveSettings();
  SaveVocabulary();
  // Closing a window that is already hidden leaves the stored frame as it was.
  if (m_window.get_visible()) SKSaveWindowFrame(m_window, m_frameName);
  m_window.hide();
}

void StructuredKeywordsWindow::PullCollection() { collection = m_collectionView.get_buffer()->get_text(); }
void StructuredKeywordsWindow::PushCollection() { m_collectionView.get_buffer()->set_text(collection); }

void StructuredKeywordsWindow::UpdatePath() {
  m_pathText.set_text(SelectedPath());
}

void StructuredKeywordsWindow::UpdateFindButtons() {
  // Counts bytes of UTF-8, not characters: "a" leaves the button off, while "ab" or a single "é"
  // turns it on.
  m_findButton.set_sensitive(m_findField.get_text().bytes() > 1);
  const bool steps = NextPreviousEnabled();
  m_nextButton.set_sensitive(steps);
  m_previousButton.set_sensitive(steps);
}

// Walks down from the root along the selected row of each column to the left. With row 3 selected
// in column 0 and row 1 in column 1, column 2 lists the children of the root's child 3's child 1.
// A column without a valid selection adds no step, and before the browser exists the answer is the
// root.
CVNode* StructuredKeywordsWindow::BrowserParentForColumn(int column) {
  CVNode* node = Model().GetRoot();
  for (int c = 0; c < column; ++c) {
    const int row = m_browser ? m_browser->GetSelectedRowInColumn(static_cast<int16_t>(c)) : -1;
    if (row >= 0 && static_cast<size_t>(row) < node->GetChildCount()) node = node->GetChild(static_cast<size_t>(row));
  }
  return node;
}

// A negative row gives null, which the context menu takes as the empty part of a column. The node
// depends on the browser's present selection, so it must not be kept across a reload.
CVNode* StructuredKeywordsWindow::BrowserNodeAt(int row, int column) {
  if (row < 0) return nullptr;
  return BrowserParentForColumn(column)->GetChild(static_cast<size_t>(row));
}

int StructuredKeywordsWindow::GetNumberOfRowsInColumn(int16_t column) {
  return static_cast<int>(BrowserParentForColumn(column)->GetChildCount());
}

void StructuredKeywordsWindow::GetCellAtRowColumn(CSKColumnBrowserCell& cell, int16_t row, int16_t column) {
  const CVNode* node = BrowserNodeAt(row, column);
  if (!node) return;
  cell.text = node->GetName();
  cell.leaf = node->GetChildCount() == 0;
  cell.bold = node->IsSynonym();
  // A category is tested first, then a synonym; whatever is neither gets the normal colour.
  cell.color = PackedThemeColor(node->IsCategory() ? "Category" : node->IsSynonym() ? "Synonym" : "Normal");
}

void StructuredKeywordsWindow::BuildContextMenu(CMenu& menu, int16_t row, int16_t column) {
  const CVNode* node = BrowserNodeAt(row, column);
  // On the empty part of a column there is no entry to act on, so the menu offers just what can be
  // put into that column.
  if (!node) {
    menu.AppendMenu(0, kAddItem, "Add item");
    if (HasCutNode()) menu.AppendMenu(0, kPaste, "Paste");
    return;
  }
  menu.AppendMenu(0, kRename, "Rename");
  menu.AppendMenu(0, kCreateChild, "Create child item");
  menu.AppendMenu(0, kCreateSynonym, "Create Synonym");
  menu.AppendMenu(0, kCreateSibling, "Create sibling item");
  // The type an entry already has is left out of its menu.
  if (!node->IsKeyword()) menu.AppendMenu(0, kTypeKeyword, "Set type to Keyword");
  if (!node->IsSynonym()) menu.AppendMenu(0, kTypeSynonym, "Set type to Synonym");
  if (!node->IsCategory()) menu.AppendMenu(0, kTypeCategory, "Set type to Category");
  menu.AppendMenu(0, kDelete, "Delete");
  menu.AppendMenu(0, kCut, "Cut");
  if (HasCutNode()) {
    menu.AppendMenu(0, kPasteAsChild, "Paste as child item");
    menu.AppendMenu(0, kPasteAsSibling, "Paste as sibling item");
  }
}

void StructuredKeywordsWindow::OnItemClicked() {
  std::vector<int16_t> path;
  m_browser->GetSelectionPath(path);
  // The browser's path has one 16-bit row per column, the selection takes ints: {3, 1} means row 3
  // in column 0 and row 1 in column 1.
  SetSelection(std::vector<int>(path.begin(), path.end()));
  UpdatePath();
}

void StructuredKeywordsWindow::OnItemDoubleClicked() {
  OnItemClicked();
  if (m_doubleClickPopUp.get_active_row_number() != 0)
    OnApplyKeyword();
  else
    OnApplyPath();
}

void StructuredKeywordsWindow::OnContextMenuCommand(int32_t commandID, int16_t row, int16_t column) {
  // The tree may have changed since the menu was built: look the node up afresh.
  OnItemClicked();
  CVNode* node = BrowserNodeAt(row, column);
  // A newly added entry is remembered here, so that it can be opened for renaming once the browser
  // shows it.
  CVNode* made = nullptr;
  switch (commandID) {
    case kAddItem: made = AddEntryInColumn(column); break;
    case kPaste: PasteInto(BrowserParentForColumn(column)); break;
    default: break;
  }
  // Adding and pasting into a column work without an entry and are handled above; the commands
  // below need one and do nothing when it is gone.
  if (node) {
    switch (commandID) {
      // Returns at once, because StartRename schedules the reload itself.
      case kRename: StartRename(node); return;
      case kCreateChild: made = AddChildOf(node, false); break;
      case kCreateSynonym: made = AddChildOf(node, true); break;
      case kCreateSibling: made = AddSiblingOf(node); break;
      case kTypeKeyword: SetNodeType(node, CVNode::kKeyword); break;
      case kTypeSynonym: SetNodeType(node, CVNode::kSynonym); break;
      case kTypeCategory: SetNodeType(node, CVNode::kCategory); break;
      case kDelete: DeleteNode(node); break;
      case kCut: CutNode(node); break;
      case kPasteAsChild: PasteInto(node); break;
      // A sibling is a child of the same parent, so the cut entry goes into the parent.
      case kPasteAsSibling: PasteInto(node->GetParent()); break;
      default: break;
    }
  }
  // The menu belongs to a column that the reload replaces: reload after it returns.
  ScheduleReload();
  // A reload is already waiting, so StartRename's own request adds none. It still moves the
  // selection and sets the flag, and the one waiting callback then shows the new entry and opens
  // it for editing.
  if (made) StartRename(made);
}

// Editing cannot begin here, since the browser may not show the node yet. The flag tells the idle
// callback to begin it after the reload.
void StructuredKeywordsWindow::StartRename(const CVNode* node) {
  SelectNode(node);
  m_renamePending = true;
  ScheduleReload();
}

bool StructuredKeywordsWindow::RenameItem(int16_t row, int16_t column, const std::string& newName) {
  CVNode* node = BrowserNodeAt(row, column);
  // A refusal beeps in the browser and keeps the name.
  return node && RenameNode(node, newName);
}

void StructuredKeywordsWindow::ShowSelectionInBrowser() {
  // This call does the work of a waiting reload, so that one is dropped.
  m_reload.disconnect();
  // A copy, so that nothing the browser reports while its columns are rebuilt can alter the rows
  // before they are selected again.
  std::vector<int> rows = Selection();
  m_browser->LoadColumnZero();
  m_browser->SetSelectionPath(std::vector<int16_t>(rows.begin(), rows.end()));
  // The last row of the path lies in column size minus one: for {3, 1} that is column 1.
  if (!rows.empty()) m_browser->Browser()->scrollColumnToVisible(static_cast<int>(rows.size()) - 1);
  UpdatePath();
  UpdateFindButtons();
}

void StructuredKeywordsWindow::ScheduleReload() {
  // Not inside the browser's own callback (a rename ends there): on the next turn.
  if (m_reload.connected()) return;
  m_reload = Glib::signal_idle().connect([this] {
    ShowSelectionInBrowser();
    const std::vector<int>& rows = Selection();
    // Edits the cell at the end of the path: {3, 1} opens row 1 of column 1. An empty selection
    // leaves nothing to rename, and the flag is cleared either way.
    if (m_renamePending && !rows.empty())
      m_browser->InternalDelegate()->beginEditInRow(rows.back(), static_cast<int>(rows.size()) - 1);
    m_renamePending = false;
    return false;
  });
}

void StructuredKeywordsWindow::VocabularyReloaded() {
  // The old find status spoke of the vocabulary that has just been replaced.
  m_findStatus.set_text("");
  ScheduleReload();
}

void StructuredKeywordsWindow::FindUpdated() {
  m_findStatus.set_text(FindStatus());
  ShowSelectionInBrowser();
}

void StructuredKeywordsWindow::OnFind() {
  // Enter in the find field comes here too. The key is asked as well as the label, so Alt counts
  // even when the window did not see it go down.
  if (m_findButton.get_label() == "Options" || AppUtils::IsOptionKeyDown()) {
    RunStructuredKeywordsFindOptions();
    return;
  }
  // Find depends on the Exact box, whose state must be in its field before the search.
  ReadControls();
  if (!Find(m_findField.get_text())) return;
  if (FindWantsList()) {
    size_t index = 0;
    // The index counts within FoundNodes, so the same list must still be in place when ChooseFound
    // uses it. Cancelling the list leaves without choosing an entry.
    if (!RunStructuredKeywordsFindResults(Model().FoundNodes(), index)) return;
    ChooseFound(index);
    FinishFind();
  }
  UpdateFindButtons();
}

void StructuredKeywordsWindow::OnNext() {
  Next();
  UpdateFindButtons();
}

void StructuredKeywordsWindow::OnPrevious() {
  Previous();
  UpdateFindButtons();
}

void StructuredKeywordsWindow::OnLoad() {
  std::string path;
  // Cancelling the chooser leaves the vocabulary untouched, here and in OnImport.
  if (!DiskUtils::ChooseFile("", kVocabularyTypes, "Choose a file to load:", path, kLoadFolderKey, true)) return;
  Model().LoadVocabulary(path);
}

void StructuredKeywordsWindow::OnImport() {
  std::string path;
  if (!DiskUtils::ChooseFile("", kVocabularyTypes, "Choose a file to import:", path, kImportFolderKey, true)) return;
  Model().ImportVocabularyFromFile(path);
}

void StructuredKeywordsWindow::OnSave() {
  std::string path;
  if (!DiskUtils::ChooseSaveFile("", kVocabularyTypes, "Choose a filename to export into:", "Export_UTF-8.txt", path,
                                 kExportFolderKey))
    return;
  Model().ExportVocabulary(path);
}

void StructuredKeywordsWindow::OnAddPath() {
  // Saving also reads the controls, so the path is built with the synonym, order and separator
  // choices now on show.
  SaveSettings();
  // Without the pull, the push below would overwrite what the user typed into the text view.
  PullCollection();
  const std::string path = SelectedPath();
  if (!path.empty()) AddToCollection(path);
  PushCollection();
}

void StructuredKeywordsWindow::OnAddKeyword() {
  SaveSettings();
  PullCollection();
  const std::string keyword = SelectedKeywordText();
  if (!keyword.empty()) AddToCollection(keyword);
  PushCollection();
}

// ---- The panel

ControlledVocabularyKeywordsPanel::ControlledVocabularyKeywordsPanel()
    : StructuredKeywordsWindow("Controlled Vocabulary", "StructuredKeywordsPanel") {
  Window().set_type_hint(Gdk::WINDOW_TYPE_HINT_UTILITY);
  // These rows answer to cases 0 to 3 in OnItemDoubleClicked, and the row number is what gets
  // stored; the order must match in both places.
  m_doubleClickPopUp.append("Apply path");
  m_doubleClickPopUp.append("Apply keyword");
  m_doubleClickPopUp.append("Add path");
  m_doubleClickPopUp.append("Add keyword");
  const StructuredKeywordsSettings& s = GetStructuredKeywordsSettings();
  // A stored number outside the rows is brought back to the nearest one: 7 selects row 3.
  m_doubleClickPopUp.set_active(std::clamp(s.panelDoubleClickStyle, 0, 3));
  m_applyTo.append("Caption");
  m_applyTo.append("Keywords");
  const int tag = iptcToMenuTag(s.applyToField);
  // A stored field that the pop-up does not offer shows as row 1, Keywords.
  m_applyTo.set_active(tag >= 0 ? tag : 1);
  m_append.set_active(s.append != 0);
  Gtk::Box* row = Row();
  row->pack_start(*Gtk::manage(new Gtk::Label("Apply to:")), false, false);
  row->pack_start(m_applyTo, false, false);
  row->pack_start(m_append, false, false);
  row->pack_end(m_applyAll, false, false);
  row->pack_end(m_applyKeyword, false, false);
  row->pack_end(m_applyPath, false, false);
  ExtraArea().pack_start(*row, false, false);
  ExtraArea().show_all();
  m_applyPath.signal_clicked().connect([this] { OnApplyPath(); });
  m_applyKeyword.signal_clicked().connect([this] { OnApplyKeyword(); });
  m_applyAll.signal_clicked().connect([this] { OnApplyAllToSelected(); });
}

// The two mappings undo each other: 632 goes with row 0, Caption, and 537 with row 1, Keywords.
// Anything else gives -1, which the constructor shows as Keywords and SaveSettings does not store.
int ControlledVocabularyKeywordsPanel::iptcToMenuTag(int iptc) { return iptc == 632 ? 0 : iptc == 537 ? 1 : -1; }
int ControlledVocabularyKeywordsPanel::menuTagToIptc(int tag) { return tag == 0 ? 632 : tag == 1 ? 537 : -1; }

// Makes the panel on first use; Existing just looks, so a caller can test for the panel without
// creating it.
ControlledVocabularyKeywordsPanel& ControlledVocabularyKeywordsPanel::sharedController() {
  auto& panel = ThePanel();
  if (!panel) panel.reset(new ControlledVocabularyKeywordsPanel());
  return *panel;
}

ControlledVocabularyKeywordsPanel* ControlledVocabularyKeywordsPanel::Existing() { return ThePanel().get(); }
void ControlledVocabularyKeywordsPanel::Release() { ThePanel().reset(); }

void ControlledVocabularyKeywordsPanel::runControlledVocabularyKeyworder() {
  ControlledVocabularyKeywordsPanel& panel = sharedController();
  if (panel.Window().get_visible())
    panel.OnWindowClosing();
  else
    panel.Window().present();
}

void ControlledVocabularyKeywordsPanel::SaveSettings() {
  StructuredKeywordsWindow::SaveSettings();
  StructuredKeywordsSettings& s = GetStructuredKeywordsSettings();
  s.append = m_append.get_active() ? 1 : 0;
  const int iptc = menuTagToIptc(m_applyTo.get_active_row_number());
  // With no row chosen the mapping gives -1, and the stored field is kept.
  if (iptc > 0) s.applyToField = iptc;
  s.panelDoubleClickStyle = std::max(0, m_doubleClickPopUp.get_active_row_number());
}

void ControlledVocabularyKeywordsPanel::OnItemDoubleClicked() {
  OnItemClicked();
  switch (m_doubleClickPopUp.get_active_row_number()) {
    case 0: OnApplyPath(); break;
    case 1: OnApplyKeyword(); break;
    case 2: OnAddPath(); break;
    case 3: OnAddKeyword(); break;
    default: break;
  }
}

void ControlledVocabularyKeywordsPanel::Apply(const std::string& text) {
  // The worker below gets its field and append mode from the settings, not from the widgets, so
  // they are saved first. This happens even when there is no text to apply.
  SaveSettings();
  if (text.empty()) return;
  DocumentAccessor* accessor = GetFocusedDocumentAccessor();
  CSKDoc* document = accessor ? accessor->GetDocument() : nullptr;
  // Without a focused document or a selected photo nothing is applied, and no message is shown.
  if (!document) return;
  std::vector<unsigned long> selected;
  accessor->GetSelectedCells(&selected);
  if (selected.empty()) return;
  const std::vector<uint32_t> cells(selected.begin(), selected.end());
  uint32_t failures = 0;
  const StructuredKeywordsSettings& s = GetStructuredKeywordsSettings();
  RunCVKeywordsWorker(document, cells, static_cast<uint16_t>(s.applyToField), text, s.append != 0, &failures);
  // The failures are reported once, after the whole run: a count of 3 gives "3 of the selected
  // photos could not be changed."
  if (failures) {
    char message[160];
    std::snprintf(message, sizeof message, "%lu of the selected photos could not be changed.",
                  static_cast<unsigned long>(failures));
    AppUtils::MessageBox(message, MB_OK, 0);
  }
}

void ControlledVocabularyKeywordsPanel::OnApplyPath() { Apply(SelectedPath()); }
void ControlledVocabularyKeywordsPanel::OnApplyKeyword() { Apply(SelectedKeywordText()); }
void ControlledVocabularyKeywordsPanel::OnApplyAllToSelected() {
  // Takes in what the user typed into the text view, so that the text applied is the text shown.
  PullCollection();
  Apply(collection);
}

// ---- The modal window

ModalStructuredKeywords::ModalStructuredKeywords()
    : StructuredKeywordsWindow("Structured Keywords", "StructuredKeywordsDialog") {
  m_doubleClickPopUp.append("Add path");
  m_doubleClickPopUp.append("Add keyword");
  // Has its own setting, apart from the panel's, because the panel has four choices and this
  // window two.
  m_doubleClickPopUp.set_active(std::clamp(GetStructuredKeywordsSettings().doubleClickStyle, 0, 1));
  Gtk::Box* row = Row();
  // The first widget packed at the end stands rightmost, so OK is at the right edge with Cancel to
  // its left.
  row->pack_end(m_ok, false, false);
  row->pack_end(m_cancel, false, false);
  ExtraArea().pack_start(*row, false, false);
  ExtraArea().show_all();
  m_ok.signal_clicked().connect([this] { OnOK(); });
  m_cancel.signal_clicked().connect([this] { OnCancel(); });
}

ModalStructuredKeywords::~ModalStructuredKeywords() = default;

// Keeps the caller's pointer, which OK writes through, so the string must live until the run has
// ended. Null starts with an empty collection and makes OK write nothing back.
void ModalStructuredKeywords::setExistingKeywords(std::string* keywords) {
  m_existing = keywords;
  collection.clear();
  if (keywords) AddToCollection(*keywords);
  PushCollection();
}

// This window has no photos to apply to, so applying means adding to the collection.
void ModalStructuredKeywords::OnApplyPath() { OnAddPath(); }
void ModalStructuredKeywords::OnApplyKeyword() { OnAddKeyword(); }

void ModalStructuredKeywords::OnItemDoubleClicked() {
  OnItemClicked();
  if (m_doubleClickPopUp.get_active_row_number() == 0)
    OnAddPath();
  else
    OnAddKeyword();
}

void ModalStructuredKeywords::SaveSettings() {
  StructuredKeywordsWindow::SaveSettings();
  GetStructuredKeywordsSettings().doubleClickStyle = std::max(0, m_doubleClickPopUp.get_active_row_number());
}

void ModalStructuredKeywords::EndRun() {
  // OK closes the window, and the closing acts as Cancel: the run ends once.
  if (m_ended) return;
  // Set before the abort, so that a closing that arrives during it finds the run already ended.
  // The counter therefore goes up once per window.
  m_ended = true;
  ++m_endCount;
  SKModal::Abort(&Window());
}

void ModalStructuredKeywords::OnOK() {
  PullCollection();
  ReadControls();
  AddToCollection("");
  // Written before the window closes, because closing ends the run and the caller then reads the
  // string.
  if (m_existing) *m_existing = collection;
  OnWindowClosing();
  // The closing above has already ended the run by way of the override, so this second call
  // returns at its test.
  EndRun();
}

void ModalStructuredKeywords::OnCancel() {
  OnWindowClosing();
  EndRun();
}

void ModalStructuredKeywords::OnWindowClosing() {
  // A closing that arrives after the end, with the window hidden, is ignored, so nothing is saved
  // twice. A hidden window whose run has not ended still passes, so that the run cannot be left
  // waiting.
  if (!Window().get_visible() && m_ended) return;
  StructuredKeywordsWindow::OnWindowClosing();
  EndRun();
}

void SetModalStructuredKeywordsObserver(void (*observer)(ModalStructuredKeywords&)) { gModalObserver = observer; }

bool RunModalStructuredKeywords(std::string* keywords) {
  if (!keywords) return false;
  // The window works on this copy and writes it just on OK. After Cancel or the close box it still
  // equals the caller's text, so the result is false; it is also false when OK brings back the
  // same text.
  std::string text = *keywords;
  auto window = std::make_unique<ModalStructuredKeywords>();
  window->setExistingKeywords(&text);
  // Called before the modal run, which does not return until the window is ended.
  if (gModalObserver) gModalObserver(*window);
  SKModal::RunForWindow(window->Window());
  window->Window().hide();
  const bool changed = text != *keywords;
  *keywords = text;
  return changed;
}

// ---- Help and find dialogs

void RunStructuredKeywordsHelpDialog() {
  // The window and its widgets are local variables. That works because RunWindowModally returns
  // after the run has ended, and the widgets are destroyed before the window that was declared
  // ahead of them.
  Gtk::Window window;
  window.set_title("Structured Keywords Help");
  window.set_default_size(480, 360);
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL, 6);
  box.set_border_width(10);
  Gtk::ScrolledWindow scroller;
  scroller.set_vexpand(true);
  scroller.set_size_request(440, 292);
  Gtk::TextView text;
  text.set_wrap_mode(Gtk::WRAP_WORD);
  text.set_editable(false);
  text.get_buffer()->set_text(
      "The structured vocabulary is a tree of keywords. A keyword can have child keywords, synonyms "
      "(shown in bold, in braces in the vocabulary file) and can be grouped under categories (in "
      "square brackets in the file). Categories are never applied and are left out of keyword paths.\n\n"
      "Click an entry to see its path: its keyword and those above it, with their synonyms as chosen "
      "in the synonyms menu. \"Reverse hierarchy\" starts the path at the chosen keyword; \"Join levels "
      "with | \" makes the whole path one keyword.\n\n"
      "Right-click an entry to rename it, add a child, a synonym or a sibling, change its type, delete, "
      "cut or paste it. Right-click the empty part of a column to add an entry there. Home returns to "
      "the first column.\n\n"
      "Find looks for whole names (Exact) or for the text inside names; Next and Previous step through "
      "what was found. Hold Alt and click Options to choose when the list of found entries is shown.\n\n"
      "Load replaces the vocabulary by a file's, Import merges a file's entries in, Save exports the "
      "vocabulary. The vocabulary is kept in StructuredKeywords_UTF-8.txt in the preferences folder.");
  scroller.add(text);
  Gtk::Button close("Close");
  close.signal_clicked().connect([&window] { SKModal::Abort(&window); });
  box.pack_start(scroller, true, true);
  box.pack_start(close, false, false);
  window.add(box);
  box.show_all();
  RunWindowModally(window, "StructuredKeywordsHelpDialog");
}

void RunStructuredKeywordsFindOptions() {
  Gtk::Window window;
  window.set_title("Find Options");
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL, 6);
  box.set_border_width(10);
  Gtk::Label label("Show the list of found entries:");
  Gtk::ComboBoxText codes;
  // The row number is the stored code, not the number of entries: 4 means from 4 found entries, 5
  // means from 6, and 8 means from 21.
  for (const char* text : {"Never", "From 1 found entry", "From 2 found entries", "From 3 found entries",
                           "From 4 found entries", "From 6 found entries", "From 11 found entries",
                           "From 16 found entries", "From 21 found entries"})
    codes.append(text);
  const int code = GetStructuredKeywordsSettings().showFindWhen;
  // A stored code outside 0 to 8 shows as Never.
  codes.set_active(code >= 0 && code <= 8 ? code : 0);
  Gtk::Box buttons(Gtk::ORIENTATION_HORIZONTAL, 6);
  Gtk::Button ok("OK"), cancel("Cancel");
  // Only OK stores the choice; Cancel and the close box end the run without touching the setting.
  ok.signal_clicked().connect([&] {
    GetStructuredKeywordsSettings().showFindWhen = codes.get_active_row_number();
    SKModal::Abort(&window);
  });
  cancel.signal_clicked().connect([&window] { SKModal::Abort(&window); });
  buttons.pack_end(ok, false, false);
  buttons.pack_end(cancel, false, false);
  box.pack_start(label, false, false);
  box.pack_start(codes, false, false);
  box.pack_start(buttons, false, false);
  window.add(box);
  box.show_all();
  SKTheme::skinWindow(window);
  RunWindowModally(window, "StructuredKeywordsFindPrefsDialog");
}

Gtk::Window* StructuredKeywordsFindResultsWindow() { return gFindResultsWindow; }

bool RunStructuredKeywordsFindResults(const std::vector<CVNode*>& found, size_t& index) {
  Gtk::Window window;
  window.set_title("Found Entries");
  window.set_default_size(420, 300);
  Gtk::TreeModelColumnRecord record;
  Gtk::TreeModelColumn<Glib::ustring> pathColumn;
  // The column must be in the record before the store is made, since a store's columns are fixed
  // at its creation.
  record.add(pathColumn);
  auto store = Gtk::ListStore::create(record);
  // One row per found node, in the same order, so a row's number is also its index in the vector.
  for (const CVNode* node : found) (*store->append())[pathColumn] = node->GetPath();
  Gtk::TreeView list(store);
  list.append_column("Entry", pathColumn);
  list.set_headers_visible(false);
  Gtk::ScrolledWindow scroller;
  scroller.set_vexpand(true);
  scroller.add(list);
  bool chosen = false;
  auto pick = [&] {
    auto selected = list.get_selection()->get_selected();
    // With nothing selected the window beeps and stays open. The index is written just for a real
    // choice, so on a false result the caller's value is unchanged.
    if (!selected) {
      SKBeep();
      return;
    }
    index = static_cast<size_t>(store->get_path(selected)[0]);
    chosen = true;
    SKModal::Abort(&window);
  };
  // A double-click or Enter on a row picks it just as the Select button does.
  list.signal_row_activated().connect([&](const Gtk::TreeModel::Path&, Gtk::TreeViewColumn*) { pick(); });
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL, 6);
  box.set_border_width(10);
  Gtk::Box buttons(Gtk::ORIENTATION_HORIZONTAL, 6);
  Gtk::Button ok("Select"), cancel("Cancel");
  ok.signal_clicked().connect(pick);
  cancel.signal_clicked().connect([&window] { SKModal::Abort(&window); });
  buttons.pack_end(ok, false, false);
  buttons.pack_end(cancel, false, false);
  box.pack_start(scroller, true, true);
  box.pack_start(buttons, false, false);
  window.add(box);
  box.show_all();
  gFindResultsWindow = &window;
  RunWindowModally(window, "StructuredKeywordsFindResultsDialog");
  gFindResultsWindow = nullptr;
  return chosen;
}

// ---- Installation

bool RunStructuredKeywordsOverField(CIPTCBaseDialog&, std::string& text) { return RunModalStructuredKeywords(&text); }

void ToggleStructuredKeywordsPanel() { ControlledVocabularyKeywordsPanel::runControlledVocabularyKeyworder(); }

void SaveAndReleaseStructuredKeywords() {
  // The panel's settings are read from its widgets, so they are saved before it is released. A
  // panel that was not opened is not made just for this.
  if (ControlledVocabularyKeywordsPanel* panel = ControlledVocabularyKeywordsPanel::Existing()) panel->SaveSettings();
  ControlledVocabularyKeywordsPanel::Release();
  // The model goes last, because the panel's browser shows its nodes.
  ControlledVocabularyDataModel::SaveAndRelease();
}
