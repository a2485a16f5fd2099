// sktool iptc-convert: the conversion worker's step over plain files: each photo's
// IIM text read in one encoding and written back in another.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "IPTCDialogs/IPTCEncodingConversion.h"
#include "KIV/KIV.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "KIV/KIVNoImageData.h"
#include "KIV/KIVStatusText.h"
#include "Metadata/IPTCEncodings.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"

namespace {

// Re-encodes the IPTC text of the photos given and prints one outcome line per file. The options
// and both encoding names are checked before the preferences and the image library start. Each
// photo is then identified, described and read in turn, handed to ConvertImageIPTCEncoding with a
// callback that saves the record, and closed before the next one is opened. A photo that fails
// does not stop the run but makes the exit code 1.
const char kUsage[] = "usage: iptc-convert --from NAME --to NAME FILE...";

// Starts the library when constructed and ends it on every return path, though only if the start
// succeeded. The preferences are ended in either case and after the library, so GetPreferences has
// to be called before a session is made.
struct KIVSession {
  int status = KIVInit();
  ~KIVSession() {
    if (status == 0) KIVTerminate();
    CPreferences::TerminatePreferences();
  }
};

}  // namespace

SKTOOL_COMMAND(cmd_iptc_convert, "iptc-convert",
               "iptc-convert --from NAME --to NAME FILE...  -- re-encode the IIM text of the photos from one "
               "encoding of the IPTC encoding table to another; prints each file's outcome") {
  std::string from, to;
  if (!sktool::Option(args, "--from", from) || !sktool::Option(args, "--to", to)) return sktool::Fail(kUsage);
  const sktool::Args files = sktool::Positional(args, {"--from", "--to"});
  if (files.empty()) return sktool::Fail(kUsage);
  if (IPTCFindEncoding(from) < 0 || IPTCFindEncoding(to) < 0)
    return sktool::Fail("unknown encoding: the names are those of the IPTC encoding table");
  CPreferences::GetPreferences();
  KIVSession session;
  if (session.status) return sktool::Fail("the image library did not start: " + KIVStatusText(session.status));
  // `ordinary` refers to the prefs of the current settings, while `prefs` is a separate object
  // carrying the two encodings, so the conversion settings stay apart from the ordinary ones.
  KIVPrefs& ordinary = KIVPrefs::Of(SettingsStore::Current());
  KIVPrefs prefs = IPTCConversionPrefs(ordinary, from, to);
  int failures = 0;
  for (const std::string& given : files) {
    // The image library takes a file by its folder: a bare name has none.
    std::error_code ec;
    const std::string full = std::filesystem::absolute(given, ec).lexically_normal().string();
    const std::string& path = ec ? given : full;
    uint32_t type = 0;
    KIVImageInfoRec* info = nullptr;
    const char* outcome = "failed";
    std::string why;
    // Each step runs only if the one before it succeeded, so `status` ends as the first failure
    // and `why` names that one.
    int status = KIVGetType(&prefs, path.c_str(), &type, false, true);
    if (status == kKIVOK) status = KIVGetDescription(&prefs, path.c_str(), type, &info);
    // Success without an info record is turned into an error, because the branches below
    // dereference `info`.
    if (status == kKIVOK && !info) status = kKIVBadArgument;
    if (status == kKIVOK) status = KIVGetImageInfo(&prefs, info, 1);
    const bool read = status == kKIVOK;
    if (!read) {
      why = std::string(": it could not be read: ") + KIVStatusWords(status);
    } else if (info->typeCode == kKIVProxyType) {
      why = ": Skarda cannot read this kind of file";
    } else if (KIVHasNoImageData(info)) {
      why = std::string(": ") + KIVStatusWords(kKIVNoImageData);
    } else {
      std::string reason;
      // Outcomes that change the word "failed" and still count as failures raise the counter here.
      // kFailed keeps the word and is counted after the switch, so no photo is counted twice.
      switch (ConvertImageIPTCEncoding(
          prefs, ordinary, info,
          [&](IPTCRec* record) { return KIVSaveIPTCForImage(&prefs, info, record, false, false) == kKIVOK; },
          &reason)) {
        case IPTCConversionOutcome::kConverted: outcome = "converted"; break;
        case IPTCConversionOutcome::kLeftAlone: outcome = "left alone"; break;
        case IPTCConversionOutcome::kUnwritable:
          outcome = "unwritable";
          reason = "its text cannot be written in " + to;
          ++failures;
          break;
        case IPTCConversionOutcome::kTooLong:
          outcome = "left unchanged";
          ++failures;
          break;
        case IPTCConversionOutcome::kUnreadable:
          outcome = "left unchanged";
          reason = "its IPTC text holds bytes that are no characters in " + from;
          ++failures;
          break;
        case IPTCConversionOutcome::kFailed: break;
      }
      if (!reason.empty()) why = ": " + reason;
    }
    // A description may exist although a later step failed, so closing depends on the pointer and
    // not on `status`.
    if (info) KIVCloseImage(&info);
    if (std::string(outcome) == "failed") ++failures;
    std::printf("%s: %s%s\n", given.c_str(), outcome, why.c_str());
  }
  return failures ? 1 : 0;
}
