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
// Why a photo was left; the first two need nothing of the tool.
inline constexpr char kEmbedICCNotJPEG[] = "it is not a JPEG; this tool embeds profiles into JPEG photos only";
inline constexpr char kEmbedICCHasProfile[] = "it already has an embedded ICC profile";
inline constexpr char kEmbedICCHasMaskedProfile[] =
    "it holds a masked ICC profile; unmask it first (Mask/Unmask Metadata), then embed the profile";
// Under the list when photos kept their own profiles.
inline constexpr char kEmbedICCReplaceHint[] =
    "To overwrite existing profiles, check the \"Replace any existing profiles\" checkbox.";
inline constexpr char kEmbedICCErrors[] = "There were error(s) during the embed operation.";

// Built-in types 2 sRGB, 3 Adobe RGB (1998), 4 ColorMatch RGB, 5 NTSC (1953) and
// the pop-up entries 0-3.
int EmbedICCTypeForEntry(int entry);
int EmbedICCEntryForType(int type);
// Main thread: how many of the cells are JPEG photos.
size_t CountJPEGCells(KIVPrefs* prefs, CSKDoc* document, const std::vector<uint32_t>& cells);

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
  bool NamesUnchanged() const override { return true; }
  // A placeholder is no JPEG: the step tells it from a JPEG the library cannot read.
  bool SkipsPlaceholders() const override { return false; }

 public:
  // Whether a photo kept its own profile because replacing was off; read after the run.
  bool KeptExisting() const { return m_keptExisting; }

 private:
  bool m_keptExisting = false;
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
  // Loads the profile and runs the worker; the run's code, kBatchCancelled without
  // a profile.
  // *ran says whether the worker ran; *unchanged and *keptExisting take what it said.
  int EmbedProfiles(BatchUnchangedList* unchanged = nullptr, bool* keptExisting = nullptr, bool* ran = nullptr);

  OutputCombo m_useCustom;  // radio group: 0 built-in, 1 custom file
  OutputCombo m_predefinedProfileCombo;
  OutputButton m_replaceExistingCheckbox;
  OutputText m_customProfilePathStatic;
  int m_builtInType = 2;
  std::string m_customPath;
};

// The command's checks before the dialog: local items, at least one JPEG (else
// the message). False when the dialog must not open.
bool EmbedICCCanRun(KIVPrefs* prefs, ContactSheetViewRef view, BatchToolHost& host);
// The JPEG test alone, on a selection taken already (the command line's).
bool EmbedICCSelectionHasJPEGs(KIVPrefs* prefs, const BatchSelection& selection, BatchToolHost& host);
