// Metadata files (XMP text or IIM datasets) that the IPTC dialogs load and save, and
// the stationery pad kept in the preferences: reading both of its stored forms,
// writing it back as XMP, copying it between preference sets and merging a file
// into it.
//
// Threads: the file, pad and merge functions run on the main thread (they set the
// last-file-type settings and write the pad); IPTCNewRecordFromXMPText and
// IPTCLoadXMPIntoRecord may be called from any thread.
#pragma once

#include <cstddef>
#include <string>

class CPreferences;
class IPTCRec;
class KIVImageInfoRec;
class KIVPrefs;
class SettingsStore;
struct IPTCXMPGroupSettings;

// Preference keys of the stored pad. The flag blobs, the packed record and the date
// style are the earlier form, read only while the XMP key is empty.
inline constexpr char kStationeryPadXMPKey[] = "IPTCStationeryPadXMP";
inline constexpr char kStationeryPadPackedRecordKey[] = "IPTCStationeryPadPackedRecord";
inline constexpr char kStationeryPadApplyFieldsKey[] = "IPTCStationeryPadApplyFields";
inline constexpr char kStationeryPadMergeFieldsKey[] = "IPTCStationeryPadMergeFields";
inline constexpr char kStationeryPadCaptionMergeStyleKey[] = "IPTCStationeryPadCaptionMergeStyle";
inline constexpr char kStationeryPadApplyQWCustomKey[] = "IPTCStationeryPadApplyQWCustom";
inline constexpr char kStationeryPadMergeQWCustomKey[] = "IPTCStationeryPadMergeQWCustom";
inline constexpr char kStationeryPadDateStyleKey[] = "IPTCStationeryPadDateStyle";

namespace IPTC_XMP_Utils {

// Reads the pad stored in `preferences` into `rec` (null prefs: the global image
// library prefs). *found (may be null) tells whether a pad was stored. False only
// for a null record.
bool ReadStationeryPadFromPreferences(const KIVPrefs* prefs, CPreferences* preferences, IPTCRec* rec,
                                      bool* found);
// The same without the found flag.
bool LoadStationeryPadFromPreferences(const KIVPrefs* prefs, CPreferences* preferences, IPTCRec* rec);
// Reads the pad from the program's preferences; false for a null record.
bool LoadStationeryPad(const KIVPrefs* prefs, IPTCRec* rec);

// Stores the pad as XMP with its stationery settings and drops the earlier flag
// blobs. False (blobs kept) for a null record or when the text could not be built
// or stored.
bool WriteStationeryPadToPreferences(const KIVPrefs* prefs, CPreferences* preferences, const IPTCRec* rec);
// Writes into the program's preferences.
bool SaveStationeryPad(const KIVPrefs* prefs, const IPTCRec* rec);
// Copies the pad from one preference set to another with the global image-library
// prefs. A set without a pad leaves the destination's pad as it was.
void CopyStationeryPadPrefs(CPreferences* from, CPreferences* to);

// Adds a file of IIM datasets to the record (setFlags flags every field met). False
// when the record is null, the file cannot be examined, opened or read, or holds
// no datasets; the record is then as it was. A load notes the file's kind in `settings`
// (here and below).
bool LoadIPTCFromBinaryFile(IPTCXMPGroupSettings& settings, const KIVPrefs* prefs, const char* path, bool setFlags,
                            IPTCRec* rec);
// Reads an XMP file into the record. False when the record is null, the file cannot
// be examined, opened or read, or does not parse.
bool LoadIPTCFromXMPFile(IPTCXMPGroupSettings& settings, const char* path, bool setFlags, bool readStationery,
                         IPTCRec* rec);
// Writes the record as an XMP file. The text goes to a work file beside `path` that
// replaces it in one step, so a failed save leaves an existing file whole. False
// when nothing was written: null arguments, onlyFlagged with no flagged field, the
// text could not be built, or the write failed. The save notes the XMP kind in `settings`.
bool SaveIPTCAsXMPFile(IPTCXMPGroupSettings& settings, const KIVPrefs* prefs, const IPTCRec* rec, const char* path,
                       bool onlyFlagged, bool withStationery);

// Applies a file of IIM datasets (or an XMP file) to the stored pad under the pad's
// own merge choices and saves the pad. False, pad unchanged, when the file cannot be
// loaded or the pad not stored. `settings` says whether the news-agency fields merge
// and takes the file's kind.
bool MergeIIMFileIntoStationeryPad(SettingsStore& settings, const KIVPrefs* prefs, const char* path);
bool MergeXMPFileIntoStationeryPad(SettingsStore& settings, const KIVPrefs* prefs, const char* path);

}  // namespace IPTC_XMP_Utils

// A new record read from the XMP text, without flags or stationery settings; the
// caller disposes it (IPTCDisposeRecord). Null when the text does not parse or the
// record cannot be made.
IPTCRec* IPTCNewRecordFromXMPText(const KIVPrefs* prefs, const std::string& text);
// The image library's entry: LoadXMPMetadata without stationery settings.
bool IPTCLoadXMPIntoRecord(const char* text, size_t length, KIVImageInfoRec* info, bool setFlags, IPTCRec* rec);

// Fills the settings-archive transfer of the stationery pad (the quick file's pad
// goes through KIV/KIVPrefsFromPreferences.h). Main thread, at start-up; calling it
// again changes nothing.
void IPTCInstallStationeryPadTransfers();
