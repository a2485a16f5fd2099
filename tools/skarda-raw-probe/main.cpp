// skarda-raw-probe: parses raw file headers for the program that started it, so that
// a header that makes LibRaw abort or crash ends this process, not that one. It reads
// requests on its standard input (a request, then the path's bytes) and writes each
// answer on its standard output, one at a time, until its input ends.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "KIV/Formats/KIVRawOpen.h"

namespace {

bool ReadAll(void* into, size_t size) {
  char* to = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t got = ::read(0, to, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    size -= size_t(got);
  }
  return true;
}

bool WriteAll(const void* data, size_t size) {
  const char* from = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::write(1, from, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    from += put;
    size -= size_t(put);
  }
  return true;
}

}  // namespace

int main() {
  // A program that went away is told by a failed write.
  ::signal(SIGPIPE, SIG_IGN);
  for (;;) {
    kivraw::ProbeRequest request;
    if (!ReadAll(&request, sizeof request) || request.pathBytes > kivraw::kMaxProbePathBytes) return 0;
    std::string path(request.pathBytes, '\0');
    if (!ReadAll(path.data(), path.size())) return 0;
    kivraw::gBudgetMilliseconds = std::max<int64_t>(request.budgetMilliseconds, 0);
    kivraw::Budget budget;
    kivraw::ProbeAnswer answer;
    try {
      answer.outcome = int32_t(kivraw::Probe(budget, path, request.declaredW, request.declaredH, &answer.width,
                                             &answer.height));
    } catch (...) {
      answer.outcome = int32_t(kivraw::Outcome::kFileFault);
    }
    if (!WriteAll(&answer, sizeof answer)) return 0;
  }
}
