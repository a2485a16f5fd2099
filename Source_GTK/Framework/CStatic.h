// A static control: a window object over a text label (or any view a dialog's
// layout provides in its place). Main thread only.
#pragma once

#include <string>

#include "Source_GTK/Framework/CWnd.h"

class CStatic : public CWnd {
 public:
  CStatic();
  ~CStatic() override;

  // Over a text label SW_HIDE blanks the text and SW_SHOW puts the kept text back;
  // other views hide and show as any window object does. Returns 1.
  int ShowWindow(int command) override;

 private:
  std::string m_keptText;
  bool m_textBlanked = false;
};
