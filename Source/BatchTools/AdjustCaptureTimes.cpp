/*
 * Shifts the capture times of the selected photos by the chosen offsets. RunAdjustCaptureTimes
 * saves the settings, runs the thread behind a progress dialog, joins it and then turns its
 * results into messages and an optional report. Body takes the selected cells one by one: a photo
 * that cannot be adjusted is listed with a reason and passed over, while a failed write or an
 * exception ends the run. The writing itself goes through a replaceable function.
 */
#include "BatchTools/AdjustCaptureTimes.h"

#include <exception>
#include <vector>

#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Document/CSKDoc.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "KIV/KIV.h"
#include "BatchTools/BatchToolSettings.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/KIVStatusText.h"
#include "Records/KIVPrefs.h"
#include "Settings/CPreferences.h"

namespace {

// Maps 0 to 5 to years down to seconds; the index is not checked. StoredOffsetField must keep the
// same order, because Load and Save pair the two by index.
int* OffsetField(DateOffsets& o, int i) {
  int* fields[6] = {&o.years, &o.months, &o.days, &o.hours, &o.minutes, &o.seconds};
  return fields[i];
}

double* StoredOffsetField(AdjustCaptureTimesStored& s, int i) {
  double* fields[6] = {&s.years, &s.months, &s.days, &s.hours, &s.minutes, &s.seconds};
  return fields[i];
}

// The writer used unless the caller supplies another. A true return with moved at 0 is no failure:
// Body then lists the photo as unchanged, with the text in why as its reason if there is one.
bool DocumentWriter(KIVPrefs* prefs, CSKDoc* document, uint32_t cell, const VTDateTime& when, bool creation,
                    bool modification, bool iptc, int* moved, std::string* why) {
  return SKDoc_SetItemCaptureTime(prefs, document, cell, &when, creation, modification, iptc, moved, why);
}

// Why the image library gives no image information for the file.
std::string UnreadableReason(KIVPrefs* prefs, const std::string& path) {
  uint32_t type = 0;
  // Goes through the opening steps again, each only if the one before succeeded, so that status
  // ends up as that of the first step to fail.
  int status = KIVGetType(prefs, path.c_str(), &type, true, true);
  KIVImageInfoRec* rec = nullptr;
  if (status == kKIVOK) status = KIVGetDescription(prefs, path.c_str(), type, &rec);
  if (status == kKIVOK) status = KIVGetImageInfo(prefs, rec, 1);
  // Outside the status tests, since the description may be open although the image information
  // then failed.
  if (rec) KIVCloseImage(&rec);
  // The steps can all succeed here although the caller got no information; the status would then
  // explain nothing, so a fixed text takes its place.
  return "could not be read: " +
         (status == kKIVOK ? std::string("its image information is missing") : KIVStatusText(status));
}

}  // namespace

void AdjustCaptureTimesSettings::Load(CPreferences* prefs) {
  AdjustCaptureTimesStored stored;
  SettingsRows::LoadRows(kAdjustCaptureTimesSettingRows, stored, prefs);
  for (int i = 0; i < 6; ++i) {
    // 2.9 gives 2 and -2.9 gives -2. A NaN fails both comparisons and so gives 0 as well.
    const double v = *StoredOffsetField(stored, i);
    // Truncated; an edited value far outside int range reads as 0.
    *OffsetField(offsets, i) = (v > -1e6 && v < 1e6) ? int(v) : 0;
  }
  updateCreation = stored.updateCreation;
  updateModification = stored.updateModification;
  updateIPTC = stored.updateIPTC;
}

void AdjustCaptureTimesSettings::Save(CPreferences* prefs) const {
  // OffsetField needs an object it may change, and this method is const, hence the copy.
  DateOffsets o = offsets;
  AdjustCaptureTimesStored stored;
  for (int i = 0; i < 6; ++i) *StoredOffsetField(stored, i) = double(*OffsetField(o, i));
  stored.updateCreation = updateCreation;
  stored.updateModification = updateModification;
  stored.updateIPTC = updateIPTC;
  SettingsRows::SaveRows(kAdjustCaptureTimesSettingRows, stored, prefs);
}

AdjustCaptureTimesThread::AdjustCaptureTimesThread(SettingsStore& store, ContactSheetViewRef view,
                                                   const AdjustCaptureTimesSettings& settings)
    : writer(&DocumentWriter), m_store(store), m_view(view), m_settings(settings) {}

void AdjustCaptureTimesThread::Body() {
  {
    // The enclosing block ends this pause before the dialog is told that the run has finished.
    BatchCachePause pause;
    AppUtils::LowerThreadPriority();
    ProgressDialogSetFinished(m_dialog, false);
    ProgressDialogSetTitle(m_dialog, "Adjusting Capture Times...");
    try {
      CSKDoc* document = m_view ? m_view->Document() : nullptr;
      KIVPrefs prefs(KIVPrefs::Of(m_store));
      const unsigned long n = document ? m_view->CalcNumItemsSelected() : 0;
      if (n > 0) {
        std::vector<uint32_t> cells;
        m_view->GetSelectedLocalCells(&cells);
        bool failed = false;
        // Counts the cells the loop has begun, whatever became of them. If the third of five
        // fails, it is 3, and the cells at index 3 and 4 are later named as not reached.
        size_t reached = 0;
        for (uint32_t cell : cells) {
          // Set before any other work on the photo, so that the handlers below can name it if
          // something throws.
          m_current = SKDoc_ItemName(document, cell);
          SKDocImageInfoPtr info;
          SKDoc_ItemImageInfoPtr(&prefs, document, cell, info);
          // A photo without a capture record is left as it is, and said so.
          ++reached;
          if (!info) {
            m_notAdjusted.Add(document, cell, UnreadableReason(&prefs, document->ItemPathToFile(cell)), false,
                              SKDoc_ItemName(document, cell));
            continue;
          }
          // A file without a picture is refused before any write, and the run goes on.
          if (KIVHasNoImageData(info.get())) {
            m_notAdjusted.Add(document, cell, "it has no image data, only metadata; its metadata was not changed",
                              false, SKDoc_ItemName(document, cell));
            continue;
          }
          VTDateTime when, recorded;
          GetAdjustedCaptureTime(&prefs, document, cell, m_settings.offsets, &when);
          // Read before the write, which may change the recorded time; the comparison below needs
          // the old one.
          SKDoc_ItemCaptureTime(&prefs, document, cell, &recorded);
          ProgressDialogSetMessage(m_dialog, "Processing " + SKDoc_ItemNameWithCompanion(document, cell, 0));
          int moved = 0;
          std::string why;
          if (!writer(&prefs, document, cell, when, m_settings.updateCreation, m_settings.updateModification,
                      m_settings.updateIPTC, &moved, &why)) {
            m_failure = m_current + ": " + (why.empty() ? std::string("the write failed") : why);
            ProgressDialogSetErrorCode(m_dialog, kBatchItemFailed);
            m_notAdjusted.Add(document, cell, "its dates could not be written", false, SKDoc_ItemName(document, cell));
            failed = true;
            break;
          }
          // Nothing was written. If the adjusted time equals the recorded one, as with six zero
          // offsets, the offsets are the reason; otherwise the photo has no date to move. A reason
          // from the writer goes before both.
          if (moved == 0) {
            const bool still = when.year == recorded.year && when.month == recorded.month && when.day == recorded.day &&
                               when.hour == recorded.hour && when.minute == recorded.minute &&
                               when.second == recorded.second;
            m_notAdjusted.Add(document, cell,
                              !why.empty() ? why
                              : still      ? "the offsets do not change its capture date"
                                           : "it holds no date that could be moved; nothing was written",
                              still && why.empty(), SKDoc_ItemName(document, cell));
            continue;
          }
          ++m_written;
          // Only written photos move the bar: 2 written out of 8 selected show 25, however many
          // were passed over. The 100 after the loop makes up for those.
          ProgressDialogSetPercent(m_dialog, int32_t(double(m_written) / double(n) * 100));
          if (ProgressDialogDidUserAbort(m_dialog)) break;
        }
        // A run that stopped names the photos it did not reach.
        const bool cancelled = ProgressDialogDidUserAbort(m_dialog);
        // Empty when every cell was begun, even if the user cancelled at the last one. After both
        // an error and a cancel, the error is the reason given.
        for (size_t i = reached; (failed || cancelled) && i < cells.size(); ++i)
          m_notAdjusted.Add(document, cells[i],
                            failed ? "not reached: the run stopped at an earlier photo's error"
                                   : "not reached: the run was cancelled",
                            false, SKDoc_ItemName(document, cells[i]));
        if (!failed) ProgressDialogSetPercent(m_dialog, 100);
      }
    } catch (const std::exception& e) {
      SKLog("Unexpected exception in AdjustCaptureTimesThread::operator()");
      SKLog("Exception description: %s", e.what());
      // An empty name means the exception came before the first photo; the error box then shows
      // the general text alone.
      if (!m_current.empty()) m_failure = m_current + ": an unexpected error: " + e.what();
      // Without a code an exception would read as success.
      ProgressDialogSetErrorCode(m_dialog, kBatchException);
    } catch (...) {
      SKLog("Unexpected exception in AdjustCaptureTimesThread::operator()");
      if (!m_current.empty()) m_failure = m_current + ": an unexpected error";
      ProgressDialogSetErrorCode(m_dialog, kBatchException);
    }
  }
  // Stands after the handlers, so the dialog also learns of the end when an exception stopped the
  // run.
  ProgressDialogSetFinished(m_dialog, true);
}

int RunAdjustCaptureTimes(SettingsStore& store, ContactSheetViewRef view, const AdjustCaptureTimesSettings& settings,
                          const AdjustCaptureTimesThread::Writer& writer, AdjustCaptureTimesReport* report) {
  // Saved before the run, so the choices are kept even if it fails or is cancelled.
  settings.Save(CPreferences::GetPreferences());
  int code = kBatchDone;
  BatchUnchangedList notAdjusted;
  std::string failure;
  int adjusted = 0;
  {
    AdjustCaptureTimesThread run(store, view, settings);
    if (writer) run.writer = writer;
    AppUtils::SetBusy(true);
    code = RunProgressDialog(&run);
    AppUtils::SetBusy(false);
    // The thread fills the list, the failure text and the count without a lock, so they may be
    // read only after the join. They are copied out because the thread object ends with this
    // block.
    run.Join();
    notAdjusted = run.NotAdjusted();
    failure = run.Failure();
    adjusted = run.Written();
  }
  // A cancelled run brings no error box, just the list of the photos it left.
  if (code > kBatchCancelled) {
    const std::string text = failure.empty() ? std::string(kAdjustCaptureTimesErrors)
                                             : std::string(kAdjustCaptureTimesErrors) + "\n" + failure;
    AppUtils::MessageBox(text.c_str(), MB_OK, 0);
  }
  if (!notAdjusted.empty()) {
    // The view needs no null test here: Body adds to the list only after it has found a document
    // through the view.
    const std::string text = notAdjusted.Text(view->CalcNumItemsSelected(), "not adjusted");
    AppUtils::MessageBox(text.c_str(), MB_OK, 0);
  }
  if (report) {
    report->adjusted = adjusted;
    report->left = notAdjusted;
    report->notAdjusted.clear();
    // One flat text per photo, such as "a.jpg: the offsets do not change its capture date"; the
    // report's left keeps the full list.
    for (const BatchUnchanged& item : notAdjusted.Items()) report->notAdjusted.push_back(item.name + ": " + item.reason);
  }
  return code;
}
