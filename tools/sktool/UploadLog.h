// The rows of an upload log that say a file was not sent, printed as the user reads
// them in the log window: the file and why.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace sktool {

inline void PrintUploadErrors(const std::string& logPath) {
  std::ifstream in(logPath);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() < 3 || fields[1] != "[ERROR]") continue;
    std::string why;
    for (size_t i = 4; i < fields.size(); ++i)
      if (!fields[i].empty()) why += (why.empty() ? "" : " ") + fields[i];
    std::fprintf(stderr, "not sent: %s: %s\n", fields[2].c_str(),
                 why.empty() ? "the upload failed without saying why" : why.c_str());
  }
}

}  // namespace sktool
