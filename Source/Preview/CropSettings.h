// The crop tool's settings for the whole program: an aspect-ratio constraint, the
// shield outside the crop and its opacity, the thirds overlay and the crosshair.
// The current settings live in the preferences; a CropSettings is a copy that is
// read from and written to them, summarised in one line, and kept in snapshots
// (root "PreviewCropSettings"). Main thread.
#pragma once

#include <string>

class XMLDocument;
class KIVNormalizedCrop;

class CropSettings {
 public:
  // A copy of the current settings.
  CropSettings();
  virtual ~CropSettings() = default;
  CropSettings(const CropSettings&) = default;
  CropSettings& operator=(const CropSettings&) = default;

  // Stores the seven fields as the current settings.
  void MakeCurrent() const;
  // A crop with a ratio constrains to it; one without leaves the numbers.
  void SetConstraintFromCrop(const KIVNormalizedCrop& crop);
  void GetAll(bool& constrained, double& width, double& height, bool& shielded, double& shieldOpacity,
              bool& showOverlay, bool& showCrosshair) const;
  // The one-line summary; q is the photo's quarter turns (1 and 3 swap the ratio).
  std::string GetSummaryText(int q) const;
  // Another root changes nothing and answers false.
  bool ReadSnapshot(const XMLDocument& document);
  bool WriteSnapshot(XMLDocument& document) const;

  bool constrained = false;
  double width = 10, height = 8;
  bool shielded = false;
  double shieldOpacity = 0.5;
  bool showOverlay = false;
  bool showCrosshair = false;
};

// Clamps the number into [1, 100] in place and writes it with at most four
// decimals, trailing zeros dropped: 2.5, 1.2346, 10.
std::string FormatCropRatioNumber(double& value);
