// The fixture the browser-window GUI tests share: the image library and the cache
// up, a document host, and documents over copies of real photos that the cache
// serves. Tear-down closes every browser window before the cache goes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Browser/ContactSheetViewBridges.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "KIV/KIV.h"
#include "Settings/SettingsStore.h"
#include "Source_GTK/Browser/CContactSheetView.h"
#include "Source_GTK/Browser/ContactSheetWindowController.h"
#include "tests/support/GtkTestSupport.h"
#include "tests/support/TestSupport.h"

namespace sktest {

class BrowserWindowFixture : public ::testing::Test, public GtkReady {
 protected:
  class AllDocuments : public CSKDocCacheDocuments {
   public:
    void ListDocuments(std::vector<CSKDoc*>& out) override { out = docs; }
    std::vector<CSKDoc*> docs;
  };

  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    CSKDocSetHost(&host);
    SKCacheSetDocuments(&documents);
  }
  void TearDown() override {
    ContactSheetWindowController::closeAllWindows();
    ContactSheetWindowController::deleteClosedControllers();
    PumpEvents();
    documents.docs.clear();
    docs.clear();
    SKCacheSetDocuments(nullptr);
    CSKDocSetHost(nullptr);
    SKCache::ShutdownCache();
  }
  // A new document over copies of camera JPEGs of the test data (relative to
  // jpeg/exif) in a fresh folder; null when the test data is missing.
  CSKDoc* MakeDocument(std::initializer_list<const char*> names = {"Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg"},
                       const std::string& folderName = "window") {
    const std::string folder = MakeTempDir(folderName) + "/";
    for (const char* name : names) {
      const std::string from = TestDataPath(std::string("jpeg/exif/") + name);
      if (from.empty()) return nullptr;
      std::filesystem::copy_file(from, folder + name);
    }
    auto doc = std::make_unique<CSKDoc>(SettingsStore::Current());
    if (!doc->SetDocumentPath(folder)) return nullptr;
    docs.push_back(std::move(doc));
    documents.docs.push_back(docs.back().get());
    return docs.back().get();
  }
  static void WaitForSort(CContactSheetView* view) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (view->IsBusy() && std::chrono::steady_clock::now() < deadline) PumpEvents(10);
    PumpEvents(50);
  }

  ContactSheetDispatchingHost host;
  AllDocuments documents;
  std::vector<std::unique_ptr<CSKDoc>> docs;
};

}  // namespace sktest
