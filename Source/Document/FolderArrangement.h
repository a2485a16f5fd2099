// The custom order of a contact sheet, kept with the photos: a hidden XML file
// ".skarrangement.dat" in each folder (file names), or the "FilesArray" of a
// multi-folder favourite's file (full paths). Main thread only, on behalf of the view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class XMLDocument;

inline constexpr const char* kArrangementFileName = ".skarrangement.dat";

// What the arrangement code needs of a contact-sheet document.
class ArrangementDocument {
 public:
  virtual ~ArrangementDocument() = default;
  // The document's cells, ascending.
  virtual std::vector<uint32_t> GetDocumentIDs() const = 0;
  // Folder path and file name of the item of a cell; empty for an unknown cell.
  virtual std::string ItemPathname(uint32_t cell) const = 0;
  virtual std::string ItemName(uint32_t cell) const = 0;
  // The document's folder paths in order.
  virtual std::vector<std::string> GetPaths() const = 0;
  virtual bool IsMultiFolderFavorite() const = 0;
  // Read and write the favourite's own file; false when that fails.
  virtual bool LoadMultiFolderFavorite(XMLDocument& doc) const = 0;
  virtual bool SaveMultiFolderFavorite(const XMLDocument& doc) const = 0;
};

// How reading one arrangement file went.
enum class ArrangementFileStatus { kRead, kMissing, kUnreadable, kMalformed, kNoFilesArray };

// The texts of the file's "FilesArray" (in document order) when the status is kRead.
ArrangementFileStatus ReadArrangementFile(const std::string& path, std::vector<std::string>& names);
// Writes the names as a new arrangement file through a work file renamed over the
// old one, so a failed write leaves the old file whole; false when any step failed.
bool WriteArrangementFile(const std::string& path, const std::vector<std::string>& names);

// Replaces `cells` by the stored order followed by every other cell ascending;
// true when a stored list was read. Never reports an error.
bool loadArrangement(const ArrangementDocument& document, std::vector<uint32_t>& cells);
// Stores the order; false only when writing a file failed (the folders after it are
// not written). Folders that no longer exist are skipped.
bool saveArrangement(const ArrangementDocument& document, const std::vector<uint32_t>& cells);
