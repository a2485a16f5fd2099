// Linked into every fuzz target: each refused input would log a line, to the log
// of whoever runs the fuzzer. The parsers' messages are formatted all the same, then
// dropped.
#include "Foundation/SKLog.h"

namespace {

const bool kLogLinesDropped = [] {
  SKGetMainLogger().SetFileName("");
  return true;
}();

}  // namespace
