// The grid as a drag source (the selected files with their companions, as a
// text/uri-list) and as a drop target (files copied or moved into the sheet's
// folder, folders browsed, the hand arrangement rearranged). Main thread only,
// inside the toolkit's drag loop.
#include <gdkmm/dragcontext.h>
#include <giomm/file.h>
#include <glib.h>
#include <glibmm/main.h>
#include <gdkmm/general.h>
#include <gdkmm/seat.h>
#include <gtkmm/icontheme.h>
#include <gtkmm/selectiondata.h>
#include <gtkmm/targetlist.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <cmath>

#include "Browser/NavigatorFavoritesCommonCore.h"
#include "Browser/RoundRectPaths.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "KIV/KIV.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVScaling.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesContactSheet.h"
#include "Settings/PreferencesFileHandling.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindow.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "Source_GTK/Browser/NavigatorFavoritesCommon.h"

namespace {

// Each operation is a single bit, so a mask can carry several: copy and move offered together are
// 1 + 16 = 17.
constexpr unsigned kOpNone = 0;
constexpr unsigned kOpCopy = 1;
constexpr unsigned kOpLink = 2;
constexpr unsigned kOpMove = 16;
constexpr unsigned kOpDelete = 32;
constexpr unsigned kArrangeTimerMilliseconds = 400;
constexpr double kInsertionThrottleSeconds = 0.0312;
constexpr const char* kUriListTarget = "text/uri-list";

// Process-wide: the insertion bar is redrawn at most every 31 ms, and it pulses.
std::chrono::steady_clock::time_point gLastInsertionUpdate;
int gInsertionPulse = 0;

// Turns the toolkit's action flags into a mask; flags other than copy, link and move are dropped.
unsigned MaskForActions(Gdk::DragAction actions) {
  unsigned mask = 0;
  if (actions & Gdk::ACTION_COPY) mask |= kOpCopy;
  if (actions & Gdk::ACTION_LINK) mask |= kOpLink;
  if (actions & Gdk::ACTION_MOVE) mask |= kOpMove;
  return mask;
}

// Compares for equality, so it takes one chosen operation and not a mask. A combined value such as
// 17 gives no action, which refuses the drop when it is passed to drag_status.
Gdk::DragAction ActionForOperation(unsigned operation) {
  if (operation == kOpMove) return Gdk::ACTION_MOVE;
  if (operation == kOpCopy) return Gdk::ACTION_COPY;
  if (operation == kOpLink) return Gdk::ACTION_LINK;
  return Gdk::DragAction(0);
}

// Tests bits, so with several flags set the order decides: move wins over copy, and copy over
// link.
unsigned OperationForAction(Gdk::DragAction action) {
  if (action & Gdk::ACTION_MOVE) return kOpMove;
  if (action & Gdk::ACTION_COPY) return kOpCopy;
  if (action & Gdk::ACTION_LINK) return kOpLink;
  return kOpNone;
}

// A locked file stays locked where this user cannot clear the attribute; it is then
// dragged as it is and not recorded.
bool UnlockForDrag(const std::string& path) {
  // True needs both a successful call and a file that was locked before it. A file that was never
  // locked returns false, so it is not locked by mistake when the drag ends.
  bool wasLocked = false;
  return DiskUtils::FSUnlockFile(path, &wasLocked) == 0 && wasLocked;
}

// The default services, held by value so that gDropServices has something to point at from the
// start.
ContactSheetDropServices gNullDropServices;
ContactSheetDropServices* gDropServices = &gNullDropServices;

}  // namespace

bool ContactSheetDropServices::BringForwardDocumentWindowWithPath(const std::string& path) {
  return AppUtils::GetShellSeam().BringForwardDocumentWindowWithPath(path);
}

bool ContactSheetDropServices::IsDiscBurning() { return ContactSheetWindowGetServices().IsDiscBurning(); }

// Where the navigator follows the tab in front, it follows a dropped folder too.
void ContactSheetDropServices::NavigateToPath(ContactSheetWindow* window, const std::string& path) {
  ContactSheetWindowControllerGetTabServices().NavigateToPath(window, path);
}

// The query and its limits go into the document before the search is started, as the start call
// takes no arguments of its own. A view without a document ignores the request.
void ContactSheetDropServices::OpenSearchQuery(CContactSheetView& view, const std::string& query,
                                               const std::vector<std::string>* limitPaths) {
  CSKDoc* document = view.Document();
  if (!document) return;
  document->SetSpotlightSearchQuery(query, limitPaths, 0, std::string());
  document->StartSpotlightSearchQuery();
}

// The pointer is stored without taking ownership, so the caller must keep the object alive until
// another is set. Null brings back the defaults, which is why callers use gDropServices without a
// null test.
void CContactSheetViewSetDropServices(ContactSheetDropServices* services) {
  gDropServices = services ? services : &gNullDropServices;
}
ContactSheetDropServices& CContactSheetViewGetDropServices() { return *gDropServices; }

// ---- Source ----

std::string CContactSheetView::AddNameAttachedFiles(const std::string& name, KIVImageInfoRec* info,
                                                    std::vector<std::string>& files,
                                                    std::vector<std::string>& lockedFiles) {
  // Companion names come without a folder, so the main file and its attached files are all
  // resolved against the folder of the info record, and the main file goes in first.
  const std::string folder = info->GetFolderPath();
  const std::string path = PathUtils::AppendPathComponent(folder, name);
  auto add = [&](const std::string& file) {
    files.push_back(file);
    // Only files that this call really unlocked are recorded, because that list is later used to
    // lock them again.
    if (DiskUtils::IsLocked(file) && UnlockForDrag(file)) lockedFiles.push_back(file);
  };
  add(path);
  // Attached names are counted from 1, and the first error or empty name ends the list.
  for (int n = 1;; ++n) {
    std::string attached;
    if (KIVGetNthAttachedFileName(info, n, attached) != 0 || attached.empty()) break;
    add(PathUtils::AppendPathComponent(folder, attached));
  }
  return path;
}

// Gathers what a drag carries and, on success, leaves the cells and the unlocked files in members
// for DraggedImageEndedAt. On failure those two members and the caller's list stay as they were.
bool CContactSheetView::CollectDraggedFiles(std::vector<std::string>* files) {
  // Puts the insertion point far outside the view, so a position left from an earlier drag cannot
  // serve as a drop position.
  m_arrangePoint = {-10000, -10000};
  std::vector<uint32_t> cells;
  std::vector<std::string> paths;
  std::vector<std::string> locked;
  if (!m_pDocument) return false;
  KIVPrefs* prefs = &KIVPrefs::GetGlobalKIVPrefs();
  for (uint32_t d = FirstSelectedCell(); d != kNoCell; d = NextSelectedCell(d)) {
    // The cell is noted before its image info is looked up. The badge therefore counts selected
    // cells, not files: one cell with two attached files adds one to the badge and three paths to
    // the list.
    cells.push_back(d);
    SKImageInfoPtr info;
    m_pDocument->ItemImageInfoPtr(d, info, prefs);
    if (!info) continue;
    AddNameAttachedFiles(m_pDocument->ItemName(d), info.get(), paths, locked);
    if (m_pDocument->ItemHasCompanion(d)) {
      SKImageInfoPtr companion;
      m_pDocument->ItemCompanionImageInfoPtr(d, companion, prefs);
      if (companion) AddNameAttachedFiles(m_pDocument->ItemCompanionName(d), companion.get(), paths, locked);
    }
  }
  if (paths.empty()) {
    // Nothing is dragged, so nothing may stay unlocked.
    for (const std::string& path : locked) DiskUtils::FSLockFile(path);
    return false;
  }
  m_draggedDocumentCells = std::move(cells);
  m_draggedLockedFilenames = std::move(locked);
  if (files) *files = std::move(paths);
  return true;
}

std::string CContactSheetView::UriListForPaths(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& path : paths) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) continue;
    list += uri;
    list += "\r\n";
    g_free(uri);
  }
  return list;
}

// The reverse of UriListForPaths. Entries that are not local file URIs, such as a web address,
// convert to null and are skipped, so the result can be shorter than the list, or empty.
std::vector<std::string> CContactSheetView::PathsFromUriList(const std::string& text) {
  std::vector<std::string> paths;
  gchar** uris = g_uri_list_extract_uris(text.c_str());
  if (!uris) return paths;
  for (gchar** uri = uris; *uri; ++uri) {
    gchar* path = g_filename_from_uri(*uri, nullptr, nullptr);
    if (!path) continue;
    paths.emplace_back(path);
    g_free(path);
  }
  // The array and its strings are released together here, while each converted path is a separate
  // allocation freed in the loop.
  g_strfreev(uris);
  return paths;
}

// Width grows by 10 for each further digit: 30 for 2 to 9 cells, 40 up to 99, and 70 from 10000
// on. Zero means that no badge is drawn, which is the case for a single cell.
int CContactSheetView::DragBadgeWidth(size_t count) {
  if (count < 2) return 0;
  if (count < 10) return 30;
  if (count < 100) return 40;
  if (count < 1000) return 50;
  if (count < 10000) return 60;
  return 70;
}

// Tries the cell's thumbnail first and the desktop icon second, then paints the result faintly and
// adds the count. The count comes from m_draggedDocumentCells, so CollectDraggedFiles must have
// run. The result is null when neither picture could be had.
Cairo::RefPtr<Cairo::ImageSurface> CContactSheetView::CreateDragImageForDocumentCell(uint32_t documentCell,
                                                                                   const std::string& path) {
  KIVBitmapBasePtr bitmap;
  if (m_pDocument)
    bitmap = m_pDocument->ItemThumbnailBitmap(documentCell, static_cast<int32_t>(ThumbSizeInPixels()), 4,
                                              &KIVPrefs::GetGlobalKIVPrefs(), GetProfileID());
  Cairo::RefPtr<Cairo::ImageSurface> picture;
  if (bitmap && bitmap->width > 0 && bitmap->height > 0) {
    int32_t w = bitmap->width, h = bitmap->height;
    KIVFitSize(w, h, 128);
    if (cairo_surface_t* source = KIVWrapBitmapInSurface(bitmap.get())) {
      picture = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
      auto cr = Cairo::Context::create(picture);
      // Maps bitmap pixels onto the fitted size: a 512 by 256 bitmap fitted to 128 by 64 is drawn
      // at a scale of 0.25 both ways.
      cr->scale(static_cast<double>(w) / bitmap->width, static_cast<double>(h) / bitmap->height);
      cairo_set_source_surface(cr->cobj(), source, 0, 0);
      // The filter belongs to the source pattern, and setting a source makes a new pattern, so
      // this has to follow cairo_set_source_surface.
      cairo_pattern_set_filter(cairo_get_source(cr->cobj()), CAIRO_FILTER_BEST);
      cr->paint();
      cairo_surface_destroy(source);
    }
  }
  if (!picture) {
    // The desktop's icon for the file, at the icon's own size.
    try {
      // query_info throws when the file is gone or unreadable; the handler below logs it and the
      // drag goes on without this picture.
      auto info = Gio::File::create_for_path(path)->query_info(G_FILE_ATTRIBUTE_STANDARD_ICON);
      auto icon = info ? info->get_icon() : Glib::RefPtr<Gio::Icon>();
      auto theme = Gtk::IconTheme::get_default();
      Gtk::IconInfo iconInfo = icon && theme ? theme->lookup_icon(icon, 64, Gtk::ICON_LOOKUP_FORCE_SIZE) : Gtk::IconInfo();
      if (iconInfo) {
        Glib::RefPtr<Gdk::Pixbuf> pixbuf = iconInfo.load_icon();
        picture = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, pixbuf->get_width(), pixbuf->get_height());
        auto cr = Cairo::Context::create(picture);
        Gdk::Cairo::set_source_pixbuf(cr, pixbuf, 0, 0);
        cr->paint();
      }
    } catch (const Glib::Error& error) {
      SKLog("CContactSheetView: no icon for the drag: %s", error.what().c_str());
    }
  }
  // With a null image the drag-begin handler sets no icon, and the toolkit shows its own.
  if (!picture) return picture;

  const int w = picture->get_width(), h = picture->get_height();
  // A second surface is used so that the 0.4 opacity applies to the picture alone; the badge is
  // drawn afterwards at its own strength.
  auto image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, w, h);
  auto cr = Cairo::Context::create(image);
  cr->set_source(picture, 0, 0);
  cr->paint_with_alpha(0.4);

  const size_t count = m_draggedDocumentCells.size();
  if (const int badgeWidth = DragBadgeWidth(count)) {
    // The badge sits in the top-right corner; this plane's y grows downwards.
    const float x = static_cast<float>(w - 4 - badgeWidth);
    const float y = 4.0f;
    // For a picture 128 wide and 12 cells, the badge is 40 wide and starts at x = 128 - 4 - 40 =
    // 84, leaving 4 pixels free on the right.
    RoundRectPath::bezierPathWithJaggedPillInRect(cr->cobj(), SKFloatRect{x, y, float(badgeWidth), 22.0f}, 8.0f);
    cr->set_source_rgba(1.0, 0.0, 0.0, 0.8);
    cr->fill();
    cr->set_source_rgb(1, 1, 1);
    cr->select_font_face("Sans", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
    cr->set_font_size(18);
    cr->move_to(x + 8, y + 18);
    cr->show_text(std::to_string(count));
  }
  return image;
}

// Starts a drag of the selection. The order matters: files are collected first, handlers are
// connected, and the URI list and image are stored, all before drag_begin, because the drag-begin
// and drag-data-get handlers read those members.
void CContactSheetView::DragSelectedItemsFromEvent(GdkEvent* event) {
  std::vector<std::string> files;
  if (!CollectDraggedFiles(&files)) return;
  InstallDragAndDrop();
  m_startingDragOperation = false;
  m_dragUriList = UriListForPaths(files);
  // Both front() calls are valid because CollectDraggedFiles returned true, which means at least
  // one path and so at least one cell.
  Cairo::RefPtr<Cairo::ImageSurface> image = CreateDragImageForDocumentCell(m_draggedDocumentCells.front(), files.front());
  m_dragImage = image;
  auto targets = Gtk::TargetList::create({Gtk::TargetEntry(kUriListTarget)});
  // These starting values, and button 1 below, stand when the drag is begun without an event.
  double x = 0, y = 0;
  if (event) gdk_event_get_coords(event, &x, &y);
  guint button = 1;
  if (event) gdk_event_get_button(event, &button);
  const Gdk::DragAction actions = Gdk::ACTION_COPY | Gdk::ACTION_MOVE | Gdk::ACTION_LINK;
  m_area.drag_begin(targets, actions, static_cast<int>(button), event, static_cast<int>(x), static_cast<int>(y));
}

// Closes the source side of a drag. After no operation or a copy the originals are still in place,
// so the files unlocked at the start are locked again.
void CContactSheetView::DraggedImageEndedAt(unsigned operation) {
  if (operation == kOpDelete && m_pDocument) {
    for (uint32_t d : m_draggedDocumentCells) m_pDocument->SetItemForDelete(d, 0, true);
    m_pDocument->DeleteMarkedItems(false, &KIVPrefs::GetGlobalKIVPrefs());
  } else if (operation == kOpNone || operation == kOpCopy) {
    for (const std::string& path : m_draggedLockedFilenames) DiskUtils::FSLockFile(path);
  }
  m_draggedDocumentCells.clear();
  m_draggedLockedFilenames.clear();
  m_dragUriList.clear();
  m_dragImage.clear();
  // Rescans every document, since a drop may have changed folders that other windows show.
  AppUtils::RescanAllDocuments(true);
}

// ---- Target ----

int CContactSheetView::PasteboardTypes(const std::vector<std::string>* paths) {
  // Answers with bits: 1 for files, 2 for folders, 3 for a mixture. Zero covers a null list, an
  // empty one, and one where no path could be read. A symbolic link counts as what it points to,
  // because stat follows it.
  if (!paths) return 0;
  int kind = 0;
  for (const std::string& path : *paths) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) continue;
    kind |= S_ISDIR(st.st_mode) ? 2 : 1;
  }
  return kind;
}

bool CContactSheetView::OperationMoveAllowedForPasteboardItems(const std::vector<std::string>* paths) {
  // Multi-path, search-result and empty documents have no single folder to move into, so they are
  // ruled out before the primary path is compared.
  if (!m_pDocument || !paths || m_pDocument->IsMultipathDocument() || m_pDocument->IsSearchResultsDocument() ||
      m_pDocument->IsEmptyDocument())
    return false;
  return OperationMoveAllowedForPaths(*paths, m_pDocument->PrimaryDocumentPath());
}

// Picks one operation from what the source offers and the keys held. With check true it examines
// the paths and stores whether a move is valid; with check false it reuses that stored answer, so
// a checked call must come first in each drag.
unsigned CContactSheetView::OperationForDragSourceMask(unsigned mask, const std::vector<std::string>* paths,
                                                       bool check) {
  if (!m_pDocument || m_pDocument->IsMultipathDocument() || m_pDocument->IsSearchResultsDocument() ||
      m_pDocument->IsEmptyDocument())
    return kOpNone;
  const bool option = AppUtils::IsOptionKeyDown();
  const bool command = AppUtils::IsCommandKeyDown();
  if (check) {
    // Set before the early return, so that a refused list leaves the move marked invalid for later
    // unchecked calls.
    m_dragOperationMoveInvalid = true;
    const int kind = PasteboardTypes(paths);
    if (!paths || kind == 0 || kind == 3) return kOpNone;
    m_dragOperationMoveInvalid = !OperationMoveAllowedForPasteboardItems(paths);
  }
  // With copy and move both offered (17) and the move valid, the result is move, or copy while
  // Option is down. With the move invalid, the lines below give copy, or move while Command is
  // down.
  if ((mask & kOpMove) && !m_dragOperationMoveInvalid) return option && (mask & kOpCopy) ? kOpCopy : kOpMove;
  if (mask & kOpCopy) {
    if (command) return (mask & kOpMove) ? kOpMove : kOpCopy;
    return kOpCopy;
  }
  return kOpNone;
}

bool CContactSheetView::CanBrowseDraggedFoldersInPasteboard(const std::vector<std::string>* paths) {
  // Exactly 2 means folders and nothing else. The documents accepted here are among those for
  // which OperationForDragSourceMask gives none, so callers try this second and report it as a
  // link.
  if (PasteboardTypes(paths) != 2 || !m_pDocument) return false;
  return m_pDocument->IsMultipathDocument() || m_pDocument->IsEmptyDocument();
}

// The first step of a drag over the view. A drag from the view itself becomes a rearrangement and
// starts the scroll timer; one from elsewhere gets the checked choice of operation, which later
// DraggingUpdated calls rely on.
unsigned CContactSheetView::DraggingEntered(bool fromSelf, unsigned mask, const std::vector<std::string>* paths,
                                            SKViewPoint where) {
  m_draggingArrangement = false;
  if (m_resourcesDeallocated || gDropServices->IsDiscBurning() || !m_pDocument ||
      m_pDocument->IsSearchResultsDocument())
    return kOpNone;
  unsigned operation = kOpNone;
  if (fromSelf) {
    // Our own files dropped in their own view can only be rearranged, so where that is not allowed
    // the drag is refused.
    if (!AllowArrangements()) return kOpNone;
    m_draggingArrangement = true;
    DrawInsertionPointNearMouseLocation(where);
    StartArrangeTimer();
    operation = kOpMove;
  } else {
    operation = OperationForDragSourceMask(mask, paths, true);
    if (operation == kOpNone) operation = CanBrowseDraggedFoldersInPasteboard(paths) ? kOpLink : kOpNone;
  }
  if (operation != kOpNone) {
    m_dragSessionInProgress = true;
    SetNeedsDisplay();
  }
  return operation;
}

// Repeats the entry tests on every motion, since the document or a disc burn may change during the
// drag, but reuses the move check made on entry and does not start the timer.
unsigned CContactSheetView::DraggingUpdated(bool fromSelf, unsigned mask, const std::vector<std::string>* paths,
                                            SKViewPoint where) {
  m_draggingArrangement = false;
  if (m_resourcesDeallocated || gDropServices->IsDiscBurning() || !m_pDocument ||
      m_pDocument->IsSearchResultsDocument())
    return kOpNone;
  if (fromSelf) {
    if (!AllowArrangements()) return kOpNone;
    m_draggingArrangement = true;
    DrawInsertionPointNearMouseLocation(where);
    return kOpMove;
  }
  const unsigned operation = OperationForDragSourceMask(mask, paths, false);
  if (operation != kOpNone) return operation;
  return CanBrowseDraggedFoldersInPasteboard(paths) ? kOpLink : kOpNone;
}

void CContactSheetView::DraggingExited() {
  // The timer must stop here, or the sheet would go on scrolling after the mouse has left it.
  RemoveArrangeTimer();
  m_dragSessionInProgress = false;
  m_draggingArrangement = false;
  SetNeedsDisplay();
}

// Follows every drop, taken or refused, and refreshes the whole view, where leaving merely asks
// for a redraw.
void CContactSheetView::ConcludeDragOperation() {
  RemoveArrangeTimer();
  m_dragSessionInProgress = false;
  m_draggingArrangement = false;
  UpdateAll();
}

bool CContactSheetView::PerformDragOperation(bool fromSelf, unsigned mask, const std::vector<std::string>* paths) {
  if (fromSelf) {
    if (!AllowArrangements()) return false;
    // The drop uses the point stored by the last motion, not the coordinates of the drop. Adding
    // m_visibleStart turns a view position into a sheet position: y = 50 with the sheet scrolled
    // by 1000 is 1050. Values are clamped at zero first, as converting a negative double to
    // unsigned is undefined.
    _UnsPoint logical{static_cast<uint32_t>(std::max(0.0, m_arrangePoint.x)),
                      static_cast<uint32_t>(std::max(0.0, m_arrangePoint.y + m_visibleStart))};
    const uint32_t index =
        m_arrangePoint.x < 0 || m_arrangePoint.y + m_visibleStart < 0 ? kNoCell : LogicalPointToArrangeIndex(logical);
    // With no valid position nothing moves, yet the drop still counts as handled.
    if (index != kNoCell && m_pDocument) {
      m_grid.ArrangeSelectedAt(index);
      // The sheet switches to arrangement order so that the new order shows, whatever sort was in
      // use before.
      SetSortType(kSortByArrangement);
      m_completedArrangement = true;
      SaveArrangements();
    }
    m_draggingArrangement = false;
    return true;
  }

  unsigned operation = OperationForDragSourceMask(mask, paths, false);
  if (operation == kOpNone && CanBrowseDraggedFoldersInPasteboard(paths)) operation = kOpLink;
  if (paths && m_pDocument) {
    const bool option = AppUtils::IsOptionKeyDown();
    bool browsed = false;
    // Handles folders before any file operation; a list of plain files passes through untouched.
    // Without Option the first folder not already open in a window is browsed and ends the loop.
    // With Option the folders are added to the sheet: on an empty sheet, folder A becomes its path
    // and, once the sheet is no longer empty, folder B is added.
    for (const std::string& path : *paths) {
      if (!DiskUtils::IsDirectory(path)) continue;
      if (gDropServices->BringForwardDocumentWindowWithPath(path)) continue;
      if (!option || m_pDocument->IsEmptyDocument()) {
        if (m_pDocument->SetDocumentPath(path)) {
          // Another folder has its own arrangement, so the one in memory no longer counts as
          // loaded.
          m_haveLoadedArrangement = false;
          if (GetLaunchingSettings().fileSysNavigatorShowPath != 0)
            gDropServices->NavigateToPath(m_contactSheetWindow, path);
          browsed = true;
        }
        if (!option) {
          BecomeFirstResponder();
          return true;
        }
      } else {
        m_haveLoadedArrangement = false;
        m_pDocument->SetAdditionalDocumentPath(path);
        browsed = true;
      }
    }
    if (browsed) {
      BecomeFirstResponder();
      return true;
    }
  }
  // A link stands for browsing, so it must not reach the file copy. The document tests guarantee
  // one real folder as the destination.
  if (operation != kOpLink && paths && m_pDocument && !m_pDocument->IsEmptyDocument() &&
      !m_pDocument->IsSearchResultsDocument() && !m_pDocument->IsMultipathDocument() &&
      (operation == kOpCopy || operation == kOpMove)) {
    if (NavigatorFavoritesCommon::dragCopyMoveFiles(*paths, m_pDocument->PrimaryDocumentPath(), operation)) return true;
  }
  // Reached when nothing took the drop; the false result then goes back to the source through
  // drag_finish.
  DraggingEnded();
  return false;
}

// Decides what a drop on this sheet's tab would do. It is stricter than a drop on the grid: files
// only, copy or move only, and at least one file from another folder.
unsigned CContactSheetView::TabDropOperation(unsigned mask, const std::vector<std::string>& paths) {
  if (m_resourcesDeallocated || gDropServices->IsDiscBurning() || IsBusy() || !m_pDocument ||
      m_pDocument->IsSearchResultsDocument() || m_pDocument->IsMultipathDocument() || m_pDocument->IsEmptyDocument())
    return kOpNone;
  if (PasteboardTypes(&paths) != 1) return kOpNone;
  const std::string folder = m_pDocument->PrimaryDocumentPath();
  bool allHere = true;
  for (const std::string& path : paths) {
    std::error_code error;
    // Compares the folders on disk rather than as text, so one reached through a symbolic link
    // still matches. The error argument stops it from throwing; a folder that cannot be compared
    // counts as a different one.
    if (!std::filesystem::equivalent(PathUtils::GetParentPath(path), folder, error)) allHere = false;
  }
  if (allHere) return kOpNone;
  // Link is masked out first, and the check is made afresh, because a tab drop has no
  // DraggingEntered before it on this path.
  const unsigned operation = OperationForDragSourceMask(mask & (kOpCopy | kOpMove), &paths, true);
  return operation == kOpCopy || operation == kOpMove ? operation : kOpNone;
}

bool CContactSheetView::PerformTabDrop(unsigned operation, const std::vector<std::string>& paths) {
  // A refused TabDropOperation result (none) ends here, before any file is touched.
  if ((operation != kOpCopy && operation != kOpMove) || !m_pDocument || m_pDocument->IsEmptyDocument()) return false;
  return NavigatorFavoritesCommon::dragCopyMoveFiles(paths, m_pDocument->PrimaryDocumentPath(), operation);
}

// ---- Arrangement ----

uint32_t CContactSheetView::LogicalPointToArrangeIndex(const _UnsPoint& point) {
  const uint32_t count = NumItems();
  // Below the last row means the end, so the index equals the item count: one past the last cell.
  if (point.y >= m_totalHeight) return count;
  if (m_cellHeight == 0 || m_cellWidth == 0 || m_numThumbsWide == 0) return kNoCell;
  const uint32_t row = point.y / m_cellHeight;
  // The distance from one cell's left edge to the next, gap included.
  const int64_t pitch = static_cast<int64_t>(m_cellWidth) + m_remainderDistribution;
  const int64_t x = point.x;
  int64_t slot = -1;
  // Slot k reaches from the middle of one cell to the middle of the next. With cells 100 wide and
  // a gap of 10, slot 0 ends at 50 and slot 1 runs from 50 to 160, so x = 120 inserts before the
  // second cell. The bounds are exclusive: x = 50 itself gives kNoCell. The loop includes k =
  // m_numThumbsWide, the place after the last cell in a row.
  for (uint32_t k = 0; k <= m_numThumbsWide; ++k) {
    const int64_t m = m_cellWidth / 2 + k * pitch;
    if (x > m - pitch && x < m) {
      slot = k;
      break;
    }
  }
  if (slot < 0) return kNoCell;
  // The place after a row's last cell is the start of the next row: with 3 cells across, row 1 and
  // slot 3 give 3 + 3 = 6.
  uint64_t index = static_cast<uint64_t>(row) * m_numThumbsWide + static_cast<uint64_t>(slot);
  if (index >= count) return count;
  const uint32_t d = VisibleCellToDocumentCell(static_cast<uint32_t>(index));
  // An insertion before a cell that is itself selected is refused.
  if (m_pDocument && d != kNoCell && (m_pDocument->ItemSelection(d) & 1)) return kNoCell;
  return static_cast<uint32_t>(index);
}

// Gives the insertion bar in view coordinates: the gap to the left of the cell. With cells 100
// wide, a gap of 10 and 3 across, index 4 is column 1, so the bar runs from 110 - 10 = 100 to 110.
SKIntRect CContactSheetView::ArrangeRectForIndex(uint32_t index) const {
  SKIntRect r;
  const uint32_t wide = std::max<uint32_t>(m_numThumbsWide, 1);
  const int32_t d = static_cast<int32_t>(m_remainderDistribution);
  // The first column has no gap before it, so a bar one pixel wide at the view's edge is used.
  if (index % wide == 0) {
    r.left = 0;
    r.right = 1;
  } else {
    r.left = static_cast<int32_t>(index % wide) * (d + static_cast<int32_t>(m_cellWidth)) - d;
    // Where the cells touch, the bar is given one pixel, as it would otherwise have no width.
    r.right = r.left + d + (d == 0 ? 1 : 0);
  }
  r.top = static_cast<int32_t>((index / wide) * m_cellHeight) - static_cast<int32_t>(m_visibleStart);
  r.bottom = r.top + static_cast<int32_t>(m_cellHeight);
  return r;
}

void CContactSheetView::DrawInsertionPointNearMouseLocation(SKViewPoint where) {
  // Stored ahead of the throttle test, so that a drop soon after a motion uses the latest position
  // even when the redraw was skipped.
  m_arrangePoint = where;
  const auto now = std::chrono::steady_clock::now();
  if (std::chrono::duration<double>(now - gLastInsertionUpdate).count() <= kInsertionThrottleSeconds) return;
  gLastInsertionUpdate = now;
  // Runs from 0 to 15 and starts again.
  gInsertionPulse = (gInsertionPulse + 1) % 16;
  const double ly = where.y + m_visibleStart;
  const uint32_t index = where.x < 0 || ly < 0
                             ? kNoCell
                             : LogicalPointToArrangeIndex({static_cast<uint32_t>(where.x), static_cast<uint32_t>(ly)});
  SKViewRect next;
  if (index != kNoCell) {
    const SKIntRect r = ArrangeRectForIndex(index);
    next = {double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)};
    // Nothing is painted here; the area is marked for redraw, with 2 pixels more on either side.
    SetNeedsDisplayInRect({next.x - 2, next.y, next.width + 4, next.height});
  }
  const SKViewRect& last = m_arrangeRectLast;
  const bool lastIsZero = last.x == 0 && last.y == 0 && last.width == 0 && last.height == 0;
  const bool same = last.x == next.x && last.y == next.y && last.width == next.width && last.height == next.height;
  // The previous bar's area is marked too, so that the old bar is wiped. An all-zero rectangle
  // means there was none.
  if (!lastIsZero && !same) SetNeedsDisplayInRect({last.x - 2, last.y, last.width + 4, last.height});
}

void CContactSheetView::StartArrangeTimer() {
  // One timer is enough for a drag, and a second connection would lose the handle needed to stop
  // the first.
  if (m_arrangeTimer.connected()) return;
  // Returning true keeps the timer repeating until RemoveArrangeTimer. The callback holds a plain
  // pointer to the view, so it must be disconnected before the view goes away.
  m_arrangeTimer = Glib::signal_timeout().connect(
      [this] {
        int y = 0;
        if (auto window = m_area.get_window()) {
          auto seat = window->get_display()->get_default_seat();
          int x = 0;
          Gdk::ModifierType mask;
          // The position is asked of the pointer itself, so scrolling goes on while the mouse
          // rests near an edge.
          if (seat && seat->get_pointer()) window->get_device_position(seat->get_pointer(), x, y, mask);
        }
        if (IsInKeyWindow()) FireArrangeTimer(y);
        return true;
      },
      kArrangeTimerMilliseconds);
}

void CContactSheetView::RemoveArrangeTimer() { m_arrangeTimer.disconnect(); }

// Scrolls faster the nearer the mouse is to the edge. With a view 600 high and cells of 120, the
// lower zone starts at 540: y = 550 scrolls by 0.5 cell, or 60, and y = 585 by 2 cells, or 240.
// The upper zone mirrors this with negative steps.
void CContactSheetView::FireArrangeTimer(double y) {
  const double H = m_boundsHeight;
  const double h = m_cellHeight;
  const SKViewPoint saved = m_arrangePoint;
  m_arrangePoint = {-10000, -10000};
  double f = 0;
  if (y > H - h / 2) {
    f = y > H - h / 6 ? 2.0 : y > H - h / 4 ? 1.5 : y > H - h / 3 ? 1.0 : 0.5;
  } else if (y < static_cast<double>(m_cellHeight / 2)) {
    f = y < h / 6 ? -2.0 : y < h / 4 ? -1.5 : y < h / 3 ? -1.0 : -0.5;
  }
  if (f != 0) {
    SetNeedsDisplay();
    ScrollBy(static_cast<long>(h * f), true);
  }
  // Put back after the scroll, so that a drop made without a further motion still has its
  // position.
  m_arrangePoint = saved;
}

// With the setting off, rearranging works in any sort order; with it on, the sheet must already be
// sorted by arrangement.
bool CContactSheetView::AllowArrangements() {
  return !StoredContactSheetSetting(CPreferences::GetPreferences(), &ContactSheetSettings::arrangeOnlyInArrangementMode) ||
         m_grid.SortType() == kSortByArrangement;
}

// ---- Toolkit wiring ----

void CContactSheetView::InstallDragAndDrop() {
  // Each connect adds another handler, so a second pass would answer every signal twice.
  // DragSelectedItemsFromEvent calls this on each drag.
  if (m_dragAndDropInstalled) return;
  m_dragAndDropInstalled = true;
  // No default behaviour is requested, so the handlers below must themselves ask for the data,
  // report the status and finish the drop.
  m_area.drag_dest_set({Gtk::TargetEntry(kUriListTarget)}, Gtk::DestDefaults(0),
                       Gdk::ACTION_COPY | Gdk::ACTION_MOVE | Gdk::ACTION_LINK);

  m_area.signal_drag_begin().connect([this](const Glib::RefPtr<Gdk::DragContext>& context) {
    if (!m_dragImage) return;
    cairo_surface_t* surface = m_dragImage->cobj();
    // The image's centre sits under the mouse.
    cairo_surface_set_device_offset(surface, -m_dragImage->get_width() / 2.0, -m_dragImage->get_height() / 2.0);
    gtk_drag_set_icon_surface(context->gobj(), surface);
  });
  // A drop that nothing took is answered here, so that the drag image goes at once:
  // left to the toolkit, the image flies back first, and that flight was seen never
  // to end, leaving the image above every window until the program quit.
  m_area.signal_drag_failed().connect(
      [](const Glib::RefPtr<Gdk::DragContext>&, Gtk::DragResult) { return true; }, false);
  m_area.signal_drag_data_get().connect(
      [this](const Glib::RefPtr<Gdk::DragContext>&, Gtk::SelectionData& data, guint, guint) {
        // The list was built before the drag began, so the data stays the same however often a
        // target asks for it.
        data.set(kUriListTarget, 8, reinterpret_cast<const guint8*>(m_dragUriList.data()),
                 static_cast<int>(m_dragUriList.size()));
      });
  m_area.signal_drag_end().connect([this](const Glib::RefPtr<Gdk::DragContext>& context) {
    DraggedImageEndedAt(OperationForAction(context->get_selected_action()));
  });

  auto fromSelf = [this](const Glib::RefPtr<Gdk::DragContext>& context) {
    // The toolkit gives null here for a drag from another program, which does not match the view.
    return gtk_drag_get_source_widget(context->gobj()) == GTK_WIDGET(m_area.gobj());
  };
  m_area.signal_drag_motion().connect(
      [this, fromSelf](const Glib::RefPtr<Gdk::DragContext>& context, int x, int y, guint time) {
        const unsigned mask = MaskForActions(context->get_actions());
        if (fromSelf(context)) {
          // The first motion enters, later ones update; m_dropEntered tells them apart until the
          // mouse leaves. The paths are not needed for a rearrangement, so null is passed.
          const unsigned op = m_dropEntered ? DraggingUpdated(true, mask, nullptr, {double(x), double(y)})
                                            : DraggingEntered(true, mask, nullptr, {double(x), double(y)});
          m_dropEntered = true;
          context->drag_status(ActionForOperation(op), time);
          return true;
        }
        if (!m_dropPathsKnown) {
          // The list arrives in drag-data-received, which answers the status.
          m_area.drag_get_data(context, kUriListTarget, time);
          return true;
        }
        const unsigned op = DraggingUpdated(false, mask, &m_dropPaths, {double(x), double(y)});
        context->drag_status(ActionForOperation(op), time);
        return true;
      },
      false);
  // The toolkit also sends drag-leave just before drag-drop. The paths are therefore gone when a
  // drop arrives, but m_arrangePoint is kept, and a rearrangement depends on it.
  m_area.signal_drag_leave().connect([this](const Glib::RefPtr<Gdk::DragContext>&, guint) {
    m_dropPathsKnown = false;
    m_dropEntered = false;
    m_dropPaths.clear();
    DraggingExited();
  });
  m_area.signal_drag_drop().connect(
      [this, fromSelf](const Glib::RefPtr<Gdk::DragContext>& context, int, int, guint time) {
        if (fromSelf(context)) {
          const bool ok = PerformDragOperation(true, MaskForActions(context->get_actions()), nullptr);
          context->drag_finish(ok, false, time);
          ConcludeDragOperation();
          return true;
        }
        // Must be set before the request, as it tells drag-data-received that the list is for the
        // drop and not for a motion.
        m_dropPending = true;
        m_area.drag_get_data(context, kUriListTarget, time);
        return true;
      },
      false);
  // Serves two requests: after a drop it carries out the operation and finishes the drag, and
  // during motion it stores the paths and answers the waiting status.
  m_area.signal_drag_data_received().connect([this](const Glib::RefPtr<Gdk::DragContext>& context, int x, int y,
                                                    const Gtk::SelectionData& data, guint, guint time) {
    std::vector<std::string> paths;
    // The length is negative when the transfer failed; the path list then stays empty.
    if (data.get_length() > 0) paths = PathsFromUriList(data.get_data_as_string());
    const unsigned mask = MaskForActions(context->get_actions());
    if (m_dropPending) {
      m_dropPending = false;
      const bool ok = PerformDragOperation(false, mask, &paths);
      // The second argument is false even after a move, so the source is not asked to delete its
      // data; the operation was already passed to dragCopyMoveFiles.
      context->drag_finish(ok, false, time);
      ConcludeDragOperation();
      return;
    }
    m_dropPaths = std::move(paths);
    // Set for an empty list too, so that later motions do not ask for the data again.
    m_dropPathsKnown = true;
    const unsigned op = m_dropEntered ? DraggingUpdated(false, mask, &m_dropPaths, {double(x), double(y)})
                                      : DraggingEntered(false, mask, &m_dropPaths, {double(x), double(y)});
    m_dropEntered = true;
    context->drag_status(ActionForOperation(op), time);
  });
}
