// skarda-crash-reporter --signal N --pid PID --program EXE --log LOG --reports FOLDER
// Writes "<FOLDER>/Skarda-<UTC time>-<PID>.crash" (signal, program, time and the end
// of the program's log) through a work file, prints its path and exits 0; exit 2 on
// bad arguments, 1 when the report cannot be written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

// Upper bound on the log bytes copied into a report: 16384.
constexpr size_t kLogTail = 16 * 1024;

// Makes each leading folder in turn, so "/a/b" calls mkdir for "/a/" and then "/a/b/"; doubled
// slashes are skipped. New folders are open to their owner alone, while existing ones keep their
// mode.
bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string built;
  std::stringstream parts(path);
  std::string part;
  if (path[0] == '/') built = "/";
  while (std::getline(parts, part, '/')) {
    if (part.empty()) continue;
    built += part + "/";
    if (mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also what mkdir reports for a plain file of that name, so the finished path is
  // checked to be a folder.
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A log that cannot be opened gives a placeholder line instead of a failure, so the rest of the
// report is still written.
std::string LogTail(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(no log at " + path + ")\n";
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  const std::streamoff start = size > std::streamoff(kLogTail) ? size - std::streamoff(kLogTail) : 0;
  in.seekg(start);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The cut can fall inside a line, so everything up to the first line feed is dropped. A
  // 20000-byte log is read from offset 3616 and starts at the next full line; a tail without a
  // line feed gives no text.
  if (start > 0) {
    const size_t line = text.find('\n');
    text = line == std::string::npos ? std::string() : text.substr(line + 1);
  }
  return text;
}

// The text goes to a work file in the same folder and is renamed once it is synced, so a reader
// never finds a half-written file under the final name. O_EXCL makes the call fail when the work
// file already exists.
bool WriteWhole(const std::string& path, const std::string& text) {
  const std::string work = path + ".work";
  const int fd = open(work.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool ok = done == text.size() && fsync(fd) == 0;
  // The order matters: close runs even after a failed write, so the descriptor is released, and
  // rename is reached only when the write, the sync and the close all succeeded.
  if (close(fd) != 0 || !ok || rename(work.c_str(), path.c_str()) != 0) {
    unlink(work.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  // Options are read as name and value pairs. A last word without a partner is ignored, a repeated
  // name keeps its later value, and the first name without "--" ends the scan.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0) break;
    options[argv[i] + 2] = argv[i + 1];
  }
  const std::string signalText = options["signal"], pid = options["pid"], reports = options["reports"];
  char* end = nullptr;
  const long signalNumber = std::strtol(signalText.c_str(), &end, 10);
  // A character left at end means the signal was not a plain number, as in "11x". The process
  // number becomes part of the file name, so anything but digits is refused.
  if (signalText.empty() || *end || pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos ||
      reports.empty() || reports[0] != '/') {
    std::fprintf(stderr, "usage: skarda-crash-reporter --signal N --pid PID --program EXE --log LOG --reports FOLDER\n");
    return 2;
  }
  if (!MakeFolders(reports)) {
    std::fprintf(stderr, "skarda-crash-reporter: cannot make %s: %s\n", reports.c_str(), std::strerror(errno));
    return 1;
  }
  const time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  char stamp[32], when[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
  // Both lookups give null for a number that is no known signal, and the report then shows "?" and
  // "unknown signal". Signal 11 reads "11 (SIGSEGV: Segmentation fault)".
  const char* description = sigdescr_np(static_cast<int>(signalNumber));
  const char* name = sigabbrev_np(static_cast<int>(signalNumber));
  std::ostringstream report;
  report << "Skarda crash report\n"
         << "Time: " << when << "\n"
         << "Program: " << options["program"] << "\n"
         << "Process: " << pid << "\n"
         << "Signal: " << signalNumber << " (SIG" << (name ? name : "?") << ": "
         << (description ? description : "unknown signal") << ")\n"
         << "\n--- the end of the log " << options["log"] << " ---\n"
         << LogTail(options["log"]);
  // The stamp runs from year to second at a fixed width, so sorting the names also sorts the
  // reports by time.
  const std::string path = reports + "/Skarda-" + stamp + "-" + pid + ".crash";
  if (!WriteWhole(path, report.str())) {
    std::fprintf(stderr, "skarda-crash-reporter: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("%s\n", path.c_str());
  return 0;
}
