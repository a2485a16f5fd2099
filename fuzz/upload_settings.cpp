// A template's upload settings read into the upload records. Each line is
// "key=value"; a value "i:N" is an integer, "d:X" a real, "b:0|1" a bool, else text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Scripting/RubyException.h"
#include "Scripting/TemplateUploadSpec.h"
#include "Upload/FTPAsDialog.h"
#include "Upload/FTPStructs.h"

// Builds one settings hash from the input's lines, then has ReadUploadSettings read it once as FTP
// and once not; a result outside the checked ranges traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  RubyQueryParam settings;
  settings.set_empty_hash();
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
    const size_t equals = line.find('=');
    // Only the first equals sign splits, so "a=b=c" gives key "a" and value "b=c"; a line without
    // one is skipped.
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    RubyQueryParam parsed(value);
    // At most one prefix can match, otherwise the plain text value stays. "i:" with no digits
    // gives 0, since strtoll finds nothing to convert.
    if (value.rfind("i:", 0) == 0) parsed = RubyQueryParam(static_cast<int64_t>(std::strtoll(value.c_str() + 2, nullptr, 10)));
    if (value.rfind("d:", 0) == 0) parsed = RubyQueryParam(std::strtod(value.c_str() + 2, nullptr));
    if (value.rfind("b:", 0) == 0) parsed = RubyQueryParam(value.size() > 2 && value[2] == '1');
    (*settings.gethash())[key] = parsed;
  }
  for (bool isFTP : {true, false}) {
    FTPAsInfo info;
    FTPAsOptions options;
    try {
      ReadUploadSettings(settings, isFTP, {}, info, options);
    } catch (const DynQueryException&) {
      // A refusal is a valid outcome, and the other kind is still tried; another exception type
      // would escape and end the run.
      continue;
    }
    if (info.m_jpeg_quality > 100 || info.m_max_concurrent_uploads > 2 || info.m_processing_type > 7 ||
        info.m_scale_type > 3 || options.m_if_exists_style < 0 || options.m_if_exists_style > 3 ||
        info.m_connection.m_kind != (isFTP ? 0 : 1))
      __builtin_trap();
  }
  return 0;
}
