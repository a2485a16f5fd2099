// Extract Previews: writes the embedded JPEG preview of each selected raw photo as a
// JPEG of its own, beside the photo or into a chosen folder, on a worker thread
// behind the progress window. The failure count is kept apart from the run's code.
#pragma once

#include <atomic>
#include <string>

#include "BatchTools/BatchRunThread.h"
#include "Browser/ContactSheetViewBridges.h"

class CPreferences;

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

// Codes: 0 done, 1 cancelled, 6 some photos failed, 8 an exception.
class ExtractPreviewsThread : public BatchRunThread {
 public:
  ExtractPreviewsThread(ContactSheetViewRef view, const std::string& destination, const ExtractPreviewsOptions& o)
      : m_view(view), m_destination(destination), m_options(o) {}
  void Body() override;
  int Failures() const { return m_failures; }
  bool Threw() const { return m_threw; }

 private:
  ContactSheetViewRef m_view;
  std::string m_destination;
  ExtractPreviewsOptions m_options;
  std::atomic<int> m_failures{0};
  std::atomic<bool> m_threw{false};
};

constexpr char kNoExtractablePreviews[] = "None of the selected photos have extractable previews.";

// Main thread: makes the item records reach the image library's extraction.
void EnsureExtractionServices();
// Whether any selected local photo has a preview to extract.
bool ExtractPreviewsHasCandidates(ContactSheetViewRef view);
// The closing message; empty for none.
std::string ExtractPreviewsResultText(int failures, bool threw);
// After the destination is known ("SRC" or a folder): runs behind the progress
// window, shows the message, and rescans after a run without failures. Answers the
// failure count (-1 after an exception).
int RunExtractPreviews(ContactSheetViewRef view, const std::string& destination, const ExtractPreviewsOptions& o);
