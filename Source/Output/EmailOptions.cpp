/*
 * Turns the stored send settings into JPEG attachments and then into mail messages.
 * RunSendPhotosJob drives it: a ScaleCopyThread renders or copies the photos behind the progress
 * window, and once that has ended with code 0, SendPhotosEmails builds the messages and hands them
 * to SendEmail. The EmailOptions request is the shared state: the worker fills jobFolder,
 * attachmentPaths and attachmentNames, and the send step reads the folder and the paths, so
 * sending must wait until the worker has been joined. Failures and stops travel as the progress
 * dialog's error code, not as exceptions.
 */
#include "Output/EmailOptions.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Cache/SKCache.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProcessUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "Foundation/StringUtils.h"
#include "KIV/CColorManagement.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "KIV/KIVCrops.h"
#include "KIV/KIVFileOps.h"
#include "KIV/KIVICCProfiles.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVNormalizedCrop.h"
#include "Records/KIVPrefs.h"
#include "KIV/KIVStatusText.h"
#include "Kernels/KIVSharpen.h"
#include "Metadata/IPTCRec.h"
#include "Output/CopyFile.h"
#include "Output/EmailPhotosDialog.h"
#include "Output/EmailAddressBook.h"
#include "Output/Watermarker.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Variables/ExpandVariables.h"

namespace {

constexpr char kTrimSet[] = " \t\r\n";
constexpr char kPrepareFailed[] = "An error occurred while preparing attachments.";

// Disposes of the IPTC record on scope exit, so early returns and exceptions in the code that
// fills or uses the record do not leak it. A null record is left alone.
struct RecordHolder {
  IPTCRec* rec = nullptr;
  ~RecordHolder() {
    if (rec) IPTCDisposeRecord(&rec);
  }
};

// The same scope guard for an image record, which has to be closed with KIVCloseImage instead.
struct ImageCloser {
  KIVImageInfoRec* rec = nullptr;
  ~ImageCloser() {
    if (rec) KIVCloseImage(&rec);
  }
};

// The cast cuts toward zero, so adding a half rounds correctly for values of zero or more only:
// 426.67 becomes 427.
int32_t Round(double x) { return static_cast<int32_t>(x + 0.5); }

}  // namespace

EmailOptions::EmailOptions(SettingsStore& settings, CSKDoc* doc, const std::vector<uint32_t>& selection, long single)
    : store(settings), document(doc), items(selection), singleCell(single) {
  const SendPhotosSettings s = SendPhotosSettings::ForSending(CPreferences::GetPreferences());
  imageSizeChoice = s.imageSizeRadio;
  customWidth = s.customWidth;
  customHeight = s.customHeight;
  boxSize = s.boxSize;
  // With a size limit the quality field changes meaning: it holds the lowest quality allowed, not
  // the quality to write with.
  if (s.limitJPEGActive) {
    jpegQuality = s.jpegMinQuality;
    // Megabytes to bytes: 0.5 gives 524288. Zero, a negative number, NaN or a value too large for
    // the 64-bit cast fails the range test and becomes 0, which means no limit.
    const double bytes = s.limitJPEGSize * 1048576.0;
    jpegSizeLimit = bytes > 0 && bytes < 9.0e18 ? static_cast<int64_t>(bytes) : 0;
  } else {
    jpegQuality = s.jpegQuality;
    jpegSizeLimit = 0;
  }
  subsampleChroma = s.subsampleChroma;
  applyCrop = s.applyCrop;
  sharpen = s.sharpen;
  convertToSRGB = s.convertToSRGB;
  preserveExif = s.preserveExif;
  sendNow = !s.reviewBeforeSending;
  separateEmails = s.separateEmails;
  renderSource = s.renderSource;
  rawQuality = s.rawQuality;
  subject = s.subject;
  body = s.body;
  // Needed only while the three fields are split; the results are plain strings, so the book can
  // be freed when the constructor ends. Without a book, group references stay in the text as
  // typed.
  const std::unique_ptr<EmailAddressBook> book = EmailAddressBook::LoadShared();
  to = SplitRecipients(s.to, book.get());
  cc = SplitRecipients(s.cc, book.get());
  bcc = SplitRecipients(s.bcc, book.get());
}

// Edits the text in place, group by group in the order of the book, so each later group searches
// text that earlier ones have already changed. With members a and b, "<Team>, c" becomes "a, b,
// c".
void ExpandAddressBookGroups(std::string& text, const EmailAddressBook* book) {
  if (!book) return;
  for (const EmailAddressBook::Group& group : book->Groups()) {
    const std::string reference = "<" + group.name + ">";
    const size_t at = text.find(reference);
    if (at == std::string::npos) continue;
    std::string addresses;
    // Group members are indexes into People(), not copies of the persons. Those without a primary
    // address are passed over, so no empty entry appears between two commas.
    for (size_t member : group.members) {
      const std::string address = EmailAddressBook::PrimaryAddress(book->People()[member]);
      if (address.empty()) continue;
      addresses += (addresses.empty() ? "" : ", ") + address;
    }
    // A group without any usable address is replaced by nothing. That can leave a stray comma, as
    // in ", c", and SplitRecipients drops the empty piece.
    text.replace(at, reference.size(), addresses);
  }
}

std::vector<std::string> SplitRecipients(const std::string& text, const EmailAddressBook* book) {
  std::string expanded = text;
  // Expansion has to come before the split: one reference can turn into several entries, and a
  // group name that contains a comma would otherwise be cut in two and no longer match. Duplicates
  // are kept.
  ExpandAddressBookGroups(expanded, book);
  std::vector<std::string> pieces, out;
  TokenizeString(pieces, expanded, ",");
  for (std::string& piece : pieces) {
    TrimString(piece, kTrimSet);
    if (!piece.empty()) out.push_back(piece);
  }
  return out;
}

// ---- The worker ----

ScaleCopyThread::ScaleCopyThread(EmailOptions* request, Watermarker* watermarker)
    : CProgressInfo(0), m_request(request), m_watermarker(watermarker) {}

// The copy shares the request, watermarker and dialog with the original but starts with no thread
// and with its step counts at zero. It takes m_dialog as it is at that moment, so the dialog has
// to be set before Start is called.
ScaleCopyThread::ScaleCopyThread(const ScaleCopyThread& other)
    : CProgressInfo(other.m_showDelay), m_request(other.m_request), m_watermarker(other.m_watermarker) {
  m_dialog = other.m_dialog;
}

// Destroying a joinable std::thread ends the program, so the destructor waits for it. The wait
// also keeps the request and the watermarker in use only while their owner is still in scope. The
// copy running on the thread has no thread of its own and waits for nothing.
ScaleCopyThread::~ScaleCopyThread() {
  if (m_thread && m_thread->joinable()) m_thread->join();
}

void ScaleCopyThread::Start() {
  if (m_thread) return;
  // The lambda owns a copy of this object, and it is mutable because the call operator changes the
  // step counts. A second Start finds m_thread set and does nothing.
  m_thread = std::make_unique<std::thread>([body = ScaleCopyThread(*this)]() mutable { body(); });
}

// Progress counts steps, not bytes; a photo that succeeds takes three. With three photos the
// fourth step shows 4 / 9, cut to 44 percent. The test avoids a division by zero before the total
// is known.
void ScaleCopyThread::Step() {
  ++m_stepsDone;
  if (m_totalSteps > 0)
    ProgressDialogSetPercent(m_dialog, static_cast<int32_t>(static_cast<double>(m_stepsDone) / m_totalSteps * 100.0));
}

// The body of the worker thread. An error code left at 0 means success; 7 stands for a failure and
// 1 for a stop. Exceptions from the job itself are caught here, because one leaving a std::thread
// would end the program.
void ScaleCopyThread::operator()() {
  // Remembered so that ResumeWorkers is called exactly when SuspendWorkers was, even if the cache
  // comes into being in the meantime.
  const bool paused = SKCache::CacheExists();
  if (paused) SKCache::GetCache()->SuspendWorkers();
  AppUtils::LowerThreadPriority();
  EmailOptions& request = *m_request;
  try {
    CSequence::CopyGlobalSequence(&m_sequence, 0);
    ProgressDialogSetFinished(m_dialog, false);
    ProgressDialogSetTitle(m_dialog, "Processing selected Photos...");
    if (request.document) {
      // A copy of the store's preferences, so this job's choice about Exif data does not change
      // the shared ones.
      KIVPrefs prefs(KIVPrefs::Of(request.store));
      prefs.preserveExif = request.preserveExif;
      // The tick count names the folder; a second send within the same tick takes the next number.
      std::string folder;
      for (uint32_t tick = GetSystemTickCount();; ++tick) {
        folder = EmailAttachmentsFolder() + std::to_string(tick) + "/";
        if (!DiskUtils::PathExists(folder)) break;
      }
      if (!DiskUtils::CreateDirectoryPath(folder)) {
        ProgressDialogSetErrorCode(m_dialog, 7);
      } else {
        // Recorded only after the folder has been created; SendPhotosEmails passes it on to the
        // composer with every message.
        request.jobFolder = folder;
        if (request.singleCell < 0) {
          // An empty selection is given the code of a stop, so RunSendPhotosJob shows no alert for
          // it.
          if (request.items.empty()) {
            ProgressDialogSetErrorCode(m_dialog, 1);
          } else {
            // Three steps per photo: image information found, pixels or file copy ready,
            // attachment finished. MakeAttachment must keep to this number on both of its routes
            // or the bar will be off.
            m_totalSteps = 3 * static_cast<int32_t>(request.items.size());
            for (uint32_t cell : request.items) {
              // The first failure ends the loop, so a send never goes out with some of its photos
              // left out.
              if (!MakeAttachment(prefs, cell, folder)) {
                ProgressDialogSetErrorCode(m_dialog, 7);
                break;
              }
              // Asked only between photos, so a stop takes effect once the current photo is
              // finished. A stop during the last photo still counts and discards the whole set.
              if (ProgressDialogDidUserAbort(m_dialog)) {
                ProgressDialogSetErrorCode(m_dialog, 1);
                break;
              }
            }
          }
        } else {
          m_totalSteps = 3;
          if (!MakeAttachment(prefs, static_cast<uint32_t>(request.singleCell), folder))
            ProgressDialogSetErrorCode(m_dialog, 7);
        }
        ProgressDialogSetPercent(m_dialog, 100);
      }
    }
  } catch (...) {
    SKLog("Unexpected exception in ScaleCopyThread::operator()");
    ProgressDialogSetErrorCode(m_dialog, 7);
  }
  if (paused) SKCache::GetCache()->ResumeWorkers();
  // After a failure or a stop the attachments already made are removed. Their paths stay in the
  // request, but RunSendPhotosJob does not go on to send for a code other than 0.
  if (m_dialog && m_dialog->GetErrorCode() != 0) {
    for (const std::string& path : request.attachmentPaths) {
      // Each deletion has its own guard, so one file that cannot be deleted does not keep the
      // others.
      try {
        DiskUtils::DeleteFile(path);
      } catch (...) {
        SKLog("Unexpected exception in ScaleCopyThread::operator()");
      }
    }
  }
  // Has to stay last: it reports the job as over, and by then the cache workers run again and the
  // clean-up is done.
  ProgressDialogSetFinished(m_dialog, true);
}

// Makes the attachment of one photo, either as a plain file copy or by rendering and saving. It
// appends to the request's lists only on success and in the order of the calls; BuildPhotoEmails
// relies on this when it pairs attachmentPaths[i] with items[i].
bool ScaleCopyThread::MakeAttachment(KIVPrefs& prefs, uint32_t cell, const std::string& folder) {
  EmailOptions& request = *m_request;
  CSKDoc* doc = request.document;
  std::string name = PathUtils::RemoveExtension(SKDoc_ItemName(doc, cell)) + ".jpg";
  // Names that differ only in their extension collide here: IMG.tif and IMG.jpg both ask for
  // IMG.jpg. The unique name keeps the second from replacing the first.
  if (!CopyFile::GetUniqueName(folder, name)) return false;
  const std::string path = folder + name;

  SKDocImageInfoPtr info;
  bool usedCompanion = false;
  // Starts as the user's wish and is passed by address below, so the size, crop and load calls
  // must all use the value that call leaves in it.
  bool usePreview = request.rawQuality == 1;
  SKDoc_GetRenderImageInfo(&prefs, doc, cell, info, request.renderSource != 0, &usedCompanion, &usePreview);
  if (!info) return false;
  ProgressDialogSetMessage(m_dialog, "Processing " + (usedCompanion ? SKDoc_GetCompanionPath(doc, cell)
                                                                     : SKDoc_ItemName(doc, cell)));
  Step();

  bool ok = false;
  try {
    bool hasCrop = false;
    if (request.applyCrop) KIVHasNormalizedCrop(&prefs, info.get(), usePreview, &hasCrop);
    const bool needsSRGB = request.convertToSRGB && !KIVImageIsSRGB(&prefs, info.get());
    // A plain copy will do only if nothing about the pixels has to change: unscaled, uncropped,
    // unrotated, no colour conversion, quality 100, no size limit, no sharpening, no watermark and
    // already a JPEG. Chroma subsampling alone does not force a new encoding. A new option that
    // alters the picture has to be added to this test, or it is ignored for such photos.
    const bool reencode = request.imageSizeChoice != 3 || hasCrop || needsSRGB || request.jpegQuality < 100 ||
                          request.jpegSizeLimit != 0 || request.sharpen || info->rotation != 0 ||
                          !KIVIsJPEGImage(info.get()) || m_watermarker;
    if (!reencode) {
      Step();
      ok = DiskUtils::FileCopyWithAttrs(info->GetFullPath(), path);
      if (ok && !request.preserveExif) {
        uint32_t type = 0;
        // Opened from the attachment's path, so the photo's own file is not the one edited.
        ImageCloser copy;
        if (KIVGetType(&prefs, path.c_str(), &type, false, false) == kKIVOK &&
            KIVGetDescription(&prefs, path.c_str(), type, &copy.rec) == kKIVOK && copy.rec &&
            KIVGetImageInfo(&prefs, copy.rec, 1) == kKIVOK)
          ok = KIVDeleteMetadata(&prefs, copy.rec, true, false, false, false, false, false, false) == kKIVOK;
      }
      Step();
    } else {
      int32_t w = 0, h = 0;
      // Set only for the custom size, which may enlarge; the other choices are boxes the photo is
      // fitted into.
      bool exact = false;
      switch (request.imageSizeChoice) {
        case 0: w = h = 320; break;
        case 1: w = h = 480; break;
        case 2: w = h = 640; break;
        case 3: {
          int32_t uw = 0, uh = 0;
          if (KIVGetRenderedSize(&prefs, info.get(), false, false, usePreview, &uw, &uh) != kKIVOK) return false;
          // The long side of the uncropped photo is used both ways, so the box is never the
          // smaller one: 6000 x 4000 gives a 6000 x 6000 box and nothing is scaled.
          w = h = std::max(uw, uh);
          break;
        }
        case 4: w = request.customWidth; h = request.customHeight; exact = true; break;
        case 5: w = h = request.boxSize; break;
        // An unknown choice fails the photo. Like the other returns inside this branch it comes
        // before SaveAsFile, so it can pass by the deletion after the try block.
        default: return false;
      }
      std::unique_ptr<KIVMacBitmap> bitmap(
          RenderAttachmentBitmap(&prefs, info.get(), request.applyCrop, w, h, exact, usePreview));
      if (!bitmap) return false;
      Step();
      if (needsSRGB) {
        if (CColorManagement* cms = CColorManagement::GetColorManagement())
          if (KIVMacBitmap* converted = cms->CreateBitmapConvertedToBuiltInProfile(&prefs, bitmap.get(), info.get(), 2))
            bitmap.reset(converted);
      }
      // Sharpening follows the scaling, so it works on the pixels that are sent. Bitmaps of three
      // pixels or fewer on a side are left as they are.
      if (request.sharpen && bitmap->width > 3 && bitmap->height > 3) {
        NORMUserParams params;
        params.SetSharpenParams(1, 200, 2);
        bitmap->Sharpen(params);
      }
      RecordHolder record;
      record.rec = IPTCNewRecord();
      if (!record.rec) return false;
      // Filled before the watermark is drawn, because both the watermarker and the JPEG writer
      // receive this record.
      SKDoc_LoadItemIntoIPTCRec(&KIVPrefs::Of(m_request->store), doc, cell, record.rec);
      // Drawn after the sharpening, so the mark itself is not sharpened.
      if (m_watermarker) m_watermarker->Render(bitmap.get(), info.get(), record.rec, &m_sequence);
      KIVSaveBitmapArgs args;
      args.quality = request.jpegQuality;
      // The writer counts in 32 bits; a limit beyond that is no limit for an attachment.
      args.sizeLimit = static_cast<int32_t>(std::min<int64_t>(request.jpegSizeLimit, INT32_MAX));
      args.optionA = request.subsampleChroma;
      args.iptc = record.rec;
      args.optionB = false;
      // The 2 is the same value the conversion call above was given; change the two together.
      args.profileKind = needsSRGB ? 2 : -1;
      ok = bitmap->SaveAsFile(&prefs, info.get(), path.c_str(), kKIVJPEGType, args);
      Step();
    }
  } catch (...) {
    ok = false;
  }
  if (!ok) DiskUtils::DeleteFile(path);  // the name was free: whatever is there is ours
  if (ok) {
    request.attachmentPaths.push_back(path);
    request.attachmentNames.push_back(name);
  }
  return ok;
}

// Fits the image's proportions into the custom size. The width is tried first: for 1024 x 768 and
// a 4000 x 6000 image, u is 1536, more than 768, so the height decides and the result is 512 x
// 768, long side 768.
int32_t CustomLongSide(int32_t W, int32_t H, int32_t bw, int32_t bh) {
  if (bw <= 0 || bh <= 0) return 0;
  int32_t u = 0;
  if (W >= 32 && H >= 32) {
    u = Round(static_cast<double>(W) * bh / bw);
    if (u > H) {
      u = H;
      W = Round(static_cast<double>(H) * bw / bh);
    }
  } else if (W == 0 && H >= 32) {
    // A height alone: 0 x 600 for a 3000 x 2000 image gives a width of 900, which is then the long
    // side.
    u = H;
    W = Round(static_cast<double>(H) * bw / bh);
  } else if (H == 0 && W >= 32) {
    u = Round(static_cast<double>(W) * bh / bw);
  } else {
    // Refuses two zeros, negative numbers and sides of 1 to 31; RenderAttachmentBitmap answers
    // null for it.
    return 0;
  }
  // W and u are now the final width and height. The upper bound matters for narrow images: width
  // 1000 with a free height on a 1000 x 10000 image would give 10000 and is held at 8000.
  return std::clamp(std::max(W, u), 32, 8000);
}

// Plans a target size, loads as few pixels as that needs, then crops, rotates and applies the
// custom size, in that order. The caller owns the bitmap returned.
KIVMacBitmap* RenderAttachmentBitmap(KIVPrefs* prefs, KIVImageInfoRec* info, bool applyCrop, int32_t W, int32_t H,
                                     bool exact, bool usePreview) {
  int32_t w = 0, h = 0;
  if (KIVGetRenderedSize(prefs, info, false, applyCrop, usePreview, &w, &h) != kKIVOK || w <= 0 || h <= 0)
    return nullptr;
  // The target width and height. They start at the rendered size and are only ever reduced below,
  // which is why a small photo is not enlarged.
  int32_t m = w, o = h;
  if (W != 0 && H != 0 && (w > W || h > H)) {
    // For a 640 x 640 box, 6000 x 4000 becomes 640 x 427. A 4000 x 6000 photo first gives 640 x
    // 960, too tall, and is then refitted by height to 427 x 640.
    o = Round(static_cast<double>(W) * h / w);
    m = W;
    if (o > H) {
      m = Round(static_cast<double>(H) * w / h);
      o = H;
    }
  }
  bool hasCrop = false;
  if (applyCrop) KIVHasNormalizedCrop(prefs, info, usePreview, &hasCrop);
  // Picks the loader and reduces every failure to null. A bitmap that arrives with an error status
  // or without pixels is deleted here, so callers own only usable ones. In preview mode `full` has
  // no effect.
  auto load = [&](int32_t side, bool full) -> KIVMacBitmap* {
    int status = kKIVOK;
    KIVMacBitmap* bitmap = nullptr;
    if (usePreview)
      bitmap = KIVMacLoadHighQualityThumbnail(prefs, info, side, 0, &status);
    else if (full)
      bitmap = KIVMacLoadImage(prefs, info, true, 0, &status);
    else
      bitmap = KIVMacLoadImageScaled(prefs, info, side, true, 0, &status);
    if (status != kKIVOK || !bitmap || bitmap->width <= 0 || bitmap->height <= 0) {
      delete bitmap;
      return nullptr;
    }
    return bitmap;
  };
  std::unique_ptr<KIVMacBitmap> bitmap;
  int32_t side = std::max(m, o);
  if (hasCrop) {
    int32_t w0 = 0, h0 = 0;
    if (KIVGetRenderedSize(prefs, info, false, false, usePreview, &w0, &h0) != kKIVOK || w0 <= 0 || h0 <= 0)
      return nullptr;
    // The crop is cut from the whole image, so that has to be loaded larger than the target. With
    // a 3000 x 2000 crop of a 6000 x 4000 photo and a target of 640 x 427, the whole image needs
    // 1280 x 854; cutting the crop out of it leaves about 640 x 427.
    const int32_t full = std::max(Round(static_cast<double>(m) / w * w0), Round(static_cast<double>(o) / h * h0));
    bitmap.reset(load(full, false));
    if (!bitmap) return nullptr;
    // The surplus is removed before the crop; afterwards the cropped part would come out larger
    // than planned.
    if (std::max(bitmap->width, bitmap->height) > full) bitmap->ScaleToFit(full, true);
    KIVNormalizedCrop crop;
    KIVGetNormalizedCrop(prefs, info, &crop, usePreview);
    bitmap->Crop(crop, 0);
  } else {
    // The custom size loads the full image unless the preview is used, because the final side is
    // not known until CustomLongSide has run.
    bitmap.reset(load(side, exact));
    if (!bitmap) return nullptr;
    // A scaled load may stop at the decoder's nearest size above the one asked.
    if (!exact && std::max(bitmap->width, bitmap->height) > side) bitmap->ScaleToFit(side, true);
  }
  // Must precede the custom size: a quarter turn swaps width and height, and CustomLongSide needs
  // them as they will be sent.
  if (info->rotation != 0) bitmap->Rotate(info->rotation);
  if (exact) {
    const int32_t longSide = CustomLongSide(W, H, bitmap->width, bitmap->height);
    if (longSide == 0) return nullptr;
    bitmap->ScaleToFit(longSide, true);
  }
  return bitmap.release();
}

// ---- The send step ----

namespace {

// Builds the message for one photo, with the variables of every text expanded for it. False means
// the photo has no image information, and the callers then leave that message out.
bool ExpandMessage(EmailOptions& request, uint32_t cell, const std::vector<std::string>& files, EmailMessage& out) {
  KIVPrefs* prefs = &KIVPrefs::Of(request.store);
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(prefs, request.document, cell, info);
  if (!info) return false;
  RecordHolder record;
  record.rec = IPTCNewRecord();
  if (record.rec) SKDoc_LoadItemIntoIPTCRec(prefs, request.document, cell, record.rec);
  // Clears the mark left by the previous message, so AdvanceIfUsed below reacts to this message's
  // texts alone.
  CSequence::ClearUsed(&request.sequence);
  // Not settled per text: every text of one message shares one number, advanced below.
  auto expand = [&](std::string& text) {
    ExpandVariablesForImage(prefs, &request.sequence, info.get(), record.rec, true, false, false, false, nullptr,
                            false, text);
  };
  auto expandList = [&](const std::vector<std::string>& list) {
    std::vector<std::string> result;
    // Entries are taken by value, so the request keeps its variables for the next photo. An entry
    // that expands to blanks is dropped; one that expands to text with a comma stays a single
    // entry.
    for (std::string entry : list) {
      expand(entry);
      TrimString(entry, kTrimSet);
      if (!entry.empty()) result.push_back(entry);
    }
    return result;
  };
  out.to = expandList(request.to);
  out.cc = expandList(request.cc);
  out.bcc = expandList(request.bcc);
  out.body = request.body;
  expand(out.body);
  out.subject = request.subject;
  expand(out.subject);
  CSequence::AdvanceIfUsed(&request.sequence, true);
  out.files = files;
  out.sendNow = request.sendNow;
  return true;
}

}  // namespace

// Builds one message per photo, or a single one carrying every attachment. Call it after the
// worker has ended, since it reads attachmentPaths.
std::vector<EmailMessage> BuildPhotoEmails(EmailOptions& request) {
  std::vector<EmailMessage> messages;
  if (request.separateEmails && request.singleCell < 0) {
    // Only the subject and the body decide whether numbers are taken from the global sequence and
    // saved; a sequence variable in a recipient field does not count. The number taken equals the
    // number of photos.
    const bool numbered = HasSequenceVariable(request.subject) || HasSequenceVariable(request.body);
    CSequence::CopyGlobalSequence(&request.sequence, numbered ? static_cast<uint32_t>(request.items.size()) : 0);
    if (numbered) CSequence::SaveGlobalSequence();
    CSequence::SetTotal(&request.sequence, static_cast<uint32_t>(request.items.size()));
    for (size_t i = 0; i < request.items.size(); ++i) {
      // Photos and attachments are paired by position, so the loop ends where the attachments do.
      if (i >= request.attachmentPaths.size()) break;
      // Counted from 1 by position in the selection: the third of five photos has index 3 and
      // total 5, even if an earlier photo gave no message.
      CSequence::SetIndex(&request.sequence, static_cast<uint32_t>(i + 1));
      const std::vector<std::string> files{request.attachmentPaths[i]};
      RemoveResourceForks(&files);
      EmailMessage message;
      if (ExpandMessage(request, request.items[i], files, message)) messages.push_back(std::move(message));
    }
    return messages;
  }
  if (request.singleCell < 0 && request.items.empty()) return messages;
  // The variables of a joint message come from one photo only: the single cell, or else the first
  // of the selection.
  const uint32_t cell = request.singleCell >= 0 ? static_cast<uint32_t>(request.singleCell) : request.items[0];
  const bool numbered = HasSequenceVariable(request.body) || HasSequenceVariable(request.subject);
  CSequence::CopyGlobalSequence(&request.sequence, numbered ? 1 : 0);
  if (numbered) CSequence::SaveGlobalSequence();
  CSequence::SetTotal(&request.sequence, 1);
  CSequence::SetIndex(&request.sequence, 1);
  RemoveResourceForks(&request.attachmentPaths);
  EmailMessage message;
  if (ExpandMessage(request, cell, request.attachmentPaths, message)) messages.push_back(std::move(message));
  return messages;
}

bool SendPhotosEmails(EmailOptions& request, int clientId) {
  const std::vector<EmailMessage> messages = BuildPhotoEmails(request);
  // Every stored client id takes the one hand-off; other ids send nothing.
  if (clientId < 0 || clientId > 5) return true;
  // All messages are checked before the first is sent, so one bad recipient cannot leave half of
  // them delivered. Each refused entry is listed once, however many messages share it.
  std::vector<std::string> refused;
  for (const EmailMessage& message : messages)
    for (const std::string& entry : SendEmail::RefusedRecipients(message))
      if (std::find(refused.begin(), refused.end(), entry) == refused.end()) refused.push_back(entry);
  if (!refused.empty()) {
    std::string text = "These recipients cannot be used, so nothing was sent:";
    for (const std::string& entry : refused) text += "\n" + entry;
    SKLog("SendPhotosEmails: %s", text.c_str());
    AppUtils::MessageBox(text.c_str(), MB_OK, 0);
    return false;
  }
  bool ok = true;
  for (const EmailMessage& message : messages) {
    SendEmail sender;
    // Send stands to the left of && so that it still runs after an earlier failure; the answer is
    // true only if all succeeded. An empty list of messages also answers true.
    ok = sender.Send(message, request.jobFolder) && ok;
  }
  return ok;
}

int RunSendPhotosJob(EmailOptions& request, Watermarker* watermarker, WindowHandle* parent, bool* sent) {
  if (sent) *sent = false;
  int code = 0;
  {
    // The inner block ends the job, and with it joins the thread, before the request's lists are
    // read below.
    ScaleCopyThread job(&request, watermarker);
    AppUtils::SetBusy(true);
    code = RunProgressDialog(&job, parent);
    AppUtils::SetBusy(false);
  }
  if (code == 0) {
    // The request does not carry the mail client's id, so it is read from the settings again.
    const bool ok = SendPhotosEmails(request, SendPhotosSettings::ForSending(CPreferences::GetPreferences()).sendVia);
    // Stays false for a stopped or failed job, as set at the top. Code 1 gets no alert; other
    // codes do.
    if (sent) *sent = ok;
  } else if (code != 1) {
    AppUtils::MessageBox(kPrepareFailed, MB_OK, 0);
  }
  return code;
}
