// One member of the program services handed over while the object lives, and the
// value before it put back after, so a case leaves the program as it found it:
//   sktest::ProgramServiceScope shell(&ProgramServices::shell, &fakeShell);
#pragma once

#include <type_traits>

#include "Foundation/ProgramServices.h"
#include "tests/support/ProgramServiceOverride.h"

namespace sktest {

template <typename Member>
class ProgramServiceScope {
 public:
  ProgramServiceScope(Member ProgramServices::*member, std::type_identity_t<Member> value)
      : m_member(member), m_previous(GetProgramServices().*member) {
    SetProgramService(m_member, value);
  }
  ~ProgramServiceScope() { SetProgramService(m_member, m_previous); }
  ProgramServiceScope(const ProgramServiceScope&) = delete;
  ProgramServiceScope& operator=(const ProgramServiceScope&) = delete;

 private:
  Member ProgramServices::*m_member;
  Member m_previous;
};

}  // namespace sktest
