// Before dropped files are copied or moved into a folder: refuses a drop that holds
// two files of the same name, and asks for every file whose name already exists
// in the folder whether to replace it; the answers shorten the list.
//
// Threads: main thread only; the questions run inside the dialog's modal loop.
#pragma once

#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

#include <string>
#include <vector>

#include "Source_GTK/Framework/SKWindowController.h"

class CopyExistsDialogController : public SKWindowController {
 public:
  // True when the copy should go ahead with the (possibly shortened) list; false
  // when nothing may be copied (duplicate names, the user stopped, nothing left).
  // `copying` says whether the drop copies or moves, so the question says so.
  static bool determineFilesToCopy(std::vector<std::string>& filesToCopy, const std::string& destinationDirectory,
                                   bool copying);
  // True when a file or folder exists in the folder under the file's name.
  static bool fileConflicts(const std::string& file, const std::string& destinationDirectory);

  CopyExistsDialogController();
  ~CopyExistsDialogController() override;

  bool shouldCascadeWindows() const { return false; }
  // Keeps the list (not owned) and the folder; the caller asks the first question.
  void setFilenames(std::vector<std::string>& files, const std::string& destinationDirectory, bool copying);
  void removeSkippedFiles();
  // Hides the window and schedules the next question.
  void findNextExistingFile();
  // Asks about the next conflicting file, or ends the modal loop when none is left.
  void processNextFile();
  bool userDidStop() const { return userWantsToStop; }

  void replaceClicked();
  void dontReplaceClicked();
  void stopClicked();
  void ignoreAction() {}

  // The close box stops, like the Stop button.
  bool WindowShouldClose() override;

 private:
  void endModal();
  void scheduleNextQuestion();
  bool applyToAll() const { return applyToAllCheckbox && applyToAllCheckbox->get_active(); }

  Gtk::Label* messageTextField = nullptr;
  Gtk::CheckButton* applyToAllCheckbox = nullptr;
  bool userWantsToStop = false;
  std::vector<std::string>* filesToCopy = nullptr;
  std::vector<std::string> filesToSkip;
  std::string destinationDirectory;
  size_t filesEnumerator = 0;  // index of the next file to look at
  bool m_copying = false;      // the drop copies (else it moves)
  std::string currentFilePath;
  sigc::connection m_pendingQuestion;
  bool m_finished = false;  // no question is left; the modal loop must not (or no longer) run
};
