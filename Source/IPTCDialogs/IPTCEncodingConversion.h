// Convert IPTC Text Encodings: re-reads the IIM text of photos in the encoding it was
// written in and stores it again in another. The dialog picks the pair from the
// metadata model's encoding table; the worker converts the selection one cell per
// step, the item's main file first, then its companion. Dialog: main thread; worker:
// its run's thread, through the SKDoc_ bridges only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BatchTools/BatchToolFrame.h"

class IPTCRec;
class KIVImageInfoRec;
struct ApplicationSettings;

// What became of one file.
enum class IPTCConversionOutcome {
  kConverted,
  kLeftAlone,   // may not be updated, or holds no IIM data
  kUnwritable,  // its text cannot be written in the target encoding
  kTooLong,     // a text would be longer in the target encoding than its IIM dataset allows
  kUnreadable,  // its IIM text holds bytes that are no characters of the source encoding
  kFailed,      // reading or writing failed
};

// The global image-library settings with the pair as IPTC read and write encodings;
// a save with them writes the IIM block alone.
KIVPrefs IPTCConversionPrefs(const std::string& from, const std::string& to);

// Converts one file: reads its IIM text with `prefs` (the pair set) and hands the
// record to `save`, which answers whether the write succeeded. Nothing is handed
// where a byte of the text would be lost. `why` gets the reason of an outcome other
// than kConverted, in words ("" where there is none to give).
IPTCConversionOutcome ConvertImageIPTCEncoding(KIVPrefs& prefs, KIVImageInfoRec* info,
                                               const std::function<bool(IPTCRec*)>& save,
                                               std::string* why = nullptr);

// Whether Convert can be pressed with the two list positions (-1: no selection).
// The same entry twice is pointless except Unicode, which repairs broken UTF-8.
bool ConvertEncodingsButtonEnabled(int input, int output);

class ConvertEncodingsWorker : public BatchCellWorker {
 public:
  ConvertEncodingsWorker(CSKDoc* document, std::vector<uint32_t> cells, const std::string& from,
                         const std::string& to);
  unsigned long Unwritable() const { return m_unwritable; }
  unsigned long Unreadable() const { return m_unreadable; }
  unsigned long TooLong() const { return m_tooLong; }
  unsigned long Failures() const { return m_failures; }

 protected:
  const char* ClassName() const override { return "ConvertEncodingsWorker"; }
  std::string ProgressText() const override { return "Converting IPTC text encoding"; }
  bool DoCell(uint32_t cell) override;

 private:
  void Count(IPTCConversionOutcome outcome);
  unsigned long m_unwritable = 0;
  unsigned long m_unreadable = 0;
  unsigned long m_tooLong = 0;
  unsigned long m_failures = 0;
};

// The report after a run; empty when every photo was converted or left alone.
std::string ConvertEncodingsReport(unsigned long unwritable, unsigned long failures, const std::string& to,
                                   unsigned long unreadable = 0, const std::string& from = std::string(),
                                   unsigned long tooLong = 0);

class CConvertIPTCEncodingsDialog : public BatchToolDialog {
 public:
  // `settings` holds the two encodings the dialog shows first and Convert stores.
  explicit CConvertIPTCEncodingsDialog(ApplicationSettings& settings);
  const char* PositionName() const override { return "ConvertIPTCEncodingsDialog"; }
  void OnInitDialog() override;
  // Convert.
  void OnOK() override;
  void OnSelChangeEncodingCombo();

  OutputCombo m_inputEncodingCombo;
  OutputCombo m_outputEncodingCombo;

 private:
  ApplicationSettings& m_settings;
};
