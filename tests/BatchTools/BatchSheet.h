// A stand-in contact sheet for the batch tools' runs: one real document over a
// folder of copied photos, the chosen cells selected, message boxes recorded and
// answered (OK unless told otherwise), Option held so runs skip their question.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Browser/HeadlessSheet.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"

namespace batchtest {

class Boxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int, int) override {
    shown.push_back(text);
    return 1;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
  std::vector<std::string> shown;
};

class OptionHeld : public AppNativeSeam {
 public:
  uint16_t ReadModifierWord() override { return AppUtils::kOptionKeyBit; }
};

using Sheet = HeadlessSheet;

class BatchSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
    sktest::SetProgramService(&ProgramServices::native, &keys);
    CPreferences::GetPreferences();
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    folder = sktest::MakeTempDir("sheet") + "/";
  }
  void TearDown() override {
    document.reset();
    SKCache::ShutdownCache();
    KIVTerminate();
    CPreferences::TerminatePreferences();
    sktest::SetProgramService(&ProgramServices::native, nullptr);
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
  }
  // Copies a file into the folder under `name`; false when the source is missing.
  bool Add(const std::string& source, const std::string& name) {
    if (source.empty() || !std::filesystem::exists(source)) return false;
    std::filesystem::copy_file(source, folder + name);
    return true;
  }
  // Opens the folder and selects the named photos in this order.
  void Open(const std::vector<std::string>& names) {
    document = std::make_unique<CSKDoc>(SettingsStore::Current());
    ASSERT_TRUE(document->SetDocumentPath(folder));
    std::vector<unsigned long> cells;
    for (const std::string& name : names) {
      bool found = false;
      for (uint32_t cell : document->GetDocumentIDs())
        if (document->ItemName(cell) == name) {
          cells.push_back(cell);
          found = true;
        }
      ASSERT_TRUE(found) << name;
    }
    sheet.ShowSelected(document.get(), cells);
  }
  ContactSheetViewRef View() { return sheet.Ref(); }

  Boxes boxes;
  OptionHeld keys;
  Sheet sheet;
  std::unique_ptr<CSKDoc> document;
  std::string folder;
};

}  // namespace batchtest
