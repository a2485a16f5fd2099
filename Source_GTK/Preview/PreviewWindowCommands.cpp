// The preview window's commands: the toolbar and its validation, the key table,
// the photo commands that need the window, and the three panes.
#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/separatortoolitem.h>
#include <gtkmm/toolbutton.h>

#include <algorithm>

#include "Browser/ContactSheetCommandServices.h"
#include "Document/CSKDoc.h"
#include "Document/OpenInApplication.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Records/KIVPrefs.h"
#include "Preview/PreviewDocumentAccessor.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesFileHandling.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Preview/PreviewToolbarList.h"
#include "Source_GTK/Preview/MovieView.h"
#include "Source_GTK/Preview/PreviewSelectedSet.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Settings/PreferencesCaching.h"
#include "Settings/PreferencesPreview.h"

namespace {

// The divider the theme gives a split view: what the split view asks for beyond
// its two panes. A pane's size leaves it out, as the layout counts it.
int DividerThickness(Gtk::Paned& paned) {
  // Works with natural sizes along the split's axis. If the split view asks for 505 and its
  // children ask for 300 and 200, the divider is 5. With a child missing or hidden the split view
  // shows no divider, so the result is 0.
  Gtk::Widget* first = paned.get_child1();
  Gtk::Widget* second = paned.get_child2();
  if (!first || !second || !first->get_visible() || !second->get_visible()) return 0;
  int minimum = 0, both = 0, one = 0, other = 0;
  if (paned.get_orientation() == Gtk::ORIENTATION_HORIZONTAL) {
    paned.get_preferred_width(minimum, both);
    first->get_preferred_width(minimum, one);
    second->get_preferred_width(minimum, other);
  } else {
    paned.get_preferred_height(minimum, both);
    first->get_preferred_height(minimum, one);
    second->get_preferred_height(minimum, other);
  }
  // The floor at 0 keeps callers from widening a pane when the children together ask for more than
  // the split view.
  return std::max(0, both - one - other);
}

// Whether the split view's divider moves under the user's hand (a pointer or touch
// drag), not by a layout.
bool DividerIsDragged(Gtk::Paned& paned) {
  // GTK hands out a copy of the event being handled, which must be freed here, or null when the
  // move comes from outside event handling, such as an idle layout.
  GdkEvent* event = gtk_get_current_event();
  if (!event) return false;
  // The event must belong to the split view itself. Pointer motion over a child widget can also be
  // current while a layout moves the divider, and that is no drag.
  const bool dragged = (event->type == GDK_MOTION_NOTIFY || event->type == GDK_TOUCH_UPDATE) &&
                       gtk_get_event_widget(event) == GTK_WIDGET(paned.gobj());
  gdk_event_free(event);
  return dragged;
}

// Theme pictures for the toolbar items.
const char* IconFor(const std::string& id) {
  static const std::pair<const char*, const char*> icons[] = {
      {"PreviousButton", "go-previous"}, {"NextButton", "go-next"},
      {"ThumbsUpButton", "list-add"}, {"ThumbsDownButton", "list-remove"},
      {"RotateCCWButton", "object-rotate-left"}, {"RotateCWButton", "object-rotate-right"},
      {"IPTCInfoButton", "document-properties"}, {"EditButton", "accessories-text-editor"},
      {"CopyButton", "edit-copy"}, {"TrashButton", "user-trash"},
      {"OneUpButton", "view-restore"}, {"TwoUpVerticalButton", "view-dual"},
      {"TwoUpHorizontalButton", "view-paged"}, {"SwapThumbsOrientationButton", "object-flip-horizontal"},
      {"RestoreButton", "view-refresh"}, {"FullViewButton", "view-fullscreen"},
      {"ColorSpaceButton", "applications-graphics"},
  };
  // A plain search by identifier, run while the toolbar is being filled; an identifier without an
  // entry gets the theme's missing-image picture.
  for (const auto& [name, icon] : icons)
    if (id == name) return icon;
  return "image-missing";
}

}  // namespace

// ---- Zoom (the side panel holds it) ----

void PreviewWindowController::ToggleZoomCheckbox() { m_controls->ToggleZoomCheckbox(); }
void PreviewWindowController::IncreaseZoom() { m_controls->IncreaseZoom(); }
void PreviewWindowController::DecreaseZoom() { m_controls->DecreaseZoom(); }
void PreviewWindowController::AdjustZoomTo(double factor) { m_controls->AdjustZoomTo(factor); }

// ---- Navigation and state ----

bool PreviewWindowController::CanSelectNext() { return m_model->IsOpen() && m_model->CurrentGalleryView().CanSelectNext(); }
// The open check comes first, so the current gallery is not asked while nothing is open. The same
// holds for the next photo.
bool PreviewWindowController::CanSelectPrevious() {
  return m_model->IsOpen() && m_model->CurrentGalleryView().CanSelectPrevious();
}
void PreviewWindowController::NextPhoto() {
  if (CanSelectNext()) m_model->CurrentGalleryView().SelectNext();
}
void PreviewWindowController::PreviousPhoto() {
  if (CanSelectPrevious()) m_model->CurrentGalleryView().SelectPrevious();
}

// A sheet that is gone counts as busy, so callers need no null check of their own.
bool PreviewWindowController::SheetIsBusy() {
  ContactSheetViewRef sheet = m_model->ContactSheet();
  ContactSheetGridModel* grid = sheet;
  return !grid || grid->IsBusy();
}

// The flag reaches the items through CommandState as toolMode. Validating at once avoids waiting
// up to 250 ms for the timer.
void PreviewWindowController::SetModalToolMode(bool on) {
  m_toolbarDisabled = on;
  ValidateToolbar();
}

void PreviewWindowController::UpdatePreviewControls() {
  m_model->Container().UpdateStatusMessage();
  ValidateToolbar();
}

// Compares addresses: the second view is primary when it is the selected one, and in all other
// cases the first view is, so callers get a valid reference.
COneUpPreview& PreviewWindowController::PrimaryView() {
  return &m_model->Container().SelectedPreview() == &m_container.OneUpViewB() ? m_container.OneUpViewB()
                                                                            : m_container.OneUpViewA();
}

// Takes one snapshot of what commands depend on. Toolbar validation and key handling both use it,
// so a key and its button are judged by the same facts. When not bound, the remaining fields keep
// their defaults.
PreviewCommandState PreviewWindowController::CommandState() {
  PreviewCommandState s;
  CSKDoc* doc = m_model->Document();
  s.bound = m_model->IsOpen() && doc && m_model->ContactSheet();
  if (!s.bound) return s;
  s.busy = SheetIsBusy();
  s.toolMode = m_toolbarDisabled;
  const uint32_t cell = m_model->Container().PreviewItem();
  // The preview may still name a cell that has left the document, so the cell must be a real one
  // and be in the document too.
  s.haveCell = cell != kPreviewNoCell && doc->ContainsDocumentCell(cell);
  s.canSelectPrevious = CanSelectPrevious();
  s.canSelectNext = CanSelectNext();
  if (s.haveCell) {
    // The capabilities are bit flags, tested one by one: a value of 5 (4 + 1) allows rotating and
    // tagging but not IPTC. Copying and deleting need no flag, just a cell.
    const uint32_t caps = doc->ItemCapabilities(cell, false);
    s.canRotate = caps & 1;
    s.canTag = caps & 4;
    s.canIPTC = caps & 16;
    s.canCopy = s.canDelete = true;
    s.canDismiss = PreviewCanDismissSelectedItem(m_model->SelectedGallery());
    s.tagged = doc->ItemTag(cell, &KIVPrefs::GetGlobalKIVPrefs());
  }
  CPreferences* prefs = CPreferences::GetPreferences();
  s.hasEditor = !StoredApplicationSetting(prefs, &ApplicationSettings::photoEditorAppPath).empty();
  s.mode = m_model->Container().PreviewMode();
  s.colorClassCentric =
      StoredAccessibilitySetting(prefs, &AccessibilitySettings::singleKeyShortcutsAreColorClassCentric);
  return s;
}

// ---- Toolbar ----

void PreviewWindowController::SetupToolbar() {
  m_toolbar = dynamic_cast<Gtk::Toolbar*>(GetOutlet("toolbar"));
  // Without the toolbar outlet no timer starts, and ValidateToolbar returns early because no items
  // are recorded.
  if (!m_toolbar) return;
  // The user's item list, else the default one.
  FillToolbar(StoredPreviewToolbar(CPreferences::GetPreferences()));
  // GTK has no customisation sheet: the toolbar's own menu edits the list.
  m_toolbar->signal_popup_context_menu().connect([this](int, int, int) {
    // The event passed on is a copy that ShowToolbarMenu frees.
    ShowToolbarMenu(gtk_get_current_event());
    return true;
  });
  // Polls the state four times a second, so changes that do not pass through RunCommand, such as
  // the sheet becoming busy, also reach the buttons. Returning true keeps the timer running until
  // the destructor disconnects it.
  m_validateTimer = Glib::signal_timeout().connect(
      [this] {
        ValidateToolbar();
        return true;
      },
      250);
}

// Rebuilds the whole toolbar from the list. The list is taken by value because an empty one is
// replaced with the defaults here. The caller must have checked that m_toolbar is set.
void PreviewWindowController::FillToolbar(std::vector<std::string> ids) {
  for (Gtk::Widget* child : m_toolbar->get_children()) {
    m_toolbar->remove(*child);
    delete child;
  }
  // These entries point to the buttons just deleted, so they must go before ValidateToolbar next
  // walks the list.
  m_toolItems.clear();
  if (ids.empty()) ids = PreviewToolbarDefaultIdentifiers();
  for (const std::string& id : ids) {
    if (id == "-") {
      m_toolbar->append(*Gtk::manage(new Gtk::SeparatorToolItem()));
      continue;
    }
    if (id.empty()) {
      // An undrawn separator that expands takes up the free room, which pushes the items after it
      // to the far end.
      auto* space = Gtk::manage(new Gtk::SeparatorToolItem());
      space->set_draw(false);
      space->set_expand(true);
      m_toolbar->append(*space);
      continue;
    }
    const PreviewToolbarItem* item = PreviewToolbarItemFor(id);
    // An identifier with no known item is skipped, so a stored list holding one still gives a
    // usable toolbar.
    if (!item) continue;
    auto* button = Gtk::manage(new Gtk::ToolButton(item->label));
    button->set_icon_name(IconFor(id));
    button->set_tooltip_text(item->toolTip);
    button->set_use_underline(false);
    button->set_name(id);
    // Copied so that the handler keeps the command itself and not the item pointer.
    const PreviewCommand command = item->command;
    button->signal_clicked().connect([this, command] { RunCommand(command); });
    m_toolbar->append(*button);
    // Separators and spaces are not recorded, so they are neither validated nor found by
    // ToolbarItem.
    m_toolItems.emplace_back(id, button);
  }
  m_toolbar->show_all();
  ValidateToolbar();
}

// Uses the same fallback as FillToolbar, so the ticks in the toolbar menu agree with the items on
// show.
std::vector<std::string> PreviewWindowController::ToolbarIdentifiers() {
  std::vector<std::string> ids = StoredPreviewToolbar(CPreferences::GetPreferences());
  return ids.empty() ? PreviewToolbarDefaultIdentifiers() : ids;
}

// Stores first, so the choice is kept even when there is no toolbar to refill. An empty list is
// read back as the default set.
void PreviewWindowController::SetToolbarIdentifiers(const std::vector<std::string>& ids) {
  StorePreviewToolbar(CPreferences::GetPreferences(), ids);
  if (m_toolbar) FillToolbar(ids);
}

// The controller owns the menu. Each call destroys the previous one, so the returned pointer is
// good until the next call.
Gtk::Menu* PreviewWindowController::BuildToolbarMenu() {
  m_toolbarMenu = std::make_unique<Gtk::Menu>();
  const std::vector<std::string> shown = ToolbarIdentifiers();
  for (const std::string& id : PreviewToolbarDefaultIdentifiers()) {
    const PreviewToolbarItem* item = PreviewToolbarItemFor(id);
    if (!item) continue;
    auto* check = Gtk::manage(new Gtk::CheckMenuItem(item->label, false));
    // The tick is set before the handler is connected. The other way round, setting it would emit
    // the toggled signal and change the stored list while the menu is being built.
    check->set_active(std::find(shown.begin(), shown.end(), id) != shown.end());
    // Reads the list again at the moment of the click, so the toggle works on what is stored then
    // and not on the list the menu was built from.
    check->signal_toggled().connect([this, id] { SetToolbarIdentifiers(PreviewToolbarToggle(ToolbarIdentifiers(), id)); });
    m_toolbarMenu->append(*check);
  }
  m_toolbarMenu->append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
  auto* reset = Gtk::manage(new Gtk::MenuItem("Use Default Items", false));
  reset->signal_activate().connect([this] { SetToolbarIdentifiers(PreviewToolbarDefaultIdentifiers()); });
  m_toolbarMenu->append(*reset);
  m_toolbarMenu->show_all();
  return m_toolbarMenu.get();
}

// Takes ownership of the event and frees it after the menu has used it. A null event is accepted.
void PreviewWindowController::ShowToolbarMenu(GdkEvent* event) {
  if (Gtk::Menu* menu = BuildToolbarMenu()) menu->popup_at_pointer(event);
  if (event) gdk_event_free(event);
}

Gtk::ToolItem* PreviewWindowController::ToolbarItem(const std::string& identifier) {
  for (auto& [id, item] : m_toolItems)
    if (id == identifier) return item;
  return nullptr;
}

// Computes the state once and judges all recorded items by it. With no items there is nothing to
// compute it for.
void PreviewWindowController::ValidateToolbar() {
  if (m_toolItems.empty()) return;
  const PreviewCommandState s = CommandState();
  for (auto& [id, item] : m_toolItems) item->set_sensitive(PreviewToolbarItemEnabled(id, s));
}

// ---- Keys ----

bool PreviewWindowController::OnKeyPress(GdkEventKey* event) {
  // A press counts as a repeat when the same key was the last one pressed; its release resets the
  // record to 0. Holding Right gives false, true, true, while Right, Up, Right gives false each
  // time.
  const bool repeat = event->keyval == m_lastPressedKey;
  m_lastPressedKey = event->keyval;
  // The mask drops lock states such as Caps Lock, so the comparison below sees just the real
  // modifiers.
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  // Tested before the open check, so Ctrl+W closes the window even when no sheet is bound. The
  // modifiers must be Control alone.
  if ((event->keyval == GDK_KEY_w || event->keyval == GDK_KEY_W) && mods == GDK_CONTROL_MASK) {
    PerformClose();
    return true;
  }
  if (!m_model->IsOpen()) return false;
  // The view that has the keys first (the pointer gives them to the one under it):
  // Alt+arrows pan or nudge it, space holds its hand. The window's own keys act on
  // the selected preview.
  COneUpPreview& a = m_container.OneUpViewA();
  COneUpPreview& b = m_container.OneUpViewB();
  COneUpPreview* keys = b.has_focus() ? &b : a.has_focus() ? &a : nullptr;
  // A movie takes its keys wherever the focus is in the window.
  if (!keys && PrimaryView().ShowsMovie()) keys = &PrimaryView();
  if (keys && keys->HandleKeyPress(event)) return true;
  PreviewKeyEvent key;
  switch (event->keyval) {
    case GDK_KEY_Left: key.key = PreviewKey::kLeft; break;
    case GDK_KEY_Right: key.key = PreviewKey::kRight; break;
    case GDK_KEY_Up: key.key = PreviewKey::kUp; break;
    case GDK_KEY_Down: key.key = PreviewKey::kDown; break;
    case GDK_KEY_Page_Up: key.key = PreviewKey::kPageUp; break;
    case GDK_KEY_Page_Down: key.key = PreviewKey::kPageDown; break;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home: key.key = PreviewKey::kHome; break;
    case GDK_KEY_End:
    case GDK_KEY_KP_End: key.key = PreviewKey::kEnd; break;
    // The names are crossed here: Backspace is the key set's delete, and the Delete key is its
    // forward delete.
    case GDK_KEY_BackSpace: key.key = PreviewKey::kDelete; break;
    case GDK_KEY_Delete: key.key = PreviewKey::kForwardDelete; break;
    case GDK_KEY_Escape: key.key = PreviewKey::kEscape; break;
    // Shift+Tab arrives as a key value of its own, so both are mapped and the shift flag tells
    // them apart.
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab: key.key = PreviewKey::kTab; break;
    default: break;
  }
  // Gives 0 for keys that stand for no character, such as the arrows.
  key.character = gdk_keyval_to_unicode(event->keyval);
  key.repeat = repeat;
  // Ctrl alone counts as command. Ctrl+Alt counts as control plus option and not as command, and
  // Alt alone is option.
  const bool ctrl = mods & GDK_CONTROL_MASK, alt = mods & GDK_MOD1_MASK;
  key.command = ctrl && !alt;
  key.control = ctrl && alt;
  key.option = alt;
  key.shift = mods & GDK_SHIFT_MASK;
  const PreviewCommandState state = CommandState();
  bool handled = false;
  // The equivalents are tried before the plain keys. A key can be handled and still carry no
  // command; it is then swallowed and goes no further.
  PreviewKeyResult r = PreviewKeyEquivalent(key, state, &handled);
  if (handled) {
    if (r.command != PreviewCommand::kNone) RunCommand(r.command, r.argument);
    return true;
  }
  // Ctrl with a digit from 0 to 8 goes on to the plain key table. Other Ctrl combinations return
  // false, which lets GTK's own key handling run the accelerators.
  if (ctrl && !(key.character >= U'0' && key.character <= U'8')) {
    // The menus' accelerators, enabled for this window first.
    ContactSheetWindowGetServices().ValidateMenus();
    return false;
  }
  r = PreviewKeyCommand(key, state);
  if (r.command != PreviewCommand::kNone) RunCommand(r.command, r.argument);
  // Unmatched keys are dropped, except those GTK needs while the window is not bound.
  return state.bound;
}

// ---- Commands ----

void PreviewWindowController::RunCommand(PreviewCommand command, int argument) {
  using C = PreviewCommand;
  // The references taken below come from the bound model, so nothing may run while it is closed.
  if (!m_model->IsOpen()) return;
  COneUpPreview& view = PrimaryView();
  PreviewFilmstrip& strip = m_model->CurrentGalleryView();
  ContactSheetViewRef sheet = m_model->ContactSheet();
  const uint32_t cell = m_model->Container().PreviewItem();
  ContactSheetCommandServices& services = GetContactSheetCommandServices();
  // A movie stops before a command works on its file; Save As keeps the frame shown.
  if (view.ShowsMovie()) {
    // These cases share one stop call and then go on to the main switch. Commands not listed leave
    // the movie playing.
    switch (command) {
      case C::kDelete:
      case C::kEdit:
      case C::kCopy:
      case C::kRename:
      case C::kMirror:
      case C::kUpload:
      case C::kFTPAs: view.MovieView().StopPlayingMovie(); break;
      case C::kSaveAs:
        // Returns here so that the main switch does not also run the sheet's Save As on the file.
        view.MovieView().SaveFrameAs();
        ValidateToolbar();
        return;
      default: break;
    }
  }
  switch (command) {
    case C::kNone: break;
    case C::kPrevious: PreviousPhoto(); break;
    case C::kFirst: m_model->CurrentGalleryView().SelectFirst(); break;
    case C::kLast: m_model->CurrentGalleryView().SelectLast(); break;
    case C::kNext: NextPhoto(); break;
    case C::kRotateCCW: view.RotateCCW(); break;
    case C::kRotateCW: view.RotateCW(); break;
    case C::kToggleTag: view.ToggleTag(); break;
    case C::kSetColorClass: view.SetColorClass(argument); break;
    case C::kSetRating: view.SetRating(argument); break;
    case C::kToggleZoom: ToggleZoomCheckbox(); break;
    case C::kIncreaseZoom: IncreaseZoom(); break;
    case C::kDecreaseZoom: DecreaseZoom(); break;
    case C::kToggleSynchScroll: m_controls->ToggleSynchScrollCheckbox(); break;
    case C::kToggleCropTool: m_controls->ToggleCropButton(); break;
    case C::kRemoveCrop: view.CropTool().RemoveCrop(true); break;
    case C::kToggleBlownHighlights: m_controls->ToggleBlownHighlightsRadio(); break;
    case C::kToggleLostShadows: m_controls->ToggleLostShadowsRadio(); break;
    case C::kToggleSelectedPreview: m_model->Container().ToggleSelectedPreview(); break;
    case C::kMirror: m_model->Container().MirrorSelectedPreviewIntoSecondaryPreview(); break;
    case C::kFilmstripPageUp: strip.KeyDown(PreviewFilmstrip::kKeyPageUp); break;
    case C::kFilmstripPageDown: strip.KeyDown(PreviewFilmstrip::kKeyPageDown); break;
    // Holding the option key skips the question; the preference that turns the warning off is
    // checked in the method itself.
    case C::kDelete: DeletePreviewPhoto(view, !AppUtils::IsOptionKeyDown()); break;
    case C::kClose: PerformClose(); break;
    case C::kOneUp: SetPreviewMode(0); break;
    case C::kTopBottom: SetPreviewMode(1); break;
    case C::kSideBySide: SetPreviewMode(2); break;
    case C::kFullView:
      // Full view, restoring and swapping follow one pattern: m_panes changes the remembered
      // state, then ApplyPanes moves the dividers to match.
      m_panes.ToggleFullView();
      ApplyPanes();
      break;
    case C::kRestorePanes:
      m_panes.RestoreStandard();
      ApplyPanes();
      break;
    case C::kSwapOrientation:
      // The new thickness counts from the divider of the new orientation.
      OrientStripSplit(!m_panes.State().stripBeside);
      // The split has already been turned above, so this measures the divider along its new axis.
      m_panes.SwapOrientation(m_viewsGallery ? DividerThickness(*m_viewsGallery) : 0);
      ApplyPanes();
      break;
    case C::kToggleColorSpace:
      if (CPreferences* prefs = CPreferences::GetPreferences()) {
        constexpr auto previews = &ColorManagementSettings::colorManagePreviewsForDisplay;
        // Writes back the opposite of the stored value; the redraw below brings the window up to
        // date with it.
        StoreColorManagementSetting(prefs, previews, !StoredColorManagementSetting(prefs, previews));
      }
      if (GetWindow()) GetWindow()->queue_draw();
      break;
    case C::kEditIPTC: RunIPTCInfo(view); break;
    case C::kEdit:
      // Needs both a chosen editor and a photo; with either missing the command does nothing.
      if (!StoredApplicationSetting(CPreferences::GetPreferences(), &ApplicationSettings::photoEditorAppPath).empty() &&
          cell != kPreviewNoCell)
        EditDocumentItem(m_model->Document(), cell, AppUtils::EditRawPlusJPEGEditsRaw(AppUtils::IsOptionKeyDown()));
      break;
    case C::kCopy: services.CopyPhotos(sheet, cell); break;
    case C::kRename: services.RenamePhotos(sheet, cell); break;
    case C::kSaveAs: services.SavePhotosAs(sheet, cell); break;
    case C::kSendViaEmail: services.SendPhotosViaEmail(sheet, cell); break;
    case C::kUpload: services.FileUpload(sheet, cell, ""); break;
    case C::kFTPAs: services.FileUpload(sheet, cell, "FTP"); break;
    // Adds the filmstrip's current photo, which is read from the strip and not from the preview's
    // cell used by the commands above.
    case C::kAddToSelection: PreviewAddItemToSelection(m_model->SelectedGallery(), strip.DocumentCell(), sheet); break;
    case C::kRemoveFromSelection: PreviewDismissSelectedItem(m_model->SelectedGallery(), sheet); break;
    case C::kPlaySounds: view.PlaySounds(); break;
    case C::kToggleRenderQuality: view.ToggleRenderQuality(); break;
    // Accepted but without effect in this window.
    case C::kStationeryPad:
    case C::kPrint:
    case C::kCloseTab: break;
  }
  // Brings the buttons up to date at once. After a close this is harmless, as the state then reads
  // as not bound.
  ValidateToolbar();
}

// The mode is stored for later and then applied; without preferences it still applies to the open
// window.
void PreviewWindowController::SetPreviewMode(uint32_t mode) {
  if (CPreferences* prefs = CPreferences::GetPreferences()) StorePreviewSetting(prefs, &PreviewSettings::previewMode, int32_t(mode));
  m_model->Container().SetPreviewMode(mode);
}

// Works on the photo of the view passed in. It returns without changes when there is no document,
// no photo, or the photo is no longer in the document.
void PreviewWindowController::DeletePreviewPhoto(COneUpPreview& view, bool ask) {
  CSKDoc* doc = m_model->Document();
  const uint32_t cell = view.PreviewItem();
  if (!doc || cell == kPreviewNoCell || !doc->ContainsDocumentCell(cell)) return;
  CPreferences* prefs = CPreferences::GetPreferences();
  if (ask && !StoredFileHandlingSetting(prefs, &FileHandlingSettings::neverWarnWhenDeleting)) {
    // The wording follows the recycle bin setting, so the user is told whether the photo can still
    // be fetched back.
    const char* text = StoredFileHandlingSetting(prefs, &FileHandlingSettings::moveDeletedToRecycleBin)
                           ? "Are you sure you want to move the selected item to the Trash?"
                           : "Are you sure you want to permanently delete the selected item?";
    if (AppUtils::MessageBox(text, MB_OKCANCEL | MB_ICONQUESTION, 0) != IDOK) return;
  }
  // The strip moves on first, so the preview shows the next photo.
  m_model->CurrentGalleryView().WillDeleteCurrentItem();
  // Deleting takes two steps: this marks the cell, and the next call, which names no cell, deletes
  // what is marked.
  doc->SetItemForDelete(cell, 0, true);
  doc->DeleteMarkedItems(false, &KIVPrefs::GetGlobalKIVPrefs());
  // If the view still names a deleted cell, for instance because the strip had no other photo to
  // move to, it is emptied.
  if (!doc->ContainsDocumentCell(view.PreviewItem())) view.SetPreviewItem(kPreviewNoCell);
}

void PreviewWindowController::RunIPTCInfo(COneUpPreview& view) {
  const uint32_t cell = view.PreviewItem();
  if (cell == kPreviewNoCell) return;
  // Stepping in IPTC Info moves this preview along with it.
  PreviewItemViewer viewer(&view);
  GetContactSheetCommandServices().RunIPTCInfo(m_model->ContactSheet(), cell, &viewer);
  // The title, status and buttons may depend on what was edited or on the photo stepped to, so
  // they are refreshed once the call is back.
  UpdatePreviewControls();
}

// ---- Panes ----

void PreviewWindowController::RestoreSplitters() {
  m_viewsControls = dynamic_cast<Gtk::Paned*>(GetOutlet("viewsControlsSplitter"));
  m_viewsGallery = dynamic_cast<Gtk::Paned*>(GetOutlet("viewsGallerySplitter"));
  m_controlsTasks = dynamic_cast<Gtk::Paned*>(GetOutlet("controlsTasksSplitter"));
  // The state is loaded before the handlers below are connected, because they read it. It is
  // loaded even if a split view is missing.
  m_panes.Restore(CPreferences::GetPreferences());
  if (!m_viewsControls || !m_viewsGallery || !m_controlsTasks) return;
  // A user's drag is remembered, and the strip and the right column are kept
  // within their limits.
  m_viewsGallery->property_position().signal_changed().connect([this] {
    // Moves made by the program set this flag, so they are not taken for the user's and written
    // back into the remembered sizes.
    if (m_applyingPanes) return;
    const int pos = m_viewsGallery->get_position();
    const PreviewPaneState& s = m_panes.State();
    const int extent = s.stripBeside ? m_viewsGallery->get_allocated_width() : m_viewsGallery->get_allocated_height();
    // A width or height of 1 means the split view has no layout yet. While the strip is collapsed
    // the position says nothing about its size, and recording it would lose the remembered one.
    if (extent <= 1 || s.thumbsCollapsed) return;
    const int32_t clamped = PreviewPaneLayout::ConstrainStripPosition(s.stripBeside, extent, pos, false);
    if (clamped != pos) {
      // Setting the position signals this same handler again, and the flag stops that inner call.
      m_applyingPanes = true;
      m_viewsGallery->set_position(clamped);
      m_applyingPanes = false;
    }
    // Beside the previews the strip is the first pane, so the position is its size. Below them it
    // is what remains: with a height of 800, a position of 640 and a divider of 5, the strip has
    // 155.
    m_panes.DidFinishDrag(1, s.stripBeside ? clamped : extent - clamped - DividerThickness(*m_viewsGallery), false);
  });
  m_viewsControls->property_position().signal_changed().connect([this] {
    if (m_applyingPanes || m_panes.State().controlsCollapsed) return;
    const int w = m_viewsControls->get_allocated_width();
    // Only a drag sets the column's width: the window's layouts keep it, and before
    // the remembered width is applied the split view places its divider by itself.
    if (w <= 1 || !DividerIsDragged(*m_viewsControls)) return;
    // The upper bound used below is raised to at least the lower one, since std::clamp needs them
    // in order and a very small window can make them cross.
    const int pos = m_viewsControls->get_position();
    // Within the limits, which stay within the split view's own.
    const int clamped = std::clamp(PreviewPaneLayout::ConstrainControlsPosition(w, pos),
                                   int(m_viewsControls->property_min_position()),
                                   std::max(int(m_viewsControls->property_min_position()),
                                            int(m_viewsControls->property_max_position())));
    if (clamped != pos) {
      m_applyingPanes = true;
      m_viewsControls->set_position(clamped);
      m_applyingPanes = false;
    }
    // The column is the second pane, so its width is what the position leaves: 1200 wide, divided
    // at 900 with a divider of 5, gives 295.
    m_panes.DidFinishDrag(0, w - clamped - DividerThickness(*m_viewsControls), false);
  });
  // A double-click on a divider collapses or expands its pane.
  auto onHandle = [this](Gtk::Paned* paned, int pane) {
    paned->add_events(Gdk::BUTTON_PRESS_MASK);
    paned->signal_button_press_event().connect(
        [this, paned, pane](GdkEventButton* e) {
          // The press must be on the divider's own window, since presses in the panes can arrive
          // here too. Returning false leaves single clicks to GTK, which starts a drag with them.
          if (e->type != GDK_2BUTTON_PRESS || e->window != gtk_paned_get_handle_window(paned->gobj())) return false;
          m_panes.ToggleCollapsed(pane);
          ApplyPanes();
          return true;
        },
        false);
  };
  onHandle(m_viewsControls, 0);
  onHandle(m_viewsGallery, 1);
  onHandle(m_controlsTasks, 2);
  // The sizes apply once the window has its size, and again only when it changes.
  m_viewsControls->signal_size_allocate().connect([this](Gtk::Allocation& a) {
    // Moving a divider can cause another allocation of the same size; without this check each one
    // would set off the next.
    if (a.get_width() == m_appliedSize[0] && a.get_height() == m_appliedSize[1]) return;
    m_appliedSize[0] = a.get_width();
    m_appliedSize[1] = a.get_height();
    // A pending run is dropped first, so a burst of size changes ends in one ApplyPanes. It waits
    // for idle so that dividers do not move in the middle of an allocation.
    m_applyPanesIdle.disconnect();
    m_applyPanesIdle = Glib::signal_idle().connect([this] {
      ApplyPanes();
      return false;
    });
  });
}

// Turns the strip's split view and reorders its panes, but leaves the divider for ApplyPanes to
// place. The flag is set because removing and packing children can change the position, which must
// not be recorded as a drag.
void PreviewWindowController::OrientStripSplit(bool beside) {
  if (!m_viewsGallery) return;
  const bool applying = m_applyingPanes;
  m_applyingPanes = true;
  // The strip's side: beside puts it first in a side-by-side split.
  const Gtk::Orientation wanted = beside ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL;
  Gtk::Widget* strip = m_galleryTabs ? &m_galleryBox : nullptr;
  Gtk::Widget* previews = GetOutlet("previewArea");
  if (strip && previews && m_viewsGallery->get_orientation() != wanted) {
    // The strip is the second pane below the previews and the first one beside them, so both are
    // taken out and packed again in the new order.
    m_viewsGallery->remove(*strip);
    m_viewsGallery->remove(*previews);
    m_viewsGallery->set_orientation(wanted);
    if (beside) {
      // The strip may shrink to nothing: collapsing and full view hide it.
      m_viewsGallery->pack1(*strip, false, true);
      m_viewsGallery->pack2(*previews, true, false);
    } else {
      // The previews take the room gained or lost on a resize and do not shrink below their
      // minimum; the strip keeps its size.
      m_viewsGallery->pack1(*previews, true, false);
      m_viewsGallery->pack2(*strip, false, true);
    }
  }
  // Under the previews the tabs stand at the strip's left, so the pane's height is
  // the strip's alone; beside them they lie under it.
  if (m_galleryTabs) {
    m_galleryTabs->set_tab_pos(beside ? Gtk::POS_BOTTOM : Gtk::POS_LEFT);
    auto style = m_galleryTabs->get_style_context();
    if (beside) style->remove_class("sk-strip-tabs-left");
    else style->add_class("sk-strip-tabs-left");
  }
  // Puts back the earlier value instead of clearing it, so a caller that is itself applying panes
  // stays guarded.
  m_applyingPanes = applying;
}

// Carries the remembered state to the widgets, never the other way. It does nothing while another
// change is being applied or when a split view is missing.
void PreviewWindowController::ApplyPanes() {
  if (!m_viewsControls || !m_viewsGallery || !m_controlsTasks || m_applyingPanes) return;
  const PreviewPaneState& s = m_panes.State();
  OrientStripSplit(s.stripBeside);
  m_applyingPanes = true;
  m_model->SetFilmstripCollapsed(s.thumbsCollapsed);
  // A second pane's size leaves the divider out.
  const int cw = m_viewsControls->get_allocated_width();
  // With a width of 1200, a divider of 5 and a remembered column of 300, the position is 895.
  // Collapsed, it is 1200, which leaves the column no room. The floor at 0 covers a window
  // narrower than the remembered size.
  if (cw > 1)
    m_viewsControls->set_position(
        s.controlsCollapsed ? cw : std::max(0, cw - DividerThickness(*m_viewsControls) - s.controls));
  const int gw = s.stripBeside ? m_viewsGallery->get_allocated_width() : m_viewsGallery->get_allocated_height();
  if (gw > 1) {
    // As the first pane, the strip's size is the position itself, and 0 collapses it.
    if (s.stripBeside) m_viewsGallery->set_position(s.thumbsCollapsed ? 0 : s.thumbs);
    else
      m_viewsGallery->set_position(
          s.thumbsCollapsed ? gw : std::max(0, gw - DividerThickness(*m_viewsGallery) - s.thumbs));
  }
  const int th = m_controlsTasks->get_allocated_height();
  // The tasks pane is the lower one, so its height is counted from the bottom in the same way.
  if (th > 1)
    m_controlsTasks->set_position(
        s.tasksCollapsed ? th : std::max(0, th - DividerThickness(*m_controlsTasks) - s.tasks));
  m_applyingPanes = false;
}

void PreviewWindowController::StorePanes() { m_panes.Store(CPreferences::GetPreferences()); }
