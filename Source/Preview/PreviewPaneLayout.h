// The preview window's panes as numbers: the right column (side panels over the
// task pane), the filmstrip pane under or beside the previews, and the task pane;
// their remembered sizes and collapsed states as the preferences keep them, full
// view, the standard sizes, swapping the filmstrip's side, and the limits of a
// divider drag. The native window applies the sizes to its split views. Main thread.
#pragma once

#include <cstdint>

class CPreferences;

// Stored sizes: a value of 0 or less means collapsed; its absolute value (the
// fraction dropped) is the size to return to.
struct PreviewStoredSize {
  int32_t size = 0;
  bool collapsed = false;
};
PreviewStoredSize PreviewReadStoredSize(double stored);
inline double PreviewStoredValue(int32_t size, bool collapsed) { return collapsed ? -double(size) : double(size); }

struct PreviewPaneState {
  bool stripBeside = true;  // the filmstrip lies left of the previews
  // The sizes shown now and whether each pane is collapsed now.
  int32_t controls = 288, thumbs = 148, tasks = 288;
  bool controlsCollapsed = false, thumbsCollapsed = false, tasksCollapsed = false;
  // The sizes to return to (-1 until known) and the flags the preferences keep.
  int32_t restoreControls = -1, restoreThumbs = -1, restoreTasks = -1;
  bool controlsWereCollapsed = false, thumbsWereCollapsed = false, tasksWereCollapsed = false;
  bool inMaxPreviewMode = false;
};

class PreviewPaneLayout {
 public:
  static constexpr int32_t kStandardControls = 288;
  static constexpr int32_t kStandardStripBeside = 157;
  static constexpr int32_t kStandardStripUnder = 188;
  // The horizontal divider sits this far from the bottom after a swap.
  static constexpr int32_t kSwapStripUnderFromEdge = 197;

  PreviewPaneState& State() { return m_s; }
  const PreviewPaneState& State() const { return m_s; }

  // The order of awaking; null preferences read the defaults.
  void Restore(CPreferences* prefs);
  void Store(CPreferences* prefs) const;
  // "F": full view on and off; the task pane takes no part.
  void ToggleFullView();
  // "R": the standard sizes.
  void RestoreStandard();
  // The filmstrip changes side and gets the standard thickness; `divider` is the
  // split view's divider thickness.
  void SwapOrientation(int32_t divider);
  // Remembers a pane's size after the user dragged its divider (pane 0 the right
  // column, 1 the filmstrip, 2 the task pane).
  void DidFinishDrag(int pane, int32_t size, bool collapsed);
  // A double-click on a divider collapses or expands its pane.
  void ToggleCollapsed(int pane);

  // Divider limits in the split view's own coordinates (from its left or top edge).
  static void ControlsLimits(int32_t width, int32_t* min, int32_t* max);
  static void StripLimits(bool beside, int32_t height, int32_t* min, int32_t* max);
  // The position a drag of the filmstrip divider may take; Ctrl snaps to the standard.
  static int32_t ConstrainStripPosition(bool beside, int32_t height, int32_t proposed, bool command);
  // The position a drag of the right column's divider may take.
  static int32_t ConstrainControlsPosition(int32_t width, int32_t proposed);
  // The settings copy of the window's layout keys (orientation, sizes, mode,
  // collapsed states); the task pane's keys stay behind.
  static void ImportExport(CPreferences* from, CPreferences* to);

 private:
  PreviewPaneState m_s;
};
