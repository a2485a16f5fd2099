// Connects the photo-output jobs to the windows: photos dropped on a navigator or
// favourites folder run the Copy/Move job, and the destinations of a finished copy
// or save open as contact sheets. Main thread, at start-up. (The grid's Copy,
// Rename, Save As and Send Photos openers are in the dialogs' headers; the start-up
// hands them to the grid's command services.)
#pragma once

#include <string>
#include <vector>

void InstallPhotoOutput();
// The drop's copy of the grid's selection, which the start-up hands over as the
// program's navigator copy service.
class NavigatorCopySelectionSeam;
NavigatorCopySelectionSeam& PhotoDropCopySeam();
// The disc burner's part of the grid's context menu services: whether Burn to Disc
// is offered.
struct ContactSheetContextMenuServices;
void AddDiscBurnerMenus(ContactSheetContextMenuServices& menus);
// One folder opens as itself, two or more as one sheet "Copy Destinations (n)",
// after a Yes to the question from six on.
void OpenCopyDestinations(const std::vector<std::string>& folders);
// The same for Save As: "Save As Destinations (n)".
void OpenSaveAsDestinations(const std::vector<std::string>& folders);
// The folders with a sheet title of "%lu" form.
void OpenDestinationFolders(const std::vector<std::string>& folders, const char* titleFormat);
