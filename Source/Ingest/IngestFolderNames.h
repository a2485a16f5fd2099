// Destination folder names of an ingest: the dated folder and the folder named by
// a template with variables, below the chosen destination path.
//
// Threads: any thread; the expressions are compiled on first use under a lock.
#pragma once

#include <ctime>
#include <string>

#include "Ingest/IngestTaskSpec.h"

class KIVPrefs;

// The folder part below the destination path: "%Y%m%d" of the local date when
// dated, then the cleaned folder-name template when named, expanded for the photo
// of the context when asked. Expanded "." and ".." components become "-", so the
// part never climbs out of the destination.
std::string BuildIngestSubfolder(KIVPrefs* prefs, bool dated, bool named, const std::string& suffix,
                                 const std::string& folderNameTemplate, bool expand,
                                 const IngestVariableContext& context);
// The same, with the date taken from `now` (tests).
std::string BuildIngestSubfolderAt(KIVPrefs* prefs, bool dated, bool named, const std::string& suffix,
                                   const std::string& folderNameTemplate, bool expand,
                                   const IngestVariableContext& context, time_t now);

// Splits the text into literal runs and variable or code-replacement tokens and
// passes every literal run through `clean` with "-" as the replacement.
using IngestLiteralCleaner = void (*)(std::string& piece, char replacement);
void ApplyToLiteralParts(IngestLiteralCleaner clean, std::string& text);
// Control characters and ":" in literal parts become "-", backslashes "/".
void CleanFolderNameTemplate(std::string& text);

// True when `folder` lies inside `destination` (or is it), compared as paths made
// of components; "." and ".." are resolved without touching the disk.
bool IsInsideDestination(const std::string& destination, const std::string& folder);
