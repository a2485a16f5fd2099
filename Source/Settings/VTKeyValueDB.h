// Persistent key to value store beneath the preferences: one SQLite file with one
// table of text keys and tagged values (NURO::VObject blobs). Each store owns a
// worker thread, "VTKeyValueDBWorker", that holds the connection; callers on any
// thread hand it one command at a time and wait for its answer, which bounds its
// wait for another process's lock. SQLite errors are logged and answered false.
#pragma once

#include <functional>
#include <string>

#include "Settings/nuro_rpc_proto.h"

class VTKeyValueDB {
 public:
  // Seconds since 1970; the flush rule's clock (GetTimeSeconds unless a test gives one).
  using Clock = std::function<double()>;

  // Starts a store on the database file (creating missing folders and the file);
  // null when the database cannot be opened. Each call waits at most
  // `busyWaitMilliseconds` in all for another process's lock.
  static VTKeyValueDB* Open(const std::string& path, Clock clock = nullptr, int busyWaitMilliseconds = 60000);
  // Commits, closes and destroys the store; null is ignored.
  static void Close(VTKeyValueDB* store);

  // True when SQLite's integrity check answers exactly "ok".
  virtual bool CheckIntegrity() = 0;
  // Inserts or replaces the value in the open transaction; false when refused.
  virtual bool StoreValue(const std::string& key, const NURO::VObject& value) = 0;
  // True with `value` filled when the key has a readable value; false when absent
  // (`value` untouched), empty, or unreadable (`value` cleared, maybe partly filled).
  virtual bool FetchValue(const std::string& key, NURO::VObject& value) = 0;
  // Removes the key; a missing key is no error.
  virtual bool DeleteValue(const std::string& key) = 0;
  virtual bool IsOpen() = 0;
  // Between the two, FetchValue answers from every row read in one request (a
  // preferences load reads hundreds of keys, each a round trip to the worker); a key
  // stored or deleted meanwhile is read from the database again. They nest. False
  // when the rows could not be read: the fetches then read one key at a time.
  virtual bool BeginReadAll() { return false; }
  virtual void EndReadAll() {}
  // Commits pending writes: always when forced, else only once the last write is
  // at least 0.5 s old. False when the commit was refused (the writes stay pending).
  virtual bool Flush(bool force) = 0;

  virtual ~VTKeyValueDB() = default;
};
