/*
 * Moves selects lists between text files and a contact sheet's selection. On the way out, the
 * selected cells become item names, the names become one block of bytes, and the block replaces
 * the target through a work file. On the way in, the chosen files are read one after another into
 * a single list, which goes to SelectFromSelectsFile in one call. The two menu commands only add
 * the choosers around these steps.
 */
#include "Browser/SelectsFile.h"

#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Document/SKDocAccess.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTFileIO.h"
#include "Foundation/XMLDocument.h"
#include "Settings/DiskUtilsChoosers.h"

// Appends without clearing `names`, which lets several files build one list. Repeated names are
// kept. For example, "a.jpg\r\n\r\n  b.jpg \n" adds "a.jpg" and "b.jpg".
void ParseSelectsText(const std::string& text, std::vector<std::string>& names) {
  std::string remaining = text;
  std::vector<std::string> lines;
  SplitLines(remaining, lines);
  for (std::string& line : lines) {
    // Only ASCII white space goes, so a byte-order mark stays part of the first name.
    TrimString(line);
    if (!line.empty()) names.push_back(std::move(line));
  }
}

void ReadSelectsFile(const std::string& path, std::vector<std::string>& names) {
  if (path.empty() || !DiskUtils::PathExists(path)) return;
  std::string text;
  if (!ReadFileToString(path, text)) return;
  ParseSelectsText(text, names);
}

bool WriteSelectsFile(const std::string& path, const std::vector<std::string>& names) {
  if (path.empty() || names.empty()) return false;
  std::string bytes;
  for (const std::string& name : names) {
    bytes += name;
    bytes += '\n';
  }
  // vtfwrite takes a 32-bit length, so this test must come before the cast below: 4294967306 bytes
  // would otherwise be cut to 10.
  if (bytes.size() > UINT32_MAX) return false;
  const std::string work = path + ".skwork";
  VTFILE* file = vtfopen(work.c_str(), "wb", false, true);
  if (!file) return false;
  const bool written = vtfwrite(file, bytes.data(), static_cast<uint32_t>(bytes.size()));
  vtfclose(file);
  // A failed write short-circuits the rename, so an incomplete work file never replaces the
  // target. Either failure removes the work file.
  if (!written || !DiskUtils::Rename(work, path)) {
    DiskUtils::DeleteFile(work);
    return false;
  }
  return true;
}

bool SaveSelectsToPath(ContactSheetGridModel* grid, const std::string& path) {
  CSKDoc* document = grid ? grid->Document() : nullptr;
  if (!document) return false;
  std::vector<unsigned long> cells;
  grid->SelectedCellsInSortedOrder(&cells);
  std::vector<std::string> names;
  names.reserve(cells.size());
  // Names are looked up cell by cell in sorted order, and that order becomes the line order of the
  // file.
  for (unsigned long cell : cells) names.push_back(SKDoc_ItemName(document, static_cast<uint32_t>(cell)));
  return WriteSelectsFile(path, names);
}

void SaveSelectsToTextFile(ContactSheetGridModel* grid) {
  CSKDoc* document = grid ? grid->Document() : nullptr;
  if (!document) return;
  std::string path;
  if (!DiskUtils::ChooseSaveFile(SKDoc_GetPrimaryPath(document), "", kSaveSelectsChooserTitle,
                                 kSaveSelectsDefaultName, path, kSaveSelectsChooserKey))
    return;
  // A failed write is silent: the file layer has already retried the opening.
  SaveSelectsToPath(grid, path);
}

void LoadSelectsFromChosenFiles(ContactSheetGridModel* grid) {
  const std::string start = SKDoc_GetPrimaryPath(grid ? grid->Document() : nullptr);
  std::vector<std::string> paths;
  if (!DiskUtils::ChooseFiles(start, kLoadSelectsChooserTypes, kLoadSelectsChooserTitle, paths,
                              kLoadSelectsChooserKey, true))
    return;
  std::vector<std::string> names;
  for (const std::string& path : paths) ReadSelectsFile(path, names);
  SelectFromSelectsFile(grid, names);
}
