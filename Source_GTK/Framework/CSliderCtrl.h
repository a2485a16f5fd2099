// The slider built in code: an integer position on a Gtk::Scale with evenly spaced
// tick marks. It reports nothing to the dialog; dialogs read its position. Main
// thread only.
#pragma once

#include <gtkmm/scale.h>

#include <cstdint>

#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKControlCreation.h"

// CSliderCtrl::Create style bit: tick marks above (or left of) the bar.
inline constexpr uint32_t TBS_TOP = 0x4;

// A scale that keeps its number of tick marks and spreads them evenly over its
// range, again whenever the range changes.
class SKSlider : public Gtk::Scale {
 public:
  explicit SKSlider(Gtk::Orientation orientation);
  void SetNumberOfTickMarks(int count);
  int NumberOfTickMarks() const { return m_ticks; }
  // True: above a horizontal bar, left of a vertical one.
  void SetTickMarksAbove(bool above);
  bool TickMarksAbove() const { return m_above; }
  bool IsVertical() const {
    return gtk_orientable_get_orientation(GTK_ORIENTABLE(const_cast<GtkScale*>(gobj()))) == GTK_ORIENTATION_VERTICAL;
  }

 private:
  void PlaceMarks();
  int m_ticks = 0;
  bool m_above = false;
};

class CSliderCtrl : public CWnd {
 public:
  // A horizontal slider, vertical when the frame is taller than wide; answers 1.
  virtual int Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id);
  void SetRange(int32_t minimum, int32_t maximum, bool redraw = false);
  void SetRangeMin(int32_t minimum);
  void SetRangeMax(int32_t maximum);
  // Kept inside the range.
  void SetPos(int32_t position);
  int32_t GetPos();
  // (maximum - minimum) / frequency + 1 tick marks; a frequency below 1 is refused.
  void SetTicFreq(int32_t frequency);
  // Steps are the native ones: these change nothing and answer their argument.
  int32_t SetLineSize(int32_t size) { return size; }
  int32_t SetPageSize(int32_t size) { return size; }

 private:
  SKOrphanedControl m_orphan;
};
