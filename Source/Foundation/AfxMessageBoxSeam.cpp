#include "Foundation/AfxMessageBoxSeam.h"

#include "Foundation/ProgramServices.h"
#include "Foundation/SKLog.h"

namespace {

// Headless stand-in until the window framework installs itself: nothing can be
// shown, so nothing is confirmed.
class NullAfxMessageBoxSeam : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int) override {
    SKLog("AfxMessageBox with no window framework (flags %d): %s", flags, text.c_str());
    return (flags & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
  }
  int DoModal(WindowHandle&) override { return IDCANCEL; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
};

NullAfxMessageBoxSeam& NullSeam() {
  static NullAfxMessageBoxSeam seam;
  return seam;
}

}  // namespace

AfxMessageBoxSeam& GetAfxMessageBoxSeam() {
  AfxMessageBoxSeam* seam = GetProgramServices().messageBox;
  return seam ? *seam : NullSeam();
}
