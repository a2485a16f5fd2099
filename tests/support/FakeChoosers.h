// Stand-ins for what a user answers in the file choosers of a walk: each answer
// taken in turn, none left means Cancel. Installs itself for its lifetime and puts
// back what was there. (The snapshot stand-ins are in SnapshotTestSupport.h.)
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Settings/DiskUtilsChoosers.h"

namespace sktest {

class QueuedChoosers : public DiskUtils::ChooserPanels {
 public:
  QueuedChoosers() : m_previous(DiskUtils::GetChooserPanels()) { DiskUtils::SetChooserPanels(this); }
  ~QueuedChoosers() override { DiskUtils::SetChooserPanels(m_previous); }
  QueuedChoosers(const QueuedChoosers&) = delete;
  QueuedChoosers& operator=(const QueuedChoosers&) = delete;

  bool ChooseDirectory(std::string& out, const std::string&, const std::string& title, bool) override {
    return Next(out, title);
  }
  bool ChooseFile(std::string& out, const std::string& defaultPath, const std::string& title,
                  const std::vector<std::string>* types, bool) override {
    startFolders.push_back(defaultPath);
    fileTypes.push_back(types ? *types : std::vector<std::string>{});
    return Next(out, title);
  }
  bool ChooseFiles(std::vector<std::string>& out, const std::string&, const std::string& title,
                   const std::vector<std::string>*, bool) override {
    std::string one;
    if (!Next(one, title)) return false;
    out.push_back(one);
    return true;
  }
  bool SaveFile(std::string& out, const std::string&, const std::string& defaultName, const std::string& title,
                const std::vector<std::string>*) override {
    defaultNames.push_back(defaultName);
    return Next(out, title);
  }

  std::deque<std::string> answers;
  std::vector<std::string> titles;        // every panel shown, in order
  std::vector<std::string> defaultNames;  // the save panels' proposed names
  std::vector<std::string> startFolders;  // the single-file panels' start folders
  std::vector<std::vector<std::string>> fileTypes;  // and their extensions

 private:
  bool Next(std::string& out, const std::string& title) {
    titles.push_back(title);
    if (answers.empty()) return false;
    out = answers.front();
    answers.pop_front();
    return true;
  }
  DiskUtils::ChooserPanels* m_previous;
};

}  // namespace sktest
