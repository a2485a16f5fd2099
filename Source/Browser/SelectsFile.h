// Selects files: plain UTF-8 lists of file names, one a line. Reading takes any mix
// of CR LF, LF and CR line ends, trims each line and skips the empty ones; writing
// ends every line with LF and replaces the file whole through a work file. The
// readers and writers may run on any thread; the commands that show panels run on
// the main thread.
#pragma once

#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"

// Appends the names of one selects file; a missing or unreadable file adds nothing.
void ReadSelectsFile(const std::string& path, std::vector<std::string>& names);
// The names of selects text already read, appended in order.
void ParseSelectsText(const std::string& text, std::vector<std::string>& names);

// Writes the names, each followed by LF, as the whole file. The bytes go to a work
// file beside it that is renamed over the target once complete, so a failed write
// leaves an existing file as it was. False (nothing changed) when no name is given
// or the file cannot be written.
bool WriteSelectsFile(const std::string& path, const std::vector<std::string>& names);

// Writes the names of the view's selected items in display order to the file;
// false, creating nothing, when the view has no document, nothing is selected or
// the write fails.
bool SaveSelectsToPath(ContactSheetGridModel* grid, const std::string& path);

// The save-selection command: asks for a file, then writes the selected names.
// Nothing happens without a document or when the user cancels.
void SaveSelectsToTextFile(ContactSheetGridModel* grid);

// The load dialog's "Load..." action: asks for one or more selects files, reads
// them in the chooser's order into one list and selects the view's photos named in
// it (also when the list is empty). Nothing happens when the user cancels.
void LoadSelectsFromChosenFiles(ContactSheetGridModel* grid);

// The chooser's settings, for the dialogs that show them.
inline constexpr char kLoadSelectsChooserTitle[] = "Pick one or more selects files";
inline constexpr char kLoadSelectsChooserTypes[] = "UTF-8 text files (*.TXT)|*.TXT||";
inline constexpr char kLoadSelectsChooserKey[] = "{515D934D-5051-417E-9A67-C4066EB757FB}";
inline constexpr char kSaveSelectsChooserTitle[] = "Choose a filename to save selects into:";
inline constexpr char kSaveSelectsDefaultName[] = "selects.txt";
inline constexpr char kSaveSelectsChooserKey[] = "{BD31ED2A-FCD0-408F-9AE8-19343C48B3CF}";
