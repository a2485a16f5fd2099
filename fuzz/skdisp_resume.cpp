// Reads arbitrary bytes as the photo displayer's resume file from a scratch folder,
// checks the file and text readings agree, and that what is written reads back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzScratch.h"
#include "Slideshow/PhotoDisplayerFolder.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    const std::string& base = skfuzz::ScratchPath("skdisp_resume", ".d", nullptr);
    mkdir(base.c_str(), 0700);
    std::atexit([] {
      const std::string& f = skfuzz::ScratchPath("skdisp_resume", ".d", nullptr);
      unlink((f + "/" + kPhotoDisplayerResumeName).c_str());
      rmdir(f.c_str());
    });
    return base;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = Folder();
  const std::string path = folder + "/" + kPhotoDisplayerResumeName;
  if (!skfuzz::WriteScratch(path, data, size)) return 0;
  const int64_t fromFile = ReadResumeFile(folder);
  // The reader looks at the first 256 bytes only.
  const std::string text(reinterpret_cast<const char*>(data), size < 256 ? size : 256);
  if (fromFile != ParseResumeText(text)) __builtin_trap();
  if (!WriteResumeFile(folder, fromFile)) return 0;
  if (ReadResumeFile(folder) != fromFile) __builtin_trap();
  return 0;
}
