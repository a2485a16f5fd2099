// A contact sheet of copied camera JPEGs for IPTC Info and the Stationery Pad
// without a window: a real document, a sheet whose order and selection the test
// sets, scripted answers to the dialogs' questions and keys the test holds.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Browser/HeadlessSheet.h"
#include "Cache/SKCache.h"
#include "Document/CSKDoc.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "IPTCDialogs/IPTCDialogsInstall.h"
#include "IPTCDialogs/IPTCFieldSets.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "tests/support/ProgramServiceOverride.h"
#include "tests/support/TestSupport.h"

namespace iptctest {

class ScriptedBoxes : public AfxMessageBoxSeam {
 public:
  int AfxMessageBox(const std::string& text, int flags, int) override {
    asked.push_back(text);
    if ((flags & 0xF) == 0) return 1;
    if (answers.empty()) return (flags & 0xF) == 4 ? 7 : 2;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }

  std::vector<std::string> asked;
  std::deque<int> answers;
};

class HeldKeys : public AppNativeSeam {
 public:
  uint16_t ReadModifierWord() override { return word; }
  uint16_t word = 0;
};

using Sheet = HeadlessSheet;

class Viewer : public CItemViewer {
 public:
  void MakeItemVisible(unsigned long cell) override { shown.push_back(cell); }
  bool PerformWrap() override { return wrap; }
  bool wrap = false;
  std::vector<unsigned long> shown;
};

class SheetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(KIVInit(), 0);
    SKCache::GetCache();
    sktest::UseVariablesEngine();
    sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
    IPTCDialogsInstall();
    sktest::SetProgramService(&ProgramServices::iptcFieldSets, &IPTCFieldSetFiles());
    CPreferences::GetPreferences();
    CSequence::SetGlobalSequenceString("001");
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
    sktest::SetProgramService(&ProgramServices::native, &keys);
    folder = sktest::MakeTempDir("iptcinfo") + "/";
  }
  void TearDown() override {
    sktest::SetProgramService(&ProgramServices::native, nullptr);
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    doc.reset();
    SKCache::ShutdownCache();
  }
  // Copies camera JPEGs as a.jpg, b.jpg, ... and opens the folder in that order.
  void Open(size_t count) {
    static const char* const sources[] = {"Nikon_D90.jpg",       "Pentax_istD.jpg",    "Sony_DSC-H9.jpg",
                                          "Canon_EOS_1000D.jpg", "Canon_EOS_350D.jpg", "Casio_EX-Z3.jpg"};
    ASSERT_LE(count, std::size(sources));
    for (size_t i = 0; i < count; ++i) {
      const std::string from = sktest::TestDataPath(std::string("jpeg/exif/") + sources[i]);
      ASSERT_TRUE(std::filesystem::exists(from)) << from;
      std::filesystem::copy_file(from, folder + Name(i));
    }
    ASSERT_TRUE(doc->SetDocumentPath(folder));
    std::vector<unsigned long> cells;
    for (size_t i = 0; i < count; ++i) cells.push_back(Cell(i));
    sheet.Show(doc.get(), cells);
  }
  // Copies a picture of a kind that cannot take IPTC into the folder as `name` and
  // reads the folder again; its cell (the caller shows the sheet again).
  unsigned long AddUnsupported(const std::string& name) {
    const std::string from = sktest::TestDataPath("bmp/hopper.bmp");
    EXPECT_TRUE(std::filesystem::exists(from)) << from;
    std::filesystem::copy_file(from, folder + name);
    EXPECT_TRUE(doc->SetDocumentPath(folder));
    return CellOf(name);
  }
  unsigned long CellOf(const std::string& name) {
    for (uint32_t cell : doc->GetDocumentIDs())
      if (doc->ItemName(cell) == name) return cell;
    ADD_FAILURE() << "no item " << name;
    return 0;
  }
  static std::string Name(size_t i) { return std::string(1, static_cast<char>('a' + i)) + ".jpg"; }
  std::string Path(size_t i) const { return folder + Name(i); }
  unsigned long Cell(size_t i) { return CellOf(Name(i)); }
  ContactSheetViewRef View() { return sheet.Ref(); }
  std::string Exif(size_t i, const std::string& tag) { return sktest::ExiftoolValue(Path(i), tag); }
  static int64_t MTimeNs(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  }
  // Read-only even for root (who passes permission checks): the immutable
  // attribute. False when this machine cannot set it.
  static bool MakeReadOnly(const std::string& path) {
    if (chmod(path.c_str(), 0444) != 0) return false;
    if (geteuid() != 0) return true;
    return sktest::Run({"chattr", "+i", path}).exitCode == 0;
  }
  static void MakeWritable(const std::string& path) {
    if (geteuid() == 0) sktest::Run({"chattr", "-i", path});
    chmod(path.c_str(), 0644);
  }
  bool Asked(const std::string& text) const {
    for (const std::string& a : boxes.asked)
      if (a == text) return true;
    return false;
  }

  ScriptedBoxes boxes;
  HeldKeys keys;
  Sheet sheet;
  std::string folder;
  std::unique_ptr<CSKDoc> doc = std::make_unique<CSKDoc>(SettingsStore::Current());
};

}  // namespace iptctest
