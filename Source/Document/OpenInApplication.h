// Opening photos in other applications: in the editor configured for their file
// type, in an application the user picked, in a droplet, or in the desktop's
// default application for each file. An application is the path of an executable
// or of a ".desktop" file; the empty path means each file's default application.
// Paths always travel as single arguments of a child process (no shell).
//
// Threads: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CSKDoc;

// Status codes of the open functions (0 success).
inline constexpr int kOpenNoErr = 0;
inline constexpr int kOpenFileNotFound = -43;
inline constexpr int kOpenParamErr = -50;
inline constexpr int kOpenLaunchFailed = -10810;

// Opens all paths with one request: with the application when useApplication is
// set (a missing application opens nothing), else each in its default application.
// A path that does not exist ends the call before anything opens.
int OpenDocumentsWithApplication(const std::vector<std::string>& paths, const std::string& application,
                                 bool useApplication);
int OpenDocumentWithDefaultApplication(const std::string& path);
// Starts the application with the document as its one argument, not waiting for it;
// nothing when the application cannot be started. Prints the start's result.
void LaunchApplicationWithDocument(const std::string& application, const std::string& document);

// Opens the item (or its companion with useCompanion) in the editor of its file
// type; nothing when its image info cannot be read.
void EditDocumentItem(CSKDoc* document, uint32_t cell, bool useCompanion);
// Opens the items in the editors of their types, one request per editor, the
// default-application group first; asks first above "MaxPhotosToEdit" items.
void EditSelectedPhotos(CSKDoc* document, const std::vector<uint32_t>& cells, bool useCompanion);
void OpenDocumentItemWithApplication(CSKDoc* document, uint32_t cell, const std::string& application,
                                     bool useCompanion);
void OpenDocumentItemsWithApplication(CSKDoc* document, const std::vector<uint32_t>& cells,
                                      const std::string& application, bool useCompanion);
