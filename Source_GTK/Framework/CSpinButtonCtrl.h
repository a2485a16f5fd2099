// The stepper built in code and its buddy field: SKStepper is a pair of arrow
// buttons holding an integer value in a range, and CSpinButtonCtrl copies that
// value into its buddy's text, whose own edit delegate then reports the change to
// the dialog. Main thread only.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <cstdint>

#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKControlCreation.h"

// Two arrow buttons in a column: up adds the increment, down takes it away; at an
// end the value stays (or wraps round, when asked). Setting the value in code
// emits nothing; a click emits signal_value_changed.
class SKStepper : public Gtk::Box {
 public:
  SKStepper();
  int32_t IntValue() const { return m_value; }
  // Kept as given, even outside the range.
  void SetIntValue(int32_t value) { m_value = value; }
  void SetRange(int32_t minimum, int32_t maximum);
  int32_t Minimum() const { return m_min; }
  int32_t Maximum() const { return m_max; }
  void SetIncrement(int32_t increment) { m_increment = increment; }
  void SetValueWraps(bool wraps) { m_wraps = wraps; }
  bool ValueWraps() const { return m_wraps; }
  // One click on the arrow: up true, down false.
  void Step(bool up);
  sigc::signal<void>& signal_value_changed() { return m_changed; }
  Gtk::Button& UpButton() { return m_up; }
  Gtk::Button& DownButton() { return m_down; }

 private:
  Gtk::Button m_up;
  Gtk::Button m_down;
  int32_t m_value = 0;
  int32_t m_min = 0;
  int32_t m_max = 100;
  int32_t m_increment = 1;
  bool m_wraps = false;
  sigc::signal<void> m_changed;
};

class CSpinButtonCtrl;

// The stepper's action: the buddy field takes the stepper's value and its edit
// delegate hears of the change.
class SpinButtonTarget : public SKActionTarget {
 public:
  static std::unique_ptr<SpinButtonTarget> createTargetForCtrl(CSpinButtonCtrl* ctrl);
  explicit SpinButtonTarget(CSpinButtonCtrl* ctrl);
  void onButtonAction();

 private:
  CSpinButtonCtrl* m_pRepresentedSpinCtrl;
};

class CSpinButtonCtrl : public CWnd {
 public:
  // Answers 1.
  virtual int Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id);
  // Only the low 16 bits of each bound count. The value is not changed.
  void SetRange(int16_t lower, int16_t upper);
  void SetRange32(int32_t lower, int32_t upper);
  int32_t GetPos();
  // Clears the flag when one is given.
  int32_t GetPos32(uint8_t* error = nullptr);
  // Shows the value in the buddy and tells the buddy's delegate; answers the
  // previous value.
  int32_t SetPos(int32_t value);
  int32_t SetPos32(int32_t value) { return SetPos(value); }
  // The buddy's field shows the stepper's values; a CEdit buddy's typing also moves
  // the stepper. A null buddy means none. Answers 0.
  int SetBuddy(CWnd* buddy);
  // The buddy's field, or null.
  Gtk::Widget* BuddyWidget() const { return m_buddy.AsWidget(); }
  // Copies the value into the buddy's field and tells its delegate.
  void CopyValueToBuddy();

 private:
  SKStepper* Stepper() const;
  SKNativeObject m_buddy;
  SKOrphanedControl m_orphan;
};
