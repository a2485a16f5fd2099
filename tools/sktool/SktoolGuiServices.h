// The program services only sktool-gui holds (those of GTK windows); plain sktool
// builds its services without them.
#pragma once

struct ProgramServices;

namespace sktool {

// Adds the windows' services to what main() builds.
void AddGuiProgramServices(ProgramServices& program);

}  // namespace sktool
