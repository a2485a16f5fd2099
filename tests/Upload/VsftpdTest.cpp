// One run against vsftpd: anonymous uploads into a drop folder, passive and active.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "Foundation/AppFolders.h"
#include "Foundation/ProcessUtils.h"
#include "FtpTestServer.h"
#include "Upload/FTPClient.h"
#include "Upload/FTPStructs.h"

namespace {

namespace fs = std::filesystem;

// Runs the FTP client against a real vsftpd on the loopback address and compares the stored bytes
// with the sent ones. The case is not run when the program is not installed. The server, its
// configuration and its folders are made once, and then one client per data connection mode logs
// in, changes to the drop folder and uploads.
constexpr char kVsftpd[] = "/usr/sbin/vsftpd";

TEST(VsftpdTest, AnonymousUploadsInBothModes) {
  if (!fs::exists(kVsftpd)) SK_MISSING("vsftpd");
  SKLibUtils::SetDiskCachePath(sktest::MakeTempDir("cache"));
  const std::string base = sktest::MakeTempDir("vsftpd");
  const std::string root = base + "/root", empty = base + "/empty", incoming = root + "/incoming";
  fs::create_directories(incoming);
  fs::create_directories(empty);
  // vsftpd refuses an anonymous root it could write to.
  fs::permissions(incoming, fs::perms::all);
  // Done after incoming is created, since the root loses its write permission here.
  fs::permissions(root, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

  // Port 0 lets the system choose a free port. The probe has to be closed again before the server
  // can listen there.
  TCPServer probe;
  ASSERT_TRUE(probe.create(0));
  const int port = get_local_port(probe.descriptor());
  probe.close();
  const std::string config = base + "/vsftpd.conf";
  sktest::WriteFile(config, "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" + std::to_string(port) +
                                "\nbackground=NO\nanonymous_enable=YES\nno_anon_password=YES\nlocal_enable=NO\n"
                                "write_enable=YES\nanon_upload_enable=YES\nanon_umask=022\nanon_root=" +
                                root + "\nseccomp_sandbox=NO\nrun_as_launching_user=YES\nconnect_from_port_20=NO\n"
                                "secure_chroot_dir=" + empty + "\nxferlog_enable=NO\ncheck_shell=NO\n");
  const pid_t pid = sktest::SpawnTied({kVsftpd, config});
  ASSERT_GT(pid, 0);
  // Stops the server on each way out of the case, a failed assertion included, and collects its
  // exit status so that no zombie process stays.
  struct Kill {
    pid_t pid;
    ~Kill() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } killer{pid};

  const std::string local = sktest::MakeTempDir("local") + "/drop me.jpg";
  std::string bytes(100000, '\0');
  // Steps of 7 run through all 256 byte values, line ends included, so a transfer in text mode
  // would show up as changed bytes.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  sktest::WriteFile(local, bytes);
  for (bool passive : {true, false}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    FTPClient client;
    client.set_reply_timeout(20000);
    client.set_passive(passive);
    // The server may still be starting: its first refusals are retried.
    client.open("127.0.0.1", port);
    FTPConnectionInfo anonymous;
    anonymous.m_anonymous = true;
    client.login("anonymous", anonymous.GetPassword().c_str());
    ASSERT_TRUE(client.cwd("incoming"));
    // Each mode has its own name, so the second check cannot pass on the first upload.
    const std::string name = passive ? "passive copy.jpg" : "active copy.jpg";
    client.put_binary_file(local, name);
    client.close();
    EXPECT_TRUE(sktest::ReadFile(incoming + "/" + name) == bytes);
  }
}

}  // namespace
