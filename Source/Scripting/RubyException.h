// The exceptions that carry a script error, or a refusal of the bridge, into
// program code. RubyException itself lives in the foundation, beside the queues
// that already throw it. Any thread.
#pragma once

#include <string>

#include "Foundation/ThreadSafeQueue.h"

// A context was made while the bridge was not running.
class RubyBridgeNotInitialized : public RubyException {
 public:
  RubyBridgeNotInitialized() : RubyException("RubyBridge::chk_initialized") {}
};

// Raised by the dynamic-dialog query handlers.
class DynQueryException : public RubyException {
 public:
  using RubyException::RubyException;
};
