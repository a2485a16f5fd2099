// The colour well built in code: a Gtk::ColorButton whose colour the dialog
// exchanges as a packed colour (red bits 24-31, green 16-23, blue 0-7, bits 8-15
// zero). It reports nothing to the dialog. Main thread only.
#pragma once

#include <cstdint>

#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKControlCreation.h"

class CColorButton : public CWnd {
 public:
  CColorButton() = default;
  // The caption is not shown. Answers 1.
  virtual int Create(const char* caption, uint32_t style, const RECT& rect, CWnd* parent, uint32_t id);
  // Each component times 255, truncated; bits 8-15 are 0. 0 without a well.
  uint32_t GetColor();
  // Bits 8-15 are ignored; alpha is 1.
  void SetColor(uint32_t color);

 private:
  SKOrphanedControl m_orphan;
};
