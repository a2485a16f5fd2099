// Buttons built in code or bound from a .ui file: push buttons (the default one
// answers Return), check boxes with a mixed state, radio buttons, owner-drawn
// buttons and group boxes. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Source_GTK/Framework/CWnd.h"
#include "Source_GTK/Framework/SKControlCreation.h"

// Button kinds, the low four bits of the style word.
inline constexpr uint32_t BS_PUSHBUTTON = 0;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 1;
inline constexpr uint32_t BS_CHECKBOX = 2;
inline constexpr uint32_t BS_AUTOCHECKBOX = 3;
inline constexpr uint32_t BS_RADIOBUTTON = 4;
inline constexpr uint32_t BS_GROUPBOX = 7;
inline constexpr uint32_t BS_OWNERDRAW = 11;

// Check states.
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int BST_INDETERMINATE = 2;

// Reports a click of a button built in code as WA_CLICKED; a programmatic state
// change reports nothing.
namespace Gtk {
class RadioButton;
}

class ButtonTarget : public SKActionTarget {
 public:
  using SKActionTarget::SKActionTarget;
  ~ButtonTarget() override;
  void OnButtonAction();
  void MakeRadioPlaceholder(Gtk::RadioButton& radio);
  void TurnRadioOff(Gtk::RadioButton& radio);
  // The hidden group member of a radio, on while the radio's group has none on.
  Gtk::RadioButton* placeholder = nullptr;
  // Set while the program changes the state, so GTK's own "clicked" is not reported.
  bool muted = false;
};

class CButton : public CWnd {
 public:
  CButton() = default;
  ~CButton() override = default;

  void SetWindowText(const char* text) override;
  void GetWindowText(std::string& text) override;
  void SetWindowActionCallbackHandler(WindowActionCallbackHandler* handler) override;
  void ClearWindowActionCallbackHandler() override;

  // Builds the button or group box; answers 1.
  virtual int Create(const char* caption, uint32_t style, const RECT& rect, CWnd* parent, uint32_t id);
  // Fires the button's action as a click would.
  virtual void PerformClick();

  // 2 for mixed, 1 for on, 0 otherwise.
  int GetCheck();
  // 1 on, 2 mixed, any other value off.
  void SetCheck(int state);

 private:
  void JoinRadioGroup(WindowActionCallbackHandler* handler);
  SKOrphanedControl m_orphan;
};

// The image button of the script dialogs.
class CAlphaImageButton : public CButton {
 public:
  // 1 on success; 0 for a file that is not a readable image, the button unchanged.
  int LoadImageFromFile(const char* path);
  // Takes a packed colour and does nothing: images carry their own alpha.
  void SetTransparentColor(uint32_t) {}
};
