// What the batch tool tests share: the image library and cache up, documents over
// small folders of photo copies, a progress runner that keeps what the run showed,
// and a host that records the tools' messages and answers their questions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BatchTools/BatchToolFrame.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/CProgressInfo.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "tests/support/PrefsTestSupport.h"
#include "Foundation/ScopedProgramService.h"
#include "tests/support/TestSupport.h"

namespace sktest {

// What the last run behind the progress runner showed.
struct ShownRun {
  std::vector<std::string> messages;
  std::vector<int> percents;
  int finalPercent = -1;
  std::string title;
};
inline ShownRun& LastRun() {
  static ShownRun run;
  return run;
}

class RecordingView : public CProgressView {
 public:
  double GetAlpha() const override { return 1; }
  void SetAlpha(double) override {}
  int GetBarPercent() const override { return percent; }
  void SetBarPercent(int p) override { percent = p; }
  void SetMessageText(const std::string& text) override {
    if (!text.empty()) LastRun().messages.push_back(text);
  }
  void SetWindowTitle(const std::string& t) override { LastRun().title = t; }
  void EndModalLoop() override { ended = true; }
  int percent = 0;
  bool ended = false;
};

inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Polls until the run ends (no fixed count of polls); keeps the final percentage.
inline int RecordingRunner(CProgressInfo* info, bool) {
  LastRun() = ShownRun();
  CProgressState state;
  RecordingView view;
  state.SetProgressInfo(info, Now(), view);
  while (!view.ended) {
    state.Poll(Now(), view);
    LastRun().percents.push_back(state.GetProgressPercent());
    std::this_thread::yield();
  }
  LastRun().finalPercent = state.GetProgressPercent();
  return state.GetErrorCode();
}

class RecordingHost : public BatchToolHost {
 public:
  void MessageBox(const std::string& text) override { messages.push_back(text); }
  void EndDialog(bool ok) override { ended = ok ? 1 : 2; }
  bool AskYesNo(const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  bool ChooseFile(std::string& path, const std::string& filter, const std::string&, const std::string&) override {
    filters.push_back(filter);
    if (chosen.empty()) return false;
    path = chosen;
    return true;
  }
  std::vector<std::string> messages, questions, filters;
  std::string chosen;
  bool answer = true;
  int ended = 0;
};

class BatchToolFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each case starts with the tools' default settings: the tools store the
    // choices they ran with in the global preferences.
    sktest::StartWithoutPreferences();
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    CSKDocSetHost(&docHost);
    runner.emplace(&ProgramServices::progressDialog, &RecordingRunner);
  }
  void TearDown() override {
    docs.clear();
    runner.reset();
    CSKDocSetHost(nullptr);
    SKCache::ShutdownCache();
  }
  // A folder of copies: "name=testdata path", "name" (the small fixture JPEG) or
  // "name:text" (a file of that text). Null when a source is missing.
  CSKDoc* MakeDocument(const std::vector<std::string>& names) {
    folder = MakeTempDir("batch") + "/";
    for (const std::string& entry : names) {
      const size_t eq = entry.find('='), colon = entry.find(':');
      if (colon != std::string::npos && (eq == std::string::npos || colon < eq)) {
        WriteFile(folder + entry.substr(0, colon), entry.substr(colon + 1));
        continue;
      }
      const std::string from =
          eq == std::string::npos ? FixturePath("jpeg/small.jpg") : TestDataPath(entry.substr(eq + 1));
      if (from.empty()) return nullptr;
      std::filesystem::copy_file(from, folder + entry.substr(0, eq));
      std::filesystem::permissions(folder + entry.substr(0, eq), std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    }
    auto doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    if (!doc->SetDocumentPath(folder)) return nullptr;
    docs.push_back(std::move(doc));
    return docs.back().get();
  }
  // The whole document as the selection, in name order.
  static BatchSelection All(CSKDoc* doc) {
    BatchSelection selection;
    selection.document = doc;
    selection.cells = doc->GetDocumentIDs();
    std::sort(selection.cells.begin(), selection.cells.end(),
              [&](uint32_t a, uint32_t b) { return doc->ItemName(a) < doc->ItemName(b); });
    selection.selectedCount = selection.cells.size();
    return selection;
  }
  static uint32_t CellOf(CSKDoc* doc, const std::string& name) {
    for (uint32_t cell : doc->GetDocumentIDs())
      if (doc->ItemName(cell) == name) return cell;
    return 0xFFFFFFFFu;
  }

  CSKDocHost docHost;
  std::optional<ScopedProgramService<ProgressDialogRunner>> runner;
  RecordingHost host;
  std::vector<std::unique_ptr<CSKDoc>> docs;
  std::string folder;
};

}  // namespace sktest
