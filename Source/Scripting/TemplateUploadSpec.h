// The upload spec a template's dialog hands back at kickoff: a hash of texts,
// bools and numbers that becomes the upload records (connection, image
// processing, preparation). Also the one remembered last spec, which the
// repeat-last-upload shortcut reuses. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "Scripting/RubyQueryParam.h"

class FTPAsInfo;
struct FTPAsOptions;

// Preference values copied into every upload.
struct UploadSpecPrefs {
  bool uppercaseExtensions = true;
  bool pixelsPerInch = true;
  // From the current preferences.
  static UploadSpecPrefs Current();
};

// Fills both records from the spec; an unknown value throws DynQueryException
// with the text the script shows, and the records must then be dropped.
void ReadUploadSpec(const RubyQueryParam& spec, bool isFTP, const UploadSpecPrefs& prefs, FTPAsInfo& info,
                    FTPAsOptions& options);

// A text of the spec: strings as they are, numbers in decimal, nil as "".
std::string UploadSpecText(const RubyQueryParam& spec, const std::string& key);

struct TemplateUploadSpec {
  RubyQueryParam spec;
  bool isFTP = false;
};

namespace LastUploadSpec {
void Set(const RubyQueryParam& spec, bool isFTP);
void Clear();
// The last spec when the shortcut applies to the template name (empty: any).
std::shared_ptr<const TemplateUploadSpec> ForTemplate(const std::string& templateName);
}  // namespace LastUploadSpec
