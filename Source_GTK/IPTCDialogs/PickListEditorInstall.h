// Makes the "Edit %s..." and "Edit Keywords..." entries of the IPTC dialogs'
// field pop-ups open the pick-list editor and the keywords dialog.
#pragma once

void InstallIPTCListEditors();
