// Connects the photo-output jobs to the windows: the grid's Copy and Rename
// commands open their dialogs, photos dropped on a navigator or favourites folder
// run the Copy/Move job, and the destinations of a finished copy open as contact
// sheets. Main thread, at start-up.
#pragma once

#include <string>
#include <vector>

void InstallPhotoOutput();
// One folder opens as itself, two or more as one sheet "Copy Destinations (n)",
// after a Yes to the question from six on.
void OpenCopyDestinations(const std::vector<std::string>& folders);
