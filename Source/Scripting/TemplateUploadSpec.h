// The upload settings a template's dialog hands back at kickoff: a hash of texts,
// bools and numbers that becomes the upload records (connection, image
// processing, preparation). Also the one remembered last upload, whose settings the
// repeat-last-upload shortcut reuses. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "Scripting/RubyQueryParam.h"

class FTPAsInfo;
struct FTPAsOptions;

// Preference values copied into every upload.
struct UploadSettingsPrefs {
  bool uppercaseExtensions = true;
  bool pixelsPerInch = true;
  // From the current preferences.
  static UploadSettingsPrefs Current();
};

// Fills both records from the settings; an unknown value throws DynQueryException
// with the text the script shows, and the records must then be dropped.
void ReadUploadSettings(const RubyQueryParam& settings, bool isFTP, const UploadSettingsPrefs& prefs, FTPAsInfo& info,
                    FTPAsOptions& options);

// A text of the settings: strings as they are, numbers in decimal, nil as "".
std::string UploadSettingText(const RubyQueryParam& settings, const std::string& key);

struct TemplateUploadSpec {
  RubyQueryParam settings;
  bool isFTP = false;
};

namespace LastUploadSettings {
void Set(const RubyQueryParam& settings, bool isFTP);
void Clear();
// The last settings when the shortcut applies to the template name (empty: any).
std::shared_ptr<const TemplateUploadSpec> ForTemplate(const std::string& templateName);
}  // namespace LastUploadSettings
