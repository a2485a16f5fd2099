// The one-up preview's context menu: what the photo's capabilities allow, built
// from plain-text captions.
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>

#include <functional>
#include <string>
#include <vector>

#include "Browser/ContactSheetCommandServices.h"
#include "Document/CSKDoc.h"
#include "Document/OpenInApplication.h"
#include "Foundation/AppUtils.h"
#include "Foundation/KIVDefaults.h"
#include "Foundation/SKLog.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "Metadata/IPTCSnapshots.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesPreview.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Preview/COneUpPreview.h"
#include "Source_GTK/Preview/MovieView.h"
#include "Source_GTK/Preview/PreviewWidgetMenus.h"

namespace {

// Captions are text, never markup or mnemonics.
Gtk::MenuItem* Item(Gtk::Menu& menu, const std::string& title, std::function<void()> action) {
  // Gtk::manage leaves the item to the menu it is appended to, so the pointer returned is only
  // borrowed.
  auto* item = Gtk::manage(new Gtk::MenuItem(title, false));
  // An empty action marks an item that only carries a submenu. Connecting it anyway would throw
  // std::bad_function_call on activation.
  if (action) item->signal_activate().connect(std::move(action));
  menu.append(*item);
  return item;
}

Gtk::Menu* Submenu(Gtk::Menu& menu, const std::string& title) {
  auto* item = Item(menu, title, nullptr);
  auto* sub = Gtk::manage(new Gtk::Menu());
  item->set_submenu(*sub);
  return sub;
}

}  // namespace

// Builds the menu afresh for a press at x, y in widget coordinates and keeps it in m_contextMenu,
// so the caller borrows the pointer and must not use it past the next build. The answer is null
// without an item or for a point outside the widget: at a width of 800, x = 799 is inside and x =
// 800 is not.
Gtk::Menu* COneUpPreview::BuildContextMenu(double x, double y) {
  if (!HaveItem() || x < 0 || y < 0 || x >= get_allocated_width() || y >= get_allocated_height()) return nullptr;
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  // These bits gate the entries below: 1 rotation, 2 crop, 4 colour class and rating, 16 caption
  // and GPS coordinates. A movie gets the colour class, rating and caption entries whatever its
  // bits say.
  const uint32_t caps = m_document->ItemCapabilities(m_item, false);
  SKImageInfoPtr info;
  m_document->ItemShallowImageInfoPtr(m_item, info, false);
  const bool haveInfo = info != nullptr;
  // The commands that take a cell capture these copies, so they act on the photo the menu was
  // opened for even if m_item has changed by the time one is chosen.
  const uint32_t cell = m_item;
  ContactSheetViewRef sheet = m_sheet;
  // A movie's menu names videos, and playback stops before a command works on the file.
  const bool movie = ShowsMovie();
  const std::string noun = movie ? "video" : "photo";
  // Wraps a command so that a movie stops first; for a photo the action comes back unchanged.
  // m_movieView is tested when the command runs, since the menu may have been built some time
  // before.
  auto stopping = [this, movie](std::function<void()> action) -> std::function<void()> {
    if (!movie) return action;
    return [this, action] {
      if (m_movieView) m_movieView->StopPlayingMovie();
      action();
    };
  };
  m_contextMenu = std::make_unique<Gtk::Menu>();
  Gtk::Menu& menu = *m_contextMenu;
  // A press on the colour-class bar opens its submenu alone.
  const int currentClass = m_document->ItemColorClass(cell, prefs);
  // Shared by the menu of the bar and the "Color Class" submenu, so both offer the same choices.
  // The current class is read once, when the menu is built.
  auto colorClasses = [this, currentClass](Gtk::Menu& m) {
    BuildMenuForColorClass(m, currentClass, [this](int c) { SetColorClass(c); });
  };
  // x and y are known to be non-negative here, so the cast rounds down: 12.9 is tested as pixel
  // 12. This path depends on the marks being shown, not on the capability bits.
  if (ItemShowsMarks() && WidgetGeometry().ColorClassRect().Contains(int32_t(x), int32_t(y))) {
    colorClasses(menu);
    menu.show_all();
    return &menu;
  }
  if (haveInfo)
    if (Gtk::Menu* lines = BuildInfoMenuForImage(m_document, cell, info.get()))
      Item(menu, "Image Info", nullptr)->set_submenu(*Gtk::manage(lines));
  if (haveInfo && (movie || (caps & 4))) {
    colorClasses(*Submenu(menu, "Color Class"));
    BuildMenuForRating(*Submenu(menu, "Rating"), m_document->ItemRating(cell, prefs), [this](int r) { SetRating(r); });
  }
  if (haveInfo && (caps & 2)) {
    Gtk::Menu* crop = Submenu(menu, "Crop");
    // Copying, clearing and removing need an existing crop, while pasting needs only a stored
    // default crop. "Settings..." needs neither, so the submenu is never empty.
    const bool hasCrop = m_document->ItemHasCrop(cell, false, prefs);
    if (hasCrop) Item(*crop, "Copy Crop", [this] { CropTool().CopyCrop(); });
    if (HasDefaultNormalizedCrop()) Item(*crop, "Paste Crop", [this] { CropTool().PasteCrop(); });
    if (hasCrop) {
      Item(*crop, "Clear Rotation", [this] { CropTool().ClearCropRotation(); });
      // The Option key is read when the entry is chosen, not when the menu is built.
      Item(*crop, "Remove", [this] { CropTool().RemoveCrop(AppUtils::IsOptionKeyDown()); });
      // Whether the ratio can be lifted is asked of the crop box on screen, not of the document.
      KIVNormalizedCrop shown = KIVNormalizedCrop::Identity();
      CropBox().GetNormalizedCrop(shown);
      if (shown.hasRatio) Item(*crop, "Make Unconstrained", [this] { CropTool().UnconstrainCrop(); });
    }
    Item(*crop, "Settings...", [this] { OpenCropSettings(); });
  }
  if (haveInfo && movie) m_movieView->AddContextMenuItems(menu);
  const bool canUpdate = m_document->ItemCanUpdateIPTC(cell, prefs);
  if (haveInfo && canUpdate) Item(menu, "Apply IPTC Stationery", [this] { ApplyIPTCStationery(); });
  const bool hasIPTC = m_document->ItemHasIPTC(cell, prefs);
  // The submenu appears when there is IPTC to take, or when the item can hold IPTC and a snapshot
  // exists to paste.
  if (haveInfo && (hasIPTC || (m_document->ItemCanHaveIPTC(cell) && HaveIPTCSnapshots()))) {
    Gtk::Menu* snapshots = Submenu(menu, "IPTC Snapshot");
    if (hasIPTC) Item(*snapshots, "Take", [this] { TakeIPTCSnapshot(); });
    if (HaveIPTCSnapshots() && canUpdate) {
      const size_t count = GetIPTCSnapshotCount();
      // A single snapshot needs no choice, so "Paste" acts directly on index 0. With three,
      // "Paste" becomes a submenu whose titled entries paste indexes 0, 1 and 2.
      if (count < 2) {
        Item(*snapshots, "Paste", [this] { PasteIPTCSnapshot(0); });
      } else {
        Gtk::Menu* paste = Submenu(*snapshots, "Paste");
        for (size_t i = 0; i < count; ++i) {
          std::string title;
          GetIPTCSnapshotTitle(i, info.get(), title);
          // The index is captured by value; a reference to i would dangle once the loop ends.
          Item(*paste, title, [this, i] { PasteIPTCSnapshot(i); });
        }
      }
    }
  }
  Item(menu, "Edit " + noun, stopping([this, cell] {
    EditDocumentItem(m_document, cell, AppUtils::EditRawPlusJPEGEditsRaw(AppUtils::IsOptionKeyDown()));
    // Closing comes after the edit has been started and is the last step, so the command does not
    // touch the preview afterwards.
    if (m_window &&
        StoredPreviewSetting(CPreferences::GetPreferences(), &PreviewSettings::closePreviewWindowWhenEditingExternally))
      m_window->PerformClose();
  }));
  // The application's builders, shared with the grid's menu.
  const ContactSheetContextMenuServices& hooks = ContactSheetContextMenus();
  // The entry is left out when the builder is not installed or returns null. The tag is known only
  // once an application is picked, so the callback wraps OpenWith at that moment and calls the
  // result at once. It holds its own copy of stopping, because the local one is gone when this
  // method returns.
  if (hooks.buildOpenWithMenu)
    if (Gtk::Menu* openWith = hooks.buildOpenWithMenu([this, stopping](int tag) { stopping([this, tag] { OpenWith(tag); })(); }))
      Item(menu, "Edit " + noun + " with", nullptr)->set_submenu(*openWith);
  if (!movie && hooks.buildDropletsMenu)
    if (Gtk::Menu* droplets = hooks.buildDropletsMenu([this](const std::string& name) { SendToDroplet(name); }))
      Item(menu, "Send photo to Droplet", nullptr)->set_submenu(*droplets);
  if (m_container && m_container->PreviewMode() != 0)
    Item(menu, "Mirror " + noun + " in other preview", stopping([this, cell] {
      // Mirroring works both ways: the selected preview sends its photo to the secondary one, and
      // the other preview sends its photo to the selected one.
      if (m_container->SecondaryPreview() && &m_container->SelectedPreview() == this)
        m_container->SecondaryPreview()->SetPreviewItem(cell);
      else if (m_container)
        m_container->SelectedPreview().SetPreviewItem(cell);
    }));
  if (movie || (caps & 16))
    Item(menu, "Edit " + noun + " caption...", [this] {
      if (m_window) m_window->RunIPTCInfo(*this);
    });
  if (!movie && (caps & 1)) {
    Item(menu, "Rotate photo CCW", [this] { RotateCCW(); });
    Item(menu, "Rotate photo CW", [this] { RotateCW(); });
  }
  Item(menu, "Rename " + noun + "...",
       stopping([sheet, cell] { GetContactSheetCommandServices().RenamePhotos(sheet, cell); }));
  Item(menu, "Copy " + noun + "...", stopping([sheet, cell] { GetContactSheetCommandServices().CopyPhotos(sheet, cell); }));
  // The flag is the inverse of the Option key: true for a plain choice, false with the key held
  // down.
  Item(menu, "Delete " + noun, stopping([this] {
    if (m_window) m_window->DeletePreviewPhoto(*this, !AppUtils::IsOptionKeyDown());
  }));
  if (movie) {
    // The frame shown is what is saved.
    Item(menu, "Save video frame as...", [this] { m_movieView->SaveFrameAs(); });
  } else {
    Item(menu, "Save photo as...", [sheet, cell] { GetContactSheetCommandServices().SavePhotosAs(sheet, cell); });
    Item(menu, "Send photo via email...",
         [sheet, cell] { GetContactSheetCommandServices().SendPhotosViaEmail(sheet, cell); });
    if (caps & 16)
      Item(menu, "Set GPS Coordinates...", [sheet, cell] { GetContactSheetCommandServices().SetGPSCoordinatesForItem(sheet, cell); });
  }
  Item(menu, "FTP As...", stopping([sheet, cell] { GetContactSheetCommandServices().FileUpload(sheet, cell, "FTP"); }));
  Item(menu, "Upload...", stopping([sheet, cell] { GetContactSheetCommandServices().FileUpload(sheet, cell, ""); }));
  // GTK 3 creates widgets hidden, so this has to follow the last append.
  menu.show_all();
  return &menu;
}
