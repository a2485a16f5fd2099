// Per-topic debug switches: names set to ON, YES, TRUE or 1 (any case) in
// "SKDebug.txt" in the preferences folder. The file is read once, at the first
// query of the run. Any thread.
#pragma once

#include <string>
#include <unordered_map>

#include "Foundation/StringKey.h"

// True when the switch is on in the debug switch file; names compare exactly.
bool SKLogIsActiveFor(const string_key& name);

using SKDebugSwitchTable = std::unordered_map<string_key, std::string, string_key_hash>;

// Parses the bytes of a switch file into `table`: per line a name and an
// upper-cased value; lines with fewer than two fields, an empty name or a value
// starting with "//" are skipped, a later line for a name replaces an earlier one.
void SKParseDebugSwitchText(const std::string& bytes, SKDebugSwitchTable& table);

// The process-wide switch names; pass these to SKLogIsActiveFor.
namespace SKDebug {
// Switches that add log lines.
inline const string_key IMAGE_DRAWING_LOGGING{"IMAGE_DRAWING_LOGGING"};
inline const string_key SHOW_DIRSCAN_FILTER{"SHOW_DIRSCAN_FILTER"};
inline const string_key SHOW_DIRSCAN_TIME{"SHOW_DIRSCAN_TIME"};
inline const string_key SHOW_CSHEET_RESCAN{"SHOW_CSHEET_RESCAN"};
inline const string_key FIND_FILES_LOGGING{"FIND_FILES_LOGGING"};
inline const string_key SHOW_NAV_FAV_DIRSCAN_FILTER{"SHOW_NAV_FAV_DIRSCAN_FILTER"};
inline const string_key FAVORITES_LOGGING{"FAVORITES_LOGGING"};
inline const string_key NAVIGATOR_LOGGING{"NAVIGATOR_LOGGING"};
inline const string_key NAVIGATOR_VOLUME_LOGGING{"NAVIGATOR_VOLUME_LOGGING"};
inline const string_key VOLUME_LOGGING{"VOLUME_LOGGING"};
inline const string_key COLOR_MANAGEMENT_LOGGING{"COLOR_MANAGEMENT_LOGGING"};
inline const string_key SCROLL_WHEEL_LOGGING{"SCROLL_WHEEL_LOGGING"};
inline const string_key PICKERS_LOGGING{"PICKERS_LOGGING"};
inline const string_key FTPIMAGEPROCESSING_LOGGING{"FTPIMAGEPROCESSING_LOGGING"};
inline const string_key FTP_COMMANDS_AND_RESPONSES_LOGGING{"FTP_COMMANDS_AND_RESPONSES_LOGGING"};
inline const string_key HTTP_REQUEST_LOGGING{"HTTP_REQUEST_LOGGING"};
inline const string_key INGEST_LOGGING{"INGEST_LOGGING"};
inline const string_key INCREMENTAL_INGEST_LOGGING{"INCREMENTAL_INGEST_LOGGING"};
inline const string_key SHUTDOWN_LOGGING{"SHUTDOWN_LOGGING"};
inline const string_key STARTUP_LOGGING{"STARTUP_LOGGING"};
inline const string_key STARTUP_PAUSING{"STARTUP_PAUSING"};
inline const string_key SCRIPTING_STARTUP_LOGGING{"SCRIPTING_STARTUP_LOGGING"};
inline const string_key CONTACT_SHEET_SORT_LOGGING{"CONTACT_SHEET_SORT_LOGGING"};
inline const string_key SORT_INFO_LOGGING{"SORT_INFO_LOGGING"};
inline const string_key SORT_CACHE_LOGGING{"SORT_CACHE_LOGGING"};
inline const string_key UPLOAD_STARTUP_LOGGING{"UPLOAD_STARTUP_LOGGING"};
inline const string_key COPY_MOVE_LOGGING{"COPY_MOVE_LOGGING"};
inline const string_key AUTOCOMPLETE_LOGGING{"AUTOCOMPLETE_LOGGING"};
inline const string_key KEY_LOGGING{"KEY_LOGGING"};
inline const string_key VTFILE_IO_LOGGING{"VTFILE_IO_LOGGING"};
inline const string_key VTFILE_READ_CACHE_LOGGING{"VTFILE_READ_CACHE_LOGGING"};
inline const string_key VTFILE_READ_CACHE_MISSES_LOGGING{"VTFILE_READ_CACHE_MISSES_LOGGING"};
inline const string_key RENAME_STRING_LOGGING{"RENAME_STRING_LOGGING"};
inline const string_key SLIDESHOW_LOGGING{"SLIDESHOW_LOGGING"};
inline const string_key CACHE_WORKER_TIMING{"CACHE_WORKER_TIMING"};
inline const string_key LAST_CSHEET_LOGGING{"LAST_CSHEET_LOGGING"};
inline const string_key DROPLETS_LOGGING{"DROPLETS_LOGGING"};
inline const string_key SHOW_EMAIL_SCRIPTS{"SHOW_EMAIL_SCRIPTS"};
// Switches that change behaviour.
inline const string_key READ_MAC_RESOURCE_FIRST{"READ_MAC_RESOURCE_FIRST"};
inline const string_key FORCE_HUFFMAN_OPTIMIZATION_DISABLED{"FORCE_HUFFMAN_OPTIMIZATION_DISABLED"};
inline const string_key ALWAYS_WRITE_TIME_ZONE{"ALWAYS_WRITE_TIME_ZONE"};
inline const string_key NEVER_RESCAN_ON_RESUME{"NEVER_RESCAN_ON_RESUME"};
// Asked once by the image library at its start: companion files not looked for.
inline const string_key IGNORE_EXTENSION_THM{"IGNORE_EXTENSION_THM"};
inline const string_key IGNORE_EXTENSION_LZN{"IGNORE_EXTENSION_LZN"};
inline const string_key IGNORE_EXTENSION_FLT{"IGNORE_EXTENSION_FLT"};
inline const string_key IGNORE_EXTENSION_BIB{"IGNORE_EXTENSION_BIB"};
inline const string_key IGNORE_EXTENSION_RDSF{"IGNORE_EXTENSION_RDSF"};
inline const string_key IGNORE_EXTENSION_IDSF{"IGNORE_EXTENSION_IDSF"};
inline const string_key IGNORE_EXTENSION_IDPRE{"IGNORE_EXTENSION_IDPRE"};
inline const string_key IGNORE_EXTENSION_NKS{"IGNORE_EXTENSION_NKS"};
inline const string_key IGNORE_EXTENSION_XIP{"IGNORE_EXTENSION_XIP"};
inline const string_key IGNORE_EXTENSION_ORI{"IGNORE_EXTENSION_ORI"};
inline const string_key IGNORE_SND{"IGNORE_SND"};
}  // namespace SKDebug
