// The per-image preferences as IMAGEPREFS XML: the ".XIP" sidecar beside photos
// whose format cannot carry them, and the text the PNG module stores (padded to
// 1024 bytes). Older crop forms are read and upgraded; only the current form is
// written. Numbers are written in the C locale.
//
// Threads: any thread, one record per caller at a time. libxml2 must have been
// initialised (the program does so at start-up).
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <string>

class KIVImageInfoRec;

// Writes a record's preferences as IMAGEPREFS XML.
class KIVXMLImagePrefsExporter {
 public:
  virtual ~KIVXMLImagePrefsExporter() = default;
  // False for a null record; else true with `out` emptied and then built (with
  // `pad`, spaces up to 1024 bytes). After a logged exception `out` holds the part
  // built so far.
  bool ExportImagePrefsToBuffer(KIVImageInfoRec* rec, std::string& out, bool pad);
  // True when the whole text was written to the path; false for a null record or
  // when the file cannot be opened or written.
  bool ExportImagePrefsToFile(KIVImageInfoRec* rec, const std::string& path);
};

// Reads IMAGEPREFS XML into a record.
class KIVXMLImagePrefsImporter {
 public:
  virtual ~KIVXMLImagePrefsImporter() = default;
  // True when the text parsed as XML (values then taken where present); false, with
  // the record unchanged, otherwise. `tagFound`: the text set the tag.
  bool ImportImagePrefsFromBuffer(KIVImageInfoRec* rec, const std::string& text, bool* tagFound = nullptr);
  // The whole file imported; false when unreadable or not XML.
  bool ImportImagePrefsFromFile(KIVImageInfoRec* rec, const std::string& path, bool* tagFound = nullptr);
  // True when the XPath expression selects at least one node whose value converts
  // to a finite number; `number` gets that value (the integer form truncates it and
  // answers false outside the 32-bit range). `number` is untouched on false.
  static bool xmlPathToNumber(xmlDocPtr doc, const char* expression, double& number);
  static bool xmlPathToNumber(xmlDocPtr doc, const char* expression, int32_t& number);

 private:
  // Each answers whether it found a complete crop (new form) or ran (old form).
  bool ReadNewCrop(xmlDocPtr doc, KIVImageInfoRec* rec);
  bool ReadOldCrop(xmlDocPtr doc, KIVImageInfoRec* rec);
};

// The sidecar operations' entries: false on failure and after any exception.
bool KIVXMLImagePrefsImport(KIVImageInfoRec* rec, const std::string& path, bool* tagFound = nullptr);
bool KIVXMLImagePrefsExport(KIVImageInfoRec* rec, const std::string& path);

// The explicit path when given (non-empty); else the record's path without its
// extension plus ".XIP" (`upperCase`) or ".xip". 1 for a null record.
int KIVGetXMLPrefsPath(bool upperCase, KIVImageInfoRec* rec, const char* explicitPath, std::string& out);
// The name of another photo in the record's folder whose ".XIP" sidecar would be the
// record's own (the same name before its extension, of a kind that keeps no settings
// of its own in the file: not a JPEG); "" where there is none. The sidecar of such a
// pair is never written, deleted or read: it would hold the settings of both, and one
// made before the other photo came may be either's.
std::string KIVXMLPrefsSharedWith(KIVImageInfoRec* rec);
// Whether the record's kind keeps its settings in a sidecar rather than in the file.
bool KIVKeepsPrefsInSidecar(KIVImageInfoRec* rec);
// For a record of such a kind, `KIVXMLPrefsSharedWith`: the other photo that would
// share its ".XIP" and its ".xmp" sidecars, which are then neither written nor read;
// "" for other kinds, which keep theirs in the file.
std::string KIVSidecarsSharedWith(KIVImageInfoRec* rec);

// Loads the sidecar (".XIP", else ".xip"). 0; 1 no record or local part; 5 no
// sidecar, one another photo would share (without `explicitPath`) or not importable;
// 8 exception.
int KIVLoadXMLPrefs(KIVImageInfoRec* rec, const char* explicitPath);
// Writes the sidecar, keeping the case of an existing one, else the preferred case
// (UseUppercaseExtensions). 0; 1 no local part; 5 not written; 8 exception.
int KIVSaveXMLPrefs(KIVImageInfoRec* rec, const char* explicitPath);
// Deletes the sidecar in both cases; 0, or 1 without a record, 8 exception.
int KIVWhackXMLPrefs(KIVImageInfoRec* rec);
