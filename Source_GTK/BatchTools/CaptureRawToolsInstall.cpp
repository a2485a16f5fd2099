#include "Source_GTK/BatchTools/CaptureRawToolsInstall.h"

#include <memory>
#include <string>

#include "BatchTools/AdjustCaptureTimes.h"
#include "BatchTools/ConvertRawToDng.h"
#include "BatchTools/LosslessRotation.h"
#include "BatchTools/Watermarker.h"
#include "KIV/KIVMacBitmap.h"
#include "Browser/ContactSheetCommandServices.h"
#include "Output/EmailOptions.h"
#include "Output/SaveAsFile.h"
#include "Print/PrintPages.h"
#include "Settings/PreferencesGroupSeams.h"
#include "Source_GTK/BatchTools/AdjustCaptureTimesWindow.h"
#include "Source_GTK/BatchTools/RawToolsDialogs.h"
#include "Source_GTK/BatchTools/WatermarkingDialog.h"
#include "Upload/FTPImageProcessing.h"
#include "Variables/CSequence.h"

namespace {

void RunRotate(ContactSheetViewRef view) { CLosslessJPEGRotation(view).Run(); }

void RenderSaveAsWatermark(const std::string& xml, KIVBitmapBase* bitmap, KIVImageInfoRec* info, IPTCRec* iptc,
                           CSequence* sequence) {
  Watermarker w;
  w.LoadFromXMLString(xml);
  w.Render(bitmap, info, iptc, sequence);
}

// One record per job: the logo is read once for all its photos.
class JobEmailWatermarker : public EmailWatermarker {
 public:
  explicit JobEmailWatermarker(const std::string& xml) { m_record.LoadFromXMLString(xml); }
  void Render(KIVMacBitmap* bitmap, KIVImageInfoRec* info, IPTCRec* record, CSequence* sequence) override {
    m_record.Render(bitmap, info, record, sequence);
  }

 private:
  Watermarker m_record;
};

class JobPrintWatermark : public PrintWatermark {
 public:
  explicit JobPrintWatermark(const std::string& xml) { m_record.LoadFromXMLString(xml); }
  void Render(KIVMacBitmap* bitmap) override { m_record.Render(bitmap, nullptr, nullptr, nullptr); }

 private:
  Watermarker m_record;
};

std::unique_ptr<EmailWatermarker> MakeJobEmailWatermarker(const std::string& xml) {
  return std::make_unique<JobEmailWatermarker>(xml);
}

std::unique_ptr<PrintWatermark> MakeJobPrintWatermark(const std::string& xml) {
  return std::make_unique<JobPrintWatermark>(xml);
}

// The upload copy: the file's own place in the sequence shows in "{seqn}".
void RenderUploadWatermark(const std::string& xml, KIVBitmapBase* bitmap, KIVImageInfoRec* info, IPTCRec* iptc,
                           const std::string& prefix, int32_t number, int16_t width) {
  CSequence sequence;
  CSequence::SetSequence(&sequence, prefix, static_cast<uint32_t>(number), static_cast<uint16_t>(width));
  Watermarker w;
  w.LoadFromXMLString(xml);
  w.Render(bitmap, info, iptc, &sequence);
}

}  // namespace

void InstallCaptureAndRawTools() {
  SetSheetToolRunner(SheetTool::AdjustCaptureTimes, &RunAdjustCaptureTimesWindow);
  SetSheetToolRunner(SheetTool::RotateJPEGsLosslessly, &RunRotate);
  SetSheetToolRunner(SheetTool::ExtractPreviews, &RunExtractPreviewsDialog);
  SetSheetToolRunner(SheetTool::ConvertRawToDng, &RunConvertRawToDngDialog);
  SetPreferencesTransfer(PreferencesTransfer::AdjustCaptureTimes, &AdjustCaptureTimesDialog_ImportExportPreferences);
  SetPreferencesTransfer(PreferencesTransfer::ConvertRawToDng, &ConvertRawToDngDialog_ImportExportPreferences);
  SetSaveAsWatermarkRenderer(&RenderSaveAsWatermark);
  SetEmailWatermarkerMaker(&MakeJobEmailWatermarker);
  SetPrintWatermarkMaker(&MakeJobPrintWatermark);
  FTPImageProcessing::SetWatermarkRenderer(&RenderUploadWatermark);
  InstallWatermarkingDialog();
}
