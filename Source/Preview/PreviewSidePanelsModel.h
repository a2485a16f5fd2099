// The logic of the preview's side panels: the zoom controls (eleven steps, the
// check box and scrolling in step), the stored panel states, the info panel's
// height buttons, which crop settings a photo starts from, and when the histogram
// must draw again. The GTK panels hold one of each. Main thread.
#pragma once

#include <cstdint>

#include "Preview/CropSettings.h"
#include "Preview/PreviewZoomPan.h"

class CPreferences;
class KIVNormalizedCrop;

inline constexpr int kPreviewZoomSteps = 11;
inline constexpr double kPreviewZoomFactors[kPreviewZoomSteps] = {0.25, 0.5, 0.75, 1, 2, 3, 4, 5, 6, 7, 8};

// The step nearest the factor, the larger on a tie; below and above the range the ends.
int PreviewZoomStepFor(double factor);

// The Zoom panel's check box, slider and scrolling-in-step box.
class PreviewZoomControls {
 public:
  bool On() const { return m_on; }
  int Step() const { return m_step; }
  bool Synch() const { return m_synch; }
  bool SynchEnabled() const { return m_synchEnabled; }
  PreviewZoomState State() const { return {m_on, kPreviewZoomFactors[m_step], m_synch}; }

  void SetOn(bool on) { m_on = on; }
  // The slider moved: zoom goes on.
  void SetStep(int step);
  void SetSynch(bool on) { m_synch = on && m_synchEnabled; }
  void Toggle() { m_on = !m_on; }
  // False when already at the end (nothing changes).
  bool Increase();
  bool Decrease();
  void AdjustTo(double factor);
  // Only while zoom is on.
  bool ToggleSynch();
  // Scrolling in step needs two photos shown, a two-photo mode and zoom on;
  // otherwise the box is cleared. True when it was cleared.
  bool UpdateSynchPossible(uint32_t primary, uint32_t secondary, uint32_t mode);

 private:
  bool m_on = false;
  int m_step = 3;
  bool m_synch = false;
  bool m_synchEnabled = false;
};

// The five panels in their order.
enum class PreviewPanel { kInfo, kCrop, kZoom, kHistogram, kHighlightsAndShadows };
inline constexpr int kPreviewPanelCount = 5;

struct PreviewPanelStates {
  double infoHeight = 289;
  bool expanded[kPreviewPanelCount] = {true, true, true, true, true};
  // 0 none, 1 blown highlights, 2 lost shadows.
  int clipping = 0;

  void Load(CPreferences* prefs);
  // The Info panel's height is written only while it is shown.
  void Store(CPreferences* prefs) const;
  static void ImportExport(CPreferences* from, CPreferences* to);
};

// The info panel's buttons: 12 points at a time, never below 100.
double PreviewInfoHeightIncreased(double height);
double PreviewInfoHeightDecreased(double height);
// Mode 1 and 2 toggle against none.
inline int PreviewToggledClipping(int mode, int toggle) { return mode == toggle ? 0 : toggle; }

// The working crop settings for a newly shown photo: its crop's ratio when it has
// a crop other than the whole image, else the defaults.
CropSettings PreviewCropSettingsForPhoto(const KIVNormalizedCrop* crop, const CropSettings& current,
                                         const CropSettings& defaults);

// When the histogram of the primary photo must be drawn again.
class PreviewHistogramBinding {
 public:
  enum class Action {
    kNothing,             // same photo, picture kept
    kRedraw,              // same photo, no picture yet
    kDiscard,             // another photo: drop the picture and redraw
    kInvalidateHistogram  // same photo, only the quality changed: recount, drop, redraw
  };
  // `document` and `cell` of the photo (null / none unbind); `movie` makes it empty.
  Action Bind(const void* document, uint32_t cell, bool movie, bool companion, bool highQuality, bool havePicture);
  void WindowWillClose() { m_document = nullptr, m_cell = 0xFFFFFFFF; }
  const void* Document() const { return m_document; }
  uint32_t Cell() const { return m_cell; }
  bool Companion() const { return m_companion; }

 private:
  const void* m_document = nullptr;
  uint32_t m_cell = 0xFFFFFFFF;
  bool m_companion = false;
  bool m_highQuality = false;
};
