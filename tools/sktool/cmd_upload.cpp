// Uploading a folder's photos the program's way, without a window: preparation into
// a session folder, the destination's queue with its agents, the upload log.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Document/CSKDocCacheOneDocument.h"
#include "Document/SKDocAccess.h"
#include "FolderOpen.h"
#include "Foundation/AppFolders.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Ingest/IngestFileCopy.h"
#include "Cache/CCachedImageServices.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"
#include "UploadLog.h"
#include "Upload/FTPAsDialog.h"
#include "Upload/FTPQueue.h"
#include "Upload/FTPStructs.h"


// Turns the options into one connection record, checks them before any library starts, then opens
// the folder as a document and hands its photos to the upload dialog's preparation code. The
// queues do the transfers while this command polls until none is pending, then adds up their
// counts and decides the exit status. The document cache reaches the open document through a
// registered pointer, so registering, ending the queues and clearing that pointer have to happen
// in the order written here.
SKTOOL_COMMAND(cmd_upload, "upload",
               "upload FOLDER --ftp HOST:PORT --user U [--anonymous] [--passive|--active] [--agents 1|2] "
               "[--processing N] [--if-exists replace|rename|rename-remote|skip] [--remote-dir T] [--log DIR]  -- "
               "prepare and queue the folder's photos, wait for every queue (password from SK_FTP_PASSWORD)") {
  const std::vector<std::string> valued = {"--ftp", "--user", "--agents", "--processing", "--if-exists", "--remote-dir",
                                           "--log"};
  sktool::Args positional = sktool::Positional(args, valued);
  if (positional.size() != 1) return sktool::Fail("upload needs one FOLDER");
  std::string server, user, agentsText = "1", processingText = "0", ifExists = "replace", remoteDir, logDir;
  if (!sktool::Option(args, "--ftp", server)) return sktool::Fail("upload needs --ftp HOST:PORT");
  const bool anonymous = sktool::Flag(args, "--anonymous");
  // The user name is read in either case, but may be missing with --anonymous, which replaces it
  // further down anyway.
  if (!sktool::Option(args, "--user", user) && !anonymous) return sktool::Fail("upload needs --user U or --anonymous");
  sktool::Option(args, "--agents", agentsText);
  sktool::Option(args, "--processing", processingText);
  sktool::Option(args, "--if-exists", ifExists);
  sktool::Option(args, "--remote-dir", remoteDir);
  sktool::Option(args, "--log", logDir);

  // Splits at the last colon, so whatever stands before it belongs to the host. A colon in first
  // place would leave the host empty and is refused.
  const size_t colon = server.rfind(':');
  if (colon == std::string::npos || colon == 0) return sktool::Fail("--ftp needs HOST:PORT");
  const std::string host = server.substr(0, colon), port = server.substr(colon + 1);
  char* end = nullptr;
  const long portNumber = std::strtol(port.c_str(), &end, 10);
  // The end pointer must have reached the terminating zero, so "21x" is refused as well as 0 and
  // 65536. The empty text needs its own test because strtol stops at its end at once.
  if (port.empty() || *end != '\0' || portNumber < 1 || portNumber > 65535)
    return sktool::Fail("PORT must be a number from 1 to 65535, not '" + port + "'");
  if (agentsText != "1" && agentsText != "2") return sktool::Fail("--agents is 1 or 2");
  const long processing = std::strtol(processingText.c_str(), &end, 10);
  if (processingText.empty() || *end != '\0' || processing < 0 || processing > 7)
    return sktool::Fail("--processing is a number from 0 to 7");
  const std::vector<std::string> styles = {"replace", "rename", "rename-remote", "skip"};
  const auto style = std::find(styles.begin(), styles.end(), ifExists);
  if (style == styles.end()) return sktool::Fail("--if-exists is replace, rename, rename-remote or skip");

  // Shared ownership, since the record is handed on to the preparation and queueing code along
  // with the photos.
  auto info = std::make_shared<FTPAsInfo>();
  info->m_connection.m_kind = 0;
  info->m_connection.m_host = host;
  info->m_connection.m_port = port;
  info->m_connection.m_anonymous = anonymous;
  info->m_connection.m_user = anonymous ? "anonymous" : user;
  // Passive mode is the default, and --active is the flag that decides.
  info->m_connection.m_passive = !sktool::Flag(args, "--active");
  if (!anonymous) {
    const char* password = std::getenv("SK_FTP_PASSWORD");
    // The password comes from the environment and not from an option, so it does not show up in
    // the command line. An anonymous login skips this.
    if (!password) return sktool::Fail("set the password in the environment variable SK_FTP_PASSWORD");
    info->m_connection.m_password = password;
  }
  info->m_max_concurrent_uploads = static_cast<uint8_t>(agentsText == "2" ? 2 : 1);
  info->m_processing_type = static_cast<uint8_t>(processing);
  info->m_upload_path = remoteDir;
  info->m_display_name = host;
  info->m_log_path = logDir;
  info->m_log_type = "FTP";
  info->m_log_account = info->m_connection.m_user + "@" + host;

  if (!logDir.empty() && !DiskUtils::CreateDirectoryPath(PathUtils::AddTrailingSlash(logDir))) return sktool::Fail("cannot create " + logDir);
  if (!FolderOpenStartLibraries()) return sktool::Fail("the image library did not start");
  CCachedImageSetServices(&GetIngestCopyServices());
  CFTPAsDialog::CleanupLeftoverFiles();

  CSKDocCacheOneDocument documents;
  // The cache is given the address of a local object, so each way out from here on has to
  // unregister it, as the failure just below does.
  SKCacheSetDocuments(&documents);
  int status = 0;
  {
    CSKDoc doc(SettingsStore::Current());
    if (!doc.SetDocumentPath(positional[0])) {
      SKCacheSetDocuments(nullptr);
      return sktool::Fail("cannot open " + positional[0]);
    }
    documents.doc = &doc;
    std::vector<uint32_t> cells = doc.GetDocumentIDs();
    // Fixes the order by item name, so that it does not depend on the order in which the document
    // lists its IDs.
    std::sort(cells.begin(), cells.end(), [&](uint32_t a, uint32_t b) { return doc.ItemName(a) < doc.ItemName(b); });

    FTPAsOptions options;
    options.m_processing_type = static_cast<int>(processing);
    // The position in the list of styles is the option's value: "replace" is 0 and "skip" is 3.
    // Reordering that list would change what is requested.
    options.m_if_exists_style = static_cast<int>(style - styles.begin());
    const int code = CFTPAsDialog::PrepareAndQueueFiles(SettingsStore::Current(), nullptr, &doc, cells, options, info);
    // A failure is reported but does not return, so the waiting, the totals and the teardown below
    // run in this case too.
    if (code != 0) {
      std::string message = CFTPAsDialog::ErrorMessage(code);
      if (!options.m_failed_photo.empty())
        message += " Nothing was sent: \"" + options.m_failed_photo + "\" could not be prepared for the upload.";
      std::fprintf(stderr, "sktool: upload: %s\n", message.c_str());
      status = 1;
    }
    while (FileTransferQueue::AnyTransfersPending()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Counted after the wait, when no transfer is pending any more, and summed over all registered
    // queues.
    int ok = 0, skipped = 0, errors = 0;
    for (auto& queue : FileTransferQueue::RegisteredQueues()) {
      int o = 0, s = 0, e = 0;
      queue->GetLogCounts(o, s, e);
      ok += o;
      skipped += s;
      errors += e;
      std::printf("%s\n", queue->GetLogPath().c_str());
      // The individual errors are printed from a queue's own log, and just for queues that counted
      // some.
      if (e > 0) sktool::PrintUploadErrors(queue->GetLogPath());
    }
    std::printf("OK %d, SKIPPED %d, ERROR %d\n", ok, skipped, errors);
    if (errors > 0) status = 1;
    // A run that sent nothing of a folder with photos is no success.
    if (ok == 0 && skipped == 0 && !cells.empty() && status == 0) {
      // Covers the case in which preparation reported no error and yet no photo reached a queue.
      // An empty folder is not treated as a failure.
      std::fprintf(stderr, "sktool: upload: nothing was sent: none of the %zu photos of %s was prepared for the upload\n",
                   cells.size(), positional[0].c_str());
      status = 1;
    }
    // The queues end while the document still exists, and the cache's pointer to it is cleared
    // before the closing brace destroys it.
    FileTransferQueue::TerminateAllQueues();
    documents.doc = nullptr;
  }
  CFTPAsDialog::CleanupLeftoverFiles();
  SKCache::ShutdownCache();
  SKCacheSetDocuments(nullptr);
  CCachedImageSetServices(nullptr);
  return status;
}
