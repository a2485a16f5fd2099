#include "Slideshow/PhotoDisplayerFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Cache/CCachedImage.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/VTFileIO.h"
#include "Slideshow/SlideshowBitmap.h"
#include "KIV/KIV.h"
#include "KIV/KIVImagePrefsTrailer.h"
#include "Records/KIVPrefs.h"
#include "KIV/Formats/KIVJPEGCodec.h"

namespace {

constexpr double kRescanSeconds = 0.5;
constexpr double kSettleSeconds = 3.0;
constexpr uint32_t kUntyped = 0x3F3F3F3F;  // '????'
constexpr uint32_t kIllegal = 0x494C474C;  // 'ILGL'
constexpr uint32_t kProxy = 0x50525859;    // 'PRXY'

std::string ResumePath(const std::string& folder) { return PathUtils::AppendPathComponent(folder, kPhotoDisplayerResumeName); }

}  // namespace

int64_t ParseResumeText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
  // Accumulate negatively so that the smallest value fits too.
  int64_t value = 0;
  const int64_t lowest = std::numeric_limits<int64_t>::min();
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    if (value < (lowest + digit) / 10) return 0;
    value = value * 10 - digit;
  }
  if (negative) return value;
  if (value == lowest) return 0;
  return -value;
}

int64_t ReadResumeFile(const std::string& folder) {
  const std::string path = ResumePath(folder);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  // The number and its leading white space fit in far less; the rest is ignored.
  char buffer[256];
  ssize_t got;
  do {
    got = read(fd, buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  close(fd);
  if (got <= 0) return 0;
  return ParseResumeText(std::string(buffer, static_cast<size_t>(got)));
}

bool WriteResumeFile(const std::string& folder, int64_t value) {
  const std::string path = ResumePath(folder);
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
  std::string work = path + ".XXXXXX";
  const int fd = mkstemp(work.data());
  if (fd < 0) return false;
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%lld\n", static_cast<long long>(value));
  bool ok = length > 0;
  for (int written = 0; ok && written < length;) {
    const ssize_t n = write(fd, text + written, static_cast<size_t>(length - written));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<int>(n);
  }
  fchmod(fd, 0644);
  if (close(fd) != 0) ok = false;
  if (ok && rename(work.c_str(), path.c_str()) == 0) return true;
  unlink(work.c_str());
  return false;
}

void DeleteResumeFile(const std::string& folder) { unlink(ResumePath(folder).c_str()); }

bool PhotoDisplayerFileFilter::accept(DiskUtils::FileInfo& record, const std::string& folder, const std::string& name) {
  if ((record.kindBits & DiskUtils::kKindFolder) || name.empty() || name[0] == '.') return false;
  if (m_known && m_known->count(name)) return false;
  const std::string path = PathUtils::AppendPathComponent(folder, name);
  uint32_t type = 0;
  if (KIVGetType(&KIVPrefs::GetGlobalKIVPrefs(), path.c_str(), &type, true, true) != 0) return false;
  if (type == kUntyped || type == kIllegal || type == kProxy || type == 0) return false;
  record.typeCode = type;
  return true;
}

bool PhotoFileLooksComplete(const std::string& path) {
  bool complete = false;
  if (KIVBasicJPEGIsComplete(path.c_str(), &complete) == 0 && complete) return true;
  VTFILE* file = vtfopen(path.c_str(), "rb", false, false);
  if (!file) return false;
  bool trailer = false;
  const int status = KIVEndsWithPrefsBlock(file, &trailer);
  vtfclose(file);
  return status == 0 && trailer;
}

unsigned StandardRandom() { return static_cast<unsigned>(std::rand()); }

template <class T>
static void ShuffleForward(std::vector<T>& values, const std::function<unsigned()>& random) {
  const size_t n = values.size();
  if (n < 2) return;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = i + random() % (n - i);
    if (i != j) std::swap(values[i], values[j]);
  }
}

void ShuffleWatchedFiles(std::vector<WatchedFile>& files, const std::function<unsigned()>& random) {
  ShuffleForward(files, random);
}
void ShuffleIndexes(std::vector<int32_t>& values, const std::function<unsigned()>& random) {
  ShuffleForward(values, random);
}

PhotoDisplayerSource::PhotoDisplayerSource(std::function<double()> clock, Loader loader)
    : m_clock(std::move(clock)), m_loader(std::move(loader)), m_random(&StandardRandom) {}

void PhotoDisplayerSource::PrepareFolder(const std::string& path) {
  m_displayFolder = path;
  m_seenNames.clear();
  m_newFiles.clear();
  m_newestShownTime = ReadResumeFile(path);
  ScanFolder();
  if (m_newestShownTime != 0) MoveShownFilesToList(m_newestShownTime);
  m_lastNewPhotoTime = m_clock();
}

void PhotoDisplayerSource::ScanFolder() {
  struct stat st;
  m_folderExists = !m_displayFolder.empty() && stat(m_displayFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  if (!m_folderExists) return;
  PhotoDisplayerFileFilter filter(&m_seenNames);
  FindFiles listing(m_displayFolder, FindFiles::kTopLevelOnly | FindFiles::kNoFolderRecords, filter);
  const double now = m_clock();
  for (const DiskUtils::FileInfo& info : listing.GetEntries()) {
    if (!m_seenNames.insert(info.name).second) continue;
    WatchedFile file;
    file.fileName = info.name;
    file.dataSize = static_cast<uint64_t>(info.dataSize);
    file.modTime = info.modificationTime;
    file.typeCode = info.typeCode;
    file.lastChangeTime = now;
    m_newFiles.emplace(file.modTime, std::move(file));
  }
}

bool PhotoDisplayerSource::FileStillExists(const WatchedFile& file) const {
  return DiskUtils::PathExists(PathUtils::AppendPathComponent(m_displayFolder, file.fileName));
}

bool PhotoDisplayerSource::IsFileReady(WatchedFile& file) {
  const std::string path = PathUtils::AppendPathComponent(m_displayFolder, file.fileName);
  DiskUtils::FileInfo info;
  if (!DiskUtils::GetFileInfo(info, path)) info = DiskUtils::FileInfo();
  bool changed = false;
  if (info.modificationTime != file.modTime) {
    file.modTime = info.modificationTime;
    changed = true;
  }
  if (static_cast<uint64_t>(info.dataSize) != file.dataSize) {
    file.dataSize = static_cast<uint64_t>(info.dataSize);
    changed = true;
  }
  const double now = m_clock();
  if (changed) file.lastChangeTime = now;
  if (PhotoFileLooksComplete(path)) return true;
  return now - file.lastChangeTime >= kSettleSeconds;
}

bool PhotoDisplayerSource::HasReadyNewFile() {
  while (!m_newFiles.empty()) {
    WatchedFile& front = m_newFiles.begin()->second;
    if (FileStillExists(front)) return IsFileReady(front);
    DropFirstNewFile();
  }
  return false;
}

void PhotoDisplayerSource::DropFirstNewFile() {
  if (!m_newFiles.empty()) m_newFiles.erase(m_newFiles.begin());
}

void PhotoDisplayerSource::MoveFirstNewFileToList() {
  if (m_newFiles.empty()) return;
  m_shownFiles.push_back(m_newFiles.begin()->second);
  m_newFiles.erase(m_newFiles.begin());
}

void PhotoDisplayerSource::MoveShownFilesToList(int64_t time) {
  while (!m_newFiles.empty() && m_newFiles.begin()->second.modTime <= time) MoveFirstNewFileToList();
}

KIVBitmapBasePtr PhotoDisplayerSource::load(int index, int width, int height, int profileID, int* reportedIndex,
                                            const Settings& settings) {
  const double now = m_clock();
  if (now - m_lastScanTime >= kRescanSeconds) {
    ScanFolder();
    m_lastScanTime = now;
  }
  if (!m_folderExists) return {};
  if (!m_newFiles.empty()) {
    m_lastNewPhotoTime = now;
    index = static_cast<int>(m_shownFiles.size());
  } else if (settings.redisplay && now - m_lastNewPhotoTime >= settings.redisplaySeconds &&
             index >= static_cast<int>(m_shownFiles.size())) {
    if (settings.shuffle) ShuffleWatchedFiles(m_shownFiles, m_random);
    if (reportedIndex) *reportedIndex = 0;
    index = 0;
  }
  const int size = static_cast<int>(m_shownFiles.size());
  WatchedFile* photo = nullptr;
  if (index >= 0 && index < size) {
    photo = &m_shownFiles[static_cast<size_t>(index)];
  } else {
    if (!HasReadyNewFile()) return {};
    photo = &FirstNewFile();
  }
  int longSide = 0;
  KIVBitmapBasePtr bitmap = m_loader ? m_loader(*photo, m_displayFolder, width, height, profileID, &longSide) : nullptr;
  if (!bitmap) return {};
  if (!(bitmap->flags & kSlideshowBitmapIsPlaceholder) && bitmap->width != longSide && bitmap->height != longSide) return {};
  if (photo->modTime > m_newestShownTime) {
    m_newestShownTime = photo->modTime;
    WriteResumeFile(m_displayFolder, m_newestShownTime);
  }
  if (index >= 0 && index < size) {
    if (reportedIndex) *reportedIndex = index;
  } else {
    MoveFirstNewFileToList();
    if (reportedIndex) *reportedIndex = static_cast<int>(m_shownFiles.size()) - 1;
  }
  return bitmap;
}
