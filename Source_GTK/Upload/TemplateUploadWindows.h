// The template dialogs as windows: every upload command opens the scripted
// upload dialog for the selected photos (or repeats the last upload with Alt
// held), and File > Export Web Gallery… opens the scripted gallery export.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Browser/ContactSheetViewBridges.h"

namespace TemplateUploadWindows {
// Cell -1: the view's selection.
void RunUploadDialog(ContactSheetViewRef view, uint32_t cell, bool useLastSettings, bool configureOnly,
                     const std::string& templateName);
// True when the last upload's settings for the template were there and were used.
bool RunWithLastSettings(ContactSheetViewRef view, uint32_t cell, const std::string& templateName);
void RunExportDialog(ContactSheetViewRef view);
// The grid's upload commands, in the order of its services; the start-up hands this
// and RunExportDialog to the grid's command services.
void RunUploadCommand(ContactSheetViewRef view, uint32_t cell, const std::string& templateName, bool useLastSettings,
                      bool configureOnly);
}  // namespace TemplateUploadWindows

// Installs the scripted uploads and the connection settings (start-up).
void InstallTemplateUploadWindows();
