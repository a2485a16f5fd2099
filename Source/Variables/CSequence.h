// Sequence numbers: the counter that {seqn} writes, with the other per-job counters
// that variables read, and the process-wide global sequence kept in the preferences.
//
// Threads: a job's own CSequence is touched only by that job's thread. Every static
// operation given a null pointer works on the global sequence under the sequence
// mutex (recursive), so it may be called from any thread. The recent-sequences list
// is main-thread only.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class CPreferences;

// Parse results of CSequence::ParseSequenceString.
enum : int {
  kSequenceParseOK = 0,
  kSequenceParseEmpty = 0x4001,
  kSequenceParseNoDigits = 0x4003,
  kSequenceParseTooLong = 0x4004,
};

class CSequence {
 public:
  std::string prefix;
  uint32_t number = 0;
  uint16_t width = 0;
  bool used = false;
  std::string folderPath;  // "" or ending in "/"
  uint16_t page = 0;
  uint16_t pageCount = 0;
  uint32_t index = 0;
  uint32_t total = 0;
  uint16_t ingestSequence = 0;
  uint16_t ingestWidth = 0;

  // The global instance; read or change it only while holding GetMutex().
  static CSequence* GetGlobal();
  static std::recursive_mutex& GetMutex();

  // ---- Global sequence and preferences ----
  // Reads "SequenceString" and "SequenceMenu" from the program's preferences.
  static void InitGlobalSequence();
  // An unparsable text sets 001 and saves it at once.
  static void SetGlobalSequenceString(const std::string& text);
  static void SaveGlobalSequence();
  // Writes "SequenceString" and "SequenceMenu"; saves the preferences file unless told not to.
  static void SaveGlobalSequenceAtExit(bool skipFileSave);
  // Copies "SequenceString" (default "001") and "SequenceMenu" (when present).
  static void TransferPreferences(CPreferences* from, CPreferences* to);
  static std::string GetGlobalSequenceString();
  static std::string GetSequenceString(CSequence* sequence);

  // ---- Text parsing ----
  // Splits "prefix + trailing digits"; answers one of the kSequenceParse codes.
  static int ParseSequenceString(const std::string& text, std::string* prefix, uint32_t* number,
                                 uint16_t* width, bool digitsRequired);
  static int ValidateSequenceString(const std::string& text);
  static bool HasPrefix(const std::string& text);
  static bool IsValidWithPrefix(const std::string& text);

  // ---- Context operations (null: the global sequence) ----
  // Clears the used flag; widths of 10 or more become 9.
  static void SetSequence(CSequence* sequence, const std::string& prefix, uint32_t number, uint16_t width);
  // Copies the whole global sequence into `sequence`, then moves the global number
  // past `count` reserved numbers. Null does nothing.
  static void CopyGlobalSequence(CSequence* sequence, uint32_t count);
  static uint32_t GetNumber(CSequence* sequence);
  // Ignored above 999,999,999.
  static void SetNumber(CSequence* sequence, uint32_t number);
  static void SetPage(CSequence* sequence, uint16_t page);
  static void SetPageCount(CSequence* sequence, uint16_t count);
  static void SetIndex(CSequence* sequence, uint32_t index);
  static void SetTotal(CSequence* sequence, uint32_t total);
  static void SetIngestSequence(CSequence* sequence, uint16_t number, uint16_t width);
  // Stores the path with a trailing "/" unless it is empty.
  static void SetFolderPath(CSequence* sequence, const std::string& path);
  // "%s%0*u": prefix, then the number zero-padded to the width.
  static void FormatSequence(CSequence* sequence, std::string& out);
  static void ClearUsed(CSequence* sequence);
  // Marks the number consumed; what the {seqn} codes call.
  static void MarkUsed(CSequence* sequence);
  // When the used flag is set: advance when asked, clear the flag, answer true.
  static bool AdvanceIfUsed(CSequence* sequence, bool advance);
  // Same prefix and width, number 1 (001 when the text does not parse).
  static void ResetSequence(CSequence* sequence);
  // Whether the stored stationery pad holds a sequence variable.
  static bool StationeryHasSequenceVariable();

  // ---- Recent-sequences list (main thread) ----
  // Replaces the first entry with the same prefix and width by `text`; its index or -1.
  static int FindInSequenceMenu(const std::string& text);
  static void AddToSequenceMenu(const std::string& text);
  static void RemoveFromSequenceMenu(const std::string& text);
  // "" past the end.
  static std::string GetSequenceMenuItem(int index);
  static int GetSequenceMenuCount();
};
