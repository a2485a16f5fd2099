// The window framework's services that the foundation calls: the modal alert,
// a dialog's modal loop and the run-loop mode queries. The program's start-up
// hands the GTK framework's over in the program services; without one (headless
// tools and tests) a null one answers without showing anything. Main thread only.
#pragma once

#include <string>

#include "Foundation/AppHandles.h"
#include "Foundation/MessageBoxCodes.h"

// The flags are a type word of MB_ bits; the answer is an ID code.

class AfxMessageBoxSeam {
 public:
  virtual ~AfxMessageBoxSeam() = default;
  // Shows a modal alert built from the flags and answers the button pressed
  // (IDOK, IDCANCEL, IDYES, IDNO, IDRETRY).
  virtual int AfxMessageBox(const std::string& text, int flags, int helpId) = 0;
  // Runs the dialog's modal loop and answers the code it ended with.
  virtual int DoModal(WindowHandle& dialog) = 0;
  // The main loop is running a modal panel / tracking the mouse or a menu.
  virtual bool IsModalRunLoop() = 0;
  virtual bool IsEventTrackingRunLoop() = 0;
};

// The one the program services hold (ProgramServices::messageBox); without one the
// null one, which logs the text and answers IDOK for an OK-only box and IDCANCEL
// otherwise, answers IDCANCEL from DoModal and false from the run-loop queries.
AfxMessageBoxSeam& GetAfxMessageBoxSeam();
