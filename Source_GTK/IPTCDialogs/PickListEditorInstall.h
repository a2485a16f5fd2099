// The "Edit %s..." and "Edit Keywords..." entries of the IPTC dialogs' field
// pop-ups open the pick-list editor and the keywords dialog: these windows, as the
// pick-list dialogs the start-up hands over (structured keywords left empty).
#pragma once

struct IPTCPickListDialogServices;
const IPTCPickListDialogServices& IPTCListEditorDialogs();

// What the IPTC windows need at start-up: the dialogs, their windows and choosers.
// The program and the developer's harness install the same, and hand over the list
// editors above, so that the harness's IPTC window offers what the program's does.
void InstallIPTCDialogsWithEditors();
