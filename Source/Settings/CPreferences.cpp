/*
 * Serves typed settings from one of two places: an attached key-value store or, without one, an
 * XML document. In store mode a missing key or a thrown error ends in the default or false, and
 * the document is not consulted. In document mode the getters try the XML element first and the
 * native preferences second, while the setters write only to the document of a writable instance.
 * Typed access first checks whether the application is terminating and then touches neither place.
 * The mapping of file types to applications is built on the string access.
 */
#include "Settings/CPreferences.h"

#include <cstring>
#include <exception>

#include "Foundation/AppFolders.h"
#include "Foundation/AppUtilsCommon.h"
#include "Foundation/PathUtils.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/SKLog.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/PreferencesFileHandling.h"
#include "Settings/PreferencesSeams.h"
#include "Settings/VTKeyValueDB.h"
#include "Settings/nuro_rpc_proto.h"

using NURO::VObject;

namespace {

bool Terminated() { return AppUtils::IsApplicationTerminated(); }

// The text up to its first zero byte, as the string setters store it.
std::string UpToZero(const std::string& text) { return std::string(text.c_str()); }

// The 32-bit argument widened with zeros, so -1 is stored as 4294967295.
VObject Widened(uint32_t value) { return VObject(static_cast<int64_t>(value)); }

constexpr uint32_t kProxyType = 0x50525859;  // 'PRXY'

}  // namespace

std::string GetPreferencesDBPath() {
  return PathUtils::AppendPathComponent(AppUtils::GetPreferencesFolderPath(), kPreferencesDBName);
}

std::string GetPreferencesDBBackupPath() { return GetPreferencesDBPath() + ".bak"; }

// The mutex is never deleted, so code that runs during static destruction can still lock it. It is
// recursive because a thread that already holds it may call a method that takes it again.
std::recursive_mutex& GetPreferencesLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;  // lives until exit
  return *lock;
}

CPreferences::CPreferences(bool writable) : writable(writable) {
  // Names are escaped by KeyToElementName, which also mends a bad first character.
  document.escapeNames = false;
  if (writable && !Terminated()) {
    std::lock_guard<std::recursive_mutex> guard(GetPreferencesLock());
    if (document.NewDocument()) document.CreateRootElement(kPreferencesRootName);
  }
}

// The instance owns its store from AttachStore on, so closing it falls to the destructor.
CPreferences::~CPreferences() {
  if (store) {
    VTKeyValueDB::Close(store);
    store = nullptr;
  }
}

CPreferences* CPreferences::CreateXMLPreferences() { return new CPreferences(true); }

// Null means only that the text did not parse. While terminating, the text is not looked at and a
// non-null instance is returned. The caller owns the result and hands it to DeletePreferences.
CPreferences* CPreferences::CreateFromXMLString(const std::string& text) {
  CPreferences* prefs = new CPreferences(true);
  if (Terminated()) return prefs;
  std::lock_guard<std::recursive_mutex> guard(GetPreferencesLock());
  if (!prefs->document.LoadFromString(text)) {
    delete prefs;
    return nullptr;
  }
  return prefs;
}

bool CPreferences::SaveToXMLString(std::string& out) {
  std::lock_guard<std::recursive_mutex> guard(GetPreferencesLock());
  // Cleared before any check, so a failed save never leaves older text in `out`.
  out.clear();
  if (Terminated()) return false;
  return document.SaveToString(out);
}

void CPreferences::DeletePreferences(CPreferences* preferences) { delete preferences; }

void CPreferences::AttachStore(VTKeyValueDB* newStore) {
  // Attaching the store already held must not close it, or the instance would keep a pointer to a
  // closed store. Passing null closes the current store and puts the instance back in document
  // mode.
  if (store && store != newStore) VTKeyValueDB::Close(store);
  store = newStore;
}

// ---- Scalar getters ----

std::string CPreferences::GetString(const std::string& key, const std::string& defaultValue) {
  if (Terminated()) return defaultValue;
  if (store) {
    try {
      VObject v;
      if (!store->FetchValue(key, v)) return defaultValue;
      return v.str();
    } catch (...) {
      return defaultValue;
    }
  }
  std::string out;
  if (GetStringFromXML(key, out, defaultValue)) return out;
  // The result can be ignored: the native getter puts the default in `out` before it looks for the
  // key.
  GetNativeString(key, out, defaultValue);
  return out;
}

int32_t CPreferences::GetInt(const std::string& key, int32_t defaultValue) {
  if (Terminated()) return defaultValue;
  if (store) {
    try {
      VObject v;
      if (!store->FetchValue(key, v)) return defaultValue;
      // Keeps the low 32 bits, which undoes the widening in SetInt: -1 is stored as 4294967295 and
      // comes back as -1.
      return static_cast<int32_t>(static_cast<uint32_t>(v.as_int()));
    } catch (...) {
      return defaultValue;
    }
  }
  int32_t out = defaultValue;
  if (GetIntFromXML(key, out, defaultValue)) return out;
  GetNativeInt(key, out, defaultValue);
  return out;
}

uint32_t CPreferences::GetColor(const std::string& key, uint32_t defaultValue) {
  if (Terminated()) return defaultValue;
  if (store) {
    try {
      VObject v;
      if (!store->FetchValue(key, v)) return defaultValue;
      // The same cut to 32 bits keeps a colour whose top bit is set: 0xFF000000 is stored as
      // 4278190080 and returns unchanged.
      return static_cast<uint32_t>(v.as_int());
    } catch (...) {
      return defaultValue;
    }
  }
  uint32_t out = defaultValue;
  if (GetColorFromXML(key, out)) return out;
  // A colour written as a plain integer is accepted too.
  return static_cast<uint32_t>(GetInt(key, static_cast<int32_t>(defaultValue)));
}

bool CPreferences::GetBool(const std::string& key, bool defaultValue) {
  if (Terminated()) return defaultValue;
  if (store) {
    try {
      VObject v;
      if (!store->FetchValue(key, v)) return defaultValue;
      return v.as_bool();
    } catch (...) {
      return defaultValue;
    }
  }
  bool out = defaultValue;
  if (GetBoolFromXML(key, out, defaultValue)) return out;
  GetNativeBool(key, out, defaultValue);
  return out;
}

double CPreferences::GetDouble(const std::string& key, double defaultValue) {
  if (Terminated()) return defaultValue;
  if (store) {
    try {
      VObject v;
      if (!store->FetchValue(key, v)) return defaultValue;
      return v.as_double();
    } catch (...) {
      return defaultValue;
    }
  }
  double out = defaultValue;
  if (GetDoubleFromXML(key, out, defaultValue)) return out;
  GetNativeDouble(key, out, defaultValue);
  return out;
}

bool CPreferences::GetStringArray(const std::string& key, std::vector<std::string>& list) {
  if (Terminated()) return false;
  if (store) {
    try {
      VObject v;
      // A missing key returns before the clear below, so the caller's entries stay.
      if (!store->FetchValue(key, v)) return false;
      // Cleared as in document mode, so loading a list twice does not double it.
      list.clear();
      if (v.type() != NURO::DT_VECTOR)
        SKLog("Preferences: \"%s\" holds no list of strings; read as an empty list", key.c_str());
      for (const VObject& e : v.array()) list.push_back(e.str());
      return true;
    } catch (...) {
      return false;
    }
  }
  list.clear();
  if (GetStringArrayFromXML(key, list)) return true;
  return GetNativeStringArray(key, list);
}

// With 10 bytes in the store, a capacity of 16 copies 10 and sets `length` to 10. A capacity of 4
// copies nothing, answers false and leaves `length` at 4. A capacity of 0 or a null buffer only
// sets `length` to 10.
bool CPreferences::GetBinaryData(const std::string& key, void* buffer, size_t& length) {
  if (Terminated()) {
    length = 0;
    return false;
  }
  if (store) {
    try {
      VObject v;
      if (!store->FetchValue(key, v)) return false;
      const std::string& bytes = v.str();
      const size_t n = bytes.size();
      // A zero capacity only asks for the length: copying then would overrun the buffer.
      if (buffer && length != 0) {
        if (length < n) return false;
        if (n) std::memcpy(buffer, bytes.data(), n);
      }
      length = n;
      return true;
    } catch (...) {
      return false;
    }
  }
  {
    // One lock spans the lookup and the read, so the element cannot change between them. The scope
    // ends before the native preferences are asked.
    std::lock_guard<std::recursive_mutex> guard(GetPreferencesLock());
    // An existing element settles the answer even if reading it fails; the native value is used
    // only for a key without an element.
    if (FindKeyElement(key)) return GetBinaryDataFromXML(key, buffer, length);
  }
  return GetNativeData(key, buffer, length);
}

// ---- Setters ----

bool CPreferences::SetString(const std::string& key, const std::string& value) {
  if (Terminated()) return false;
  if (store) {
    try {
      // A value holding "ab", a zero byte and "cd" is stored as "ab".
      store->StoreValue(key, VObject(UpToZero(value)));
      return true;
    } catch (...) {
      return false;
    }
  }
  // The writable flag matters only here, in document mode; a store accepts writes whatever the
  // flag says.
  return writable && SetStringToXML(key, UpToZero(value));
}

bool CPreferences::SetInt(const std::string& key, int32_t value) {
  if (Terminated()) return false;
  if (store) {
    try {
      store->StoreValue(key, Widened(static_cast<uint32_t>(value)));
      return true;
    } catch (...) {
      return false;
    }
  }
  return writable && SetIntToXML(key, value);
}

bool CPreferences::SetColor(const std::string& key, uint32_t color) {
  if (Terminated()) return false;
  if (store) {
    try {
      store->StoreValue(key, Widened(color));
      return true;
    } catch (...) {
      return false;
    }
  }
  return writable && SetColorToXML(key, color);
}

bool CPreferences::SetBool(const std::string& key, bool value) {
  if (Terminated()) return false;
  if (store) {
    try {
      store->StoreValue(key, VObject(value));
      return true;
    } catch (...) {
      return false;
    }
  }
  return writable && SetBoolToXML(key, value);
}

bool CPreferences::SetDouble(const std::string& key, double value) {
  if (Terminated()) return false;
  if (store) {
    try {
      store->StoreValue(key, VObject(value));
      return true;
    } catch (...) {
      return false;
    }
  }
  return writable && SetDoubleToXML(key, value);
}

bool CPreferences::SetStringArray(const std::string& key, const std::vector<std::string>& list) {
  if (Terminated()) return false;
  if (store) {
    try {
      VObject v;
      v.reset_array(list.size());
      for (const std::string& s : list) v.append(VObject(UpToZero(s)));
      store->StoreValue(key, v);
      return true;
    } catch (...) {
      return false;
    }
  }
  if (!writable) return false;
  // The entries are cut on a copy, since the caller's list is const, so both modes keep the same
  // text.
  std::vector<std::string> cut;
  cut.reserve(list.size());
  for (const std::string& s : list) cut.push_back(UpToZero(s));
  return SetStringArrayToXML(key, cut);
}

bool CPreferences::SetBinaryData(const std::string& key, const void* bytes, size_t count) {
  if (Terminated()) return false;
  if (store) {
    try {
      // The explicit count keeps zero bytes inside the data, unlike the string setters. A null
      // pointer stores an empty value whatever `count` says, whereas the document setter answers
      // false for no bytes.
      const std::string data = bytes ? std::string(static_cast<const char*>(bytes), count) : std::string();
      store->StoreValue(key, VObject(data));
      return true;
    } catch (...) {
      return false;
    }
  }
  return writable && SetBinaryDataToXML(key, bytes, count);
}

void CPreferences::DeleteValue(const std::string& key) {
  if (Terminated() || !store) return;
  try {
    // A store error is dropped here, so callers cannot tell it from a successful delete.
    store->DeleteValue(key);
  } catch (...) {
  }
}

// ---- Application mapping ----

std::string CPreferences::GetApplicationKeyForType(uint32_t type) {
  std::string key = "Type_";
  // Takes the bytes from the highest down: 0x4A504547 yields J, P, E, G and so
  // "Type_JPEG_Application".
  for (int shift = 24; shift >= 0; shift -= 8) key.push_back(static_cast<char>((type >> shift) & 0xFF));
  key += "_Application";
  return key;
}

std::string CPreferences::GetApplicationForType(uint32_t type) {
  if (Terminated()) return "";
  // An explicit mapping wins over the launching flags and the default editors.
  std::string path = GetString(GetApplicationKeyForType(type), "");
  if (!path.empty()) return path;
  const PreferencesModuleServices* modules = GetProgramServices().preferencesModules;
  // Without the module service, or its callback, the type is handled as a photo type.
  const bool movie = modules && modules->isMovieType && modules->isMovieType(type);
  const ApplicationSettings& app = GetApplicationSettings();
  // The launching flags count once their group has loaded.
  const bool launchingLoaded = GetPreferencesGroupsLoaded().launching;
  if (movie) {
    if (launchingLoaded && GetLaunchingSettings().useOSToLaunchMovies) return "";
    return app.movieEditorAppPath;
  }
  // This type gets a path only from an explicit mapping, never from the photo editor setting.
  if (type == kProxyType) return "";
  if (launchingLoaded && GetLaunchingSettings().useOSToLaunchPhotos) return "";
  return app.photoEditorAppPath;
}

// Looks at the explicit mapping alone, so it can answer true for a type to which
// GetApplicationForType still gives a default editor.
bool CPreferences::IsApplicationForTypeUnset(uint32_t type) {
  if (Terminated()) return true;
  return GetString(GetApplicationKeyForType(type), "").empty();
}

void CPreferences::SetApplicationForType(uint32_t type, const std::string& path) {
  if (Terminated()) return;
  // Storing an empty path makes the type unset again, because the readers treat empty as no
  // mapping.
  SetString(GetApplicationKeyForType(type), path);
}
