/*
 * Remembers which files were already taken from each source, so a later ingest can skip them.
 * SetUp runs first: it makes the record folder, then finds or writes a GUID marker in each source
 * and loads the tab-separated record file of that name into a map. alreadyCopied looks only in
 * that map, so sources that were never set up, or whose ID is "disabled", answer false. New
 * records go through create_record into memory; the durable variants also append them to the file
 * at once, while save rewrites the whole file from the map when something is unsaved.
 */
#include "Ingest/IngestIncremental.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKDebugSwitches.h"
#include "Foundation/SKLog.h"
#include "Foundation/XMLDocument.h"
#include "Ingest/IngestSourceGuard.h"
#include "Ingest/IngestTasks.h"

namespace {

// Folds ASCII letters only; other bytes, including those of UTF-8 sequences, pass unchanged. The
// map keys are built with it, so storing and looking up must both use it.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string Trim(const std::string& text) {
  const char* ws = " \t\r\n\f\v";
  const size_t first = text.find_first_not_of(ws);
  // Text of nothing but whitespace would otherwise reach substr with npos as its start, which
  // throws.
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(ws) - first + 1);
}

bool Logging() { return SKLogIsActiveFor(string_key("INCREMENTAL_INGEST_LOGGING")); }

// A work file beside the target, synced, then renamed over it.
bool WriteFileSafely(const std::string& bytes, const std::string& path) {
  // The work file sits in the target's own folder because rename cannot move a file to another
  // file system.
  const std::string work = PathUtils::GetParentPath(path) + "." + PathUtils::GetLastPathComponent(path) + ".new";
  const int fd = ::open(work.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  // write may take fewer bytes than asked, so the loop goes on from `done`. An interrupted call is
  // repeated; any other error, or a return of zero, ends it.
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // The calls stand left of && so that fsync and close run even after a failed write; otherwise
  // the descriptor would stay open.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(work.c_str(), path.c_str()) == 0) return true;
  ::unlink(work.c_str());
  return false;
}

// Accepts decimal digits only: "42" gives 42, while "-5" or "4x" gives 0 and false. Empty text
// gives 0 and true.
bool ParseUnsigned(const std::string& text, uint64_t& out) {
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      out = 0;
      return false;
    }
    out = out * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

}  // namespace

bool IncrementalRecordsEqual(const IncrementalIngestRecord& a, const IncrementalIngestRecord& b) {
  return a.path == b.path && a.size == b.size && a.modificationTime == b.modificationTime;
}

bool IsIngestGUID(const std::string& text) {
  static const std::regex guid(
      R"(\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\})");
  // regex_match needs the whole text to fit, so a GUID with further characters behind it, such as
  // a path, is refused.
  return std::regex_match(text, guid);
}

std::string IncrementalIngestData::RecordFolder() {
  std::string cache = SKLibUtils::GetDiskCachePath();
  if (cache.empty()) cache = GetDiskCacheFolder();
  return PathUtils::AppendPathComponent(cache, "ingest/incremental/");
}

std::string IncrementalIngestVolumeData::RecordFilePath() const {
  // The ID becomes a file name here, so it must have the GUID form. "disabled" fails the test, and
  // the empty result makes loading, saving and appending return early.
  if (!IsIngestGUID(id)) return std::string();
  return PathUtils::AppendPathComponent(IncrementalIngestData::RecordFolder(), id);
}

void IncrementalIngestVolumeData::loadDataIfExists(uint32_t taskId) {
  const std::string file = RecordFilePath();
  // A missing file is no error: a source with a new ID has none until the first save or append.
  if (file.empty() || !DiskUtils::PathExists(file)) return;
  std::string text;
  if (!ReadFileToString(file, text)) {
    AddTaskError(taskId, "Incremental Ingest: Error loading from Incremental Ingest database " + file +
                             ".  Incremental Ingest will not function for volume " + sourcePath + ".");
    records.clear();
    return;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const bool lastLine = end == std::string::npos;
    std::string line = text.substr(start, lastLine ? std::string::npos : end + 1 - start);
    // Lines are at most 1023 characters; a longer one ends the reading.
    const bool tooLong = line.size() > 1023;
    if (tooLong) line.resize(1023);
    start = lastLine ? text.size() : end + 1;
    ChompLineEnding(line);
    if (!Trim(line).empty()) {
      std::vector<std::string> fields;
      size_t from = 0;
      // Splits at every tab and keeps empty fields: "DCIM/a.jpg", "2048" and "1700000000" make
      // three, while a line with a further tab makes four and is dropped below.
      while (true) {
        const size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) break;
        from = tab + 1;
      }
      if (fields.size() == 3 && !fields[0].empty()) {
        IncrementalIngestRecord record;
        record.path = fields[0];
        ParseUnsigned(fields[1], record.size);
        uint64_t time = 0;
        ParseUnsigned(fields[2], time);
        // Times are written as unsigned 64-bit numbers, so a negative one survives the round trip:
        // -1 is stored as 18446744073709551615, and this cast turns it back into -1.
        record.modificationTime = static_cast<int64_t>(time);
        // A later line replaces an earlier one with the same lower-cased path, so a file appended
        // again after a change is known by its latest size and time.
        records[string_key(Lower(record.path))] = record;
      }
    }
    if (tooLong) break;
  }
  if (Logging())
    SKLog("IncrementalIngestVolumeData::loadDataIfExists(): Incremental ingest data file '%s' loaded for volume '%s'",
          file.c_str(), sourcePath.c_str());
  // Loaded data counts as unsaved, so the next save rewrites the file from the map and thereby
  // drops duplicate lines and lines that gave no record.
  saved = false;
}

bool IncrementalIngestVolumeData::saveData(uint32_t taskId, bool report) {
  const std::string file = RecordFilePath();
  if (file.empty()) return false;
  std::string text;
  // The order of lines follows the unordered map and carries no meaning, since each key occurs
  // once.
  for (const auto& [key, record] : records) {
    if (record.path.empty()) continue;
    text += record.path + "\t" + std::to_string(record.size) + "\t" +
            std::to_string(static_cast<uint64_t>(record.modificationTime)) + "\n";
  }
  if (WriteFileSafely(text, file)) {
    // Set only after the rename has succeeded, so the next save tries again after a failure.
    saved = true;
    return true;
  }
  if (report)
    AddTaskError(taskId, "Incremental Ingest: Error saving Incremental Ingest database " + file +
                             ".  Incremental Ingest will not function for volume " + sourcePath + ".");
  return false;
}

bool IncrementalIngestVolumeData::appendRecord(const IncrementalIngestRecord& record, uint32_t taskId, bool report) {
  return appendRecords({record}, taskId, report);
}

bool IncrementalIngestVolumeData::appendRecords(const std::vector<IncrementalIngestRecord>& records, uint32_t taskId,
                                                bool report) {
  // The parameter `records` hides the member map: this method writes to the file only, and its
  // callers update the map through create_record.
  const std::string file = RecordFilePath();
  if (file.empty() || records.empty()) return false;
  // All paths are checked before the file is opened, so one path with a tab or line break rejects
  // the whole batch before anything is written.
  for (const IncrementalIngestRecord& record : records)
    if (record.path.empty() || record.path.find_first_of("\t\n\r") != std::string::npos) return false;
  // Must be asked before the open, because O_CREAT makes the file exist.
  const bool existed = DiskUtils::PathExists(file);
  const int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  if (ok) {
    // A line cut by an earlier interruption is ended first: it reads as no record.
    std::string line;
    const off_t end = ::lseek(fd, 0, SEEK_END);
    char last = '\n';
    // An unfinished line would otherwise run together with the first new one and spoil that record
    // too. `last` starts as a line feed, so an empty file or a failed read adds nothing.
    if (end > 0 && ::pread(fd, &last, 1, end - 1) == 1 && last != '\n') line = "\n";
    for (const IncrementalIngestRecord& record : records)
      line += record.path + "\t" + std::to_string(record.size) + "\t" +
              std::to_string(static_cast<uint64_t>(record.modificationTime)) + "\n";
    for (size_t done = 0; ok && done < line.size();) {
      const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
    ok = ::fdatasync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
  }
  // A newly created file needs its folder synced as well, or its directory entry may be lost in a
  // crash although its data was flushed.
  if (ok && !existed) {
    const int dir = ::open(PathUtils::GetParentPath(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) ::close(dir);
  }
  if (!ok && report)
    AddTaskError(taskId, "Incremental Ingest: Error saving Incremental Ingest database " + file +
                             ".  Incremental Ingest will not function for volume " + sourcePath + ".");
  return ok;
}

bool IncrementalIngestVolumeData::have_record(const std::string& path, uint64_t size,
                                              int64_t modificationTime) const {
  if (id == kIngestDisabledID) return false;
  // The key ignores ASCII case, but the comparison then wants the exact path: with "DCIM/A.JPG" on
  // record, "dcim/a.jpg" finds the entry and still gives false.
  auto lookup = [&](int64_t time) {
    auto it = records.find(string_key(Lower(path)));
    return it != records.end() && IncrementalRecordsEqual(it->second, IncrementalIngestRecord{path, size, time});
  };
  const bool found = lookup(modificationTime);
  // The lookups one hour off serve the log only; a file that matches just there still counts as
  // not copied.
  if (Logging()) {
    SKLog("IncrementalIngestVolumeData::have_record(): %s for '%s'", found ? "true" : "false", path.c_str());
    SKLog("IncrementalIngestVolumeData::have_record(): %s for '%s' (one hour later)",
          lookup(modificationTime + 3600) ? "true" : "false", path.c_str());
    SKLog("IncrementalIngestVolumeData::have_record(): %s for '%s' (one hour earlier)",
          lookup(modificationTime - 3600) ? "true" : "false", path.c_str());
  }
  return found;
}

void IncrementalIngestVolumeData::create_record(const std::string& path, uint64_t size, int64_t modificationTime) {
  if (id == kIngestDisabledID) return;
  // A tab or line feed would break the line format.
  if (path.empty() || path.find_first_of("\t\n\r") != std::string::npos) return;
  // Replaces any record with the same lower-cased path, so a changed file keeps a single entry.
  records[string_key(Lower(path))] = IncrementalIngestRecord{path, size, modificationTime};
  saved = false;
  if (Logging()) SKLog("IncrementalIngestVolumeData::create_record(): added for '%s'", path.c_str());
}

void IncrementalIngestData::SetUp(const std::vector<std::string>& sources, uint32_t taskId, bool report) {
  const std::string folder = RecordFolder();
  if (!DiskUtils::CreateDirectoryPath(folder))
    AddTaskError(taskId, "Incremental Ingest: Unable to create data cache at " + folder +
                             ".  Incremental Ingest will not function.  Try reinstalling Skarda, or changing the "
                             "cache location in Preferences.");
  for (const std::string& source : sources) createOrLoadForVolume(source, taskId, report);
}

void IncrementalIngestData::createOrLoadForVolume(const std::string& source, uint32_t taskId, bool report) {
  const std::string marker = PathUtils::AppendPathComponent(source, kIngestMarkerName);
  std::string id;
  if (DiskUtils::PathExists(marker)) {
    std::string text;
    // Only the GUID form names a record file: anything else could point outside the cache.
    if (ReadFileToString(marker, text) && IsIngestGUID(Trim(text))) id = Trim(text);
  }
  // An absent, unreadable or malformed marker leads to a new ID and so to an empty set of records;
  // those filed under an earlier ID are no longer found.
  if (id.empty()) {
    std::string guid;
    AppUtils::CreateGUIDString(guid);
    // The ID is adopted only once the marker is written, since the next ingest can learn it from
    // nowhere else.
    if (IsIngestGUID(guid) && WriteStringToFile(guid, marker)) {
      id = guid;
      if (Logging())
        SKLog("IncrementalIngestData::createOrLoadForVolume(): Generating new incremental ingest data '%s' for file "
              "'%s'",
              guid.c_str(), marker.c_str());
    }
  }
  // The source still gets an entry, so Find returns its data rather than null, but have_record and
  // create_record do nothing for this ID.
  if (id.empty()) {
    id = kIngestDisabledID;
    if (Logging())
      SKLog("IncrementalIngestData::createOrLoadForVolume(): volume '%s' appears to be read-only", source.c_str());
    if (report) {
      if (GetIngestUnitServices().IsOpticalMedia(source))
        AddTaskMessage(taskId, "Warning: Incremental Ingest will not function on read-only volume " + source + ".");
      else
        AddTaskError(taskId, "Incremental Ingest: Unable to create or locate Ingest data file on " + source +
                                 ".  Is this a read-only volume?  Incremental Ingest will not function for this "
                                 "volume.");
    }
  }
  IncrementalIngestVolumeData data;
  data.sourcePath = source;
  data.id = id;
  // The entry goes into the map before loading, so loadDataIfExists fills the stored object
  // itself. Setting up a source again, even in other letter case, replaces what was held in
  // memory.
  IncrementalIngestVolumeData& stored = m_volumes[string_key(Lower(source))] = std::move(data);
  stored.loadDataIfExists(taskId);
}

// The pointer leads into m_volumes: it stays valid when other sources are added, and belongs to
// this object.
const IncrementalIngestVolumeData* IncrementalIngestData::Find(const std::string& source) const {
  auto it = m_volumes.find(string_key(Lower(source)));
  return it == m_volumes.end() ? nullptr : &it->second;
}

bool IncrementalIngestData::alreadyCopied(const std::string& source, const std::string& recordPath, uint64_t size,
                                          int64_t modificationTime) const {
  const IncrementalIngestVolumeData* data = Find(source);
  const bool copied = data && data->have_record(recordPath, size, modificationTime);
  if (Logging())
    SKLog("IncrementalIngestData::alreadyCopied(): copied is %s for '%s'", copied ? "true" : "false",
          recordPath.c_str());
  return copied;
}

void IncrementalIngestData::addRecord(const std::string& source, const std::string& recordPath, uint64_t size,
                                      int64_t modificationTime) {
  // A source that was never set up is passed over silently.
  auto it = m_volumes.find(string_key(Lower(source)));
  if (it != m_volumes.end()) it->second.create_record(recordPath, size, modificationTime);
}

void IncrementalIngestData::addDurableRecord(const std::string& source, const std::string& recordPath, uint64_t size,
                                             int64_t modificationTime, uint32_t taskId, bool report) {
  auto it = m_volumes.find(string_key(Lower(source)));
  if (it == m_volumes.end() || it->second.id == kIngestDisabledID) return;
  // This marks the data unsaved even if the append then succeeds, so a later save still rewrites
  // the file.
  it->second.create_record(recordPath, size, modificationTime);
  it->second.appendRecord(IncrementalIngestRecord{recordPath, size, modificationTime}, taskId, report);
}

void IncrementalIngestData::addDurableRecords(const std::string& source,
                                              const std::vector<IncrementalIngestRecord>& records, uint32_t taskId,
                                              bool report) {
  auto it = m_volumes.find(string_key(Lower(source)));
  if (it == m_volumes.end() || it->second.id == kIngestDisabledID || records.empty()) return;
  for (const IncrementalIngestRecord& record : records)
    it->second.create_record(record.path, record.size, record.modificationTime);
  // Only the given records are appended, not the whole map, so the cost grows with the batch and
  // not with the history.
  it->second.appendRecords(records, taskId, report);
}

void IncrementalIngestData::save(const std::string& source, uint32_t taskId, bool report) {
  auto it = m_volumes.find(string_key(Lower(source)));
  if (it != m_volumes.end() && !it->second.saved) it->second.saveData(taskId, report);
}
