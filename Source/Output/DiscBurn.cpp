/*
 * Burns a tree of files to a disc, or into an ISO image file, by driving the xorriso program.
 * Device lists and free space come from short runs whose text is parsed. A Burn writes its path
 * list to a temporary file, starts xorriso with both output streams on one pipe and is then moved
 * on by Poll, which reads without blocking, feeds each line to the ProgressParser and collects the
 * child when it ends. The output only drives the progress shown: success is decided by the exit
 * status. Environment variables can add an image folder as one more device.
 */
#include "Output/DiscBurn.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"

extern char** environ;

namespace DiscBurn {

namespace {

// Looked up anew at each call; "" means that the program is not installed.
std::string XorrisoPath() {
  gchar* found = g_find_program_in_path("xorriso");
  std::string path = found ? found : "";
  g_free(found);
  return path;
}

// Runs xorriso to the end with its output merged; false when it could not start.
bool RunXorriso(const std::vector<std::string>& arguments, std::string& output, int& status) {
  const std::string xorriso = XorrisoPath();
  if (xorriso.empty()) return false;
  std::vector<std::string> argv{xorriso};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> cargv;
  // These pointers lead into the strings of argv, which must stay unchanged until the program has
  // been started.
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  gchar* out = nullptr;
  gchar* err = nullptr;
  GError* error = nullptr;
  gint wait = 0;
  const bool ok = g_spawn_sync(nullptr, cargv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait,
                               &error);
  if (!ok) {
    SKLog("DiscBurn: xorriso could not be started: %s", error ? error->message : "");
    if (error) g_error_free(error);
    return false;
  }
  // The error stream is put after the whole normal output, so the two are not in the order of
  // time.
  output = std::string(out ? out : "") + (err ? err : "");
  g_free(out);
  g_free(err);
  // This is the raw wait status, not an exit code. A return of true says only that the program
  // ran; the callers here judge by its text.
  status = wait;
  return true;
}

std::string Trim(const std::string& text) {
  size_t a = text.find_first_not_of(" \t");
  size_t b = text.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// The quoted strings of a line, in order.
std::vector<std::string> Quoted(const std::string& line, size_t from) {
  // A quote without a partner ends the search, so a cut-off string is not returned.
  std::vector<std::string> out;
  while (true) {
    const size_t open = line.find('\'', from);
    if (open == std::string::npos) break;
    const size_t close = line.find('\'', open + 1);
    if (close == std::string::npos) break;
    out.push_back(line.substr(open + 1, close - open - 1));
    from = close + 1;
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  // Empty lines are kept, but a line break at the very end adds none.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A line of xorriso's about a drive it found but could not open.
bool IsDriveComplaint(const std::string& line) {
  return line.find("Permission denied") != std::string::npos || line.find("not accessible") != std::string::npos ||
         line.find("busy") != std::string::npos;
}

bool ContainsLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// In a path list "=" parts the disc path from the source path, so one inside a name needs a
// backslash, and so does a backslash: "a=b" becomes "a\=b".
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '=') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string ImageFolder() {
  const char* folder = std::getenv("SKARDA_BURN_IMAGE_DIR");
  // An unset or empty variable, like a folder that cannot be made, gives "", which ListDevices
  // takes as no image device.
  if (!folder || !*folder) return "";
  // Named but not there yet: made, so that the device is offered.
  if (!DiskUtils::IsDirectory(folder) && g_mkdir_with_parents(folder, 0755) != 0) return "";
  return PathUtils::AddTrailingSlash(folder);
}

uint64_t ImageCapacity() {
  const char* text = std::getenv("SKARDA_BURN_IMAGE_CAPACITY");
  if (!text || !*text) return kDefaultImageCapacity;
  char* end = nullptr;
  // strtoull sets errno on overflow but never clears it, so an old value would look like a
  // failure. The whole text has to be the number: "700MB", "0" and a value too large all give the
  // default.
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno || !end || *end || value == 0) return kDefaultImageCapacity;
  return value;
}

std::vector<BurnDevice> ParseDevices(const std::string& text) {
  std::vector<BurnDevice> devices;
  for (const std::string& line : Lines(text)) {
    const size_t dev = line.find("-dev '");
    if (dev == std::string::npos) continue;
    // The first quoted string is the address, the rest make up the model. "-dev '/dev/sr0' rwrw--
    // : 'Maker  ' 'DVD RW'" gives the name "Maker DVD RW (/dev/sr0)"; without a model the address
    // is the name.
    const std::vector<std::string> quoted = Quoted(line, dev);
    if (quoted.empty() || quoted[0].empty()) continue;
    BurnDevice device;
    device.address = quoted[0];
    std::string model;
    for (size_t i = 1; i < quoted.size(); ++i) {
      const std::string part = Trim(quoted[i]);
      if (part.empty()) continue;
      if (!model.empty()) model += ' ';
      model += part;
    }
    device.name = model.empty() ? device.address : model + " (" + device.address + ")";
    devices.push_back(device);
  }
  return devices;
}

std::vector<BurnDevice> ListDevices(std::string* error) {
  std::vector<BurnDevice> devices;
  std::string output;
  int status = 0;
  if (RunXorriso({"-devices"}, output, status)) {
    devices = ParseDevices(output);
    // Complaints are handed over only when no drive was listed. They are added to the caller's
    // text, not put in its place.
    if (devices.empty() && error) {
      // Drives that are there but cannot be opened are named in the complaints.
      for (const std::string& line : Lines(output))
        if (IsDriveComplaint(line)) *error += line + "\n";
    }
  }
  const std::string folder = ImageFolder();
  // The image device comes last and does not depend on xorriso having run. The complaints may
  // therefore be filled although the list is not empty.
  if (!folder.empty()) devices.push_back({kImageDeviceName, "stdio:" + folder, true});
  return devices;
}

std::string NoBurnerMessage(const std::string& complaints) {
  std::vector<std::string> denied, busy;
  bool unnamed = false;
  for (const std::string& line : Lines(complaints)) {
    if (!IsDriveComplaint(line)) continue;
    const bool isBusy = line.find("busy") != std::string::npos;
    const std::vector<std::string> quoted = Quoted(line, 0);
    // A complaint that names no drive can only lead to the general sentence, and that one is used
    // only when no denied drive is known by name.
    if (quoted.empty() || quoted[0].empty()) {
      unnamed = true;
      continue;
    }
    std::vector<std::string>& list = isBusy ? busy : denied;
    // The same drive may be complained about more than once but is named once in each list.
    if (std::find(list.begin(), list.end(), quoted[0]) == list.end()) list.push_back(quoted[0]);
  }
  auto names = [](const std::vector<std::string>& list) {
    std::string text = list.size() == 1 ? "the drive " : "the drives ";
    // Three drives read "the drives a, b and c": nothing before the first, a comma before the
    // second, "and" before the last.
    for (size_t i = 0; i < list.size(); ++i) text += (i ? (i + 1 == list.size() ? " and " : ", ") : "") + list[i];
    return text;
  };
  std::string text = "No disc burner can be opened.";
  if (!denied.empty())
    text += "\n\nYou have no permission to use " + names(denied) +
            ". Adding yourself to the group \"cdrom\" and logging in again gives access.";
  else if (unnamed)
    text += "\n\nA drive is there but cannot be opened. Adding yourself to the group \"cdrom\" and logging in again "
            "gives access.";
  if (!busy.empty()) {
    std::string busyText = names(busy);
    // The list begins with "the" but opens a sentence here.
    busyText[0] = 'T';
    text += "\n\n" + busyText + (busy.size() == 1 ? " is" : " are") + " in use by another program.";
  }
  return text;
}

int64_t ParseMediaSpace(const std::string& text) {
  // The two blanks before the colon belong to the text searched for. From "Media space  :
  // 2295104s" comes 2295104, in blocks of 2048 bytes.
  const size_t at = text.find("Media space  :");
  if (at == std::string::npos) return -1;
  const char* p = text.c_str() + at + std::strlen("Media space  :");
  char* end = nullptr;
  const long long blocks = std::strtoll(p, &end, 10);
  // The "s" has to follow the digits directly; a missing, negative or otherwise marked number
  // gives -1, which FreeBlocks tells apart from a true 0.
  if (end == p || *end != 's' || blocks < 0) return -1;
  return blocks;
}

int64_t FreeBlocks(const BurnDevice& device, std::string* error) {
  if (device.image) return static_cast<int64_t>(ImageCapacity() / 2048);
  std::string output;
  int status = 0;
  if (!RunXorriso({"-outdev", device.address, "-tell_media_space"}, output, status)) return 0;
  // A closed or missing medium reports no writable space.
  if (output.find("is not present") != std::string::npos || output.find("is closed") != std::string::npos) return 0;
  const int64_t blocks = ParseMediaSpace(output);
  // Only output without a readable figure is passed back as an error. A missing or closed medium,
  // or a program that did not start, gives 0 and leaves the error text untouched.
  if (blocks < 0 && error) *error = output;
  return blocks < 0 ? 0 : blocks;
}

uint64_t CapacityForFreeBlocks(int64_t freeBlocks) {
  // 1536 blocks are the 3145728 bytes taken off below, so the unsigned subtraction cannot wrap:
  // 1536 blocks give 0 and 1537 give 2048.
  if (freeBlocks < 1536) return 0;
  return static_cast<uint64_t>(freeBlocks) * 2048 - 3145728;
}

std::string PathSpec(const std::string& discPath, const std::string& sourcePath) {
  return Escape(discPath) + "=" + Escape(sourcePath);
}

bool WritePathList(const BurnFileTree& tree, const std::string& listFile) {
  std::string text;
  for (const auto& [folder, files] : tree)
    for (const file_object_type& file : files) {
      // A folder key is either empty or ends in a slash: "Trip/" and "a.jpg" give "/Trip/a.jpg".
      const std::string discPath = "/" + folder + file.name;
      // The list holds one entry per line, so a line break in a path would split it in two. The
      // whole list is refused before the file is opened.
      if (ContainsLineBreak(discPath) || ContainsLineBreak(file.sourcePath)) return false;
      text += PathSpec(discPath, file.sourcePath) + "\n";
    }
  std::ofstream out(listFile, std::ios::binary | std::ios::trunc);
  out << text;
  // Flushed before the result is taken, so that a full disk is noticed and xorriso finds the list
  // complete.
  return static_cast<bool>(out.flush());
}

std::string VolumeId(const std::string& discName) {
  if (discName.size() <= 32) return discName;
  // A volume name holds 32 bytes. The cut moves back while it stands on a UTF-8 continuation byte,
  // so no character is split: 31 letters followed by a two-byte "é" are cut to the 31 letters.
  size_t cut = 32;
  while (cut > 0 && (static_cast<unsigned char>(discName[cut]) & 0xC0) == 0x80) --cut;
  return discName.substr(0, cut);
}

std::string OutputDevice(const BurnDevice& device, const std::string& discName) {
  // An image device naming a file (not a folder) writes that file.
  if (!device.image || device.address.empty() || device.address.back() != '/') return device.address;
  // The image is named after the disc: for "stdio:/iso/" and an empty name the result is
  // "stdio:/iso/Untitled.iso".
  std::string name = discName.empty() ? std::string("Untitled") : discName;
  PathUtils::MakeLegalFileName(name, '_');
  return device.address + name + ".iso";
}

std::vector<std::string> BurnArguments(const std::string& xorriso, const std::string& outputDevice,
                                       const std::string& volumeId, const std::string& listFile, bool verify) {
  // xorriso carries out its commands in this order, so the settings stand before the path list and
  // the commit after it. Patterns are off so that "*" or "[" in a file name is taken literally,
  // and "as_mkisofs" makes it read the "disc=source" form that PathSpec writes.
  std::vector<std::string> argv{xorriso,
                                "-abort_on", "FAILURE",
                                "-disk_pattern", "off",
                                "-iso_rr_pattern", "off",
                                "-pathspecs", "as_mkisofs",
                                "-outdev", outputDevice,
                                "-volid", volumeId,
                                "-joliet", "on",
                                "-hfsplus", "on",
                                "-path_list", listFile,
                                "-commit"};
  if (verify) {
    // A marker line tells the progress reader the check has begun.
    argv.insert(argv.end(), {"-print", "SKARDA: verifying", "-check_media", "--"});
  }
  return argv;
}

BurnStatusView MapBurnStatus(DiscBurn::BurnState state, double fraction) {
  BurnStatusView view;
  switch (state) {
    case BurnState::kFailed: view.result = 0; break;
    case BurnState::kDone: view.result = 1; break;
    case BurnState::kPreparing: view.message = "Preparing disc."; break;
    case BurnState::kErasing: view.message = "Erasing disc..."; view.showsPercent = true; break;
    case BurnState::kWriting: view.message = "Writing disc..."; view.showsPercent = true; break;
    case BurnState::kFinishing: view.message = "Finishing disc..."; break;
    case BurnState::kVerifying: view.message = "Verifying disc..."; view.showsPercent = true; break;
    case BurnState::kNone: break;
  }
  const double value = fraction * 100;
  // A negative fraction means that the extent is unknown. It turns the cancel button off and, in
  // the test below, hides the percentage even for a state that normally shows one.
  view.cancelEnabled = value >= 0;
  if (view.showsPercent && value >= 0 && value <= 100) {
    view.value = value;
    char text[16];
    // Rounded to the nearest whole number: 0.426 shows as "43%".
    std::snprintf(text, sizeof text, "%ld%%", static_cast<long>(value + 0.5));
    view.percentText = text;
  } else {
    view.showsPercent = false;
  }
  return view;
}

void ProgressParser::Line(const std::string& raw) {
  const std::string line = Trim(raw);
  // Once Exited has set the end, later lines cannot bring the state back.
  if (line.empty() || m_state == BurnState::kDone || m_state == BurnState::kFailed) return;
  // The last such line wins, and reading goes on with it, since it does not decide whether the
  // burn failed.
  if (line.find(": SORRY :") != std::string::npos || line.find(": FAILURE :") != std::string::npos)
    m_problem = line;
  // Tested before the progress lines, because from the marker on "UPDATE :" counts what was
  // checked, not what was written.
  if (line.find("SKARDA: verifying") != std::string::npos) {
    m_state = BurnState::kVerifying;
    m_fraction = 0;
    return;
  }
  // The state is kept until the program ends, whatever else it prints. "UPDATE : 120 of 480" gives
  // 0.25; the test for m > 0 prevents a division by zero.
  if (m_state == BurnState::kVerifying) {
    unsigned long long n = 0, m = 0;
    const size_t update = line.find("UPDATE :");
    if (update != std::string::npos &&
        std::sscanf(line.c_str() + update + 8, " %llu of %llu", &n, &m) == 2 && m > 0)
      m_fraction = static_cast<double>(n) / static_cast<double>(m);
    return;
  }
  // The first letter is left out so that both "Blanking" and "blanking" match; the words for
  // closing below are treated alike.
  if (line.find("lanking") != std::string::npos || line.find("ormatting") != std::string::npos) {
    m_state = BurnState::kErasing;
    m_fraction = -1;
    return;
  }
  const size_t update = line.find("UPDATE :");
  if (update != std::string::npos) {
    const char* p = line.c_str() + update + 8;
    double n = 0, m = 0;
    char unit[8] = {0};
    // sscanf counts three values even when "written" does not follow the unit, hence the separate
    // search for the word. "12 of 48 MB written" gives 0.25.
    if (std::sscanf(p, " %lf of %lf %7s written", &n, &m, unit) == 3 && m > 0 &&
        line.find("written") != std::string::npos) {
      m_state = BurnState::kWriting;
      m_fraction = n / m;
      return;
    }
    const size_t writing = line.find("Writing:");
    if (writing != std::string::npos) {
      const size_t percent = line.find('%', writing);
      if (percent != std::string::npos) {
        // Walks back from the percent sign over digits and dots, so other numbers on the line do
        // no harm: "Writing: 16s 20.1%" gives "20.1" and so 0.201.
        size_t begin = percent;
        while (begin > writing && (std::isdigit(static_cast<unsigned char>(line[begin - 1])) || line[begin - 1] == '.'))
          --begin;
        m_state = BurnState::kWriting;
        m_fraction = std::atof(line.substr(begin, percent - begin).c_str()) / 100.0;
      }
      return;
    }
  }
  if (line.find("losing") != std::string::npos || line.find("ixating") != std::string::npos ||
      line.find("completed successfully") != std::string::npos) {
    m_state = BurnState::kFinishing;
    m_fraction = -1;
  }
}

void ProgressParser::Exited(bool success) {
  m_state = success ? BurnState::kDone : BurnState::kFailed;
}

Burn::~Burn() {
  // A child still at work is interrupted and waited for, so this can block until it has ended.
  // Only then is the path list removed, which it may have been reading.
  if (m_pid > 0) {
    ::kill(m_pid, SIGINT);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
  if (m_output >= 0) ::close(m_output);
  if (!m_listFile.empty()) ::unlink(m_listFile.c_str());
}

bool Burn::Start(const BurnFileTree& tree, const BurnDevice& device, const std::string& discName, bool verify) {
  const std::string xorriso = XorrisoPath();
  // An array and not a constant string, because mkstemp writes the chosen name into it.
  char listTemplate[] = "/tmp/skarda-burn-XXXXXX";
  const int listFd = ::mkstemp(listTemplate);
  if (xorriso.empty() || listFd < 0) {
    SKLog("DiscBurn: %s", xorriso.empty() ? "xorriso is not installed" : "no path list file");
    if (listFd >= 0) ::close(listFd);
    // Each way of failing in Start also sets the failed state, so a caller that only watches the
    // progress sees the end too.
    m_progress.Exited(false);
    return false;
  }
  ::close(listFd);
  // Kept from here on, so that the destructor removes the file whatever happens next.
  m_listFile = listTemplate;
  if (!WritePathList(tree, m_listFile)) {
    SKLog("DiscBurn: a file name holds a line break and cannot be burned");
    m_progress.Exited(false);
    return false;
  }
  std::vector<std::string> argv =
      BurnArguments(xorriso, OutputDevice(device, discName), VolumeId(discName), m_listFile, verify);
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  int pipeFds[2];
  // The close-on-exec flag keeps the pipe's own descriptors out of the child. The duplicates made
  // below as streams 1 and 2 do not carry the flag and stay open there.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    m_progress.Exited(false);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With an empty input the program cannot sit waiting for an answer from a keyboard.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  const int spawned = posix_spawn(&m_pid, xorriso.c_str(), &actions, nullptr, cargv.data(), environ);
  // Our write end is closed next: while it is open, reading would never meet the end of the
  // output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    // The pid is not defined after a failed start, and the destructor would signal any positive
    // one. The error is the return value, not errno.
    m_pid = -1;
    SKLog("DiscBurn: xorriso could not be started: %s", std::strerror(spawned));
    m_progress.Exited(false);
    return false;
  }
  // Set to non-blocking so that Poll returns at once when there is nothing to read.
  m_output = pipeFds[0];
  ::fcntl(m_output, F_SETFL, ::fcntl(m_output, F_GETFL) | O_NONBLOCK);
  return true;
}

void Burn::ReadAvailable() {
  if (m_output < 0) return;
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(m_output, buffer, sizeof buffer);
    if (n > 0) {
      m_pending.append(buffer, static_cast<size_t>(n));
      continue;
    }
    // An interrupted read is tried again. Having no data for now also gives a negative result, but
    // leaves the loop with the pipe still open; 0 is the real end and closes it.
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      ::close(m_output);
      m_output = -1;
    }
    break;
  }
  size_t end;
  // Either character ends a line, so progress text that rewrites itself with "\r" is seen as it
  // comes. The empty piece inside "\r\n" is dropped, and an unfinished line waits for the next
  // read.
  while ((end = m_pending.find_first_of("\r\n")) != std::string::npos) {
    const std::string line = m_pending.substr(0, end);
    m_pending.erase(0, end + 1);
    if (!line.empty()) {
      m_log += line + "\n";
      m_progress.Line(line);
    }
  }
}

void Burn::Poll() {
  ReadAvailable();
  if (m_pid > 0) {
    int status = 0;
    // WNOHANG answers 0 while the child is running, so this does not wait.
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
      // What the child wrote before it ended is read before its end is told.
      ReadAvailable();
      Finish(status);
    }
  }
}

void Burn::Finish(int status) {
  // Cleared first: the child has been collected and its number may be given to another process,
  // which Cancel or the destructor must not signal.
  m_pid = -1;
  // A last line without a line break is still handed on, and before Exited, after which the parser
  // ignores lines.
  if (!m_pending.empty()) {
    m_progress.Line(m_pending);
    m_log += m_pending + "\n";
    m_pending.clear();
  }
  // A child ended by a signal counts as failed, whatever it had written.
  const bool success = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!success) SKLog("DiscBurn: xorriso failed (status %d): %s", status, m_log.c_str());
  m_progress.Exited(success);
}

void Burn::Cancel() {
  // This only asks. The state changes when a later Poll has collected the child.
  if (m_pid > 0) ::kill(m_pid, SIGINT);
}

bool Burn::Wait(int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (m_progress.State() != BurnState::kDone && m_progress.State() != BurnState::kFailed) {
    Poll();
    // Measured on the steady clock, so setting the system time does not matter. After a timeout
    // the child may still be winding down; a further Poll or the destructor collects it.
    if (std::chrono::steady_clock::now() > deadline) {
      Cancel();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return m_progress.State() == BurnState::kDone;
}

}  // namespace DiscBurn
