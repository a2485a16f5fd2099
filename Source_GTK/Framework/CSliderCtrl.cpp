/*
 * Builds an integer slider on a Gtk::Scale and keeps its position inside its bounds. Range and
 * position live in the widget's Gtk::Adjustment, which the setters and GetPos reach through the
 * attached native object, so without a range widget the setters do nothing and GetPos answers 0.
 * Tick marks are stored as a count, and a change of the adjustment's bounds spreads that count
 * again.
 */
#include "Source_GTK/Framework/CSliderCtrl.h"

#include <gtkmm/adjustment.h>

#include <algorithm>
#include <climits>

namespace {

// Count marks spread evenly from the lower to the upper end; a single mark sits in
// the middle.
void PlaceEvenMarks(Gtk::Scale& scale, int count, bool above) {
  // GTK adds marks to those already there, so a new spread starts from none; a count of 0 just
  // clears.
  scale.clear_marks();
  if (count <= 0) return;
  Glib::RefPtr<Gtk::Adjustment> range = scale.get_adjustment();
  const double lower = range->get_lower(), upper = range->get_upper();
  const bool horizontal = gtk_orientable_get_orientation(GTK_ORIENTABLE(scale.gobj())) == GTK_ORIENTATION_HORIZONTAL;
  const Gtk::PositionType side =
      horizontal ? (above ? Gtk::POS_TOP : Gtk::POS_BOTTOM) : (above ? Gtk::POS_LEFT : Gtk::POS_RIGHT);
  if (count == 1) {
    scale.add_mark((lower + upper) / 2, side, "");
    return;
  }
  // Five marks over 0 to 100 land at 0, 25, 50, 75 and 100. The divisor count - 1 is why a single
  // mark is handled before.
  for (int i = 0; i < count; ++i) scale.add_mark(lower + (upper - lower) * i / (count - 1), side, "");
}

}  // namespace

SKSlider::SKSlider(Gtk::Orientation orientation) : Gtk::Scale(orientation) {
  set_draw_value(false);
  set_digits(0);
  set_round_digits(0);
  // The adjustment's "changed" signal tells of new bounds or steps, not of a moved value, so
  // dragging does not rebuild the marks.
  get_adjustment()->signal_changed().connect(sigc::mem_fun(*this, &SKSlider::PlaceMarks));
}

void SKSlider::SetNumberOfTickMarks(int count) {
  m_ticks = std::max(0, count);
  PlaceMarks();
}

void SKSlider::SetTickMarksAbove(bool above) {
  m_above = above;
  PlaceMarks();
}

void SKSlider::PlaceMarks() { PlaceEvenMarks(*this, m_ticks, m_above); }

int CSliderCtrl::Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id) {
  SKControlPlacement placement = SKBeginControlCreation(parent);
  SKControlFrame frame = SKFrameForRect(rect);
  // A square frame gives a horizontal slider.
  auto* slider = Gtk::manage(
      new SKSlider(frame.height > frame.width ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL));
  // A vertical bar runs from its minimum at the bottom.
  if (slider->IsVertical()) slider->set_inverted(true);
  // Value 0, bounds 0 to 100, step 1, page 10. The page size stays 0 because GTK limits the value
  // to the upper bound minus the page size.
  slider->get_adjustment()->configure(0, 0, 100, 1, 10, 0);
  slider->SetTickMarksAbove((style & TBS_TOP) != 0);
  if (placement.themed) slider->get_style_context()->add_class(kHUDControlClass);
  SKPlaceControl(placement, *slider, frame, m_orphan);
  TakeOwnedWidget(slider, parent, id);
  SKFinishControlCreation(*this, style);
  return 1;
}

namespace {

Gtk::Range* RangeOf(const SKNativeObject& object) { return dynamic_cast<Gtk::Range*>(object.AsWidget()); }

// The value back inside the bounds after either moved.
void KeepValueInside(Gtk::Range& range) {
  Glib::RefPtr<Gtk::Adjustment> adjustment = range.get_adjustment();
  const double lower = adjustment->get_lower(), upper = adjustment->get_upper();
  // std::clamp is undefined for crossed bounds, so the value is left alone then.
  if (lower <= upper) adjustment->set_value(std::clamp(adjustment->get_value(), lower, upper));
}

}  // namespace

void CSliderCtrl::SetRange(int32_t minimum, int32_t maximum, bool) {
  Gtk::Range* range = RangeOf(m_pNativeObject);
  if (!range) return;
  // Both bounds move before the value is corrected. Going from 0..100 to 200..300 crosses them for
  // a moment; a value of 50 then ends at 200.
  range->get_adjustment()->set_lower(minimum);
  range->get_adjustment()->set_upper(maximum);
  KeepValueInside(*range);
}

void CSliderCtrl::SetRangeMin(int32_t minimum) {
  if (Gtk::Range* range = RangeOf(m_pNativeObject)) {
    range->get_adjustment()->set_lower(minimum);
    KeepValueInside(*range);
  }
}

void CSliderCtrl::SetRangeMax(int32_t maximum) {
  if (Gtk::Range* range = RangeOf(m_pNativeObject)) {
    range->get_adjustment()->set_upper(maximum);
    KeepValueInside(*range);
  }
}

void CSliderCtrl::SetPos(int32_t position) {
  if (Gtk::Range* range = RangeOf(m_pNativeObject)) {
    range->get_adjustment()->set_value(position);
    KeepValueInside(*range);
  }
}

int32_t CSliderCtrl::GetPos() {
  Gtk::Range* range = RangeOf(m_pNativeObject);
  return range ? static_cast<int32_t>(range->get_value()) : 0;
}

void CSliderCtrl::SetTicFreq(int32_t frequency) {
  // A frequency of 0 would divide by zero and a negative one counts no marks.
  if (frequency < 1) return;
  auto* scale = dynamic_cast<Gtk::Scale*>(m_pNativeObject.AsWidget());
  if (!scale) return;
  Glib::RefPtr<Gtk::Adjustment> adjustment = scale->get_adjustment();
  // The span is taken in 64 bits because the full 32-bit range does not fit in 32. Bounds 0 to 100
  // with frequency 10 give 100 / 10 + 1 = 11 marks.
  const int64_t span = static_cast<int64_t>(adjustment->get_upper()) - static_cast<int64_t>(adjustment->get_lower());
  const int64_t count = span / frequency + 1;
  const int marks = static_cast<int>(std::clamp<int64_t>(count, 0, INT32_MAX));
  // An SKSlider remembers the count for later range changes; another scale gets its marks just
  // this once.
  if (auto* slider = dynamic_cast<SKSlider*>(scale))
    slider->SetNumberOfTickMarks(marks);
  else
    PlaceEvenMarks(*scale, marks, false);
}
