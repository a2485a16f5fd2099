// Reading, sorting and writing a large structured keyword vocabulary, and the
// find over it (every find walks the whole tree).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Keywords/ControlledVocabularyDataModel.h"

namespace {

// Times parsing a generated keyword tree and writing it out again, and searching it. Groups and
// kinds are generated in descending order, so the input is not already sorted. Each group takes 23
// lines (its name, an alias, a bracketed heading and 20 kinds), so an argument of 100 gives 2,300
// lines.
std::string MakeVocabulary(int topLevel) {
  std::string text;
  for (int a = topLevel; a > 0; --a) {
    text += "Group " + std::to_string(a) + "\n\t{Alias " + std::to_string(a) + "}\n\t[Kinds]\n";
    for (int b = 20; b > 0; --b) text += "\t\tKind " + std::to_string(a) + "." + std::to_string(b) + "\n";
  }
  return text;
}

void BM_ReadSortWrite(benchmark::State& state) {
  const std::string text = MakeVocabulary(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new root for each pass keeps the tree from growing with the nodes of earlier passes.
    CVNode root("root", -1);
    ControlledVocabularyDataModel::ParseVocabularyText(&root, text);
    std::string out;
    root.AppendText(out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadSortWrite)->Arg(100)->Arg(1000);

void BM_FindContained(benchmark::State& state) {
  CVNode root("root", -1);
  // Parsed once ahead of the loop, so only the search is timed.
  ControlledVocabularyDataModel::ParseVocabularyText(&root, MakeVocabulary(1000));
  for (auto _ : state) {
    std::vector<CVNode*> found;
    root.Find("kind 7.1", false, found);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FindContained);

}  // namespace
