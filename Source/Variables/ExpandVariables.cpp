/*
 * Finds variables in braces, replaces them with their values and runs this over single texts,
 * whole IPTC records and stationery pads. FindNextVariable is the one tokenizer, used by both the
 * expansion and the checks for certain codes. ExpandVariablesInString makes a single pass and
 * needs a resolved sequence, while the outer functions resolve a null sequence to the global one
 * and hold its mutex for the whole operation. Where a sequence number is settled, its used mark is
 * cleared before expansion and consulted afterwards to decide on advancing.
 */
#include "Variables/ExpandVariables.h"

#include <atomic>
#include <ctime>
#include <mutex>
#include <string_view>
#include <unordered_set>

#include <boost/regex.hpp>

#include "Foundation/PathUtils.h"
#include "Foundation/StringUtils.h"
#include "Foundation/VTDateTime.h"
#include "KIV/KIV.h"
#include "KIV/KIVCaptureDates.h"
#include "Records/KIVImageInfo.h"
#include "Metadata/IIMDataSets.h"
#include "Metadata/IPTCMetadataFiles.h"
#include "Metadata/IPTCStationery.h"
#include "Metadata/VariableBraces.h"
#include "Metadata/VariablesSeams.h"
#include "Variables/CSequence.h"
#include "Variables/CodeReplacement.h"
#include "Variables/ExpandVariableCode.h"

namespace {

// Bounds the repeated passes for values that keep producing new variables or codes.
constexpr int kMaxExpansionIterations = 10;
constexpr const char* kCodeTrim = " \t\r\n";

using CodeSet = std::unordered_set<std::string_view>;

// Entries are lower case, so a code must go through LowerAscii before the lookup. The views point
// at string literals, which live as long as the program.
const CodeSet& PerPhotoCodes() {
  static const CodeSet codes = {
    "x", "w", "y", "h", "f", "op", "act", "now", "h24", "hr0", "nhr", "min", "sec", "ihr", "cat",
    "auto", "brit", "city", "cmds", "cnty", "cred", "edit", "exer", "fbas", "file", "fnm4", "fnum",
    "galt", "gdir", "gdtm", "glat", "glon", "gtim", "gtrk", "head", "home", "hour", "ih24", "ihr0",
    "imin", "inst", "isec", "itim", "mtms", "newf", "nwfb", "nh24", "nhr0", "nmin", "nows", "nsec",
    "nsub", "nwsl", "objt", "prov", "seqn", "slug", "srce", "ssec", "stat", "sup1", "sup2", "sup3",
    "tdyu", "time", "tims", "titl", "tmsl", "tref", "uniq", "virn", "frame", "width", "state",
    "title", "virin", "track", "height", "minute", "second", "frame4", "object", "byline", "credit",
    "source", "gpsdir", "nowsort", "country", "gpstime", "filename", "timesort", "uniqueid",
    "iptctime", "category", "suppcat1", "suppcat2", "suppcat3", "transref", "headline", "exercise",
    "province", "homeunit", "cmdshown", "sequence", "altitude", "gpsdatum", "latitude", "subsecond",
    "nowminute", "nowsecond", "operation", "longitude", "actuations", "iptcminute", "iptcsecond",
    "brightness", "assignment", "editstatus", "newfilename", "nowsortlong", "modtimesort",
    "filenamebase", "timesortlong", "nowsubsecond", "instructions", "newfilenamebase",
  };
  return codes;
}

const CodeSet& FolderNameRefusedCodes() {
  static const CodeSet codes = {
    "nl", "act", "now", "sec", "wpx", "wpy", "tab", "auto", "capt", "cmnt", "copy", "fbas", "file",
    "firm", "fnm4", "fnum", "fpth", "gama", "gtim", "gver", "isec", "itim", "keyw", "mtms", "newf",
    "nows", "nsec", "nsub", "nwfb", "nwsl", "page", "path", "prbx", "prby", "prgx", "prgy", "prrx",
    "prry", "pxls", "seqn", "size", "soft", "ssec", "tims", "tmsl", "uniq", "frame", "gamma",
    "frame4", "pixels", "second", "comment", "nowsort", "caption", "keyword", "gpsmode", "gpstime",
    "filename", "filesize", "timesort", "firmware", "uniqueid", "iptctime", "keywords", "sequence",
    "todayday", "nowhour0", "altitude", "gpsdatum", "colorval", "latitude", "subsecond",
    "nowsecond", "copyright", "actuations", "folderpath", "iptcsecond", "gpsversion", "newfilename",
    "nowsortlong", "modtimesort", "filenamebase", "timesortlong", "nowsubsecond", "newfilenamebase",
  };
  return codes;
}

// Values of these codes are paths: file-name mode keeps their slashes.
bool IsPathCode(const std::string& lowerCode) {
  return lowerCode == "fpth" || lowerCode == "path" || lowerCode == "pfpt" || lowerCode == "folderpath" ||
         lowerCode == "parentfolderpath";
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A run of non-brace text, a token without inner braces, or a lone "{".
const boost::regex& PiecePattern() {
  static const boost::regex pattern("([^{]+|\\{[^{}]*\\}|\\{)", boost::regex::perl | boost::regex::icase);
  return pattern;
}
// Builds the pattern during static initialization instead of at its first use.
[[maybe_unused]] const boost::regex& kPiecePatternAtStartUp = PiecePattern();

void DefaultDateFormatter(const VTDateTime& dateTime, std::string& text) {
  struct tm tm = {};
  dateTime.ToTm(tm);
  char buffer[32];
  // strftime returns 0 when the result does not fit the buffer, and the text then becomes empty.
  const size_t n = std::strftime(buffer, sizeof buffer, "%x", &tm);
  text.assign(buffer, n);
}

void DefaultTimeFormatter(const VTDateTime& dateTime, std::string& text) {
  struct tm tm = {};
  dateTime.ToTm(tm);
  char buffer[32];
  const size_t n = std::strftime(buffer, sizeof buffer, "%X", &tm);
  text.assign(buffer, n);
}

std::atomic<DateTimeFormatCallback> gDateFormatter{&DefaultDateFormatter};
std::atomic<DateTimeFormatCallback> gTimeFormatter{&DefaultTimeFormatter};
// Stays null until a loader is installed, so users must test it before calling.
std::atomic<LoadIPTCForImageFn> gLoadIPTCForImage{nullptr};

// Holds the global sequence's mutex for a null sequence; `get()` is never null.
class ResolvedSequence {
 public:
  // A sequence passed by the caller is not locked here. The lock is created deferred so that both
  // cases share one member, and it is released when the object goes out of scope.
  explicit ResolvedSequence(CSequence* sequence)
      : lock_(CSequence::GetMutex(), std::defer_lock), sequence_(sequence ? sequence : CSequence::GetGlobal()) {
    if (!sequence) lock_.lock();
  }
  CSequence* get() const { return sequence_; }

 private:
  // The mutex is recursive, so code running under this lock can resolve the global sequence again
  // on the same thread.
  std::unique_lock<std::recursive_mutex> lock_;
  CSequence* sequence_;
};

// One pass on a text of a record; true when it changed.
bool ExpandRecordText(CSequence* sequence, KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record,
                      std::string& text, bool iptcValues) {
  return ExpandVariablesInString(sequence, prefs, info, record, text, iptcValues, false, false);
}

bool ExpandStructTexts(CSequence* sequence, KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record,
                       VTStringAccessibleStruct& s, bool iptcValues) {
  bool changed = false;
  const int count = s.GetStringCount();
  for (int i = 0; i < count; ++i) {
    std::string* member = s.GetStringAtIndex(i);
    if (!member || member->empty()) continue;
    std::string text = *member;
    // A pass also returns true when a value equals the token it replaced, so the texts are
    // compared before the change is reported.
    if (ExpandRecordText(sequence, prefs, info, record, text, iptcValues) && text != *member) {
      *member = text;
      changed = true;
    }
  }
  return changed;
}

template <typename T>
bool ExpandStructList(CSequence* sequence, KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record,
                      std::vector<T>& list, bool iptcValues) {
  bool changed = false;
  // The call stands left of || so that an earlier change does not skip the remaining items; the
  // sweep below uses the same order.
  for (T& item : list) changed = ExpandStructTexts(sequence, prefs, info, record, item, iptcValues) || changed;
  return changed;
}

bool ExpandRecordSweep(CSequence* sequence, KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record,
                       bool iptcValues) {
  bool changed = false;
  uint8_t supplemental = 0;
  for (int i = 0; i < kIPTCFieldCount; ++i) {
    const IPTCFieldID id = IPTCFieldTable[i];
    // Counted before the checks that may skip the entry, so each occurrence keeps its own number
    // even when an earlier one has no text.
    const uint8_t occurrence = id == kIPTCSupplementalCategory ? ++supplemental : 1;
    if (!IsVariableTextDataSet(id)) continue;
    std::string text;
    if (!IPTCGetDataSet(record, id, occurrence, true, text)) continue;
    if (ExpandRecordText(sequence, prefs, info, record, text, iptcValues)) {
      // Written back at once, so fields later in the same sweep can read the expanded text when
      // iptcValues is true.
      IPTCSetDataSet(record, id, occurrence, text);
      changed = true;
    }
  }
  changed = ExpandStructTexts(sequence, prefs, info, record, record->locationCreated, iptcValues) || changed;
  changed = ExpandStructList(sequence, prefs, info, record, record->locationsShown, iptcValues) || changed;
  changed = ExpandStructList(sequence, prefs, info, record, record->imageCreators, iptcValues) || changed;
  changed = ExpandStructList(sequence, prefs, info, record, record->copyrightOwners, iptcValues) || changed;
  changed = ExpandStructList(sequence, prefs, info, record, record->imageRegistry, iptcValues) || changed;
  changed = ExpandStructTexts(sequence, prefs, info, record, record->maxAvailDimensions, iptcValues) || changed;
  changed = ExpandStructList(sequence, prefs, info, record, record->artworkOrObjects, iptcValues) || changed;
  for (std::string* text : {&record->ratingText, &record->colorClassText, &record->tagText})
    if (!text->empty() && ExpandRecordText(sequence, prefs, info, record, *text, iptcValues)) changed = true;
  return changed;
}

// The photo's capture date for a pad's capture-date style, only where the file states one.
const VTDateTime* StatedCaptureDate(KIVImageInfoRec* info) {
  return info && KIVCaptureDateIsStated(info) ? &info->captureDate : nullptr;
}

}  // namespace

bool HasSequenceVariable(const std::string& text) {
  const std::string lowered = LowerAscii(text);
  size_t offset = 0, length = 0;
  std::string code, modifier;
  while (FindNextVariable(offset, lowered, length, code, modifier)) {
    // Searches within the code, so a longer code that merely contains one of these names counts
    // too. The modifier is not looked at.
    if (code.find("seqn") != std::string::npos || code.find("auto") != std::string::npos ||
        code.find("sequence") != std::string::npos)
      return true;
  }
  return false;
}

bool ExpandVariablesInText(KIVPrefs* prefs, CSequence* sequence, KIVImageInfoRec* info, IPTCRec* record,
                           std::string& text, bool iptcValues, bool sortable, bool fileNameMode) {
  // Lives until the function returns, so the global sequence stays locked during the whole
  // expansion.
  ResolvedSequence resolved(sequence);
  return ExpandVariablesInString(resolved.get(), prefs, info, record, text, iptcValues, sortable, fileNameMode);
}

const VariablesServices& VariablesEngine() {
  static const VariablesServices engine{&HasSequenceVariable, &ExpandVariablesInText};
  return engine;
}

// Steps over doubled braces and returns the next token with offset just behind it, so its start is
// offset - tokenLength. In "a{{b}}{city:u}" the doubled pairs are skipped and the token starts at
// 6: the code is "city", the modifier "u", the length 8 and offset becomes 14. The outputs are
// meaningful only when the result is true.
bool FindNextVariable(size_t& offset, const std::string& text, size_t& tokenLength, std::string& code,
                      std::string& modifier) {
  const size_t size = text.size();
  while (offset < size) {
    const char c = text[offset];
    if ((c == '{' || c == '}') && offset + 1 < size && text[offset + 1] == c) {
      offset += 2;
      continue;
    }
    // A token needs at least one byte of content and a closing brace after "{", so the last two
    // bytes cannot open one.
    if (c != '{' || offset + 2 >= size) {
      ++offset;
      continue;
    }
    const size_t p = offset;
    // The byte right after "{" belongs to the content even when it is "}".
    const size_t close = text.find('}', p + 2);
    // With no "}" left to close this token, a later one could not be closed either, so the search
    // ends.
    if (close == std::string::npos) {
      offset = p + 1;
      return false;
    }
    const std::string content = text.substr(p + 1, close - p - 1);
    // Measured before trimming, because callers cut this many bytes out of the text.
    tokenLength = content.size() + 2;
    size_t split = content.find(':');
    // The semicolon counts only when there is no colon: "{a;b:c}" has the code "a;b" and the
    // modifier "c".
    if (split == std::string::npos) split = content.find(';');
    if (split == std::string::npos) {
      code = content;
      modifier.clear();
    } else {
      code = content.substr(0, split);
      modifier = content.substr(split + 1);
    }
    TrimString(code, kCodeTrim);
    TrimString(modifier, kCodeTrim);
    offset = close + 1;
    return true;
  }
  return false;
}

bool ExpandVariablesInString(CSequence* sequence, KIVPrefs* prefs, KIVImageInfoRec* info, IPTCRec* record,
                             std::string& text, bool iptcValues, bool sortable, bool fileNameMode) {
  IPTCRec* blank = nullptr;
  // With a blank record, field codes can still be asked for and read from empty fields instead of
  // being withheld for lack of a record.
  if (iptcValues && !record) record = blank = IPTCNewRecord();
  bool replaced = false;
  size_t offset = 0, length = 0;
  std::string code, modifier, value;
  while (FindNextVariable(offset, text, length, code, modifier)) {
    // An unknown variable stays in the text as typed; offset is already behind it, so the loop
    // goes on.
    if (!ExpandVariableCode(sequence, prefs, info, record, code, value, iptcValues, sortable)) continue;
    ApplyTextModifier(value, modifier);
    // Cleaning follows the modifier, so characters it brings in are covered, and applies to the
    // value alone, not to the text around it.
    if (fileNameMode && !IsPathCode(LowerAscii(code))) PathUtils::MakeLegalHFSFileName(value, '-');
    // In "x{y}z" offset is 4 and length 3, so start is 1. A value "abc" gives "xabcz" and offset 1
    // + 3 = 4, at the "z".
    const size_t start = offset - length;
    text.replace(start, length, value);
    // Never rescan an inserted value within the pass.
    offset = start + value.size();
    replaced = true;
  }
  // blank is set only when the record was made here, so a record passed by the caller is not
  // disposed.
  IPTCDisposeRecord(&blank);
  return replaced;
}

bool ExpandVariablesInIPTCRecord(KIVPrefs* prefs, CSequence* sequence, KIVImageInfoRec* info, IPTCRec* record) {
  if (!record) return false;
  ResolvedSequence resolved(sequence);
  // Sweep 1 leaves references to other fields; sweep 2 fills them from the
  // texts sweep 1 already expanded.
  const bool first = ExpandRecordSweep(resolved.get(), prefs, info, record, false);
  // Runs whatever the first sweep returned; joining the two calls directly with || would skip it
  // after a change.
  const bool second = ExpandRecordSweep(resolved.get(), prefs, info, record, true);
  return first || second;
}

bool ExpandVariablesForImage(KIVPrefs* prefs, CSequence* sequence, KIVImageInfoRec* info, IPTCRec* record,
                             bool advanceSequence, bool settleSequenceHere, bool sortable,
                             bool applyStationeryPad, IPTCRec* pad, bool fileNameMode, std::string& text) {
  // For the global sequence the lock spans clearing, using and advancing the number,
  // so two threads settling their own expansions never hand out the same one.
  ResolvedSequence resolved(sequence);
  CSequence* seq = resolved.get();
  const std::string original = text;
  // Settling is left to the caller only when the number is to advance and settleSequenceHere is
  // false. That lets several expansions share one number, with the caller clearing the mark before
  // them and advancing after them.
  const bool settle = settleSequenceHere || !advanceSequence;
  if (settle) CSequence::ClearUsed(seq);

  if (applyStationeryPad && record) {
    IPTCRec* loaded = nullptr;
    IPTCRec* usePad = pad;
    if (!usePad) {
      loaded = IPTCNewRecord();
      if (!loaded || !IPTC_XMP_Utils::LoadStationeryPad(prefs, loaded)) {
        IPTCDisposeRecord(&loaded);
        // The early return still settles the mark cleared above, without advancing the number.
        if (settle) CSequence::AdvanceIfUsed(seq, false);
        return false;
      }
      usePad = loaded;
    }
    IPTCApplyStationery(usePad, record, StatedCaptureDate(info), info ? &info->fileDate : nullptr);
    // A code's text may contain variables and a variable's value may contain codes, so both steps
    // repeat until neither changes the record. Both run before the test, so neither hides the
    // other's result.
    for (int i = 0; i < kMaxExpansionIterations; ++i) {
      const bool expanded = ExpandVariablesInIPTCRecord(prefs, seq, info, record);
      const bool replaced = CodeReplacement::ReplaceCodesInIPTCRecord(record);
      if (!expanded && !replaced) break;
    }
    // loaded is still null when the caller supplied the pad, which therefore remains the caller's
    // to dispose.
    IPTCDisposeRecord(&loaded);
  }

  // The texts are compared because a variable whose value is its own token would report a
  // replacement on every pass. The record was completed above, so its expanded fields are what the
  // variables read here.
  for (int i = 0; i < kMaxExpansionIterations; ++i) {
    const std::string before = text;
    ExpandVariablesInString(seq, prefs, info, record, text, record != nullptr, sortable, fileNameMode);
    CodeReplacement::ReplaceCodes(text);
    if (text == before) break;
  }
  // Has to follow the loop: a doubled brace reduced to a single one earlier would be taken for a
  // variable by the next pass.
  UnescapeVariableBraces(text);
  if (settle) CSequence::AdvanceIfUsed(seq, advanceSequence);
  return text != original;
}

// The result tells whether the image could be read, not whether the text changed. The global
// sequence is used without advancing, so asking for a value does not consume a number.
bool ExpandVariablesForFile(KIVPrefs* prefs, const std::string& path, std::string& text) {
  uint32_t type = 0;
  if (KIVGetType(prefs, path.c_str(), &type, false, false) != kKIVOK) return false;
  KIVImageInfoRec* info = nullptr;
  if (KIVGetDescription(prefs, path.c_str(), type, &info) != kKIVOK || !info) return false;
  bool ok = false;
  if (KIVGetImageInfo(prefs, info, 1) == kKIVOK) {
    IPTCRec* record = nullptr;
    // Without an installed loader the record stays null, and the text is expanded with the IPTC
    // field codes withheld.
    if (LoadIPTCForImageFn load = gLoadIPTCForImage.load()) {
      record = IPTCNewRecord();
      if (record) load(prefs, info, record, 0);
    }
    ExpandVariablesForImage(prefs, nullptr, info, record, false, false, false, false, nullptr, false, text);
    IPTCDisposeRecord(&record);
    ok = true;
  }
  KIVCloseImage(&info);
  return ok;
}

void ApplyIPTCStationeryPad(KIVPrefs* prefs, IPTCRec* pad, IPTCRec* record, KIVImageInfoRec* info,
                            CSequence* sequence, int sequenceMode, int expandVariables, int replaceCodes) {
  if (!pad || !record) return;
  // Saving is only noted under the lock and done after the inner block has released it.
  bool saveGlobal = false;
  {
    ResolvedSequence resolved(sequence);
    CSequence* seq = resolved.get();
    if (sequenceMode == 1) CSequence::ClearUsed(seq);
    IPTCApplyStationery(pad, record, StatedCaptureDate(info), info ? &info->fileDate : nullptr);
    // Variables and codes get one round each here, unlike the repeated rounds in
    // ExpandVariablesForImage, so a variable brought in by a code's text stays unexpanded.
    if (expandVariables == 1) ExpandVariablesInIPTCRecord(prefs, seq, info, record);
    if (replaceCodes == 1) CodeReplacement::ReplaceCodesInIPTCRecord(record);
    // AdvanceIfUsed stands on the left so that a caller's own sequence advances as well; only the
    // global one, passed as null, is then saved.
    if (sequenceMode == 1) saveGlobal = CSequence::AdvanceIfUsed(seq, true) && !sequence;
  }
  if (saveGlobal) CSequence::SaveGlobalSequence();
}

// Decides which fields both variable expansion and code replacement may rewrite, so an id added
// here is opened to both.
bool IsVariableTextDataSet(IPTCFieldID id) {
  switch (id) {
    case 0x205: case 0x207: case 0x20F: case 0x214: case 0x219: case 0x228: case 0x250: case 0x255:
    case 0x25A: case 0x25C: case 0x25F: case 0x264: case 0x265: case 0x267: case 0x269: case 0x26E:
    case 0x273: case 0x274: case 0x278: case 0x27A:
      return true;
    default:
      break;
  }
  // Both ends belong to the range. Above it the ids are listed one by one: 0x8016 is refused and
  // 0x8017 accepted.
  if (id >= 0x8001 && id <= 0x8015) return true;
  switch (id) {
    case 0x8017: case 0x8019: case 0x801A: case 0x801C: case 0x801E: case 0x801F: case 0x8020:
    case 0x8021: case 0x8022: case 0x8024: case 0x8025: case 0x8028: case 0x802A:
      return true;
    default:
      return false;
  }
}

bool HasPerPhotoVariable(const std::string& text) {
  size_t offset = 0, length = 0;
  std::string code, modifier;
  while (FindNextVariable(offset, text, length, code, modifier))
    if (PerPhotoCodes().count(LowerAscii(code))) return true;
  return false;
}

bool FindVariableNotAllowedInFolderName(const std::string& text, std::string& code) {
  size_t offset = 0, length = 0;
  std::string found, modifier;
  while (FindNextVariable(offset, text, length, found, modifier)) {
    if (FolderNameRefusedCodes().count(LowerAscii(found))) {
      // Handed back as typed, not lower-cased; when nothing is refused, the caller's string keeps
      // its content.
      code = found;
      return true;
    }
  }
  return false;
}

void TransformTextOutsideVariables(std::string& text, TextTransform transform, char argument) {
  if (!transform) return;
  std::string out;
  out.reserve(text.size());
  // The iterator refers to text while it runs, so the result is collected in out and swapped in at
  // the end. Every byte belongs to some piece, so nothing is lost.
  boost::sregex_iterator it(text.begin(), text.end(), PiecePattern()), end;
  for (; it != end; ++it) {
    std::string piece = it->str();
    // Only a braced piece with content is left alone; "{}" and a lone "{" are transformed like
    // plain text. Of "a/b{x/y}c", the transform sees "a/b" and "c".
    if (piece.size() < 3 || piece.front() != '{' || piece.back() != '}') transform(piece, argument);
    out += piece;
  }
  text.swap(out);
}

void SanitizeFileNameTemplate(std::string& text, char replacement) {
  TransformTextOutsideVariables(text, &PathUtils::MakeLegalPosixPath, replacement);
}

void FormatVariableNumber(int32_t value, std::string& text, bool sortable, int width) {
  // The width counts the sign: with width 5, 42 gives "00042" and -42 gives "-0042". Without
  // sortable the width is ignored.
  text = sortable ? StringPrintf("%0*d", width, value) : StringPrintf("%d", value);
}

// Null is ignored and the current formatter kept, so FormatDateByCallback can call it without a
// test.
void SetDateFormatCallback(DateTimeFormatCallback callback) {
  if (callback) gDateFormatter.store(callback);
}

void SetTimeFormatCallback(DateTimeFormatCallback callback) {
  if (callback) gTimeFormatter.store(callback);
}

void FormatDateByCallback(const VTDateTime& dateTime, std::string& text) { gDateFormatter.load()(dateTime, text); }

void FormatTimeByCallback(const VTDateTime& dateTime, std::string& text) { gTimeFormatter.load()(dateTime, text); }

// Null is accepted here and removes the loader, as ExpandVariablesForFile tests for it.
void SetLoadIPTCForImageFunction(LoadIPTCForImageFn fn) { gLoadIPTCForImage.store(fn); }
