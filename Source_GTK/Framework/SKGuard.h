// The guard that every entry point of the window framework runs under, and the
// framework's log line. Main thread only (as the whole framework).
#pragma once

#include <exception>
#include <string>
#include <utility>

#include <glibmm/error.h>
#include <glibmm/exception.h>

#include "Foundation/VTExceptionHandler.h"

// Writes one line to the program's log with the source position.
void SKFrameworkLog(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
#define SK_FRAMEWORK_LOG(...) SKFrameworkLog(__FILE__, __LINE__, __VA_ARGS__)

// Logs the two lines of a caught exception: "Unexpected exception in <name>()" and
// "Exception description: <what>".
void SKLogUnexpectedException(const char* file, int line, const char* operation, const std::string& description);

// Runs `body` and catches whatever it throws (GLib, standard and anything else),
// logging it under `operation` (a qualified name without "()"). Answers true when
// the body ran to its end.
template <typename Body>
bool SKGuarded(const char* file, int line, const char* operation, Body&& body) {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (const Glib::Exception& e) {
    SKLogUnexpectedException(file, line, operation, e.what());
    VTExceptionHandler::HandleCurrentException(e.what().c_str());
  } catch (const std::exception& e) {
    SKLogUnexpectedException(file, line, operation, e.what());
    VTExceptionHandler::HandleCurrentException();
  } catch (...) {
    SKLogUnexpectedException(file, line, operation, "unknown exception");
    VTExceptionHandler::HandleCurrentException();
  }
  return false;
}
#define SK_GUARD(operation, ...) SKGuarded(__FILE__, __LINE__, operation, __VA_ARGS__)
