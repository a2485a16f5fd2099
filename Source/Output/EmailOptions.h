// Sending photos by e-mail after the dialog's OK: the request built from the
// stored SendPhotos* settings (EmailOptions), the worker that makes one JPEG
// attachment per photo in a fresh folder under "cache/attachments/"
// (ScaleCopyThread, behind the progress window), and the send step that expands
// the variables of each message and hands it to the mail composer.
//
// Threads: the request is built and sent on the main thread; the worker runs on a
// thread of its own on a copy of itself and only adds to the request's lists.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/AppHandles.h"
#include "Foundation/CProgressInfo.h"
#include "Output/EmailSend.h"
#include "Variables/CSequence.h"

class CSKDoc;
class EmailAddressBook;
class KIVImageInfoRec;
class KIVMacBitmap;
class KIVPrefs;
class SettingsStore;
class Watermarker;

class EmailOptions {
 public:
  // From the stored settings; `singleCell` -1 sends `selection`. The job and the
  // messages read the image-library snapshot of `store`, which outlives the job.
  EmailOptions(SettingsStore& store, CSKDoc* document, const std::vector<uint32_t>& selection, long singleCell);
  virtual ~EmailOptions() = default;

  int32_t imageSizeChoice = 2;  // 0 320, 1 480, 2 640, 3 unscaled, 4 custom, 5 box
  int32_t customWidth = 1024, customHeight = 768, boxSize = 800;
  int32_t jpegQuality = 100;   // the lowest allowed when a size limit is set
  int64_t jpegSizeLimit = 0;   // bytes; 0 no limit (64-bit: limits from 2 GiB up fit)
  bool subsampleChroma = false, applyCrop = false, sharpen = false, convertToSRGB = false, preserveExif = false;
  bool sendNow = false, separateEmails = false;
  int32_t renderSource = 1;  // 0 the companion of a RAW+JPEG pair, else the photo's own file
  int32_t rawQuality = 0;    // 0 full rendering, 1 the embedded preview
  std::string subject, body;
  SettingsStore& store;
  CSKDoc* document = nullptr;
  std::vector<std::string> to, cc, bcc;
  std::vector<uint32_t> items;
  long singleCell = -1;
  CSequence sequence;
  std::vector<std::string> attachmentPaths, attachmentNames;
  std::string jobFolder;  // the folder the worker made the attachments in
};

// Replaces the first occurrence of each "<group name>" of the book in `text` by the
// group members' primary addresses joined with ", ". Nothing without a book.
void ExpandAddressBookGroups(std::string& text, const EmailAddressBook* book);
// The recipient entries of one field: groups expanded, split at ",", trimmed,
// empty ones dropped.
std::vector<std::string> SplitRecipients(const std::string& text, const EmailAddressBook* book);

class ScaleCopyThread : public CProgressInfo {
 public:
  ScaleCopyThread(EmailOptions* request, Watermarker* watermarker);
  ScaleCopyThread(const ScaleCopyThread& other);
  ScaleCopyThread& operator=(const ScaleCopyThread&) = delete;
  ~ScaleCopyThread() override;

  void StartWork() override { Start(); }
  virtual void Start();
  void operator()();
  bool MakeAttachment(KIVPrefs& prefs, uint32_t cell, const std::string& folder);

 private:
  void Step();
  std::unique_ptr<std::thread> m_thread;
  EmailOptions* m_request;
  int32_t m_totalSteps = 0, m_stepsDone = 0;
  CSequence m_sequence;
  Watermarker* m_watermarker;
};

// The bitmap of an attachment: fitted into W x H (never enlarged), or with `exact`
// the custom size rule (a side of 0 follows the other; the long side 32..8000, may
// enlarge). Null when it cannot be made.
KIVMacBitmap* RenderAttachmentBitmap(KIVPrefs* prefs, KIVImageInfoRec* info, bool applyCrop, int32_t width,
                                     int32_t height, bool exact, bool usePreview);
// The long side the custom size rule gives a `bw` x `bh` image; 0 for a size the
// rule refuses.
int32_t CustomLongSide(int32_t width, int32_t height, int32_t bw, int32_t bh);

// The messages of the send step, variables expanded for their photos, in order.
std::vector<EmailMessage> BuildPhotoEmails(EmailOptions& request);
// The send step: builds the messages and, when every recipient is acceptable and
// the client id is 0..5, hands each to the composer. False with the alert naming
// the refused entries, when one is refused (nothing is sent).
bool SendPhotosEmails(EmailOptions& request, int clientId);
// The whole job after the dialog's OK: attachments behind the progress window, then
// the send step or the alert. Answers the window's code (0 made, 1 stopped, 7 failed);
// *sent tells whether every message was handed off.
int RunSendPhotosJob(EmailOptions& request, Watermarker* watermarker, WindowHandle* parent, bool* sent = nullptr);
