// The program's settings object: typed values under text keys, kept either in the
// preferences database (store mode: each settings store's instance) or in an XML document
// whose root is "SKPreferencesRoot" (document mode: settings archives, old files).
//
// Threads: store-mode getters and setters may be called from any thread (the store
// serialises them). Document-mode access takes the preferences lock for each call;
// such instances belong to the code that made them. The lifecycle operations run on
// the main thread under the preferences lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Foundation/XMLDocument.h"

class VTKeyValueDB;

// File name of the preferences database in the preferences folder.
inline constexpr char kPreferencesDBName[] = "com.vantrell.Skarda.prefsdb";
// The old XML preferences files, read once by the conversion.
inline constexpr char kOldPreferencesFileName[] = "com.vantrell.Skarda.prefs";
inline constexpr char kOldQuickPreferencesFileName[] = "com.vantrell.SkardaQuick.prefs";
// Root element of every preferences document.
inline constexpr char kPreferencesRootName[] = "SKPreferencesRoot";
// Posted after the settings were pushed to the other modules.
inline constexpr char VT_PREFERENCES_CHANGED[] = "VT_PREFERENCES_CHANGED";

// Full paths of the database and its start-up backup copy.
std::string GetPreferencesDBPath();
std::string GetPreferencesDBBackupPath();

// The process-wide recursive preferences lock (lives until exit).
std::recursive_mutex& GetPreferencesLock();

class CPreferences {
 public:
  // A writable instance gets a new document with the root element (unless the
  // application is terminating); a read-only one starts with no document.
  explicit CPreferences(bool writable);
  CPreferences(const CPreferences&) = delete;
  CPreferences& operator=(const CPreferences&) = delete;
  // Closes the store (committing pending writes) when there is one.
  virtual ~CPreferences();

  // A new writable document-mode instance: the preferences document of an export.
  static CPreferences* CreateXMLPreferences();
  // A new writable instance parsed from the text; null when it does not parse.
  static CPreferences* CreateFromXMLString(const std::string& text);
  // The document as indented UTF-8; false with no document or while terminating.
  bool SaveToXMLString(std::string& out);
  // Null is ignored.
  static void DeletePreferences(CPreferences* preferences);

  // Makes this instance a store-mode one; takes ownership. Lifecycle and conversion only.
  void AttachStore(VTKeyValueDB* store);
  VTKeyValueDB* GetStore() const { return store; }

  // ---- Typed access: getters answer the default when the key is missing ----
  std::string GetString(const std::string& key, const std::string& defaultValue);
  int32_t GetInt(const std::string& key, int32_t defaultValue);
  // Packed colour: red bits 31-24, green 23-16, blue 7-0.
  uint32_t GetColor(const std::string& key, uint32_t defaultValue);
  bool GetBool(const std::string& key, bool defaultValue);
  double GetDouble(const std::string& key, double defaultValue);
  // Replaces the list's contents when the key is found; false (list untouched) when not.
  bool GetStringArray(const std::string& key, std::vector<std::string>& list);
  // `length` is the buffer's capacity on entry and the stored length on return. With
  // no buffer or a capacity of 0 only the length is reported; a smaller capacity
  // copies nothing and answers false. Nothing is ever written past the capacity.
  bool GetBinaryData(const std::string& key, void* buffer, size_t& length);

  // Setters answer false when nothing was written.
  bool SetString(const std::string& key, const std::string& value);
  bool SetInt(const std::string& key, int32_t value);
  bool SetColor(const std::string& key, uint32_t color);
  bool SetBool(const std::string& key, bool value);
  bool SetDouble(const std::string& key, double value);
  bool SetStringArray(const std::string& key, const std::vector<std::string>& list);
  bool SetBinaryData(const std::string& key, const void* bytes, size_t count);
  // Store mode only; a document keeps its key.
  void DeleteValue(const std::string& key);

  std::string GetStringValue(const std::string& key, const std::string& defaultValue) {
    return GetString(key, defaultValue);
  }
  bool SetStringValue(const std::string& key, const std::string& value) { return SetString(key, value); }
  bool GetStringArrayValue(const std::string& key, std::vector<std::string>& list) {
    return GetStringArray(key, list);
  }
  bool SetStringArrayValue(const std::string& key, const std::vector<std::string>& list) {
    return SetStringArray(key, list);
  }

  // ---- Application mapping of four-character file types ----
  // "Type_JPEG_Application" for 'JPEG'.
  static std::string GetApplicationKeyForType(uint32_t type);
  // The mapped path, else the editor of its kind, else "" (the system chooses).
  std::string GetApplicationForType(uint32_t type);
  bool IsApplicationForTypeUnset(uint32_t type);
  void SetApplicationForType(uint32_t type, const std::string& path);

  // ---- XML-backed values (document mode); false with no root or while terminating ----
  bool GetIntFromXML(const std::string& key, int32_t& out, int32_t defaultValue);
  bool SetIntToXML(const std::string& key, int32_t value);
  bool GetBoolFromXML(const std::string& key, bool& out, bool defaultValue);
  bool SetBoolToXML(const std::string& key, bool value);
  bool GetDoubleFromXML(const std::string& key, double& out, double defaultValue);
  bool SetDoubleToXML(const std::string& key, double value);
  bool GetStringFromXML(const std::string& key, std::string& out, const std::string& defaultValue);
  bool SetStringToXML(const std::string& key, const std::string& value);
  bool GetStringArrayFromXML(const std::string& key, std::vector<std::string>& list);
  bool SetStringArrayToXML(const std::string& key, const std::vector<std::string>& list);
  bool GetBinaryDataFromXML(const std::string& key, void* buffer, size_t& length);
  bool GetBinaryStringFromXML(const std::string& key, std::string& out);
  // False for no bytes (the old element stays).
  bool SetBinaryDataToXML(const std::string& key, const void* bytes, size_t length);
  // On failure `out` is untouched.
  bool GetColorFromXML(const std::string& key, uint32_t& out);
  bool SetColorToXML(const std::string& key, uint32_t color);
  // `value` is the default on entry; false (value unchanged) when the key has no element.
  bool GetAttributeFromXML(const std::string& key, const std::string& name, std::string& value);
  // Never creates the element: false when the key has none.
  bool SetAttributeToXML(const std::string& key, const std::string& name, const std::string& value);
  // Keys of the document ending with `ending` (byte-wise), in document order.
  bool FindKeysEndingWith(const std::string& ending, std::vector<std::string>& out);

  // The element name a key is written under, and back. Names that would not start
  // like an XML name get their first byte written as "_--HH".
  static std::string KeyToElementName(const std::string& key);
  static std::string ElementNameToKey(const std::string& name);

  // ---- Native preferences: the read-only user defaults (a key file) ----
  // Each puts the default in place first; false when the key has no value of the kind.
  bool GetNativeData(const std::string& key, void* buffer, size_t& length);
  bool GetNativeInt(const std::string& key, int32_t& out, int32_t defaultValue);
  bool GetNativeString(const std::string& key, std::string& out, const std::string& defaultValue);
  bool GetNativeBool(const std::string& key, bool& out, bool defaultValue);
  bool GetNativeDouble(const std::string& key, double& out, double defaultValue);
  bool GetNativeStringArray(const std::string& key, std::vector<std::string>& out);

  static void LoadRawPreviewPrefs(CPreferences* preferences);
  static void SaveRawPreviewPrefs(CPreferences* preferences);
  // Posts VT_PREFERENCES_CHANGED unless terminating. Main thread.
  static void PostPreferencesChanged();

  // ---- Lifecycle of the current settings store's instance ----
  // The current store's instance, created on first use; never null. The program's
  // store opens, checks and loads the run's database (converting the old file on a
  // first start); any other store gets an empty one of its own in memory.
  static CPreferences* GetPreferences();
  static void LoadPreferences();
  static void SavePreferences();
  // Commits once the last write is at least 0.5 s old. From the application timer.
  static void FlushPreferencesDB();
  static void PushPreferencesToExternalModules();
  // Saves and destroys the current store's instance; before the terminated flag is
  // set. A store's own memory database is kept and loaded by the next GetPreferences.
  static void TerminatePreferences();
  // The quick-preferences instance the conversion makes; destroyed at termination.
  static void SetQuickPreferences(CPreferences* preferences);

 private:
  // The key's element under the root, or null.
  xmlNodePtr FindKeyElement(const std::string& key) const;
  // Removes every element of the key and appends a new empty one; null without root.
  xmlNodePtr ReplaceKeyElement(const std::string& key);
  // Removes every element of the key.
  void RemoveKeyElements(const std::string& key);
  bool SetTextToXML(const std::string& key, const std::string& text);
  // The root's elements by key, in document order; built on first use after the
  // document changed (a lookup per key walked every element, and archives hold
  // thousands).
  std::unordered_map<std::string, std::vector<xmlNodePtr>>& KeyIndex() const;

  mutable std::unordered_map<std::string, std::vector<xmlNodePtr>> keyIndex;
  mutable uint64_t keyIndexGeneration = 0;

  bool writable = false;
  XMLDocument document;
  VTKeyValueDB* store = nullptr;
};
