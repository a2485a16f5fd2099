// Sending files to an FTP server with the program's own client.
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "Foundation/AppFolders.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Sktool.h"
#include "Upload/FTPClient.h"
#include "Upload/FTPStructs.h"

namespace {

// Set by the signal handler and read by the watcher thread and the sending loop. Nothing resets
// it, so one Ctrl+C ends the whole run.
std::atomic<bool> gInterrupted{false};

void OnInterrupt(int) { gInterrupted = true; }

// Shows the byte progress of the file being sent on one line.
class ProgressClient : public FTPClient {
 public:
  // The sending loop sets this before each transfer; while it is empty, no file has been started.
  std::string name;
  void set_progress(int64_t total, int64_t done) override {
    FTPClient::set_progress(total, done);
    // The carriage return makes each report overwrite the one before. Without a newline the text
    // would stay in the buffer, hence the flush.
    std::printf("\r%s: %lld of %lld bytes", name.c_str(), static_cast<long long>(done), static_cast<long long>(total));
    std::fflush(stdout);
  }
};

}  // namespace

SKTOOL_COMMAND(cmd_ftp_put, "ftp-put",
               "ftp-put HOST PORT USER FILE... [--active] [--dir REMOTE] | ftp-put HOST PORT FILE... --anonymous  -- "
               "store the files in binary mode (password from SK_FTP_PASSWORD); Ctrl+C aborts") {
  const bool anonymous = sktool::Flag(args, "--anonymous");
  std::string remoteDir;
  if (sktool::Flag(args, "--dir") && !sktool::Option(args, "--dir", remoteDir)) return sktool::Fail("--dir needs a folder");
  sktool::Args positional = sktool::Positional(args, {"--dir"});
  // The number of leading arguments before the first FILE, HOST PORT or HOST PORT USER. It is also
  // the index at which the sending loop starts.
  const size_t fixed = anonymous ? 2 : 3;
  if (positional.size() <= fixed) return sktool::Fail("ftp-put needs HOST PORT " + std::string(anonymous ? "" : "USER ") + "and at least one FILE");
  const std::string host = positional[0];
  char* end = nullptr;
  errno = 0;
  // The whole text must be a number, so "21x" is refused. The connection keeps the port as text,
  // and open gets this checked value.
  const long port = std::strtol(positional[1].c_str(), &end, 10);
  if (positional[1].empty() || *end != '\0' || errno != 0 || port < 1 || port > 65535)
    return sktool::Fail("PORT must be a number from 1 to 65535, not '" + positional[1] + "'");

  FTPConnectionInfo connection;
  connection.m_host = host;
  connection.m_port = positional[1];
  connection.m_anonymous = anonymous;
  connection.m_passive = !sktool::Flag(args, "--active");
  connection.m_user = anonymous ? "anonymous" : positional[2];
  if (!anonymous) {
    // An unset variable is an error, but an empty one is accepted as an empty password.
    const char* password = std::getenv("SK_FTP_PASSWORD");
    if (!password) return sktool::Fail("set the password in the environment variable SK_FTP_PASSWORD");
    connection.m_password = password;
  }

  std::string folder = GetDiskCacheFolder();
  if (MakeFolderPath(folder)) SKLibUtils::SetDiskCachePath(folder);

  struct sigaction action {};
  // The braces zero the structure, so SA_RESTART is not set and a blocking system call can return
  // early with EINTR on Ctrl+C.
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);

  auto client = std::make_shared<ProgressClient>();
  std::atomic<bool> done{false};
  // The signal handler only sets a flag; the client's lock is taken here.
  std::thread watcher([&] {
    // Looks at the flag every 100 ms, so an interrupt reaches a transfer in progress within about
    // a tenth of a second. It captures client and done by reference and must be joined before they
    // go away.
    while (!done) {
      if (gInterrupted) client->set_abort(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  int sent = 0;
  int status = 0;
  try {
    client->set_passive(connection.m_passive);
    client->open(connection.m_host, static_cast<int>(port));
    const std::string password = connection.GetPassword();
    client->login(connection.m_user.c_str(), password.c_str());
    // The folder is created only when changing to it fails. The result of mkd is not looked at,
    // since the second cwd decides whether the folder can be used.
    if (!remoteDir.empty() && !client->cwd(remoteDir)) {
      client->mkd(remoteDir);
      if (!client->cwd(remoteDir)) throw FTPReplyError("Couldn't change to the remote folder.");
    }
    for (size_t i = fixed; i < positional.size(); ++i) {
      // Catches an interrupt that came between two looks of the watcher, before the next file
      // starts.
      if (gInterrupted) client->set_abort(true);
      // Only the last part of the path is used on the server: photos/a.jpg is stored as a.jpg.
      client->name = PathUtils::GetLastPathComponent(positional[i]);
      client->put_binary_file(positional[i], client->name);
      std::printf("\n");
      ++sent;
    }
    client->close();
    std::printf("sent %d files\n", sent);
  } catch (const FTPError& e) {
    // Ends a progress line that may be half written, and the flush puts it out before the error
    // text on stderr.
    if (client->name.size()) std::printf("\n");
    std::fflush(stdout);
    std::fprintf(stderr, "sktool: ftp-put: %s\n", e.what());
    client->close();
    // 130 is the shell convention for a program ended by Ctrl+C: 128 plus signal number 2.
    status = gInterrupted ? 130 : 1;
  }
  // Must come before the join, or the watcher's loop would never end. Both the success and the
  // FTPError path reach this point.
  done = true;
  watcher.join();
  return status;
}
