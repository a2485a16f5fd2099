// `sktool crop-settings`: the crop settings' one-line summary, from the current
// settings or a snapshot file, and a snapshot of the current settings written out.
#include <cstdio>
#include <string>

#include "Foundation/XMLDocument.h"
#include "Preview/CropSettings.h"
#include "Settings/SnapshotFiles.h"
#include "Sktool.h"

// Works on one default-constructed CropSettings. The write form stores it as a document through
// WriteSnapshot and WriteSnapshotFile and prints nothing. The other form may first replace its
// values with those of a snapshot file, then prints GetSummaryText for the chosen rotation.
SKTOOL_COMMAND(cmd_crop_settings, "crop-settings",
               "crop-settings [--snapshot FILE] [--rot Q] | crop-settings write FILE  -- the crop settings' summary, "
               "or a snapshot of the current settings") {
  // Both options take a value, so they are named here to keep FILE and Q out of the positional
  // list, where a first word other than write is an error.
  const sktool::Args positional = sktool::Positional(args, {"--snapshot", "--rot"});
  CropSettings settings;
  if (!positional.empty()) {
    if (positional[0] != "write" || positional.size() != 2) return sktool::Fail("crop-settings write needs FILE");
    XMLDocument document;
    if (!document.NewDocument() || !settings.WriteSnapshot(document) || !WriteSnapshotFile(document, positional[1]))
      return sktool::Fail("cannot write " + positional[1]);
    return 0;
  }
  std::string text;
  int q = 0;
  if (sktool::Flag(args, "--rot")) {
    // Exactly one digit is accepted, so "3" gives q = 3 while "4", "03" and "-1" are refused.
    if (!sktool::Option(args, "--rot", text) || text.size() != 1 || text[0] < '0' || text[0] > '3')
      return sktool::Fail("--rot needs 0-3");
    q = text[0] - '0';
  }
  if (sktool::Flag(args, "--snapshot")) {
    if (!sktool::Option(args, "--snapshot", text)) return 2;
    XMLDocument document;
    if (!document.LoadFromFile(text)) return sktool::Fail("cannot read the snapshot " + text);
    if (!settings.ReadSnapshot(document)) return sktool::Fail("not a crop settings snapshot: " + text);
  }
  std::printf("%s\n", settings.GetSummaryText(q).c_str());
  return 0;
}
