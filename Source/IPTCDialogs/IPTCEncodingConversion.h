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

// What became of one file.
enum class IPTCConversionOutcome {
  kConverted,
  kLeftAlone,   // may not be updated, or holds no IIM data
  kUnwritable,  // its text cannot be written in the target encoding
  kTooLong,     // a text would be longer in the target encoding than its IIM dataset allows
  kUnreadable,  // its IIM text holds bytes that are no characters of the source encoding
  kFailed,      // reading or writing failed
};

// The image-library settings `base` with the pair as IPTC read and write encodings;
// a save with them writes the IIM block alone.
KIVPrefs IPTCConversionPrefs(const KIVPrefs& base, const std::string& from, const std::string& to);

// Converts one file: reads its IIM text with `prefs` (the pair set), and as the
// program reads it with `ordinary`, and hands the record to `save`, which answers
// whether the write succeeded. Nothing is handed
// where a byte of the text would be lost. `why` gets the reason of an outcome other
// than kConverted, in words ("" where there is none to give).
IPTCConversionOutcome ConvertImageIPTCEncoding(KIVPrefs& prefs, const KIVPrefs& ordinary, KIVImageInfoRec* info,
                                               const std::function<bool(IPTCRec*)>& save, std::string* why = nullptr);

// Whether Convert can be pressed with the two list positions (-1: no selection).
// The same entry twice is pointless except Unicode, which repairs broken UTF-8.
bool ConvertEncodingsButtonEnabled(int input, int output);

class ConvertEncodingsWorker : public BatchCellWorker {
 public:
  // `ordinary` (a store's snapshot, which outlives the run) gives the pair's base
  // now and each photo's ordinary reading when its turn comes.
  ConvertEncodingsWorker(CSKDoc* document, std::vector<uint32_t> cells, const KIVPrefs& ordinary,
                         const std::string& from, const std::string& to);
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
  const KIVPrefs& m_ordinary;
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
  // The store's application group holds the two encodings the dialog shows first and
  // Convert stores; the run takes the store's image-library snapshot.
  explicit CConvertIPTCEncodingsDialog(SettingsStore& store);
  const char* PositionName() const override { return "ConvertIPTCEncodingsDialog"; }
  void OnInitDialog() override;
  // Convert.
  void OnOK() override;
  void OnSelChangeEncodingCombo();

  OutputCombo m_inputEncodingCombo;
  OutputCombo m_outputEncodingCombo;
};
