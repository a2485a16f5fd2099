// One member of the program services handed over for a command, and the value before
// it put back after: under "each" the next line runs in the same process.
#pragma once

#include <type_traits>

#include "Foundation/ProgramServices.h"

namespace sktool {

template <typename Member>
class ServiceScope {
 public:
  ServiceScope(Member ProgramServices::*member, std::type_identity_t<Member> value)
      : m_member(member), m_previous(GetProgramServices().*member) {
    Set(value);
  }
  ~ServiceScope() { Set(m_previous); }
  ServiceScope(const ServiceScope&) = delete;
  ServiceScope& operator=(const ServiceScope&) = delete;

 private:
  void Set(Member value) {
    ProgramServices services = GetProgramServices();
    services.*m_member = value;
    SetProgramServices(services);
  }
  Member ProgramServices::*m_member;
  Member m_previous;
};

}  // namespace sktool
