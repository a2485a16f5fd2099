/*
 * Sends files through a Ruby protocol handler and answers the questions that handler asks
 * meanwhile. upload_file turns its arguments into one Ruby expression and evaluates it in the
 * client's own context, where the variable proto_handler survives from file to file until close.
 * While the script runs, its queries arrive in HandleRubyQuery, which looks up photo data or
 * stores progress and status in members. The queue reads those members through the locked getters,
 * so the lock is what joins the two sides.
 */
#include "Scripting/RubyTemplateUploadClient.h"

#include <cinttypes>
#include <cstdio>

#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Scripting/RubyException.h"
#include "Upload/FTPQueue.h"
#include "Variables/ExpandVariables.h"

namespace {

// A query with too few arguments reads nil for the rest, which converts to "", 0 or false.
const RubyQueryParam& Arg(const std::vector<RubyQueryParam>& params, size_t i) {
  return i < params.size() ? params[i] : RubyQueryParam::Nil();
}

std::shared_ptr<RubyTemplateUploadClient> MakeClient() { return std::make_shared<ScriptedTemplateUploadClient>(); }

}  // namespace

// A count outside 1 to 3, negative ones included, gives 0 degrees.
int TemplateUploadRotationDegrees(int quarterTurns) {
  switch (quarterTurns) {
    case 1:
      return 90;
    case 3:
      return 270;
    case 2:
      return 180;
    default:
      return 0;
  }
}

// The handler is set before the first evaluation, so that queries have someone to answer them.
// Setting proto_handler to nil makes the variable known to the context before later expressions
// test it.
ScriptedTemplateUploadClient::ScriptedTemplateUploadClient() : m_context(std::make_unique<RubyContext>()) {
  m_context->SetQueryHandler(this);
  m_context->EvalAsync("proto_handler = nil");
}

// The abort flag goes up first, so a handler that asks user_abort? from here on hears yes. close
// evaluates Ruby and may throw, which must not leave a destructor. The context is dropped by hand
// because it is declared first and would otherwise be destroyed last, after the lock and the
// strings its queries use.
ScriptedTemplateUploadClient::~ScriptedTemplateUploadClient() {
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_abort = true;
  }
  try {
    close();
  } catch (...) {
  }
  m_context.reset();
}

// Errors of the handler's own close are swallowed in Ruby. With the variable back at nil, a second
// close does nothing and a later upload makes a new handler.
void ScriptedTemplateUploadClient::close() {
  m_context->Eval(
      "if defined?(proto_handler) && proto_handler ;  begin; proto_handler.close; rescue Exception; end;  "
      "proto_handler = nil ; end");
}

void ScriptedTemplateUploadClient::set_abort(bool abort) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_abort = abort;
}

void ScriptedTemplateUploadClient::reset_progress() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_total = m_done = 0;
}

void ScriptedTemplateUploadClient::get_progress(int64_t& total, int64_t& done) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  total = m_total;
  done = m_done;
}

// upload_spec is the variable the latest upload expression left in the context. Without a live
// handler, before the first file or after close, nothing is called.
void ScriptedTemplateUploadClient::notify_queue_empty() {
  m_context->Eval(
      "if defined?(proto_handler) && proto_handler ; proto_handler.notify_transfer_queue_empty(upload_spec) ; end");
}

bool ScriptedTemplateUploadClient::has_status_message() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return !m_status.empty();
}

// Taking and emptying happen under one lock, so a message is handed out once and one set in
// between is not lost.
std::string ScriptedTemplateUploadClient::take_status_message() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  std::string text;
  text.swap(m_status);
  return text;
}

// The remote folder is the first argument but the local path is the key. A second call for the
// same file replaces its folder; a file never set reads as "".
void ScriptedTemplateUploadClient::set_destination_path(const std::string& remoteFolder, const std::string& localPath) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_destinations[localPath] = remoteFolder;
}

std::string ScriptedTemplateUploadClient::get_destination_path(const std::string& localPath) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  auto found = m_destinations.find(localPath);
  return found == m_destinations.end() ? std::string() : found->second;
}

// Texts go in through ruby_string_literal, so quotes in a file name cannot end the literal. The
// settings travel as a marshalled string that Ruby loads again, and the item's id is added
// afterwards. The ||= keeps the first handler, with its protocol class, for later files.
std::string ScriptedTemplateUploadClient::UploadExpression(const std::string& localPath, const std::string& remoteName,
                                                           bool isRetry, const std::string& settingsMarshal,
                                                           uint32_t itemID) {
  char id[24];
  std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(itemID));
  return "local_filepath, remote_filename, is_retry, upload_spec__marshalled = " + ruby_string_literal(localPath) +
         "," + ruby_string_literal(remoteName) + "," + (isRetry ? "true" : "false") + "," +
         ruby_string_literal(settingsMarshal) + "; upload_spec = Marshal.load(upload_spec__marshalled)" +
         "; upload_spec['unique_id'] = " + id + "; proto_class = upload_spec.__uploader_protocol_class__" +
         "; proto_handler ||= SK::TemplateUploadProtoHandler.new(proto_class)" +
         "; proto_handler.image_upload(local_filepath, remote_filename, is_retry, upload_spec)";
}

std::string ScriptedTemplateUploadClient::upload_file(const std::string& localPath, const std::string& remoteName,
                                                      bool isRetry, const std::string& settingsMarshal, uint32_t itemID) {
  // Clears the counts of the previous file, so that the window does not show them for this one.
  reset_progress();
  return m_context->Eval(UploadExpression(localPath, remoteName, isRetry, settingsMarshal, itemID));
}

// The first parameter is the query's name and the rest are its arguments. An unknown name throws;
// false is returned just for an empty list.
bool ScriptedTemplateUploadClient::HandleRubyQuery(const std::vector<RubyQueryParam>& params,
                                                   std::vector<RubyQueryParam>& results) {
  if (params.empty()) return false;
  const std::string& name = params[0].getstr();
  if (name == "get_rotation_tag_and_rating_state") {
    KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
    const std::string& path = Arg(params, 1).getstr();
    uint32_t type = 0;
    KIVImageInfoRec* info = nullptr;
    // Results are added when all three calls succeed, as rotation, tag and rating; otherwise the
    // script gets none, which reads as nil. The description must be closed even if reading its
    // details failed.
    if (KIVGetType(&prefs, path.c_str(), &type, false, false) == kKIVOK &&
        KIVGetDescription(&prefs, path.c_str(), type, &info) == kKIVOK && info) {
      if (KIVGetImageInfo(&prefs, info, 1) == kKIVOK) {
        results.emplace_back(static_cast<int64_t>(TemplateUploadRotationDegrees(info->rotation)));
        results.emplace_back(info->tag);
        results.emplace_back(static_cast<int64_t>(info->rating));
      }
      KIVCloseImage(&info);
    }
  } else if (name == "user_abort?") {
    results.emplace_back(m_abort);
  } else if (name == "update_transfer_status") {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_total = static_cast<uint32_t>(Arg(params, 1).to_int64());
    m_done = static_cast<uint32_t>(Arg(params, 2).to_int64());
  } else if (name == "set_status_message") {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_status = Arg(params, 1).getstr();
  } else if (name == "expand_variables_given_image_filename") {
    // The expansion receives a copy of the prefs, not the global object. It rewrites text in
    // place, so text is both template and result.
    KIVPrefs prefs = KIVPrefs::GetGlobalKIVPrefs();
    std::string text = Arg(params, 2).getstr();
    ExpandVariablesForFile(&prefs, Arg(params, 1).getstr(), text);
    results.emplace_back(text);
  } else if (name == "get_destination_path_for_image_filename") {
    results.emplace_back(get_destination_path(Arg(params, 1).getstr()));
  } else {
    throw DynQueryException("RubyTemplateUploadClient::ruby_to_cpp_dispatch: No handler for query " + name + ".");
  }
  return true;
}

void InstallScriptedTemplateUploads() {
  FileTransferQueue::SetTemplateAgentFactory(std::make_shared<RubyTemplateTransferAgentFactory>(&MakeClient));
}
