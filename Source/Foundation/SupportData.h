// The support-data command: packs the main log into "SK_log.zip" in the disk-cache
// folder for the user to send in. Main thread only (MakeZipFromSingleFile: any thread).
#pragma once

#include <string>

namespace AppUtils {

// Asks whether to go on, packs SK.log and shows the zip in a file viewer, or says
// that it failed.
void RevealSupportData();

// Writes a new zip archive at `zipPath` whose only entry, "SK.log" whatever the
// source's name, holds the source file's bytes. False (an existing archive left as
// it was) when the source cannot be examined; false, logged, when writing fails
// after the old archive was removed.
bool MakeZipFromSingleFile(const std::string& sourcePath, const std::string& zipPath);

// The paths RevealSupportData packs: the disk-cache folder's "SK.log" and "SK_log.zip".
void GetSupportDataPaths(std::string& sourcePath, std::string& zipPath);

}  // namespace AppUtils
