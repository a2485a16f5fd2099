// The window framework's services that the foundation calls: the modal alert,
// a dialog's modal loop and the run-loop mode queries. The GTK framework installs
// its implementation at start-up; until then (and in headless tools and tests) a
// null one answers without showing anything. Main thread only.
#pragma once

#include <string>

class CDialog;

// Flags are those of AfxMessageBox (0 an OK button, 4 Yes and No, 4160 an
// information alert); results 1 OK, 2 Cancel, 6 Yes, 7 No. The framework defines
// the named constants.

class AfxMessageBoxSeam {
 public:
  virtual ~AfxMessageBoxSeam() = default;
  // Shows a modal alert built from the flags and answers the button pressed
  // (1 OK, 2 Cancel, 6 Yes, 7 No).
  virtual int AfxMessageBox(const std::string& text, int flags, int helpId) = 0;
  // Runs the dialog's modal loop and answers the code it ended with.
  virtual int DoModal(CDialog& dialog) = 0;
  // The main loop is running a modal panel / tracking the mouse or a menu.
  virtual bool IsModalRunLoop() = 0;
  virtual bool IsEventTrackingRunLoop() = 0;
};

// Installs the framework's implementation (not owned); null restores the null one,
// which logs the text and answers 1 (OK) for an OK-only box and 2 (Cancel) otherwise,
// answers 2 from DoModal and false from the run-loop queries.
void SetAfxMessageBoxSeam(AfxMessageBoxSeam* seam);
AfxMessageBoxSeam& GetAfxMessageBoxSeam();
