/*
 * Decides which files of a copy or move may go into a folder where some names are already taken.
 * The static entry point first refuses a list that repeats a name, then returns at once if nothing
 * conflicts, and otherwise runs one modal dialog that asks about one conflicting file at a time.
 * Each answer either queues the next question on the idle loop or ends the modal run. Refused
 * files are collected during the run and taken out of the caller's list only after it ends.
 */
#include "Source_GTK/Browser/CopyExistsDialogController.h"

#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/messagedialog.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKTheme.h"

namespace {

// Lowercases by Unicode rules, so names that differ only in case compare equal; the text comes
// back unchanged if GLib returns null.
std::string LowerCased(const std::string& text) {
  gchar* lower = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
  std::string result = lower ? lower : text;
  g_free(lower);
  return result;
}

void ShowDuplicateNamesAlert() {
  Gtk::MessageDialog alert("Multiple files with the same name exist", false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_NONE,
                           true);
  alert.set_secondary_text(
      "At least one file being dragged has the same name as other files being dragged.  Duplicate filenames cannot "
      "exist in a single folder.  Please rename your files before dragging or use the \"Copy/Move Photos...\" "
      "command on the File menu to rename files during the copy or move operation.");
  alert.add_button("Cancel", Gtk::RESPONSE_CANCEL);
  alert.signal_response().connect([&alert](int) { SKModal::Abort(&alert); });
  // Returning true stops GTK's default handling, which would destroy the dialog while this
  // function still owns it on the stack.
  alert.signal_delete_event().connect([&alert](GdkEventAny*) {
    SKModal::Abort(&alert);
    return true;
  });
  SKModal::RunForWindow(alert);
  alert.hide();
}

}  // namespace

bool CopyExistsDialogController::fileConflicts(const std::string& file, const std::string& destinationDirectory) {
  const std::string target = destinationDirectory + "/" + PathUtils::GetLastPathComponent(file);
  // lstat does not follow links, so even a dangling symbolic link at the target counts as a
  // conflict.
  struct stat info {};
  return ::lstat(target.c_str(), &info) == 0;
}

// Returns true when the operation may go ahead with what is left in filesToCopy. The list may have
// been shortened even when the result is false, as after a stop that follows a "don't replace".
bool CopyExistsDialogController::determineFilesToCopy(std::vector<std::string>& filesToCopy,
                                                      const std::string& destinationDirectory, bool copying) {
  std::set<std::string> seen;
  for (const std::string& file : filesToCopy) {
    // Only the last path component is compared: "a/IMG.jpg" and "b/img.JPG" both become "img.jpg",
    // so the second insert fails and the whole operation is refused.
    if (!seen.insert(LowerCased(PathUtils::GetLastPathComponent(file))).second) {
      ShowDuplicateNamesAlert();
      return false;
    }
  }
  if (std::none_of(filesToCopy.begin(), filesToCopy.end(),
                   [&](const std::string& file) { return fileConflicts(file, destinationDirectory); }))
    return true;

  CopyExistsDialogController controller;
  Gtk::Window* window = controller.GetWindow();
  // Without its window nobody could be asked; nothing may then be replaced.
  if (!window) return false;
  if (!controller.RestoreFrame()) window->move(20, 40);
  controller.setFilenames(filesToCopy, destinationDirectory, copying);
  // The first question is ready before the window shows, so no answer can come
  // before it is asked.
  controller.processNextFile();
  // If the conflicts vanished since the check above, processNextFile has already finished, and a
  // modal run started now would have no question to end it.
  if (!controller.m_finished) SKModal::RunForWindow(*window);
  controller.removeSkippedFiles();
  const bool goAhead = !filesToCopy.empty() && !controller.userDidStop();
  controller.SaveFrame();
  window->hide();
  return goAhead;
}

CopyExistsDialogController::CopyExistsDialogController() : SKWindowController("CopyExistsDialog") {
  messageTextField = dynamic_cast<Gtk::Label*>(GetOutlet("messageTextField"));
  applyToAllCheckbox = dynamic_cast<Gtk::CheckButton*>(GetOutlet("applyToAllCheckbox"));
  if (auto* button = dynamic_cast<Gtk::Button*>(GetOutlet("replaceButton")))
    button->signal_clicked().connect([this] { replaceClicked(); });
  if (auto* button = dynamic_cast<Gtk::Button*>(GetOutlet("dontReplaceButton")))
    button->signal_clicked().connect([this] { dontReplaceClicked(); });
  if (auto* button = dynamic_cast<Gtk::Button*>(GetOutlet("stopButton")))
    button->signal_clicked().connect([this] { stopClicked(); });
  if (GetWindow()) SKTheme::skinWindow(*GetWindow());
}

// The idle callback captures this, so it must not outlive the controller.
CopyExistsDialogController::~CopyExistsDialogController() { m_pendingQuestion.disconnect(); }

void CopyExistsDialogController::scheduleNextQuestion() {
  // Dropping any earlier callback keeps at most one question pending; returning false below makes
  // the callback run once.
  m_pendingQuestion.disconnect();
  m_pendingQuestion = Glib::signal_idle().connect([this] {
    processNextFile();
    return false;
  });
}

// Keeps a pointer to the caller's vector, which must outlive the dialog run.
void CopyExistsDialogController::setFilenames(std::vector<std::string>& files, const std::string& directory,
                                              bool copying) {
  filesToCopy = &files;
  m_copying = copying;
  destinationDirectory = directory;
  filesEnumerator = 0;
  m_finished = false;
}

void CopyExistsDialogController::removeSkippedFiles() {
  if (!filesToCopy) return;
  // Matches full paths as they were given. Erasing waits until now because filesEnumerator indexes
  // this vector while questions are being asked.
  std::set<std::string> skip(filesToSkip.begin(), filesToSkip.end());
  filesToCopy->erase(std::remove_if(filesToCopy->begin(), filesToCopy->end(),
                                    [&](const std::string& file) { return skip.count(file) != 0; }),
                     filesToCopy->end());
}

void CopyExistsDialogController::findNextExistingFile() {
  if (Gtk::Window* window = GetWindow()) window->hide();
  scheduleNextQuestion();
}

void CopyExistsDialogController::processNextFile() {
  if (!filesToCopy) return;
  while (filesEnumerator < filesToCopy->size()) {
    // The index moves past the file before the question, so a later answer continues with the next
    // one.
    const std::string file = (*filesToCopy)[filesEnumerator++];
    if (!fileConflicts(file, destinationDirectory)) continue;
    currentFilePath = file;
    if (messageTextField)
      messageTextField->set_text(StringPrintf(
          "An item named \"%s\" already exists in this location. Do you want to replace it with the one you are "
          "%s?",
          PathUtils::GetLastPathComponent(file).c_str(), m_copying ? "copying" : "moving"));
    if (Gtk::Window* window = GetWindow()) window->present();
    return;
  }
  endModal();
}

void CopyExistsDialogController::endModal() {
  m_pendingQuestion.disconnect();
  m_finished = true;
  if (Gtk::Window* window = GetWindow()) SKModal::Abort(window);
}

// Nothing is recorded for a replacement: a file missing from filesToSkip stays in the list. With
// apply-to-all, the remaining conflicts therefore stay too.
void CopyExistsDialogController::replaceClicked() {
  if (applyToAll())
    endModal();
  else
    findNextExistingFile();
}

void CopyExistsDialogController::dontReplaceClicked() {
  if (!currentFilePath.empty()) filesToSkip.push_back(currentFilePath);
  if (!applyToAll()) {
    findNextExistingFile();
    return;
  }
  // Starts after the file just answered. With A, B, C where B and C conflict, the question about B
  // leaves the index at 2, so only C is checked and skipped here.
  if (filesToCopy)
    for (; filesEnumerator < filesToCopy->size(); ++filesEnumerator)
      if (fileConflicts((*filesToCopy)[filesEnumerator], destinationDirectory))
        filesToSkip.push_back((*filesToCopy)[filesEnumerator]);
  endModal();
}

void CopyExistsDialogController::stopClicked() {
  userWantsToStop = true;
  endModal();
}

// Closing the window counts as Stop; false keeps the window in place, and determineFilesToCopy
// hides it after saving its frame.
bool CopyExistsDialogController::WindowShouldClose() {
  stopClicked();
  return false;
}
