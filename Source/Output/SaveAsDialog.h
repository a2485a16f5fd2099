// The logic of the Save As dialog: the controls' values as a plain record (the
// window controller copies them to and from its widgets), their exchange with the
// Save As settings and its normalisations, the scale and resolution checks, the
// units switch, the quality read-out and the snapshots ("SaveAsSettings").
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSKDoc;
class XMLDocument;
struct SaveAsSettings;
class SettingsStore;

// What the dialog's controls hold; texts stay as typed until they are checked.
struct SaveAsDialogControls {
  int32_t imageType = 0;
  int32_t quality = 100;  // the slider: the minimum quality while the limit is on
  bool subsampleChroma = false;
  bool limitJPEG = false;
  double limitJPEGSize = 2.0;
  int32_t tiffBitDepth = 0;
  bool applyCrop = true;
  int32_t scaleType = 0;
  std::string boxText = "1024";
  int32_t boxUnits = 0;  // 0 pixels, 1 inches or cm
  std::string percentText = "100";
  std::string customWidthText = "1280", customHeightText = "1024";
  std::string resolutionText = "200";
  int32_t rawPlusJpegSource = 1;
  int32_t rawQuality = 1;
  bool applyStationeryPad = false, preserveExif = true, copyWavFiles = false, watermark = false;
  bool rename = false;
  std::string renameText;
  size_t renameSelStart = 0, renameSelEnd = 0;  // the rename text's selection, in bytes
  bool sequenceCheck = false;
  bool convertSRGB = false, sharpenPixels = false;
  int32_t destinationType = 3;
  std::string subfolderText, rootText, pathText;
  bool openDestination = true;
};

class CSaveAsDialog {
 public:
  // The store's Save As group is the one the dialog reads and writes, its
  // image-library snapshot the one the pad and size checks read; `cells` the
  // selected local cells in display order; `cell` -1 for them, else the one item.
  CSaveAsDialog(SettingsStore& store, CSKDoc* document, const std::vector<uint32_t>& cells, long cell);

  // The settings into the controls, with the opening normalisations.
  void OnInitDialog();
  // The controls into the settings, checked; false (with `message` when there is
  // one to show) keeps the dialog open.
  bool SaveChanges(std::string* message);
  // Recomputes OK, the hints and the read-out from the controls.
  void UpdateControls();
  // The units pop-up moved to `units`: the box text is converted.
  void OnUnitsChanged(int32_t units);
  // The size-limit check changed: the slider swaps between the two qualities.
  void OnLimitChanged(bool on);
  // The sequence box was clicked to `checked`: "{seqn}" replaces the rename
  // text's selection, or every sequence variable leaves the text.
  void OnSequenceCheckClicked(bool checked);
  // The 100 ms tick's half for the sequence button: its Alt caption.
  void OnTimer(bool optionDown);
  // The resolution field, replaced by the stored one (at least 10) when below 10.
  int32_t GetResolution();
  bool ValidateScaleFields() const;
  // The read-out for the estimator's answer (0 not yet known, -1 failed, else bytes).
  void UpdateQualityReadout(int64_t estimate);

  bool LoadSnapshot(const XMLDocument& document);
  bool SaveSnapshot(XMLDocument& document) const;

  // "%ld: %2.2fKB" and its MB and GB forms.
  static std::string FormatSize(int32_t quality, int64_t bytes);

  SaveAsDialogControls controls;
  bool okEnabled = true;
  std::string readout;
  std::string hint;          // the rename hint
  std::string sequenceText;  // "seqn = ..."
  bool setSequenceShown = false;
  std::string setSequenceTitle = "Set {seqn} variable...";
  bool boxInPixels = true;
  int32_t itemCount = 0;
  CSKDoc* document() const { return m_document; }
  long cell() const { return m_cell; }
  const std::vector<uint32_t>& cells() const { return m_cells; }

 private:
  // The render size of the item the estimate and the percent check use; false without one.
  bool ItemSize(int32_t* width, int32_t* height) const;

  SettingsStore& m_store;
  SaveAsSettings& m_settings;
  CSKDoc* m_document;
  std::vector<uint32_t> m_cells;
  long m_cell;
  int32_t m_lastQualityShown = -1;
  int64_t m_lastSizeShown = -1;
  bool m_resetShown = false;
};

// "Save As" run with the store's settings when the Alt key was held: 0 when the
// settings qualify, 7 (with `message` when there is one) when the dialog must open.
int CheckSaveAsLastSettings(SettingsStore& store, CSKDoc* document, std::string* message);
// SaveAsLastDestPath ending in "/".
std::string GetSaveAsLastDestPath();
