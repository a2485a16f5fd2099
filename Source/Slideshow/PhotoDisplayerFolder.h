// The photo displayer's side of a watched folder: the files that arrive, queued by
// modification time and shown once complete, the list of photos shown, and the
// resume file ".skdisp.dat" that remembers the newest photo shown so that the next
// show of the folder begins with the photos not shown yet. Others drop files into
// that folder, so the resume file is read only when it is a regular file and
// replaced through a work file and a rename. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Foundation/FindFiles.h"
#include "KIV/KIVBitmapBase.h"

class CCachedImage;

struct WatchedFile {
  std::string fileName;
  uint64_t dataSize = 0;
  int64_t modTime = 0;  // seconds since 1970
  uint32_t typeCode = 0;
  double lastChangeTime = 0;  // clock seconds when first seen or last seen to change
  std::shared_ptr<CCachedImage> imageItem;
};

inline constexpr const char* kPhotoDisplayerResumeName = ".skdisp.dat";

// The number at the start of the resume file's text (white space, optional sign,
// digits); 0 when there is none or it does not fit in 64 bits.
int64_t ParseResumeText(const std::string& text);
// 0 when the file is missing, not a regular file or unreadable.
int64_t ReadResumeFile(const std::string& folder);
// Replaces the file with the number and a line feed; false (nothing changed) when
// the folder is read-only or the name is taken by something other than a file.
bool WriteResumeFile(const std::string& folder, int64_t value);
// Removes the file itself (never what a link points at).
void DeleteResumeFile(const std::string& folder);

// Visible files that a format module claims; stores the type code in the record.
// Names in `known` (the files a rescan has already taken) are passed over unread.
class PhotoDisplayerFileFilter : public FindFiles::Filter {
 public:
  explicit PhotoDisplayerFileFilter(const std::set<std::string>* known = nullptr) : m_known(known) {}
  bool accept(DiskUtils::FileInfo& record, const std::string& folder, const std::string& name) override;

 private:
  const std::set<std::string>* m_known;
};

// Whether the file ends with FF D9 or the image-preferences trailer.
bool PhotoFileLooksComplete(const std::string& path);

// The forward Fisher-Yates steps over rand(); nothing below two elements.
void ShuffleWatchedFiles(std::vector<WatchedFile>& files, const std::function<unsigned()>& random);
void ShuffleIndexes(std::vector<int32_t>& values, const std::function<unsigned()>& random);
// rand() as an unsigned number.
unsigned StandardRandom();

class PhotoDisplayerSource {
 public:
  // Loads one file's bitmap; *longSide the side it aimed at.
  using Loader = std::function<KIVBitmapBasePtr(WatchedFile& file, const std::string& folder, int width, int height,
                                                int profileID, int* longSide)>;
  struct Settings {
    bool redisplay = false;
    double redisplaySeconds = 30;
    bool shuffle = false;
  };

  PhotoDisplayerSource(std::function<double()> clock, Loader loader);

  void PrepareFolder(const std::string& path);
  void ScanFolder();
  bool HasReadyNewFile();
  WatchedFile& FirstNewFile() { return m_newFiles.begin()->second; }
  void DropFirstNewFile();
  void MoveFirstNewFileToList();
  void MoveShownFilesToList(int64_t time);
  bool IsFileReady(WatchedFile& file);
  bool FileStillExists(const WatchedFile& file) const;

  int start_index() const { return static_cast<int>(m_shownFiles.size()); }
  int count() const { return static_cast<int>(m_shownFiles.size()) + 1; }
  KIVBitmapBasePtr load(int index, int width, int height, int profileID, int* reportedIndex, const Settings& settings);

  const std::vector<WatchedFile>& shownFiles() const { return m_shownFiles; }
  const std::multimap<int64_t, WatchedFile>& newFiles() const { return m_newFiles; }
  int64_t newestShownTime() const { return m_newestShownTime; }
  const std::string& folder() const { return m_displayFolder; }
  // False once the folder has gone: the show stops.
  bool folderExists() const { return m_folderExists; }
  void setRandom(std::function<unsigned()> random) { m_random = std::move(random); }

 private:
  std::function<double()> m_clock;
  Loader m_loader;
  std::function<unsigned()> m_random;
  std::string m_displayFolder;
  std::vector<WatchedFile> m_shownFiles;
  std::set<std::string> m_seenNames;
  std::multimap<int64_t, WatchedFile> m_newFiles;
  int64_t m_newestShownTime = 0;
  double m_lastScanTime = 0;
  double m_lastNewPhotoTime = 0;
  bool m_folderExists = true;
};
