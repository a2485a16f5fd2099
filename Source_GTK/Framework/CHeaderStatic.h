// The section header of the IPTC dialog: a blue gradient capsule with the
// control's text centred on it in bold. Main thread only.
#pragma once

#include <gtkmm/drawingarea.h>

#include <string>

#include "Foundation/DrawingFunctions.h"
#include "Source_GTK/Framework/CStatic.h"
#include "Source_GTK/Framework/SKTheme.h"

class CHeaderStatic;

class HeaderStatic : public Gtk::DrawingArea {
 public:
  HeaderStatic();
  // The control whose text the view draws (not owned); null draws the capsule alone.
  void setStaticWnd(CHeaderStatic* control) { m_pHeaderStaticWnd = control; }
  CHeaderStatic* staticWnd() const { return m_pHeaderStaticWnd; }
  // The inner size at the outer x, vertically centred; the outer y is not added.
  static SKDrawRect centerRect(const SKDrawRect& inner, const SKDrawRect& outer);
  // Draws the header into `cr` at the size given.
  void DrawHeader(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  SKColor m_white;  // "TabBoxTextForeground"
  SKColor m_black;  // "TabBoxTextBackground", the shadow
  CHeaderStatic* m_pHeaderStaticWnd = nullptr;
};

class CHeaderStatic : public CStatic {
 public:
  ~CHeaderStatic() override;
  // The header redraws with the new text.
  void SetWindowText(const char* text) override;
  void GetWindowText(std::string& text) override;
};
