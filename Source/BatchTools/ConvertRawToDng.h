// Convert to DNG: runs the outside DNG converter the user points at once per selected
// raw photo (an argument vector, no shell: paths reach it unchanged), step by step
// behind the progress window, and composes the closing message from the counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Foundation/ThreadedWorker.h"
#include "Records/KIVPrefs.h"

class CPreferences;
class SettingsStore;

struct ConvertRawToDngOptions {
  bool compressed = true;
  bool linear = false;
  bool embedOriginal = false;
  bool largePreview = true;  // "LARGE", else "MEDIUM"
  bool toSourceFolder = true;
  std::string converter;

  void Load(CPreferences* prefs);
  void Save(CPreferences* prefs) const;
  // The Convert button needs a location longer than 3 characters.
  bool CanConvert() const { return converter.size() > 3; }
};

// The converter's switches in their order; "-d" and the folder unless to source.
std::vector<std::string> DngConverterSwitches(const ConvertRawToDngOptions& options, const std::string& folder);

// The closing message; empty when every attempt converted.
std::string DngResultText(unsigned long converted, unsigned long attempted, unsigned long skipped,
                          unsigned long failed);

class ConvertRawToDngWorker : public CWorker {
 public:
  ConvertRawToDngWorker(CSKDoc* document, const std::vector<uint32_t>& cells, const KIVPrefs& prefs,
                        const ConvertRawToDngOptions& options, const std::string& folder);
  bool DoWork() override;
  bool IsDone() override { return m_next >= m_cells.size(); }
  int GetPercentComplete() override;
  void GetProgressMessage(std::string& message) override;

  const std::vector<std::string>& Switches() const { return m_switches; }
  uint32_t converted = 0, skipped = 0, failed = 0, attempted = 0;

 private:
  // 0 converted, 1 skipped (not raw), 2 failed.
  int ConvertOne(uint32_t cell);

  CSKDoc* m_document;
  const std::vector<uint32_t>& m_cells;
  size_t m_next = 0;
  KIVPrefs m_prefs;
  std::vector<std::string> m_switches;
  std::string m_executable;
};

// Runs the converter over the selection into `folder` (ignored with to-source),
// shows the message and rescans the document. Answers the message ("" for none).
// The run takes the image-library snapshot of `store`.
std::string RunConvertRawToDng(SettingsStore& store, ContactSheetViewRef view, const ConvertRawToDngOptions& options,
                               const std::string& folder);
