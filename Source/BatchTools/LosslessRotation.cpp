/*
 * Bakes the soft rotation of selected JPEGs into their files and words the outcome. Run makes its
 * checks and asks the question, then hands the selection to the worker. For each photo that has a
 * rotation, ProcessItem or OnRefused adds an entry to one report, as rotated or as left with a
 * reason. m_lock guards that report, Report copies it out after the run, and the closing message
 * is built from its list of photos left.
 */
#include "BatchTools/LosslessRotation.h"

#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "BatchTools/BatchToolFrame.h"
#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Document/SKDocAccess.h"
#include "Foundation/AppUtils.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/SKLog.h"
#include "Foundation/ThreadedWorker.h"
#include "KIV/KIV.h"
#include "KIV/KIVBitmapLoaders.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVMacBitmap.h"
#include "Records/KIVPrefs.h"
#include "KIV/Formats/KIVJPEGRotate.h"

namespace {

constexpr char kNoJPEGs[] = "None of the selected photos are JPEGs.";
constexpr char kOneFailed[] = "One of the selected photos failed to rotate.\nThe image is unchanged.";
constexpr char kSomeFailed[] = "Some of the selected photos failed to rotate.\nThose images are unchanged.";
constexpr char kQuestion[] =
    "The Apply Rotation to JPEGs tool will rotate your selected\nphotos so that they will appear the same in all "
    "applications.\nOnly JPEG photos that have a \"soft\" rotation will be affected\nby this tool.\n\nThis "
    "operation is often called \"loss-less\" rotation since no\npixels are re-compressed.  However, due to "
    "round-off errors in\nthe JPEG calculations, there may be slight differences when\nopening the rotated file and "
    "the original.  But since there is\nno \"generational\" loss that would occur during normal JPEG\nsaving, the "
    "rotated JPEGs are visually loss-less when compared\nto the original.\n\nClick OK to rotate your images.  Click "
    "Cancel to leave them unchanged.";

}  // namespace

LosslessJPEGRotationThread::LosslessJPEGRotationThread(ContactSheetViewRef view, const KIVPrefs& prefs)
    : BatchToolThread(CaptureLocalSelection(view), prefs) {}

// A photo without a soft rotation counts as done and enters neither list of the report.
int LosslessJPEGRotationThread::ProcessItem(KIVPrefs* prefs, uint32_t cell) {
  CSKDoc* document = m_selection.document;
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(prefs, document, cell, info);
  if (!info || info->rotation == 0) return kBatchDone;
  const std::string name = SKDoc_ItemName(document, cell);
  const std::string path = info->GetFullPath();
  ProgressDialogSetMessage(m_dialog, "Rotating " + name + "...");
  std::string why;
  // An empty `why` is what marks success further down, so a rotation that fails without giving a
  // reason gets a general one here. Otherwise it would be filed as rotated.
  if (!KIVIsJPEGImage(info.get())) {
    why = "it is not a JPEG, and only JPEGs are rotated losslessly";
  } else if (KIVBasicJPEGLosslessRotate(prefs, info.get(), &why) != 0 && why.empty()) {
    why = "it could not be rotated";
  }
  // Taken after the file work, so a caller of Report never waits for a rotation to finish.
  std::lock_guard<std::mutex> hold(m_lock);
  if (why.empty()) {
    m_report.rotated.push_back(path);
    return kBatchDone;
  }
  m_report.left.push_back({path, name, why});
  return kBatchStepFailed;
}

std::string LosslessRotationResultText(int failures, bool threw) {
  // An exception gives the plural text even when no photo was counted as failed.
  if (threw || failures > 1) return kSomeFailed;
  return failures == 1 ? kOneFailed : "";
}

// With one photo left, the text is the single-failure sentence, a blank line, then "name: reason."
// Reasons are therefore stored without a closing full stop.
std::string LosslessRotationResultText(const LosslessRotationReport& report, bool threw) {
  std::string text = LosslessRotationResultText(int(report.left.size()), threw);
  for (const LosslessRotationReport::Left& left : report.left) text += "\n\n" + left.name + ": " + left.reason + ".";
  return text;
}

// Answers true when the refusal was recorded, false when the photo had no rotation to apply.
bool LosslessJPEGRotationThread::OnRefused(uint32_t cell, const std::string& reason) {
  CSKDoc* document = m_selection.document;
  SKDocImageInfoPtr info;
  SKDoc_ItemImageInfoPtr(&m_prefs, document, cell, info);
  if (!info || info->rotation == 0) return false;  // nothing was asked of it
  std::lock_guard<std::mutex> hold(m_lock);
  m_report.left.push_back({info->GetFullPath(), SKDoc_ItemName(document, cell), reason});
  return true;
}

LosslessRotationReport LosslessJPEGRotationThread::Report() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_report;
}

void CLosslessJPEGRotation::Run(LosslessRotationReport* report) {
  if (!m_view || !m_view->HasSelectedLocalItems()) return;
  CSKDoc* document = m_view->Document();
  if (!document || m_view->CalcNumItemsSelected() == 0) return;
  std::vector<uint32_t> cells;
  m_view->GetSelectedLocalCells(&cells);
  KIVPrefs* prefs = &KIVPrefs::Of(m_store);
  // Counts JPEGs whether or not they are rotated. A selection of unrotated JPEGs still gets the
  // question, and its run then ends without a message.
  size_t jpegs = 0;
  for (uint32_t cell : cells) {
    SKDocImageInfoPtr info;
    SKDoc_ItemImageInfoPtr(prefs, document, cell, info);
    if (info && KIVIsJPEGImage(info.get())) ++jpegs;
  }
  if (jpegs == 0) {
    AppUtils::MessageBox(kNoJPEGs, MB_OK, 0);
    return;
  }
  // No return lies between this pause and the resume below, so answering Cancel also resumes the
  // query and updates the view.
  SKDoc_PauseSpotlightSearchQuery(document);
  if (AppUtils::IsOptionKeyDown() || AppUtils::MessageBoxFromAnyThread(kQuestion, MB_OKCANCEL, 0) == IDOK) {
    std::string text;
    {
      // The inner scope destroys the worker before the closing message is shown; the text and the
      // report are copied out first.
      LosslessJPEGRotationThread run(m_view, *prefs);
      RunBatchToolThread(run);
      const LosslessRotationReport done = run.Report();
      text = LosslessRotationResultText(done, run.Threw());
      if (report) {
        *report = done;
        // The flags are set after the assignment because it overwrites the whole struct, and the
        // worker's own report leaves them false.
        report->ran = true;
        report->threw = run.Threw();
        report->cancelled = run.Cancelled();
      }
    }
    if (!text.empty()) AppUtils::MessageBox(text.c_str(), MB_OK, 0);
  }
  SKDoc_ResumeSpotlightSearchQuery(document);
  m_view->UpdateAll();
}
