/*
 * Puts one shared flow around the native panels for choosing folders, opening files and saving. A
 * chooser answers false without panels, resolves its start folder from the caller's path or the
 * remembered one, and shows the panel; the file choosers also turn their type list into bare
 * extensions first. Only a confirmed choice updates the stored folder, so cancelling leaves the
 * preference as it was. That folder sits in the global preferences under the caller's key, so
 * dialogs passing the same key share it.
 */
#include "Settings/DiskUtilsChoosers.h"

#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Settings/CPreferences.h"

namespace DiskUtils {

namespace {

ChooserPanels* gPanels = nullptr;

// The answer points into the caller's vector, so that vector must stay alive and unchanged until
// the panel returns.
const std::vector<std::string>* TypesOrNull(const std::vector<std::string>& types) {
  return types.empty() ? nullptr : &types;
}

// An extension ends at ";" or at the end of its field. A dot it ends with was
// only a separator.
void FinishExtension(std::string& current, std::vector<std::string>& out) {
  while (!current.empty() && current.back() == '.') current.pop_back();
  // "*.*" arrives here with nothing collected, which is how it ends up as no restriction.
  if (!current.empty()) out.push_back(current);
  current.clear();
}

}  // namespace

void SetChooserPanels(ChooserPanels* panels) { gPanels = panels; }
ChooserPanels* GetChooserPanels() { return gPanels; }

std::vector<std::string> ParseFileTypeList(const std::string& typeList) {
  std::vector<std::string> fields;
  size_t start = 0;
  // The `<=` is harmless at the end of the string: the field found there is empty and is dropped,
  // and `start` then passes the size.
  while (start <= typeList.size()) {
    size_t bar = typeList.find('|', start);
    if (bar == std::string::npos) bar = typeList.size();
    // Empty fields vanish before pairing, so a closing "||" adds no pair; the odd and even
    // positions below count the kept fields only.
    if (bar > start) fields.push_back(typeList.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<std::string> extensions;
  if (fields.size() < 2) return extensions;
  // Patterns sit at the odd indexes. For "Images|*.jpg; *.png||" only field 1 is read, giving
  // "jpg" and "png".
  for (size_t i = 1; i < fields.size(); i += 2) {
    bool collecting = false;
    std::string current;
    for (char c : fields[i]) {
      if (c == ';') {
        FinishExtension(current, extensions);
        // Collecting pauses until the next star or dot, which keeps the space in "*.IPT; *.XMP"
        // out of the second extension.
        collecting = false;
      } else if (c == '*') {
        collecting = true;
      } else if (c == '.') {
        // The dot after the star only introduces the extension; later dots belong
        // to it, so "*.tar.gz" stays "tar.gz".
        if (collecting && !current.empty()) current.push_back(c);
        // A pattern without a star, such as ".jpg", starts collecting here too.
        collecting = true;
      } else if (collecting) {
        current.push_back(c);
      }
    }
    FinishExtension(current, extensions);
  }
  return extensions;
}

void GetChooserStartFolder(const std::string& key, const std::string& startPath, std::string& outFolder) {
  std::string path = startPath;
  if (!PathExists(path)) path = CPreferences::GetPreferences()->GetString(key, "");
  // `startPath` was copied above, so clearing here does no harm even when both arguments are the
  // same string.
  outFolder.clear();
  // A file stands for its folder; the walk ends at "/" at the latest.
  for (int depth = 0; depth < 4096; ++depth) {
    FileInfo info;
    // Giving up here leaves the folder empty. A remembered folder that has since been deleted is
    // not replaced by its parent.
    if (path.empty() || !GetFileInfoStat(info, path)) return;
    if (info.kindBits & kKindFolder) {
      outFolder = path;
      return;
    }
    // Only something that exists but is no folder gets here, normally once: "/a/b.txt" leads to
    // "/a". The loop's limit ends the walk even if the path stopped getting shorter.
    path = PathUtils::GetParentPath(PathUtils::RemoveTrailingSlash(path));
  }
}

void RememberChooserFolder(const std::string& key, const std::string& folder) {
  CPreferences::GetPreferences()->SetString(key, folder);
}

bool ChooseFolder(std::string& path, const std::string& title, const std::string& key, bool allowNewFolder) {
  if (!gPanels) return false;
  std::string start;
  GetChooserStartFolder(key, path, start);
  // The panel writes to a local because `path` is input and output at once and must survive a
  // cancel.
  std::string chosen;
  if (!gPanels->ChooseDirectory(chosen, start, title, allowNewFolder)) return false;
  path = chosen;
  RememberChooserFolder(key, path);
  return true;
}

bool ChooseFile(const std::string& startPath, const std::string& typeList, const std::string& title,
                std::string& outPath, const std::string& key, bool allowNewFolder,
                const std::string& defaultExtension) {
  if (!gPanels) return false;
  std::string start;
  GetChooserStartFolder(key, startPath, start);
  const std::vector<std::string> types = ParseFileTypeList(typeList);
  std::string chosen;
  const bool confirmed =
      defaultExtension.empty()
          ? gPanels->ChooseFile(chosen, start, title, TypesOrNull(types), allowNewFolder)
          : gPanels->ChooseFileOfDefaultType(chosen, start, title, TypesOrNull(types), allowNewFolder, defaultExtension);
  if (!confirmed) return false;
  outPath = chosen;
  RememberChooserFolder(key, PathUtils::GetParentPath(outPath));
  return true;
}

bool ChooseFiles(const std::string& startPath, const std::string& typeList, const std::string& title,
                 std::vector<std::string>& outPaths, const std::string& key, bool allowNewFolder) {
  if (!gPanels) return false;
  std::string start;
  GetChooserStartFolder(key, startPath, start);
  const std::vector<std::string> types = ParseFileTypeList(typeList);
  // The caller may pass paths gathered earlier. With two already there, the first new one is at
  // index 2, and its folder is the one to remember.
  const size_t before = outPaths.size();
  if (!gPanels->ChooseFiles(outPaths, start, title, TypesOrNull(types), allowNewFolder)) return false;
  if (outPaths.size() > before) RememberChooserFolder(key, PathUtils::GetParentPath(outPaths[before]));
  return true;
}

bool ChooseSaveFile(const std::string& startPath, const std::string& typeList, const std::string& title,
                    const std::string& defaultName, std::string& outPath, const std::string& key) {
  if (!gPanels) return false;
  std::string start;
  GetChooserStartFolder(key, startPath, start);
  const std::vector<std::string> types = ParseFileTypeList(typeList);
  std::string chosen;
  // The panel takes the name before the title, the reverse of this function's own order; both are
  // strings, so a swap would still compile.
  if (!gPanels->SaveFile(chosen, start, defaultName, title, TypesOrNull(types))) return false;
  outPath = chosen;
  RememberChooserFolder(key, PathUtils::GetParentPath(outPath));
  return true;
}

}  // namespace DiskUtils
