#include "Preview/PreviewPaneLayout.h"

#include <algorithm>
#include <cmath>

#include "Settings/CPreferences.h"
#include "Settings/PreferencesPreview.h"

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

double ReadDouble(CPreferences* prefs, const char* key, double def) { return prefs ? prefs->GetDouble(key, def) : def; }
bool ReadBool(CPreferences* prefs, const char* key, bool def) { return prefs ? prefs->GetBool(key, def) : def; }

}  // namespace

void PreviewPaneLayout::Restore(CPreferences* prefs) {
  m_s.stripBeside = ReadBool(prefs, "PreviewThumbsOrientVertical", true);
  const PreviewStoredSize c = PreviewReadStoredSize(ReadDouble(prefs, "PreviewContainerWidth", 288));
  m_s.restoreControls = m_s.controls = c.size;
  m_s.controlsCollapsed = m_s.controlsWereCollapsed = c.collapsed;
  const PreviewStoredSize t =
      PreviewReadStoredSize(ReadDouble(prefs, "PreviewContainerHeight", m_s.stripBeside ? 148 : 188));
  m_s.restoreThumbs = m_s.thumbs = t.size;
  m_s.thumbsCollapsed = m_s.thumbsWereCollapsed = t.collapsed;
  const PreviewStoredSize k = PreviewReadStoredSize(ReadDouble(prefs, "PreviewTasksHeight", 288));
  m_s.restoreTasks = m_s.tasks = k.size;
  m_s.tasksCollapsed = m_s.tasksWereCollapsed = k.collapsed;
  m_s.inMaxPreviewMode = t.collapsed && c.collapsed;
  // The flags only: the panes stay as their sizes said.
  m_s.thumbsWereCollapsed = ReadBool(prefs, "PreviewThumbsWereCollapsed", m_s.thumbsWereCollapsed);
  m_s.controlsWereCollapsed = ReadBool(prefs, "PreviewControlsWereCollapsed", m_s.controlsWereCollapsed);
  m_s.tasksWereCollapsed = ReadBool(prefs, "PreviewTasksWereCollapsed", m_s.tasksWereCollapsed);
  m_s.inMaxPreviewMode = ReadBool(prefs, "PreviewWasInMaxView", m_s.inMaxPreviewMode);
}

void PreviewPaneLayout::Store(CPreferences* prefs) const {
  if (!prefs) return;
  prefs->SetBool("PreviewThumbsOrientVertical", m_s.stripBeside);
  prefs->SetDouble("PreviewContainerWidth", PreviewStoredValue(m_s.restoreControls, m_s.controlsCollapsed));
  prefs->SetDouble("PreviewContainerHeight", PreviewStoredValue(m_s.restoreThumbs, m_s.thumbsCollapsed));
  prefs->SetDouble("PreviewTasksHeight", PreviewStoredValue(m_s.restoreTasks, m_s.tasksCollapsed));
  prefs->SetBool("PreviewThumbsWereCollapsed", m_s.thumbsWereCollapsed);
  prefs->SetBool("PreviewControlsWereCollapsed", m_s.controlsWereCollapsed);
  prefs->SetBool("PreviewTasksWereCollapsed", m_s.tasksWereCollapsed);
  prefs->SetBool("PreviewWasInMaxView", m_s.inMaxPreviewMode);
}

void PreviewPaneLayout::ToggleFullView() {
  if (!m_s.inMaxPreviewMode) {
    if (!m_s.thumbsCollapsed) m_s.restoreThumbs = m_s.thumbs;
    if (!m_s.controlsCollapsed) m_s.restoreControls = m_s.controls;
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

void PreviewPaneLayout::RestoreStandard() {
  m_s.controlsCollapsed = false;
  m_s.restoreControls = m_s.controls = kStandardControls;
  m_s.thumbsCollapsed = false;
  m_s.restoreThumbs = m_s.thumbs = m_s.stripBeside ? kStandardStripBeside : kStandardStripUnder;
  m_s.thumbsWereCollapsed = m_s.controlsWereCollapsed = m_s.inMaxPreviewMode = false;
}

void PreviewPaneLayout::SwapOrientation(int32_t divider) {
  m_s.stripBeside = !m_s.stripBeside;
  m_s.thumbs = m_s.stripBeside ? kStandardStripBeside : kSwapStripUnderFromEdge - std::max(0, divider);
  m_s.restoreThumbs = m_s.thumbs;
  m_s.thumbsCollapsed = false;
  m_s.inMaxPreviewMode = false;
}

void PreviewPaneLayout::DidFinishDrag(int pane, int32_t size, bool collapsed) {
  int32_t* shown = pane == 0 ? &m_s.controls : pane == 1 ? &m_s.thumbs : &m_s.tasks;
  bool* isCollapsed = pane == 0 ? &m_s.controlsCollapsed : pane == 1 ? &m_s.thumbsCollapsed : &m_s.tasksCollapsed;
  int32_t* remembered = pane == 0 ? &m_s.restoreControls : pane == 1 ? &m_s.restoreThumbs : &m_s.restoreTasks;
  *isCollapsed = collapsed;
  if (collapsed) return;
  *shown = size;
  *remembered = size;
}

void PreviewPaneLayout::ToggleCollapsed(int pane) {
  bool* isCollapsed = pane == 0 ? &m_s.controlsCollapsed : pane == 1 ? &m_s.thumbsCollapsed : &m_s.tasksCollapsed;
  *isCollapsed = !*isCollapsed;
}

void PreviewPaneLayout::ControlsLimits(int32_t width, int32_t* min, int32_t* max) {
  *min = width - 297;
  *max = width - 128;
}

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
  if (command) proposed = beside ? 157 : 197;
  return std::clamp(proposed, std::min(lo, hi), std::max(lo, hi));
}

int32_t PreviewPaneLayout::ConstrainControlsPosition(int32_t width, int32_t proposed) {
  int32_t lo = 0, hi = 0;
  ControlsLimits(width, &lo, &hi);
  return std::clamp(proposed, lo, hi);
}

void PreviewPaneLayout::ImportExport(CPreferences* from, CPreferences* to) {
  if (!from || !to) return;
  to->SetBool("PreviewThumbsOrientVertical", from->GetBool("PreviewThumbsOrientVertical", true));
  to->SetDouble("PreviewContainerWidth", from->GetDouble("PreviewContainerWidth", 288));
  to->SetDouble("PreviewContainerHeight", from->GetDouble("PreviewContainerHeight", 188));
  StorePreviewSetting(to, &PreviewSettings::previewMode, StoredPreviewSetting(from, &PreviewSettings::previewMode));
  to->SetBool("PreviewThumbsWereCollapsed", from->GetBool("PreviewThumbsWereCollapsed", false));
  to->SetBool("PreviewControlsWereCollapsed", from->GetBool("PreviewControlsWereCollapsed", false));
  to->SetBool("PreviewWasInMaxView", from->GetBool("PreviewWasInMaxView", false));
}
