// The steps every control built in code shares: where it goes, whether it takes
// the dark look, its frame, and the style bits it honours. Main thread only.
#pragma once

#include <gtkmm/widget.h>

#include <cstdint>

#include "Foundation/ControlRules.h"
#include "Source_GTK/Framework/CWnd.h"

inline constexpr uint32_t kControlStyleDisabled = 0x08000000;
inline constexpr uint32_t kControlStyleVisible = 0x10000000;
// CSS class of controls in a dark-look window.
inline constexpr const char* kHUDControlClass = "sk-hud";

struct SKControlPlacement {
  Gtk::Widget* container = nullptr;  // the parent's container view, or null
  bool themed = false;
};

// Finds the parent's container view and decides the look.
SKControlPlacement SKBeginControlCreation(CWnd* parent);
SKControlFrame SKFrameForRect(const RECT& rect);

// Holds a control that had no container to go into, so it is still freed.
class SKOrphanedControl {
 public:
  SKOrphanedControl() = default;
  ~SKOrphanedControl();
  SKOrphanedControl(const SKOrphanedControl&) = delete;
  SKOrphanedControl& operator=(const SKOrphanedControl&) = delete;
  void Hold(Gtk::Widget& widget);

 private:
  GtkWidget* m_widget = nullptr;
};

// Puts the control at the frame in a Gtk::Fixed or Gtk::Layout container (any
// other container just adds it) and shows it; a window's show_all leaves it as
// the program set it. Without a container the orphan holder keeps it.
void SKPlaceControl(const SKControlPlacement& placement, Gtk::Widget& control, const SKControlFrame& frame,
                    SKOrphanedControl& orphan);
// Disables and hides the control as its style asks (hiding through the class's
// own ShowWindow).
void SKFinishControlCreation(CWnd& control, uint32_t style);
