// The values of the variable codes, one handler per category of codes, and the
// formatters they share. The handlers plug into the engine's table of groups
// (ExpandVariableCode.h); each answers false for a code it does not know and true,
// with the value set (possibly empty), for one it does.
//
// Threads: the handlers and formatters run on the expanding thread and keep no
// state (the random codes advance the C library's generator). InstallVariableGroups
// runs on the main thread at start-up.
#pragma once

#include <cstdint>
#include <string>

#include "Variables/ExpandVariableCode.h"

class IPTCRec;
class KIVImageInfoRec;
class KIVPrefs;

// Installs every handler below in its group and the user/client settings transfer.
void InstallVariableGroups();

// ---- Handlers ----
bool ExpandIPTCFieldCode(const VariableCodeRequest& request, std::string& value);
bool ExpandXMPOnlyIPTCCode(const VariableCodeRequest& request, std::string& value);
bool ExpandDateTimeCode(const VariableCodeRequest& request, std::string& value);
bool ExpandSpecialCode(const VariableCodeRequest& request, std::string& value);
bool ExpandUserClientJobCode(const VariableCodeRequest& request, std::string& value);
bool ExpandCameraCode(const VariableCodeRequest& request, std::string& value);
bool ExpandPictureControlICCCode(const VariableCodeRequest& request, std::string& value);
bool ExpandImageFileCode(const VariableCodeRequest& request, std::string& value);

// ---- IPTC date parts (names: twelve months or seven weekdays) ----
void FormatIPTCMonth(const char* const* names, const IPTCRec* record, std::string& value, bool sortable);
void FormatIPTCWeekday(const char* const* names, const IPTCRec* record, std::string& value, bool sortable);
void FormatWireDate(const IPTCRec* record, std::string& value, bool sortable);

// ---- Dates ----
// "%02d%s%02d" of day, upper-case month abbreviation, year modulo 100; empty for a
// month outside 1..12.
void FormatMilitaryDate(const VTDateTime& date, std::string& value);

// ---- GPS ----
// "%d" of the whole part when the value has no hundredths (12.004 gives 12), else "%.2f".
void FormatGPSWholeNumber(float v, std::string& value);
void FormatGPSCoordinate(char letter, float magnitude, bool sortable, std::string& value);
void FormatGPSSpeed(char reference, float speed, bool sortable, std::string& value);
void FormatGPSReference(char reference, std::string& value);
// Kilometres in the user's distance unit.
void FormatGPSDistance(float kilometres, bool sortable, std::string& value);

// ---- Camera ----
// -9999 when unknown.
float ComputeExposureValue(const KIVImageInfoRec* info);
void FormatAperture(std::string& value, const KIVImageInfoRec* info, bool sortable);
void FormatShutterSpeed(std::string& value, const KIVImageInfoRec* info, bool sortable);
void FormatBrightnessValue(std::string& value, const KIVImageInfoRec* info, bool sortable);
void FormatCompensation(std::string& value, float compensation, bool sortable);
void FormatFocalLength(std::string& value, float focalLength, bool sortable);
void FormatTrimmedDecimal(std::string& value, float number);
void FormatMeteringMode(std::string& value, int code, bool sortable);
void FormatLightSource(std::string& value, int code, bool sortable);
void FormatFlash(std::string& value, uint16_t flash, bool sortable);

// ---- Picture Control and ICC ----
// Setting index 0..9 of the Nikon Picture Control block.
void FormatPictureControl(std::string& value, KIVImageInfoRec* info, int index);
void FormatGamma(std::string& value, float gamma);
void FormatChromaticity(std::string& value, float coordinate);

// ---- Image and file ----
void FormatCount(std::string& value, uint32_t count, bool sortable);
void FormatFileSize(std::string& value, uint32_t size, bool sortable);
void FormatRotation(std::string& value, int rotation, bool sortable);
void FormatCropAspectRatio(std::string& value, KIVPrefs* prefs, KIVImageInfoRec* info, bool sortable);
void FormatFilePrefix(std::string& value, const KIVImageInfoRec* info);
void ReplaceColonsWithSlashes(std::string& text);
void FormatRating(std::string& value, int rating, bool sortable);
void FormatColorClassName(std::string& value, int colorClass, bool sortable);
void FormatColorClassValue(std::string& value, int colorClass, bool sortable);
void FormatColorClassColor(std::string& value, int colorClass, bool sortable);
