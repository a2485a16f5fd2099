// Connects the photo-output jobs to the windows: the grid's Copy, Rename, Save As
// and Send Photos commands open their dialogs, photos dropped on a navigator or
// favourites folder run the Copy/Move job, and the destinations of a finished copy
// or save open as contact sheets. Main thread, at start-up.
#pragma once

#include <string>
#include <vector>

void InstallPhotoOutput();
// One folder opens as itself, two or more as one sheet "Copy Destinations (n)",
// after a Yes to the question from six on.
void OpenCopyDestinations(const std::vector<std::string>& folders);
// The same for Save As: "Save As Destinations (n)".
void OpenSaveAsDestinations(const std::vector<std::string>& folders);
// The folders with a sheet title of "%lu" form.
void OpenDestinationFolders(const std::vector<std::string>& folders, const char* titleFormat);
