/*
 * Keeps one services table; setting it copies only pointers, so the services must outlive their
 * use.
 */
#include "Foundation/ProgramServices.h"

namespace {
ProgramServices gProgramServices;
}  // namespace

const ProgramServices& GetProgramServices() { return gProgramServices; }
void SetProgramServices(const ProgramServices& services) { gProgramServices = services; }
