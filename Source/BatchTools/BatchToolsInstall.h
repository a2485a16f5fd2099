// Installs the batch tools' settings transfers for the settings export, import and
// the old-preferences conversion. Main thread, before the preferences load.
#pragma once

void InstallBatchToolsPreferencesTransfer();
