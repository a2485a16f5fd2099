// A headless document of one folder with the given photos selected, for the
// commands that run a grid command without a window: message boxes print, Alt is
// held so batch runs ask no question.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Browser/HeadlessSheet.h"
#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "Foundation/ScopedProgramService.h"

namespace sktool {

// Boxes print; questions are answered Cancel.
class PrintingBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int) override {
    std::string shown = text;
    for (char& c : shown)
      if (c == '\n') c = ' ';
    std::printf("%s: %s\n", (flags & 0xF) == 0 ? "message" : "question", shown.c_str());
    return (flags & 0xF) == 0 ? 1 : 2;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
};

// Alt is held: the batch runs without its question.
class OptionHeld : public AppNativeSeam {
 public:
  uint16_t ReadModifierWord() override { return AppUtils::kOptionKeyBit; }
};

using Sheet = HeadlessSheet;

// Opens the folder of the photos (all in one folder) as a document and adds their
// cells in the order given; starts the image library (kivStarted) first. False with
// `error` set otherwise. With `unlisted`, a photo the folder does not list (a sidecar)
// goes there, by its index in `paths`, instead of failing the whole open.
bool OpenFolderPhotos(const std::vector<std::string>& paths, std::unique_ptr<CSKDoc>& document,
                      std::vector<unsigned long>& cells, bool& kivStarted, std::string& error,
                      std::vector<size_t>* unlisted = nullptr);

struct FolderSession {
  PrintingBoxes boxes;
  OptionHeld keys;
  Sheet sheet;
  std::unique_ptr<CSKDoc> document;
  bool kivStarted = false;
  // Last, so that they are handed over before the constructor's body and taken back after the destructor's.
  ScopedProgramService<AfxMessageBoxSeam*> boxScope{&ProgramServices::messageBox, &boxes};
  ScopedProgramService<AppNativeSeam*> keyScope{&ProgramServices::native, &keys};

  FolderSession();
  ~FolderSession();
  FolderSession(const FolderSession&) = delete;
  FolderSession& operator=(const FolderSession&) = delete;

  // The photos of one folder, all selected; false with `error` set otherwise.
  bool Open(const std::vector<std::string>& paths, std::string& error, std::vector<size_t>* unlisted = nullptr);
};

}  // namespace sktool
