// The program's file and folder choosers: each starts in the folder the user last
// used for the same purpose (a preference string under a key the calling dialog
// gives) and remembers the new choice. The panels themselves come from the native
// layer through ChooserPanels. Main thread only, since the panels are.
#pragma once

#include <string>
#include <vector>

namespace DiskUtils {

// The panels the choosers show; the native layer installs one. Each answers true
// when the user chose something and writes its output only then.
class ChooserPanels {
 public:
  virtual ~ChooserPanels() = default;
  // `defaultPath` and `title` may be empty; null `types` (or none) means every file.
  virtual bool ChooseDirectory(std::string& out, const std::string& defaultPath, const std::string& title,
                               bool allowNewFolder) = 0;
  virtual bool ChooseFile(std::string& out, const std::string& defaultPath, const std::string& title,
                          const std::vector<std::string>* types, bool allowNewFolder) = 0;
  // The same panel starting with the files of `defaultType`, one of `types`; panels
  // that cannot start with one type show them all.
  virtual bool ChooseFileOfDefaultType(std::string& out, const std::string& defaultPath, const std::string& title,
                                       const std::vector<std::string>* types, bool allowNewFolder,
                                       const std::string& defaultType) {
    (void)defaultType;
    return ChooseFile(out, defaultPath, title, types, allowNewFolder);
  }
  // Appends the chosen paths.
  virtual bool ChooseFiles(std::vector<std::string>& out, const std::string& defaultPath,
                           const std::string& title, const std::vector<std::string>* types,
                           bool allowNewFolder) = 0;
  virtual bool SaveFile(std::string& out, const std::string& defaultPath, const std::string& defaultName,
                        const std::string& title, const std::vector<std::string>* types) = 0;
};

// Installs the panels (not owned; null removes them). Without panels every chooser answers false.
void SetChooserPanels(ChooserPanels* panels);
ChooserPanels* GetChooserPanels();

// Folder panel starting at `path` (or the remembered folder); on success `path` is
// the chosen folder and is remembered under `key`. False when cancelled.
bool ChooseFolder(std::string& path, const std::string& title, const std::string& key, bool allowNewFolder);
// One file; on success remembers the file's folder. A default extension, one of the
// list's, is the type the panel starts with.
bool ChooseFile(const std::string& startPath, const std::string& typeList, const std::string& title,
                std::string& outPath, const std::string& key, bool allowNewFolder,
                const std::string& defaultExtension = "");
// Several files, appended to `outPaths`; on success remembers the folder of the first one.
bool ChooseFiles(const std::string& startPath, const std::string& typeList, const std::string& title,
                 std::vector<std::string>& outPaths, const std::string& key, bool allowNewFolder);
// A place to save to; on success remembers the chosen path's folder.
bool ChooseSaveFile(const std::string& startPath, const std::string& typeList, const std::string& title,
                    const std::string& defaultName, std::string& outPath, const std::string& key);

// The folder a chooser opens in: the start path when it exists, else the folder
// remembered under `key`; a file stands for its folder. Empty (the panel's own
// default) when neither can be examined.
void GetChooserStartFolder(const std::string& key, const std::string& startPath, std::string& outFolder);
// Stores the folder under the key in the global preferences.
void RememberChooserFolder(const std::string& key, const std::string& folder);
// The extensions of a "|"-separated list of description and pattern pairs such as
// "IPTC/XMP files (*.IPT; *.XMP)|*.IPT; *.XMP||", in order. Empty means no
// restriction (also for "*.*").
std::vector<std::string> ParseFileTypeList(const std::string& typeList);

}  // namespace DiskUtils
