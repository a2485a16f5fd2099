// The program's side of a template upload: a queue's template agent sends each
// prepared file through the template's protocol handler (SK::TemplateUploadProtoHandler
// around the protocol class the upload settings name), which lives in this client's
// own evaluation context from the first file to close, and asks this object about
// the photo, the user's abort and the transfer progress.
//
// Threads: upload_file, close and notify_queue_empty on the queue's transfer thread,
// which answers the handler's queries while it waits; the abort, progress and
// status calls come from the queue and its window, hence the lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Scripting/RubyContext.h"
#include "Upload/FTPTransferAgent.h"


class ScriptedTemplateUploadClient : public RubyTemplateUploadClient, public RubyToCppQueryHandler {
 public:
  ScriptedTemplateUploadClient();
  ~ScriptedTemplateUploadClient() override;

  void close() override;
  void set_abort(bool abort) override;
  void reset_progress() override;
  void get_progress(int64_t& total, int64_t& done) override;
  void notify_queue_empty() override;
  bool has_status_message() override;
  std::string take_status_message() override;
  void set_destination_path(const std::string& remoteFolder, const std::string& localPath) override;
  std::string upload_file(const std::string& localPath, const std::string& remoteName, bool isRetry,
                          const std::string& settingsMarshal, uint32_t itemID) override;
  std::string get_destination_path(const std::string& localPath);

  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override;

  // The expression upload_file evaluates (for tests).
  static std::string UploadExpression(const std::string& localPath, const std::string& remoteName, bool isRetry,
                                      const std::string& settingsMarshal, uint32_t itemID);

 private:
  std::unique_ptr<RubyContext> m_context;
  std::recursive_mutex m_lock;
  bool m_abort = false;
  uint32_t m_total = 0, m_done = 0;
  std::string m_status;
  std::unordered_map<std::string, std::string> m_destinations;
};

// The orientation's quarter turns as the handlers' rotation in degrees.
int TemplateUploadRotationDegrees(int quarterTurns);

// Makes the template queues' agents send through scripted clients (start-up).
void InstallScriptedTemplateUploads();
