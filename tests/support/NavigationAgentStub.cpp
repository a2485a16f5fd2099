// Stand-in for the navigation agent in tests: writes its arguments (each followed
// by a zero byte) to the file named by SK_STUB_ARGS_LOG and copies the file named
// by SK_STUB_ANSWER to standard output unchanged.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (const char* log = std::getenv("SK_STUB_ARGS_LOG")) {
    if (FILE* f = std::fopen(log, "wb")) {
      for (int i = 1; i < argc; ++i) {
        std::fputs(argv[i], f);
        std::fputc('\0', f);
      }
      std::fclose(f);
    }
  }
  if (const char* answer = std::getenv("SK_STUB_ANSWER")) {
    if (FILE* f = std::fopen(answer, "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) std::fwrite(buffer, 1, n, stdout);
      std::fclose(f);
    }
  }
  return 0;
}
