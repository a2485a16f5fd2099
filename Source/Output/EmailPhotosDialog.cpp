/*
 * Keeps the settings of the send dialog and the logic behind its recipient fields. One table of
 * rows drives Load and Save, and ForSending builds on Load to give the values the send job works
 * with. WriteSnapshot and ReadSnapshot carry the same settings as XML with element names of their
 * own, so a new setting may need a place in both. For the recipient fields, BuildAddressMenu marks
 * the entries already present and ToggleAddress relies on that mark to add or remove one; both
 * split the text the same way.
 */
#include "Output/EmailPhotosDialog.h"

#include <algorithm>
#include <cstdio>

#include "Foundation/StringUtils.h"
#include "Foundation/XMLDocument.h"
#include "Output/EmailAddressBook.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesNative.h"
#include "Settings/PreferencesSaveAs.h"
#include "Settings/SettingsTable.h"

namespace {

constexpr char kRoot[] = "SendPhotosSettings";

bool RawRenderingEnabled(CPreferences* p) { return StoredRawPreviewSetting(p, &RawPreviewSettings::previewRawRenderingEnabled); }

// The comma-separated entries of a field, trimmed, empty ones dropped.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> pieces, out;
  TokenizeString(pieces, text, ",");
  for (std::string& piece : pieces) {
    TrimString(piece, kWhiteSpace);
    if (!piece.empty()) out.push_back(piece);
  }
  return out;
}

// Compares whole entries and minds the case: "ann" is not found in "anna, bob".
bool HasToken(const std::string& text, const std::string& value) {
  const std::vector<std::string> tokens = Tokens(text);
  return std::find(tokens.begin(), tokens.end(), value) != tokens.end();
}

// A missing element leaves the value alone, so whatever the caller put there beforehand acts as
// the default.
void ReadInt(XMLDocument& doc, xmlNodePtr root, const char* name, int32_t& value) {
  if (xmlNodePtr node = doc.FindChild(root, name)) XMLDocument::GetInt(node, value);
}
// Any number but 0 counts as true. The number starts from the current value, so a missing element
// keeps it.
void ReadBool(XMLDocument& doc, xmlNodePtr root, const char* name, bool& value) {
  int32_t number = value ? 1 : 0;
  ReadInt(doc, root, name, number);
  value = number != 0;
}
// Unlike the numbers, a text whose element is missing becomes empty and does not keep its old
// value.
void ReadText(XMLDocument& doc, xmlNodePtr root, const char* name, std::string& value) {
  value.clear();
  if (xmlNodePtr node = doc.FindChild(root, name)) value = XMLDocument::GetContent(node);
}

}  // namespace

namespace {

using Send = SendPhotosSettings;

// Every key is copied by the dialog's archive copy. The JPEG quality, when missing,
// is the Save As dialog's; the RAW quality, after the render source as the file
// has had it, is read and written only while RAW rendering is on.
constexpr SettingRow<Send> kSendPhotosRows[] = {
    {"SendPhotosImageRadioValue", SettingKind::Int, int32_t{2}, &Send::imageSizeRadio, kSettingTransferred},
    {"SendPhotosCustomWidth", SettingKind::Int, int32_t{1024}, &Send::customWidth, kSettingTransferred},
    {"SendPhotosCustomHeight", SettingKind::Int, int32_t{768}, &Send::customHeight, kSettingTransferred},
    {"SendPhotosBoxSize", SettingKind::Int, int32_t{800}, &Send::boxSize, kSettingTransferred},
    {"SendPhotosJPEGQuality", SettingKind::Int, int32_t{100}, &Send::jpegQuality,
     kSettingTransferred | kSettingKeptWhenMissing},
    {"SendPhotosMinJPEGQuality", SettingKind::Int, int32_t{20}, &Send::jpegMinQuality, kSettingTransferred},
    {"SendPhotosLimitJPEGActive", SettingKind::Bool, false, &Send::limitJPEGActive, kSettingTransferred},
    {"SendPhotosLimitJPEGSize", SettingKind::Double, 0.5, &Send::limitJPEGSize, kSettingTransferred},
    {"SendPhotosSubsampleChroma", SettingKind::Bool, false, &Send::subsampleChroma, kSettingTransferred},
    {"SendPhotosApplyCrop", SettingKind::Bool, false, &Send::applyCrop, kSettingTransferred},
    {"SendPhotosConvertToSRGB", SettingKind::Bool, false, &Send::convertToSRGB, kSettingTransferred},
    {"SendPhotosSharpen", SettingKind::Bool, false, &Send::sharpen, kSettingTransferred},
    {"SendPhotosPreserveExif", SettingKind::Bool, false, &Send::preserveExif, kSettingTransferred},
    {"SendPhotosWatermark", SettingKind::Bool, false, &Send::watermark, kSettingTransferred},
    {"SendPhotosWatermarkSettings", SettingKind::String, "", &Send::watermarkSettings, kSettingTransferred},
    {"SendPhotosRenderSource", SettingKind::Int, int32_t{1}, &Send::renderSource, kSettingTransferred},
    {"SendPhotosRawQuality", SettingKind::Int, int32_t{0}, &Send::rawQuality, 0},
    {"SendPhotosShowPrimaryAddressesOnly", SettingKind::Bool, false, &Send::showPrimaryAddressesOnly,
     kSettingTransferred},
    {"SendPhotosTo", SettingKind::String, "", &Send::to, kSettingTransferred},
    {"SendPhotosCC", SettingKind::String, "", &Send::cc, kSettingTransferred},
    {"SendPhotosBCC", SettingKind::String, "", &Send::bcc, kSettingTransferred},
    {"SendPhotosSubject", SettingKind::String, "", &Send::subject, kSettingTransferred},
    {"SendPhotosAsSeparateEmails", SettingKind::Bool, false, &Send::separateEmails, kSettingTransferred},
    {"SendPhotosReviewEmailBeforeSending", SettingKind::Bool, true, &Send::reviewBeforeSending,
     kSettingTransferred},
    {"SendPhotosVia", SettingKind::Int, int32_t{2}, &Send::sendVia, kSettingTransferred},
    {"SendPhotosBody", SettingKind::String, "", &Send::body, kSettingTransferred},
};

// Recognises the row by the member it fills, so the test still holds if the stored key is renamed.
bool IsRawQualityRow(const SettingRow<Send>& row) {
  return row.member == SettingRow<Send>::Member(&Send::rawQuality);
}

// The archive copy writes the group as the dialog saves it.
void WriteSendPhotosRows(const Send& settings, CPreferences* to) { settings.Save(to); }

// Handed ForSending and WriteSendPhotosRows, which go through Load and Save, so the rule about the
// RAW quality row applies there as well.
constexpr SettingsTable kSendPhotosTable =
    MakeFeatureSettingsTableThrough<Send, kSendPhotosRows, &Send::ForSending, &WriteSendPhotosRows>(
        "SendPhotosSettings");

}  // namespace

const SettingsTable& SendPhotosSettingsTable() { return kSendPhotosTable; }

void SendPhotosSettings::Load(CPreferences* p) {
  // Has to be set before the rows are loaded: the quality row is marked to keep the present value
  // when its key is missing, and this is that value.
  jpegQuality = StoredSaveAsSetting(p, &SaveAsSettings::jpegQuality100);
  // Stands only while RAW rendering is off, because the row is then skipped; photos are sent from
  // the embedded preview. With rendering on, the row is loaded over it.
  rawQuality = 1;
  const bool raw = RawRenderingEnabled(p);
  for (const SettingRow<Send>& row : kSendPhotosRows)
    if (raw || !IsRawQualityRow(row)) SettingsRows::LoadRowOfGroup(row, *this, p);
}

// While RAW rendering is off, the stored RAW quality is not overwritten by the 1 that Load put in,
// so the earlier choice is there again when rendering is turned back on.
void SendPhotosSettings::Save(CPreferences* p) const {
  const bool raw = RawRenderingEnabled(p);
  for (const SettingRow<Send>& row : kSendPhotosRows)
    if (raw || !IsRawQualityRow(row)) SettingsRows::SaveRow(row, *this, p);
}

// The element names are the format ReadSnapshot looks for and differ from the stored keys, so a
// name must be changed in both methods. The watermark's own settings and the menu option are not
// written.
void SendPhotosSettings::WriteSnapshot(XMLDocument& doc) const {
  doc.NewDocument();
  xmlNodePtr root = doc.CreateRootElement(kRoot);
  doc.AddIntChild(root, "ImageSizeRadio", imageSizeRadio);
  doc.AddIntChild(root, "CustomWidth", customWidth);
  doc.AddIntChild(root, "CustomHeight", customHeight);
  doc.AddIntChild(root, "BoxSize", boxSize);
  doc.AddIntChild(root, "JpegQuality", jpegQuality);
  doc.AddIntChild(root, "JpegMinQuality", jpegMinQuality);
  doc.AddIntChild(root, "LimitJPEGSizeEnabled", limitJPEGActive);
  char megabytes[64];
  // Written as text with six decimals: 0.5 becomes "0.500000".
  std::snprintf(megabytes, sizeof megabytes, "%lf", limitJPEGSize);
  doc.AddTextChild(root, "LimitJPEGSize", megabytes);
  doc.AddIntChild(root, "SubsampleChroma", subsampleChroma);
  doc.AddIntChild(root, "ApplyCropCheckbox", applyCrop);
  doc.AddIntChild(root, "SharpenCheckbox", sharpen);
  doc.AddIntChild(root, "ConvertToSRGBCheckbox", convertToSRGB);
  doc.AddIntChild(root, "PreserveEXIFCheckbox", preserveExif);
  doc.AddTextChild(root, "RecipientsTo", to);
  doc.AddTextChild(root, "RecipientsCC", cc);
  doc.AddTextChild(root, "RecipientsBCC", bcc);
  doc.AddTextChild(root, "MessageSubject", subject);
  doc.AddTextChild(root, "MessageBody", body);
  doc.AddIntChild(root, "SendSeparateEmailsCheckbox", separateEmails);
  doc.AddIntChild(root, "ReviewInEmailClientCheckbox", reviewBeforeSending);
  doc.AddIntChild(root, "SendViaPopup", sendVia);
  doc.AddUnsignedChild(root, "WatermarkCheck", watermark ? 1u : 0u);
  doc.AddIntChild(root, "RenderSource", renderSource);
  doc.AddIntChild(root, "RawQuality", rawQuality);
}

// Reads into a separate object and assigns it at the end, so a document with a missing or
// different root leaves the present settings as they were.
bool SendPhotosSettings::ReadSnapshot(XMLDocument& doc) {
  xmlNodePtr root = doc.GetRootElement();
  if (!root || doc.GetNodeName(root) != kRoot) return false;
  SendPhotosSettings s;
  // The values for elements a snapshot lacks. They are not the defaults of the table: the size
  // choice is 0 instead of 2, the limit 1.0 instead of 0.5, and crop, sRGB and separate e-mails
  // are on instead of off. Changing a default in the table therefore does not change how a
  // snapshot is read.
  s.imageSizeRadio = 0;
  s.jpegQuality = 100;
  s.limitJPEGSize = 1.0;
  s.applyCrop = true;
  s.convertToSRGB = true;
  s.separateEmails = true;
  ReadInt(doc, root, "ImageSizeRadio", s.imageSizeRadio);
  ReadInt(doc, root, "CustomWidth", s.customWidth);
  ReadInt(doc, root, "CustomHeight", s.customHeight);
  ReadInt(doc, root, "BoxSize", s.boxSize);
  ReadInt(doc, root, "JpegQuality", s.jpegQuality);
  ReadInt(doc, root, "JpegMinQuality", s.jpegMinQuality);
  ReadBool(doc, root, "LimitJPEGSizeEnabled", s.limitJPEGActive);
  if (xmlNodePtr node = doc.FindChild(root, "LimitJPEGSize")) XMLDocument::GetDouble(node, s.limitJPEGSize);
  ReadBool(doc, root, "SubsampleChroma", s.subsampleChroma);
  ReadBool(doc, root, "ApplyCropCheckbox", s.applyCrop);
  ReadBool(doc, root, "SharpenCheckbox", s.sharpen);
  ReadBool(doc, root, "ConvertToSRGBCheckbox", s.convertToSRGB);
  ReadBool(doc, root, "PreserveEXIFCheckbox", s.preserveExif);
  ReadText(doc, root, "RecipientsTo", s.to);
  ReadText(doc, root, "RecipientsCC", s.cc);
  ReadText(doc, root, "RecipientsBCC", s.bcc);
  ReadText(doc, root, "MessageSubject", s.subject);
  ReadText(doc, root, "MessageBody", s.body);
  ReadBool(doc, root, "SendSeparateEmailsCheckbox", s.separateEmails);
  ReadBool(doc, root, "ReviewInEmailClientCheckbox", s.reviewBeforeSending);
  ReadInt(doc, root, "SendViaPopup", s.sendVia);
  ReadBool(doc, root, "WatermarkCheck", s.watermark);
  ReadInt(doc, root, "RenderSource", s.renderSource);
  ReadInt(doc, root, "RawQuality", s.rawQuality);
  // Not part of a snapshot: the watermark's own settings and the menu option.
  s.watermarkSettings = watermarkSettings;
  s.showPrimaryAddressesOnly = showPrimaryAddressesOnly;
  *this = s;
  return true;
}

// The settings as the send job uses them. They differ from Load in one value, the chroma
// subsampling, which falls back to the Save As dialog's choice.
SendPhotosSettings SendPhotosSettings::ForSending(CPreferences* p) {
  SendPhotosSettings settings;
  settings.Load(p);
  // The order matters. Load has already put the row's own default in place if the key is missing,
  // so the Save As value goes over it first, and then a stored value, if there is one, goes over
  // that.
  settings.subsampleChroma = StoredSaveAsSetting(p, &SaveAsSettings::subsampleChroma);
  SettingsRows::LoadValueKeeping(kSendPhotosRows, &Send::subsampleChroma, settings, p);
  return settings;
}

// Groups come first, and CompletionForPrefix takes the first match, so a group wins over an
// address. Every address of a person is offered, not just the primary one. Without a book the list
// is empty.
std::vector<std::string> BuildEmailCompletions(const EmailAddressBook* book) {
  std::vector<std::string> out;
  if (!book) return out;
  for (const EmailAddressBook::Group& group : book->Groups()) out.push_back("<" + group.name + ">");
  for (const EmailAddressBook::Person& person : book->People())
    for (const std::string& address : person.emails) out.push_back(address);
  return out;
}

std::string CompletionForPrefix(const std::vector<std::string>& completions, const std::string& prefix) {
  // An empty prefix would match the first entry and fill in a field the user has left blank.
  if (prefix.empty()) return {};
  // Ignores case and returns the entry as the book spells it: "<te" gives "<Team>". The length
  // test keeps an entry shorter than the prefix from being compared.
  for (const std::string& entry : completions)
    if (entry.size() >= prefix.size() && CompareCaseInsensitive(entry.substr(0, prefix.size()), prefix) == 0)
      return entry;
  return {};
}

// Compares the whole text, ignoring case, so a mere beginning of an entry does not count.
bool IsACompletion(const std::vector<std::string>& completions, const std::string& text) {
  return std::any_of(completions.begin(), completions.end(),
                     [&](const std::string& entry) { return CompareCaseInsensitive(entry, text) == 0; });
}

// Builds the address menu: groups, a separator, then one line per address. `text` is the field's
// present content and serves only to set the marks, so the menu has to be built anew once the
// field changes.
std::vector<PopupMenuItem> BuildAddressMenu(const EmailAddressBook* book, const std::string& text, bool primaryOnly) {
  std::vector<PopupMenuItem> groups, people, out;
  if (!book) return out;
  for (const EmailAddressBook::Group& group : book->Groups()) {
    PopupMenuItem item;
    item.title = item.value = "<" + group.name + ">";
    item.command = kEmailMenuGroup;
    // The mark tells ToggleAddress to remove the entry instead of adding it.
    item.marked = HasToken(text, item.value);
    groups.push_back(item);
  }
  for (const EmailAddressBook::Person& person : book->People()) {
    std::string name = "Unknown Name";
    // The last name leads, so sorting by title puts people in last-name order. Persons without one
    // all share the fallback title and are told apart by their address.
    if (person.hasLastName) name = person.hasFirstName ? person.lastName + ", " + person.firstName : person.lastName;
    std::vector<std::string> addresses;
    // At most one line per person in this mode; a person without a primary address does not
    // appear.
    if (primaryOnly) {
      const std::string primary = EmailAddressBook::PrimaryAddress(person);
      if (!primary.empty()) addresses.push_back(primary);
    } else {
      addresses = person.emails;
    }
    for (const std::string& address : addresses) {
      PopupMenuItem item;
      // The title is for reading and sorting only. The value holds the bare address, which is what
      // goes into the field and what the mark is looked up by.
      item.title = name + " : " + address;
      item.value = address;
      item.command = kEmailMenuAddress;
      item.marked = HasToken(text, address);
      people.push_back(item);
    }
  }
  // Compares bytes, so capitals sort before small letters. The stable sort keeps entries with
  // equal titles in the order of the book.
  auto byTitle = [](const PopupMenuItem& a, const PopupMenuItem& b) { return a.title < b.title; };
  std::stable_sort(groups.begin(), groups.end(), byTitle);
  std::stable_sort(people.begin(), people.end(), byTitle);
  out = groups;
  // Added only between two non-empty parts, so the menu neither begins nor ends with a separator.
  if (!groups.empty() && !people.empty()) {
    PopupMenuItem separator;
    separator.command = kEmailMenuSeparator;
    separator.separator = true;
    out.push_back(separator);
  }
  out.insert(out.end(), people.begin(), people.end());
  return out;
}

// Answers the new content of the field after a menu choice; the text passed in is not changed.
std::string ToggleAddress(const PopupMenuItem& entry, const std::string& text) {
  std::string trimmed = text;
  // Commas at either end are trimmed too, so adding b to "a, " gives "a, b" and not "a, , b".
  TrimString(trimmed, " \t\r\n,");
  if (entry.command == kEmailMenuSeparator || entry.separator) return text;
  if (entry.marked) {
    // Taking b out of "a, b, c" gives "a, c". The remaining entries are joined anew, which also
    // evens out spacing and drops empty ones. Of two equal entries only the first is removed.
    std::vector<std::string> tokens = Tokens(trimmed);
    const auto found = std::find(tokens.begin(), tokens.end(), entry.value);
    // The mark dates from when the menu was built; if the entry is no longer in the field, the
    // text comes back as it was.
    if (found == tokens.end()) return text;
    tokens.erase(found);
    std::string out;
    for (const std::string& token : tokens) out += (out.empty() ? "" : ", ") + token;
    return out;
  }
  return trimmed.empty() ? entry.value : trimmed + ", " + entry.value;
}

// Formats the quality and the estimated size for display. The unit changes only above each bound:
// 1048576 bytes still read "1024.00KB", while 1572864 at quality 80 give "80: 1.50MB".
std::string FormatJpegEstimate(int32_t quality, int64_t bytes) {
  char text[64];
  // A negative size stands for a failed estimate, and the quality is left out.
  if (bytes < 0) return "*error*";
  // Zero is shown as dots in place of a size, so it never reads as an empty file.
  if (bytes == 0)
    std::snprintf(text, sizeof text, "%d: ...   ", quality);
  else if (bytes <= 1048576)
    std::snprintf(text, sizeof text, "%d: %2.2fKB", quality, bytes / 1024.0);
  else if (bytes <= 1073741824)
    std::snprintf(text, sizeof text, "%d: %2.2fMB", quality, bytes / 1048576.0);
  else
    std::snprintf(text, sizeof text, "%d: %2.2fGB", quality, bytes / 1073741824.0);
  return text;
}
