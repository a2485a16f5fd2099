// Delete Metadata: removes the chosen kinds of metadata (EXIF, IPTC, XMP, TIFF
// image description and artist, ICC profile, the program's image preferences) from
// the selected photos and their RAW+JPEG companions, one photo per step.
#pragma once

#include <array>
#include <string>

#include "BatchTools/BatchToolFrame.h"

class CPreferences;
struct SettingsTable;

// The kinds in dialog order.
enum DeleteMetadataKind { kDeleteExif, kDeleteIPTC, kDeleteXMP, kDeleteTIFFImageDesc, kDeleteTIFFArtist, kDeleteICC,
                          kDeletePrefs, kDeleteKindCount };
using DeleteMetadataFlags = std::array<bool, kDeleteKindCount>;

class DeleteMetadataWorker : public BatchCellWorker {
 public:
  DeleteMetadataWorker(CSKDoc* document, std::vector<uint32_t> cells, const KIVPrefs& prefs,
                       const DeleteMetadataFlags& flags);

 protected:
  const char* ClassName() const override { return "DeleteMetadataWorker"; }
  std::string ProgressText() const override { return "Deleting metadata"; }
  bool DoCell(uint32_t cell) override;
  bool NamesUnchanged() const override { return true; }

 private:
  DeleteMetadataFlags m_flags;
};

class DeleteMetadataDialog : public BatchToolDialog {
 public:
  using BatchToolDialog::BatchToolDialog;
  const char* PositionName() const override { return "DeleteMetadataDialog"; }
  void OnInitDialog() override;
  void OnOK() override;
  // Any of the check boxes changed: OK only with at least one checked.
  void OnBnClickedOnADeleteCheck();

  std::array<OutputButton, kDeleteKindCount> m_checks;
};

// The switches as a table of rows, one per kind; its transfer copies them.
const SettingsTable& DeleteMetadataSettingsTable();
// The keys in dialog order.
extern const char* const kDeleteMetadataKeys[kDeleteKindCount];
// The kinds as the messages name them ("EXIF", "image description" ...), joined with
// commas and the conjunction; bit i of `kinds` for kind i.
std::string DeleteMetadataKindsText(unsigned kinds, const char* conjunction = "and");
