// What an upload agent asks of a protocol client (the FTP client and the scripted
// one). Held by shared_ptr.
#pragma once

#include <cstdint>
#include <string>

class FileTransferClient {
 public:
  virtual ~FileTransferClient() = default;
  // Ends the connection; the next transfer opens a new one.
  virtual void close() = 0;
  // While set, every wait of the client ends and the running operation fails.
  virtual void set_abort(bool abort) = 0;
  virtual void reset_progress() = 0;
  // Byte counts of the file being sent (64-bit: files over 2 GiB).
  virtual void get_progress(int64_t& total, int64_t& done) = 0;
  // The queue ran dry after at least one successful transfer.
  virtual void notify_queue_empty() = 0;
  virtual bool has_status_message() = 0;
  virtual std::string take_status_message() = 0;
};
