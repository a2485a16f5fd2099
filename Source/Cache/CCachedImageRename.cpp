// Renaming an item's file (with its RAW companion) and following a folder that was
// renamed or moved outside the program, keeping what the image cache knows.
#include <mutex>

#include "Cache/CCachedImage.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "KIV/KIVFileOps.h"
#include "Records/KIVImageInfo.h"
#include "KIV/KIVLoadGate.h"

namespace {

SKCache* ExistingCache() { return SKCache::CacheExists() ? SKCache::GetCache() : nullptr; }

// File names are kept in UTF-8, the file system's own form here.
std::string ConvertToFileSystemRepresentation(const std::string& name) { return name; }

// A new name must stay a name in the item's folder: no separator, no "." or "..".
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

bool CCachedImage::Rename(KIVPrefs* prefs, const std::string& newName, bool exactName) {
  if (!IsPlainFileName(newName)) {
    SKLog("CCachedImage::Rename: refused name '%s' for '%s'", newName.c_str(), GetFilePath().c_str());
    return false;
  }
  SKImageInfoPtr rec;
  if (!GetImageInfoPtr(prefs, rec, true)) return false;
  SKCache* cache = ExistingCache();
  if (cache) cache->SuspendWorkers();
  bool result = false;
  try {
    const DiskUtils::FileInfo before = MakeFInfo(rec.get());
    const string_key oldKey = GetPathKey();
    string_key closeKey = oldKey;
    SKCache::EditRecord edit;
    if (cache) edit = cache->begin_nondestructive_edit(oldKey, before);
    try {
      ImageLoadGate::ExclusiveHolder gate;
      ImageLoadGate::LockExclusive(gate, GetImageLoadGate());
      std::unique_lock<std::recursive_mutex> cacheLock;
      if (cache) cacheLock = std::unique_lock<std::recursive_mutex>(cache->GetMutex());

      const std::string oldName = m_fileName;
      const std::string converted = ConvertToFileSystemRepresentation(newName);
      if (KIVRenameFile(prefs, rec.get(), false, converted.c_str(), exactName) == 0) {
        result = true;
        // The library applies the extension case the user asked for; the item must
        // name the file it really renamed.
        const std::string given = rec->GetFileName().empty() ? converted : rec->GetFileName();
        closeKey = string_key(m_folderPath.str() + given);
        SetFileName(given);
        StoreSortInfo();
        if (m_companion) {
          const std::string companionName =
              PathUtils::RemoveExtension(given) + "." + PathUtils::GetExtension(m_companion->m_fileName);
          if (!m_companion->Rename(prefs, companionName, exactName)) {
            // Back under the name it had, letter for letter.
            KIVRenameFile(prefs, rec.get(), false, oldName.c_str(), true);
            SetFileName(oldName);
            // The file is back under its old name, and so must its bitmaps be.
            closeKey = oldKey;
            result = false;
          }
          m_companion->StoreSortInfo();
        }
      }
    } catch (...) {
      // The locks are released on the way out; the session still closes below.
    }
    const DiskUtils::FileInfo after = TryStatCurrentFInfo(prefs, before);
    if (cache) cache->end_nondestructive_edit(edit, closeKey, after);
    m_labelsStale = 1;
  } catch (...) {
    SKLog("CCachedImage::Rename: unexpected exception for '%s'", GetFilePath().c_str());
  }
  if (cache) cache->ResumeWorkers();
  return result;
}

void CCachedImage::SetFileName(const std::string& newName) {
  const string_key oldKey = GetPathKey();
  m_fileName = newName;
  if (SKCache* cache = ExistingCache()) cache->RenameImageInfo(oldKey, GetPathKey());
}

void CCachedImage::MoveToFolder(KIVPrefs* prefs, const std::string& newFolder) {
  const string_key oldKey = GetPathKey();
  const string_key newKey(PathUtils::AppendPathComponent(newFolder, m_fileName));
  SKCache* cache = ExistingCache();
  SKImageInfoPtr rec;
  if (cache) {
    cache->RenameImageInfo(oldKey, newKey);
    cache->FindImageInfo(newKey, rec, false);
  }
  if (!rec) {
    m_folderPath = PathUtils::AddTrailingSlash(newFolder);
    return;
  }
  cache->SuspendWorkers();
  try {
    const DiskUtils::FileInfo before = MakeFInfo(rec.get());
    SKCache::EditRecord edit = cache->begin_nondestructive_edit(oldKey, before);
    string_key closeKey = oldKey;
    try {
      m_folderPath = PathUtils::AddTrailingSlash(newFolder);
      rec->SetPath(newKey.text);
      closeKey = newKey;
      StoreSortInfo();
    } catch (...) {
    }
    const DiskUtils::FileInfo after = TryStatCurrentFInfo(prefs, before);
    cache->end_nondestructive_edit(edit, closeKey, after);
    m_labelsStale = 1;
  } catch (...) {
    SKLog("CCachedImage::MoveToFolder: unexpected exception for '%s'", GetFilePath().c_str());
  }
  cache->ResumeWorkers();
}

void CCachedImage::FolderPathChanged(KIVPrefs* prefs, const std::string& newFolder) {
  SKCache* cache = ExistingCache();
  if (cache) cache->SuspendWorkers();
  try {
    MoveToFolder(prefs, newFolder);
    if (m_companion) m_companion->MoveToFolder(prefs, newFolder);
  } catch (...) {
    SKLog("CCachedImage::FolderPathChanged: unexpected exception for '%s'", GetFilePath().c_str());
  }
  if (cache) cache->ResumeWorkers();
}
