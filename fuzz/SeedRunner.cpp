// Runs every file of the seed folders (or files) given on the command line through
// the fuzz entry point once, so the seed corpus doubles as a plain test.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void RunOne(const std::filesystem::path& p, size_t& count) {
  // Read in one call: a byte-by-byte stream read of the camera files took most of the
  // run in the unoptimised sanitizer build.
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  std::vector<char> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) bytes.resize(static_cast<size_t>(in.gcount()));
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ++count;
}

int main(int argc, char** argv) {
  size_t count = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path p(argv[i]);
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec)) {
      for (const auto& e : std::filesystem::recursive_directory_iterator(p, ec))
        if (e.is_regular_file()) RunOne(e.path(), count);
    } else if (std::filesystem::is_regular_file(p, ec)) {
      RunOne(p, count);
    }
  }
  // The empty input is always a seed.
  LLVMFuzzerTestOneInput(nullptr, 0);
  std::printf("%zu seed files run\n", count);
  return 0;
}
