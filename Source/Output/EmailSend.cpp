/*
 * Checks a finished message, turns it into an argument vector and runs the composer program to its
 * end. Send drives this in a fixed order: recipients, attachment folders, arguments, log line and
 * observer, and only then the process. A refusal by either check returns false with a log line but
 * no alert, while a failed start or a non-zero exit also shows the alert. The program name and the
 * observer are process-wide and have no lock, so they rely on use from one thread.
 */
#include "Output/EmailSend.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"

extern char** environ;

namespace {

constexpr char kCreateFailed[] =
    "There was an error while creating the email. Please make sure your email application is configured "
    "properly.\nSK.log has details of the error.";

std::string gProgram;
SendEmail::HandOffObserver gObserver = nullptr;

// Resolves symbolic links and "..", so that two spellings of one folder compare equal. An empty
// result means that the path does not resolve, for example because it does not exist.
std::string RealFolder(const std::string& path) {
  char resolved[PATH_MAX];
  if (!::realpath(path.c_str(), resolved)) return std::string();
  return PathUtils::AddTrailingSlash(resolved);
}

// One log line per line of the program's output.
void LogOutput(const char* what, const gchar* text) {
  if (!text || !*text) return;
  std::string rest(text);
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find('\n', start);
    if (end == std::string::npos) end = rest.size();
    if (end > start) SKLog("SendEmail: %s: %s", what, rest.substr(start, end - start).c_str());
    start = end + 1;
  }
}

}  // namespace

// An empty gProgram stands for the default, so setting an empty name restores it.
std::string SendEmail::Program() { return gProgram.empty() ? std::string("xdg-email") : gProgram; }
void SendEmail::SetProgramForTesting(const std::string& program) { gProgram = program; }
void SendEmail::SetHandOffObserver(HandOffObserver observer) { gObserver = observer; }

bool SendEmail::IsAcceptableRecipient(const std::string& address) {
  if (address.empty() || address[0] == '-') return false;
  // In a mailto URI "?" starts the header fields and "&" separates them, so an address holding
  // either could bring in fields of its own.
  if (address.find_first_of("\r\n?&") != std::string::npos) return false;
  // The first and the last "@" must be the same one: "a@b@c" finds positions 1 and 3 and is
  // refused.
  if (address.find('@') == std::string::npos || address.find('@') != address.rfind('@')) return false;
  std::string prefix = address.substr(0, 7);
  for (char& c : prefix)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return prefix != "mailto:";
}

std::vector<std::string> SendEmail::RefusedRecipients(const EmailMessage& message) {
  std::vector<std::string> refused;
  for (const auto* list : {&message.to, &message.cc, &message.bcc})
    for (const std::string& address : *list)
      if (!IsAcceptableRecipient(address)) refused.push_back(address);
  return refused;
}

std::vector<std::string> SendEmail::BuildArguments(const EmailMessage& message) {
  std::vector<std::string> args{"--utf8"};
  // xdg-email refuses an empty option value.
  if (!message.subject.empty()) args.insert(args.end(), {"--subject", message.subject});
  if (!message.body.empty()) args.insert(args.end(), {"--body", message.body});
  for (const std::string& address : message.cc) args.insert(args.end(), {"--cc", address});
  for (const std::string& address : message.bcc) args.insert(args.end(), {"--bcc", address});
  for (const std::string& file : message.files) args.insert(args.end(), {"--attach", file});
  // These go in as bare arguments with no option before them, which is why an address with a
  // leading "-" must have been refused earlier.
  args.insert(args.end(), message.to.begin(), message.to.end());
  return args;
}

bool SendEmail::Send(const EmailMessage& message, const std::string& attachmentFolder) {
  // One bad entry stops the whole message; only the first is logged.
  const std::vector<std::string> refused = RefusedRecipients(message);
  if (!refused.empty()) {
    SKLog("SendEmail: refused recipient \"%s\"", refused[0].c_str());
    return false;
  }
  const std::string folder = RealFolder(attachmentFolder);
  for (const std::string& file : message.files) {
    // The test for an empty folder is needed because two unresolvable paths would otherwise both
    // give "" and compare equal. A message without files never gets here, so its folder need not
    // exist.
    if (folder.empty() || RealFolder(PathUtils::GetParentPath(file)) != folder) {
      SKLog("SendEmail: refused attachment outside the job's folder: %s", file.c_str());
      return false;
    }
  }
  std::vector<std::string> argv{Program()};
  const std::vector<std::string> args = BuildArguments(message);
  argv.insert(argv.end(), args.begin(), args.end());
  if (SKLogIsActiveFor(SKDebug::SHOW_EMAIL_SCRIPTS)) {
    std::string shown;
    for (const std::string& arg : argv) shown += (shown.empty() ? "" : " ") + std::string("'") + arg + "'";
    SKLog("sendMail: %s", shown.c_str());
  }
  if (gObserver) gObserver(argv);
  // The output goes to a scratch file, not a pipe: a mail client that the hand-off
  // leaves running would hold a pipe open and keep us waiting.
  gchar* outputPath = nullptr;
  // On failure this is -1: the program still starts, but with the inherited output streams, and
  // nothing of its output is logged.
  const int output = g_file_open_tmp("sk-xdg-email-XXXXXX", &outputPath, nullptr);
  std::vector<char*> raw;
  // The pointers lead into argv's own strings, so argv must not change until the spawn has
  // returned.
  for (const std::string& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output >= 0) {
    // Both streams share one open file and its offset, so errors and normal output follow each
    // other instead of overwriting.
    posix_spawn_file_actions_adddup2(&actions, output, 1);
    posix_spawn_file_actions_adddup2(&actions, output, 2);
  }
  pid_t pid = -1;
  // Looks the program up in PATH and returns the error number itself, so the message below uses
  // that value and not errno.
  const int spawned = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  bool ok = false;
  if (spawned != 0) {
    SKLog("SendEmail: %s could not be started: %s", argv[0].c_str(), std::strerror(spawned));
  } else {
    int status = 0;
    // A signal can interrupt the wait. Without the retry, status would still be 0 and read as
    // success while the program runs.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok) SKLog("SendEmail: %s failed (wait status %d)", argv[0].c_str(), status);
  }
  if (output >= 0) {
    ::close(output);
    gchar* text = nullptr;
    if (g_file_get_contents(outputPath, &text, nullptr, nullptr)) LogOutput("output", text);
    g_free(text);
    ::unlink(outputPath);
  }
  g_free(outputPath);
  if (!ok) AppUtils::MessageBox(kCreateFailed, MB_OK, 0);
  return ok;
}

std::string EmailAttachmentsFolder() {
  std::string base = SKLibUtils::GetDiskCachePath();
  if (base.empty()) base = GetDiskCacheFolder();
  // The clean-up deletes this folder whole, so the subfolder must stay part of the path: the bare
  // base would take the rest of the disk cache with it.
  return PathUtils::AddTrailingSlash(base) + "cache/attachments/";
}

void SendPhotosDialog_CleanupLeftoverAttachments() {
  const std::string folder = EmailAttachmentsFolder();
  if (DiskUtils::PathExists(folder)) DiskUtils::DeleteDirectory(folder);
}

void RemoveResourceForks(const std::vector<std::string>*) {}
