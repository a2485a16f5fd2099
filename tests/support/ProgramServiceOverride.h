// One member of the program services set as a test needs it, the others kept: a
// case hands over what the program's start-up would, or takes a service away.
#pragma once

#include <type_traits>

#include "Foundation/ProgramServices.h"

namespace sktest {

template <typename Member>
void SetProgramService(Member ProgramServices::*member, std::type_identity_t<Member> value) {
  ProgramServices services = GetProgramServices();
  services.*member = value;
  SetProgramServices(services);
}

}  // namespace sktest
