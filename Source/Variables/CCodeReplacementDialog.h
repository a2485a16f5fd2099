// The Code Replacement dialog's logic: the ordered list of code files, the
// delimiter and the default replacement, with add, remove, reload and confirm.
// The window controller exchanges the members with its controls around every
// call. Main thread only.
#pragma once

#include <string>
#include <vector>

class CCodeReplacementDialog {
 public:
  // "CodeReplacementDialog"
  static const std::string& PositionName();
  static const char* HelpText();
  static const char* BraceDelimiterMessage();

  // Fills the members from the current settings; no row selected.
  void InitCodeReplacements();
  // Appends the files chosen in the multiple-file chooser; false when cancelled.
  bool AddFiles();
  // Deletes the selected row and clears the selection; nothing without one.
  void RemoveSelected();
  // The selected row's path; "" without one.
  std::string SelectedPath() const;
  // Reloads the code files from the stored list (not from the rows shown).
  static void ReloadStoredFiles();
  // The delimiter byte the field stands for: the backslash when empty, else its first byte.
  static char DelimiterFromText(const std::string& text);
  // Stores the three settings, saves and reloads; false (after the message, nothing
  // stored) when the delimiter is a brace.
  bool ConfirmCodeReplacements();

  std::vector<std::string> m_files;  // full paths, in order
  int m_selectedRow = -1;
  std::string m_delimiterText;
  std::string m_defaultText;
};
