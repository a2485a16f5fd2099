// Many sktool commands in one process, for the harnesses that run a command per file:
// most of an sktool command's time under the sanitizer is the process start.
#pragma once

#include <source_location>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace sktest {
// Many sktool commands (arguments without the program name) in one sktool process,
// in order, each answered as a run of its own would be: exit code, output, errors.
// An argument may not hold a tab or a line break (an exception says so); a process
// that ends before answering them all answers the rest with exit -1 and what it said,
// and one that ends with a failure of its own (the leak check) fails the test.
std::vector<RunResult> RunSktoolEach(const std::vector<std::vector<std::string>>& commands,
                                     std::source_location where = std::source_location::current());
}  // namespace sktest
