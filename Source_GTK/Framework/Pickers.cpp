#include "Source_GTK/Framework/Pickers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>
#include <glibmm/miscutils.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>

#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Source_GTK/Framework/PanelFileTypes.h"
#include "Source_GTK/Framework/SKBridging.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Settings/PreferencesFileHandling.h"

extern char** environ;

namespace {

// A line longer than any path the agent can print is not an answer; it is dropped
// rather than held in memory without bound.
constexpr size_t kMaxAnswerLine = 1 << 20;

constexpr char kChosenPrefix[] = "CHOSEN:";
constexpr size_t kChosenPrefixLength = sizeof kChosenPrefix - 1;

std::string& AgentPathSetting() {
  static std::string path;
  return path;
}

bool UseAgent() {
  return StoredFileHandlingSetting(CPreferences::GetPreferences(),
                                   &FileHandlingSettings::runNavServicesDialogsInSeparateProcess);
}

bool HasTypes(const std::vector<std::string>* types) { return types && !types->empty(); }

// The switches in the order the agent documents: mode, "-dp:", "-pr:", "-dn:",
// "-anf", "-tp:". Each is one argument, value attached, nothing quoted.
std::vector<std::string> AgentArguments(const char* mode, const std::string* defaultPath, const std::string& title,
                                        const std::string* defaultName, bool allowNewFolder,
                                        const std::vector<std::string>* types,
                                        const std::string& defaultType = "") {
  std::vector<std::string> arguments{mode};
  if (defaultPath && !defaultPath->empty() && DiskUtils::PathExists(*defaultPath))
    arguments.push_back("-dp:" + *defaultPath);
  if (!title.empty()) arguments.push_back("-pr:" + title);
  if (defaultName && !defaultName->empty()) arguments.push_back("-dn:" + *defaultName);
  if (allowNewFolder) arguments.push_back("-anf");
  if (HasTypes(types)) {
    std::string joined;
    for (size_t i = 0; i < types->size(); ++i) {
      if (i) joined += ',';
      joined += (*types)[i];
    }
    arguments.push_back("-tp:" + joined);
    if (!defaultType.empty()) arguments.push_back("-de:" + defaultType);
  }
  return arguments;
}

// Runs the agent behind the invisible progress window; the worker holds the answer.
void RunAgent(SKNavigationAgentWorker& worker) { RunNavAgentWorker(nullptr, &worker); }

bool AgentChoosePath(const std::vector<std::string>& arguments, std::string& path) {
  SKNavigationAgentWorker worker(arguments, Pickers::GetAgentPath());
  RunAgent(worker);
  std::string chosen;
  if (!worker.GetChosenPath(chosen)) return false;
  path = chosen;
  return true;
}

bool AgentChoosePaths(const std::vector<std::string>& arguments, std::vector<std::string>& paths) {
  SKNavigationAgentWorker worker(arguments, Pickers::GetAgentPath());
  RunAgent(worker);
  return worker.GetChosenPaths(paths);
}

void ApplyTypes(Gtk::FileChooserDialog& panel, const std::vector<std::string>* types, const std::string& defaultType = "") {
  if (HasTypes(types)) ApplyPanelFileTypes(panel, *types, defaultType);
}

// An in-process panel of the toolkit, run in the framework's modal loop so that
// timers keep running. Answers whether the user confirmed.
bool RunPanel(Gtk::FileChooserDialog& dialog) {
  int response = Gtk::RESPONSE_CANCEL;
  dialog.signal_response().connect([&](int id) {
    response = id;
    SKModal::Abort(&dialog);
  });
  SKModal::RunForWindow(dialog);
  dialog.hide();
  return response == Gtk::RESPONSE_ACCEPT;
}

// Where a panel opens: the given folder, else the folder of the given file, else the
// home folder. With no folder set the toolkit opens on "Recent", where a folder can
// be neither selected nor typed.
std::string StartFolder(const std::string& path) {
  std::error_code ec;
  if (!path.empty() && std::filesystem::is_directory(path, ec)) return path;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!path.empty() && !parent.empty() && std::filesystem::is_directory(parent, ec)) return parent.string();
  return Glib::get_home_dir();
}

// A panel for opening; `action` picks folders or files.
struct OpenPanel {
  OpenPanel(Gtk::FileChooserAction action, const std::string& title, const std::string& fallbackTitle,
            bool multiple)
      : dialog(title.empty() ? fallbackTitle : title, action) {
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button(action == Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER ? "_Select" : "_Open",
                      Gtk::RESPONSE_ACCEPT);
    dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
    dialog.set_select_multiple(multiple);
    dialog.set_local_only(true);
  }
  void StartIn(const std::string& folder) { dialog.set_current_folder(StartFolder(folder)); }
  Gtk::FileChooserDialog dialog;
};

class PickersChooserPanels : public DiskUtils::ChooserPanels {
 public:
  bool ChooseDirectory(std::string& out, const std::string& defaultPath, const std::string& title,
                       bool allowNewFolder) override {
    return Pickers::chooseDirectory(out, defaultPath, title, allowNewFolder);
  }
  bool ChooseFile(std::string& out, const std::string& defaultPath, const std::string& title,
                  const std::vector<std::string>* types, bool allowNewFolder) override {
    return Pickers::chooseFile(out, defaultPath, title, types, allowNewFolder);
  }
  bool ChooseFileOfDefaultType(std::string& out, const std::string& defaultPath, const std::string& title,
                               const std::vector<std::string>* types, bool allowNewFolder,
                               const std::string& defaultType) override {
    return Pickers::chooseFile(out, defaultPath, title, types, allowNewFolder, defaultType);
  }
  bool ChooseFiles(std::vector<std::string>& out, const std::string& defaultPath, const std::string& title,
                   const std::vector<std::string>* types, bool allowNewFolder) override {
    return Pickers::chooseFiles(out, defaultPath, title, types, allowNewFolder);
  }
  bool SaveFile(std::string& out, const std::string& defaultPath, const std::string& defaultName,
                const std::string& title, const std::vector<std::string>* types) override {
    return Pickers::saveFile(out, defaultPath, defaultName, title, types);
  }
};

}  // namespace

// ---- SKNavigationAgentWorker ----

SKNavigationAgentWorker::SKNavigationAgentWorker(const std::vector<std::string>& arguments,
                                                 const std::string& agentPath)
    : m_arguments(arguments), m_agentPath(agentPath) {}

SKNavigationAgentWorker::~SKNavigationAgentWorker() = default;

void SKNavigationAgentWorker::GetProgressMessage(std::string& message) {
  message = "Please interact with the Navigation Services dialog";
}

std::string SKNavigationAgentWorker::DefaultAgentPath() {
  std::string folder;
  DiskUtils::GetAppBundlePath(folder);
  if (folder.empty()) return "";
  return PathUtils::AppendPathComponent(folder, kNavigationAgentName);
}

bool SKNavigationAgentWorker::DoWork() {
  if (m_done) return true;
  try {
    RunAgent();
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in SKNavigationAgentWorker->DoWork:");
    SKLog("Exception description: %s", e.what());
  } catch (...) {
    SKLog("Unexpected exception in SKNavigationAgentWorker->DoWork:");
  }
  m_done = true;
  return true;
}

void SKNavigationAgentWorker::TakeLine(const std::string& line) {
  if (line.compare(0, kChosenPrefixLength, kChosenPrefix) != 0) return;
  // Only the line end goes: a name may begin or end with blanks.
  std::string path = line.substr(kChosenPrefixLength);
  if (!path.empty() && path.back() == '\r') path.pop_back();
  m_chosenPaths.push_back(path);
  m_chosen = true;
}

void SKNavigationAgentWorker::RunAgent() {
  const std::string executable = m_agentPath.empty() ? DefaultAgentPath() : m_agentPath;
  if (SKLogIsActiveFor(SKDebug::PICKERS_LOGGING)) {
    std::string command = executable;
    for (const std::string& argument : m_arguments) command += " " + argument;
    SKLog("Command being issued: '%s'\n", command.c_str());
  }
  if (executable.empty()) {
    SKLog("SKNavigationAgentWorker: the navigation agent's path is unknown");
    return;
  }

  // Both ends close on exec, so no other child can hold the write end open; the
  // agent gets its copy as standard output through dup2.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    SKLog("SKNavigationAgentWorker: pipe failed: %s", strerror(errno));
    return;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(executable.c_str()));
  for (const std::string& argument : m_arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    SKLog("SKNavigationAgentWorker: cannot start '%s': %s", executable.c_str(), strerror(rc));
    return;
  }

  // Whole lines, however long: a path may run to 4096 bytes.
  std::string pending;
  bool dropping = false;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') {
        if (!dropping) TakeLine(pending);
        pending.clear();
        dropping = false;
      } else if (!dropping) {
        pending.push_back(buffer[i]);
        if (pending.size() > kMaxAnswerLine) {
          SKLog("SKNavigationAgentWorker: dropped an answer line over %zu bytes", kMaxAnswerLine);
          pending.clear();
          dropping = true;
        }
      }
    }
  }
  if (!dropping && !pending.empty()) TakeLine(pending);
  close(fds[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool SKNavigationAgentWorker::GetChosenPath(std::string& path) const {
  path.clear();
  if (!m_chosen || m_chosenPaths.empty()) return false;
  path = m_chosenPaths.front();
  return true;
}

bool SKNavigationAgentWorker::GetChosenPaths(std::vector<std::string>& paths) const {
  paths.clear();
  if (!m_chosen) return false;
  paths = m_chosenPaths;
  return true;
}

// ---- Pickers ----

void Pickers::SetAgentPath(const std::string& path) { AgentPathSetting() = path; }
const std::string& Pickers::GetAgentPath() { return AgentPathSetting(); }

bool Pickers::chooseDirectory(std::string& path, const std::string& defaultPath, const std::string& title,
                              bool allowNewFolder) {
  std::string chosen;
  if (UseAgent()) {
    if (!AgentChoosePath(AgentArguments("-chDir", &defaultPath, title, nullptr, allowNewFolder, nullptr), chosen))
      return false;
  } else {
    OpenPanel panel(Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER, title, "Choose Folder", false);
    panel.dialog.set_create_folders(allowNewFolder);
    panel.StartIn(defaultPath);
    if (!RunPanel(panel.dialog)) return false;
    chosen = panel.dialog.get_filename();
    if (chosen.empty()) return false;
  }
  path = PathUtils::AddTrailingSlash(chosen);
  return true;
}

bool Pickers::chooseDirectories(std::vector<std::string>& paths, const std::string& defaultPath,
                                const std::string& title, bool allowNewFolder) {
  if (UseAgent())
    return AgentChoosePaths(AgentArguments("-chDirList", &defaultPath, title, nullptr, allowNewFolder, nullptr),
                            paths);
  OpenPanel panel(Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER, title, "Choose Folders", true);
  panel.dialog.set_create_folders(allowNewFolder);
  panel.StartIn(defaultPath);
  if (!RunPanel(panel.dialog)) return false;
  const std::vector<std::string> chosen = panel.dialog.get_filenames();
  if (chosen.empty()) return false;
  for (const std::string& folder : chosen) paths.push_back(PathUtils::AddTrailingSlash(folder));
  return true;
}

bool Pickers::chooseApplication(std::string& path, const std::string& prompt) {
  std::string chosen;
  if (UseAgent()) {
    if (!AgentChoosePath(AgentArguments("-chApp", nullptr, prompt, nullptr, false, nullptr), chosen)) return false;
  } else {
    // Applications are their desktop entries.
    OpenPanel panel(Gtk::FILE_CHOOSER_ACTION_OPEN, prompt, "Choose Application", false);
    auto filter = Gtk::FileFilter::create();
    filter->add_pattern("*.desktop");
    panel.dialog.set_filter(filter);
    panel.StartIn("/usr/share/applications");
    if (!RunPanel(panel.dialog)) return false;
    chosen = panel.dialog.get_filename();
    if (chosen.empty()) return false;
  }
  path = ResolveAliasesAndSymlinks(chosen);
  return true;
}

bool Pickers::chooseFile(std::string& path, const std::string& defaultPath, const std::string& title,
                         const std::vector<std::string>* types, bool allowNewFolder, const std::string& defaultType) {
  std::string chosen;
  if (UseAgent()) {
    if (!AgentChoosePath(
            AgentArguments("-chFile", &defaultPath, title, nullptr, allowNewFolder, types, defaultType), chosen))
      return false;
  } else {
    OpenPanel panel(Gtk::FILE_CHOOSER_ACTION_OPEN, title, "Open", false);
    ApplyTypes(panel.dialog, types, defaultType);
    panel.StartIn(defaultPath);
    if (!RunPanel(panel.dialog)) return false;
    chosen = panel.dialog.get_filename();
    if (chosen.empty()) return false;
  }
  path = chosen;
  return true;
}

bool Pickers::chooseFiles(std::vector<std::string>& paths, const std::string& defaultPath,
                          const std::string& title, const std::vector<std::string>* types, bool allowNewFolder) {
  if (UseAgent())
    return AgentChoosePaths(AgentArguments("-chList", &defaultPath, title, nullptr, allowNewFolder, types), paths);
  OpenPanel panel(Gtk::FILE_CHOOSER_ACTION_OPEN, title, "Open", true);
  ApplyTypes(panel.dialog, types);
  panel.StartIn(defaultPath);
  if (!RunPanel(panel.dialog)) return false;
  const std::vector<std::string> chosen = panel.dialog.get_filenames();
  if (chosen.empty()) return false;
  paths.insert(paths.end(), chosen.begin(), chosen.end());
  return true;
}

bool Pickers::saveFile(std::string& path, const std::string& defaultPath, const std::string& defaultName,
                       const std::string& title, const std::vector<std::string>* types) {
  std::string chosen;
  if (UseAgent()) {
    // The save panel always may make folders.
    if (!AgentChoosePath(AgentArguments("-svFile", &defaultPath, title, &defaultName, true, types), chosen))
      return false;
  } else {
    Gtk::FileChooserDialog dialog(title.empty() ? "Save" : title, Gtk::FILE_CHOOSER_ACTION_SAVE);
    dialog.add_button("_Cancel", Gtk::RESPONSE_CANCEL);
    dialog.add_button("_Save", Gtk::RESPONSE_ACCEPT);
    dialog.set_default_response(Gtk::RESPONSE_ACCEPT);
    dialog.set_do_overwrite_confirmation(true);
    dialog.set_local_only(true);
    ApplyTypes(dialog, types);
    dialog.set_current_folder(StartFolder(defaultPath));
    if (!defaultName.empty()) dialog.set_current_name(defaultName);
    if (!RunPanel(dialog)) return false;
    chosen = dialog.get_filename();
    if (chosen.empty()) return false;
  }
  path = chosen;
  return true;
}

void InstallPickersAsChooserPanels() {
  static PickersChooserPanels panels;
  DiskUtils::SetChooserPanels(&panels);
}
