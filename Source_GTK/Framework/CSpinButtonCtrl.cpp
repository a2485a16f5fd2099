/*
 * Pairs up and down arrows with a buddy text field that shows their number. An arrow click runs
 * SKStepper::Step, whose signal reaches SpinButtonTarget, and that has CSpinButtonCtrl write the
 * value into the buddy. SetPos follows the same road from code. The number itself lives in the
 * stepper; the buddy receives it as text.
 */
#include "Source_GTK/Framework/CSpinButtonCtrl.h"

#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/textview.h>

#include <algorithm>
#include <string>

#include "Source_GTK/Framework/CEdit.h"

// ---- SKStepper

SKStepper::SKStepper() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
  get_style_context()->add_class("sk-stepper");
  for (Gtk::Button* button : {&m_up, &m_down}) {
    auto* arrow = Gtk::manage(new Gtk::Image());
    arrow->set_from_icon_name(button == &m_up ? "pan-up-symbolic" : "pan-down-symbolic", Gtk::ICON_SIZE_MENU);
    arrow->show();
    button->add(*arrow);
    button->set_relief(Gtk::RELIEF_NONE);
    // Clicking the arrows leaves the keyboard focus in the buddy field.
    button->set_can_focus(false);
    button->set_focus_on_click(false);
    pack_start(*button, true, true);
    button->show();
  }
  m_up.signal_clicked().connect([this] { Step(true); });
  m_down.signal_clicked().connect([this] { Step(false); });
}

// The bounds are stored as given, even reversed, and the current value is not moved; Step sorts
// them and brings the value inside.
void SKStepper::SetRange(int32_t minimum, int32_t maximum) {
  m_min = minimum;
  m_max = maximum;
}

void SKStepper::Step(bool up) {
  const int64_t low = std::min(m_min, m_max), high = std::max(m_min, m_max);
  // Worked out in 64 bits, so a step from the largest 32-bit value cannot overflow before it is
  // compared with the bounds.
  int64_t next = static_cast<int64_t>(m_value) + (up ? m_increment : -static_cast<int64_t>(m_increment));
  // With bounds 0 to 10, increment 4 and value 9, a step up reaches 13: wrapping gives 0,
  // otherwise 10. The overshoot is dropped, not carried over.
  if (next > high)
    next = m_wraps ? low : high;
  else if (next < low)
    next = m_wraps ? high : low;
  m_value = static_cast<int32_t>(next);
  // Sent even when the value stayed at its bound, so the buddy's text is written again as well.
  m_changed.emit();
}

// ---- SpinButtonTarget

std::unique_ptr<SpinButtonTarget> SpinButtonTarget::createTargetForCtrl(CSpinButtonCtrl* ctrl) {
  return std::make_unique<SpinButtonTarget>(ctrl);
}

SpinButtonTarget::SpinButtonTarget(CSpinButtonCtrl* ctrl) : SKActionTarget(ctrl), m_pRepresentedSpinCtrl(ctrl) {}

void SpinButtonTarget::onButtonAction() {
  if (m_pRepresentedSpinCtrl) m_pRepresentedSpinCtrl->CopyValueToBuddy();
}

// ---- CSpinButtonCtrl

int CSpinButtonCtrl::Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id) {
  SKControlPlacement placement = SKBeginControlCreation(parent);
  auto* stepper = Gtk::manage(new SKStepper());
  stepper->SetValueWraps(false);
  if (placement.themed) stepper->get_style_context()->add_class(kHUDControlClass);
  SKPlaceControl(placement, *stepper, SKFrameForRect(rect), m_orphan);
  TakeOwnedWidget(stepper, parent, id);
  auto target = SpinButtonTarget::createTargetForCtrl(this);
  // Moving the unique_ptr into m_pTarget hands over ownership but leaves the object where it is,
  // so the pointer in the lambda stays good.
  SpinButtonTarget* raw = target.get();
  raw->Track(stepper->signal_value_changed().connect([raw] { raw->onButtonAction(); }));
  m_pTarget = std::move(target);
  SKFinishControlCreation(*this, style);
  return 1;
}

SKStepper* CSpinButtonCtrl::Stepper() const { return dynamic_cast<SKStepper*>(m_pNativeObject.AsWidget()); }

void CSpinButtonCtrl::SetRange(int16_t lower, int16_t upper) { SetRange32(lower, upper); }

void CSpinButtonCtrl::SetRange32(int32_t lower, int32_t upper) {
  if (SKStepper* stepper = Stepper()) stepper->SetRange(lower, upper);
}

int32_t CSpinButtonCtrl::GetPos() {
  SKStepper* stepper = Stepper();
  return stepper ? stepper->IntValue() : 0;
}

int32_t CSpinButtonCtrl::GetPos32(uint8_t* error) {
  // Reports no error, even when there is no stepper and the position is 0.
  if (error) *error = 0;
  return GetPos();
}

int32_t CSpinButtonCtrl::SetPos(int32_t value) {
  SKStepper* stepper = Stepper();
  if (!stepper) return 0;
  const int32_t previous = stepper->IntValue();
  stepper->SetIntValue(value);
  if (auto* target = dynamic_cast<SpinButtonTarget*>(m_pTarget.get())) target->onButtonAction();
  // A stepper built in code has told its buddy already; the buddy hears it twice.
  if (BuddyWidget()) CopyValueToBuddy();
  return previous;
}

void CSpinButtonCtrl::CopyValueToBuddy() {
  Gtk::Widget* buddy = BuddyWidget();
  SKStepper* stepper = Stepper();
  if (!buddy || !stepper) return;
  const std::string text = std::to_string(stepper->IntValue());
  // Null for a buddy without an edit delegate; its text is still set, but nobody is told.
  EditDelegate* delegate = EditDelegate::ForWidget(buddy);
  // The program's own text: the delegate is told below, once.
  if (delegate) delegate->BeginProgramChange();
  if (auto* entry = dynamic_cast<Gtk::Entry*>(buddy))
    entry->set_text(text);
  else if (auto* view = dynamic_cast<Gtk::TextView*>(buddy))
    view->get_buffer()->set_text(text);
  if (delegate) {
    // The program change is closed before the delegate hears of the new text, so that call falls
    // outside the bracket.
    delegate->EndProgramChange();
    delegate->controlTextDidChange();
  }
}

int CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  // A null buddy clears the link. The field's text is not touched here; it follows at the next
  // step or SetPos.
  m_buddy = buddy ? buddy->GetNativeObject() : SKNativeObject();
  // Only a CEdit whose widget has a delegate is linked back to the stepper. That needs the stepper
  // to exist already, so Create or attaching comes before SetBuddy.
  if (dynamic_cast<CEdit*>(buddy))
    if (EditDelegate* delegate = EditDelegate::ForWidget(m_buddy.AsWidget()))
      if (SKStepper* stepper = Stepper()) delegate->setSpinBuddy(stepper);
  return 0;
}
