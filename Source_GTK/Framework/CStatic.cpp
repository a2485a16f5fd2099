#include "Source_GTK/Framework/CStatic.h"

#include <gtk/gtk.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include <algorithm>

#include "Source_GTK/Framework/SKGuard.h"
#include "Source_GTK/Framework/SKTheme.h"

CStatic::CStatic() = default;

CStatic::~CStatic() {
  // The frame of a sunken label goes with the label.
  if (m_bOwnsNativeObject)
    if (Gtk::Widget* outer = m_outerView.AsWidget())
      if (outer->get_parent()) gtk_widget_destroy(outer->gobj());
}

bool CStatic::IsLabel() const { return m_pNativeObject.Answers(kCapStringValue); }

void CStatic::Capture() {
  if (m_captured) return;
  CWnd::GetWindowText(m_keptText);
  m_captured = true;
}

int CStatic::ShowWindow(int command) {
  if (!IsLabel()) return CWnd::ShowWindow(command);
  Capture();
  if (command == SW_HIDE) {
    m_hidden = true;
    CWnd::SetWindowText("");
  } else if (command == SW_SHOW) {
    m_hidden = false;
    CWnd::SetWindowText(m_keptText.c_str());
  }
  if (!m_bOwnsNativeObject) CWnd::ShowWindow(command);
  return 1;
}

void CStatic::SetWindowText(const char* text) {
  Capture();
  m_keptText = text ? text : "";
  if (!m_hidden) CWnd::SetWindowText(m_keptText.c_str());
}

void CStatic::GetWindowText(std::string& text) {
  if (!IsLabel()) {
    CWnd::GetWindowText(text);
    return;
  }
  Capture();
  text = m_keptText;
}

SKNativeObject CStatic::GetView() { return m_outerView.IsNull() ? m_pNativeObject : m_outerView; }

int CStatic::Create(const char* text, uint32_t style, const RECT& rect, CWnd* parent, uint32_t id) {
  SKControlPlacement placement = SKBeginControlCreation(parent);
  auto* label = Gtk::manage(new Gtk::Label());
  label->set_line_wrap(false);
  float xalign = 0.0f;
  Gtk::Justification justify = Gtk::JUSTIFY_LEFT;
  if (style & SS_RIGHT) {
    xalign = 1.0f;
    justify = Gtk::JUSTIFY_RIGHT;
  } else if (style & SS_CENTER) {
    xalign = 0.5f;
    justify = Gtk::JUSTIFY_CENTER;
  }
  label->set_xalign(xalign);
  label->set_justify(justify);
  if (style & SS_PATHELLIPSIS) label->set_ellipsize(Pango::ELLIPSIZE_START);
  if (placement.themed) label->get_style_context()->add_class("sk-label");

  Gtk::Widget* outer = label;
  if (style & SS_SUNKEN) {
    label->set_selectable(true);
    auto* frame = Gtk::manage(new Gtk::Frame());
    frame->set_shadow_type(Gtk::SHADOW_IN);
    frame->add(*label);
    label->show();
    if (placement.themed) {
      frame->signal_draw().connect(
          [frame](const Cairo::RefPtr<Cairo::Context>& cr) {
            if (ThemeSetSourceColor(cr->cobj(), "WindowBackground")) {
              cr->rectangle(0, 0, frame->get_allocated_width(), frame->get_allocated_height());
              cr->fill();
            }
            return false;
          },
          false);
    } else {
      frame->get_style_context()->add_class("view");
    }
    outer = frame;
    m_outerView = SKNativeObject(frame);
  }
  SKPlaceControl(placement, *outer, SKFrameForRect(rect), m_orphan);
  TakeOwnedWidget(label, parent, id);
  m_captured = true;
  m_keptText.clear();
  SetWindowText(text);
  SKFinishControlCreation(*this, style);
  return 1;
}

int CProgressCtrl::Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id) {
  SKControlPlacement placement = SKBeginControlCreation(parent);
  auto* bar = Gtk::manage(new Gtk::ProgressBar());
  if (placement.themed) bar->get_style_context()->add_class(kHUDControlClass);
  SKPlaceControl(placement, *bar, SKFrameForRect(rect), m_orphan);
  TakeOwnedWidget(bar, parent, 0);
  m_nID = id;
  Redraw();
  SKFinishControlCreation(*this, style);
  return 1;
}

void CProgressCtrl::SetRange(int16_t lower, int16_t upper) { SetRange32(lower, upper); }

void CProgressCtrl::SetRange32(int32_t lower, int32_t upper) {
  m_lower = lower;
  m_upper = upper;
  m_value = lower;
  Redraw();
}

void CProgressCtrl::SetPos(int32_t position) {
  m_value = position;
  Redraw();
}

void CProgressCtrl::Redraw() {
  auto* bar = dynamic_cast<Gtk::ProgressBar*>(m_pNativeObject.AsWidget());
  if (!bar) return;
  double span = double(m_upper) - double(m_lower);
  double fraction = span > 0 ? (double(m_value) - double(m_lower)) / span : 0.0;
  bar->set_fraction(std::clamp(fraction, 0.0, 1.0));
  bar->queue_draw();
}
