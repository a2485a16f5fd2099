#include "Variables/CCodeReplacementDialog.h"

#include "Foundation/MessageBoxQueue.h"
#include "Settings/CPreferences.h"
#include "Settings/DiskUtilsChoosers.h"
#include "Variables/CodeReplacement.h"

namespace {
constexpr const char* kChooserKey = "{95F4449D-EFF3-4AFA-AB91-4C515FF2528F}";
}  // namespace

const std::string& CCodeReplacementDialog::PositionName() {
  static const std::string name = "CodeReplacementDialog";
  return name;
}

const char* CCodeReplacementDialog::HelpText() {
  return "About Code Replacement\n\nCode Replacement is a feature in Skarda that can make it much faster to enter "
         "information with fewer errors.\n\nTo use Code Replacement, first prepare a text file in "
         "'tab'-separated format, with the first column having the 'Code' and the second column having the "
         "'Replacement text'.\n\nExample:\nAAPL\tApple Computer, Inc.\nMSFT\tMicrosoft Corporation\n\nThen use "
         "the 'Add...' button to add your text file to the list of text files that will be used with Code "
         "Replacement.  Then once you have closed the dialog and you are in the IPTC dialogs, you just enter "
         "\\code\\ and Skarda will look up the code and if found will use the corresponding 'Replacement text' "
         "and enter it for you.";
}

const char* CCodeReplacementDialog::BraceDelimiterMessage() {
  return "Please choose a different Code Replacement delimiter.  The { and } characters are reserved for use "
         "with variables.";
}

void CCodeReplacementDialog::InitCodeReplacements() {
  m_delimiterText = std::string(1, CodeReplacement::GetDelimiter());
  m_defaultText = CodeReplacement::GetDefaultReplacement();
  m_files.clear();
  const CodeReplacementSettings stored = LoadCodeReplacementSettings(CPreferences::GetPreferences());
  if (stored.pathsStored)
    m_files = stored.paths;
  else if (!stored.path.empty())
    m_files.push_back(stored.path);
  m_selectedRow = -1;
}

bool CCodeReplacementDialog::AddFiles() {
  std::vector<std::string> chosen;
  if (!DiskUtils::ChooseFiles("", "UTF-8 text files (*.TXT)|*.TXT||", "Choose one or more files to load:", chosen,
                              kChooserKey, true))
    return false;
  m_files.insert(m_files.end(), chosen.begin(), chosen.end());
  return true;
}

void CCodeReplacementDialog::RemoveSelected() {
  if (m_selectedRow < 0 || m_selectedRow >= static_cast<int>(m_files.size())) return;
  m_files.erase(m_files.begin() + m_selectedRow);
  m_selectedRow = -1;
}

std::string CCodeReplacementDialog::SelectedPath() const {
  if (m_selectedRow < 0 || m_selectedRow >= static_cast<int>(m_files.size())) return "";
  return m_files[m_selectedRow];
}

void CCodeReplacementDialog::ReloadStoredFiles() { CodeReplacement::LoadCodeFiles(); }

char CCodeReplacementDialog::DelimiterFromText(const std::string& text) {
  return text.empty() ? CodeReplacement::kDefaultDelimiter : text[0];
}

bool CCodeReplacementDialog::ConfirmCodeReplacements() {
  const char delimiter = DelimiterFromText(m_delimiterText);
  if (delimiter == '{' || delimiter == '}') {
    AppUtils::MessageBox(BraceDelimiterMessage(), MB_OK, 0);
    return false;
  }
  CodeReplacementSettings settings;
  settings.paths = m_files;
  // The byte as stored by the old program: its unsigned value.
  settings.delimiter = static_cast<unsigned char>(delimiter);
  settings.defaultText = m_defaultText;
  SaveCodeReplacementSettings(CPreferences::GetPreferences(), settings);
  CPreferences::SavePreferences();
  CodeReplacement::LoadCodeReplacements();
  return true;
}
