// sktool email: the Send Photos via E-mail job without a window over every photo of
// a folder: the attachments are made under the disk cache, and each message is
// handed to xdg-email; each argument vector is printed before it starts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "FolderOpen.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Settings/SettingsStore.h"
#include "SktoolMessageBoxes.h"
#include "Foundation/CProgressInfo.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ScopedProgramService.h"
#include "Output/CopyFile.h"
#include "Output/EmailOptions.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Sktool.h"
#include "Variables/CSequence.h"
#include "SktoolPreferenceServices.h"

namespace {

// Wraps each argument in single quotes so that spaces and empty arguments stay visible. A quote
// inside closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
void PrintHandOff(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& arg : argv) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += (line.empty() ? "" : " ") + quoted + "'";
  }
  std::printf("hand-off: %s\n", line.c_str());
  std::fflush(stdout);
}

// Sets SendPhotos* keys for one run and puts the old values back afterwards.
class SettingsScope {
 public:
  // A key that existed gets its old text back, and one that did not is deleted rather than left
  // behind empty. Values set with SetInt or SetBool are restored as strings too, since Remember
  // reads them that way.
  ~SettingsScope() {
    CPreferences* preferences = CPreferences::GetPreferences();
    for (const auto& [key, value] : m_saved) {
      if (value.second)
        preferences->SetString(key, value.first);
      else
        preferences->DeleteValue(key);
    }
  }
  void Set(const std::string& key, const std::string& value) { Remember(key)->SetString(key, value); }
  void SetInt(const std::string& key, int value) { Remember(key)->SetInt(key, value); }
  void SetBool(const std::string& key, bool value) { Remember(key)->SetBool(key, value); }

 private:
  // Saves a key's value only the first time it is set. A second Set on the same key would
  // otherwise record this run's own value as the old one.
  CPreferences* Remember(const std::string& key) {
    CPreferences* preferences = CPreferences::GetPreferences();
    if (std::none_of(m_saved.begin(), m_saved.end(), [&](const auto& e) { return e.first == key; })) {
      // Passed as the default, this marker comes back only when the key is absent, which tells an
      // absent key from one stored as an empty string.
      const std::string missing = "\x01missing";
      const std::string value = preferences->GetString(key, missing);
      m_saved.emplace_back(key, std::make_pair(value, value != missing));
    }
    return preferences;
  }
  // Each entry is the key, its old text, and whether the key existed.
  std::vector<std::pair<std::string, std::pair<std::string, bool>>> m_saved;
};

// Holds the process-wide state of one run: the constructor sets it up and the destructor takes it
// down. The caller must check started before using the document classes.
struct Session {
  sktool::PrintedMessageBoxes boxes;
  bool started = false;
  Session() {
    started = FolderOpenStartLibraries();
    sktool::UseVariablesEngine();
    CSequence::InitGlobalSequence();
    SKCache::GetCache();
    CCachedImageSetServices(&GetCopyFileServices());
    SendEmail::SetHandOffObserver(&PrintHandOff);
  }
  // The observer and the copy services are detached before the libraries stop, and the preferences
  // end last. Objects that need any of these must be destroyed before the Session.
  ~Session() {
    SendEmail::SetHandOffObserver(nullptr);
    CCachedImageSetServices(nullptr);
    FolderOpenStopLibraries();
    CPreferences::TerminatePreferences();
  }
  // As a member it is initialised before the constructor's body runs, so it is already in place
  // while the libraries start. It must stay declared after boxes, whose address it takes.
  ScopedProgramService<AfxMessageBoxSeam*> boxScope{&ProgramServices::messageBox, &boxes};
};

// "--to a b --cc c": each list option takes the arguments up to the next option.
bool ListOption(const sktool::Args& args, const std::string& name, std::string& joined) {
  // A repeated option adds to the same list: "--to a b --cc c --to d" gives "a, b, d" for --to. An
  // option with no address after it still counts as found and leaves the list empty.
  bool found = false;
  // Starts at 1 because args[0] is the folder.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] != name) continue;
    found = true;
    for (size_t j = i + 1; j < args.size() && args[j].rfind("--", 0) != 0; ++j)
      joined += (joined.empty() ? "" : ", ") + args[j];
  }
  return found;
}

}  // namespace

SKTOOL_COMMAND(CmdEmail, "email",
               "email FOLDER --to ADDR... [--cc ADDR...] [--bcc ADDR...] [--subject S] [--body B] [--separate] "
               "[--size 0-5]  -- the Send Photos via E-mail job over every photo of the folder; prints each "
               "hand-off's argument vector") {
  if (args.empty() || args[0].rfind("--", 0) == 0) return sktool::Fail("usage: email FOLDER --to ADDR...");
  const std::string folder = args[0];
  std::string to, cc, bcc, subject, body, sizeText;
  if (!ListOption(args, "--to", to)) return sktool::Fail("email needs --to ADDR...");
  ListOption(args, "--cc", cc);
  ListOption(args, "--bcc", bcc);
  sktool::Option(args, "--subject", subject);
  sktool::Option(args, "--body", body);
  // The size used when --size is not given.
  int size = 2;
  if (sktool::Option(args, "--size", sizeText)) {
    if (sizeText.size() != 1 || sizeText[0] < '0' || sizeText[0] > '5')
      return sktool::Fail("--size must be 0 to 5, not '" + sizeText + "'");
    size = sizeText[0] - '0';
  }
  // The arguments and the folder are checked before the Session, so a wrong command line ends
  // without starting the libraries.
  if (!DiskUtils::IsDirectory(folder)) return sktool::Fail("not a folder: " + folder);
  Session session;
  if (!session.started) return sktool::Fail("the image library did not start");
  // Declared after session, so it is destroyed first and puts the keys back while the preferences
  // still exist.
  SettingsScope settings;
  settings.Set("SendPhotosTo", to);
  // Options that were not given are written as empty text as well, so addresses or text stored
  // from earlier use do not enter this run.
  settings.Set("SendPhotosCC", cc);
  settings.Set("SendPhotosBCC", bcc);
  settings.Set("SendPhotosSubject", subject);
  settings.Set("SendPhotosBody", body);
  settings.SetInt("SendPhotosImageRadioValue", size);
  settings.SetBool("SendPhotosAsSeparateEmails", sktool::Flag(args, "--separate"));
  settings.SetInt("SendPhotosVia", 2);

  auto doc = std::make_unique<CSKDoc>(SettingsStore::Current());
  if (!doc->SetDocumentPath(PathUtils::AddTrailingSlash(folder))) return sktool::Fail("cannot open the folder " + folder);
  std::vector<uint32_t> cells = doc->GetDocumentIDs();
  // The job receives the photos in name order, whatever order the document lists its IDs in.
  std::sort(cells.begin(), cells.end(), [&](uint32_t a, uint32_t b) { return doc->ItemName(a) < doc->ItemName(b); });
  EmailOptions request(SettingsStore::Current(), doc.get(), cells, -1);
  bool sent = false;
  const int code = RunSendPhotosJob(request, nullptr, nullptr, &sent);
  // The attachment paths are printed whatever code the job returned.
  for (const std::string& path : request.attachmentPaths) std::printf("attachment: %s\n", path.c_str());
  std::printf("%s\n", sktool::JobCodeText(code).c_str());
  if (code == 0 && !sent) std::fprintf(stderr, "sktool: nothing was sent\n");
  // Code 0 alone is not success: the job can end without error and still have sent nothing, and
  // that also exits with 1.
  return code == 0 && sent ? 0 : 1;
}
