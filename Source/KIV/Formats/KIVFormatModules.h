// The format modules' entry into the image library: fills the library's table of
// calls into the modules (KIV/Records/KIVFormatCalls.h). A program, a tool or a test
// process calls it once at its start, before KIVInit; calling it again changes
// nothing.
#pragma once

void KIVRegisterFormatModules();
