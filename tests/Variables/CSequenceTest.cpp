// Sequence numbers: parsing, formats, advancing, the recent list, the global
// sequence through the preferences, and expansions of the global one on threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PrefsTestSupport.h"
#include "ProgramServiceOverride.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsTransferSteps.h"
#include "Variables/CSequence.h"
#include "Variables/ExpandVariables.h"
#include "VariablesEngineSupport.h"
#include "VariablesTestHandlers.h"

namespace {

// The global sequence and its recent list live for the process: each case starts
// as a first start does, with none stored.
class CSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sktest::StartWithoutPreferences();
    // Init reads both the number and the recent list from the preferences, so it has to run after
    // they are emptied. The other way round, the list of the previous case could still be there.
    CSequence::InitGlobalSequence();
    // A fatal assertion in SetUp keeps gtest from running the case body at all.
    ASSERT_EQ(CSequence::GetSequenceMenuCount(), 0);
  }
};

// Only the last unbroken run of digits is the number, and everything before it is prefix:
// "Game7_0042" splits into "Game7_" and 42. The width counts the digits as typed, leading zeros
// included, so "0457" gives number 457 and width 4. Nine digits are the most accepted; ten are
// refused as too long rather than cut.
TEST_F(CSequenceTest, ParsesPrefixAndTrailingDigits) {
  const struct {
    const char* text;
    bool digitsRequired;
    int result;
    const char* prefix;
    uint32_t number;
    uint16_t width;
  } cases[] = {
      {"001", true, 0, "", 1, 3},
      {"ABC-0457", true, 0, "ABC-", 457, 4},
      {"Game7_0042", true, 0, "Game7_", 42, 4},
      {"Roll12a", true, kSequenceParseNoDigits, "Roll12a", 0, 0},
      {"Roll", false, 0, "Roll", 0, 0},
      {"A1234567890", true, kSequenceParseTooLong, "A", 0, 0},
      {"999999999", true, 0, "", 999999999, 9},
      {"", true, kSequenceParseEmpty, "", 0, 0},
  };
  for (const auto& c : cases) {
    std::string prefix;
    uint32_t number = 0;
    uint16_t width = 0;
    EXPECT_EQ(CSequence::ParseSequenceString(c.text, &prefix, &number, &width, c.digitsRequired), c.result) << c.text;
    // For the too-long and empty results the outputs are not compared, so the prefix given in
    // those rows is not checked.
    if (c.result != kSequenceParseOK && c.result != kSequenceParseNoDigits) continue;
    EXPECT_EQ(prefix, c.prefix) << c.text;
    // Without digits the whole text comes back as the prefix, while number and width have no
    // meaning and are skipped.
    if (c.result != kSequenceParseOK) continue;
    EXPECT_EQ(number, c.number) << c.text;
    EXPECT_EQ(width, c.width) << c.text;
  }
  // With no outputs to fill, the result is the empty code even though the text holds a digit.
  EXPECT_EQ(CSequence::ParseSequenceString("1", nullptr, nullptr, nullptr, true), kSequenceParseEmpty);
  // A valid text needs both parts: "0457" lacks the prefix and "CD_" lacks the number. HasPrefix
  // asks for the first part alone.
  EXPECT_TRUE(CSequence::IsValidWithPrefix("CD_0457"));
  EXPECT_FALSE(CSequence::IsValidWithPrefix("0457"));
  EXPECT_FALSE(CSequence::IsValidWithPrefix("CD_"));
  EXPECT_TRUE(CSequence::HasPrefix("CD_"));
}

TEST_F(CSequenceTest, FormatsAdvancesAndResets) {
  CSequence s;
  CSequence::SetSequence(&s, "", 999, 3);
  EXPECT_EQ(CSequence::GetSequenceString(&s), "999");
  // The flag is set by hand here; an expansion sets it when a sequence code is used.
  s.used = true;
  EXPECT_TRUE(CSequence::AdvanceIfUsed(&s, true));
  // The width is a minimum for zero padding, not a limit, so 999 at width 3 goes on to the four
  // digits of 1000.
  EXPECT_EQ(CSequence::GetSequenceString(&s), "1000");
  // The first call cleared the flag, so a second one neither advances nor returns true. One use
  // costs one number.
  EXPECT_FALSE(CSequence::AdvanceIfUsed(&s, true));
  EXPECT_EQ(s.number, 1000u);

  CSequence::SetSequence(&s, "CD_", 457, 4);
  // A reset goes back to 1 and keeps prefix and width: 457 at width 4 becomes 0001, not 1.
  CSequence::ResetSequence(&s);
  EXPECT_EQ(CSequence::GetSequenceString(&s), "CD_0001");
  CSequence::SetSequence(&s, "x", 5, 12);
  // A width above nine is cut to nine, the same limit the parser has for digits.
  EXPECT_EQ(s.width, 9);
  CSequence::SetNumber(&s, 1000000000u);
  // A number with ten digits is ignored and the old value 5 stays; 999999999 is the largest one
  // taken.
  EXPECT_EQ(s.number, 5u);
  CSequence::SetNumber(&s, 999999999u);
  EXPECT_EQ(s.number, 999999999u);

  // A path gets one closing slash if it has none. The empty path stays empty, as a slash added
  // there would turn it into the root folder.
  CSequence::SetFolderPath(&s, "/photos/card");
  EXPECT_EQ(s.folderPath, "/photos/card/");
  CSequence::SetFolderPath(&s, "/photos/");
  EXPECT_EQ(s.folderPath, "/photos/");
  CSequence::SetFolderPath(&s, "");
  EXPECT_EQ(s.folderPath, "");
}

TEST_F(CSequenceTest, CopyReservesABlockOfTheGlobalNumber) {
  // A null sequence stands for the global one in these calls.
  CSequence::SetSequence(nullptr, "J", 10, 3);
  CSequence::SetPage(nullptr, 2);
  CSequence job;
  CSequence::CopyGlobalSequence(&job, 25);
  EXPECT_EQ(job.number, 10u);
  EXPECT_EQ(job.prefix, "J");
  EXPECT_EQ(job.page, 2);
  // The job starts at 10 and the global number moves on by the 25 asked for, so 10 to 34 belong to
  // the job and the next taker starts at 35.
  EXPECT_EQ(CSequence::GetNumber(nullptr), 35u);
  // With nowhere to copy to, nothing is reserved and the global number stays.
  CSequence::CopyGlobalSequence(nullptr, 5);
  EXPECT_EQ(CSequence::GetNumber(nullptr), 35u);
}

TEST_F(CSequenceTest, RecentListMatchesByPrefixAndWidth) {
  for (const char* entry : {"CD_012", "cd_0012", "CD_0012", "X1"}) CSequence::AddToSequenceMenu(entry);
  // Entry 0 has the right prefix but width 3, and entry 1 differs in letter case; only entry 2
  // matches both "CD_" and width 4.
  EXPECT_EQ(CSequence::FindInSequenceMenu("CD_0457"), 2);
  EXPECT_EQ(CSequence::GetSequenceMenuItem(0), "CD_012");
  EXPECT_EQ(CSequence::GetSequenceMenuItem(1), "cd_0012");
  // Finding an entry also rewrites it with the text searched for, so the list holds the latest
  // number of that series.
  EXPECT_EQ(CSequence::GetSequenceMenuItem(2), "CD_0457");
  EXPECT_EQ(CSequence::FindInSequenceMenu("Q_01"), -1);
  EXPECT_EQ(CSequence::FindInSequenceMenu("Roll"), -1);
  CSequence::AddToSequenceMenu("X1");
  CSequence::RemoveFromSequenceMenu("X1");
  // One removal after the repeated add leaves three entries, so no second "X1" was kept.
  EXPECT_EQ(CSequence::GetSequenceMenuCount(), 3);
  EXPECT_EQ(CSequence::GetSequenceMenuItem(7), "");
}

TEST_F(CSequenceTest, GlobalSequenceThroughThePreferences) {
  CPreferences* prefs = CPreferences::GetPreferences();
  const struct {
    const char* stored;
    const char* global;
    const char* written;
  } cases[] = {
      {"Game7_0042", "Game7_0042", "Game7_0042"},
      {"", "001", "001"},
      {"Roll", "001", "001"},
      {"A1234567890", "001", "001"},
  };
  for (const auto& c : cases) {
    prefs->SetString("SequenceString", c.stored);
    CSequence::InitGlobalSequence();
    EXPECT_EQ(CSequence::GetGlobalSequenceString(), c.global) << c.stored;
    // When the stored text is unusable, the fallback "001" is also written back to the
    // preferences, not just used in memory.
    EXPECT_EQ(prefs->GetString("SequenceString", "?"), c.written) << c.stored;
  }
  prefs->DeleteValue("SequenceString");
  CSequence::InitGlobalSequence();
  EXPECT_EQ(CSequence::GetGlobalSequenceString(), "001");

  prefs->SetStringArray("SequenceMenu", {"CD_0012", "Q_1"});
  prefs->SetString("SequenceString", "CD_0457");
  CSequence::InitGlobalSequence();
  // Init matches the stored number against the list it has just loaded: "CD_0012" has the prefix
  // and width of "CD_0457" and is brought up to date.
  EXPECT_EQ(CSequence::GetSequenceMenuItem(0), "CD_0457");

  CSequence::SetSequence(nullptr, "CD_", 500, 4);
  // Saving writes the number and refreshes its entry in the list; "Q_1" belongs to another series
  // and keeps its text.
  CSequence::SaveGlobalSequenceAtExit(true);
  EXPECT_EQ(prefs->GetString("SequenceString", ""), "CD_0500");
  std::vector<std::string> menu;
  ASSERT_TRUE(prefs->GetStringArray("SequenceMenu", menu));
  EXPECT_EQ(menu, (std::vector<std::string>{"CD_0500", "Q_1"}));

  CSequence::ResetSequence(nullptr);
  // A reset of the global sequence reaches the preferences at once, with no save in between.
  EXPECT_EQ(prefs->GetString("SequenceString", ""), "CD_0001");
}

TEST_F(CSequenceTest, TransfersAndSeamSlots) {
  sktest::UseVariablesEngine();
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  std::unique_ptr<CPreferences> from(CPreferences::CreateXMLPreferences());
  std::unique_ptr<CPreferences> to(CPreferences::CreateXMLPreferences());
  CSequence::TransferPreferences(from.get(), to.get());
  // From an empty store the number is copied as its default, but no list is created.
  EXPECT_EQ(to->GetString("SequenceString", ""), "001");
  std::vector<std::string> menu;
  EXPECT_FALSE(to->GetStringArray("SequenceMenu", menu));

  from->SetString("SequenceString", "Z_09");
  from->SetStringArray("SequenceMenu", {"Z_01"});
  PreferencesTransferFn transfer = FindSettingsTransfer("CSequence::TransferPreferences");
  ASSERT_TRUE(transfer);
  transfer(from.get(), to.get());
  EXPECT_EQ(to->GetString("SequenceString", ""), "Z_09");
  ASSERT_TRUE(to->GetStringArray("SequenceMenu", menu));
  // The transfer copies the stored list as it is. Unlike Init, it does not bring "Z_01" up to
  // "Z_09".
  EXPECT_EQ(menu, std::vector<std::string>{"Z_01"});

  const PreferencesSequenceServices& hooks = VariablesPreferencesSequence();
  ASSERT_TRUE(hooks.setGlobalSequenceString && hooks.getGlobalSequenceString);
  hooks.setGlobalSequenceString("K-77");
  EXPECT_EQ(hooks.getGlobalSequenceString(), "K-77");
}

TEST_F(CSequenceTest, ThreadsExpandingTheGlobalSequenceNeverShareANumber) {
  sktest::UseVariablesEngine();
  sktest::SetProgramService(&ProgramServices::variables, &VariablesEngine());
  vartest::InstallTestHandlers();
  CSequence::SetSequence(nullptr, "", 1, 4);
  constexpr int kThreads = 4, kEach = 200;
  // The outer vector has its full size before any thread starts and each thread appends only to
  // its own element, so the results need no lock.
  std::vector<std::vector<std::string>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing it. The results are
    // captured by reference and outlive the threads, which are joined below.
    threads.emplace_back([t, &results] {
      for (int i = 0; i < kEach; ++i) {
        std::string text = "{seqn}";
        ExpandVariablesForImage(nullptr, nullptr, nullptr, nullptr, true, true, false, false, nullptr, false, text);
        results[t].push_back(text);
      }
    });
  }
  // Meanwhile the main thread reads and reserves as a dialog and a job would.
  for (int i = 0; i < 50; ++i) {
    CSequence job;
    CSequence::CopyGlobalSequence(&job, 2);
    (void)CSequence::GetGlobalSequenceString();
  }
  // The lists may be read only after all threads have ended.
  for (std::thread& th : threads) th.join();
  std::set<std::string> all;
  for (const auto& list : results) all.insert(list.begin(), list.end());
  // The set drops repeated texts, so 800 entries left from 4 times 200 expansions prove that no
  // number was given out twice.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  // Start 1, plus 800 expansions, plus 50 reservations of 2 gives 901. A lost update would leave
  // the number lower.
  EXPECT_EQ(CSequence::GetNumber(nullptr), 1u + kThreads * kEach + 100u);
}

}  // namespace
