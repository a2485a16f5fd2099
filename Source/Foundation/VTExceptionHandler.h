// Stack traces of unexpected exceptions in the main log. C++ has no hook on every
// throw, so the program's own exceptions (SKException and its subclasses) take the
// stack when they are made; the framework's and the background runs' guards hand
// every exception they catch to VTExceptionHandler::HandleCurrentException, and an
// uncaught exception writes its trace from the terminate handler before the
// process ends.
//
// Threads: any thread; nothing here keeps state besides the installed handler.
#pragma once

#include <exception>
#include <string>
#include <vector>

// The base of the program's own exceptions: a reason and the return addresses of
// the stack where it was made.
class SKException : public std::exception {
 public:
  explicit SKException(std::string reason);
  const char* what() const noexcept override { return m_reason.c_str(); }
  const std::vector<void*>& StackAddresses() const { return m_stack; }

 private:
  std::string m_reason;
  std::vector<void*> m_stack;
};

namespace VTExceptionHandler {

// The two tables: names are demangled type names, compared exactly.
// False for the ignored exceptions (no record, no trace).
bool shouldLogException(const std::string& name, const std::string& reason);
// False for the exceptions that get no trace.
bool shouldAbortForException(const std::string& name, const std::string& reason);

// "An exception of type NAME occurred.\nREASON\n", then one numbered line per
// frame ("%6d\t<symbol>\n") and "\n" when there are frames.
std::string stringFromStackTrace(const std::string& name, const std::string& reason,
                                 const std::vector<void*>& addresses);
// The symbol lines of the addresses, in order, without numbers: the demangled
// function name and offset with the module's base name; frames without a dynamic
// symbol are asked of /usr/bin/addr2line (never through a shell or PATH).
std::vector<std::string> SymbolLines(const std::vector<void*>& addresses);
// The demangled form of a mangled type or function name; the name itself when it
// does not demangle.
std::string Demangle(const char* mangled);

// Inside a catch block: the demangled type, reason and stack of the exception
// being handled (`fallbackReason` for one that is no std::exception); false
// outside a handler.
bool DescribeCurrentException(std::string& name, std::string& reason, std::vector<void*>& stack,
                              const char* fallbackReason = nullptr);
// Inside a catch block: writes the trace of the exception being handled to the main
// log unless the tables say otherwise. Never throws.
void HandleCurrentException(const char* fallbackReason = nullptr);
// Writes the trace of the exception being handled to standard error.
void PrintCurrentStackTrace();

// Installs the terminate handler that logs an uncaught exception's trace before the
// process ends. Called once at start-up; later calls do nothing.
void Install();

}  // namespace VTExceptionHandler
