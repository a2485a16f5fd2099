// Hands one member of the program services over for a scope (a test's fake, a
// command's own printing box) and puts back what was there before, so scopes nest.
// Main thread only.
#pragma once

#include <type_traits>

#include "Foundation/ProgramServices.h"

template <typename Member>
class ScopedProgramService {
 public:
  ScopedProgramService(Member ProgramServices::*member, std::type_identity_t<Member> value)
      : m_member(member), m_previous(GetProgramServices().*member) {
    Set(value);
  }
  ~ScopedProgramService() { Set(m_previous); }
  ScopedProgramService(const ScopedProgramService&) = delete;
  ScopedProgramService& operator=(const ScopedProgramService&) = delete;

 private:
  void Set(Member value) {
    ProgramServices services = GetProgramServices();
    services.*m_member = value;
    SetProgramServices(services);
  }

  Member ProgramServices::*m_member;
  Member m_previous;
};
