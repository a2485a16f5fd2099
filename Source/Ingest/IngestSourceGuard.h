// The source guard of ingest: the process-wide set of sources that running tasks
// read, the tests a candidate source must pass, the ingest log, and the volume
// services (volume root, removable test, erase, unmount) behind a seam so tests
// never touch a real device.
//
// Threads: every function may be called from any thread; the busy set has its
// own recursive lock and calls nothing that takes another lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Ingest/IngestDialog.h"

class KIVPrefs;
class SKLogger;

// True when one path lies inside the other or both are the same folder.
bool PathsOverlap(const std::string& a, const std::string& b);
// True when an ingest-ignore or system marker lies directly inside the folder.
bool HasSystemMarker(const std::string& path);
// Not busy, not "/" or "/Network", no system marker, not the program's own
// folder or the disk-cache folder.
bool IsAcceptableIngestSource(const std::string& path);
bool IsRecognizedImageFile(KIVPrefs* prefs, const std::string& path);
// Removes one line ending: "\n", "\r", or "\r\n".
std::string& ChompLineEnding(std::string& text);

// What ingest asks of the volumes it reads. The default reads the mount table;
// tests install a fake over temporary folders. Any thread.
class IngestUnitServices {
 public:
  virtual ~IngestUnitServices() = default;
  // The mount point holding the path, with a trailing "/"; "/" when unknown.
  virtual std::string VolumeRoot(const std::string& path);
  virtual bool IsRemovable(const std::string& root);
  virtual bool IsOpticalMedia(const std::string& path);
  // Free bytes of the volume holding the path; false when unknown (no such folder).
  virtual bool GetFreeBytes(const std::string& path, uint64_t& freeBytes);
  // Deletes every entry of the folder whose name (folders with "/") is not in
  // `keep` (letter case ignored); true when every deletion succeeded.
  virtual bool DeleteFolderContents(const std::string& folder, const std::vector<std::string>& keep);
  // Unmounts and ejects the volume; main thread.
  virtual bool Eject(const std::string& root);
};
// The system's volume services (a copy thread may be given others).
IngestUnitServices& GetIngestUnitServices();
