// The thumbnail grid of one browser tab, bound to one contact-sheet document: draws
// the cells and takes the mouse, keys, drags, context menu, zoom and in-cell edits.
// Its model (ContactSheetGridModel) keeps the order, the shown subset of the
// document's items and its count, what they are sorted and shown by, the selection
// anchors, the select commands and the five signals; the widget asks it and
// listens to it to repaint. It also keeps the tab's copies of
// the two filters and the pieces through which the rest of the program reaches it
// (the model as its handle, the item viewer and the document accessor).
// Visible cell v shows document cell Grid().ViewItems()[v]. Main thread only.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/entry.h>
#include <gtkmm/menu.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetSort.h"
#include "Browser/ContactSheetSortSource.h"
#include "Browser/ContactSheetViewBridges.h"
#include "Browser/FileTransferQueueSeam.h"
#include "Browser/FiveStarRatingFilterSettings.h"
#include "Foundation/AppHandles.h"
#include "Source_GTK/Browser/CThumbnailView.h"

class CContactSheetView;
class InlineRenameDelegate;
class InlineRenameTextField;
class IPTCRec;

// A grid menu action whose method lives outside the grid's own files; the tag is
// the menu item's tag (a snapshot index, a rating digit). Main thread only.
using ContactSheetMenuAction = std::function<void(CContactSheetView& view, int tag)>;
// Connects the action name (the command's name, e.g. "onContextRename"); an empty
// function disconnects it.
void ContactSheetSetMenuAction(const std::string& action, ContactSheetMenuAction fn);
// What the grid's and the preview's context menus need of the application, the disc
// burner and the in-cell controls, a program service; without it, or with an empty
// function, nothing is offered (no Open With or droplets menu, no disc burner).
struct ContactSheetContextMenuServices {
  std::function<Gtk::Menu*(std::function<void(int tag)>)> buildOpenWithMenu;
  std::function<Gtk::Menu*(std::function<void(const std::string& dropletName)>)> buildDropletsMenu;
  std::function<bool(CContactSheetView&, const _UnsPoint&)> testColorClassButton;
  std::function<bool()> systemHasDiscBurner;
  std::function<bool()> isDiscBurning;
};
// The program's, or the empty ones.
const ContactSheetContextMenuServices& ContactSheetContextMenus();
class ContactSheetCommandServices;
class ContactSheetWindow;

// What the view needs of the browser window around it and its tab controller; the
// window installs its own. The null hooks find no window and do nothing, so a view
// works standing alone in any container.
class ContactSheetViewWindowHooks {
 public:
  virtual ~ContactSheetViewWindowHooks() = default;
  // The browser window the view now sits in, or null.
  virtual ContactSheetWindow* WindowOf(CContactSheetView&) { return nullptr; }
  // The window's vertical scroller; null lets the view use its own.
  virtual CThumbnailViewScroller* VerticalScroller(ContactSheetWindow*) { return nullptr; }
  virtual void AdjustSortPopup(ContactSheetWindow*) {}
  // Thumbnail-size slider, sort popup, reverse check box and view-by popup.
  virtual void AdjustControlsForView(ContactSheetWindow*, CContactSheetView&) {}
  // The window's two filter bars into (or from) the tab's settings.
  virtual void SaveFilterBars(ContactSheetWindow*, ColorClassFilterSettings*, FiveStarRatingFilterSettings*) {}
  virtual void RestoreFilterBars(ContactSheetWindow*, const ColorClassFilterSettings*,
                                 const FiveStarRatingFilterSettings*) {}
  // Asks the tab controller to close the view's tab.
  virtual void CloseTabWithView(ContactSheetWindow*, CContactSheetView&) {}
  // The status line's selection count and size; the null hook has the view compute it.
  virtual void UpdateStatusSelected(CContactSheetView& view);
  // Puts the text into the window's status field and shows it at once.
  virtual void SetStatusText(ContactSheetWindow*, const std::string&) {}
  // Whether the view is the tab in front of its window, whose status the field shows.
  virtual bool IsFrontView(ContactSheetWindow*, CContactSheetView&) { return true; }
  // The program-wide cursor mode: 0 selection, 1 zoom.
  virtual unsigned CursorType() { return 0; }
  // The window's progress bar (0..100) while the grid sorts.
  virtual void SortProgress(ContactSheetWindow*, double /*percent*/) {}
};

// Lets a dialog that steps through items move the grid.
class ContactSheetItemViewer : public CItemViewer {
 public:
  explicit ContactSheetItemViewer(CContactSheetView* view) : m_view(view) {}
  ~ContactSheetItemViewer() override { m_view = nullptr; }
  // Brings the item's cell into view; nothing for an item the grid does not show.
  void MakeItemVisible(unsigned long documentCell) override;
  // Preference ContactSheetPerformWrap.
  bool PerformWrap() override;

 private:
  CContactSheetView* m_view;
};

// Gives dialogs the view's document and selection.
class CDocumentAccessor : public DocumentAccessor {
 public:
  explicit CDocumentAccessor(CContactSheetView* view) : m_view(view) {}
  // Leaves the focus registry when it is the focused accessor.
  ~CDocumentAccessor() override;
  CSKDoc* GetDocument() override { return m_document; }
  void GetSelectedCells(std::vector<unsigned long>* cells) override;
  void SetDocument(CSKDoc* document) { m_document = document; }

 private:
  CContactSheetView* m_view;
  CSKDoc* m_document = nullptr;
};

// What drops and the quick search ask of the application around the sheet. The
// null services ask the shell seam for a window that shows a folder, burn no disc,
// go to a folder in the navigator as a tab does and run the query in the sheet's
// own document.
class ContactSheetDropServices {
 public:
  virtual ~ContactSheetDropServices() = default;
  // Brings forward a window that already shows the folder; false when none does.
  virtual bool BringForwardDocumentWindowWithPath(const std::string& path);
  virtual bool IsDiscBurning();
  // The window's navigator goes to the folder (FileSysNavigatorShowPath).
  virtual void NavigateToPath(ContactSheetWindow* window, const std::string& path);
  // The query's results replace the sheet's items; a null limit searches everywhere.
  virtual void OpenSearchQuery(CContactSheetView& view, const std::string& query,
                               const std::vector<std::string>* limitPaths);
};
// Installs (not owned; null restores the null services).
void CContactSheetViewSetDropServices(ContactSheetDropServices* services);
ContactSheetDropServices& CContactSheetViewGetDropServices();

// Where the zoom shows what: the display area, the sample marked on the thumbnail,
// the source in full-size points and in bitmap pixels.
struct ContactSheetZoomLayout {
  SKIntRect area;
  SKIntRect sample;
  SKIntRect source;
  SKIntRect sourcePixels;
};

// Busy bits of m_modalOperationInProgress.
enum : uint32_t {
  kContactSheetBusySorting = 0x01,
  kContactSheetBusyRenaming = 0x02,
  kContactSheetBusyBatchEdit = 0x04,
  kContactSheetBusyDeletingMarked = 0x08,
  kContactSheetBusyZoomedCell = 0x10,
};

// A point and a size of the view's plane.
struct SKViewPoint {
  double x = 0;
  double y = 0;
};
struct SKViewSize {
  double width = 0;
  double height = 0;
};

class ContactSheetGridCommands;
class ContactSheetGridPaste;

class CContactSheetView : public CThumbnailView,
                          public SheetViewHandle,
                          public ContactSheetSortHost,
                          public SpotlightSearchResultsDelegate,
                          private ContactSheetGridListener,
                          private ContactSheetGridOwner {
 public:
  // Loads the class-wide images once, makes the signals, lists, accessor, rename
  // field, zoom spinner, tooltip window and filter settings, reads the thumbnail
  // size (clamped to 64..512, written back when clamped) and starts the 0.25 s timer.
  // `window`: how the view reaches the browser window around it, handed over by the
  // window's controller (not owned); null: no window (each request does nothing).
  // `services`: the other subsystems' commands (not owned); null: the program's.
  explicit CContactSheetView(ContactSheetViewWindowHooks* window = nullptr,
                             ContactSheetCommandServices* services = nullptr);
  ~CContactSheetView() override;

  // ---- Creation and destruction ----
  void ViewDidMoveToWindow();
  // Frees everything deallocResources lists; later notifications do nothing.
  void DeallocResources();
  void FreeResourcesForView() { DeallocResources(); }
  bool ResourcesDeallocated() const { return m_resourcesDeallocated; }

  // ---- Document binding ----
  void SetDocument(CSKDoc* document) override;
  ContactSheetGridModel& Grid() { return m_grid; }
  const ContactSheetGridModel& Grid() const { return m_grid; }
  uint32_t GetNumItems() const { return m_grid.Count(); }
  // The shown count is the model's.
  uint32_t NumItems() const override { return m_grid.Count(); }
  uint32_t BottomThumbMargin() override;
  void EnableHoverButtons(bool enabled) { m_hoverButtonsEnabled = enabled; }
  ContactSheetViewRef Handle() { return &m_grid; }
  DocumentAccessor* GetDocumentAccessor() { return m_pDocumentAccessor.get(); }

  // ---- Mapping ----
  uint32_t VisibleCellToDocumentCell(uint32_t visibleCell) override { return m_grid.VisibleCellToDocumentCell(visibleCell); }
  uint32_t DocumentCellToVisibleCell(uint32_t documentCell) override { return m_grid.DocumentCellToVisibleCell(documentCell); }

  // ---- Sorting and filtering (the rebuild; see the sort engine) ----
  // Rebuilds the model's sorted and shown lists; nothing while m_ignoreUpdates is set.
  void UpdateAll();
  // The sort then ends with that item at the top-left.
  void SetTopLeftCellAndUpdate(uint32_t documentCell);
  bool IsBusy() const { return m_modalOperationInProgress != 0; }
  int32_t SortType() const { return m_grid.SortType(); }
  // Stores the type and lets the window adjust its sort popup.
  void SetSortType(int32_t sortType);
  bool IsSortReversed() const { return m_grid.SortReversed(); }
  // The stages of a rebuild (CContactSheetViewSort.cpp).
  void StartSortTimer();
  // One firing; false once the rebuild has ended (the timer then goes).
  bool FireSortTimer();
  void FinishSort();
  void StopSortTimer();
  // The window's filter strips changed: take their settings and re-filter.
  void ColorClassFilterChanged();
  void FiveStarRatingFilterChanged();
  // ContactSheetSortHost.
  void SortStatusChanged(const std::string& englishText) override;
  void SortProgressChanged(double percent) override;
  bool HaveLoadedArrangement() override { return m_haveLoadedArrangement; }
  void LoadArrangements() override;
  void SaveArrangements() override;

  // ---- Notification handlers ----
  void HandleCellUpdate(const DocumentNotification& note);
  void HandleDocumentPathsChanged();
  void HandleDocumentTypeChanged();
  void VolumeUnmounted();

  // ---- Signals and change reports ----
  void SelectionChangedInternally();
  void SelectionChangedExternally();
  void DocumentCellDidChange(uint32_t documentCell);
  void SingleSelectionDidChange(uint32_t documentCell);
  void DocumentCellChangedExternally(uint32_t documentCell);

  // ---- Following the preview ----
  void PreviewIsViewingDocumentCell(uint32_t documentCell);
  void PreviewIsClosingWhileViewingThisContactSheet();

  // ---- Tab life cycle ----
  void SetTabViewItem(Gtk::Widget* item) { m_tabItem = item; }
  Gtk::Widget* TabViewItem() const { return m_tabItem; }
  void WillDeactivate();
  void DidActivate();
  void WillDetach();
  void DidDetach();
  void WillAttach() {}
  void DidAttach();
  void TabWillClose();
  void TabDidClose() {}
  void CloseContactSheet();
  GdkPixbuf* Icon() const { return m_tabIcon; }
  void SetIcon(GdkPixbuf* icon) { m_tabIcon = icon; }
  int32_t ObjectCount() const { return m_tabObjectCount; }
  void SetObjectCount(int32_t count) { m_tabObjectCount = count; }
  bool IsClosing() const { return m_isClosing; }

  // ---- Housekeeping timer ----
  void FireProgressTimer();
  void StopProgressTimer();

  // ---- Focus ----
  bool CanBecomeKeyView() const { return true; }
  // Makes the accessor the focused one; true.
  bool BecomeFirstResponder();
  void SetFocus() { BecomeFirstResponder(); }

  // ---- Menu-item builders ----
  // 22 x 18 filled with the packed colour, framed one point black; null when it fails.
  static Glib::RefPtr<Gdk::Pixbuf> ColorClassImageWithColorRef(uint32_t packedColour);

  // ---- Selection (the model's own commands are reached through Grid()) ----
  void MakeCellVisible(uint32_t visibleCell);
  void SetStatusSelected(uint32_t selected);
  // Select All also forgets that the user scrolled; it selects the whole folder.
  void SelectAll();
  // A folder opened screen first shows only its first screen until the rest is
  // listed: this lists the rest now and sorts the sheet again at once, so that a
  // command on all or the selected items acts on the whole folder. False when
  // nothing waited.
  bool TakeInWholeFolder();
  // Select by date range, load and save selects (CContactSheetViewSelects.cpp).
  void SelectDateRange();
  void LoadSelection();
  void SaveSelection();

  // ---- Cell drawing (CContactSheetViewCells.cpp) ----
  void DoDrawRect(cairo_t* context, const SKViewRect& dirty) override;
  // Draws one cell in full; pending (no final thumbnail yet) as the grid answers it.
  // False for a cell beyond the grid.
  bool DrawCell(cairo_t* context, uint32_t visibleCell) override;
  // One text line of a cell; top 0 is the name line.
  void DrawLabel(cairo_t* context, const std::string& text, const SKViewRect& renderRect, int32_t top,
                 const float rgba[4]);
  uint32_t NumberOfThumbnailLabels() override;
  std::string LabelNumberForDocumentCell(uint32_t labelNumber, uint32_t documentCell) override;
  uint32_t CellFillColor(uint32_t documentCell) override;
  void CreateCachedRoundRects();
  // The upload bar; part 1 full height, 2 upper half, 3 lower half.
  void DrawIndicatorInContext(cairo_t* context, const SKViewRect& renderRect, const FileTransferStatus& status,
                              int part);
  // Pressed looks of the tag box and the sound button, shown at once.
  void DrawTagBoxAtCell(uint32_t visibleCell, bool pressed);
  void DrawSoundButtonAtCell(uint32_t visibleCell, bool pressed);
  // Moves the hover buttons to the cell (one pressed, 0..3, or -1); false when nothing could be drawn.
  bool DrawHoverButtonsAtCell(uint32_t visibleCell, int32_t pressedButton);
  void HideHoverButtons();
  // The same looks painted into any context (the grid's pass, tests); false when the cell has none.
  bool PaintTagBox(cairo_t* context, uint32_t visibleCell, bool pressed);
  bool PaintSoundButton(cairo_t* context, uint32_t visibleCell, bool pressed);
  bool PaintHoverButtons(cairo_t* context, uint32_t visibleCell, int32_t pressedButton);
  void DrawCenteredText(cairo_t* context, const std::string& text);
  void DrawInstructions(cairo_t* context);
  void DrawSearchInProgress(cairo_t* context);
  // What a finished search that found nothing shows in the sheet ("" otherwise).
  std::string NoMatchesMessage() const;
  void DrawDeleteInProgress(cairo_t* context);
  // The zoomed cell's drawing; installed by the zoom (the view shows the background until then).
  virtual void DrawZoomedCell(cairo_t* context, const SKViewRect& dirty);
  void SearchDidStart();
  void SearchDidFinish();
  void SearchDidProgress() {}
  // The document's search reports to its view.
  void SearchDidStart(CSKDoc*) override { SearchDidStart(); }
  void SearchDidProgress(CSKDoc*) override {}
  void SearchDidFinish(CSKDoc*) override { SearchDidFinish(); }
  bool SearchInProgress() const { return m_searchInProgress; }
  float GetPointToPixelScale() override;
  bool IsHighDPI() override;
  uint32_t GetBitmapDimensionScaled(uint32_t pixels);
  bool IsFlipped() const { return true; }
  uint32_t ModalOperationInProgress() const { return m_modalOperationInProgress; }
  void SetModalOperationInProgress(uint32_t bits) { m_modalOperationInProgress = bits; }
  uint32_t LastCellOver() const { return m_lastCellOver; }

  // ---- Status line, accounting, sounds, cursor, tooltip (CContactSheetViewStatus.cpp) ----
  uint32_t NumItemsSelected() const { return m_curSelectionCount; }
  void SetNumItemsSelected(uint32_t count);
  bool AtLeastOneItemSelected() const { return m_curSelectionCount != 0; }
  // Size of the selection in MB; 0 when some selected item's size is not known yet.
  float MegaBytesSelected();
  uint32_t TopLeftVisibleCell();
  // Document cells in display order; -1 when there is none.
  uint32_t FirstSelectedCell() const { return m_grid.FirstSelectedCell(); }
  uint32_t NextSelectedCell(uint32_t documentCell) const { return m_grid.NextSelectedCell(documentCell); }
  void SetStatus(const std::string& text);
  const std::string& StatusText() const { return m_statusText; }
  void UpdateStatusSelected();
  void RescanContactSheet();
  void PlaySoundsForCell(uint32_t documentCell);
  // The cursor for a mouse at the view point (x, y).
  void UpdateCursor(double x, double y);
  void ShowTooltip(double x, double y);
  void HideTooltip();
  uint32_t LastTooltipCell() const { return m_lastTooltipCell; }
  // The tooltip's screen frame beside the cell (right of it, else left), kept within the view.
  static SKViewRect TooltipFrame(const SKViewRect& cellOnScreen, const SKViewRect& viewOnScreen, double width,
                                 double height);
  // ---- In-cell controls and inline rename (CContactSheetViewInCell.cpp) ----
  // Hit tests at a logical point. Hover: 0 rotate CW, 1 rotate CCW, 2 info, 3 preview, -1 none.
  virtual int32_t TestHoverButton(const _UnsPoint& point);
  virtual bool TestZoomArea(const _UnsPoint& point);
  bool TestTagBox(const _UnsPoint& point);
  bool TestSoundButton(const _UnsPoint& point);
  bool TestColorClassButton(const _UnsPoint& point);
  bool TestNameButton(const _UnsPoint& point);
  // Writes 0..5 on a hit and -1 on a miss (when starValue is not null).
  bool TestRatingArea(const _UnsPoint& point, uint32_t visibleCell, int16_t* starValue, bool relaxTest);
  // The live rating while the mouse is held on the stars; the file is not written.
  void ClickOnRatingsAtCell(uint32_t visibleCell, const _UnsPoint& point);
  // Mouse-up actions of the controls (Option on a selected item: the whole selection).
  void TagBoxClickedAtCell(uint32_t visibleCell);
  void RatingReleasedAtCell(uint32_t visibleCell, const _UnsPoint& point);
  void SoundButtonClickedAtCell(uint32_t visibleCell);
  void RenameVisibleCell(uint32_t visibleCell);
  void StopInlineRename();
  // The rename field's endings: Escape, and any other end with its movement
  // (16 Return, 17 Tab, 18 Shift-Tab, anything else: no rename).
  void ControlTextDidCancelEditing();
  void ControlTextDidEndEditing(int movement);
  void ViewWillStartLiveResize() { StopInlineRename(); }
  uint32_t RenameDocumentCell() const { return m_renameDocumentCell; }
  InlineRenameTextField* RenameTextField() { return m_renameTextField.get(); }
  // The last change the user made to this sheet's photos (an in-place rename, a
  // colour class, rating or tag) can be taken back (Edit > Undo, Ctrl+Z in the
  // grid): the old values are written back through the same path. A rename is taken
  // back while the photo still carries the name it was given.
  enum class ChangeKind { Rename, ColorClass, Rating, Tag };
  bool CanUndoLastChange() const;
  bool UndoLastChange();
  // What Undo takes back ("Rename", "Color Class", "Rating", "Tag"); "" for nothing.
  std::string LastChangeName() const;
  // Keeps the values of the cells (or the selected ones) before a change of `kind`.
  void NoteChangeOf(ChangeKind kind, const std::vector<uint32_t>& cells);
  void NoteChangeOfSelection(ChangeKind kind);

  // ---- Batch edits of the selection (the model's; the bracket in CContactSheetViewBatchEdits.cpp) ----
  void DoRotateSelectedPhotosClockwise(bool clockwise) { m_grid.RotateSelected(clockwise, NumItemsSelected()); }
  void RotatePhotosCW() { DoRotateSelectedPhotosClockwise(true); }
  void RotatePhotosCCW() { DoRotateSelectedPhotosClockwise(false); }
  void TagSelectedPhotos() {
    NoteChangeOfSelection(ChangeKind::Tag);
    m_grid.TagSelected(true);
  }
  void UntagSelectedPhotos() {
    NoteChangeOfSelection(ChangeKind::Tag);
    m_grid.TagSelected(false);
  }
  void RotateCellCW(uint32_t visibleCell);
  void RotateCellCCW(uint32_t visibleCell);
  // On m_contextDocumentCell, which they leave at -1.
  void SetColorClass(int16_t colorClass);
  void SetRating(int16_t rating);
  void OnContextSelectSimilarColorClass();
  void OnContextSelectSimilarRating();
  void OnContextDelete();
  void SetContextDocumentCell(uint32_t documentCell) { m_contextDocumentCell = documentCell; }
  void RunDeletePhotos();
  void DoDeleteMarkedItems();
  uint32_t DocumentCellForSelection() const { return m_grid.PendingSelection(); }
  void RotateOneCell(uint32_t visibleCell, bool clockwise);
  // Connects the rename field's key, text and focus signals once.
  void WireRenameField();

  // ---- Mouse and keys of the grid (CContactSheetViewMouse.cpp, CContactSheetViewKeys.cpp) ----
  // Points are view coordinates; modifier words are GDK state masks (Ctrl stands
  // for Command, Alt for Option). Every handler does nothing once torn down.
  void MouseDown(double x, double y, guint state, int clickCount);
  void MouseDragged(double x, double y, guint state);
  void MouseUp(double x, double y, guint state, int clickCount);
  void MouseMoved(double x, double y);
  void MouseEntered() override;
  void MouseExited() override;
  // The wheel in the base's terms; ignored while busy.
  void ContactSheetScrollWheel(double deltaY, double pointDeltaY);
  // True when the grid or its base used the key; false passes it on.
  bool KeyDownWithModifiers(guint keyval, guint state, bool isRepeat);
  // False for a negative point or one on no cell.
  bool MouseClickIsInSelection(double x, double y);
  void StartDragTimer();
  void RemoveDragTimer();
  void FireDragTimer();
  bool DragScrollTimerActive() const { return m_dragScrollTimerActive; }
  // Toolbar actions.
  void OnThumbnailSize(double sliderValue);
  void OnSortPopup(int index);
  void OnReverseCheckbox(bool reversed);
  void OnViewByPopup(int viewType);

  // ---- View modes and commands (CContactSheetViewCommands.cpp) ----
  int32_t CurViewType() const { return m_grid.ViewType(); }
  void SetCurViewType(int32_t viewType);
  void ViewAll();
  void ViewSelected() { SetCurViewType(kViewSelected); }
  void ViewTagged() { SetCurViewType(kViewTagged); }
  void ViewUntagged() { SetCurViewType(kViewUntagged); }
  void ViewColorClassNone() { SetCurViewType(kViewColorClassNone); }
  // 1..8: view modes 101..108.
  void ViewColorClass(int colorClass);
  void ViewCombinedRawPlusJPEG();
  // The sheet's folders are read again (photos added or removed by other programs show), then redrawn.
  void ViewRefreshView();
  void ViewMakeArrangement();
  void RunPreviewWithInitialDocumentCell(uint32_t documentCell);
  void RunPreview();
  void RunSlideshow();
  void RunRenamePhotos();
  void RunCopyPhotos();
  void RunSavePhotosAs();
  void RunSendPhotosViaEmail();
  void RunEmbedICCProfiles();
  void RunExportHTML();
  void RunFTPAs();
  void RunUploadToPhotoShelter();
  void RunUpload();
  void RunExtractPreviews();
  void RunRotateJPEGsLosslessly();
  void RunConvertIptcTextEncodings();
  void RunAdjustCaptureTimes();
  void RunBatchRemoveCrops();
  void RunMaskUnmask();
  void RunSetDPI();
  void RunUpdateIPTCXMP();
  void RunRevertRawFiles();
  void RunRemapColorClass();
  void RunRemapRating();
  void RunConvertRawToDng();
  void RunDeleteMetadata();
  void RunSetGPSCoordinates();
  void RunImportGPSCoordinates();
  void SetGPSHome();
  // The droplet's file name inside the "DropletsPath" folder.
  void RunDroplet(const std::string& dropletName);
  // The selection, in display order, each photo in the editor set for its type.
  void EditImage();
  // Context commands act on m_contextDocumentCell and leave it at -1.
  void OnContextEdit();
  void OnContextEditPhotos();
  void OnContextRevealInFinder();
  void OnContextShowMap();
  // The tag of the Open With item: below 1000 the 1-based format module, else
  // custom editor slot tag - 1000.
  void OnContextOpenWith(int tag);
  void OnContextOpenPhotosWith(int tag);
  void OnContextIgnore() { m_contextDocumentCell = kNoCell; }
  void OnContextSendToDroplet(const std::string& dropletName);
  void OnContextSendPhotosToDroplet(const std::string& dropletName);
  void OnContextRename();
  void OnContextCopy();
  void OnContextSaveAs();
  void OnContextSendAsEmail();
  void OnContextFTPAs();
  void OnContextUpload();
  uint32_t LastPreviewedDocumentCell() const { return m_lastPreviewedDocumentCell; }

  // ---- IPTC snapshot, stationery and crop paste (CContactSheetViewPaste.cpp) ----
  void TakeIPTCSnapshot();
  void OnContextTakeSnapshot();
  // Snapshot 0 into the one selected item or into the whole selection.
  void PasteIPTCSnapshot();
  void OnContextPasteSnapshot(unsigned long snapshotIndex);
  void ApplyStationeryToSelectedPhotos();
  void OnContextApplyIPTCStationery();
  // The lines of the cell's info text, as the "Image Info" submenu shows them;
  // false when the item's records cannot be read.
  static bool ImageInfoLines(CSKDoc* document, uint32_t documentCell, std::vector<std::string>* lines);
  void OnContextCopyCrop();
  void OnContextPasteCrop();
  void OnContextPasteCropSelected();

  // ---- Context menu, validation, key equivalents (CContactSheetViewContextMenu.cpp) ----
  // The menu for a click at the view point (x, y); null when busy or outside the view.
  std::unique_ptr<Gtk::Menu> MenuForEvent(double x, double y);
  // Pops up the menu for the click (the right button, or Ctrl+Alt with the first);
  // false when there is none.
  bool ShowContextMenu(const GdkEventButton* event);
  // The menu shown last (kept alive while it is up), or null.
  Gtk::Menu* ShownContextMenu() const { return m_shownContextMenu.get(); }
  // Whether the command is enabled; sets *checked (may be null) for the view modes.
  bool ValidateMenuItem(const std::string& action, bool* checked);
  // True when the grid handled the key itself.
  bool PerformKeyEquivalent(const GdkEventKey* event);
  // Sends a menu action by name; false (logged) when nothing handles it.
  bool PerformMenuAction(const std::string& action, int tag);
  uint32_t ContextDocumentCell() const { return m_contextDocumentCell; }
  // The action name, title and tag a menu item of the grid carries.
  static std::string MenuItemAction(Gtk::MenuItem& item);
  static std::string MenuItemTitle(Gtk::MenuItem& item);
  static int MenuItemTag(Gtk::MenuItem& item);

  // ---- Class-wide images ----
  // The image of that resource name loaded at first creation, or null.
  static GdkPixbuf* ClassImage(const std::string& name);
  // The star strip of the rating 0..5; 6 is the rotation indicator.
  static GdkPixbuf* StarStrip(int index);

  // ---- Drag and drop and arrangement (CContactSheetViewDragDrop.cpp) ----
  // Makes the drawing area a drop target of file lists and wires the drag signals; once.
  void InstallDragAndDrop();
  // The selected files with their attached and companion files, in display order;
  // records the dragged cells and unlocks locked files. False (nothing recorded) when
  // no file was added.
  bool CollectDraggedFiles(std::vector<std::string>* files);
  // Adds the record's folder joined with the name, then its attached files; the main path.
  std::string AddNameAttachedFiles(const std::string& name, KIVImageInfoRec* info, std::vector<std::string>& files,
                                   std::vector<std::string>& lockedFiles);
  // Starts the outgoing drag of the selection from the mouse-down event.
  void DragSelectedItemsFromEvent(GdkEvent* event);
  // A text/uri-list of file URIs (CR LF ends each line); paths that cannot be URIs are left out.
  static std::string UriListForPaths(const std::vector<std::string>& paths);
  // The local paths of a uri-list; comments and non-file URIs are left out.
  static std::vector<std::string> PathsFromUriList(const std::string& text);
  // The translucent thumbnail with the count badge; null when nothing could be drawn.
  Cairo::RefPtr<Cairo::ImageSurface> CreateDragImageForDocumentCell(uint32_t documentCell, const std::string& path);
  // The badge's width for a count of dragged photos; 0 for one.
  static int DragBadgeWidth(size_t count);
  // Bits 1 copy, 2 link, 4 generic, 16 move, 32 delete.
  unsigned DraggingSourceOperationMaskForLocal(bool isLocal) const { return isLocal ? 17u : 55u; }
  void DraggedImageEndedAt(unsigned operation);
  const std::vector<uint32_t>& DraggedDocumentCells() const { return m_draggedDocumentCells; }
  // 0 nothing listed exists, 1 only files, 2 only folders, 3 both.
  static int PasteboardTypes(const std::vector<std::string>* paths);
  bool OperationMoveAllowedForPasteboardItems(const std::vector<std::string>* paths);
  unsigned OperationForDragSourceMask(unsigned mask, const std::vector<std::string>* paths, bool check);
  bool CanBrowseDraggedFoldersInPasteboard(const std::vector<std::string>* paths);
  // A drag over the grid (from the grid itself or not) at a view point; the operation offered.
  unsigned DraggingEntered(bool fromSelf, unsigned mask, const std::vector<std::string>* paths, SKViewPoint where);
  unsigned DraggingUpdated(bool fromSelf, unsigned mask, const std::vector<std::string>* paths, SKViewPoint where);
  void DraggingExited();
  void DraggingEnded() { DraggingExited(); }
  void ConcludeDragOperation();
  // The drop; false when it was refused or the copy failed.
  bool PerformDragOperation(bool fromSelf, unsigned mask, const std::vector<std::string>* paths);
  // Files dropped on this sheet's tab go into its folder as on the grid (moved on
  // one disk, copied with Ctrl or from another disk); folders, files already in the
  // folder and sheets of no single folder take nothing (0).
  unsigned TabDropOperation(unsigned mask, const std::vector<std::string>& paths);
  // The drop's copy or move; false when it was refused or failed.
  bool PerformTabDrop(unsigned operation, const std::vector<std::string>& paths);
  // Insertion index 0..cells, or -1 where no insertion is possible.
  uint32_t LogicalPointToArrangeIndex(const _UnsPoint& point);
  SKIntRect ArrangeRectForIndex(uint32_t index) const;
  void DrawInsertionPointNearMouseLocation(SKViewPoint where);
  void StartArrangeTimer();
  void RemoveArrangeTimer();
  // One tick with the mouse at view height y.
  void FireArrangeTimer(double mouseY);
  bool AllowArrangements();
  SKViewPoint ArrangePoint() const { return m_arrangePoint; }
  void SetArrangePoint(SKViewPoint point) { m_arrangePoint = point; }

  // ---- Zoomed cell and quick search (CContactSheetViewZoom.cpp) ----
  void StartZoomTimer();
  void StopZoomTimer();
  void FireZoomTimer();
  // The largest free area of the bounds beside the cell rectangle t; all zero when none.
  static SKIntRect BestZoomRect(const SKIntRect& bounds, const SKIntRect& t);
  SKIntRect BestZoomRectForThumbRect(const SKIntRect& t);
  // Moves r by whole points into the bounds without resizing it.
  static SKIntRect MoveRectInside(const SKIntRect& bounds, SKIntRect r);
  // Steps of the zoom drawing from the thumbnail side, the full size in points, the
  // free area, the thumbnail's rectangle, the mouse and the point-to-pixel scale.
  static ContactSheetZoomLayout LayoutZoom(uint32_t thumbSize, int32_t widthPoints, int32_t heightPoints,
                                           const SKIntRect& freeArea, const SKIntRect& thumbRect, int32_t mouseX,
                                           int32_t mouseY, float pointToPixel);
  // The view's drawing while a zoom is in progress (what DrawZoomedCell shows).
  void DrawZoom(cairo_t* context, const SKViewRect& dirty);
  bool ZoomTimerRunning() const { return m_zoomTimer.connected(); }
  // The query text for the typed words; empty when no word is left.
  static std::string QuickSearchQuery(const std::string& text);
  // onlySheetItems: the search menu's "Only Search Contact Sheet Items" is checked.
  void OnQuickSearch(const std::string& text, bool onlySheetItems);
  void OnRevertQuickSearch();

 protected:
  void OnFocusIn();
  void BuildColorClassSubmenu(uint32_t documentCell, Gtk::Menu& menu);
  // The sort engine reads this document from now on (null: none).
  void BindSortSource(CSKDoc* document);
  // The model's sort choices and the view's two filters into the engine.
  void ApplySortOptions();
  // ContactSheetGridListener: repaint and show the count.
  void GridNeedsDisplay() override;
  void GridCellNeedsDisplay(uint32_t visibleCell, uint32_t documentCell) override;
  void GridSelectionFinished(uint32_t count) override;
  void GridSelectionCounted(uint32_t count) override;
  void GridSelectionEdited() override;
  // The batch bracket around `work`; `selector` names the command in the log.
  void GridRunBatchEdit(const char* selector, const std::function<void()>& work) override;
  void GridCellChanged(uint32_t visibleCell) override { RedrawCell(visibleCell); }
  void GridStatus(const std::string& text) override { SetStatus(text); }
  void GridBusy(bool busy) override;
  void GridShowSelectionStatus() override;
  // ContactSheetGridOwner: the model's callers reach the widget's work through it.
  void GridUpdateAll() override { UpdateAll(); }
  void GridSetTopLeftCellAndUpdate(uint32_t documentCell) override { SetTopLeftCellAndUpdate(documentCell); }
  bool GridIsBusy() const override { return IsBusy(); }
  void GridSelectionChangedExternally() override { SelectionChangedExternally(); }
  void GridPreviewIsViewingDocumentCell(uint32_t documentCell) override { PreviewIsViewingDocumentCell(documentCell); }
  void GridPreviewIsClosing() override { PreviewIsClosingWhileViewingThisContactSheet(); }
  // The paste commands (CContactSheetViewPaste.cpp) and the commands that hand
  // items on (CContactSheetViewCommands.cpp) over this grid.
  ContactSheetGridPaste Paste();
  ContactSheetGridCommands Commands();

  // The order, the shown cells, their count and the selection anchors.
  ContactSheetGridModel m_grid;
  uint32_t m_topLeftDocumentCell = kNoCell;
  ContactSheetWindow* m_contactSheetWindow = nullptr;
  ContactSheetViewWindowHooks* m_windowHooks = nullptr;
  ContactSheetCommandServices* m_commandServices = nullptr;
  // The window around the view, as the controller handed it over.
  ContactSheetViewWindowHooks& WindowHooks() const;
  // The commands of the other subsystems this view starts.
  ContactSheetCommandServices& Services() const;
  std::unique_ptr<Gtk::Window> m_tooltipWindow;
  uint32_t m_lastTooltipCell = kNoCell;
  sigc::connection m_tooltipCloseTimer;
  std::unique_ptr<CDocumentAccessor> m_pDocumentAccessor;
  std::unique_ptr<InlineRenameTextField> m_renameTextField;
  std::unique_ptr<InlineRenameDelegate> m_renameDelegate;  // Escape in the field
  std::unique_ptr<Gtk::Spinner> m_zoomProgressIndicator;
  uint32_t m_renameDocumentCell = kNoCell;
  uint32_t m_renameNextDocumentCell = kNoCell;
  struct LastChange {
    ChangeKind kind = ChangeKind::Rename;
    std::string folder, oldName, newName;  // of a rename
    struct Before {
      std::string folder, name;
      int16_t value;
    };
    std::vector<Before> before;  // of a colour class, rating or tag
  };
  std::optional<LastChange> m_lastChange;
  sigc::connection m_dragTimer;
  uint32_t m_curSelectionCount = 0;
  float m_curMegabytesSelected = -1.0f;
  int32_t m_hoverButtonPressed = -1;
  int32_t m_cellButtonPressed = -1;
  uint32_t m_cellWhoseButtonWasPressed = kNoCell;
  uint32_t m_contextDocumentCell = kNoCell;
  std::unique_ptr<Gtk::Menu> m_shownContextMenu;
  uint32_t m_lastPreviewedDocumentCell = kNoCell;
  uint32_t m_lastSoundPlayedDocumentCell = kNoCell;
  int32_t m_curSortStage = kSortStageIdle;
  bool m_ignoreUpdates = false;
  bool m_toggleSelectionInProgress = false;
  bool m_extendSelectionInProgress = false;
  bool m_dragScrollTimerActive = false;
  bool m_shiftSelectValue = false;
  bool m_dragSessionInProgress = false;
  bool m_dragOperationMoveInvalid = false;
  bool m_startingDragOperation = false;
  bool m_draggingArrangement = false;
  std::vector<uint32_t> m_draggedDocumentCells;
  std::vector<std::string> m_draggedLockedFilenames;
  GdkEvent* m_dragMouseDownEvent = nullptr;  // owned (gdk_event_free)
  sigc::connection m_sortTimer;
  uint32_t m_modalOperationInProgress = 0;
  bool m_haveDrawnSomethingKludge = false;
  bool m_searchInProgress = false;
  bool m_resourcesDeallocated = false;
  bool m_hoverButtonsEnabled = true;
  sigc::connection m_progressTimer;
  Gtk::Widget* m_tabItem = nullptr;
  SKViewPoint m_arrangePoint{-10000, -10000};
  sigc::connection m_arrangeTimer;
  SKViewRect m_arrangeRectLast;
  bool m_haveLoadedArrangement = false;
  bool m_completedArrangement = false;
  // Toolkit state of drops: the file list of the drag over the grid once GTK handed it.
  std::vector<std::string> m_dropPaths;
  bool m_dropPathsKnown = false;
  bool m_dropEntered = false;
  bool m_dropPending = false;
  bool m_dragAndDropInstalled = false;
  std::string m_dragUriList;                       // of the outgoing drag
  Cairo::RefPtr<Cairo::ImageSurface> m_dragImage;  // of the outgoing drag
  bool m_shouldCloseContactSheet = false;
  bool m_isClosing = false;
  sigc::connection m_zoomTimer;
  cairo_path_t* m_outlineRoundRect = nullptr;  // owned
  cairo_path_t* m_labelRoundRect = nullptr;    // owned
  SKViewSize m_lastThumbRectSize{-1, -1};
  cairo_path_t* m_colorClassRoundRect = nullptr;  // owned
  int32_t m_lastColorClassRoundRectWidth = -1;
  std::unique_ptr<ColorClassFilterSettings> m_colorClassFilterSettings;
  FiveStarRatingFilterSettings* m_fiveStarRatingsFilterSettings = nullptr;  // owned (releaseSettings)
  GdkPixbuf* m_tabIcon = nullptr;
  int32_t m_tabObjectCount = 0;

  // Toolkit state: observer ids of the notifications the view follows.
  int m_documentObserver = 0;
  int m_volumeObserver = 0;
  std::string m_statusText;
  // The drawing area's mouse, key and wheel signals (CContactSheetViewMouse.cpp);
  // made last so that everything it reaches exists.
  struct GridEvents {
    explicit GridEvents(CContactSheetView* view);
    int clickCount = 1;
    guint heldKeycode = 0;
  };
  GridEvents m_gridEvents{this};
};

// Runs the load-selects window for the sheet (CContactSheetViewSelects.cpp).
void RunLoadSelectsDialog(CContactSheetView* view);

// The contact sheet a handle of the foundation's services names.
inline CContactSheetView* ToSheetView(SheetViewHandle* handle) { return static_cast<CContactSheetView*>(handle); }
