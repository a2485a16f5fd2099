// Makes the "Edit %s..." and "Edit Keywords..." entries of the IPTC dialogs'
// field pop-ups open the pick-list editor and the keywords dialog.
#pragma once

void InstallIPTCListEditors();

// What the IPTC windows need at start-up: the dialogs, their windows and choosers,
// and the list editors above. The program and the developer's harness install the
// same, so that the harness's IPTC window offers what the program's does.
void InstallIPTCDialogsWithEditors();
