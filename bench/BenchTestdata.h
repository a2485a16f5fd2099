// The camera files a benchmark reads: SK_TESTDATA when set, else found from the
// program's folder (the build writes only a relative path, so that another clone gets
// the same objects from the compiler cache).
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchdata {

inline std::filesystem::path Testdata() {
  if (const char* base = std::getenv("SK_TESTDATA"); base && *base) return base;
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  const std::filesystem::path bin = std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path();
  std::string out = (bin / SK_TESTDATA_FROM_BIN).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace benchdata
