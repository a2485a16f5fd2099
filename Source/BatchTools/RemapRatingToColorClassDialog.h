// Remapping ratings and colour classes: every selected photo gets a colour class
// chosen by its rating (or a rating chosen by its colour class) through a mapping
// string, and optionally one fixed rating (colour class) in the same pass. The old
// value always decides. One photo per step.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "BatchTools/BatchToolFrame.h"

class CPreferences;

inline constexpr char kDefaultRatingToClassMap[] = "054321";
inline constexpr char kDefaultClassToRatingMap[] = "543210000";
// The stored mapping when it has the length and digits it needs, else the default:
// edited or imported settings must not make a lookup read past the string.
std::string ValidRatingToClassMap(const std::string& stored);
std::string ValidClassToRatingMap(const std::string& stored);

class RemapRatingWorker : public BatchCellWorker {
 public:
  RemapRatingWorker(CSKDoc* document, std::vector<uint32_t> cells, const KIVPrefs& prefs, const std::string& map,
                    bool setRating, int newRating);

 protected:
  const char* ClassName() const override { return "RemapRatingWorker"; }
  std::string ProgressText() const override { return "Remapping Rating to Color Class"; }
  bool DoCell(uint32_t cell) override;
  bool NamesUnchanged() const override { return true; }

 private:
  std::string m_map;
  bool m_setRating;
  int16_t m_newRating;
};

class RemapColorClassWorker : public BatchCellWorker {
 public:
  RemapColorClassWorker(CSKDoc* document, std::vector<uint32_t> cells, const KIVPrefs& prefs, const std::string& map,
                        bool setColorClass, int newColorClass);

 protected:
  const char* ClassName() const override { return "RemapColorClassWorker"; }
  std::string ProgressText() const override { return "Remapping Color Class to Rating"; }
  bool DoCell(uint32_t cell) override;
  bool NamesUnchanged() const override { return true; }

 private:
  std::string m_map;
  bool m_setColorClass;
  int16_t m_newColorClass;
};

class CRemapRatingToColorClassDialog : public BatchToolDialog {
 public:
  using BatchToolDialog::BatchToolDialog;
  const char* PositionName() const override { return "RemapRatingToCClass"; }
  const char* SnapshotFolder() const override { return "RemapRatingToColorClassSettings"; }
  void OnInitDialog() override;
  // The Remap button.
  void OnOK() override;
  void OnBnClickedRemapSetRatingCheck() { m_setCombo.enabled = m_setCheck.checked; }
  bool ApplySnapshot(XMLDocument& document) override;
  bool CaptureSnapshot(XMLDocument& document) override;

  std::array<OutputCombo, 6> m_mapCombos;  // no rating, 1 ... 5 stars
  OutputButton m_setCheck;
  OutputCombo m_setCombo;
};

class CRemapColorClassToRatingDialog : public BatchToolDialog {
 public:
  using BatchToolDialog::BatchToolDialog;
  const char* PositionName() const override { return "RemapCCtoRating"; }
  const char* SnapshotFolder() const override { return "RemapColorClassToRatingSettings"; }
  void OnInitDialog() override;
  void OnOK() override;
  void OnBnClickedRemapSetColorClassCheck() { m_setCombo.enabled = m_setCheck.checked; }
  bool ApplySnapshot(XMLDocument& document) override;
  bool CaptureSnapshot(XMLDocument& document) override;

  std::array<OutputCombo, 9> m_mapCombos;  // no colour class, classes 1 ... 8
  std::array<OutputText, 8> m_rowLabels;   // classes 1 ... 8
  OutputButton m_setCheck;
  OutputCombo m_setCombo;
};

