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
void RunUploadDialog(ContactSheetViewRef view, uint32_t cell, bool useLastSpec, bool configureOnly,
                     const std::string& templateName);
// True when a last spec for the template was there and was used.
bool RunWithLastSpec(ContactSheetViewRef view, uint32_t cell, const std::string& templateName);
void RunExportDialog(ContactSheetViewRef view);
}  // namespace TemplateUploadWindows

// Installs the upload and web-gallery commands (start-up).
void InstallTemplateUploadWindows();
