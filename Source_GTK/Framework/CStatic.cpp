#include "Source_GTK/Framework/CStatic.h"

CStatic::CStatic() = default;

CStatic::~CStatic() = default;

int CStatic::ShowWindow(int command) {
  // A label keeps its place in the layout: hiding it only takes its words away.
  if (!m_pNativeObject.Answers(kCapStringValue)) return CWnd::ShowWindow(command);
  if (command == SW_HIDE) {
    if (!m_textBlanked) {
      GetWindowText(m_keptText);
      SetWindowText("");
      m_textBlanked = true;
    }
  } else if (command == SW_SHOW) {
    if (m_textBlanked) {
      SetWindowText(m_keptText.c_str());
      m_textBlanked = false;
    }
  }
  return 1;
}
