// Adjust Capture Times: shifts the capture date of the selected local photos by an
// offset on a worker thread behind the progress window, writing the EXIF dates and,
// as chosen, the file's dates and the IPTC/XMP creation date. The dialog's settings
// and their transfer between preference sets live here too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BatchTools/BatchRunThread.h"
#include "BatchTools/BatchToolFrame.h"
#include "BatchTools/DateOffset.h"
#include "Browser/ContactSheetViewBridges.h"

class CPreferences;
class KIVPrefs;
class SettingsStore;

struct AdjustCaptureTimesSettings {
  DateOffsets offsets;
  bool updateCreation = true;
  bool updateModification = false;
  bool updateIPTC = false;

  void Load(CPreferences* prefs);
  void Save(CPreferences* prefs) const;
  bool AnyTarget() const { return updateCreation || updateModification || updateIPTC; }
};

// Copies the nine keys with their defaults.

// Result codes of the run: 0 done, 1 cancelled, 4 a write failed, 8 an exception.
class AdjustCaptureTimesThread : public BatchRunThread {
 public:
  // One photo's write; the document's by default. *moved adds the dates it moved;
  // *why says why the photo was left whole (true) or why the write failed (false).
  using Writer = std::function<bool(KIVPrefs* prefs, CSKDoc* document, uint32_t cell, const VTDateTime& when,
                                    bool creation, bool modification, bool iptc, int* moved, std::string* why)>;

  // The body copies the image-library snapshot of `store` when it starts; the store
  // outlives the run.
  AdjustCaptureTimesThread(SettingsStore& store, ContactSheetViewRef view, const AdjustCaptureTimesSettings& settings);
  void Body() override;

  Writer writer;
  // Photos written (at least one date moved).
  int Written() const { return m_written; }
  // The photos left as they were, each with the reason.
  const BatchUnchangedList& NotAdjusted() const { return m_notAdjusted; }
  // The photo whose write failed or threw, "name: reason"; empty when none did.
  const std::string& Failure() const { return m_failure; }

 private:
  SettingsStore& m_store;
  ContactSheetViewRef m_view;
  AdjustCaptureTimesSettings m_settings;
  int m_written = 0;
  BatchUnchangedList m_notAdjusted;
  std::string m_current, m_failure;
};

// What a run did, for callers that report it.
struct AdjustCaptureTimesReport {
  int adjusted = 0;
  std::vector<std::string> notAdjusted;  // "name: reason" each
  BatchUnchangedList left;               // the same photos, for the outcome rule
};

constexpr char kAdjustCaptureTimesErrors[] = "There were errors during the adjust capture times operation.";

// The Adjust handler after the dialog ended: saves the settings, runs the thread
// behind the progress window, shows the error message for a code above 1 (with the
// photo that failed and why) and a message naming the photos left as they were
// (unreadable, refused, or with no date to move). Answers the run's code.
int RunAdjustCaptureTimes(SettingsStore& store, ContactSheetViewRef view, const AdjustCaptureTimesSettings& settings,
                          const AdjustCaptureTimesThread::Writer& writer = {},
                          AdjustCaptureTimesReport* report = nullptr);
