// The portable halves of the cache-location dialog (over temporary folders), the
// custom sorts and the application mapping.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppDialogs/ApplicationMapping.h"
#include "AppDialogs/CustomSorts.h"
#include "AppDialogs/DiskCacheChanged.h"
#include "AppDialogs/UpdateCheck.h"
#include "Foundation/AppFolders.h"
#include "Foundation/XMLDocument.h"
#include "KIV/KIV.h"
#include "Settings/CPreferences.h"
#include "Settings/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The parent folders come first, because the file is written into them. Folders that already exist
// are no error, so several files can go under one root.
void Put(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  sktest::WriteFile(path, text);
}

// "<root>/old" with cache/a and ingest/b; answers the old folder.
std::string OldFolder(const std::string& root) {
  Put(root + "/old/cache/a", "thumb");
  Put(root + "/old/ingest/b", "record");
  return root + "/old";
}

}  // namespace

// The option decides only about the cache folder; the ingest records move to the new place under
// each of the three options.
TEST(CacheLocationChanged, OptionsMoveKeepOrDeleteTheOldCache) {
  struct Case {
    int option;
    const char* suffix;  // trailing slashes on the old path
    bool oldCacheStays, newCacheThere;
  };
  // Option 0 leaves the cache in neither place, 1 leaves it in the old place only, and 2 leaves it
  // in the new place only.
  const Case cases[] = {{0, "", false, false}, {1, "//", true, false}, {2, "/", false, true}};
  for (const Case& c : cases) {
    const std::string root = sktest::MakeTempDir("cachemove");
    CDiskCacheChanged dialog(OldFolder(root) + c.suffix);
    // Slashes at the end of the old path are dropped: "/old//" must give "/old/cache", not a path
    // with three slashes.
    EXPECT_EQ(dialog.OldSubfolder("cache"), root + "/old/cache");
    dialog.chosenOption = c.option;
    dialog.ApplyOK(root + "/new/");
    EXPECT_EQ(sktest::ReadFile(root + "/new/ingest/b"), "record") << c.option;
    EXPECT_FALSE(fs::exists(root + "/old/ingest")) << c.option;
    EXPECT_EQ(fs::exists(root + "/old/cache/a"), c.oldCacheStays) << c.option;
    EXPECT_EQ(fs::exists(root + "/new/cache/a"), c.newCacheThere) << c.option;
  }
  // A dialog that nobody has touched moves the cache, so the default loses nothing.
  EXPECT_EQ(CDiskCacheChanged("/x").chosenOption, CDiskCacheChanged::kMove);
}

// Option 0 would delete the new folder along with the old cache, and option 2 would move the cache
// into its own subfolder. In both cases the cache has to stay where it is, while the ingest
// records still move.
TEST(CacheLocationChanged, ANewFolderInsideTheOldCacheIsNeitherDeletedNorMovedIntoItself) {
  for (int option : {0, 2}) {
    const std::string root = sktest::MakeTempDir("nested");
    const std::string old = OldFolder(root);
    // This resolves to old/cache/newcache. Only a comparison that resolves the ".." part finds out
    // where the folder really lies.
    const std::string inside = old + "/cache/sub/../newcache";
    // The folder "sub" has to exist, since the file system follows "sub/.." step by step.
    fs::create_directories(old + "/cache/sub");
    CDiskCacheChanged dialog(old);
    dialog.chosenOption = option;
    dialog.ApplyOK(inside);
    EXPECT_EQ(sktest::ReadFile(old + "/cache/a"), "thumb") << option;
    EXPECT_EQ(sktest::ReadFile(old + "/cache/newcache/ingest/b"), "record") << option;
  }
  // The same folder spelt with a slash: nothing moves onto itself.
  const std::string root = sktest::MakeTempDir("same");
  const std::string old = OldFolder(root);
  CDiskCacheChanged same(old + "/");
  // With the default option this is a move from a folder to itself, where removing the source
  // afterwards would destroy the only copy.
  same.ApplyOK(old);
  EXPECT_EQ(sktest::ReadFile(old + "/cache/a"), "thumb");
  EXPECT_EQ(sktest::ReadFile(old + "/ingest/b"), "record");
  // The folder cache/x was never created here, so the answer must not depend on the path existing.
  EXPECT_TRUE(IsInsideOrSame(old + "/cache/x/..", old + "/cache"));
  // "cachex" begins with the same letters as "cache" but is its neighbour. The comparison must go
  // by whole path parts, not by characters.
  EXPECT_FALSE(IsInsideOrSame(old + "/cachex", old + "/cache"));
}

TEST(CacheLocationChanged, CancelPutsTheOldFolderBackAndTouchesNothing) {
  const std::string root = sktest::MakeTempDir("cancel");
  const std::string old = OldFolder(root);
  // The new path is already in force when the dialog opens, so cancelling has to restore it, both
  // in the running program and under the preference key.
  SKLibUtils::SetDiskCachePath(root + "/new");
  CDiskCacheChanged(old).ApplyCancel();
  EXPECT_EQ(SKLibUtils::GetDiskCachePath(), old);
  EXPECT_EQ(CPreferences::GetPreferences()->GetString("CachePath", ""), old);
  EXPECT_TRUE(fs::exists(old + "/cache/a"));
  EXPECT_TRUE(fs::exists(old + "/ingest/b"));
}

// The custom sorts' copies and the update schedule work on the group they are
// given; the current store's groups stay as they were. (Both save the current
// store's group, as the program does, so its values are what the file already holds.)
TEST(SmallDialogsOwnStore, CustomSortsAndUpdateScheduleUseTheGroupTheyAreGiven) {
  CPreferences::GetPreferences();  // its first use loads the current store's groups
  const ContactSheetSettings& live = GetContactSheetSettings();
  const ApplicationSettings& liveApplication = GetApplicationSettings();
  // `live` is a reference to the store, so comparing it with itself later would prove nothing. The
  // names, texts and dates are therefore copied by value before anything is changed.
  CustomSort liveSorts[kCustomSortCount];
  for (int n = 0; n < kCustomSortCount; ++n) liveSorts[n] = live.customSorts[n];
  const int liveYear = liveApplication.updateCheckYear, liveMonth = liveApplication.updateCheckMonth,
            liveDay = liveApplication.updateCheckDay, liveInterval = liveApplication.updateCheck2;
  SettingsStore own;
  // The name is built from the current one, so the two differ whatever the settings file holds.
  own.contactSheet.customSorts[1].name = liveSorts[1].name + " (own)";
  own.application.updateCheck2 = 4;  // never
  own.application.updateCheckYear = 2001;

  CustomSortWorkingCopies copies(own.contactSheet);
  EXPECT_EQ(copies.copies[1].name, liveSorts[1].name + " (own)");
  EXPECT_EQ(copies.PositionItems()[1], "2: " + liveSorts[1].name + " (own)");
  copies.copies[1].name = "changed";
  // Both sort texts are empty, so Commit has to put "{filename}" in as the primary.
  copies.copies[3] = {"empty", "", "", false};
  copies.Commit();
  EXPECT_EQ(own.contactSheet.customSorts[1].name, "changed");
  EXPECT_EQ(own.contactSheet.customSorts[3].primary, "{filename}");
  for (int n = 0; n < kCustomSortCount; ++n) {
    EXPECT_EQ(live.customSorts[n].name, liveSorts[n].name) << n;
    EXPECT_EQ(live.customSorts[n].primary, liveSorts[n].primary) << n;
  }

  // Never: nothing is scheduled; a thirty-day interval moves only the own date.
  CCheckForUpdatesDialog::CheckForUpdates(own.application);
  EXPECT_EQ(own.application.updateCheckYear, 2001);
  // The next date is counted from today, not from the stored 2001, so the year must move past it.
  own.application.updateCheck2 = 3;
  CCheckForUpdatesDialog::SetNextCheckDate(own.application);
  EXPECT_GT(own.application.updateCheckYear, 2001);
  EXPECT_GE(own.application.updateCheckMonth, 1);
  // These read the current store again through the reference and compare it with the numbers
  // copied at the start.
  EXPECT_EQ(liveApplication.updateCheck2, liveInterval);
  EXPECT_EQ(liveApplication.updateCheckYear, liveYear);
  EXPECT_EQ(liveApplication.updateCheckMonth, liveMonth);
  EXPECT_EQ(liveApplication.updateCheckDay, liveDay);
}

TEST(CustomSorts, WorkingCopiesCommitAndSnapshots) {
  CustomSortWorkingCopies copies(GetContactSheetSettings());
  // The labels count from 1 while the array counts from 0, so index 2 is shown as "3:" and index 9
  // as "10:". The names expected here are those of the current store, so a test that had changed
  // them earlier would break this one.
  EXPECT_EQ(copies.PositionItems()[2], "3: Sort by {tag} and {colorclass}");
  copies.copies[2].name = "By tag";
  EXPECT_EQ(copies.PositionItems()[2], "3: By tag");
  EXPECT_EQ(copies.PositionItems()[9], "10: Sort by {iso}");
  // Settings change only on Commit; both texts empty store "{filename}".
  copies.copies[4] = {"empty", "", "", true};
  // Only the primary is empty here. The replacement by "{filename}" needs both texts empty, so
  // this primary is stored as it is.
  copies.copies[5] = {"secondary only", "", "{lens}", false};
  EXPECT_EQ(GetContactSheetSettings().customSorts[2].name, "Sort by {tag} and {colorclass}");
  copies.Commit();
  const ContactSheetSettings& stored = GetContactSheetSettings();
  EXPECT_EQ(stored.customSorts[2].name, "By tag");
  EXPECT_EQ(stored.customSorts[4].primary, "{filename}");
  // Filling in the primary leaves the reverse flag of the same sort alone.
  EXPECT_TRUE(stored.customSorts[4].secondaryReversed);
  EXPECT_EQ(stored.customSorts[5].primary, "");
  EXPECT_EQ(stored.customSorts[5].secondary, "{lens}");

  XMLDocument document;
  ASSERT_TRUE(document.NewDocument());
  SaveCustomSortSnapshot(document, {"n", "{type}", "{iso}", true});
  // Each field starts with a value other than the saved one, so a field that loading skips is
  // noticed.
  CustomSort loaded{"x", "y", "z", false};
  ASSERT_TRUE(LoadCustomSortSnapshot(document, loaded));
  EXPECT_EQ(loaded.name, "n");
  EXPECT_EQ(loaded.primary, "{type}");
  EXPECT_EQ(loaded.secondary, "{iso}");
  EXPECT_TRUE(loaded.secondaryReversed);
  XMLDocument other;
  other.NewDocument();
  // A document with another root element is refused before any field is written, so the caller
  // keeps its sort.
  other.CreateRootElement("ClientSettings");
  CustomSort untouched{"keep", "p", "s", true};
  EXPECT_FALSE(LoadCustomSortSnapshot(other, untouched));
  EXPECT_EQ(untouched.name, "keep");
  // Missing elements empty their fields; a flag that is no number leaves the box.
  XMLDocument partial;
  partial.NewDocument();
  xmlNodePtr root = partial.CreateRootElement("CustomSortSettings");
  partial.AddTextChild(root, "Name", "only");
  // The flag is true from the sort above, so a reader that took "yes" for zero would clear it.
  partial.AddTextChild(root, "ReverseSecondaryCheckbox", "yes");
  ASSERT_TRUE(LoadCustomSortSnapshot(partial, untouched));
  EXPECT_EQ(untouched.name, "only");
  EXPECT_EQ(untouched.primary, "");
  EXPECT_TRUE(untouched.secondaryReversed);
}

// The first three bytes of a code are the letters CST and the last is the slot's digit: slot 9
// gives 0x30 + 9 = 0x39. A slot above 9 has no digit and falls back to slot 0.
TEST(ApplicationMapping, CodesRowsAndChoices) {
  EXPECT_EQ(GetCustomEditorTypeCode(0), 0x43535430u);
  EXPECT_EQ(GetCustomEditorTypeCode(9), 0x43535439u);
  EXPECT_EQ(GetCustomEditorTypeCode(10), 0x43535430u);
  EXPECT_EQ(GetCustomEditorTypeCode(0xFFFFFFFFu), 0x43535430u);
  EXPECT_EQ(CPreferences::GetApplicationKeyForType(GetCustomEditorTypeCode(0)), "Type_CST0_Application");

  ASSERT_EQ(KIVInit(), 0);
  CPreferences* prefs = CPreferences::GetPreferences();
  size_t typeRows = 0;
  std::vector<ApplicationMappingRow> rows = ApplicationMappingRows(prefs, &typeRows);
  // The rows of the file types come first, then ten for the custom editors. Slot n is therefore
  // row typeRows + n, labelled with n + 1.
  ASSERT_EQ(rows.size(), typeRows + 10);
  bool sawJPEG = false;
  // Searching backwards from position 0 can only match at the start of the text, so this is a test
  // for a prefix.
  for (size_t i = 0; i < typeRows; ++i) sawJPEG |= rows[i].text.rfind(".JPG : JPEG : ", 0) == 0;
  EXPECT_TRUE(sawJPEG);
  EXPECT_EQ(rows[typeRows + 2].text, "Custom editor #3 : Using default editor");
  EXPECT_EQ(rows[typeRows + 9].text, "Custom editor #10 : Using default editor");

  const uint32_t slot2 = GetCustomEditorTypeCode(2);
  // A path that does not exist is refused, and the slot must stay unset rather than keep a dead
  // entry.
  EXPECT_FALSE(ChooseApplicationForType(prefs, slot2, "/no/such/editor.desktop"));
  EXPECT_TRUE(prefs->IsApplicationForTypeUnset(slot2));
  const std::string editor = sktest::MakeTempDir("apps") + "/darkroom.desktop";
  sktest::WriteFile(editor, "[Desktop Entry]\n");
  EXPECT_TRUE(ChooseApplicationForType(prefs, slot2, editor));
  // The rows are finished texts, so they have to be built again to show the choice. The row has
  // just the file name; the full path comes from ApplicationMappingFullPath.
  rows = ApplicationMappingRows(prefs);
  EXPECT_EQ(rows[typeRows + 2].text, "Custom editor #3 : darkroom.desktop");
  EXPECT_EQ(ApplicationMappingFullPath(prefs, slot2), editor);

  // Copying leaves a destination key alone where the source key is empty.
  CPreferences* destination = CPreferences::CreateXMLPreferences();
  // Slot 5 is set in the destination but empty in the source, which is the case where a plain copy
  // would wipe the user's choice.
  destination->SetApplicationForType(GetCustomEditorTypeCode(5), "/keep/me");
  CopyApplicationMappingPrefs(prefs, destination);
  EXPECT_EQ(destination->GetApplicationForType(slot2), editor);
  EXPECT_EQ(destination->GetApplicationForType(GetCustomEditorTypeCode(5)), "/keep/me");
  CPreferences::DeletePreferences(destination);
  // `prefs` is the program's shared object, so the slot is emptied again for whatever uses it
  // next.
  prefs->SetApplicationForType(slot2, "");
}
