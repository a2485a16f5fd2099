// The menu bar and the application-wide commands. GTK has no menu validation, so
// each menu validates its items when it opens.
#include <atk/atk.h>
#include <atkmm/object.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtkmm/accellabel.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separatormenuitem.h>

#include <dirent.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Document/CSKDoc.h"
#include "Foundation/AppFolders.h"
#include "Foundation/AppUtils.h"
#include "Foundation/ColorClasses.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/SupportData.h"
#include "Foundation/ThreadedWorker.h"
#include "IPTCDialogs/CIPTCStationeryPad.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesAccessibility.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTextWidgets.h"
#include "Source_GTK/Preview/PreviewWindowController.h"
#include "Source_GTK/Shell/CSKDocumentController.h"
#include "Source_GTK/Shell/HelpBookWindow.h"
#include "Source_GTK/Shell/ShellBrowserSeam.h"
#include "Source_GTK/Shell/ShellServicesSeam.h"
#include "Source_GTK/Preview/InfoTextDialog.h"
#include "Source_GTK/Shell/VORIzu.h"
#include "Source_GTK/Upload/FTPProgressDialogController.h"
#include "Source_GTK/VariablesDialogs/AutocompleteSettingsDialogController.h"
#include "Source_GTK/VariablesDialogs/CodeReplacementDialogController.h"
#include "Source_GTK/VariablesDialogs/SetSequenceDialogController.h"
#include "Source_GTK/VariablesDialogs/UserClientVariablesDialogController.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"

namespace {
constexpr uint32_t FourCC(const char (&c)[5]) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
         uint32_t(uint8_t(c[3]));
}

// The target of the grid commands: the key browser window's selected contact sheet.
CContactSheetView* KeySheet() {
  ShellBrowserSeam& browser = GetShellBrowserSeam();
  ContactSheetWindow* key = browser.KeyContactSheetWindow();
  return key ? browser.SelectedContactSheetView(key) : nullptr;
}

// While the preview window is key, the sheet's commands go to it and its views first.
PreviewWindowController* KeyPreview() {
  if (!PreviewWindowController::Exists()) return nullptr;
  PreviewWindowController& preview = PreviewWindowController::SharedPreviewWindowController();
  return preview.IsKeyWindow() ? &preview : nullptr;
}

// The undo history of the text being typed in the bar's window, or null.
SKUndoManager* FocusedTextUndo(Gtk::MenuBar* bar) {
  auto* window = bar ? dynamic_cast<Gtk::Window*>(bar->get_toplevel()) : nullptr;
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  return focus ? SKUndoManagerOf(focus->gobj()) : nullptr;
}

// Shows a key that the grid and the preview take themselves (a plain key, which as
// an accelerator would beat buttons and lists to it) beside the item's title.
void ShowKey(Gtk::MenuItem& item, guint key, Gdk::ModifierType mods = Gdk::ModifierType(0)) {
  if (auto* label = dynamic_cast<Gtk::AccelLabel*>(item.get_child())) label->set_accel(key, mods);
}

std::function<void()> OnSheet(std::function<void(CContactSheetView&)> command) {
  return [command] {
    if (CContactSheetView* sheet = KeySheet()) command(*sheet);
  };
}

// A screen reader chooses a menu item through the item's accessible action. Run from
// inside that call, a command that shows a modal window keeps the call's dispatch
// open, and the program answers no further question of the reader until the window
// closes. So the action is carried out from an idle callback, once the call has
// answered. Keys and the mouse do not come this way: they run the command as before.
using AccessibleDoAction = gboolean (*)(AtkAction*, gint);

// GTK's own action of each accessible type taken over, for the deferred call.
std::vector<std::pair<GType, AccessibleDoAction>>& TakenOverActions() {
  static std::vector<std::pair<GType, AccessibleDoAction>> actions;
  return actions;
}

// A type made after the take-over inherits it: its own action is its parent's.
AccessibleDoAction OwnAction(GType type) {
  for (; type; type = g_type_parent(type))
    for (const auto& [taken, action] : TakenOverActions())
      if (taken == type) return action;
  return nullptr;
}

struct DeferredAction {
  AtkAction* accessible;
  gint index;
};

gboolean DoAccessibleActionLater(AtkAction* accessible, gint index) {
  AccessibleDoAction own = OwnAction(G_OBJECT_TYPE(accessible));
  if (!own) return FALSE;
  GtkWidget* item = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
  // What GTK refuses it refuses at once, so that the reader hears of it.
  if (index != 0 || !item || !gtk_widget_is_sensitive(item) || !gtk_widget_get_visible(item))
    return own(accessible, index);
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) -> gboolean {
        auto* deferred = static_cast<DeferredAction*>(data);
        if (AccessibleDoAction action = OwnAction(G_OBJECT_TYPE(deferred->accessible)))
          action(deferred->accessible, deferred->index);
        return G_SOURCE_REMOVE;
      },
      new DeferredAction{static_cast<AtkAction*>(g_object_ref(accessible)), index},
      [](gpointer data) {
        auto* deferred = static_cast<DeferredAction*>(data);
        g_object_unref(deferred->accessible);
        delete deferred;
      });
  return TRUE;
}

// Takes over the accessible action of every kind of item in the menus below `shell`.
void AnswerAccessibleActionsAtOnce(Gtk::MenuShell& shell) {
  static std::vector<GType> seen;
  for (Gtk::Widget* child : shell.get_children()) {
    auto* item = dynamic_cast<Gtk::MenuItem*>(child);
    if (!item) continue;
    const GType widgetType = G_OBJECT_TYPE(item->gobj());
    if (std::find(seen.begin(), seen.end(), widgetType) == seen.end()) {
      seen.push_back(widgetType);
      AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(item->gobj()));
      if (accessible && ATK_IS_ACTION(accessible)) {
        AtkActionIface* iface = ATK_ACTION_GET_IFACE(accessible);
        if (iface->do_action && iface->do_action != DoAccessibleActionLater) {
          TakenOverActions().emplace_back(G_OBJECT_TYPE(accessible), iface->do_action);
          iface->do_action = DoAccessibleActionLater;
        }
      }
    }
    if (Gtk::Menu* submenu = item->get_submenu()) AnswerAccessibleActionsAtOnce(*submenu);
  }
}
}  // namespace


void VORIzu::AddMenuItem(Gtk::Menu& menu, const char* title, std::function<void()> action, guint key,
                         Gdk::ModifierType mods) {
  auto* item = Gtk::manage(new Gtk::MenuItem(title, true));
  item->signal_activate().connect(std::move(action));
  if (key) item->add_accelerator("activate", m_accelGroup, key, mods, Gtk::ACCEL_VISIBLE);
  menu.append(*item);
  m_menus.back()->commands.push_back(item);
}

Gtk::MenuItem* VORIzu::AddSheetItem(Gtk::Menu& menu, const char* title, const std::string& action, int tag,
                                     guint key, Gdk::ModifierType mods, bool checkable) {
  Gtk::MenuItem* item;
  if (checkable) item = Gtk::manage(new Gtk::CheckMenuItem(title, true));
  else if (*title) item = Gtk::manage(new Gtk::MenuItem(title, true));
  else item = Gtk::manage(new Gtk::MenuItem());  // its look comes later (a swatch)
  MenuSet* owner = m_menus.back().get();
  item->signal_activate().connect([owner, action, tag] {
    if (owner->updating) return;
    if (PreviewWindowController* preview = KeyPreview()) preview->PerformMenuAction(action);
    else if (CContactSheetView* sheet = KeySheet()) sheet->PerformMenuAction(action, tag);
  });
  if (key) item->add_accelerator("activate", m_accelGroup, key, mods, Gtk::ACCEL_VISIBLE);
  menu.append(*item);
  owner->sheetItems.push_back({item, action});
  return item;
}

void VORIzu::SetColorClassItemLook(Gtk::MenuItem& item, int colorClass) {
  const std::string name = GetColorClassName(colorClass);
  Glib::RefPtr<Gdk::Pixbuf> swatch = ContactSheetWindow::colorClassImageWithColorRef(GetColorClassColor(colorClass));
  // The box is made once; a change of the class's name or colour updates it in place.
  auto* box = dynamic_cast<Gtk::Box*>(item.get_child());
  if (!box) {
    if (item.get_child()) item.remove();
    box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    box->pack_start(*Gtk::manage(new Gtk::Image()), Gtk::PACK_SHRINK);
    // An accelerator label that fills the row, so the item's key shows at its end.
    auto* label = Gtk::manage(new Gtk::AccelLabel(""));
    label->set_xalign(0);
    label->set_accel_widget(item);
    box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    item.add(*box);
  }
  std::vector<Gtk::Widget*> parts = box->get_children();
  if (parts.size() == 2) {
    if (auto* image = dynamic_cast<Gtk::Image*>(parts[0])) {
      if (swatch) image->set(swatch);
      else image->clear();
    }
    if (auto* label = dynamic_cast<Gtk::Label*>(parts[1])) label->set_text(name);
  }
  box->show_all();
  // The swatch carries no text: screen readers and tests read the name.
  item.get_accessible()->set_name(name);
}

void VORIzu::RunSetSequence() { RunSetSequenceDialog(CSequence::GetGlobal()); }

void VORIzu::RunUserClientVariables() { RunUserClientVariablesDialog(nullptr); }

void VORIzu::RunCodeReplacements() {
  CodeReplacementDialog* dialog = CreateCodeReplacementDialog();
  if (!dialog) return;
  dialog->DoModal();
  ReleaseCodeReplacementDialog(dialog);
}

Gtk::MenuBar* VORIzu::BuildMainMenu() {
  m_menus.push_back(std::make_unique<MenuSet>());
  MenuSet& set = *m_menus.back();
  set.bar = Gtk::manage(new Gtk::MenuBar());
  ShellServices& s = GetShellServices();
  CSKDocumentController& dc = m_documentController;
  auto submenu = [&](Gtk::MenuShell& parent, const char* title) {
    auto* item = Gtk::manage(new Gtk::MenuItem(title, true));
    auto* menu = Gtk::manage(new Gtk::Menu());
    menu->set_accel_group(m_accelGroup);
    item->set_submenu(*menu);
    parent.append(*item);
    menu->signal_show().connect([this] { ValidateMenus(); });
    return menu;
  };
  auto check = [&](Gtk::Menu& menu, const char* title, std::function<void()> action) {
    auto* item = Gtk::manage(new Gtk::CheckMenuItem(title, true));
    MenuSet* owner = &set;
    item->signal_toggled().connect([owner, action] {
      if (!owner->updating) action();
    });
    menu.append(*item);
    set.commands.push_back(item);
    return item;
  };
  auto separator = [](Gtk::Menu& menu) { menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem())); };
  // Eight items sending `prefix` + 1 … 8 to the key sheet; with `keys`, Ctrl+1 … 8.
  auto colorClassMenu = [&](Gtk::Menu& menu, std::vector<Gtk::MenuItem*>& items, const std::string& prefix,
                            bool keys) {
    for (int n = 1; n <= 8; ++n) {
      Gtk::MenuItem* item = AddSheetItem(menu, "", prefix + std::to_string(n), 0, keys ? GDK_KEY_0 + n : 0);
      SetColorClassItemLook(*item, n);
      items.push_back(item);
    }
  };

  Gtk::Menu* skarda = submenu(*set.bar, "_Skarda");
  AddMenuItem(*skarda, "_About Skarda", [&s] { s.RunAbout(); });
  AddMenuItem(*skarda, "_Preferences…", [&s] { s.RunPreferences(); }, GDK_KEY_comma);
  AddMenuItem(*skarda, "Editors for File _Types…", [&s] { s.RunApplicationMapping(); });
  AddMenuItem(*skarda, "Check for _Updates…", [&s] { s.RunSoftwareUpdate(); });
  separator(*skarda);
  AddMenuItem(*skarda, "_Quit Skarda", [this] { Terminate(); }, GDK_KEY_q);

  Gtk::Menu* file = submenu(*set.bar, "_File");
  AddMenuItem(*file, "_New Contact Sheet", [&dc] { dc.NewDocument(); }, GDK_KEY_n);
  AddMenuItem(*file, "New _Window", [&dc] { dc.NewWindow(); }, GDK_KEY_n, Gdk::CONTROL_MASK | Gdk::MOD1_MASK);
  AddMenuItem(*file, "New _Tab", [&dc] { dc.NewDocumentTab(); }, GDK_KEY_t);
  AddMenuItem(*file, "_Open…", [&dc] { dc.OpenDocument(); }, GDK_KEY_o);
  separator(*file);
  // Only browser windows carry the menu bar, and their tab bar may close the only
  // tab: Ctrl+W closes the tab, Shift+Ctrl+W the window.
  AddMenuItem(*file, "_Close Window", [] { GetShellBrowserSeam().CloseKeyWindow(); }, GDK_KEY_w,
              Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
  m_closeWindowMenuItem = set.closeWindow = set.commands.back();
  AddMenuItem(*file, "Close T_ab", [] { GetShellBrowserSeam().CloseKeyTab(); }, GDK_KEY_w);
  m_closeTabMenuItem = set.closeTab = set.commands.back();
  separator(*file);
  AddMenuItem(*file, "_Ingest…", [&s] { s.RunIngest(); }, GDK_KEY_g);
  AddMenuItem(*file, "_Live Ingest…", [&s] { s.RunLiveIngest(); });
  AddMenuItem(*file, "Ingest _Tasks", [&s] { s.ShowIngestTasks(true); });
  separator(*file);
  AddMenuItem(*file, "_Upload…", [&s] { s.RunUpload(""); }, GDK_KEY_u, Gdk::CONTROL_MASK | Gdk::MOD1_MASK);
  AddMenuItem(*file, "_FTP As…", [&s] { s.RunUpload("FTP"); }, GDK_KEY_u);
  AddMenuItem(*file, "Upload to _PhotoShelter…", [&s] { s.RunUpload("PhotoShelter"); });
  AddSheetItem(*file, "Export _Web Gallery…", "runExportHTML");
  separator(*file);
  AddMenuItem(*file, "_Print…", [] {
    if (ContactSheetWindow* key = GetShellBrowserSeam().KeyContactSheetWindow()) key->printDocument();
  }, GDK_KEY_p);

  // The select commands' keys reach text fields first (the window hands them on).
  Gtk::Menu* edit = submenu(*set.bar, "_Edit");
  // Undo and Redo act on the focused text. The text widgets take Ctrl+Z and
  // Shift+Ctrl+Z themselves, so the items show the keys without owning them.
  auto undoItem = [&](const char* title, bool redo, Gdk::ModifierType mods) {
    auto* item = Gtk::manage(new Gtk::MenuItem(title, true));
    if (auto* label = dynamic_cast<Gtk::AccelLabel*>(item->get_child())) label->set_accel(GDK_KEY_z, mods);
    MenuSet* owner = &set;
    item->signal_activate().connect([owner, redo] {
      SKUndoManager* manager = FocusedTextUndo(owner->bar);
      if (manager && (redo ? manager->CanRedo() : manager->CanUndo())) {
        redo ? manager->Redo() : manager->Undo();
      } else if (CContactSheetView* sheet = redo || KeyPreview() ? nullptr : KeySheet()) {
        // Outside a text, Undo takes back the key sheet's last change to its photos.
        sheet->UndoLastChange();
      }
    });
    edit->append(*item);
    return item;
  };
  set.undo = undoItem("_Undo", false, Gdk::CONTROL_MASK);
  set.redo = undoItem("_Redo", true, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
  separator(*edit);
  AddSheetItem(*edit, "Select _All", "selectAll", 0, GDK_KEY_a);
  AddSheetItem(*edit, "Select _None", "selectNone", 0, GDK_KEY_a, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
  AddSheetItem(*edit, "Select _Tagged", "selectTagged");
  AddSheetItem(*edit, "Select _Rotated", "selectRotated");
  AddSheetItem(*edit, "Select Photos with A_udio", "selectPhotosWithAudio");
  AddSheetItem(*edit, "Select Photos with _GPS", "selectPhotosWithGPS");
  AddSheetItem(*edit, "Select Trans_ferred", "selectTransferred");
  AddSheetItem(*edit, "Select RA_W Photos", "selectRawPhotos");
  AddSheetItem(*edit, "Select _Others", "selectOthers");
  Gtk::Menu* selectCC = submenu(*edit, "Select by _Color Class");
  colorClassMenu(*selectCC, set.selectColorClass, "selectColorClass", false);
  separator(*selectCC);
  AddSheetItem(*selectCC, "No Color Class", "selectColorClassNone");
  AddSheetItem(*selectCC, "Any Color Class", "selectColorClassAny");
  Gtk::Menu* selectRating = submenu(*edit, "Select by _Rating");
  static const char* const kStarTitles[] = {"No Stars", "1 Star", "2 Stars", "3 Stars", "4 Stars", "5 Stars"};
  for (int stars = 0; stars <= 5; ++stars)
    AddSheetItem(*selectRating, kStarTitles[stars], "select" + std::to_string(stars) + "Stars");
  AddSheetItem(*selectRating, "Any Stars", "selectAnyStars");
  AddSheetItem(*edit, "Select by _Date Range…", "selectDateRange");
  AddSheetItem(*edit, "_Load Selection…", "loadSelection");
  AddSheetItem(*edit, "Sa_ve Selection…", "saveSelection");
  AddSheetItem(*edit, "Clear Transferred Status", "clearTransferredStatus");
  separator(*edit);
  AddSheetItem(*edit, "_Find…", "showFindPanel", 0, GDK_KEY_f);
  AddSheetItem(*edit, "Find and R_eplace…", "showFindReplacePanel", 0, GDK_KEY_f, Gdk::CONTROL_MASK | Gdk::MOD1_MASK);
  AddMenuItem(*edit, "_Search…", [&s] {
    if (s.SearchAvailable()) s.RunSearchPanel();
  }, GDK_KEY_f, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
  set.search = set.commands.back();

  Gtk::Menu* view = submenu(*set.bar, "_View");
  AddMenuItem(*view, "Customize _Toolbar…", [] {
    if (ContactSheetWindow* key = GetShellBrowserSeam().KeyContactSheetWindow()) key->customizeToolbar();
  });
  separator(*view);
  set.tooltips = check(*view, "Show Info _Tooltips", [this] { ShowInfoTooltips(); });
  set.unknownFiles = check(*view, "Show _Unknown Files", [this] { ViewShowUnknownFiles(); });
  separator(*view);
  set.cursorSelection = check(*view, "_Selection Cursor", [this] { SetCursorType(0); });
  set.cursorZoom = check(*view, "_Zoom Cursor", [this] { SetCursorType(1); });
  separator(*view);
  // The same paths as the window's sort and view-by pop-ups.
  Gtk::Menu* sortBy = submenu(*view, "Sort _By");
  static const char* const kSortTitles[] = {"Capture Time", "Modification Time", "Filename",
                                            "Color Class",  "Rating",            "Arrangement"};
  for (int sort = 0; sort < 6; ++sort)
    AddMenuItem(*sortBy, kSortTitles[sort], OnSheet([sort](CContactSheetView& v) {
                  ContactSheetWindowGetServices().OnSortPopup(v, sort);
                }));
  Gtk::Menu* viewBy = submenu(*view, "_View By");
  static const char* const kViewTitles[] = {"_All", "_Selected", "_Tagged", "_Untagged"};
  static const char* const kViewActions[] = {"viewAll", "viewSelected", "viewTagged", "viewUntagged"};
  for (int tag = 0; tag < 4; ++tag) AddSheetItem(*viewBy, kViewTitles[tag], kViewActions[tag], 0, 0, Gdk::CONTROL_MASK, true);
  separator(*viewBy);
  for (int n = 1; n <= 8; ++n) SetColorClassItemLook(*AddSheetItem(*viewBy, "", "viewColorClass" + std::to_string(n)), n);
  AddSheetItem(*viewBy, "No Color Class", "viewColorClassNone");
  AddSheetItem(*view, "_Combine RAW + JPEG", "viewCombinedRawPlusJPEG", 0, 0, Gdk::CONTROL_MASK, true);
  AddSheetItem(*view, "Make _Arrangement", "viewMakeArrangement");
  AddSheetItem(*view, "_Refresh", "viewRefreshView", 0, GDK_KEY_F5, Gdk::ModifierType(0));

  Gtk::Menu* image = submenu(*set.bar, "_Image");
  Gtk::Menu* setCC = submenu(*image, "Set _Color Class");
  // Ctrl+digit colours the selection, as in the preview; Ctrl+Alt+digit rates it.
  colorClassMenu(*setCC, set.setColorClass, "setColorClass", true);
  separator(*setCC);
  AddSheetItem(*setCC, "None", "setColorClassNone", 0, GDK_KEY_0);
  Gtk::Menu* setRating = submenu(*image, "Set _Rating");
  for (int stars = 0; stars <= 5; ++stars)
    AddSheetItem(*setRating, kStarTitles[stars], "set" + std::to_string(stars) + "Stars", 0, GDK_KEY_0 + stars,
                 Gdk::CONTROL_MASK | Gdk::MOD1_MASK);
  // Ctrl+T opens a tab; the grid's single keys (+, -, T) act on one photo only.
  AddSheetItem(*image, "_Tag", "tagSelectedPhotos", 0, GDK_KEY_t, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
  AddSheetItem(*image, "U_ntag", "untagSelectedPhotos", 0, GDK_KEY_t,
               Gdk::CONTROL_MASK | Gdk::SHIFT_MASK | Gdk::MOD1_MASK);
  ShowKey(*AddSheetItem(*image, "Rotate _Clockwise", "rotatePhotosCW"), GDK_KEY_bracketright);
  ShowKey(*AddSheetItem(*image, "Rotate Counter-Clockwise", "rotatePhotosCCW"), GDK_KEY_bracketleft);
  separator(*image);
  AddSheetItem(*image, "_Edit Photos", "editImage", 0, GDK_KEY_e, Gdk::CONTROL_MASK | Gdk::MOD1_MASK);
  separator(*image);
  AddSheetItem(*image, "Take IPTC Snapshot", "takeIPTCSnapshot");
  AddSheetItem(*image, "Paste IPTC Snapshot", "pasteIPTCSnapshot");
  AddSheetItem(*image, "Apply IPTC Stationery", "applyStationeryToSelectedPhotos");
  set.droplets = submenu(*image, "S_end to Droplet");
  AddMenuItem(*set.droplets, "_Refresh Droplets", [this] { RefreshDroplets(); });
  separator(*set.droplets);
  separator(*image);
  AddMenuItem(*image, "IPTC _Stationery Pad…", [this] { RunIPTCStationeryPad(); }, GDK_KEY_i,
              Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
  AddMenuItem(*image, "IPTC _Keywords", [&s] { s.ToggleKeywordsPanel(); });
  AddMenuItem(*image, "Controlled _Vocabulary", [&s] { s.RunControlledVocabulary(); });
  AddMenuItem(*image, "Photo _Displayer…", [&s] { s.RunPhotoDisplayer(); });

  // The grid's commands on the selected photos, with the keys the grid gives them.
  Gtk::Menu* photos = submenu(*set.bar, "_Photos");
  ShowKey(*AddSheetItem(*photos, "_Preview", "runPreview"), GDK_KEY_space);
  AddSheetItem(*photos, "_Slideshow", "runSlideshow", 0, GDK_KEY_l, Gdk::CONTROL_MASK | Gdk::MOD1_MASK);
  separator(*photos);
  AddSheetItem(*photos, "_Rename Photos…", "runRenamePhotos", 0, GDK_KEY_m);
  AddSheetItem(*photos, "_Copy Photos…", "runCopyPhotos", 0, GDK_KEY_y);
  AddSheetItem(*photos, "Save Photos _As…", "runSavePhotosAs", 0, GDK_KEY_s);
  AddSheetItem(*photos, "_Delete Photos", "runDeletePhotos", 0, GDK_KEY_BackSpace);
  AddSheetItem(*photos, "Send Photos via _Email…", "runSendPhotosViaEmail");
  AddSheetItem(*photos, "_Burn to Disc…", "burnSelectedPhotosToDisc");
  AddSheetItem(*photos, "Export _HTML…", "runExportHTML");
  separator(*photos);
  AddSheetItem(*photos, "Rotate JPEGs _Losslessly", "runRotateJPEGsLosslessly", 0, GDK_KEY_r,
               Gdk::CONTROL_MASK | Gdk::MOD1_MASK);
  AddSheetItem(*photos, "Remove Crops", "runBatchRemoveCrops");
  AddSheetItem(*photos, "Embed ICC Profiles…", "runEmbedICCProfiles");
  AddSheetItem(*photos, "Extract Previews…", "runExtractPreviews");
  AddSheetItem(*photos, "Adjust Capture Times…", "runAdjustCaptureTimes");
  AddSheetItem(*photos, "Convert IPTC Text Encodings…", "runConvertIptcTextEncodings");
  AddSheetItem(*photos, "Mask/Unmask…", "runMaskUnmask");
  AddSheetItem(*photos, "Set DPI…", "runSetDPI");
  AddSheetItem(*photos, "Update IPTC/XMP…", "runUpdateIPTCXMP");
  AddSheetItem(*photos, "Revert RAW Files…", "runRevertRawFiles");
  AddSheetItem(*photos, "Remap Color Class to Rating…", "runRemapColorClass");
  AddSheetItem(*photos, "Remap Rating to Color Class…", "runRemapRating");
  AddSheetItem(*photos, "Convert RAW to DNG…", "runConvertRawToDng");
  AddSheetItem(*photos, "Delete Metadata…", "runDeleteMetadata");
  separator(*photos);
  AddSheetItem(*photos, "Set GPS Coordinates…", "runSetGPSCoordinates");
  AddSheetItem(*photos, "Import GPS Coordinates…", "runImportGPSCoordinates");
  AddSheetItem(*photos, "Set GPS Home…", "setGPSHome");

  Gtk::Menu* tools = submenu(*set.bar, "_Tools");
  AddMenuItem(*tools, "Set _Sequence…", [this] { RunSetSequence(); });
  AddMenuItem(*tools, "Set _Info Text…", [] { RunInfoVariableDialog(nullptr); });
  AddMenuItem(*tools, "_User/Client Variables…", [this] { RunUserClientVariables(); });
  AddMenuItem(*tools, "_Autocomplete Settings…", [] { RunAutocompleteSettingsDialog(); });
  AddMenuItem(*tools, "_Code Replacements…", [this] { RunCodeReplacements(); });
  AddMenuItem(*tools, "_Reload Code Replacements", [] { CodeReplacement::LoadCodeReplacements(); });

  Gtk::Menu* window = submenu(*set.bar, "_Window");
  // The browser's tabs in turn, with the keys of a GTK notebook.
  auto onKeyBrowser = [](void (ContactSheetWindow::*command)()) {
    return [command] {
      if (ContactSheetWindow* key = GetShellBrowserSeam().KeyContactSheetWindow()) (key->*command)();
    };
  };
  AddMenuItem(*window, "Select _Next Tab", onKeyBrowser(&ContactSheetWindow::selectNextTab), GDK_KEY_Page_Down);
  Gtk::MenuItem* nextTab = set.commands.back();
  AddMenuItem(*window, "Select _Previous Tab", onKeyBrowser(&ContactSheetWindow::selectPreviousTab), GDK_KEY_Page_Up);
  Gtk::MenuItem* previousTab = set.commands.back();
  separator(*window);
  AddMenuItem(*window, "_Bring All to Front", [this] { BringAllToFront(); });
  // One item per upload queue window, so that a window put away with its close box
  // can be shown again while its files are sent.
  window->signal_show().connect([window, nextTab, previousTab] {
    // Off with one tab, or with no browser in front.
    ContactSheetWindow* key = KeyPreview() ? nullptr : GetShellBrowserSeam().KeyContactSheetWindow();
    const bool tabs = SKModal::Depth() == 0 && key && key->validateMenuItem("selectNextTab");
    nextTab->set_sensitive(tabs);
    previousTab->set_sensitive(tabs);
    for (Gtk::Widget* child : window->get_children())
      if (child->get_name() == "uploadWindowItem") window->remove(*child);
    std::vector<FTPProgressDialogController*> uploads = OpenFTPProgressWindows();
    if (uploads.empty()) return;
    auto* separator = Gtk::manage(new Gtk::SeparatorMenuItem);
    separator->set_name("uploadWindowItem");
    window->append(*separator);
    for (FTPProgressDialogController* upload : uploads) {
      auto* item = Gtk::manage(new Gtk::MenuItem(upload->WindowTitle(), false));
      item->set_name("uploadWindowItem");
      item->signal_activate().connect([upload] {
        for (FTPProgressDialogController* open : OpenFTPProgressWindows())
          if (open == upload) open->Present();
      });
      window->append(*item);
    }
    window->show_all();
  });

  Gtk::Menu* help = submenu(*set.bar, "_Help");
  AddMenuItem(*help, "Skarda _Help", [this] { ShowHelp(); }, GDK_KEY_question, Gdk::CONTROL_MASK | Gdk::SHIFT_MASK);
  AddMenuItem(*help, "_Online Manual", [&s] { s.OpenOnlineManual(); });
  AddMenuItem(*help, "Support _Forums", [&s] { s.OpenSupportForums(); });
  AddMenuItem(*help, "_Reveal Support Data", [] { AppUtils::RevealSupportData(); });
  AddMenuItem(*help, "Download _TeamViewer", [this] { LaunchDownloadTeamViewer(); });

  AnswerAccessibleActionsAtOnce(*set.bar);
  PreferencesChanged();
  ValidateMenus();
  return set.bar;
}

void VORIzu::ValidateMenus() {
  bool modal = SKModal::Depth() > 0;
  ShellServices& s = GetShellServices();
  for (auto& set : m_menus) {
    set->updating = true;
    set->tooltips->set_active(GetProxySettings().contactSheetShowTooltips);
    set->unknownFiles->set_active(GetProxySettings().includeUnknownFilesAsProxies);
    set->cursorSelection->set_active(m_cursorType == 0);
    set->cursorZoom->set_active(m_cursorType == 1);
    set->updating = false;
    for (Gtk::MenuItem* item : set->commands) item->set_sensitive(!modal);
    if (!modal) set->search->set_sensitive(s.SearchAvailable());
    SKUndoManager* text = modal ? nullptr : FocusedTextUndo(set->bar);
    CContactSheetView* renamed = modal || KeyPreview() ? nullptr : KeySheet();
    const bool textUndo = text && text->CanUndo();
    const std::string change = textUndo || !renamed ? std::string() : renamed->LastChangeName();
    set->undo->set_sensitive(textUndo || !change.empty());
    // The item names what it takes back ("Undo Rename"); a text's undo is plain Undo.
    set->undo->set_label(change.empty() ? "_Undo" : "_Undo " + change);
    set->redo->set_sensitive(text && text->CanRedo());
    // The sheet's commands: its own validation, or greyed without a sheet.
    PreviewWindowController* preview = modal ? nullptr : KeyPreview();
    CContactSheetView* sheet = modal || preview ? nullptr : KeySheet();
    set->updating = true;
    for (const MenuSet::SheetItem& entry : set->sheetItems) {
      bool checked = false;
      if (preview) entry.item->set_sensitive(preview->ValidateMenuAction(entry.action, &checked));
      else entry.item->set_sensitive(sheet && sheet->ValidateMenuItem(entry.action, &checked));
      if (auto* check = dynamic_cast<Gtk::CheckMenuItem*>(entry.item)) check->set_active(checked);
    }
    set->updating = false;
    // A droplet runs on the sheet's selected photos.
    if (set->droplets) {
      const bool enabled = sheet && sheet->ValidateMenuItem("runDroplet", nullptr);
      std::vector<Gtk::Widget*> children = set->droplets->get_children();
      for (size_t i = 2; i < children.size(); ++i) children[i]->set_sensitive(enabled);
    }
  }
}

void VORIzu::BringAllToFront() {
  // The active window goes last, so that it stays on top and keeps the keyboard.
  Gtk::Window* active = nullptr;
  std::vector<Gtk::Window*> windows;
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (!window->get_visible() || window->get_window_type() != Gtk::WINDOW_TOPLEVEL) continue;
    if (window->is_active() && !active) active = window;
    else windows.push_back(window);
  }
  if (active) windows.push_back(active);
  for (Gtk::Window* window : windows) window->present();
}

void VORIzu::PanelBecameKey() { SetCloseKeyEquivalents(false); }

void VORIzu::SetCloseKeyEquivalents(bool closeTab) {
  const auto shiftW = Gdk::CONTROL_MASK | Gdk::SHIFT_MASK;
  for (auto& set : m_menus) {
    if (!set->closeWindow || !set->closeTab || set->closeTabKeys == closeTab) continue;
    // GTK warns about removing an accelerator that is not there.
    if (set->closeTabKeys) {
      set->closeTab->remove_accelerator(m_accelGroup, GDK_KEY_w, Gdk::CONTROL_MASK);
      set->closeWindow->remove_accelerator(m_accelGroup, GDK_KEY_w, shiftW);
    } else {
      set->closeWindow->remove_accelerator(m_accelGroup, GDK_KEY_w, Gdk::CONTROL_MASK);
    }
    set->closeTabKeys = closeTab;
    if (closeTab) {
      set->closeWindow->add_accelerator("activate", m_accelGroup, GDK_KEY_w, shiftW, Gtk::ACCEL_VISIBLE);
      set->closeTab->add_accelerator("activate", m_accelGroup, GDK_KEY_w, Gdk::CONTROL_MASK, Gtk::ACCEL_VISIBLE);
    } else {
      set->closeWindow->add_accelerator("activate", m_accelGroup, GDK_KEY_w, Gdk::CONTROL_MASK, Gtk::ACCEL_VISIBLE);
    }
  }
}

void VORIzu::PreferencesChanged() {
  for (auto& set : m_menus) {
    for (auto* items : {&set->selectColorClass, &set->setColorClass}) {
      for (int n = 0; n < 8 && n < static_cast<int>(items->size()); ++n) {
        Gtk::MenuItem* item = (*items)[n];
        SetColorClassItemLook(*item, n + 1);
        uint32_t color = GetColorClassColor(n + 1);
        char tip[16];
        snprintf(tip, sizeof tip, "#%02x%02x%02x", (color >> 24) & 0xFF, (color >> 16) & 0xFF, color & 0xFF);
        item->set_tooltip_text(tip);
      }
    }
  }
  RefreshDroplets();
}

std::vector<std::pair<std::string, int>> VORIzu::ListOpenWithApplications() {
  std::vector<std::pair<std::string, int>> entries;
  std::vector<std::string> listed;
  CPreferences* prefs = CPreferences::GetPreferences();
  auto visit = [&](uint32_t type, int tag) {
    std::string path = prefs->GetApplicationForType(type);
    if (path.empty() || std::find(listed.begin(), listed.end(), path) != listed.end()) return;
    listed.push_back(path);
    std::string title = PathUtils::GetLastPathComponent(path);
    if (title.size() > 4 && title.compare(title.size() - 4, 4, ".app") == 0) title.resize(title.size() - 4);
    entries.emplace_back(title, tag);
  };
  for (int n = 1;; ++n) {
    uint32_t type = 0;
    if (KIVGetNthType(n, &type) != 0 || type == 0) break;
    visit(type, n);
  }
  for (int slot = 0; slot < 10; ++slot)
    if (uint32_t type = GetShellServices().CustomEditorTypeCode(slot)) visit(type, 1000 + slot);
  return entries;
}

Gtk::Menu* VORIzu::BuildOpenWithContextMenu(std::function<void(int tag)> action) {
  auto entries = ListOpenWithApplications();
  if (entries.empty()) return nullptr;
  auto* menu = Gtk::manage(new Gtk::Menu());
  for (auto& [title, tag] : entries) {
    auto* item = Gtk::manage(new Gtk::MenuItem(title));
    int t = tag;
    item->signal_activate().connect([action, t] { action(t); });
    menu->append(*item);
  }
  menu->show_all();
  return menu;
}

std::vector<std::pair<std::string, std::string>> VORIzu::ListDroplets(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> droplets;
  if (folder.empty() || !DiskUtils::PathExists(folder)) return droplets;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return droplets;
  // A droplet here is a program the photos are handed to: an executable file, or
  // a desktop entry of an application (listed without its ".desktop").
  static const std::string kDesktop = ".desktop";
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    const std::string path = PathUtils::AppendPathComponent(folder, name);
    if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) continue;
    if (name.size() > kDesktop.size() && name.compare(name.size() - kDesktop.size(), kDesktop.size(), kDesktop) == 0) {
      if (GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str())) {
        g_object_unref(info);
        droplets.emplace_back(name.substr(0, name.size() - kDesktop.size()), name);
      }
    } else if (g_file_test(path.c_str(), G_FILE_TEST_IS_EXECUTABLE)) {
      droplets.emplace_back(name, name);
    }
  }
  closedir(dir);
  return droplets;
}

void VORIzu::BuildDropletsMenu(Gtk::Menu& menu, std::function<void(const std::string& name)> action) {
  for (auto& [title, name] : ListDroplets(GetApplicationSettings().dropletsPath)) {
    auto* item = Gtk::manage(new Gtk::MenuItem(title));
    std::string file = name;
    item->signal_activate().connect([action, file] { action(file); });
    menu.append(*item);
    item->show();
  }
}

Gtk::Menu* VORIzu::BuildDropletsContextMenu(std::function<void(const std::string& name)> action) {
  if (ListDroplets(GetApplicationSettings().dropletsPath).empty()) return nullptr;
  auto* menu = Gtk::manage(new Gtk::Menu());
  BuildDropletsMenu(*menu, std::move(action));
  return menu;
}

void VORIzu::RefreshDroplets() {
  for (auto& set : m_menus) {
    if (!set->droplets) continue;
    auto children = set->droplets->get_children();
    for (size_t i = 2; i < children.size(); ++i) {
      set->droplets->remove(*children[i]);
      delete children[i];
    }
    BuildDropletsMenu(*set->droplets, [](const std::string& name) { GetShellServices().RunDroplet(name); });
  }
}

void VORIzu::ViewShowUnknownFiles() {
  if (AppUtils::IsBusy()) {
    ValidateMenus();
    return;
  }
  GetProxySettings().includeUnknownFilesAsProxies = !GetProxySettings().includeUnknownFilesAsProxies;
  for (CSKDoc* doc : m_documentController.Documents()) {
    doc->PrivateClearLastRescanDigest();
    doc->Rescan(true);
  }
}

void VORIzu::ShowInfoTooltips() {
  GetProxySettings().contactSheetShowTooltips = !GetProxySettings().contactSheetShowTooltips;
}

void VORIzu::RunIPTCStationeryPad() {
  ShellBrowserSeam& browser = GetShellBrowserSeam();
  ContactSheetWindow* key = browser.KeyContactSheetWindow();
  // Apply to Selected works on the key window's selected sheet.
  CContactSheetView* view = key ? browser.SelectedContactSheetView(key) : nullptr;
  ::RunIPTCStationeryPad(SettingsStore::Current(), view ? view->Handle() : nullptr, nullptr);
  if (key) browser.RedrawSelectedContactSheet(key);
}

void VORIzu::ShowHelp() { HelpBookWindow::ShowPage(); }

void VORIzu::LaunchDownloadTeamViewer() {
  std::string site;
  CPreferences::GetPreferences()->GetNativeString("SupportSiteAddress", site, "https://www.vantrell.com");
  while (!site.empty() && site.back() == '/') site.pop_back();
  AppUtils::LaunchURL(site + "/tv/");
}
