// The value controls of the Copy and Rename dialogs' portable halves: each holds
// what one widget shows, so the logic runs and is tested without a display; the
// window controller copies them to and from its widgets around every handler.
// Main thread only.
#pragma once

#include <string>

#include "Foundation/AppHandles.h"

struct OutputControl {
  bool enabled = true;
  bool shown = true;
};
struct OutputButton : OutputControl {
  bool checked = false;
  std::string title;  // empty: the layout's title stays
};
// Selection in bytes of the UTF-8 text; `focused` asks for (or reports) the focus.
struct OutputText : OutputControl {
  std::string text;
  size_t selStart = 0;
  size_t selEnd = 0;
  bool focused = false;
};
struct OutputCombo : OutputControl {
  int index = 0;
};

// What the dialogs ask of the desktop. The defaults use the program's own
// services; tests override them. Main thread.
class OutputDialogHost {
 public:
  virtual ~OutputDialogHost() = default;
  virtual void MessageBox(const std::string& text);
  // False when the user cancelled; `path` is the starting folder and the choice.
  virtual bool ChooseFolder(std::string& path, const std::string& prompt, const std::string& key);
  virtual bool IsOptionKeyDown();
  virtual void RunSetSequence() {}
  virtual void RunUserClientVariables() {}
  virtual void RunStationeryPad();
  // The window the progress window of a job is put above (null: none).
  virtual WindowHandle* ParentWindow() { return nullptr; }
  virtual void StopTimer() {}
  virtual void EndDialog(bool /*ok*/) {}
};
