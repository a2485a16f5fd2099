// Installs the batch tools' settings transfers (main thread, at start-up before
// the preferences load), and declares the openers of the contact sheet's batch
// commands, which the start-up hands to the grid's command services.
#pragma once

#include "Browser/ContactSheetViewBridges.h"

void InstallBatchTools();

// The commands' openers.
void RunEmbedICCProfileTool(ContactSheetViewRef view);
void RunSetDPITool(ContactSheetViewRef view);
void RunRevertRawFilesTool(ContactSheetViewRef view);
void RunUpdateIPTCXMPTool(ContactSheetViewRef view);
void RunMaskUnmaskTool(ContactSheetViewRef view);
void RunRemapRatingTool(ContactSheetViewRef view);
void RunRemapColorClassTool(ContactSheetViewRef view);
void RunDeleteMetadataTool(ContactSheetViewRef view);
