// The disk-cache scan at start: a fresh index each iteration lists a cache folder of
// N thumbnail files spread over the 256 digest sub-folders, as a reopen of a cached
// folder of N photos finds it, and charges each file its size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "BenchTempDir.h"
#include "Cache/SKDiskCacheIndex.h"
#include "Foundation/DiskUtils.h"

namespace {

// The folder as the index sees it; nothing is deleted, touched or renamed in a scan of
// well-formed files, and the volume always has room.
class FolderFiles : public SKDiskCacheFiles {
 public:
  explicit FolderFiles(std::string folder) : m_folder(std::move(folder)) {}
  std::string GetCacheFolderPath() override { return m_folder; }
  void DeleteFile(const std::string& name) override { DiskUtils::DeleteFile(m_folder + name); }
  bool TouchFile(const std::string&, DiskUtils::FileInfo&) override { return true; }
  bool RenameFile(const std::string&, const std::string&) override { return true; }
  bool GetFreeSpaceMB(uint32_t& megabytes) override {
    megabytes = 1u << 30;
    return true;
  }

 private:
  std::string m_folder;
};

void BM_DiskCacheScan(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  benchtmp::Dir dir("sk-bench-diskscan");
  if (dir.path().empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string folder = dir.path().string() + "/cache/";
  const std::string body(4000, 'x');
  for (int i = 0; i < count; ++i) {
    char name[160];
    std::snprintf(name, sizeof name, "thumb/%02x/%030x#IMG_%05d.CR2#0256#d#0#.jpg", i % 256, i, i + 1);
    const std::string path = folder + name;
    if (!DiskUtils::CreateDirectoryPath(path)) {
      state.SkipWithError("cannot make the cache folders");
      return;
    }
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(body.data(), 1, body.size(), f);
      std::fclose(f);
    }
  }
  FolderFiles files(folder);
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  for (auto _ : state) {
    SKDiskCacheIndex index(nullptr, &files);
    index.ScanOnce(SKDiskCacheScanSettings{}, 0, now);
    if (index.GetCount() != static_cast<size_t>(count)) {
      state.SkipWithError("the scan missed files");
      return;
    }
    benchmark::DoNotOptimize(index.GetUsedKiB());
  }
  state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(BM_DiskCacheScan)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
