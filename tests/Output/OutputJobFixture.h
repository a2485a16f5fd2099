// What the copy and rename job tests share: the image library, the cache, the
// variables and the copy service up, and documents over small photo folders.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "Output/CopyFile.h"
#include "Settings/CPreferences.h"
#include "Settings/PreferencesFileHandling.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "SettingsStoreSupport.h"
#include "VariablesEngineSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"

namespace sktest {

// Each case's settings are a store of its own.
class OutputJobFixture : public ::testing::Test, protected OwnSettings {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    CSKDocSetHost(&host);
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    CCachedImageSetServices(&GetCopyFileServices());
    CSequence::SetSequence(nullptr, "", 1, 3);
    GetFileHandlingSettings().renameResolutionStyle = 0;
    GetFileHandlingSettings().useUppercaseExtensions = true;
  }
  void TearDown() override {
    docs.clear();
    CCachedImageSetServices(nullptr);
    CSKDocSetHost(nullptr);
    SKCache::ShutdownCache();
  }
  // A folder of copies of a small JPEG under the given names ("name=path" copies
  // that test-data file, "name:text" writes the text); its document, or null.
  CSKDoc* MakeDocument(const std::vector<std::string>& names, std::string* folderOut = nullptr) {
    const std::string folder = MakeTempDir("photos") + "/";
    for (const std::string& entry : names) {
      const size_t eq = entry.find('='), colon = entry.find(':');
      if (colon != std::string::npos && (eq == std::string::npos || colon < eq)) {
        WriteFile(folder + entry.substr(0, colon), entry.substr(colon + 1));
        continue;
      }
      const std::string name = entry.substr(0, eq);
      const std::string from =
          eq == std::string::npos ? FixturePath("jpeg/small.jpg") : TestDataPath(entry.substr(eq + 1));
      if (from.empty()) return nullptr;
      std::filesystem::copy_file(from, folder + name);
    }
    if (folderOut) *folderOut = folder;
    auto doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    if (!doc->SetDocumentPath(folder)) return nullptr;
    docs.push_back(std::move(doc));
    return docs.back().get();
  }
  // The document's cells in name order.
  static std::vector<uint32_t> Cells(CSKDoc* doc) {
    std::vector<uint32_t> cells = doc->GetDocumentIDs();
    std::sort(cells.begin(), cells.end(), [&](uint32_t a, uint32_t b) { return doc->ItemName(a) < doc->ItemName(b); });
    return cells;
  }
  static std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::is_directory(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  CSKDocHost host;
  std::vector<std::unique_ptr<CSKDoc>> docs;
};

}  // namespace sktest
