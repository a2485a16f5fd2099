// sktool iptc-dialog: the body of IPTC Info and the Stationery Pad without a window,
// over the real preferences: the fields a record gives, Load then Save, a snapshot
// document and Clear.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ScopedProgramService.h"
#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "IPTCDialogs/CIPTCHeadlessDialog.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "KIV/KIV.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/IPTCRec.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"

namespace {

// The dialogs' messages go to stderr; every box answers OK.
class StderrMessageBoxes : public AfxMessageBoxSeam {
 public:
  // The button flags are ignored, so a question is answered with 1 (OK) as well.
  int AfxMessageBox(const std::string& text, int, int) override {
    std::fprintf(stderr, "sktool: %s\n", text.c_str());
    return 1;
  }
  // 2 is the Cancel result: a modal window is never run here.
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
};

const char kUsage[] =
    "usage: iptc-dialog fill FILE [--pad] [--mode N] | load-save IN OUT.XMP [--pad] | snapshot FILE OUT.snap "
    "[--pad] | clear FILE [--pad]";

// The extension is compared in capitals, so "xmp" and "XMP" are treated alike. The answer decides
// whether ReadRecord needs the image library at all.
bool IsMetadataFile(const std::string& path) {
  std::string extension = PathUtils::GetExtension(path);
  UppercaseString(extension);
  return extension == "XMP" || extension == "IPT";
}

// The member order matters. `boxScope` is initialised before the constructor's body and destroyed
// after the destructor's, so messages during start and shutdown still reach `boxes`, which is
// declared earlier and therefore outlives it.
struct Session {
  StderrMessageBoxes boxes;
  bool kivStarted = false;
  Session() {
    IPTCDialogsInstall();
    CPreferences::GetPreferences();
  }
  ~Session() {
    if (kivStarted) KIVTerminate();
    CPreferences::TerminatePreferences();
  }
  ScopedProgramService<AfxMessageBoxSeam*> boxScope{&ProgramServices::messageBox, &boxes};
};

// The record of a photo (with its image info, for Clear) or of a metadata file.
bool ReadRecord(Session& session, CIPTCHeadlessDialog& dialog, const std::string& path, IPTCRec& record,
                std::string& error) {
  // This path returns without starting the library, and the dialog's m_imageInfo is left unset.
  if (IsMetadataFile(path)) {
    if (IPTCReadDialogMetadataFile(dialog.Settings().iptcXmp, &dialog.m_kivPrefs, path, dialog.IsStationeryPad(),
                                   &record))
      return true;
    error = "cannot read the metadata file " + path;
    return false;
  }
  if (int status = KIVInit()) {
    error = "the image library did not start: " + KIVStatusText(status);
    return false;
  }
  // Set as soon as the start succeeds, so the session ends the library even when the photo then
  // turns out to be unreadable.
  session.kivStarted = true;
  KIVPrefs& prefs = KIVPrefs::GetGlobalKIVPrefs();
  uint32_t type = 0;
  KIVImageInfoRec* info = nullptr;
  if (KIVGetType(&prefs, path.c_str(), &type, false, true) != kKIVOK ||
      KIVGetDescription(&prefs, path.c_str(), type, &info) != kKIVOK || !info ||
      KIVGetImageInfo(&prefs, info, 1) != kKIVOK) {
    // No one owns the description yet, so a failure after it was made has to close it here.
    if (info) KIVCloseImage(&info);
    error = "cannot read the photo " + path;
    return false;
  }
  // From here the dialog owns the image info, and the later error return needs no close. The
  // deleter works on its own copy of the pointer because KIVCloseImage takes the address of one.
  dialog.m_imageInfo.reset(info, [](KIVImageInfoRec* rec) { KIVCloseImage(&rec); });
  const int status = KIVLoadIPTCForImage(&prefs, info, &record, false);
  // Bad JPEG data is let through, and the command goes on with the record as the loader left it.
  if (status != kKIVOK && status != kKIVBadJPEGData) {
    error = "cannot read the metadata of " + path + ": " + KIVStatusText(status);
    return false;
  }
  return true;
}

void PrintFields(const CIPTCHeadlessDialog& dialog) {
  for (const auto& [identifier, value] : dialog.FieldLines()) std::printf("%s: %s\n", identifier.c_str(), value.c_str());
}

}  // namespace

// Checks the verb, the mode and the number of paths before the session starts. load-save then runs
// wholly through the dialog's own load and save; the other verbs read a record, fill the fields
// from it and branch afterwards.
SKTOOL_COMMAND(cmd_iptc_dialog, "iptc-dialog",
               "iptc-dialog fill FILE [--pad] [--mode N] | load-save IN OUT.XMP [--pad] | snapshot FILE OUT.snap "
               "[--pad] | clear FILE [--pad]  -- IPTC Info (or the Stationery Pad) without a window: the fields "
               "a photo's or metadata file's record gives, Load then Save, the dialog's snapshot document, or "
               "the fields left after Clear with the stored sets") {
  const sktool::Args pos = sktool::Positional(args, {"--mode"});
  if (pos.empty()) return sktool::Fail(kUsage);
  const std::string& verb = pos[0];
  const bool pad = sktool::Flag(args, "--pad");
  int mode = 0;
  if (std::string text; sktool::Option(args, "--mode", text)) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // "7" passes, while "8", "-1", "3x" and an empty text are refused.
    if (text.empty() || *end || value < 0 || value > 7) return sktool::Fail("--mode takes 0 to 7");
    mode = static_cast<int>(value);
  }
  const bool twoPaths = verb == "load-save" || verb == "snapshot";
  // The verb counts as a positional argument: fill and clear come to 2, load-save and snapshot to
  // 3.
  if ((verb != "fill" && verb != "clear" && !twoPaths) || pos.size() != (twoPaths ? 3u : 2u))
    return sktool::Fail(kUsage);

  Session session;
  // Declared after the session and so destroyed before it: the image info the dialog holds is
  // closed while the library is still running.
  auto dialog = std::make_unique<CIPTCHeadlessDialog>(SettingsStore::Current(), pad);
  dialog->OnInitDialog();
  if (verb == "load-save") {
    if (!dialog->LoadMetadataFileAt(pos[1])) return 1;
    return dialog->SaveMetadataFileAt(&pos[2]) ? 0 : 1;
  }
  IPTCRec record;
  std::string error;
  if (!ReadRecord(session, *dialog, pos[1], record, error)) return sktool::Fail(error);
  // --mode has an effect with fill alone; snapshot and clear use mode 0.
  dialog->SetFieldsFromRecord(&record, verb == "fill" ? mode : 0);
  if (verb == "snapshot") {
    XMLDocument document;
    dialog->SaveSnapshot(document);
    if (!document.SaveToFile(pos[2])) return sktool::Fail("cannot write " + pos[2]);
    return 0;
  }
  // The fields are filled first and cleared second, so the listing shows what Clear leaves behind.
  if (verb == "clear") dialog->ClearFields();
  PrintFields(*dialog);
  return 0;
}
