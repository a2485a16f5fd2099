// Reads arbitrary bytes as a proxy settings file and as SK.log: the proxy either
// fails with one of its rule texts or names a host and a port of 1-65535, and the
// log excerpt is a tail of the text that follows a whole banner line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "AppDialogs/CrashReporterCore.h"
#include "AppDialogs/UpdateCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  UpdateCheck::Proxy proxy;
  const std::string error = UpdateCheck::ParseProxyFile(bytes, proxy);
  if (error.empty() && (proxy.host.empty() || proxy.port < 1 || proxy.port > 65535)) std::abort();
  if (!error.empty() && error.rfind("Missing proxy", 0) != 0 && error.rfind("Invalid proxy", 0) != 0) std::abort();
  if (const auto excerpt = CrashReporter::LogExcerpt(bytes)) {
    if (excerpt->size() + 81 > bytes.size()) std::abort();
    if (bytes.compare(bytes.size() - excerpt->size(), excerpt->size(), *excerpt) != 0) std::abort();
    if (bytes.compare(bytes.size() - excerpt->size() - 81, 81, std::string(80, '*') + "\n") != 0) std::abort();
  }
  return 0;
}
