// Installs the settings transfers of the GPS windows. The openers behind the grid's
// GPS commands are in the windows' headers; the start-up hands them to the grid.
#pragma once

void InstallGPSWindows();
