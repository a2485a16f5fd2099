/*
 * Keeps the sizes and collapsed states of the preview window's controls, thumbnail strip and task
 * pane, and moves them to and from the preferences. Each pane has a shown size, a remembered size
 * and a collapsed flag; collapsing leaves the remembered size alone, so the pane can come back as
 * it was. Reading goes through LoadPaneRows, which Restore and ImportExport share, so a copied
 * settings set and an opening window fill missing values alike. The limit functions at the end
 * hold no state and only bound divider positions.
 */
#include "Preview/PreviewPaneLayout.h"

#include <algorithm>
#include <cmath>

#include "Settings/CPreferences.h"
#include "Settings/PreferencesPreview.h"
#include "Settings/SettingsTable.h"

// The sign carries the collapsed state: 288 is open at 288, -148.7 is collapsed with 148
// remembered, and 0.5 is cut to 0 and counts as collapsed. Values that are not finite become 0,
// and the clamp comes before the cast because converting an out-of-range double to int32_t is
// undefined.
PreviewStoredSize PreviewReadStoredSize(double stored) {
  PreviewStoredSize r;
  if (!std::isfinite(stored)) stored = 0;
  stored = std::clamp(stored, -100000.0, 100000.0);
  const int32_t n = int32_t(stored);
  if (n > 0) {
    r.size = n;
  } else {
    r.size = -n;
    r.collapsed = true;
  }
  return r;
}

namespace {

// The panes as the preferences keep them: signed sizes (0 or less collapsed) and
// the flags. A first start's values are the rows' defaults.
struct PreviewPaneStored {
  bool stripBeside = false;
  double controls = 0, thumbs = 0, tasks = 0;
  bool thumbsWereCollapsed = false, controlsWereCollapsed = false, tasksWereCollapsed = false;
  bool inMaxView = false;
};

// In the order a store writes them; the task pane's keys stay out of a settings copy.
constexpr SettingRow<PreviewPaneStored> kPreviewPaneRows[] = {
    {"PreviewThumbsOrientVertical", SettingKind::Bool, true, &PreviewPaneStored::stripBeside, kSettingTransferred},
    {"PreviewContainerWidth", SettingKind::Double, 288.0, &PreviewPaneStored::controls, kSettingTransferred},
    {"PreviewContainerHeight", SettingKind::Double, 148.0, &PreviewPaneStored::thumbs,
     kSettingTransferred | kSettingKeptWhenMissing},
    {"PreviewTasksHeight", SettingKind::Double, 288.0, &PreviewPaneStored::tasks, 0},
    {"PreviewThumbsWereCollapsed", SettingKind::Bool, false, &PreviewPaneStored::thumbsWereCollapsed,
     kSettingTransferred | kSettingKeptWhenMissing},
    {"PreviewControlsWereCollapsed", SettingKind::Bool, false, &PreviewPaneStored::controlsWereCollapsed,
     kSettingTransferred | kSettingKeptWhenMissing},
    {"PreviewTasksWereCollapsed", SettingKind::Bool, false, &PreviewPaneStored::tasksWereCollapsed,
     kSettingKeptWhenMissing},
    {"PreviewWasInMaxView", SettingKind::Bool, false, &PreviewPaneStored::inMaxView,
     kSettingTransferred | kSettingKeptWhenMissing},
};
static_assert(SettingRowsAgree(kPreviewPaneRows), "a row's member or default is not of its kind");
// LoadPaneRows names the rows one by one, so a new row also needs a line there; this count stops
// the build until someone looks.
static_assert(std::size(kPreviewPaneRows) == 8, "LoadPaneRows loads every row");

// What a window opening on `p` reads (a first start's values without `p`). A missing
// size or flag follows the ones read before it: a strip under the previews starts at
// the standard thickness under them, and a pane was collapsed as its size says.
PreviewPaneStored LoadPaneRows(CPreferences* p) {
  using SettingsRows::LoadValueKeeping;
  PreviewPaneStored s = SettingsRows::DefaultRows(kPreviewPaneRows);
  if (!p) return s;
  LoadValueKeeping(kPreviewPaneRows, &PreviewPaneStored::stripBeside, s, p);
  // Needs the orientation just read, and must come before the strip's size is loaded, which
  // replaces it when the key exists.
  if (!s.stripBeside) s.thumbs = PreviewPaneLayout::kStandardStripUnder;
  LoadValueKeeping(kPreviewPaneRows, &PreviewPaneStored::controls, s, p);
  LoadValueKeeping(kPreviewPaneRows, &PreviewPaneStored::thumbs, s, p);
  LoadValueKeeping(kPreviewPaneRows, &PreviewPaneStored::tasks, s, p);
  // These derived flags are the fallbacks for the four loads that follow; set any later, they
  // would overwrite what was read. With sizes of -288 and -148 and no flags stored, both panes
  // count as having been collapsed and the full view as on.
  s.thumbsWereCollapsed = PreviewReadStoredSize(s.thumbs).collapsed;
  s.controlsWereCollapsed = PreviewReadStoredSize(s.controls).collapsed;
  s.tasksWereCollapsed = PreviewReadStoredSize(s.tasks).collapsed;
  s.inMaxView = s.thumbsWereCollapsed && s.controlsWereCollapsed;
  LoadValueKeeping(kPreviewPaneRows, &PreviewPaneStored::thumbsWereCollapsed, s, p);
  LoadValueKeeping(kPreviewPaneRows, &PreviewPaneStored::controlsWereCollapsed, s, p);
  LoadValueKeeping(kPreviewPaneRows, &PreviewPaneStored::tasksWereCollapsed, s, p);
  LoadValueKeeping(kPreviewPaneRows, &PreviewPaneStored::inMaxView, s, p);
  return s;
}

}  // namespace

void PreviewPaneLayout::Restore(CPreferences* prefs) {
  const PreviewPaneStored stored = LoadPaneRows(prefs);
  m_s.stripBeside = stored.stripBeside;
  const PreviewStoredSize c = PreviewReadStoredSize(stored.controls);
  // A collapsed pane gets its size too: a stored -288 leaves the controls collapsed with 288 ready
  // for reopening.
  m_s.restoreControls = m_s.controls = c.size;
  m_s.controlsCollapsed = c.collapsed;
  const PreviewStoredSize t = PreviewReadStoredSize(stored.thumbs);
  m_s.restoreThumbs = m_s.thumbs = t.size;
  m_s.thumbsCollapsed = t.collapsed;
  const PreviewStoredSize k = PreviewReadStoredSize(stored.tasks);
  m_s.restoreTasks = m_s.tasks = k.size;
  m_s.tasksCollapsed = k.collapsed;
  // The flags only: the panes stay as their sizes said.
  m_s.thumbsWereCollapsed = stored.thumbsWereCollapsed;
  m_s.controlsWereCollapsed = stored.controlsWereCollapsed;
  m_s.tasksWereCollapsed = stored.tasksWereCollapsed;
  m_s.inMaxPreviewMode = stored.inMaxView;
}

void PreviewPaneLayout::Store(CPreferences* prefs) const {
  if (!prefs) return;
  PreviewPaneStored s;  // every member set below
  s.stripBeside = m_s.stripBeside;
  // The remembered size is stored, not the shown one, with the collapsed flag beside it, so a
  // restart can still reopen the pane at its old size.
  s.controls = PreviewStoredValue(m_s.restoreControls, m_s.controlsCollapsed);
  s.thumbs = PreviewStoredValue(m_s.restoreThumbs, m_s.thumbsCollapsed);
  s.tasks = PreviewStoredValue(m_s.restoreTasks, m_s.tasksCollapsed);
  s.thumbsWereCollapsed = m_s.thumbsWereCollapsed;
  s.controlsWereCollapsed = m_s.controlsWereCollapsed;
  s.tasksWereCollapsed = m_s.tasksWereCollapsed;
  s.inMaxView = m_s.inMaxPreviewMode;
  SettingsRows::SaveRows(kPreviewPaneRows, s, prefs);
}

// Going in, it notes the sizes of the open panes and which panes were collapsed, then collapses
// both; coming out, it reopens only those that were open. With the controls open at 288 and the
// strip collapsed, leaving brings back the controls alone. The task pane takes no part.
void PreviewPaneLayout::ToggleFullView() {
  if (!m_s.inMaxPreviewMode) {
    if (!m_s.thumbsCollapsed) m_s.restoreThumbs = m_s.thumbs;
    if (!m_s.controlsCollapsed) m_s.restoreControls = m_s.controls;
    // Both flags must be copied before the panes are collapsed below, or leaving would find
    // nothing to reopen.
    m_s.thumbsWereCollapsed = m_s.thumbsCollapsed;
    m_s.controlsWereCollapsed = m_s.controlsCollapsed;
    m_s.controlsCollapsed = true;
    m_s.thumbsCollapsed = true;
    m_s.inMaxPreviewMode = true;
    return;
  }
  if (!m_s.controlsWereCollapsed) {
    m_s.controlsCollapsed = false;
    m_s.controls = m_s.restoreControls;
  }
  if (!m_s.thumbsWereCollapsed) {
    m_s.thumbsCollapsed = false;
    m_s.thumbs = m_s.restoreThumbs;
  }
  m_s.inMaxPreviewMode = false;
}

// Keeps the strip's orientation, which picks its standard thickness, and leaves the task pane as
// it is.
void PreviewPaneLayout::RestoreStandard() {
  m_s.controlsCollapsed = false;
  m_s.restoreControls = m_s.controls = kStandardControls;
  m_s.thumbsCollapsed = false;
  m_s.restoreThumbs = m_s.thumbs = m_s.stripBeside ? kStandardStripBeside : kStandardStripUnder;
  m_s.thumbsWereCollapsed = m_s.controlsWereCollapsed = m_s.inMaxPreviewMode = false;
}

void PreviewPaneLayout::SwapOrientation(int32_t divider) {
  m_s.stripBeside = !m_s.stripBeside;
  // Reads the orientation already flipped above. A divider below 0 counts as 0, so a strip moving
  // under the previews gets at most kSwapStripUnderFromEdge.
  m_s.thumbs = m_s.stripBeside ? kStandardStripBeside : kSwapStripUnderFromEdge - std::max(0, divider);
  m_s.restoreThumbs = m_s.thumbs;
  m_s.thumbsCollapsed = false;
  m_s.inMaxPreviewMode = false;
}

void PreviewPaneLayout::DidFinishDrag(int pane, int32_t size, bool collapsed) {
  // Pane 0 is the controls, 1 the strip, and any other number the task pane; ToggleCollapsed
  // numbers them the same way.
  int32_t* shown = pane == 0 ? &m_s.controls : pane == 1 ? &m_s.thumbs : &m_s.tasks;
  bool* isCollapsed = pane == 0 ? &m_s.controlsCollapsed : pane == 1 ? &m_s.thumbsCollapsed : &m_s.tasksCollapsed;
  int32_t* remembered = pane == 0 ? &m_s.restoreControls : pane == 1 ? &m_s.restoreThumbs : &m_s.restoreTasks;
  *isCollapsed = collapsed;
  // The size of a collapsed pane is ignored, so the last open size stays remembered.
  if (collapsed) return;
  *shown = size;
  *remembered = size;
}

// Flips the flag alone; both sizes and the flags noted for the full view stay untouched.
void PreviewPaneLayout::ToggleCollapsed(int pane) {
  bool* isCollapsed = pane == 0 ? &m_s.controlsCollapsed : pane == 1 ? &m_s.thumbsCollapsed : &m_s.tasksCollapsed;
  *isCollapsed = !*isCollapsed;
}

// The limits are divider positions, not pane sizes: a width of 1000 gives 703 to 872, which leaves
// 128 to 297 beyond the divider.
void PreviewPaneLayout::ControlsLimits(int32_t width, int32_t* min, int32_t* max) {
  *min = width - 297;
  *max = width - 128;
}

// Beside the previews the limits are fixed. Under them they are counted back from the height: 700
// gives 503 to 600, leaving 100 to 197 below the divider.
void PreviewPaneLayout::StripLimits(bool beside, int32_t height, int32_t* min, int32_t* max) {
  if (beside) {
    *min = 100;
    *max = 157;
  } else {
    *min = height - 197;
    *max = height - 100;
  }
}

int32_t PreviewPaneLayout::ConstrainStripPosition(bool beside, int32_t height, int32_t proposed, bool command) {
  int32_t lo = 0, hi = 0;
  StripLimits(beside, height, &lo, &hi);
  // The command key overrides the proposed position, and the clamp still applies. Beside, 157 is
  // the upper limit itself; under, at a height of 700, 197 is raised to 503, where the strip is
  // 197 thick.
  if (command) proposed = beside ? 157 : 197;
  return std::clamp(proposed, std::min(lo, hi), std::max(lo, hi));
}

int32_t PreviewPaneLayout::ConstrainControlsPosition(int32_t width, int32_t proposed) {
  int32_t lo = 0, hi = 0;
  ControlsLimits(width, &lo, &hi);
  // The lower limit is 169 below the upper one at any width, which gives std::clamp the ordered
  // bounds it requires.
  return std::clamp(proposed, lo, hi);
}

// Does nothing unless both preferences are given.
void PreviewPaneLayout::ImportExport(CPreferences* from, CPreferences* to) {
  if (!from || !to) return;
  // What a window opening on `from` would show, so that one opening on `to` shows
  // the same; the preview's mode travels among the sizes, where it always has.
  const PreviewPaneStored stored = LoadPaneRows(from);
  for (const SettingRow<PreviewPaneStored>& row : kPreviewPaneRows) {
    // Passes over the two task pane rows, so `to` keeps its own values for them.
    if (!(row.flags & kSettingTransferred)) continue;
    // Writes the resolved value even where `from` has no key: a strip under the previews without a
    // stored height arrives as kStandardStripUnder.
    SettingsRows::SaveRow(row, stored, to);
    if (row.member == SettingRow<PreviewPaneStored>::Member(&PreviewPaneStored::thumbs))
      StorePreviewSetting(to, &PreviewSettings::previewMode, StoredPreviewSetting(from, &PreviewSettings::previewMode));
  }
}
