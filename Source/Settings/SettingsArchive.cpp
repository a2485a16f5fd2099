/*
 * Packs settings files into a zip archive and unpacks them again. Members are stored under running
 * numbers, and a catalog entry with two parallel lists ties each number to its path in the
 * preferences folder; the preferences themselves travel as one XML entry. Writing goes to a work
 * file that takes the archive's name only when every step succeeded. Reading starts with Open,
 * which loads the preferences and then the catalog; ExtractMember then checks a path against the
 * allowed places, reads the entry into memory and writes it below the preferences folder.
 */
#include "Settings/SettingsArchive.h"

#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <ctime>

#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsGroupsTable.h"

namespace {

constexpr char kSnapExtension[] = ".snap";

// Empty parts are kept: "a//b" gives "a", "", "b", and "a/" gives "a", "". Even an empty path
// gives one part, so back() on the result is valid, and IsPlainName refuses the empty parts.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A plain file name: not empty, not hidden, no separator and no control byte.
bool IsPlainName(const std::string& name) {
  // The leading dot test also refuses "." and "..", so a path made of plain names cannot climb out
  // of its folder.
  if (name.empty() || name[0] == '.') return false;
  // Unsigned, because UTF-8 bytes from 0x80 up would be negative in a signed char and count as
  // control bytes.
  for (unsigned char c : name)
    if (c < 0x20 || c == '/' || c == '\\') return false;
  return true;
}

void SetEntryDate(zip_fileinfo& info, const struct tm& t) {
  info.tmz_date.tm_sec = static_cast<uInt>(t.tm_sec);
  info.tmz_date.tm_min = static_cast<uInt>(t.tm_min);
  info.tmz_date.tm_hour = static_cast<uInt>(t.tm_hour);
  info.tmz_date.tm_mday = static_cast<uInt>(t.tm_mday);
  info.tmz_date.tm_mon = static_cast<uInt>(t.tm_mon);
  // struct tm counts years from 1900 while the zip library wants the full year; months count from
  // 0 in both.
  info.tmz_date.tm_year = static_cast<uInt>(t.tm_year + 1900);
}

// The settings documents carry a fixed date so two exports of the same settings match.
int AddEntryFromString(zipFile zip, const char* name, const std::string& text) {
  zip_fileinfo info = {};
  struct tm fixed = {};
  // With the 1900 added later this is 11 December 2000, 11:11:00.
  fixed.tm_year = 100;
  fixed.tm_mon = 11;
  fixed.tm_mday = 11;
  fixed.tm_hour = 11;
  fixed.tm_min = 11;
  SetEntryDate(info, fixed);
  int status = zipOpenNewFileInZip(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9);
  if (status != ZIP_OK) return status;
  status = zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size()));
  const int closed = zipCloseFileInZip(zip);
  // The entry is closed even after a failed write, and the write's error is the one answered.
  return status != ZIP_OK ? status : closed;
}

// Streams one source file into a new entry; false (logged) on any failure.
bool AddMember(zipFile zip, const std::string& entryName, const std::string& source, std::vector<char>& buffer) {
  FILE* in = std::fopen(source.c_str(), "rb");
  if (!in) {
    SKLog("Export Preferences: error in opening %s", source.c_str());
    return false;
  }
  struct stat st {};
  // Opening a folder for reading can succeed, so the type is checked on the open stream; only
  // regular files go in.
  if (fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode)) {
    SKLog("Export Preferences: error getting size of %s", source.c_str());
    std::fclose(in);
    return false;
  }
  zip_fileinfo info = {};
  const time_t modified = st.st_mtime;
  struct tm local = {};
  localtime_r(&modified, &local);
  SetEntryDate(info, local);
  if (zipOpenNewFileInZip(zip, entryName.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9) !=
      ZIP_OK) {
    SKLog("Export Preferences: error opening new zip file %s", source.c_str());
    std::fclose(in);
    return false;
  }
  bool ok = true;
  for (;;) {
    // A short read means the end or an error, which ferror tells apart. With the 16384-byte buffer
    // a file of 40000 bytes takes reads of 16384, 16384 and 7232; one of exactly 32768 needs a
    // third read that returns 0.
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    if (got > 0 && zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(got)) != ZIP_OK) {
      SKLog("Export Preferences: error in writing %s in the zipfile", source.c_str());
      ok = false;
      break;
    }
    if (got < buffer.size()) {
      if (std::ferror(in)) {
        SKLog("Export Preferences: error in reading %s", source.c_str());
        ok = false;
      }
      break;
    }
  }
  std::fclose(in);
  // Closed after a failed copy too, as the zip must have no open entry before the next one starts.
  if (zipCloseFileInZip(zip) != ZIP_OK) {
    SKLog("Export Preferences: error in closing %s in the zipfile", source.c_str());
    ok = false;
  }
  if (!ok) SKLog("Export Preferences: error during processing %s", source.c_str());
  return ok;
}

std::string RealPath(const std::string& path) {
  // realpath resolves links and needs an existing path; a null buffer makes it allocate the
  // result, which is freed here.
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return "";
  std::string out(resolved);
  std::free(resolved);
  return out;
}

bool IsInside(const std::string& root, const std::string& path) {
  // The separator test keeps "/a/prefs2" from counting as inside "/a/prefs"; a root of "/" already
  // ends in one. The root must not be empty, which the caller checks.
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          (root.back() == '/' || path[root.size()] == '/'));
}

}  // namespace

std::string SettingsArchiveEntryName(long number) {
  char name[32];
  // Padded with zeros to seven digits: 1 becomes "0000001".
  std::snprintf(name, sizeof name, "%7.7ld", number);
  return name;
}

bool IsAllowedSettingsMemberPath(const std::string& memberPath) {
  // Converted before splitting, so that "a\..\b" falls into parts and its ".." is refused below.
  const std::string path = PathUtils::BackslashesToSlashes(memberPath);
  if (path.empty() || path[0] == '/') return false;
  const std::vector<std::string> parts = SplitPath(path);
  for (const std::string& part : parts)
    if (!IsPlainName(part)) return false;
  if (path == kStructuredKeywordsFile) return true;
  if (path == std::string(kLiveIngestFolder) + "/" + kLiveIngestMainFile ||
      path == std::string(kLiveIngestFolder) + "/" + kLiveIngestSequenceFile)
    return true;
  const std::string& name = parts.back();
  // Template files may lie at any depth below their two folders, as only the first part is
  // compared. sizeof counts the closing NUL, hence the minus 1 for the extension's length.
  if (parts.size() >= 2 && (parts[0] == kUploadTemplatesFolder || parts[0] == kExportTemplatesFolder))
    return (EndsWith(name, ".yml") && name.size() > 4) ||
           (EndsWith(name, kSnapExtension) && name.size() > sizeof kSnapExtension - 1);
  if (!EndsWith(name, kSnapExtension) || name.size() <= sizeof kSnapExtension - 1) return false;
  // The folder is everything before the last slash: "A/B/x.snap" has 10 characters and its name 6,
  // leaving the first 3, "A/B". It must equal a snapshot row's name as a whole, so deeper
  // subfolders are refused.
  const std::string folder = path.substr(0, path.size() - name.size() - 1);
  if (parts.size() < 2) return false;
  // A row with an empty displayPath ends the table.
  for (const SettingsGroup* row = SettingsGroupTable; !row->displayPath.empty(); ++row)
    if (row->kind == kSettingsGroupSnapshotFolder && row->name == folder) return true;
  return false;
}

bool WriteSettingsArchive(const std::string& archivePath, const std::string& prefsFolder,
                          const std::vector<std::string>& memberPaths, const std::string& prefsXML,
                          std::string& error) {
  std::string folder = PathUtils::GetParentPath(archivePath);
  if (folder.empty()) folder = "./";
  char work[PATH_MAX];
  // The work file lies beside the archive because rename cannot cross file systems. The format
  // puts no slash after the folder, so the folder text has to bring its own.
  std::snprintf(work, sizeof work, "%s.%s.XXXXXX", folder.c_str(),
                PathUtils::GetLastPathComponent(archivePath).c_str());
  const int fd = mkstemp(work);
  if (fd < 0) {
    error = "Couldn't create zip archive while exporting preferences";
    SKLog("%s", error.c_str());
    return false;
  }
  // Only the reserved name is needed; the zip library opens the file itself by that name.
  close(fd);
  zipFile zip = zipOpen64(work, APPEND_STATUS_CREATE);
  if (!zip) {
    unlink(work);
    error = "Couldn't create zip archive while exporting preferences";
    SKLog("%s", error.c_str());
    return false;
  }
  std::vector<char> buffer(16384);
  std::vector<std::string> zipNames, realNames;
  bool ok = true;
  for (const std::string& member : memberPaths) {
    // Numbered by the members added so far, so a failed one leaves no gap and the two name lists
    // stay paired. Its number is used again, but by then the archive is already doomed.
    const std::string entry = SettingsArchiveEntryName(static_cast<long>(zipNames.size()) + 1);
    if (!AddMember(zip, entry, PathUtils::AppendPathComponent(prefsFolder, member), buffer)) {
      // A member we could not read must not travel: an empty copy would replace a
      // good file on import.
      if (error.empty()) error = "cannot read " + member;
      ok = false;
      // Going on lets the log name every unreadable member, though the export fails at the first
      // one.
      continue;
    }
    zipNames.push_back(entry);
    realNames.push_back(member);
  }
  int status = AddEntryFromString(zip, kSettingsArchivePrefsEntry, prefsXML);
  if (status != ZIP_OK) {
    SKLog("Export Preferences: error from zip library: %ld", static_cast<long>(status));
    if (error.empty()) error = "cannot add prefs.xml";
    ok = false;
  }
  XMLDocument catalog;
  std::string catalogText;
  if (!catalog.NewDocument() || !catalog.CreateRootElement("Contents")) {
    SKLog("Couldn't root XML node while exporting preferences");
    ok = false;
  } else {
    // Position i of zipNames belongs to position i of realNames; the reader relies on this order.
    catalog.AddStringArray(catalog.GetRootElement(), "zipNames", zipNames);
    catalog.AddStringArray(catalog.GetRootElement(), "realNames", realNames);
    if (!catalog.SaveToString(catalogText)) ok = false;
  }
  if (ok || !catalogText.empty()) {
    status = AddEntryFromString(zip, kSettingsArchiveCatalogEntry, catalogText);
    if (status != ZIP_OK) {
      SKLog("Export Preferences: error from zip library: %ld", static_cast<long>(status));
      if (error.empty()) error = "cannot add catalog.xml";
      ok = false;
    }
  }
  // Writes the zip's central directory, without which the file is no archive, so it must come
  // before the rename. It is called after errors too, to release the handle.
  if (zipClose(zip, nullptr) != ZIP_OK) {
    SKLog("Error closing preferences archive");
    if (error.empty()) error = "cannot close the archive";
    ok = false;
  }
  if (ok) {
    // mkstemp made it 0600; an archive is an ordinary document.
    const mode_t mask = umask(0);
    // The mask can only be read by replacing it, so it is put back at once.
    umask(mask);
    // A mask of 022 gives 0644.
    chmod(work, 0666 & ~mask);
    // The rename replaces an existing archive in one step; until then, and on failure, the old one
    // stays as it was.
    if (rename(work, archivePath.c_str()) != 0) {
      error = "cannot rename the archive into place";
      ok = false;
    }
  }
  if (!ok) {
    unlink(work);
    if (error.empty()) error = "There were errors during the export operation.";
  }
  return ok;
}

const char* SettingsArchiveReader::MessageFor(OpenResult result) {
  switch (result) {
    case OpenResult::Ok: return "";
    case OpenResult::NotAnArchive: return "Unable to parse file as archive, import cancelled.";
    case OpenResult::NoPrefs: return "Unable to load preferences data from archive, import cancelled.";
    case OpenResult::BadPrefs: return "Unable to unpack preferences data from archive, import cancelled.";
    case OpenResult::NoCatalog: return "Unable to load catalog data from archive, import cancelled.";
    case OpenResult::BadCatalog: return "Unable to validate catalog data in archive, import cancelled.";
  }
  return "";
}

SettingsArchiveReader::SettingsArchiveReader() = default;

SettingsArchiveReader::~SettingsArchiveReader() { Close(); }

// The pointers are nulled so that a second call does nothing; Open and the destructor both call
// this whatever the state.
void SettingsArchiveReader::Close() {
  if (zip) unzClose(static_cast<unzFile>(zip));
  zip = nullptr;
  if (prefs) CPreferences::DeletePreferences(prefs);
  prefs = nullptr;
  members.clear();
}

// Can be called again on the same reader. After a failure the zip, and perhaps the preferences,
// stay held until the next Close, but members is filled only on the way to Ok.
SettingsArchiveReader::OpenResult SettingsArchiveReader::Open(const std::string& path) {
  Close();
  zip = unzOpen64(path.c_str());
  if (!zip) return OpenResult::NotAnArchive;
  std::string text;
  if (!ReadEntry(kSettingsArchivePrefsEntry, text)) return OpenResult::NoPrefs;
  prefs = CPreferences::CreateFromXMLString(text);
  if (!prefs) return OpenResult::BadPrefs;
  if (!ReadEntry(kSettingsArchiveCatalogEntry, text)) return OpenResult::NoCatalog;
  XMLDocument catalog;
  if (!catalog.LoadFromString(text)) return OpenResult::NoCatalog;
  xmlNodePtr root = catalog.GetRootElement();
  if (!root) return OpenResult::BadCatalog;
  std::vector<std::string> zipNames, realNames;
  if (!XMLDocument::GetStringArray(catalog.FindChild(root, "zipNames"), zipNames)) return OpenResult::BadCatalog;
  XMLDocument::GetStringArray(catalog.FindChild(root, "realNames"), realNames);
  // Lists of unequal length are paired up to the shorter: three zipNames with two realNames give
  // two members.
  const size_t count = std::min(zipNames.size(), realNames.size());
  for (size_t i = 0; i < count; ++i) members.emplace_back(zipNames[i], PathUtils::BackslashesToSlashes(realNames[i]));
  return OpenResult::Ok;
}

// Compares exactly, with forward slashes as Open stored them; the first of two equal paths wins.
// The pointer leads into members, so it ends with the next Close or Open.
const std::pair<std::string, std::string>* SettingsArchiveReader::FindMember(const std::string& memberPath) const {
  for (const auto& m : members)
    if (m.second == memberPath) return &m;
  return nullptr;
}

bool SettingsArchiveReader::ReadEntry(const std::string& entryName, std::string& out) {
  out.clear();
  unzFile z = static_cast<unzFile>(zip);
  // The 1 asks for a case-sensitive match of the entry name.
  if (!z || unzLocateFile(z, entryName.c_str(), 1) != UNZ_OK) return false;
  if (unzOpenCurrentFile(z) != UNZ_OK) return false;
  char chunk[8192];
  bool ok = true;
  for (;;) {
    const int got = unzReadCurrentFile(z, chunk, sizeof chunk);
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    // Counts the bytes really unpacked, before they are appended, so memory stays bounded whatever
    // size the entry declares. An entry of exactly the limit passes.
    if (out.size() + static_cast<size_t>(got) > kSettingsArchiveMaxEntryBytes) {
      SKLog("Import Preferences: entry %s is larger than any settings file", entryName.c_str());
      ok = false;
      break;
    }
    out.append(chunk, static_cast<size_t>(got));
  }
  // A bad checksum shows at the close.
  if (unzCloseCurrentFile(z) != UNZ_OK) ok = false;
  // A caller never sees half an entry.
  if (!ok) out.clear();
  return ok;
}

bool WriteFileInsidePreferencesFolder(const std::string& prefsFolder, const std::string& relative,
                                      const std::string& bytes) {
  // The root is resolved first, so the preferences folder may itself be reached through a link;
  // only links below it are refused.
  const std::string root = RealPath(prefsFolder);
  if (root.empty()) return false;
  // Expects forward slashes, since a backslash makes a part not plain. An empty path yields one
  // empty part and is refused.
  const std::vector<std::string> parts = SplitPath(relative);
  for (const std::string& part : parts)
    if (!IsPlainName(part)) return false;
  // Walk the folders one by one so no link planted on the way leads outside.
  std::string at = root;
  // Stops before the last part, which is the file's name.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    at += "/" + parts[i];
    struct stat st {};
    // lstat looks at a link itself, not its goal, so even a link to a folder fails the S_ISDIR
    // test. A missing folder is created; any other error ends the write.
    if (lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT || mkdir(at.c_str(), 0777) != 0) return false;
    } else if (!S_ISDIR(st.st_mode)) {
      return false;
    }
  }
  // Resolved once more after the walk, to confirm that the folder reached still lies below the
  // root.
  const std::string parent = RealPath(at);
  if (parent.empty() || !IsInside(root, parent)) return false;
  const std::string target = parent + "/" + parts.back();
  struct stat st {};
  // A missing target passes and a regular file is overwritten; a link or a folder under that name
  // is refused.
  if (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
  return WriteStringToFile(bytes, target);
}

bool SettingsArchiveReader::ExtractMember(const std::string& entryName, const std::string& memberPath,
                                          const std::string& prefsFolder, bool (*replace)(void*), void* context) {
  const std::string path = PathUtils::BackslashesToSlashes(memberPath);
  if (!IsAllowedSettingsMemberPath(path)) {
    SKLog("Import Preferences: refused the member path \"%s\"", path.c_str());
    return false;
  }
  std::string bytes;
  // Read in full before the question about replacing, so a damaged entry neither prompts nor
  // touches the existing file.
  if (!ReadEntry(entryName, bytes)) {
    SKLog("Import Preferences: cannot read the member %s", entryName.c_str());
    return false;
  }
  const std::string destination = PathUtils::AppendPathComponent(prefsFolder, path);
  struct stat st {};
  // The callback is asked only when something already has that name, a dangling link included.
  // Without a callback the existing file is kept, and the answer is false as for a failure, but
  // nothing is logged.
  if (lstat(destination.c_str(), &st) == 0 && !(replace && replace(context))) return false;
  if (!WriteFileInsidePreferencesFolder(prefsFolder, path, bytes)) {
    SKLog("Import Preferences: refused or could not write \"%s\"", path.c_str());
    return false;
  }
  return true;
}
