/*
 * Sorts a menu action name to the one-up view or the window and says whether it is enabled. The
 * view's fixed list is asked first, then the window's table and its numbered commands; a name
 * neither knows keeps the default answer with no responder.
 */
#include "Preview/PreviewMenuResponder.h"

#include <cstdlib>

namespace {

bool IsViewAction(const std::string& a) {
  static const char* const kView[] = {"rotatePhotosCW",      "rotatePhotosCCW",  "tagSelectedPhotos", "untagSelectedPhotos",
                                      "runSetGPSCoordinates", "runSavePhotosAs", "editImage"};
  for (const char* name : kView)
    if (a == name) return true;
  return false;
}

// A digit between prefix and suffix (setColorClass3, set4Stars); -1 when the name is not of that form.
int Digit(const std::string& a, const std::string& prefix, const std::string& suffix, int last) {
  // The length check leaves exactly one character for the digit and keeps the index in range:
  // set4Stars gives 4, while set10Stars is one too long and gives -1.
  if (a.size() != prefix.size() + 1 + suffix.size() || a.compare(0, prefix.size(), prefix) != 0 ||
      a.compare(prefix.size() + 1, suffix.size(), suffix) != 0)
    return -1;
  const int d = a[prefix.size()] - '0';
  return d >= 0 && d <= last ? d : -1;
}

bool WindowCommand(const std::string& a, PreviewCommand* command, int* argument) {
  using C = PreviewCommand;
  static const std::pair<const char*, C> kWindow[] = {
      {"runRenamePhotos", C::kRename}, {"runCopyPhotos", C::kCopy},        {"runDeletePhotos", C::kDelete},
      {"runSendPhotosViaEmail", C::kSendViaEmail}, {"runUpload", C::kUpload}, {"runFTPAs", C::kFTPAs},
      {"runIPTCStationeryPad", C::kStationeryPad}, {"printDocument", C::kPrint}, {"performCloseTab", C::kCloseTab},
  };
  *argument = 0;
  for (const auto& [name, c] : kWindow)
    if (a == name) return *command = c, true;
  if (a == "setColorClassNone") return *command = C::kSetColorClass, true;
  // 0 is refused because the empty class has its own name above, which leaves the argument at 0; a
  // rating of 0 is accepted below.
  if (int d = Digit(a, "setColorClass", "", 8); d >= 1) return *command = C::kSetColorClass, *argument = d, true;
  if (int d = Digit(a, "set", "Stars", 5); d >= 0) return *command = C::kSetRating, *argument = d, true;
  return false;
}

}  // namespace

PreviewMenuAnswer PreviewLookUpMenuAction(const std::string& action, const PreviewCommandState& s) {
  PreviewMenuAnswer answer;
  if (IsViewAction(action)) {
    answer.responder = PreviewMenuResponder::kOneUpView;
    // The view's commands share this one condition and leave `command` at kNone.
    answer.validation.enabled = s.bound && s.haveCell && !s.busy;
    return answer;
  }
  if (WindowCommand(action, &answer.command, &answer.argument)) {
    answer.responder = PreviewMenuResponder::kWindow;
    answer.validation = PreviewMenuValidation(answer.command, s);
  }
  return answer;
}
