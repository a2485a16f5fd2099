#include "Source_GTK/Framework/CColorButton.h"

#include <gtkmm/colorbutton.h>

#include <algorithm>
#include <cmath>

#include "Foundation/DrawingFunctions.h"

namespace {

// Truncates; the small bias keeps a stored k/255 (as float or double) from coming
// back as k-1, so a colour shown and read again is the colour it was.
uint32_t Byte(double component) {
  const double v = std::floor(std::clamp(component, 0.0, 1.0) * 255.0 + 1e-4);
  return static_cast<uint32_t>(std::min(v, 255.0));
}

}  // namespace

int CColorButton::Create(const char*, uint32_t style, const RECT& rect, CWnd* parent, uint32_t id) {
  SKControlPlacement placement = SKBeginControlCreation(parent);
  auto* well = Gtk::manage(new Gtk::ColorButton());
  well->set_use_alpha(false);
  if (placement.themed) well->get_style_context()->add_class(kHUDControlClass);
  SKPlaceControl(placement, *well, SKFrameForRect(rect), m_orphan);
  TakeOwnedWidget(well, parent, id);
  SKFinishControlCreation(*this, style);
  return 1;
}

uint32_t CColorButton::GetColor() {
  auto* well = dynamic_cast<Gtk::ColorButton*>(m_pNativeObject.AsWidget());
  if (!well) return 0;
  const Gdk::RGBA color = well->get_rgba();
  return Byte(color.get_red()) << 24 | Byte(color.get_green()) << 16 | Byte(color.get_blue());
}

void CColorButton::SetColor(uint32_t color) {
  auto* well = dynamic_cast<Gtk::ColorButton*>(m_pNativeObject.AsWidget());
  if (!well) return;
  float rgba[4];
  UnpackRGBColor(color, rgba);
  Gdk::RGBA native;
  native.set_rgba(rgba[0], rgba[1], rgba[2], 1.0);
  well->set_rgba(native);
}
