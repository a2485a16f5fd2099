// The one place where a photo file is copied or moved into a folder: the final
// name (the caller's, or one built from a rename template, made legal and unique
// by the "RenameResolutionStyle" rule, also against the companion's extension),
// the image route that carries the attached files along and writes the stationery,
// the plain route for other files, and drop boxes (folders that may be written but
// not read), which are served through a work folder of the disk cache.
//
// A copy is written under a hidden ".tmp_" name in the destination and renamed to
// its final name without ever replacing a file (unless overwrite was asked for);
// a copy that fails is deleted again, and a moved file goes back where it was.
//
// Threads: any thread; several copies may run into one folder at once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Cache/CCachedImageServices.h"

class CSequence;
class IPTCRec;
class KIVImageInfoRec;
class KIVPrefs;

namespace CopyFile {

// Told just before the data of one copy is written.
class PreCopyCallback {
 public:
  virtual ~PreCopyCallback() = default;
  virtual void BeforeCopy(const std::string& /*source*/, const std::string& /*destination*/) {}
};
// The callback that does nothing, used where a caller has none.
PreCopyCallback* DefaultPreCopyCallback();

struct Request {
  std::string sourcePath;
  std::string destinationFolder;
  KIVImageInfoRec* info = nullptr;  // null or a proxy record: the plain route
  CSequence* sequence = nullptr;    // null: the global sequence
  std::string renameTemplate;
  bool rename = false;
  bool applyStationery = false;
  IPTCRec* stationery = nullptr;  // null: the stored pad, loaded when needed
  bool copyWavFiles = false;
  bool move = false;
  bool overwrite = false;  // image route only
  std::vector<std::string> companionExtensions;
};

// `name` in: the wanted final name, empty for none; out: the name used. True when
// the file (with its attached files) is in the destination.
bool FileCopyEx(KIVPrefs* prefs, const Request& request, std::string& name, PreCopyCallback* callback = nullptr);
// Why this thread's last FileCopyEx failed, in words ("" when no step said).
std::string LastFailure();
// What this thread's copies since the last call could not do that their requests
// asked (no Stationery Pad for a kind that cannot take it, template variables that
// gave nothing), in words that name the file; taken, so the next call starts empty.
std::vector<std::string> TakeNotes();
// The image route only; false without an image record.
bool ImageCopyEx(KIVPrefs* prefs, const Request& request, std::string& name);

bool GetUniqueName(const std::string& folder, std::string& name);
bool GetUniqueNameEx(const std::string& folder, std::string& name, const std::vector<std::string>& companionExtensions,
                     bool final);
// The rule itself, with the style read from the settings or given. A non-empty
// `reserved` list (full paths) stands in for the disk. A name longer than the
// folder's file-name limit is never answered.
bool MakeUniqueName(const std::string& folder, std::string& name, const std::vector<std::string>& reserved,
                    const std::vector<std::string>& companionExtensions, bool final);
bool MakeUniqueName(const std::string& folder, std::string& name, const std::vector<std::string>& reserved,
                    const std::vector<std::string>& companionExtensions, bool final, int style);

// The longest file name the folder's file system takes, in bytes (255 when unknown).
size_t MaxNameBytes(const std::string& folder);
// The parent of the per-copy work folders of drop-box copies.
std::string GetWorkFolderPath();
// A photo of any kind, one the image library cannot read too: a photo's extension,
// or first bytes of a photo type it does not list, or of a damaged one it does.
// Such a file is renamed by a template and told when it gets no Stationery Pad;
// another file (notes, a track) keeps its name.
bool IsPhotoFile(const std::string& path);
// True for the hidden names copies are written under.
bool IsTemporaryName(const std::string& name);
// Removes the work files an interrupted copy left in the folder: only names of our
// own scheme, of a process that is gone or of this one's copies that no longer run.
void RemoveLeftoverTemporaryFiles(const std::string& folder);

}  // namespace CopyFile

// The copy service the item records call (installed at start-up); ingest derives
// its own from it. The step functions are virtual so tests can make one fail.
class CopyFileServices : public CCachedImageServices {
 public:
  bool FileCopyEx(KIVPrefs* prefs, const CCachedImageCopyRequest& request, std::string& newName) override;
  std::string LastCopyFailure() override;
  bool GetUniqueName(const std::string& folder, std::string& name) override;
  void CopyGlobalSequence(CSequence* target) override;
  void SetGlobalSequence(const std::string& prefix, uint32_t number, uint16_t width) override;
  bool StationeryHasSequenceVariable() override;
  // The image library's preview extraction (Extract Previews).
  int CanExtractPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, bool* out) override;
  int ExtractPreview(KIVPrefs* prefs, KIVImageInfoRec* rec, const std::string& targetPath, bool copyIPTCAndXMP,
                     bool embedICC, bool preserveImagePrefs, bool preserveEXIF) override;

  // Writes the copy (with its attached files) under the work name `work`; true when it
  // is there. `sameBytes`: the copy holds the source's bytes unchanged (the image
  // library may write a profile, metadata or image prefs into it).
  virtual bool WriteWorkCopy(KIVPrefs* prefs, const CopyFile::Request& request, const std::string& work,
                             bool& sameBytes);
  // Checks the finished work copy against its source (a copy only, never a move): by
  // its size, and one the image library rewrote, failing that, by reading it back.
  virtual bool CheckWorkCopy(KIVPrefs* prefs, const CopyFile::Request& request, const std::string& work,
                             bool sameBytes);
  // Renames the work file to its final path: 0, or an errno (EEXIST: the name was taken meanwhile).
  virtual int RenameWorkFile(const std::string& from, const std::string& to, bool replace);
  virtual void BeforeCopy(const std::string& source, const std::string& destination);
};

// The services in use: the installed ones when they are a copy service, else a default one.
CopyFileServices& GetCopyFileServices();
