// Set DPI: writes one resolution, in pixels per inch or per centimetre as the
// program's unit setting says, into the selected photos' files.
#pragma once

#include <string>
#include <vector>

#include "BatchTools/BatchToolFrame.h"

class CPreferences;
struct FileHandlingSettings;

// The field's text as a resolution: no leading number gives 240, a number followed
// by other text gives the number. False (and *error) for numbers outside 1-65535,
// the range of the files' 16-bit unsigned density.
bool ParseSetDPIResolution(const std::string& text, int* resolution, std::string* error);
inline constexpr char kSetDPIRangeError[] = "The resolution must be between 1 and 65535.";

class SetDPIThread : public BatchToolThread {
 public:
  // unit 1 inch, 2 centimetre.
  SetDPIThread(BatchSelection selection, const KIVPrefs& prefs, int resolution, int unit);

 protected:
  const char* ClassName() const override { return "SetDPIThread"; }
  std::string Title() const override { return "Setting resolution..."; }
  int ProcessItem(KIVPrefs* prefs, uint32_t cell) override;
  bool NamesUnchanged() const override { return true; }

 private:
  int m_resolution;
  int m_unit;
};

class CSetDPIDialog : public BatchToolDialog {
 public:
  // The store's file-handling group holds the unit, read when the dialog opens and
  // again at OK.
  using BatchToolDialog::BatchToolDialog;
  const char* PositionName() const override { return "SetDPIDialog"; }
  void OnInitDialog() override;
  void OnOK() override;

  OutputText m_resolutionEdit;
  OutputText m_resolutionUnitsStatic;
};

// The unit code of the setting: 1 pixels per inch, 2 per centimetre.
int SetDPIUnitCode(const FileHandlingSettings& settings);
