// Extract Previews: writes the embedded JPEG preview of each selected raw photo as a
// JPEG of its own, beside the photo or into a chosen folder, on a worker thread
// behind the progress window. The failure count is kept apart from the run's code.
#pragma once

#include <string>

#include "BatchTools/BatchToolFrame.h"
#include "Browser/ContactSheetViewBridges.h"

class CPreferences;
class SettingsStore;

struct ExtractPreviewsOptions {
  bool copyIPTC = true;
  bool embedICC = false;
  bool preservePrefs = true;
  bool preserveExif = true;
  bool toSourceFolder = false;
  std::string lastFolder;  // ExtractPreviewsPath

  void Load(CPreferences* prefs);
  void Save(CPreferences* prefs) const;
};

// Beside each photo.
inline constexpr char kExtractToSource[] = "SRC";

// Codes: 0 done, 1 cancelled, 6 some photos failed, 8 an exception. A photo that
// fails is counted and the run goes on.
class ExtractPreviewsThread : public BatchToolThread {
 public:
  ExtractPreviewsThread(ContactSheetViewRef view, const KIVPrefs& prefs, const std::string& destination,
                        const ExtractPreviewsOptions& o);

 protected:
  const char* ClassName() const override { return "ExtractPreviewsThread"; }
  std::string Title() const override { return "Extracting JPEG previews..."; }
  std::string ItemMessage(uint32_t) const override { return std::string(); }
  bool StopsAtFirstFailure() const override { return false; }
  // It reads the photos and writes new files beside them.
  bool WritesThePhotos() const override { return false; }
  int ProcessItem(KIVPrefs* prefs, uint32_t cell) override;

 private:
  std::string m_destination;
  ExtractPreviewsOptions m_options;
};

constexpr char kNoExtractablePreviews[] = "None of the selected photos have extractable previews.";

// Main thread: makes the item records reach the image library's extraction.
void EnsureExtractionServices();
// Whether any selected local photo has a preview to extract.
bool ExtractPreviewsHasCandidates(KIVPrefs* prefs, ContactSheetViewRef view);
// The closing message; empty for none.
std::string ExtractPreviewsResultText(int failures, bool threw);
// After the destination is known ("SRC" or a folder): runs behind the progress
// window, shows the message, and rescans after a run without failures. Answers the
// failure count (-1 after an exception).
// The run takes the image-library snapshot of `store`.
int RunExtractPreviews(SettingsStore& store, ContactSheetViewRef view, const std::string& destination,
                       const ExtractPreviewsOptions& o);
