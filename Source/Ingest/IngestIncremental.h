// Incremental ingest: per source folder, a record of every file an ingest copied
// (path below the source, size, modification time), kept in the disk-cache folder
// under an ID that a marker file inside the source holds.
//
// Threads: one IncrementalIngestData belongs to one copy thread.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/StringKey.h"

inline constexpr char kIngestMarkerName[] = ".skingest.dat";
inline constexpr char kIngestDisabledID[] = "disabled";

struct IncrementalIngestRecord {
  std::string path;
  uint64_t size = 0;
  int64_t modificationTime = 0;
};

// Equal paths (exact), sizes and times.
bool IncrementalRecordsEqual(const IncrementalIngestRecord& a, const IncrementalIngestRecord& b);
// True for "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in hexadecimal digits.
bool IsIngestGUID(const std::string& text);

class IncrementalIngestVolumeData {
 public:
  std::string sourcePath;
  std::string id = kIngestDisabledID;
  bool saved = false;
  std::unordered_map<string_key, IncrementalIngestRecord, string_key_hash> records;

  // The record file of the ID; "" when disabled.
  std::string RecordFilePath() const;
  void loadDataIfExists(uint32_t taskId);
  // Writes the record file through a work file; true on success.
  bool saveData(uint32_t taskId, bool report);
  // Adds one record's line to the end of the record file and makes it durable, so an
  // interrupted ingest keeps what it copied; true on success.
  bool appendRecord(const IncrementalIngestRecord& record, uint32_t taskId, bool report);
  // The same for several records, with one flush.
  bool appendRecords(const std::vector<IncrementalIngestRecord>& records, uint32_t taskId, bool report);
  bool have_record(const std::string& path, uint64_t size, int64_t modificationTime) const;
  void create_record(const std::string& path, uint64_t size, int64_t modificationTime);
};

class IncrementalIngestData {
 public:
  // "ingest/incremental/" in the disk-cache folder.
  static std::string RecordFolder();

  // Creates the record folder and loads or creates the data of every source.
  void SetUp(const std::vector<std::string>& sources, uint32_t taskId, bool report);
  void createOrLoadForVolume(const std::string& source, uint32_t taskId, bool report);
  bool alreadyCopied(const std::string& source, const std::string& recordPath, uint64_t size,
                     int64_t modificationTime) const;
  void addRecord(const std::string& source, const std::string& recordPath, uint64_t size, int64_t modificationTime);
  void save(const std::string& source, uint32_t taskId, bool report);
  // Records a file whose copies are durable, in memory and at once in the record file.
  void addDurableRecord(const std::string& source, const std::string& recordPath, uint64_t size,
                        int64_t modificationTime, uint32_t taskId, bool report);
  // Several such files of one source, with one flush of the record file.
  void addDurableRecords(const std::string& source, const std::vector<IncrementalIngestRecord>& records,
                         uint32_t taskId, bool report);
  // The data of a source, or null.
  const IncrementalIngestVolumeData* Find(const std::string& source) const;

 private:
  std::unordered_map<string_key, IncrementalIngestVolumeData, string_key_hash> m_volumes{100};
};
