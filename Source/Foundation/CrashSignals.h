// The crash-signal handlers: on a fatal signal the program starts the crash reporter
// (our own small program beside the executable) and ends with exit code 255. The
// handler does only async-signal-safe work: everything it needs is made when the
// handlers are installed.
#pragma once

#include <string>

// Replaces only the handler of the signal, keeping its mask and flags; nothing when
// the current action cannot be read.
void SetSignalHandler(int signalNumber, void (*handler)(int));

// Installs one handler for SIGILL, SIGTRAP, SIGFPE, SIGBUS, SIGSEGV, SIGSYS, SIGXCPU
// and SIGXFSZ that starts `reporter` with the arguments
//   --signal N --pid PID --program EXE --log LOG --reports FOLDER
// and then ends the process. False (nothing installed) when a path is too long for
// the handler's fixed buffers.
bool InstallCrashSignalHandlers(const std::string& reporter, const std::string& logFile,
                                const std::string& reportFolder);

// Makes the handler also write its own crash log first, "<folder>/Skarda_<yyyy-mm-dd-
// HHMMSS>.crash" (local time): the signal, the version line, the process and the
// stack. The folder is made now. False (no log) when a text is too long for the
// handler's buffers or the folder cannot be made.
bool SetCrashLogFolder(const std::string& folder, const std::string& versionLine);

// The reporter's executable name, found beside the program.
inline constexpr char kCrashReporterName[] = "skarda-crash-reporter";
