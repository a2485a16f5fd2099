// Installs the batch tools: their settings transfers and the openers of the
// contact sheet's batch commands. Main thread, at start-up before the preferences
// load.
#pragma once

#include "Browser/ContactSheetViewBridges.h"

void InstallBatchTools();

// The commands' openers (the grid calls them through its tool table).
void RunEmbedICCProfileTool(ContactSheetViewRef view);
void RunSetDPITool(ContactSheetViewRef view);
void RunRevertRawFilesTool(ContactSheetViewRef view);
void RunUpdateIPTCXMPTool(ContactSheetViewRef view);
void RunMaskUnmaskTool(ContactSheetViewRef view);
void RunRemapRatingTool(ContactSheetViewRef view);
void RunRemapColorClassTool(ContactSheetViewRef view);
void RunDeleteMetadataTool(ContactSheetViewRef view);
