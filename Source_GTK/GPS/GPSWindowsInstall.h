// Puts the GPS windows behind the grid's commands: Set GPS Coordinates, Set GPS
// Home, Import GPS Coordinates and the context menu's Show map.
#pragma once

void InstallGPSWindows();
