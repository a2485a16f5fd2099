// Which part of the preview window answers an application menu command while the
// window is key, and whether the command is enabled: the one-up view first, then
// the window. The command names are those of the menu bar. Plain values; any thread.
#pragma once

#include <string>

#include "Preview/PreviewCommands.h"

enum class PreviewMenuResponder { kNone, kOneUpView, kWindow };

struct PreviewMenuAnswer {
  PreviewMenuResponder responder = PreviewMenuResponder::kNone;
  PreviewValidation validation;  // disabled when no responder takes the command
  PreviewCommand command = PreviewCommand::kNone;  // the window's command
  int argument = 0;
};

// The view's commands: rotatePhotosCW, rotatePhotosCCW, tagSelectedPhotos,
// untagSelectedPhotos, runSetGPSCoordinates, runSavePhotosAs, editImage.
PreviewMenuAnswer PreviewLookUpMenuAction(const std::string& action, const PreviewCommandState& s);
