// Upload and gallery templates without a window: the template's stored settings
// with --set overrides, run through the same queries its dialog uses.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Cache/CCachedImageServices.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Document/CSKDocCacheOneDocument.h"
#include "FolderOpen.h"
#include "Foundation/AppFolders.h"
#include "Ingest/IngestFileCopy.h"
#include "Scripting/DynDialogQueries.h"
#include "Scripting/RubyContext.h"
#include "Scripting/RubyBridge.h"
#include "Scripting/RubyException.h"
#include "Scripting/RubyTemplateUploadClient.h"
#include "Scripting/TemplateDialogs.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"
#include "UploadLog.h"
#include "Upload/FTPAsDialog.h"
#include "Upload/FTPQueue.h"
#include "Variables/CSequence.h"
#include "SktoolPreferenceServices.h"

namespace {

// A hidden dialog whose queries the template owner answers first.
class OwnedContext : public DynDialogCore {
 public:
  // Keeps only a reference, so the owner has to outlive this context.
  explicit OwnedContext(RubyToCppQueryHandler& owner) : m_handler(owner) {}
  // The base class is asked only when the owner answers false, so an owner can take over a query
  // that DynDialogCore would also answer.
  bool HandleRubyQuery(const std::vector<RubyQueryParam>& params, std::vector<RubyQueryParam>& results) override {
    if (m_handler.HandleRubyQuery(params, results)) return true;
    return DynDialogCore::HandleRubyQuery(params, results);
  }

 private:
  RubyToCppQueryHandler& m_handler;
};

// The --set KEY=VALUE pairs as a Ruby hash literal of inert strings.
bool Overrides(const sktool::Args& args, std::string& hash) {
  // Without any --set the result is "{}". Each pair adds a trailing comma, which Ruby accepts in a
  // hash literal. Both halves go through ruby_string_literal, because the hash becomes part of
  // code that is evaluated.
  hash = "{";
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--set") continue;
    if (i + 1 >= args.size()) return false;
    // Stepping i over the pair keeps its text from being read as another option.
    const std::string& pair = args[++i];
    // The first equals sign divides the pair: "title=a=b" gives the key title and the value a=b.
    // An empty value is accepted, an empty key is not.
    const size_t equals = pair.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    hash += ruby_string_literal(pair.substr(0, equals)) + "=>" + ruby_string_literal(pair.substr(equals + 1)) + ",";
  }
  hash += "}";
  return true;
}

// Opens the folder, runs `run` with the document and its cells in name order.
template <typename Run>
int WithFolder(const std::string& folder, Run run) {
  // Starts the services in the order they build on each other, opens the folder, hands control to
  // run and takes everything down again. The result is run's own status, or a failure when a start
  // or the opening fails.
  if (!FolderOpenStartLibraries()) return sktool::Fail("the image library did not start");
  std::string cache = GetDiskCacheFolder();
  if (MakeFolderPath(cache)) SKLibUtils::SetDiskCachePath(cache);
  sktool::UseVariablesEngine();
  CSequence::InitGlobalSequence();
  SKCache::GetCache();
  CCachedImageSetServices(&GetIngestCopyServices());
  std::string reason = RubyBridge::StartAndVerify();
  if (!reason.empty()) return sktool::Fail("the scripting bridge failed to start: " + reason);
  // Registered while it still holds no document; its doc pointer is set only once the folder has
  // opened. It is declared outside the inner block, so it outlives the document it points to.
  CSKDocCacheOneDocument documents;
  SKCacheSetDocuments(&documents);
  int status = 0;
  {
    // The inner block destroys the document before the Ruby bridge and the cache are shut down
    // below.
    CSKDoc doc(SettingsStore::Current());
    if (!doc.SetDocumentPath(folder)) {
      status = sktool::Fail("cannot open " + folder);
    } else {
      documents.doc = &doc;
      std::vector<uint32_t> cells = doc.GetDocumentIDs();
      // Sorting by name fixes the order in which the template receives the photos, whatever order
      // the document lists its IDs in.
      std::sort(cells.begin(), cells.end(), [&](uint32_t a, uint32_t b) { return doc.ItemName(a) < doc.ItemName(b); });
      status = run(doc, cells);
      // Cleared before doc goes out of scope, so the registered object never points to a destroyed
      // document.
      documents.doc = nullptr;
    }
  }
  // Reached after a failed opening as well as after a run. The cache shuts down while its
  // documents and image services are still registered; those pointers are cleared last.
  terminate_ruby_bridge();
  SKCache::ShutdownCache();
  SKCacheSetDocuments(nullptr);
  CCachedImageSetServices(nullptr);
  return status;
}

// Runs the code in a hidden context whose queries go to owner first. A returned report is only
// printed to stderr and still counts as success; a RubyException gives 1.
int Evaluate(RubyToCppQueryHandler& owner, const std::string& code, const char* command) {
  OwnedContext context(owner);
  try {
    // A run that went on past some photos says which, as the dialog does.
    const std::string report = context.Context().Eval(code);
    if (!report.empty()) std::fprintf(stderr, "sktool: %s: %s\n", command, report.c_str());
  } catch (const RubyException& e) {
    std::fprintf(stderr, "sktool: %s: %s\n", command, e.what());
    return 1;
  }
  return 0;
}

}  // namespace

// Evaluates the template's upload, which fills the transfer queues, then waits for them and
// derives the exit status from their counts. A script that ran without an exception can therefore
// still end in failure.
SKTOOL_COMMAND(cmd_upload_template, "upload-template",
               "upload-template FOLDER --template NAME [--set KEY=VALUE]...  -- upload the folder's photos with "
               "the upload template's stored settings and the overrides; wait and print each queue's log and the counts") {
  sktool::Args positional = sktool::Positional(args, {"--template", "--set"});
  std::string name, overrides;
  if (positional.size() != 1 || !sktool::Option(args, "--template", name))
    return sktool::Fail("upload-template needs FOLDER --template NAME");
  if (!Overrides(args, overrides)) return sktool::Fail("--set needs KEY=VALUE");
  // Runs before the upload and once more after WithFolder has returned, whatever its status.
  CFTPAsDialog::CleanupLeftoverFiles();
  InstallScriptedTemplateUploads();
  const int status = WithFolder(positional[0], [&](CSKDoc& doc, const std::vector<uint32_t>& cells) {
    // Declared ahead of the evaluation and alive to the end of the lambda, so the owner is still
    // there while the queues finish their transfers.
    TemplateFileUploadDialog owner(SettingsStore::Current(), &doc, cells, name, false);
    int result = Evaluate(owner, "SK::TemplateRunner.upload(" + ruby_string_literal(name) + ", " + overrides + ")",
                          "upload-template");
    while (FileTransferQueue::AnyTransfersPending()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Totals over all registered queues; two queues with 3 and 4 sent files print OK 7.
    int ok = 0, skipped = 0, errors = 0;
    for (auto& queue : FileTransferQueue::RegisteredQueues()) {
      int o = 0, s = 0, e = 0;
      queue->GetLogCounts(o, s, e);
      ok += o;
      skipped += s;
      errors += e;
      // Log paths go to stdout only when the evaluation succeeded, but a queue's errors are
      // printed in either case.
      if (result == 0) std::printf("%s\n", queue->GetLogPath().c_str());
      if (e > 0) sktool::PrintUploadErrors(queue->GetLogPath());
    }
    if (result == 0) std::printf("OK %d, SKIPPED %d, ERROR %d\n", ok, skipped, errors);
    // One failed transfer is enough to fail the command, even if others were sent.
    if (errors > 0) result = 1;
    // A run that sent nothing of a folder with photos is no success.
    if (result == 0 && ok == 0 && skipped == 0 && !cells.empty()) {
      std::fprintf(stderr, "sktool: upload-template: nothing was sent: none of the %zu photos of %s was prepared for the upload\n",
                   cells.size(), positional[0].c_str());
      result = 1;
    }
    // Comes after the logs and counts have been read from the queues, and while the document and
    // the owner still exist.
    FileTransferQueue::TerminateAllQueues();
    return result;
  });
  CFTPAsDialog::CleanupLeftoverFiles();
  return status;
}

// Shares the override parsing and the folder handling with upload-template, but has no queue to
// wait for: the status of the evaluation is the status of the command.
SKTOOL_COMMAND(cmd_export_html, "export-html",
               "export-html FOLDER OUT --template NAME [--set KEY=VALUE]...  -- write the folder's photos as a web "
               "gallery into OUT with the gallery template's stored settings and the overrides") {
  sktool::Args positional = sktool::Positional(args, {"--template", "--set"});
  std::string name, overrides;
  if (positional.size() != 2 || !sktool::Option(args, "--template", name))
    return sktool::Fail("export-html needs FOLDER OUT --template NAME");
  if (!Overrides(args, overrides)) return sktool::Fail("--set needs KEY=VALUE");
  return WithFolder(positional[0], [&](CSKDoc& doc, const std::vector<uint32_t>& cells) {
    // The owner has to live until Evaluate returns, since the context inside refers to it.
    TemplateHTMLExportDialog owner(SettingsStore::Current(), &doc, cells);
    return Evaluate(owner,
                    "SK::TemplateRunner.export(" + ruby_string_literal(name) + ", " +
                        ruby_string_literal(positional[1]) + ", " + overrides + ")",
                    "export-html");
  });
}
