// The portable half of the Send Photos dialog: its settings as stored preferences
// and as ".snap" snapshots, the address completions, the To/Cc/Bcc address menus
// and the adding and removing of a chosen address. The window lives in
// Source_GTK/Output. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/PopupMenuItem.h"

class CPreferences;
class EmailAddressBook;
class XMLDocument;
struct SettingsTable;

// What the dialog's controls hold.
struct SendPhotosSettings {
  int32_t imageSizeRadio = 2, customWidth = 1024, customHeight = 768, boxSize = 800;
  int32_t jpegQuality = 100, jpegMinQuality = 20;
  bool limitJPEGActive = false;
  double limitJPEGSize = 0.5;
  bool subsampleChroma = false, applyCrop = false, convertToSRGB = false, sharpen = false, preserveExif = false;
  bool watermark = false;
  std::string watermarkSettings;
  int32_t renderSource = 1, rawQuality = 0;
  bool showPrimaryAddressesOnly = false;
  std::string to, cc, bcc, subject, body;
  bool separateEmails = false, reviewBeforeSending = true;
  int32_t sendVia = 2;

  // The SendPhotos* keys, with the dialog's defaults; the RAW quality only while
  // RAW rendering is on (else it shows 1).
  void Load(CPreferences* preferences);
  void Save(CPreferences* preferences) const;
  // As the sending and the settings archive's copy read them: unlike the dialog,
  // they take the Save As dialog's chroma subsampling when none is stored.
  static SendPhotosSettings ForSending(CPreferences* preferences);
  // A snapshot document with the root "SendPhotosSettings".
  void WriteSnapshot(XMLDocument& document) const;
  // False (nothing changed) for another root; missing elements take their defaults.
  bool ReadSnapshot(XMLDocument& document);
};

// The SendPhotos* keys as a table; its copy writes every key from one store to the
// other as the sending reads them and the dialog saves them.
const SettingsTable& SendPhotosSettingsTable();

// "<group>" for each named group, then every address of every person.
std::vector<std::string> BuildEmailCompletions(const EmailAddressBook* book);
// The first completion that starts with `prefix` ignoring case; "" for none or an
// empty prefix.
std::string CompletionForPrefix(const std::vector<std::string>& completions, const std::string& prefix);
bool IsACompletion(const std::vector<std::string>& completions, const std::string& text);

// Entry kinds, in PopupMenuItem::command.
enum EmailMenuKind : int32_t { kEmailMenuGroup = 1, kEmailMenuAddress = 2, kEmailMenuSeparator = 3 };
// The menu of one recipient field: groups sorted by byte, a separator only when
// both kinds exist, then "Last, First : address" entries sorted by byte; an entry
// is marked when the field's text holds its value.
std::vector<PopupMenuItem> BuildAddressMenu(const EmailAddressBook* book, const std::string& text,
                                            bool primaryOnly);
// The field's text after choosing the entry: a marked one is removed as a whole
// comma-separated entry, an unmarked one added after ", ".
std::string ToggleAddress(const PopupMenuItem& entry, const std::string& text);

// The size read-out beside the quality slider for an estimate (bytes; 0 not yet
// known, -1 failed).
std::string FormatJpegEstimate(int32_t quality, int64_t bytes);
