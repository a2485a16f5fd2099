// The grid's context menu, the enabling of every menu command that reaches the
// grid, and the key combinations the grid interprets before the menus see them.
// Actions are named as the menu commands; those whose methods live elsewhere are
// reached through the action table, which their owners fill. Main thread only.
#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separatormenuitem.h>

#include <map>

#include "Browser/ContactSheetViewCommon.h"
#include "Document/SKDocAccess.h"
#include "Foundation/ColorClasses.h"
#include "Foundation/KIVDefaults.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/SKLog.h"
#include "KIV/KIVGPS.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCRec.h"
#include "Metadata/IPTCSnapshots.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "Variables/InfoText.h"

namespace {

// These are bits of the mask from SKDoc_ItemCapabilities, tested with & in MenuForEvent. A mask of
// 6 passes both tests, while 4 passes only the one for the colour class and rating submenus.
constexpr uint32_t kCapCrop = 2;
constexpr uint32_t kCapTagRatingColor = 4;

KIVPrefs* Prefs() { return &KIVPrefs::GetGlobalKIVPrefs(); }

// The English text is the key of the localisation table and its default.
std::string Localized(const char* english) { return english; }

// The table is allocated on first use and never destroyed, so owners can still set or remove
// actions while other static objects are being torn down at exit.
std::map<std::string, ContactSheetMenuAction>& ActionTable() {
  static auto* table = new std::map<std::string, ContactSheetMenuAction>;
  return *table;
}


const char kActionKey[] = "sk-action";
const char kTagKey[] = "sk-tag";
const char kTitleKey[] = "sk-title";

// Attaches the command to the item itself, so the MenuItem readers can recover it from a bare
// Gtk::MenuItem. The two strings are copied with g_strdup, and GLib frees each copy through g_free
// when the key is set again or the item is finalised. The tag is packed into the pointer value and
// needs no freeing.
void Tag(Gtk::MenuItem* item, const std::string& title, const std::string& action, int tag) {
  GObject* object = G_OBJECT(item->gobj());
  g_object_set_data_full(object, kActionKey, g_strdup(action.c_str()), g_free);
  g_object_set_data_full(object, kTitleKey, g_strdup(title.c_str()), g_free);
  g_object_set_data(object, kTagKey, GINT_TO_POINTER(tag));
}

}  // namespace

// Registering a name again replaces its handler, and an empty function removes it.
// PerformMenuAction consults this table last, so a handler registered under a built-in name such
// as "selectNone" is not reached.
void ContactSheetSetMenuAction(const std::string& action, ContactSheetMenuAction fn) {
  if (fn) ActionTable()[action] = std::move(fn);
  else ActionTable().erase(action);
}

// The result can be used without a null test, because an empty set stands in when the program
// supplies none. Its individual members can still be unset, so callers test each one before
// calling it.
const ContactSheetContextMenuServices& ContactSheetContextMenus() {
  static const ContactSheetContextMenuServices none;
  const ContactSheetContextMenuServices* menus = GetProgramServices().contactSheetMenus;
  return menus ? *menus : none;
}

// Fills lines with the expanded info text for one item. The list is emptied first, so a false
// result leaves it empty. False means that there was no document, no image info or no readable
// IPTC record; true does not promise that there are any lines.
bool CContactSheetView::ImageInfoLines(CSKDoc* document, uint32_t documentCell, std::vector<std::string>* lines) {
  lines->clear();
  SKImageInfoPtr info;
  if (document) document->ItemImageInfoPtr(documentCell, info, Prefs());
  if (!info) return false;
  IPTCRec* record = IPTCNewRecord();
  const bool readable = record && document->LoadItemIntoIPTCRec(documentCell, record, Prefs());
  if (readable) {
    std::string text;
    InfoText::ExpandInfoText(Prefs(), info.get(), record, text);
    size_t start = 0;
    // Splits at newlines and drops empty pieces. For "A\n\nB" the pieces are "A", an empty one
    // that is skipped, and "B". Since start moves to end + 1 on each pass, the loop ends even for
    // an empty text.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) lines->push_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  // Reached whether or not the item could be read, so a failed load does not leak the record.
  IPTCDisposeRecord(&record);
  return readable;
}

// An item that was never tagged gives an empty string here, because the lookup returns null and a
// std::string must not be built from null.
std::string CContactSheetView::MenuItemAction(Gtk::MenuItem& item) {
  const char* text = static_cast<const char*>(g_object_get_data(G_OBJECT(item.gobj()), kActionKey));
  return text ? text : "";
}

std::string CContactSheetView::MenuItemTitle(Gtk::MenuItem& item) {
  const char* text = static_cast<const char*>(g_object_get_data(G_OBJECT(item.gobj()), kTitleKey));
  return text ? text : "";
}

// An item without a tag reads as 0, which cannot be told apart from an item tagged 0.
int CContactSheetView::MenuItemTag(Gtk::MenuItem& item) {
  return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item.gobj()), kTagKey));
}

// ---- Dispatch ----

bool CContactSheetView::PerformMenuAction(const std::string& action, int tag) {
  // Every command sees the whole folder, never only the first screen of one still opening.
  TakeInWholeFolder();
  // The select commands are the model's.
  using GridCommand = void (ContactSheetGridModel::*)();
  // Both tables are built on the first call and hold methods without arguments. Commands that need
  // the tag, or a number taken from their name, are compared one by one below before the tables
  // are searched.
  static const std::map<std::string, GridCommand> grid = {
      {"selectNone", &ContactSheetGridModel::SelectNone},
      {"selectTagged", &ContactSheetGridModel::SelectTagged},
      {"selectRotated", &ContactSheetGridModel::SelectRotated},
      {"selectPhotosWithAudio", &ContactSheetGridModel::SelectPhotosWithAudio},
      {"selectPhotosWithGPS", &ContactSheetGridModel::SelectPhotosWithGPS},
      {"selectColorClassAny", &ContactSheetGridModel::SelectColorClassAny},
      {"selectAnyStars", &ContactSheetGridModel::SelectAnyStars},
      {"selectTransferred", &ContactSheetGridModel::SelectTransferred},
      {"selectRawPhotos", &ContactSheetGridModel::SelectRawPhotos},
      {"selectOthers", &ContactSheetGridModel::SelectOthers},
      {"clearTransferredStatus", &ContactSheetGridModel::ClearTransferredStatus},
  };
  using Own = void (CContactSheetView::*)();
  static const std::map<std::string, Own> own = {
      {"onContextIgnore", &CContactSheetView::OnContextIgnore},
      {"onContextTakeSnapshot", &CContactSheetView::OnContextTakeSnapshot},
      {"takeIPTCSnapshot", &CContactSheetView::TakeIPTCSnapshot},
      {"pasteIPTCSnapshot", &CContactSheetView::PasteIPTCSnapshot},
      {"applyStationeryToSelectedPhotos", &CContactSheetView::ApplyStationeryToSelectedPhotos},
      {"onContextApplyIPTCStationery", &CContactSheetView::OnContextApplyIPTCStationery},
      {"onContextCopyCrop", &CContactSheetView::OnContextCopyCrop},
      {"onContextPasteCrop", &CContactSheetView::OnContextPasteCrop},
      {"onContextPasteCropSelected", &CContactSheetView::OnContextPasteCropSelected},
      {"selectAll", &CContactSheetView::SelectAll},
      {"onContextEdit", &CContactSheetView::OnContextEdit},
      {"onContextEditPhotos", &CContactSheetView::OnContextEditPhotos},
      {"onContextRevealInFinder", &CContactSheetView::OnContextRevealInFinder},
      {"onContextShowMap", &CContactSheetView::OnContextShowMap},
      {"onContextRename", &CContactSheetView::OnContextRename},
      {"onContextCopy", &CContactSheetView::OnContextCopy},
      {"onContextSaveAs", &CContactSheetView::OnContextSaveAs},
      {"onContextSendAsEmail", &CContactSheetView::OnContextSendAsEmail},
      {"onContextFTPAs", &CContactSheetView::OnContextFTPAs},
      {"onContextUpload", &CContactSheetView::OnContextUpload},
      {"onContextDelete", &CContactSheetView::OnContextDelete},
      {"onContextSelectSimilarColorClass", &CContactSheetView::OnContextSelectSimilarColorClass},
      {"onContextSelectSimilarRating", &CContactSheetView::OnContextSelectSimilarRating},
      {"runBatchRemoveCrops", &CContactSheetView::RunBatchRemoveCrops},
      {"runRenamePhotos", &CContactSheetView::RunRenamePhotos},
      {"runCopyPhotos", &CContactSheetView::RunCopyPhotos},
      {"runSavePhotosAs", &CContactSheetView::RunSavePhotosAs},
      {"runDeletePhotos", &CContactSheetView::RunDeletePhotos},
      {"runFTPAs", &CContactSheetView::RunFTPAs},
      {"runUpload", &CContactSheetView::RunUpload},
      {"editImage", &CContactSheetView::EditImage},
      {"runSlideshow", &CContactSheetView::RunSlideshow},
      {"runRotateJPEGsLosslessly", &CContactSheetView::RunRotateJPEGsLosslessly},
      {"onRevertQuickSearch", &CContactSheetView::OnRevertQuickSearch},
      {"selectDateRange", &CContactSheetView::SelectDateRange},
      {"loadSelection", &CContactSheetView::LoadSelection},
      {"saveSelection", &CContactSheetView::SaveSelection},
      {"tagSelectedPhotos", &CContactSheetView::TagSelectedPhotos},
      {"untagSelectedPhotos", &CContactSheetView::UntagSelectedPhotos},
      {"rotatePhotosCW", &CContactSheetView::RotatePhotosCW},
      {"rotatePhotosCCW", &CContactSheetView::RotatePhotosCCW},
      {"viewAll", &CContactSheetView::ViewAll},
      {"viewSelected", &CContactSheetView::ViewSelected},
      {"viewTagged", &CContactSheetView::ViewTagged},
      {"viewUntagged", &CContactSheetView::ViewUntagged},
      {"viewColorClassNone", &CContactSheetView::ViewColorClassNone},
      {"viewCombinedRawPlusJPEG", &CContactSheetView::ViewCombinedRawPlusJPEG},
      {"viewRefreshView", &CContactSheetView::ViewRefreshView},
      {"viewMakeArrangement", &CContactSheetView::ViewMakeArrangement},
      {"runPreview", &CContactSheetView::RunPreview},
      {"runSendPhotosViaEmail", &CContactSheetView::RunSendPhotosViaEmail},
      {"runEmbedICCProfiles", &CContactSheetView::RunEmbedICCProfiles},
      {"runExportHTML", &CContactSheetView::RunExportHTML},
      {"runUploadToPhotoShelter", &CContactSheetView::RunUploadToPhotoShelter},
      {"runExtractPreviews", &CContactSheetView::RunExtractPreviews},
      {"runConvertIptcTextEncodings", &CContactSheetView::RunConvertIptcTextEncodings},
      {"runAdjustCaptureTimes", &CContactSheetView::RunAdjustCaptureTimes},
      {"runMaskUnmask", &CContactSheetView::RunMaskUnmask},
      {"runSetDPI", &CContactSheetView::RunSetDPI},
      {"runUpdateIPTCXMP", &CContactSheetView::RunUpdateIPTCXMP},
      {"runRevertRawFiles", &CContactSheetView::RunRevertRawFiles},
      {"runRemapColorClass", &CContactSheetView::RunRemapColorClass},
      {"runRemapRating", &CContactSheetView::RunRemapRating},
      {"runConvertRawToDng", &CContactSheetView::RunConvertRawToDng},
      {"runDeleteMetadata", &CContactSheetView::RunDeleteMetadata},
      {"runSetGPSCoordinates", &CContactSheetView::RunSetGPSCoordinates},
      {"runImportGPSCoordinates", &CContactSheetView::RunImportGPSCoordinates},
      {"setGPSHome", &CContactSheetView::SetGPSHome},
  };
  // The tag is the rating itself; PerformKeyEquivalent sends 0 to 5. As in the colour class and
  // star branches further down, NoteChangeOfSelection is told before the grid changes the photos.
  if (action == "setSelectionRating") {
    NoteChangeOfSelection(ChangeKind::Rating);
    m_grid.SetSelectionRating(static_cast<int16_t>(tag));
    return true;
  }
  if (action == "onContextOpenWith") {
    OnContextOpenWith(tag);
    return true;
  }
  if (action == "onContextOpenPhotosWith") {
    OnContextOpenPhotosWith(tag);
    return true;
  }
  // The number is part of the action's name, so "onContextSetColorClass3" becomes
  // SetColorClass(3). The view's own method is used here, while the similar menu bar names below
  // go straight to the grid's selection.
  for (int i = 1; i <= 8; ++i)
    if (action == "onContextSetColorClass" + std::to_string(i)) {
      SetColorClass(static_cast<int16_t>(i));
      return true;
    }
  if (action == "onContextSetColorClassNone") {
    SetColorClass(0);
    return true;
  }
  for (int i = 1; i <= 5; ++i)
    if (action == "onContextSetRating" + std::to_string(i)) {
      SetRating(static_cast<int16_t>(i));
      return true;
    }
  if (action == "onContextSetRatingNone") {
    SetRating(0);
    return true;
  }
  if (action == "onContextPasteSnapshot") {
    // The tag is the index of the snapshot, as MenuForEvent numbers them. A negative tag is raised
    // to 0, because converting it to unsigned would give a huge index.
    OnContextPasteSnapshot(static_cast<unsigned long>(tag < 0 ? 0 : tag));
    return true;
  }
  // The menu bar's commands on the whole selection.
  for (int i = 1; i <= 8; ++i)
    if (action == "setColorClass" + std::to_string(i)) {
      NoteChangeOfSelection(ChangeKind::ColorClass);
      m_grid.SetSelectionColorClass(static_cast<int16_t>(i));
      return true;
    }
  if (action == "setColorClassNone") {
    NoteChangeOfSelection(ChangeKind::ColorClass);
    m_grid.SetSelectionColorClass(0);
    return true;
  }
  // Zero is a valid count here, so "set0Stars" clears the rating, whereas the context menu has a
  // separate name for that.
  for (int i = 0; i <= 5; ++i)
    if (action == "set" + std::to_string(i) + "Stars") {
      NoteChangeOfSelection(ChangeKind::Rating);
      m_grid.SetSelectionRating(static_cast<int16_t>(i));
      return true;
    }
  for (int i = 1; i <= 8; ++i)
    if (action == "viewColorClass" + std::to_string(i)) {
      ViewColorClass(i);
      return true;
    }
  if (action == "selectColorClassNone") {
    m_grid.SelectColorClass(0);
    return true;
  }
  for (int i = 1; i <= 8; ++i)
    if (action == "selectColorClass" + std::to_string(i)) {
      m_grid.SelectColorClass(i);
      return true;
    }
  for (int i = 0; i <= 5; ++i)
    if (action == "select" + std::to_string(i) + "Stars") {
      m_grid.SelectRating(i);
      return true;
    }
  // The lookup needs the exact name, including case. A true result from this method means that a
  // handler was found and called, not that the command changed anything.
  if (auto it = grid.find(action); it != grid.end()) {
    (m_grid.*(it->second))();
    return true;
  }
  if (auto it = own.find(action); it != own.end()) {
    (this->*(it->second))();
    return true;
  }
  // Reached when no built-in name matched. The handler receives this view and the tag, so one
  // function can serve several views.
  if (auto it = ActionTable().find(action); it != ActionTable().end()) {
    it->second(*this, tag);
    return true;
  }
  SKLog("CContactSheetView: no handler for the action %s", action.c_str());
  // A context command without its handler must not leave a stale item behind.
  m_contextDocumentCell = kNoCell;
  return false;
}

// ---- Context menu ----

namespace {

// Appends tagged, connected items to one menu. The builder itself is needed only while the menu is
// being filled: the items belong to the menu through Gtk::manage, and their callbacks hold the
// view and the command, not the builder. The view must therefore outlive any menu that can still
// be activated.
class MenuBuilder {
 public:
  MenuBuilder(CContactSheetView& view, Gtk::Menu& menu) : m_view(view), m_menu(menu) {}

  Gtk::MenuItem* Add(const std::string& title, const std::string& action, int tag = 0) {
    auto* item = Gtk::manage(new Gtk::MenuItem(title));
    Finish(item, title, action, tag, true);
    return item;
  }
  Gtk::MenuItem* AddChecked(const std::string& title, const std::string& action, bool checked,
                            uint32_t swatch = 0, bool withSwatch = false) {
    auto* item = Gtk::manage(new Gtk::CheckMenuItem());
    // Must stay ahead of Finish. Changing the state of a GTK check item emits its activate signal,
    // so a handler connected earlier would run the command just from building the menu.
    item->set_active(checked);
    if (withSwatch) {
      auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
      // If no swatch image can be made, the item still gets its label, with the box holding that
      // alone.
      if (Glib::RefPtr<Gdk::Pixbuf> image = CContactSheetView::ColorClassImageWithColorRef(swatch))
        box->pack_start(*Gtk::manage(new Gtk::Image(image)), false, false);
      box->pack_start(*Gtk::manage(new Gtk::Label(title)), false, false);
      item->add(*box);
    } else {
      item->set_label(title);
    }
    Finish(item, title, action, 0, true);
    return item;
  }
  // An item that only carries the submenu; it sends nothing of its own.
  Gtk::MenuItem* AddSubmenu(const std::string& title, Gtk::Menu* submenu) {
    auto* item = Gtk::manage(new Gtk::MenuItem(title));
    item->set_submenu(*submenu);
    Finish(item, title, "onContextIgnore", 0, false);
    return item;
  }
  void AddSeparator() { m_menu.append(*Gtk::manage(new Gtk::SeparatorMenuItem())); }

 private:
  void Finish(Gtk::MenuItem* item, const std::string& title, const std::string& action, int tag, bool connect) {
    Tag(item, title, action, tag);
    if (connect) {
      // A local copy of the pointer is captured, because using m_view inside the lambda would
      // capture this, and the builder is gone by the time the user picks an item.
      CContactSheetView* view = &m_view;
      item->signal_activate().connect([view, action, tag] { view->PerformMenuAction(action, tag); });
    }
    // Shows the item along with its children, which the box, swatch and label of a colour class
    // entry need in order to appear.
    item->show_all();
    m_menu.append(*item);
  }
  CContactSheetView& m_view;
  Gtk::Menu& m_menu;
};

}  // namespace

// Serves both as the whole menu for a click on the colour class button and as a submenu of the
// full one. Without a document or an item, current is -1, which matches neither a class from 1 to
// 8 nor 0 for None, so nothing is ticked.
void CContactSheetView::BuildColorClassSubmenu(uint32_t documentCell, Gtk::Menu& menu) {
  const int16_t current =
      m_pDocument && documentCell != kNoCell ? m_pDocument->ItemColorClass(documentCell, Prefs()) : -1;
  MenuBuilder b(*this, menu);
  for (int i = 1; i <= 8; ++i)
    b.AddChecked(GetColorClassName(i), "onContextSetColorClass" + std::to_string(i), current == i,
                 GetColorClassColor(i), true);
  b.AddChecked("None", "onContextSetColorClassNone", current == 0);
  b.AddSeparator();
  b.Add(Localized("Select similar"), "onContextSelectSimilarColorClass");
}

// Builds the menu for a point in the view's own coordinates and remembers the item under it for
// the context commands. Null means that no menu is to be shown: the view is busy or torn down, or
// the point lies outside it. A point between cells still gets a menu, without the parts that need
// an item.
std::unique_ptr<Gtk::Menu> CContactSheetView::MenuForEvent(double x, double y) {
  if (m_resourcesDeallocated || IsBusy()) return nullptr;
  // This test also protects the casts below, since converting a negative double to an unsigned
  // type is undefined.
  if (x < 0 || y < 0 || x >= BoundsWidth() || y >= BoundsHeight()) {
    m_contextDocumentCell = kNoCell;
    return nullptr;
  }
  _UnsPoint point;
  point.x = static_cast<uint32_t>(x);
  // Cells are located in the coordinates of the whole grid, so the start of the visible part is
  // added. With m_visibleStart at 3000, a click at y = 100.6 looks up 3100.
  point.y = static_cast<uint32_t>(static_cast<uint64_t>(y) + m_visibleStart);
  const uint32_t visible = LogicalPointToCellIndex(&point);
  // Two numberings are in play: the position in the grid as shown, and the cell in the document.
  // The button test below uses the first, and everything that asks the document or remembers the
  // item uses the second. kNoCell must not be translated.
  const uint32_t cell = visible == kNoCell ? kNoCell : VisibleCellToDocumentCell(visible);
  m_contextDocumentCell = cell;

  if (visible != kNoCell) {
    // The button test runs with the clicked cell standing in as the one under the mouse. The old
    // value is put back before anything is returned, so opening a menu does not move the hover
    // state.
    const uint32_t savedOver = m_cellOver;
    m_cellOver = visible;
    // A test supplied by the program takes precedence over the view's own.
    const auto& testButton = ContactSheetContextMenus().testColorClassButton;
    const bool onButton = testButton ? testButton(*this, point) : TestColorClassButton(point);
    m_cellOver = savedOver;
    if (onButton) {
      auto colorMenu = std::make_unique<Gtk::Menu>();
      BuildColorClassSubmenu(cell, *colorMenu);
      return colorMenu;
    }
  }

  auto menu = std::make_unique<Gtk::Menu>();
  MenuBuilder b(*this, *menu);
  // Between cells there is no item: no capabilities, not selected, not local.
  const bool haveItem = m_pDocument && cell != kNoCell;
  const uint32_t selectedCount = NumItemsSelected();
  // Only the lowest bit of the selection value tells whether the item is selected, so the other
  // bits are masked off.
  const bool itemSelected = haveItem && (m_pDocument->ItemSelection(cell) & 1) != 0;
  const bool local = haveItem && m_grid.IsLocalCell(cell);
  // With no item the mask is 0, which removes the colour class, rating and crop submenus without
  // further tests.
  const uint32_t caps = haveItem ? SKDoc_ItemCapabilities(m_pDocument, cell) : 0;
  SKImageInfoPtr info;
  if (haveItem) m_pDocument->ItemImageInfoPtr(cell, info, Prefs());

  std::vector<std::string> infoLines;
  // The lines are shown for reading only: each carries onContextIgnore as its action.
  if (info && ImageInfoLines(m_pDocument, cell, &infoLines)) {
    auto* infoMenu = Gtk::manage(new Gtk::Menu());
    MenuBuilder lines(*this, *infoMenu);
    for (const std::string& line : infoLines) lines.Add(line, "onContextIgnore");
    b.AddSubmenu(Localized("Image Info"), infoMenu);
  }
  if (caps & kCapTagRatingColor) {
    auto* colorMenu = Gtk::manage(new Gtk::Menu());
    BuildColorClassSubmenu(cell, *colorMenu);
    b.AddSubmenu(Localized("Color Class"), colorMenu);
    auto* ratingMenu = Gtk::manage(new Gtk::Menu());
    MenuBuilder r(*this, *ratingMenu);
    const int16_t rating = m_pDocument->ItemRating(cell, Prefs());
    static const char* const kStars[] = {"Five Stars", "Four Stars", "Three Stars", "Two Stars", "One Star"};
    // Runs from five stars down to one, so the title index is 5 - i: rating 5 takes entry 0, "Five
    // Stars", and rating 1 takes entry 4, "One Star".
    for (int i = 5; i >= 1; --i)
      r.AddChecked(Localized(kStars[5 - i]), "onContextSetRating" + std::to_string(i), rating == i);
    r.AddChecked(Localized("None"), "onContextSetRatingNone", rating == 0);
    r.AddSeparator();
    r.Add(Localized("Select similar"), "onContextSelectSimilarRating");
    b.AddSubmenu(Localized("Rating"), ratingMenu);
  }
  const bool hasCrop = haveItem && m_pDocument->ItemHasCrop(cell, false, Prefs());
  // The crop submenu needs the capability and something to work with, either a crop on the item to
  // copy or a stored default crop to paste. Pasting to several photos is offered only when the
  // clicked one is among them.
  if ((caps & kCapCrop) && (hasCrop || HasDefaultNormalizedCrop())) {
    auto* cropMenu = Gtk::manage(new Gtk::Menu());
    MenuBuilder c(*this, *cropMenu);
    if (hasCrop) c.Add(Localized("Copy Crop"), "onContextCopyCrop");
    if (HasDefaultNormalizedCrop()) {
      c.Add(Localized("Paste Crop"), "onContextPasteCrop");
      if (itemSelected && selectedCount > 1)
        c.Add(Localized("Paste Crop to selected items"), "onContextPasteCropSelected");
    }
    c.Add(Localized("Remove Crops from selected items"), "runBatchRemoveCrops");
    b.AddSubmenu(Localized("Crop"), cropMenu);
  }
  const bool canUpdate = haveItem && m_pDocument->ItemCanUpdateIPTC(cell, Prefs());
  if (canUpdate) b.Add(Localized("Apply IPTC Stationery"), "onContextApplyIPTCStationery");
  const bool hasIPTC = haveItem && m_pDocument->ItemHasIPTC(cell, Prefs());
  if (hasIPTC || (haveItem && m_pDocument->ItemCanHaveIPTC(cell) && HaveIPTCSnapshots())) {
    auto* snapMenu = Gtk::manage(new Gtk::Menu());
    MenuBuilder s(*this, *snapMenu);
    if (hasIPTC) s.Add(Localized("Take"), "onContextTakeSnapshot");
    if (HaveIPTCSnapshots() && canUpdate) {
      const size_t count = GetIPTCSnapshotCount();
      // A single snapshot is pasted directly with tag 0. From two upwards there is a submenu in
      // which the tag is the index, so three snapshots give the tags 0, 1 and 2.
      if (count < 2) {
        s.Add(Localized("Paste"), "onContextPasteSnapshot", 0);
      } else {
        auto* pasteMenu = Gtk::manage(new Gtk::Menu());
        MenuBuilder p(*this, *pasteMenu);
        for (size_t i = 0; i < count; ++i) {
          std::string title;
          GetIPTCSnapshotTitle(i, info.get(), title);
          p.Add(title, "onContextPasteSnapshot", static_cast<int>(i));
        }
        s.AddSubmenu(Localized("Paste"), pasteMenu);
      }
    }
    b.AddSubmenu(Localized("IPTC Snapshot"), snapMenu);
  }
  // Items that are not local, and clicks between cells, leave the entry visible but greyed out.
  // The same applies to the two single-photo submenus below.
  b.Add(Localized("Edit photo"), "onContextEdit")->set_sensitive(local);
  CContactSheetView* self = this;
  const ContactSheetContextMenuServices& menus = ContactSheetContextMenus();
  if (menus.buildOpenWithMenu)
    if (Gtk::Menu* openWith = menus.buildOpenWithMenu([self](int tag) { self->PerformMenuAction("onContextOpenWith", tag); }))
      b.AddSubmenu(Localized("Edit photo with"), openWith)->set_sensitive(local);
  if (menus.buildDropletsMenu)
    if (Gtk::Menu* droplets =
            menus.buildDropletsMenu([self](const std::string& name) { self->OnContextSendToDroplet(name); }))
      b.AddSubmenu(Localized("Send photo to Droplet"), droplets)->set_sensitive(local);

  // The plural entries appear only if the clicked photo is itself selected along with others. With
  // three photos selected and a click on a fourth, the menu speaks of one photo. The rename, copy,
  // delete, save, email and upload entries send the same actions in both branches, so the choice
  // here affects only their wording.
  if (itemSelected && selectedCount > 1) {
    b.Add(Localized("Edit photos"), "onContextEditPhotos");
    if (menus.buildOpenWithMenu)
      if (Gtk::Menu* openWith =
              menus.buildOpenWithMenu([self](int tag) { self->PerformMenuAction("onContextOpenPhotosWith", tag); }))
        b.AddSubmenu(Localized("Edit photos with"), openWith);
    if (menus.buildDropletsMenu)
      if (Gtk::Menu* droplets = menus.buildDropletsMenu(
              [self](const std::string& name) { self->OnContextSendPhotosToDroplet(name); }))
        b.AddSubmenu(Localized("Send selected photos to Droplet"), droplets);
    b.Add(Localized("Rename photos..."), "onContextRename");
    b.Add(Localized("Copy photos..."), "onContextCopy");
    b.Add(Localized("Delete photos"), "onContextDelete");
    b.Add(Localized("Save photos as..."), "onContextSaveAs");
    b.Add(Localized("Send photos via email..."), "onContextSendAsEmail");
    b.Add(Localized("FTP Photos As..."), "onContextFTPAs");
    b.Add(Localized("Upload..."), "onContextUpload");
  } else {
    b.Add(Localized("Rename photo..."), "onContextRename");
    b.Add(Localized("Copy photo..."), "onContextCopy");
    b.Add(Localized("Delete photo"), "onContextDelete");
    b.Add(Localized("Save photo as..."), "onContextSaveAs");
    b.Add(Localized("Send photo via email..."), "onContextSendAsEmail");
    b.Add(Localized("FTP As..."), "onContextFTPAs");
    b.Add(Localized("Upload..."), "onContextUpload");
  }
  b.Add(Localized("Show in File Manager"), "onContextRevealInFinder");
  // The map entry needs both loaded image info and a position in it.
  if (info && KIVHasGPSInfo(info.get())) b.Add("Show map", "onContextShowMap");
  return menu;
}

// False tells the caller that nothing was shown, which includes a click for which MenuForEvent had
// no menu.
bool CContactSheetView::ShowContextMenu(const GdkEventButton* event) {
  if (!event) return false;
  std::unique_ptr<Gtk::Menu> menu = MenuForEvent(event->x, event->y);
  if (!menu) return false;
  // The assignment below destroys the previous menu, so it is first released from the widget it
  // was attached to.
  if (m_shownContextMenu && m_shownContextMenu->get_attach_widget()) m_shownContextMenu->detach();
  // The menu has to live in a member: popup_at_pointer returns at once, and a menu owned by a
  // local variable would be destroyed while still on screen.
  m_shownContextMenu = std::move(menu);
  m_shownContextMenu->attach_to_widget(DrawingArea());
  m_shownContextMenu->show_all();
  m_shownContextMenu->popup_at_pointer(reinterpret_cast<const GdkEvent*>(event));
  return true;
}

// ---- Menu validation ----

bool CContactSheetView::ValidateMenuItem(const std::string& action, bool* checked) {
  if (m_resourcesDeallocated || IsBusy()) return false;
  const bool s = AtLeastOneItemSelected();
  const bool shows = NumItems() > 0;
  auto check = [checked](bool on) {
    if (checked) *checked = on;
  };
  static const char* const kNeedSelection[] = {
      "runRenamePhotos", "runCopyPhotos", "runDeletePhotos", "runSavePhotosAs", "runSendPhotosViaEmail",
      "runExportHTML", "runPreview", "runSlideshow", "runDroplet", "rotatePhotosCCW", "rotatePhotosCW",
      "tagSelectedPhotos", "untagSelectedPhotos", "editImage", "selectNone", "applyStationeryToSelectedPhotos",
      "saveSelection", "runEmbedICCProfiles", "runExtractPreviews", "runRotateJPEGsLosslessly",
      "runAdjustCaptureTimes", "runBatchRemoveCrops", "runMaskUnmask", "runSetDPI", "runUpdateIPTCXMP",
      "runConvertIptcTextEncodings", "runRevertRawFiles", "runRemapColorClass", "runRemapRating",
      "runConvertRawToDng", "runDeleteMetadata", "runSetGPSCoordinates", "runImportGPSCoordinates",
      "setColorClassNone", "clearTransferredStatus"};
  // These names, and the numbered ones below, depend only on there being a selection. A new
  // command that works on selected photos belongs in this list, or it falls through to the end and
  // is enabled all the time.
  for (const char* name : kNeedSelection)
    if (action == name) return s;
  for (int i = 1; i <= 8; ++i)
    if (action == "setColorClass" + std::to_string(i)) return s;
  for (int i = 0; i <= 5; ++i)
    if (action == "set" + std::to_string(i) + "Stars") return s;

  static const char* const kNeedCells[] = {"selectTagged", "selectRotated", "selectPhotosWithAudio",
                                           "selectPhotosWithGPS", "selectColorClassAny", "selectColorClassNone",
                                           "selectAnyStars", "selectDateRange", "selectOthers", "loadSelection"};
  // Selecting by some property needs photos in the grid but no existing selection.
  for (const char* name : kNeedCells)
    if (action == name) return shows;
  for (int i = 1; i <= 8; ++i)
    if (action == "selectColorClass" + std::to_string(i)) return shows;
  for (int i = 0; i <= 5; ++i)
    if (action == "select" + std::to_string(i) + "Stars") return shows;

  // Exactly one photo must be selected; with several it would be unclear whose data to take.
  if (action == "takeIPTCSnapshot") return NumItemsSelected() == 1;
  if (action == "pasteIPTCSnapshot") return s && HaveIPTCSnapshots();
  // Stays enabled while the folder is still opening, even if everything shown is selected. With 40
  // of 40 selected, PerformMenuAction can still take in more photos before selecting.
  if (action == "selectAll")
    return NumItemsSelected() < NumItems() || (m_pDocument && m_pDocument->FolderOpeningPending());
  if (action == "selectRawPhotos") return shows && !(m_pDocument && m_pDocument->CombinesRawPlusJPEG());
  if (action == "viewCombinedRawPlusJPEG") {
    check(m_pDocument && m_pDocument->CombinesRawPlusJPEG());
    return true;
  }
  static const char* const kViews[] = {"viewAll", "viewSelected", "viewTagged", "viewUntagged"};
  // The position in kViews is compared with the grid's view type, so the order of the names must
  // match those type numbers. "viewTagged" is at index 2 and is ticked when ViewType() is 2.
  for (int i = 0; i < 4; ++i)
    if (action == kViews[i]) {
      check(m_grid.ViewType() == i);
      return true;
    }
  if (action == "viewMakeArrangement") return shows && !(m_pDocument && m_pDocument->IsSearchResultsDocument());
  // This command and the disc one below have no built-in handler in PerformMenuAction, so they
  // work only once an owner has registered them through ContactSheetSetMenuAction.
  if (action == "rememberFolders") return m_pDocument && m_pDocument->IsMultipathDocument();
  if (action == "burnSelectedPhotosToDisc") {
    const ContactSheetContextMenuServices& menus = ContactSheetContextMenus();
    // The two hooks have opposite defaults: without systemHasDiscBurner the command is disabled,
    // but without isDiscBurning no burn is assumed to be running.
    return s && menus.systemHasDiscBurner && menus.systemHasDiscBurner() && !(menus.isDiscBurning && menus.isDiscBurning());
  }
  // A name not treated above is enabled, including one that no handler knows.
  return true;
}

// ---- Key equivalents ----

namespace {

// Hardware key codes of the keys' positions (evdev codes + 8, as X11 and Wayland
// report them), so a key is the same key on every layout.
enum : uint16_t {
  kKeyW = 25, kKeyE = 26, kKeyR = 27, kKeyY = 29, kKeyU = 30, kKeyS = 39, kKeyL = 46, kKeyM = 58,
  kKeyEqual = 21, kKeyBackspace = 22, kKeyPeriod = 60, kKeyForwardDelete = 119, kKeyF1 = 67, kKeyF9 = 75,
};

// Relies on the codes from F1 to F9 being consecutive: 67 gives 1 and 75 gives 9. Any other key
// gives 0, which the caller reads as no function key.
int FunctionKeyNumber(uint16_t code) { return code >= kKeyF1 && code <= kKeyF9 ? code - kKeyF1 + 1 : 0; }

}  // namespace

// Returns true when the key is used up here and false to leave it to the menus. The order of the
// tests matters: rating digits come first, then function keys, and Ctrl with a letter or other key
// last.
bool CContactSheetView::PerformKeyEquivalent(const GdkEventKey* event) {
  if (!event || m_resourcesDeallocated || IsBusy()) return false;
  const uint16_t code = event->hardware_keycode;
  const unsigned state = event->state;
  // Command is Ctrl, Option is Alt, and the Mac Control key is Ctrl+Alt.
  const bool command = state & GDK_CONTROL_MASK;
  const bool option = state & GDK_MOD1_MASK;
  const bool shift = state & GDK_SHIFT_MASK;
  // Whenever control is set, option is set as well, so a branch that must tell them apart has to
  // test control first.
  const bool control = command && option;
  const bool s = AtLeastOneItemSelected();
  // Reports the key as handled even when nothing is selected, so the combination does nothing then
  // and is not passed on to the menus.
  auto ifSelected = [this, s](const char* action) {
    if (s) PerformMenuAction(action, 0);
    return true;
  };

  // Digits are read from the key's symbol, unlike the letters below, which go by position. Either
  // the main row or the keypad gives 0 to 5; -1 marks any other key.
  const gunichar ch = gdk_keyval_to_unicode(gdk_keyval_to_lower(event->keyval));
  int digit = -1;
  if (ch >= '0' && ch <= '5') digit = static_cast<int>(ch - '0');
  else if (event->keyval >= GDK_KEY_KP_0 && event->keyval <= GDK_KEY_KP_5) digit = static_cast<int>(event->keyval - GDK_KEY_KP_0);
  // Ctrl+Alt+3 sends the rating 3 as the tag, and 0 is accepted too.
  if (control && !shift && digit >= 0) {
    PerformMenuAction("setSelectionRating", digit);
    return true;
  }
  const int fkey = FunctionKeyNumber(code);
  if (fkey && command) {
    ContactSheetWindow* window = m_contactSheetWindow;
    // Ctrl+Shift with F1 to F5 switches on the filter for that many stars, and F9 stands for 0. So
    // Ctrl+Shift+F3 means three stars, while Ctrl+Shift+F7 is not used and falls through to false.
    if (!control && shift && (fkey <= 5 || fkey == 9)) {
      if (window) window->fiveStarRatingFilterView().setRatingActive(fkey == 9 ? 0 : fkey);
      return true;
    }
    // Ctrl+Alt with F1 to F9 switches a colour class on in the filter, and adding Shift switches
    // it off. F9 again stands for 0, so Ctrl+Alt+F2 shows class 2 and Ctrl+Alt+Shift+F9 hides
    // class 0. The key counts as handled even without a window.
    if (control) {
      if (window) {
        ColorClassFilterView& strip = window->colorClassFilterView();
        if (shift)
          strip.setColorClassInactive(fkey == 9 ? 0 : fkey);
        else
          strip.setColorClassActive(fkey == 9 ? 0 : fkey);
      }
      return true;
    }
    return false;
  }
  // From here on Ctrl is held and Shift is not. This also stops the resent "+" event below from
  // being caught again, as that one carries Shift.
  if (!command || shift) return false;
  switch (code) {
    case kKeyS: return ifSelected("runSavePhotosAs");
    case kKeyY: return ifSelected("runCopyPhotos");
    case kKeyM: return ifSelected("runRenamePhotos");
    case kKeyBackspace: return ifSelected("runDeletePhotos");
    case kKeyU:
      // Command+Option+U and Command+Control+Option+U meet on Ctrl+Alt+U; the
      // longer combination wins.
      if (option) return ifSelected("runUpload");
      PerformMenuAction("runFTPAs", 0);
      return true;
    case kKeyPeriod:
      PerformMenuAction("onRevertQuickSearch", 0);
      return true;
    // Without Alt this key, like others below that break, ends in false and stays available to the
    // menus.
    case kKeyE:
      if (option) return ifSelected("editImage");
      break;
    case kKeyL:
      if (option) return ifSelected("runSlideshow");
      break;
    case kKeyForwardDelete:
      if (option) return ifSelected("runDeletePhotos");
      break;
    case kKeyR:
      if (option) return ifSelected("runRotateJPEGsLosslessly");
      break;
    case kKeyW:
      if (option) {
        if (m_contactSheetWindow)
          if (ContactSheetWindowController* controller = m_contactSheetWindow->windowController())
            controller->onCloseAllButThisTab(this);
        return true;
      }
      break;
    case kKeyEqual: {
      // Re-sent as Command+"+" so the zoom-in menu command sees it.
      GdkEvent* copy = gdk_event_copy(reinterpret_cast<const GdkEvent*>(event));
      copy->key.state |= GDK_SHIFT_MASK;
      copy->key.keyval = GDK_KEY_plus;
      copy->key.time += 1000;
      // The copy owns its string, and gdk_event_free will free it, so the old one is released and
      // the new one must come from GLib's allocator. The length has to match the new text.
      g_free(copy->key.string);
      copy->key.string = g_strdup("+");
      copy->key.length = 1;
      // GDK queues its own copy of the event, so this one is still ours and is freed on the next
      // line.
      gdk_event_put(copy);
      gdk_event_free(copy);
      return true;
    }
    default:
      break;
  }
  return false;
}
