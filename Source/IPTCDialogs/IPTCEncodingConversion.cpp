#include "IPTCDialogs/IPTCEncodingConversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Browser/ContactSheetViewCommon.h"
#include "Document/SKDocAccess.h"
#include "Foundation/StringUtils.h"
#include "KIV/KIV.h"
#include "KIV/KIVMetadataLoad.h"
#include "KIV/Formats/KIVMetadataSave.h"
#include "KIV/KIVStatusText.h"
#include "IPTCDialogs/CIPTCBaseDialog.h"
#include "Metadata/IIMBinary.h"
#include "Metadata/IPTCEncodings.h"
#include "Metadata/IPTCRec.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesApplication.h"
#include "Settings/SettingsStore.h"

namespace {

constexpr char kUnwritableReport[] = "%lu photos were left unchanged because their text cannot be written in %s.";
constexpr char kUnreadableReport[] =
    "%lu photos were left unchanged because their IPTC text holds bytes that are no characters in %s.";
constexpr char kTooLongReport[] =
    "%lu photos were left unchanged because a text of theirs would be longer in %s than its IIM field allows.";
constexpr char kFailureReport[] = "There were errors during the Convert IPTC Text Encodings operation.";

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// The first entry whose title begins with the remembered encoding's title.
int SelectByName(const std::string& name) {
  const std::string title = IPTCGetEncodingDisplayName(IPTCFindEncoding(name));
  for (int i = 0; i < IPTCGetEncodingCount(); ++i)
    if (StartsWithNoCase(IPTCGetEncodingDisplayName(i), title)) return i;
  return 0;
}

// What tells whether a save wrote the file: its identity, size and time of change.
struct FileStamp {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec changed{};
  bool operator==(const FileStamp& o) const {
    return known && o.known && device == o.device && inode == o.inode && size == o.size &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
  }
};

FileStamp StampOf(const std::string& path) {
  FileStamp s;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return s;
  s.known = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.changed = st.st_mtim;
  return s;
}

// A digest of the file's bytes ("" when it cannot be read): a save that wrote the
// same bytes again changed nothing.
std::string ContentDigest(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::string();
  uint64_t hash = 1469598103934665603ull, size = 0;
  char buffer[1 << 16];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
    for (size_t i = 0; i < n; ++i) hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    size += n;
  }
  std::fclose(f);
  return std::to_string(size) + ":" + std::to_string(hash);
}

// The title the IPTC dialogs give the dataset `id`, with its IIM number.
std::string DataSetTitle(IPTCFieldID id) {
  char number[16];
  std::snprintf(number, sizeof number, "%d:%d", id >> 8, id & 0xFF);
  for (const IPTCDialogFieldRow& row : IPTCDialogFieldTable())
    if (row.item == id) return std::string(row.identifier) + " (IIM " + number + ")";
  return std::string("IIM ") + number;
}

// Why `record` (its text read from the file, to be written with `prefs`) cannot be
// written: a dataset it would make longer than the IIM length of its own and than it
// is in the file (read as UTF-8 where `wasUTF8`, else in the read encoding); "" where
// none.
std::string OutgrownDataSet(const KIVPrefs& prefs, IPTCRec& record, bool wasUTF8) {
  const bool willBeUTF8 = record.isUTF8;
  IPTCCodingPrefs now = IPTCCodingFromKIVPrefs(prefs), was = now;
  was.iptcWriteEncoding = prefs.iptcReadEncoding;
  record.isUTF8 = wasUTF8;
  const std::vector<IIMCut> before = IPTCIIMCuts(&was, &record);
  record.isUTF8 = willBeUTF8;
  for (const IIMCut& cut : IPTCIIMCuts(&now, &record)) {
    const auto old = std::find_if(before.begin(), before.end(), [&](const IIMCut& b) { return b.id == cut.id; });
    if (old != before.end() && old->length >= cut.length) continue;
    return StringPrintf("its %s would be %u bytes long in %s, more than the %u bytes IIM allows it; nothing was "
                        "changed",
                        DataSetTitle(cut.id).c_str(), cut.length,
                        IPTCGetEncodingDisplayName(IPTCFindEncoding(prefs.iptcWriteEncoding)).c_str(),
                        IIMMaxDataLength(cut.id));
  }
  return std::string();
}

std::vector<std::string> EncodingTitles() {
  std::vector<std::string> titles;
  for (int i = 0; i < IPTCGetEncodingCount(); ++i) titles.push_back(IPTCGetEncodingDisplayName(i));
  return titles;
}

}  // namespace

KIVPrefs IPTCConversionPrefs(const KIVPrefs& base, const std::string& from, const std::string& to) {
  KIVPrefs prefs = base;
  prefs.iptcReadEncoding = from;
  // The user names the encoding the text is in: no guess overrules it.
  prefs.iptcGuessReadEncoding = false;
  prefs.iptcWriteEncoding = to;
  // The IIM text changes its encoding; the packet, the sidecar and the EXIF texts
  // are no part of that.
  prefs.saveIIMOnly = true;
  return prefs;
}

IPTCConversionOutcome ConvertImageIPTCEncoding(KIVPrefs& prefs, const KIVPrefs& ordinary, KIVImageInfoRec* info,
                                               const std::function<bool(IPTCRec*)>& save, std::string* why) {
  std::string ignored;
  std::string& reason = why ? *why : ignored;
  reason.clear();
  if (!info) return IPTCConversionOutcome::kLeftAlone;
  bool willUpdate = false, haveIPTC = false;
  if (KIVHaveIPTC(&prefs, info, true, &haveIPTC) != kKIVOK || !haveIPTC) {
    reason = "it holds no IIM text, nothing to change";
    return IPTCConversionOutcome::kLeftAlone;
  }
  if (KIVWillUpdateIPTC(&prefs, info, &willUpdate) != kKIVOK || !willUpdate) {
    reason = "its IIM block cannot be written in this kind of file";
    return IPTCConversionOutcome::kFailed;
  }
  // The record as the program reads the file without the pair: the save measures its
  // edit against it, so the XMP copies follow only the fields whose text the
  // conversion changes, and the packet stays as it is where none does.
  if (info->iptc) IPTCDisposeRecord(&info->iptc);
  KIVPrefs plain = ordinary;
  IPTCRec* shown = IPTCNewRecord();
  if (!shown) return IPTCConversionOutcome::kFailed;
  // (The block alone here too: a dataset the reader cannot give, such as a date of
  // month 0, is then no change, and its bytes stay.)
  bool shownPresent = false;
  if (KIVLoadFileIIM(&plain, info, shown, &shownPresent) != kKIVOK || !shownPresent) IPTCDisposeRecord(&shown);
  // A record cached by that read (or an earlier one) was decoded with the default encoding.
  if (info->iptc) IPTCDisposeRecord(&info->iptc);
  // The file's own IIM block alone: what the XMP holds (a title the block lacks) is
  // no text of the block to convert.
  IPTCRec record;
  bool present = false;
  if (const int status = KIVLoadFileIIM(&prefs, info, &record, &present); status != kKIVOK) {
    IPTCDisposeRecord(&shown);
    reason = std::string("its IIM block could not be read: ") + KIVStatusWords(status);
    return IPTCConversionOutcome::kFailed;
  }
  if (!present) {
    IPTCDisposeRecord(&shown);
    reason = "it holds no IIM text, nothing to change";
    return IPTCConversionOutcome::kLeftAlone;
  }
  if (info->iptc) IPTCDisposeRecord(&info->iptc);
  // Plain ASCII is the same bytes in every encoding of the table: a save would only
  // rewrite the block (its mark, its padding) with nothing converted.
  if (!record.iimTextBeyondASCII) {
    IPTCDisposeRecord(&shown);
    reason = record.isUTF8 && prefs.iptcWriteEncoding == "UTF-8"
                 ? "its IIM text is declared UTF-8 already, nothing to change"
                 : "its IIM text is plain ASCII, the same in both encodings; nothing needed converting";
    return IPTCConversionOutcome::kLeftAlone;
  }
  // Bytes that are no characters of the source would be lost on the way.
  if (record.iimTextUnreadable) {
    IPTCDisposeRecord(&shown);
    return IPTCConversionOutcome::kUnreadable;
  }
  // The writer would turn what the target lacks into "?".
  if (!record.validateRoundTripEncoding(prefs.iptcWriteEncoding, "UTF-8")) {
    IPTCDisposeRecord(&shown);
    return IPTCConversionOutcome::kUnwritable;
  }
  // A block that declares UTF-8 is read as UTF-8 whatever the pair says.
  const bool declaredUTF8 = record.isUTF8;
  // The block is written in the target encoding, whatever its mark said.
  record.isUTF8 = prefs.iptcWriteEncoding == "UTF-8";
  // IIM holds each dataset to a length of its own, and the block is the text's only copy
  // here: a text the conversion makes longer than its dataset allows (and than it was)
  // is neither cut nor written too long; the photo is left as it was.
  if (const std::string longer = OutgrownDataSet(prefs, record, declaredUTF8); !longer.empty()) {
    IPTCDisposeRecord(&shown);
    reason = longer;
    return IPTCConversionOutcome::kTooLong;
  }
  info->AttachIPTC(shown, IPTCDisposeRecord);
  const std::string path = info->GetFullPath();
  const FileStamp before = StampOf(path);
  const std::string bytesBefore = ContentDigest(path);
  const bool saved = save(&record);
  // The save may have read the file again and cached what it now holds; the record of
  // before the conversion describes it no more.
  if (info->iptc == shown) IPTCDisposeRecord(&info->iptc);
  if (!saved) {
    reason = "the save failed";
    return IPTCConversionOutcome::kFailed;
  }
  // A save that found nothing to change wrote nothing (or the same bytes again): no
  // conversion to report.
  if (StampOf(path) == before || ContentDigest(path) == bytesBefore) {
    reason = declaredUTF8 && record.isUTF8 ? "its IIM text is declared UTF-8 already, nothing to change"
                                           : "its IIM text reads the same in both encodings, nothing to change";
    return IPTCConversionOutcome::kLeftAlone;
  }
  return IPTCConversionOutcome::kConverted;
}

bool ConvertEncodingsButtonEnabled(int input, int output) {
  if (input < 0 || output < 0) return false;
  return input != output || input == 0;
}

ConvertEncodingsWorker::ConvertEncodingsWorker(CSKDoc* document, std::vector<uint32_t> cells, const KIVPrefs& ordinary,
                                               const std::string& from, const std::string& to)
    : BatchCellWorker(document, std::move(cells), IPTCConversionPrefs(ordinary, from, to)), m_ordinary(ordinary) {}

void ConvertEncodingsWorker::Count(IPTCConversionOutcome outcome) {
  if (outcome == IPTCConversionOutcome::kUnwritable) ++m_unwritable;
  if (outcome == IPTCConversionOutcome::kUnreadable) ++m_unreadable;
  if (outcome == IPTCConversionOutcome::kTooLong) ++m_tooLong;
  if (outcome == IPTCConversionOutcome::kFailed) ++m_failures;
}

bool ConvertEncodingsWorker::DoCell(uint32_t cell) {
  SKDoc_FlushItemIPTCRec(&m_prefs, m_document, cell);
  if (!SKDoc_ItemIsAProxy(&m_prefs, m_document, cell)) {
    SKDocImageInfoPtr info;
    SKDoc_ItemImageInfoPtr(&m_prefs, m_document, cell, info);
    if (info) {
      if (!BatchCanModifyItem(m_document, cell)) {
        ++m_failures;
      } else {
        Count(ConvertImageIPTCEncoding(m_prefs, m_ordinary, info.get(), [this, cell](IPTCRec* record) {
          return SKDoc_SaveItemMainOnlyIPTCRecord(&m_prefs, m_document, cell, record);
        }));
      }
    }
    SKDocImageInfoPtr companion;
    SKDoc_GetCompanionImageInfo(&m_prefs, m_document, cell, companion);
    if (companion)
      Count(ConvertImageIPTCEncoding(m_prefs, m_ordinary, companion.get(), [this, cell](IPTCRec* record) {
        return SKDoc_SaveItemCompanionOnlyIPTCRecord(&m_prefs, m_document, cell, record);
      }));
  }
  SKDoc_FlushItemIPTCRec(&m_prefs, m_document, cell);
  return true;
}

std::string ConvertEncodingsReport(unsigned long unwritable, unsigned long failures, const std::string& to,
                                   unsigned long unreadable, const std::string& from, unsigned long tooLong) {
  std::string report;
  if (unwritable > 0) {
    char text[256];
    std::snprintf(text, sizeof text, kUnwritableReport, unwritable,
                  IPTCGetEncodingDisplayName(IPTCFindEncoding(to)).c_str());
    report = text;
  }
  if (unreadable > 0) {
    char text[256];
    std::snprintf(text, sizeof text, kUnreadableReport, unreadable,
                  IPTCGetEncodingDisplayName(IPTCFindEncoding(from)).c_str());
    report += (report.empty() ? "" : "\n\n") + std::string(text);
  }
  if (tooLong > 0) {
    char text[256];
    std::snprintf(text, sizeof text, kTooLongReport, tooLong, IPTCGetEncodingDisplayName(IPTCFindEncoding(to)).c_str());
    report += (report.empty() ? "" : "\n\n") + std::string(text);
  }
  if (failures > 0) report += (report.empty() ? "" : "\n\n") + std::string(kFailureReport);
  return report;
}

CConvertIPTCEncodingsDialog::CConvertIPTCEncodingsDialog(SettingsStore& store) : BatchToolDialog(store) {
  m_comboEntries.push_back({&m_inputEncodingCombo, EncodingTitles()});
  m_comboEntries.push_back({&m_outputEncodingCombo, EncodingTitles()});
}

void CConvertIPTCEncodingsDialog::OnInitDialog() {
  const ApplicationSettings& settings = m_store.application;
  m_inputEncodingCombo.index = SelectByName(settings.convertIPTCInputEncoding);
  m_outputEncodingCombo.index = SelectByName(settings.convertIPTCOutputEncoding);
  OnSelChangeEncodingCombo();
}

void CConvertIPTCEncodingsDialog::OnSelChangeEncodingCombo() {
  m_okButton.enabled = ConvertEncodingsButtonEnabled(m_inputEncodingCombo.index, m_outputEncodingCombo.index);
}

void CConvertIPTCEncodingsDialog::OnOK() {
  if (!ConvertEncodingsButtonEnabled(m_inputEncodingCombo.index, m_outputEncodingCombo.index)) return;
  ApplicationSettings& settings = m_store.application;
  settings.convertIPTCInputEncoding = IPTCGetEncodingName(m_inputEncodingCombo.index);
  settings.convertIPTCOutputEncoding = IPTCGetEncodingName(m_outputEncodingCombo.index);
  m_host->EndDialog(true);
  BatchSelection selection = SelectionForRun(true);
  if (!selection.document || selection.cells.empty()) return;
  ConvertEncodingsWorker worker(selection.document, selection.cells, KIVPrefs::Of(m_store),
                                settings.convertIPTCInputEncoding, settings.convertIPTCOutputEncoding);
  m_lastResult = RunBatchCellWorker(selection.document, worker);
  if (selection.document) SKDoc_UpdateAllObservers(selection.document);
  const std::string report =
      ConvertEncodingsReport(worker.Unwritable(), worker.Failures(), settings.convertIPTCOutputEncoding,
                             worker.Unreadable(), settings.convertIPTCInputEncoding, worker.TooLong());
  if (!report.empty()) m_host->MessageBox(report);
}
