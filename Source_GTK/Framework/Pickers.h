// The program's open, choose-folder, choose-application and save panels. With the
// preference "RunNavServicesDialogsInSeparateProcess" on (the default) each panel
// is shown by the navigation agent, a separate program beside the program's own
// executable, started with an argument vector and read through a pipe; with it off
// the panel runs in this process. Pickers: main thread only.
#pragma once

#include <string>
#include <vector>

#include "Foundation/ThreadedWorker.h"

// File name of the navigation agent, found in the folder of the running program.
inline constexpr char kNavigationAgentName[] = "SKNavigationAgent";

// Runs the agent once and collects the paths it prints on "CHOSEN:" lines. DoWork
// runs on the worker thread of RunNavAgentWorker; the results are read on the main
// thread after the run has ended, so no lock is needed.
class SKNavigationAgentWorker : public CWorker {
 public:
  // `agentPath` empty: the agent beside the running program.
  explicit SKNavigationAgentWorker(const std::vector<std::string>& arguments, const std::string& agentPath = "");
  ~SKNavigationAgentWorker() override;

  // Starts the agent, reads its output to the end and waits for it. Once done,
  // does nothing. A failure to start it leaves nothing chosen; true in every case.
  bool DoWork() override;
  bool IsDone() override { return m_done; }
  int GetPercentComplete() override { return 0; }
  void GetProgressMessage(std::string& message) override;

  // Empties `path`; false when nothing was chosen, else the first chosen path.
  bool GetChosenPath(std::string& path) const;
  // Clears `paths`; false when nothing was chosen, else every chosen path in order.
  bool GetChosenPaths(std::vector<std::string>& paths) const;

  // The agent beside the running program's executable; "" when that is unknown.
  static std::string DefaultAgentPath();

 private:
  void RunAgent();
  void TakeLine(const std::string& line);

  std::vector<std::string> m_arguments;
  std::string m_agentPath;
  std::vector<std::string> m_chosenPaths;
  bool m_done = false;
  bool m_chosen = false;
};

// Each method answers true when the user chose something and writes its result
// only then (the list methods through the agent clear the list first). An empty
// default path, title or name counts as not given; null or empty types allow every file.
class Pickers {
 public:
  // One folder; the result ends in "/".
  static bool chooseDirectory(std::string& path, const std::string& defaultPath, const std::string& title,
                              bool allowNewFolder);
  // One or more folders.
  static bool chooseDirectories(std::vector<std::string>& paths, const std::string& defaultPath,
                                const std::string& title, bool allowNewFolder);
  // One application (its desktop entry), links resolved.
  static bool chooseApplication(std::string& path, const std::string& prompt);
  // `defaultType`, one of `types`, is the type the panel starts with (empty: all of them).
  static bool chooseFile(std::string& path, const std::string& defaultPath, const std::string& title,
                         const std::vector<std::string>* types, bool allowNewFolder,
                         const std::string& defaultType = "");
  static bool chooseFiles(std::vector<std::string>& paths, const std::string& defaultPath,
                          const std::string& title, const std::vector<std::string>* types, bool allowNewFolder);
  static bool saveFile(std::string& path, const std::string& defaultPath, const std::string& defaultName,
                       const std::string& title, const std::vector<std::string>* types);

  // The agent the methods start; empty (the default) means the one beside the
  // running program. Tests point it at a stand-in.
  static void SetAgentPath(const std::string& path);
  static const std::string& GetAgentPath();
};

// Makes Pickers the panels of the portable choosers (DiskUtils::ChooseFolder, ...).
// Main thread, once at start-up.
void InstallPickersAsChooserPanels();
