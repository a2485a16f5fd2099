// The navigation agent's application object: reads the launch switches, shows the
// one panel they ask for and writes the answer lines to standard output. One
// thread: the main thread, which also runs the panel's modal loop.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Dialog;
}

// What the switches ask of the panel; each setting starts unset.
struct SKNavigationLaunchSettings {
  std::optional<std::string> defaultPath;              // "-dp:"
  std::optional<std::string> defaultName;              // "-dn:"
  std::optional<std::string> title;                    // "-pr:"
  std::optional<std::vector<std::string>> allowedTypes;  // "-tp:", cut at every ","
  bool allowNewFolder = false;                         // "-anf"
  std::optional<std::string> defaultType;              // "-de:", the open panel's first type
};

class SKNavigationAgent {
 public:
  enum class Mode { None, ChooseDirectory, ChooseDirectories, ChooseApplication, ChooseFile, ChooseFiles, SaveFile };

  // The mode named by the first argument (exact, case-sensitive), else None.
  static Mode ModeForSwitch(const char* firstArgument);
  // Scans every argument for options; the last occurrence of one wins, a value that
  // is not UTF-8 leaves its setting unset, anything else is ignored.
  static SKNavigationLaunchSettings ScanArguments(int argc, char** argv);

  // Shows the panel of the mode and writes its answer lines. The display must be open.
  void Run(Mode mode, const SKNavigationLaunchSettings& settings);

  // Single-choice panels: true when confirmed with a path, stored in `path`.
  bool chooseDirectory(std::string& path, const std::optional<std::string>& defaultPath,
                       const std::optional<std::string>& title, bool allowNewFolder);
  bool chooseApplication(std::string& path, const std::optional<std::string>& title);
  bool chooseFile(std::string& path, const std::optional<std::string>& defaultPath,
                  const std::optional<std::string>& title,
                  const std::optional<std::vector<std::string>>& types, bool allowNewFolder,
                  const std::optional<std::string>& defaultType = std::nullopt);
  bool saveFile(std::string& path, const std::optional<std::string>& defaultPath,
                const std::optional<std::string>& defaultName, const std::optional<std::string>& title,
                const std::optional<std::vector<std::string>>& types);
  // Multiple-choice panels: true when confirmed; the chosen paths are appended in order.
  bool chooseDirectories(std::vector<std::string>& paths, const std::optional<std::string>& defaultPath,
                         const std::optional<std::string>& title, bool allowNewFolder);
  bool chooseFiles(std::vector<std::string>& paths, const std::optional<std::string>& defaultPath,
                   const std::optional<std::string>& title,
                   const std::optional<std::vector<std::string>>& types, bool allowNewFolder);

  // One tick of the front-keeping timer: brings the panel forward when the user
  // went back to the program that started the agent (or no window is active).
  bool fireFrontmostTimer(Gtk::Dialog* panel);
};
