#include "HarnessSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "TestSupport.h"

namespace skfidelity {

namespace fs = std::filesystem;

std::vector<std::string> CameraFiles() {
  std::vector<std::string> files;
  const std::string root = sktest::TestDataPath("");
  if (root.empty() || !fs::is_directory(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), root).string();
    if (rel.find('/') == std::string::npos) continue;  // the folder's own notes
    if (rel.rfind("gps/", 0) == 0 || rel.rfind("icc/", 0) == 0) continue;
    files.push_back(rel);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

std::string Ext(const std::string& relative) { return Lower(fs::path(relative).extension().string()); }
bool IsJPEG(const std::string& r) { return Ext(r) == ".jpg" || Ext(r) == ".jpeg"; }
bool IsRaw(const std::string& r) { return r.rfind("raw/", 0) == 0; }
bool IsMovie(const std::string& r) { return r.rfind("video/", 0) == 0; }
bool IsDamaged(const std::string& r) { return r.rfind("damaged/", 0) == 0 || r.rfind("regress/", 0) == 0; }

void HoldOpenFaults(const std::vector<OpenEntry>& entries, const std::function<void()>& body) {
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter hold(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    body();
  }
  // The entries by scope: a failure's message is searched once for each scope, not
  // once for each entry (a harness's list holds thousands).
  std::map<std::string, std::vector<size_t>> byScope;
  for (size_t i = 0; i < entries.size(); ++i) byScope[entries[i].scope].push_back(i);
  std::vector<bool> met(entries.size(), false);
  for (int i = 0; i < failures.size(); ++i) {
    const ::testing::TestPartResult& f = failures.GetTestPartResult(i);
    const std::string text = f.message();
    size_t last = entries.size();
    for (const auto& [scope, which] : byScope) {
      if (text.find(scope) == std::string::npos) continue;
      for (size_t k : which)
        if ((last == entries.size() || k > last) && text.find(entries[k].words) != std::string::npos) last = k;
    }
    if (last < entries.size()) {
      met[last] = true;
      continue;
    }
    ADD_FAILURE_AT(f.file_name() ? f.file_name() : "?", f.line_number()) << text;
  }
  for (size_t i = 0; i < entries.size(); ++i)
    if (!met[i] && !entries[i].mayNotShow)
      ADD_FAILURE() << "mended, take it off the list of open faults: " << entries[i].shown;
}

}  // namespace skfidelity
