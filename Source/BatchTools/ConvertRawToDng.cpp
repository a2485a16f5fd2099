/*
 * Converts the selected raw photos by starting an outside converter once per photo.
 * RunConvertRawToDng collects the selection, builds a ConvertRawToDngWorker and lets
 * RunThreadedWorker drive it; each DoWork call takes one cell, passes it to ConvertOne and counts
 * the outcome. The options become command switches once, in the worker's constructor, so they hold
 * for the whole run. When the worker is through, its counts are turned into the closing message
 * and the document is rescanned.
 */
#include "BatchTools/ConvertRawToDng.h"

#include <glib.h>

#include <cstdio>
#include <exception>

#include "BatchTools/BatchToolSettings.h"
#include "Browser/ContactSheetGridModel.h"
#include "Browser/ContactSheetViewCommon.h"
#include "Document/SKDocAccess.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/PathUtils.h"
#include "Foundation/SKLog.h"
#include "KIV/KIV.h"
#include "Records/KIVImageInfo.h"
#include "Settings/CPreferences.h"

namespace {

// The layout must hold exactly one %lu. Text beyond 159 characters is cut, since snprintf keeps
// room for the terminator.
std::string Format(const char* layout, unsigned long count) {
  char text[160];
  std::snprintf(text, sizeof text, layout, count);
  return text;
}

std::string Format(const char* layout, unsigned long first, unsigned long second) {
  char text[160];
  std::snprintf(text, sizeof text, layout, first, second);
  return text;
}

// Counts as raw only if the type lookup succeeds (answers 0) and also sets the flag; a null info
// is not raw.
bool IsRaw(const SKDocImageInfoPtr& info) {
  bool raw = false;
  return info && KIVIsRawType(info->typeCode, &raw) == 0 && raw;
}

}  // namespace

// Mending comes before the comparison, so the stored word is "LARGE" or "MEDIUM" by the time it is
// reduced to the largePreview flag.
void ConvertRawToDngOptions::Load(CPreferences* prefs) {
  ConvertRawToDngSettings s;
  SettingsRows::LoadRows(kConvertRawToDngSettingRows, s, prefs);
  MendConvertRawToDngSettings(s);
  compressed = s.compressed;
  linear = s.linear;
  embedOriginal = s.embedOriginal;
  largePreview = s.previewSize == ConvertRawToDngSettings{}.previewSize;
  toSourceFolder = s.toSourceFolder;
  converter = s.converter;
}

// The size starts as "" and is filled in only for a large preview; otherwise the mend turns the
// empty string into "MEDIUM". The braces fill the struct by position, so they depend on the field
// order of ConvertRawToDngSettings.
void ConvertRawToDngOptions::Save(CPreferences* prefs) const {
  ConvertRawToDngSettings s{compressed, linear, embedOriginal, "", toSourceFolder, converter};
  if (largePreview) s.previewSize = ConvertRawToDngSettings{}.previewSize;
  MendConvertRawToDngSettings(s);
  SettingsRows::SaveRows(kConvertRawToDngSettingRows, s, prefs);
}

// With the default options the result is "-c", "-p2". With toSourceFolder off, "-d" and the folder
// follow as two separate entries, so a folder with spaces needs no quoting.
std::vector<std::string> DngConverterSwitches(const ConvertRawToDngOptions& o, const std::string& folder) {
  std::vector<std::string> s;
  if (o.compressed) s.push_back("-c");
  if (o.linear) s.push_back("-l");
  if (o.embedOriginal) s.push_back("-e");
  s.push_back(o.largePreview ? "-p2" : "-p1");
  if (!o.toSourceFolder) {
    s.push_back("-d");
    s.push_back(folder);
  }
  return s;
}

// With 3 converted of 5 attempted, 1 skipped and 1 failed, the text is "Converted 3 out of 5
// images." followed by one line for the skip and one for the failure. Zero attempts equal zero
// conversions and so give "". The noun goes by the attempted count.
std::string DngResultText(unsigned long converted, unsigned long attempted, unsigned long skipped,
                          unsigned long failed) {
  if (converted == attempted) return "";
  const char* noun = attempted == 1 ? "image" : "images";
  char line[160];
  if (converted > 0)
    std::snprintf(line, sizeof line, "Converted %lu out of %lu %s.\n", converted, attempted, noun);
  else
    std::snprintf(line, sizeof line, "Out of %lu %s, none were converted.\n", attempted, noun);
  std::string text = line;
  if (skipped == 1) text += "One image was skipped because it was not a RAW image.\n";
  else if (skipped > 1) text += Format("%lu images were skipped because they were not RAW images.\n", skipped);
  if (failed == 1) text += "One image failed to be converted by the DNG Converter.";
  else if (failed > 1) text += Format("%lu images failed to be converted by the DNG Converter.", failed);
  return text;
}

// m_cells is a reference, so the caller's vector must outlive the worker and stay unchanged during
// the run. The preferences, switches and converter path are the worker's own copies.
ConvertRawToDngWorker::ConvertRawToDngWorker(CSKDoc* document, const std::vector<uint32_t>& cells,
                                             const KIVPrefs& prefs, const ConvertRawToDngOptions& options,
                                             const std::string& folder)
    : m_document(document),
      m_cells(cells),
      m_prefs(prefs),
      m_switches(DngConverterSwitches(options, folder)),
      m_executable(options.converter) {}

// An empty selection answers 100, which also avoids a division by zero. The cast drops the
// fraction: 1 of 3 gives 33.
int ConvertRawToDngWorker::GetPercentComplete() {
  return m_cells.empty() ? 100 : int(double(m_next) / double(m_cells.size()) * 100);
}

void ConvertRawToDngWorker::GetProgressMessage(std::string& message) {
  if (m_next < m_cells.size())
    message = Format("Converting from RAW to DNG on %lu of %lu photos", static_cast<unsigned long>(m_next + 1),
                     static_cast<unsigned long>(m_cells.size()));
}

// When the document combines raw and JPEG pairs and the item has a companion, the companion is the
// file that is tested and converted; otherwise it is the item itself.
int ConvertRawToDngWorker::ConvertOne(uint32_t cell) {
  std::string raw;
  if (SKDoc_CombinesRawPlusJPEG(m_document) && SKDoc_ItemHasCompanion(m_document, cell)) {
    SKDocImageInfoPtr info;
    SKDoc_GetCompanionImageInfo(&m_prefs, m_document, cell, info);
    if (!info) return 2;
    if (!IsRaw(info)) return 1;
    raw = PathUtils::AppendPathComponent(SKDoc_ItemCompanionPathname(m_document, cell),
                                         SKDoc_GetCompanionPath(m_document, cell));
  } else {
    SKDocImageInfoPtr info;
    SKDoc_ItemImageInfoPtr(&m_prefs, m_document, cell, info);
    if (!info) return 2;
    if (!IsRaw(info)) return 1;
    raw = PathUtils::AppendPathComponent(SKDoc_ItemPathname(m_document, cell), SKDoc_ItemName(m_document, cell));
  }
  std::vector<std::string> argv{m_executable};
  argv.insert(argv.end(), m_switches.begin(), m_switches.end());
  argv.push_back(raw);
  std::vector<char*> cargv;
  // The pointers lead into the strings of argv, so argv must not change from here until the spawn
  // returns. The null entry marks the end of the list for GLib.
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  gint status = 0;
  GError* error = nullptr;
  // No shell: every argument reaches the converter as it stands.
  if (!g_spawn_sync(nullptr, cargv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr, &status,
                    &error)) {
    SKLog("The DNG converter could not be started: %s", error ? error->message : "");
    if (error) g_error_free(error);
    return 2;
  }
  // The spawn waits for the converter to exit. Starting it is not enough: a non-zero exit code or
  // death by a signal counts as failed.
  return g_spawn_check_wait_status(status, nullptr) ? 0 : 2;
}

bool ConvertRawToDngWorker::DoWork() {
  if (m_next >= m_cells.size()) return true;
  // The index moves on before the work starts, so a photo that throws is not tried again and
  // IsDone is still reached.
  const uint32_t cell = m_cells[m_next++];
  ++attempted;
  try {
    switch (ConvertOne(cell)) {
      case 0: ++converted; break;
      case 1: ++skipped; break;
      default: ++failed; break;
    }
  } catch (const std::exception& e) {
    SKLog("Unexpected exception in ConvertRawToDngWorker->DoWork:");
    SKLog("Exception description: %s", e.what());
  } catch (...) {
    SKLog("Unexpected exception in ConvertRawToDngWorker->DoWork:");
  }
  return true;
}

std::string RunConvertRawToDng(SettingsStore& store, ContactSheetViewRef view, const ConvertRawToDngOptions& options,
                               const std::string& folder) {
  CSKDoc* document = view ? view->Document() : nullptr;
  if (!document || view->CalcNumItemsSelected() == 0) return "";
  std::vector<uint32_t> cells;
  view->GetSelectedLocalCells(&cells);
  std::string text;
  {
    // The worker lives in this inner block while cells is declared outside it, which keeps the
    // worker's reference valid. The message is composed before the worker and its counts go away.
    ConvertRawToDngWorker worker(document, cells, KIVPrefs::Of(store), options,
                                 options.toSourceFolder ? std::string() : PathUtils::AddTrailingSlash(folder));
    RunThreadedWorker(nullptr, document, &worker, 0);
    text = DngResultText(worker.converted, worker.attempted, worker.skipped, worker.failed);
  }
  if (!text.empty()) AppUtils::MessageBoxFromAnyThread(text, MB_OK, 0);
  SKDoc_Rescan(document);
  return text;
}
