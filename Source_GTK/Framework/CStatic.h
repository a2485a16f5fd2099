// A static control: a window object over a text label (or any view a dialog's
// layout provides in its place), and the determinate progress bar. Main thread
// only.
#pragma once

#include <cstdint>
#include <string>

#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKControlCreation.h"

// CStatic::Create style bits.
inline constexpr uint32_t SS_CENTER = 0x1;
inline constexpr uint32_t SS_RIGHT = 0x2;
inline constexpr uint32_t SS_SUNKEN = 0x1000;
inline constexpr uint32_t SS_PATHELLIPSIS = 0x8000;  // long text loses its head

class CStatic : public CWnd {
 public:
  CStatic();
  ~CStatic() override;

  // A label hides by blanking its text and keeps its place and its text; SW_SHOW
  // puts the kept text back. A label from a .ui file is also hidden natively.
  // Other views hide and show as any window object does. Returns 1.
  int ShowWindow(int command) override;
  // Keeps the text and shows it unless the label is hidden.
  void SetWindowText(const char* text) override;
  // The kept text.
  void GetWindowText(std::string& text) override;
  // Builds a label; answers 1.
  virtual int Create(const char* text, uint32_t style, const RECT& rect, CWnd* parent, uint32_t id);

  SKNativeObject GetView() override;

 protected:
  const std::string& KeptText() const { return m_keptText; }

 private:
  bool IsLabel() const;
  // A label starts from the text it already shows (a .ui file's text).
  void Capture();
  std::string m_keptText;
  bool m_captured = false;
  bool m_hidden = false;
  SKNativeObject m_outerView;  // the frame of a sunken label
  SKOrphanedControl m_orphan;
};

class CProgressCtrl : public CWnd {
 public:
  // Builds a determinate bar; answers 1.
  virtual int Create(uint32_t style, const RECT& rect, CWnd* parent, uint32_t id);
  // Only the low 16 bits of each bound count.
  void SetRange(int16_t lower, int16_t upper);
  void SetRange32(int32_t lower, int32_t upper);
  // Kept as given; only the bar's display is clamped to the range.
  void SetPos(int32_t position);
  void GetRange(int32_t& lower, int32_t& upper) const {
    lower = m_lower;
    upper = m_upper;
  }
  int32_t GetPos() const { return m_value; }

 private:
  void Redraw();
  int32_t m_lower = 0;
  int32_t m_upper = 100;
  int32_t m_value = 0;
  SKOrphanedControl m_orphan;
};
