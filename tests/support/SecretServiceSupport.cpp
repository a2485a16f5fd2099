/*
 * Gives a test process a private session bus and runs a keyring daemon on it, with an optional
 * prompter on a virtual X display. The helpers share one lazily built bus record: D-Bus calls go
 * through its connection, and children are handed its address in an environment built for them. A
 * service is ready once its bus name belongs to the very process that was spawned, so start-up is
 * a series of bounded waits on name owners. Failures are kept as text for the caller to read, not
 * thrown, and the destructor ends the children before the next service may claim the name.
 */
#include "SecretServiceSupport.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "Foundation/DesktopKeyring.h"
#include "TestSupport.h"

extern char** environ;

namespace sktest {
namespace {

// Ownership of this name is the readiness signal: free means no service runs, owned by the spawned
// pid means ours does.
constexpr char kSecrets[] = "org.freedesktop.secrets";
constexpr char kPrompterName[] = "org.gnome.keyring.SystemPrompter";
// A full path, so Which() tests this one file instead of searching PATH, and StartPrompter can
// hand it straight to execve.
constexpr char kPrompter[] = "/usr/libexec/gcr-prompter";
// What the unlocked keyring is made with; a test's own keyring, nobody's secret.
constexpr char kKeyringPassword[] = "test keyring of this process";

using Clock = std::chrono::steady_clock;

// The condition is tested before the clock, so it runs at least once even with a zero limit. The
// limit does not interrupt a running check: one that makes a bus call may overrun it by that
// call's own timeout of five seconds.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const Clock::time_point until = Clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Keeps the last 2000 bytes, where a failing program's final words are: of a 5000-byte log the
// text from offset 3000 on.
std::string Tail(const std::string& path) {
  std::string text = ReadFile(path);
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

// The environment a child gets: this process's, with `changes` set ("" removes).
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    // Names to be changed are left out here and added once below, so the child never sees an old
    // value beside the new one.
    if (!changes.count(name)) env.push_back(entry);
  }
  for (const auto& [name, value] : changes)
    if (!value.empty()) env.push_back(name + "=" + value);
  return env;
}

// Starts a program that dies with this thread: stdin from `input` (-1: /dev/null),
// stdout and stderr to `log`, `keepFd` left open for it. -1 when it could not start.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log,
            int input = -1, int keepFd = -1) {
  // The pointer arrays are filled before the fork, which leaves the child only plain system calls
  // to make. They point into argv and env, which must outlive the execve.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Taken before the fork so that the child can tell whether its parent is still the same process.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that dies after prctl. If it died between fork and
    // prctl, the child has been reparented already and must leave by itself.
    if (getppid() != parent) _exit(1);
    // Descriptors made by dup2 do not inherit close-on-exec, so 0, 1 and 2 survive execve while
    // the originals opened with O_CLOEXEC close.
    dup2(input >= 0 ? input : nullFd, 0);
    if (logFd >= 0) {
      dup2(logFd, 1);
      dup2(logFd, 2);
    }
    // Clearing the flag keeps the descriptor under its own number, which the caller has already
    // written into the program's arguments.
    if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
    // execve does not search PATH, so the first argument must be a path, as Which() returns it.
    // When it fails, the child exits with 127 and the caller still holds a valid pid; callers
    // notice through the child's exit or the end of its pipe.
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (logFd >= 0) close(logFd);
  if (nullFd >= 0) close(nullFd);
  return pid;
}

// Ends the child: SIGTERM, then SIGKILL when it has not gone within two seconds.
void End(pid_t& pid) {
  // Also protects kill(), for which 0 means the whole process group and -1 every process it may
  // signal.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  // Zero means the child still runs. Its pid ends the wait, and so does -1, which waitpid gives
  // when there is no such child left to wait for.
  if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) != 0; }, std::chrono::seconds(2))) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  // The caller's variable is reset through the reference, so ending the same child again does
  // nothing.
  pid = -1;
}

// Does not block. The call that sees the exit also reaps the child, so it answers true once for a
// child.
bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

std::string Which(const std::string& name) {
  // A name with a slash is taken as a path and checked as it stands, the way a shell does.
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Empty PATH entries are skipped rather than read as the current folder: "/usr/bin::/bin"
    // searches two folders.
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

// The process's session bus, kept for its whole life.
struct Bus {
  // A null connection means the bus cannot be used, and error then says why. The daemon stays -1
  // when the bus was taken over from the environment.
  std::string address, error;
  GDBusConnection* connection = nullptr;
  pid_t daemon = -1;
};

// Connects to the session bus the environment names and checks that it is the bus at
// `address`: a process that already talks to another one cannot be moved.
bool Connect(Bus& bus) {
  GError* error = nullptr;
  // GLib shares one session connection within a process, so this may hand back one that was opened
  // earlier for a different address. That is why the guid is compared below.
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!connection) {
    bus.error = std::string("cannot connect to the session bus ") + bus.address + ": " + error->message;
    g_error_free(error);
    return false;
  }
  // Its end (this process exits after the daemon) must not end the test.
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  // The server's guid is in the address its daemon printed.
  const std::string guid = g_dbus_connection_get_guid(connection);
  const size_t at = bus.address.find("guid=");
  // Skips the five characters of "guid=" and compares as many as the server's guid has. An address
  // without a guid is accepted unchecked.
  if (at != std::string::npos && bus.address.compare(at + 5, guid.size(), guid) != 0) {
    bus.error = "this process already talks to another session bus (" + guid + ") than " + bus.address;
    g_object_unref(connection);
    return false;
  }
  bus.connection = connection;
  return true;
}

// The initializer runs once, on first use, and its result stays, failures included: after a failed
// start every later caller gets the same error instead of a new attempt.
Bus& ProcessBus() {
  static Bus bus = [] {
    Bus made;
    // A private bus of this process already (the test main's, or a parent test
    // program's that shares its root): it is the one.
    const char* current = getenv("DBUS_SESSION_BUS_ADDRESS");
    // The slash after the root keeps a sibling folder from matching: with the root /tmp/a, a
    // socket under /tmp/ab is not ours.
    if (current && std::strstr(current, (TempRoot() + "/").c_str())) {
      made.address = current;
      if (Connect(made)) return made;
    }
    made = Bus();
    const std::string dir = MakeTempDir("session-bus");
    const std::string config = dir + "/bus.conf";
    WriteFile(config,
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig>\n"
              "  <type>session</type>\n"
              "  <listen>unix:path=" + dir + "/socket</listen>\n"
              "  <auth>EXTERNAL</auth>\n"
              "  <policy context=\"default\">\n"
              "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
              "    <allow eavesdrop=\"true\"/>\n"
              "    <allow own=\"*\"/>\n"
              "  </policy>\n"
              "</busconfig>\n");
    const std::string program = Which("dbus-daemon");
    int fds[2];
    if (program.empty() || pipe2(fds, O_CLOEXEC) != 0) {
      made.error = "dbus-daemon cannot be started";
      return made;
    }
    const std::string printFd = std::to_string(fds[1]);
    made.daemon = Spawn({program, "--config-file=" + config, "--nofork", "--print-address=" + printFd},
                        ChildEnvironment({}), dir + "/bus.log", -1, fds[1]);
    // With the parent's copy of the write end closed, a daemon that dies before printing gives end
    // of file, and the read loop ends at once instead of waiting out its 20 seconds.
    close(fds[1]);
    std::string line;
    pollfd wait{fds[0], POLLIN, 0};
    char c;
    while (poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    if (line.empty()) {
      made.error = "the private session bus did not start: " + Tail(dir + "/bus.log");
      return made;
    }
    made.address = line;
    // Must come before Connect, because GLib looks the session bus up in the environment. Later
    // children and the program's own keyring calls find it the same way.
    setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), 1);
    Connect(made);
    return made;
  }();
  return bus;
}

// Returns a reply the caller must unref, or null with problem filled in; on success problem is
// left as it was. A reply of another type than replyType counts as a failure. Waits at most five
// seconds.
GVariant* Call(const char* destination, const char* path, const char* interface, const char* method,
               GVariant* parameters, const char* replyType, std::string& problem) {
  Bus& bus = ProcessBus();
  if (!bus.connection) {
    // The parameters arrive as a floating reference that the bus call would have consumed. Without
    // a call it has to be sunk and released here.
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    problem = bus.error;
    return nullptr;
  }
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus.connection, destination, path, interface, method, parameters,
                                  replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                                  nullptr, &error);
  if (!reply) {
    problem = std::string(method) + ": " + error->message;
    g_error_free(error);
  }
  return reply;
}

// The process id of the name's owner on the bus; 0 when it has none.
pid_t OwnerPid(const char* name) {
  std::string ignored;
  GVariant* reply = Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "GetConnectionUnixProcessID", g_variant_new("(s)", name), "(u)", ignored);
  // The bus answers with an error for a name nobody owns, which is the normal case while waiting,
  // so the message is dropped.
  if (!reply) return 0;
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_variant_unref(reply);
  return static_cast<pid_t>(pid);
}

// The default collection's path, "" when there is none yet.
std::string DefaultCollection(std::string& problem) {
  GVariant* reply = Call(kSecrets, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
                         g_variant_new("(s)", "default"), "(o)", problem);
  if (!reply) return "";
  const gchar* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  // The service answers "/" for an alias that is not set. The path is copied because "&o" only
  // borrows it from the reply, which is released next.
  std::string found = path && std::strcmp(path, "/") != 0 ? path : "";
  g_variant_unref(reply);
  return found;
}

// Whether the collection is locked; unknown counts as locked.
bool Locked(const std::string& collection) {
  std::string ignored;
  GVariant* reply = Call(kSecrets, collection.c_str(), "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), "(v)", ignored);
  if (!reply) return true;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // A value of an unexpected type reads as locked too, so the constructor goes on waiting instead
  // of reporting a keyring ready too early.
  const bool locked = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) ? g_variant_get_boolean(value)
                                                                                    : true;
  if (value) g_variant_unref(value);
  g_variant_unref(reply);
  return locked;
}

}  // namespace

// Asks for the programs of both modes, so even an unlocked service needs the X tools and the
// prompter to be installed.
std::string SecretService::MissingProgram() {
  for (const char* program : {"dbus-daemon", "gnome-keyring-daemon", "secret-tool", "Xvfb", "xdotool", kPrompter})
    if (Which(program).empty()) return program;
  return "";
}

std::string SecretService::BusAddress() { return ProcessBus().address; }

SecretService::SecretService(Mode mode) {
  // Comes before the checks that may return early, so a failed service starts a new run as well.
  // After any of those returns the destructor still runs, and ending a pid of -1 does nothing.
  DesktopKeyring::ResetRunForTests();
  if (const std::string missing = MissingProgram(); !missing.empty()) {
    m_error = "the program " + missing + " is missing";
    return;
  }
  Bus& bus = ProcessBus();
  if (!bus.connection) {
    m_error = bus.error;
    return;
  }
  // An earlier service of this process has let its name go.
  if (!WaitFor([] { return OwnerPid(kSecrets) == 0; }, std::chrono::seconds(10))) {
    m_error = "another secret service runs on the test's bus";
    return;
  }
  m_folder = MakeTempDir("keyring");
  const std::string run = m_folder + "/run";
  for (const char* sub : {"/home", "/data", "/config", "/cache", "/run"})
    std::filesystem::create_directories(m_folder + sub);
  // The runtime folder must be private to the user, whatever the umask gave it.
  chmod(run.c_str(), 0700);
  const std::vector<std::string> env = ChildEnvironment({{"HOME", m_folder + "/home"},
                                                         {"XDG_DATA_HOME", m_folder + "/data"},
                                                         {"XDG_CONFIG_HOME", m_folder + "/config"},
                                                         {"XDG_CACHE_HOME", m_folder + "/cache"},
                                                         {"XDG_RUNTIME_DIR", run},
                                                         {"DBUS_SESSION_BUS_ADDRESS", bus.address},
                                                         {"GNOME_KEYRING_CONTROL", ""},
                                                         {"SSH_AUTH_SOCK", ""}});
  std::vector<std::string> argv{Which("gnome-keyring-daemon"), "--foreground", "--components=secrets"};
  const std::string log = m_folder + "/keyring.log";
  // Stays -1 when prompting, which Spawn turns into /dev/null as stdin.
  int fds[2] = {-1, -1};
  if (mode == Mode::kUnlocked) {
    // --unlock makes the login keyring with the password it reads from stdin.
    argv.push_back("--unlock");
    if (pipe2(fds, O_CLOEXEC) != 0) {
      m_error = "no pipe for the keyring's password";
      return;
    }
  }
  m_daemon = Spawn(argv, env, log, fds[0]);
  if (fds[0] >= 0) {
    close(fds[0]);
    // The size without the final zero byte, which would otherwise become part of the password.
    // Closing the write end afterwards marks where the password ends.
    const ssize_t written = write(fds[1], kKeyringPassword, sizeof kKeyringPassword - 1);
    (void)written;
    close(fds[1]);
  }
  if (m_daemon < 0) {
    m_error = "gnome-keyring-daemon did not start";
    return;
  }
  const pid_t daemon = m_daemon;
  // The owner can be compared with the spawned pid because --foreground keeps the daemon in that
  // process. An early exit cuts the wait short, so the owner is asked once more to tell success
  // from exit or timeout.
  if (!WaitFor([&] { return OwnerPid(kSecrets) == daemon || Exited(daemon); }, std::chrono::seconds(20)) ||
      OwnerPid(kSecrets) != daemon) {
    m_error = "gnome-keyring-daemon did not take the secret service's name: " + Tail(log);
    if (!Exited(daemon)) End(m_daemon);
    m_daemon = -1;
    return;
  }
  std::string problem;
  if (mode == Mode::kUnlocked) {
    std::string collection;
    if (!WaitFor(
            [&] {
              // Owning the name does not mean the keyring is ready: the collection has to appear
              // and be unlocked first, so both are polled.
              collection = DefaultCollection(problem);
              return !collection.empty() && !Locked(collection);
            },
            std::chrono::seconds(10))) {
      m_error = "the keyring has no unlocked default collection (" + problem + "): " + Tail(log);
      return;
    }
  } else if (!StartPrompter(problem)) {
    m_error = problem;
  }
}

// Clients go before what they use: the prompter ends before its X server. The bus is left running
// for the next service.
SecretService::~SecretService() {
  EndPrompter();
  End(m_daemon);
  End(m_xserver);
  // The next service of this process finds the name free.
  WaitFor([] { return OwnerPid(kSecrets) == 0; }, std::chrono::seconds(5));
  DesktopKeyring::ResetRunForTests();
}

bool SecretService::Lock(std::string& error) {
  const std::string collection = DefaultCollection(error);
  // An empty path without an error means that the service answered but has no default collection.
  if (collection.empty()) {
    if (error.empty()) error = "no default collection to lock";
    return false;
  }
  GVariantBuilder objects;
  g_variant_builder_init(&objects, G_VARIANT_TYPE("ao"));
  g_variant_builder_add(&objects, "o", collection.c_str());
  GVariant* reply = Call(kSecrets, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
                         g_variant_new("(ao)", &objects), "(aoo)", error);
  if (!reply) return false;
  g_variant_unref(reply);
  // The reply can carry a prompt still to be answered instead of a finished lock, so the
  // collection's state is read back.
  if (!Locked(collection)) {
    error = "the default collection stays unlocked";
    return false;
  }
  return true;
}

bool SecretService::StartPrompter(std::string& error) {
  // Calling it again while a prompter is recorded changes nothing. After EndPrompter a new one
  // starts on the display kept in m_display.
  if (m_prompter > 0) return true;
  // A display of its own: the prompt, which takes the keyboard, never comes between
  // the input and the windows of the GUI tests that share the run's display.
  if (m_display.empty()) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      error = "no pipe for the prompter's display";
      return false;
    }
    // With -displayfd the server picks a free display number and writes it to the pipe once it is
    // ready. -noreset keeps it from resetting when its last client, such as an ended prompter,
    // disconnects.
    m_xserver = Spawn({Which("Xvfb"), "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten",
                       "tcp", "-noreset"},
                      ChildEnvironment({}), m_folder + "/xvfb.log", -1, fds[1]);
    close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c;
    while (poll(&wait, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      error = "no display for the keyring's prompter: " + Tail(m_folder + "/xvfb.log");
      // The display name is still empty here, so a later call starts a new server.
      End(m_xserver);
      return false;
    }
    // The server's "7" and newline become ":7".
    m_display = ":" + number;
  }
  // It would quit after ten idle seconds, before a slow test's first prompt.
  const std::vector<std::string> env = ChildEnvironment({{"HOME", m_folder + "/home"},
                                                         {"XDG_DATA_HOME", m_folder + "/data"},
                                                         {"XDG_CONFIG_HOME", m_folder + "/config"},
                                                         {"XDG_CACHE_HOME", m_folder + "/cache"},
                                                         {"XDG_RUNTIME_DIR", m_folder + "/run"},
                                                         {"DBUS_SESSION_BUS_ADDRESS", ProcessBus().address},
                                                         {"DISPLAY", m_display},
                                                         {"XAUTHORITY", ""},
                                                         {"WAYLAND_DISPLAY", ""},
                                                         {"GCR_PERSIST", "1"},
                                                         {"NO_AT_BRIDGE", "1"},
                                                         {"GSETTINGS_BACKEND", "memory"},
                                                         {"GDK_BACKEND", "x11"}});
  const std::string log = m_folder + "/prompter.log";
  // The bus has no way to start a prompter on demand, so it is run directly and must take its bus
  // name before the keyring daemon can reach it.
  m_prompter = Spawn({kPrompter}, env, log);
  const pid_t prompter = m_prompter;
  if (prompter < 0 ||
      !WaitFor([&] { return OwnerPid(kPrompterName) == prompter || Exited(prompter); }, std::chrono::seconds(20)) ||
      OwnerPid(kPrompterName) != prompter) {
    error = "the keyring's prompter did not start: " + Tail(log);
    if (prompter > 0 && !Exited(prompter)) End(m_prompter);
    m_prompter = -1;
    return false;
  }
  return true;
}

bool SecretService::PromptShowing() const {
  if (m_prompter <= 0) return false;
  // The display is set for this one command through env, so the process's own DISPLAY, which its
  // GUI tests use, stays untouched. A prompter that runs without a visible window gives no ids and
  // counts as not showing.
  const RunResult found =
      Run({"env", "DISPLAY=" + m_display, "xdotool", "search", "--onlyvisible", "--pid", std::to_string(m_prompter)});
  return found.exitCode == 0 && !found.out.empty();
}

// Leaves the X server running, and the pid reset by End makes PromptShowing answer false from then
// on.
void SecretService::EndPrompter() { End(m_prompter); }

}  // namespace sktest
