// Subcommand registry of sktool. Each cmd_*.cpp file registers its commands with
// SKTOOL_COMMAND; main() dispatches on the first argument.
#pragma once

#include <string>
#include <vector>

namespace sktool {

using Args = std::vector<std::string>;
using CommandFn = int (*)(const Args& args);

struct Registrar {
  Registrar(const char* name, const char* usage, CommandFn fn);
};

// Prints "sktool: <message>" on stderr and answers the exit code for bad input (2).
int Fail(const std::string& message);

// Finds "--name VALUE" in args; answers false when absent. Missing value: Fail.
bool Option(const Args& args, const std::string& name, std::string& value);
bool Flag(const Args& args, const std::string& name);
// Arguments that are neither options nor their values (options listed in `withValue`).
Args Positional(const Args& args, const std::vector<std::string>& withValue = {});

// A job window's error code in words, then the number: "failed (error code 7)".
std::string JobCodeText(int code);

}  // namespace sktool

#define SKTOOL_COMMAND(ident, name, usage)                                 \
  static int ident(const sktool::Args& args);                             \
  static const sktool::Registrar ident##_registrar(name, usage, &ident); \
  static int ident(const sktool::Args& args)

// --batch N and --flush files|filesystem of the commands that copy many files: 0,
// or the failure's exit code.
int ApplyBatchOptions(const sktool::Args& args);
