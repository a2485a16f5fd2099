// The {variable} engine: expanding a template without a photo.
#include <cstdio>
#include <string>

#include "Foundation/DiskUtils.h"
#include "Foundation/XMLDocument.h"
#include "KIV/KIV.h"
#include "KIV/KIVMetadataLoad.h"
#include "Sktool.h"
#include "KIV/KIVStatusText.h"
#include "Variables/CodeReplacement.h"
#include "Variables/ExpandVariables.h"
#include "SktoolPreferenceServices.h"

namespace {

// Expands the variables in a template and prints the result, either for a given photo or with no
// image at all. Codes from a file are loaded before the expansion, since the template may use
// them. With a photo, the image library is started around the call, and this small adapter is
// registered first so that the engine can fetch the photo's IPTC record through it; its last
// parameter is ignored.
int LoadIPTCForImage(KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record, int) {
  return KIVLoadIPTCForImage(prefs, info, record, false);
}

}  // namespace

SKTOOL_COMMAND(CmdExpand, "expand",
               "expand TEMPLATE [--code-file F] [--file PHOTO]  -- expands a template for PHOTO (or without "
               "a photo), codes from F") {
  const sktool::Args positional = sktool::Positional(args, {"--code-file", "--file"});
  if (positional.size() != 1) return sktool::Fail("usage: expand TEMPLATE [--code-file F] [--file PHOTO]");
  sktool::UseVariablesEngine();
  std::string codeFile;
  if (sktool::Option(args, "--code-file", codeFile)) {
    std::string bytes;
    // The bytes read here only prove that the file can be read; LoadCodeFile is given the path.
    if (!DiskUtils::PathExists(codeFile) || !ReadFileToString(codeFile, bytes))
      return sktool::Fail("cannot read code file: " + codeFile);
    // Clears first, so that codes from this file do not mix with ones already held.
    CodeReplacement::Clear();
    CodeReplacement::LoadCodeFile(codeFile);
  }
  std::string text = positional[0];
  std::string photo;
  if (sktool::Option(args, "--file", photo)) {
    if (!DiskUtils::PathExists(photo)) return sktool::Fail("no such photo: " + photo);
    const int status = KIVInit();
    if (status != kKIVOK) return sktool::Fail("the image library did not start: " + KIVStatusText(status));
    SetLoadIPTCForImageFunction(&LoadIPTCForImage);
    const bool ok = ExpandVariablesForFile(&KIVPrefs::GetGlobalKIVPrefs(), photo, text);
    // The library is shut down before the result is looked at, so success and failure both pass
    // through it.
    KIVTerminate();
    if (!ok) return sktool::Fail("cannot read photo: " + photo);
    std::printf("%s\n", text.c_str());
    return 0;
  }
  // Null for the image and its records: the text is expanded in place without a photo, and the
  // image library is not started.
  ExpandVariablesForImage(nullptr, nullptr, nullptr, nullptr, false, false, false, false, nullptr, false, text);
  std::printf("%s\n", text.c_str());
  return 0;
}
