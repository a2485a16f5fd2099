// Embed ICC Profile: writes one of the image library's built-in profiles, or a
// profile file the user chooses, into every selected JPEG, replacing an existing
// profile only when asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "BatchTools/BatchToolFrame.h"

class CPreferences;

inline constexpr char kEmbedICCNoJPEGs[] =
    "This tool only works on JPEG photos.  Please select\nsome JPEGs and try again.";
inline constexpr char kEmbedICCMaskedProfile[] =
    "Skarda could not embed the ICC profile\ninto a photo because it already containes a\nmasked ICC profile.  "
    "Please unmask the the masked\nICC profile and try again.";
inline constexpr char kEmbedICCExistingProfile[] =
    "Skarda could not embed the ICC profile\ninto a photo because it already containes an\nembedded ICC profile.  "
    "If you want to overwrite\nexisting profiles, check the \"Replace any\nexisting profiles\" checkbox.";
inline constexpr char kEmbedICCErrors[] = "There were error(s) during the embed operation.";

// Built-in types 2 sRGB, 3 Adobe RGB (1998), 4 ColorMatch RGB, 5 NTSC (1953) and
// the pop-up entries 0-3.
int EmbedICCTypeForEntry(int entry);
int EmbedICCEntryForType(int type);
// Main thread: how many of the cells are JPEG photos.
size_t CountJPEGCells(CSKDoc* document, const std::vector<uint32_t>& cells);

class EmbedProfilesThread : public BatchToolThread {
 public:
  // The bytes stay the caller's and must outlive the run.
  EmbedProfilesThread(BatchSelection selection, const KIVPrefs& prefs, const uint8_t* bytes, uint32_t length,
                      bool replace);

 protected:
  const char* ClassName() const override { return "EmbedProfilesThread"; }
  std::string Title() const override { return "Embedding ICC Profile..."; }
  std::string ItemMessage(uint32_t cell) const override;
  int ProcessItem(KIVPrefs* prefs, uint32_t cell) override;
  bool FinishesAtHundred() const override { return false; }

 private:
  const uint8_t* m_bytes;
  uint32_t m_length;
  bool m_replace;
};

class CEmbedICCProfileDialog : public BatchToolDialog {
 public:
  using BatchToolDialog::BatchToolDialog;
  const char* PositionName() const override { return "EmbedICCProfile"; }
  void OnInitDialog() override;
  void OnOK() override;
  void OnBnClickedEmbedIccCustomRadio();
  void OnBnClickedEmbedIccCustomButton();
  void OnCbnSelchangeEmbedIccPredefinedCombo();
  bool ChooseProfile(std::string& path);
  // Loads the profile and runs the worker; the run's code, 1 without a profile.
  int EmbedProfiles();

  OutputCombo m_useCustom;  // radio group: 0 built-in, 1 custom file
  OutputCombo m_predefinedProfileCombo;
  OutputButton m_replaceExistingCheckbox;
  OutputText m_customProfilePathStatic;
  int m_builtInType = 2;
  std::string m_customPath;
};

// The command's checks before the dialog: local items, at least one JPEG (else
// the message). False when the dialog must not open.
bool EmbedICCCanRun(ContactSheetViewRef view, BatchToolHost& host);
// The JPEG test alone, on a selection taken already (the command line's).
bool EmbedICCSelectionHasJPEGs(const BatchSelection& selection, BatchToolHost& host);
void EmbedICCProfileDialog_ImportExportPreferences(CPreferences* from, CPreferences* to);
