// The favourites model: loading and saving FavoritePaths in order, the kinds of
// favourite, offline folders, saved searches and multi-folders with their files,
// removal, volumes coming and going, renames and the Trash.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Browser/FavoritesViewData.h"
#include "Browser/MultiFolderNode.h"
#include "Browser/SearchNode.h"
#include "Foundation/AfxMessageBoxSeam.h"
#include "Foundation/AppUtils.h"
#include "Foundation/DiskUtils.h"
#include "Foundation/PathUtils.h"
#include "Foundation/XMLDocument.h"
#include "Settings/CPreferences.h"
#include "Settings/SKNotificationCenter.h"
#include "SettingsStoreSupport.h"
#include "TestSupport.h"
#include "tests/support/ProgramServiceOverride.h"

namespace {

using sktest::MakeTempDir;
using sktest::ReadFile;
using sktest::WriteFile;

// A new folder with exactly this name (MakeTempDir adds a suffix).
std::string NamedDir(const std::string& name) {
  // The suffix goes on the parent folder, so the last component is exactly the given name and a
  // test can compare it with a node's itemName.
  const std::string path = MakeTempDir("base") + "/" + name;
  DiskUtils::CreateDirectoryPath(path + "/");
  return path;
}

// Answers each message box with the preset answer and keeps its text. Here 6 stands for Yes and 7
// for No, so a test sets answer before the call that may ask, and an empty texts shows that
// nothing was asked.
struct ScriptedBoxes : AfxMessageBoxSeam {
  int answer = 6;
  std::vector<std::string> texts;
  int AfxMessageBox(const std::string& text, int, int) override {
    texts.push_back(text);
    return answer;
  }
  int DoModal(WindowHandle&) override { return 2; }
  bool IsModalRunLoop() override { return false; }
  bool IsEventTrackingRunLoop() override { return false; }
};

// Counts alert sounds, which lets the rename test tell a refusal with a beep from a silent one.
struct CountingNative : AppNativeSeam {
  int beeps = 0;
  void PlayAlertSound() override { ++beeps; }
};

// Each test gets its own preferences object and folder, and the boxes and sounds go to recorders
// held by the fixture. The model keeps a raw pointer to prefs and a callback into the fixture, so
// it has to be gone before the fixture's members are.
class FavoritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs.reset(CPreferences::CreateXMLPreferences());
    prefsFolder = MakeTempDir("prefs") + "/";
    sktest::SetProgramService(&ProgramServices::messageBox, &boxes);
    sktest::SetProgramService(&ProgramServices::native, &native);
  }
  // Tests leave their last model to be deleted here. A test that deletes its own model relies on
  // sharedInstanceIfAny() giving null afterwards, since the delete would otherwise run twice. The
  // service pointers are cleared because boxes and native die with the fixture, and the name
  // dialog because it may refer to a finished test's locals.
  void TearDown() override {
    delete FavoritesViewData::sharedInstanceIfAny();
    FavoritesViewData::SetMultiFolderNameDialog(nullptr);
    sktest::SetProgramService(&ProgramServices::multiFolderFavorites, nullptr);
    sktest::SetProgramService(&ProgramServices::messageBox, nullptr);
    sktest::SetProgramService(&ProgramServices::native, nullptr);
  }
  // Replaces the shared model with one built from the same preferences, so a second call within a
  // test acts like a restart of the program. Pointers to the earlier model and its nodes are
  // dangling after that. The result stays the shared instance and is deleted by the next Make or
  // by TearDown.
  FavoritesViewData* Make() {
    delete FavoritesViewData::sharedInstanceIfAny();
    FavoritesViewData::Sources sources;
    sources.preferences = prefs.get();
    sources.preferencesFolder = prefsFolder;
    // The list is read from the member at each call, not fixed when the model is built.
    sources.volumes = [this] { return volumes; };
    return new FavoritesViewData(sources);
  }
  void Store(const std::vector<std::string>& paths) { prefs->SetStringArray(kFavoritePathsKey, paths); }
  std::vector<std::string> Stored() {
    std::vector<std::string> paths;
    prefs->GetStringArray(kFavoritePathsKey, paths);
    return paths;
  }
  static FileSysNode* At(FavoritesViewData* model, long i) { return model->rootNode()->childAtIndex(i, 1); }
  // Builds the smallest document the model can take: a root and an InternalName. The placeholder
  // text is meant to be overwritten, because adding a favourite stores the chosen name in that
  // element.
  static std::unique_ptr<XMLDocument> Doc(const std::string& root) {
    auto doc = std::make_unique<XMLDocument>();
    doc->NewDocument();
    xmlNodePtr r = doc->CreateRootElement(root);
    doc->AddTextChild(r, "InternalName", "placeholder");
    return doc;
  }

  std::unique_ptr<CPreferences> prefs;
  std::string prefsFolder;
  std::vector<NavigatorPlace> volumes;
  ScriptedBoxes boxes;
  CountingNative native;
};

TEST_F(FavoritesTest, OrderSurvivesSaveAndReloadAndAddsGoToTheEnd) {
  const std::string z = NamedDir("Zed"), a = NamedDir("Ant"), m = NamedDir("Mid");
  Store({z, "", a});
  FavoritesViewData* model = Make();
  ASSERT_EQ(model->rootNode()->childrenCount(), 2u);
  EXPECT_EQ(At(model, 0)->itemName(), "Zed");
  model->addPathToFavorites(m);
  // Adding a path that is already listed neither repeats it nor moves it: the stored order stays
  // Zed, Ant, Mid.
  model->addPathToFavorites(a);  // already there
  EXPECT_EQ(Stored(), (std::vector<std::string>{z, a, m}));
  FavoritesViewData* again = Make();
  // Index 2 being Mid shows that list order wins over sorting: by name, Mid would come second in
  // either direction.
  EXPECT_EQ(At(again, 2)->pathName(), m);
  EXPECT_TRUE(again->pathExists(a));
  // Paths are compared as stored text, so a trailing slash makes a different path.
  EXPECT_FALSE(again->pathExists(a + "/"));
}

// The shared model outlives the settings stores of the cases that made it: the
// defaults read and write the preferences of whichever store is current.
TEST_F(FavoritesTest, TheDefaultPreferencesAreTheCurrentStoresAtEachUse) {
  const std::string a = NamedDir("Ant"), b = NamedDir("Bee");
  // The model is built directly here and not through Make, so an earlier shared one has to be
  // removed first.
  delete FavoritesViewData::sharedInstanceIfAny();
  FavoritesViewData::Sources sources = FavoritesViewData::DefaultSources();
  sources.preferencesFolder = prefsFolder;
  sources.volumes = [this] { return volumes; };
  // Declared outside the inner block so that the model lives on after the store it was loaded from
  // has ended.
  std::unique_ptr<FavoritesViewData> model;
  SettingsStore second;
  {
    // This store is current only inside the block. The model reads its first favourite from it and
    // must not hold on to its preferences afterwards.
    sktest::OwnSettings first;
    CPreferences::GetPreferences()->SetStringArray(kFavoritePathsKey, {a});
    model = std::make_unique<FavoritesViewData>(sources);
    EXPECT_TRUE(model->pathExists(a));
  }
  sktest::CurrentStore use(second);
  model->addPathToFavorites(b);
  std::vector<std::string> stored;
  ASSERT_TRUE(CPreferences::GetPreferences()->GetStringArray(kFavoritePathsKey, stored));
  // The second store was never given the first path. Finding both there shows that a save writes
  // the model's whole list and does not append to what is stored.
  EXPECT_EQ(stored, (std::vector<std::string>{a, b}));
}

// Only the first of the six paths is created on disk. The other kinds must therefore come from the
// ending of the path, since there is no file to look at.
TEST_F(FavoritesTest, KindsFollowThePathAlone) {
  const std::string mf = prefsFolder + "MultiFolders/Trip.multiFolder";
  auto doc = Doc("MultiFolder");
  xmlNodePtr root = doc->GetRootElement();
  // The inner name differs from the file name Trip, so the check on itemName shows which of the
  // two is displayed.
  doc->SetContent(doc->FindChild(root, "InternalName"), "Road Trip");
  ASSERT_TRUE(doc->SaveToFile(mf));
  Store({mf, "/gone/Lost.multiFolder", "/gone/Find.savedSearch", "/gone/Caps.MULTIFOLDER", "/Volumes/Card/DCIM",
         "/gone/folder"});
  FavoritesViewData* model = Make();
  ASSERT_EQ(model->rootNode()->childrenCount(), 6u);
  EXPECT_TRUE(At(model, 0)->isMultiFolderNode());
  EXPECT_EQ(At(model, 0)->itemName(), "Road Trip");
  EXPECT_TRUE(At(model, 1)->isMultiFolderNode());
  // With no file to read an inner name from, the name falls back to the file name without its
  // extension.
  EXPECT_EQ(At(model, 1)->itemName(), "Lost");
  // A multi-folder whose document is missing does not count as offline, while the plain folders
  // further down do.
  EXPECT_FALSE(At(model, 1)->isOffline());
  EXPECT_TRUE(At(model, 2)->isSearchNode());
  EXPECT_EQ(At(model, 2)->itemName(), "Find");
  // The extension is matched by case: .MULTIFOLDER is taken for an ordinary folder, and as that
  // folder does not exist it is offline.
  EXPECT_FALSE(At(model, 3)->isMultiFolderNode());
  EXPECT_TRUE(At(model, 3)->isOffline());
  EXPECT_EQ(At(model, 4)->itemName(), "DCIM");
  EXPECT_TRUE(At(model, 4)->isOffline());
  EXPECT_TRUE(At(model, 5)->isOffline());
  // Multi-folder and search IDs start from different bases, 1000 and 100000. Only the lower bounds
  // are checked, because the exact value depends on how many nodes were numbered before.
  EXPECT_GE(static_cast<MultiFolderNode*>(At(model, 0))->nodeID(), 1000u);
  EXPECT_GE(static_cast<SearchNode*>(At(model, 2))->nodeID(), 100000u);
}

TEST_F(FavoritesTest, OfflineFavouritesKeepTheirStoredPathAndComeBackOnMount) {
  const std::string folder = MakeTempDir("Card");
  DiskUtils::CreateDirectoryPath(folder + "/Sub/");
  Store({folder});
  FavoritesViewData* model = Make();
  FileSysNode* node = At(model, 0);
  EXPECT_EQ(node->childrenCount(), 1u);
  // Renaming the folder away stands in for pulling out its volume, and renaming it back for the
  // return.
  const std::string moved = folder + "-away";
  ASSERT_TRUE(DiskUtils::Rename(folder, moved));
  // The node is kept and marked offline, not replaced, so the pointer taken above stays usable
  // through both volume calls. Its children are dropped with the folder.
  model->volumeUnmounted();
  EXPECT_TRUE(node->isOffline());
  EXPECT_EQ(node->childrenCount(), 0u);
  // Saving while offline must write the path that was loaded. Otherwise the favourite would be
  // lost, or tied to the wrong place, before its volume returns.
  model->save();
  EXPECT_EQ(Stored(), std::vector<std::string>{folder});

  ASSERT_TRUE(DiskUtils::Rename(moved, folder));
  // The same node comes online again and reads its subfolder afresh.
  model->volumeMounted();
  EXPECT_FALSE(node->isOffline());
  EXPECT_EQ(node->childrenCount(), 1u);
}

TEST_F(FavoritesTest, AFolderRenamedBehindTheProgramsBackIsSavedUnderItsNewName) {
  const std::string folder = MakeTempDir("Before");
  Store({folder});
  FavoritesViewData* model = Make();
  // GetParentPath ends in a slash, so adding a name to it gives a sibling of the folder.
  const std::string after = PathUtils::GetParentPath(folder) + "After";
  ASSERT_TRUE(DiskUtils::Rename(folder, after));
  // Unlike the offline test, no volumeUnmounted call comes before this save. The node is still
  // online, so the save follows the folder to its new name; an offline node would have kept the
  // old path.
  model->save();
  EXPECT_EQ(Stored(), std::vector<std::string>{after});
}

TEST_F(FavoritesTest, SavedSearchNamesAndReplacing) {
  FavoritesViewData* model = Make();
  auto settings = Doc("SearchSettings");
  // Slash and colon both become "-" in the file name, giving a-b-c.savedSearch, while the name as
  // typed is kept inside the document and shown in the list.
  model->addSearchToFavorites("a/b:c", *settings);
  const std::string path = prefsFolder + "SavedSearches/a-b-c.savedSearch";
  ASSERT_EQ(model->rootNode()->childrenCount(), 1u);
  EXPECT_EQ(At(model, 0)->pathName(), path);
  EXPECT_EQ(At(model, 0)->itemName(), "a/b:c");
  EXPECT_EQ(FavoritesViewData::getInternalDocumentName(path, "x"), "a/b:c");
  EXPECT_TRUE(boxes.texts.empty());

  const std::string before = ReadFile(path);
  boxes.answer = 7;  // No: nothing written
  // Changes the document's content so that a file which was written again can be told from one
  // left alone.
  xmlNodePtr extra = settings->AddTextChild(settings->GetRootElement(), "Extra", "1");
  model->addSearchToFavorites("a/b:c", *settings);
  EXPECT_EQ(ReadFile(path), before);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "A saved search already exists with that name.  Replace?");

  boxes.answer = 6;  // Yes: the file changes, no second favourite
  model->addSearchToFavorites("a/b:c", *settings);
  EXPECT_NE(ReadFile(path), before);
  EXPECT_EQ(model->rootNode()->childrenCount(), 1u);
  (void)extra;

  // A name that only differs in what becomes "-" maps to the same file.
  model->addSearchToFavorites("a:b/c", *settings);
  // The answer is still Yes, so "a:b/c" also becomes a-b-c and replaces that file. One file means
  // one favourite, whatever the typed name was.
  EXPECT_EQ(model->rootNode()->childrenCount(), 1u);
  EXPECT_EQ(Stored(), std::vector<std::string>{path});
}

TEST_F(FavoritesTest, MultiFoldersThroughTheNameDialogAndTheirFiles) {
  FavoritesViewData* model = Make();
  auto definition = Doc("MultiFolder");
  // An ID of 0 means that nothing was added.
  EXPECT_EQ(model->addMultiFolderToFavorites("Trip", *definition), 0u);  // no dialog: cancelled
  std::string proposed;
  // The dialog gets the proposed name and returns the final one. Its answer differs from the
  // proposal on purpose, which shows that the file is named after the answer.
  FavoritesViewData::SetMultiFolderNameDialog([&](const std::string& p) {
    proposed = p;
    return std::string("Trip 2024");
  });
  const uint32_t id = model->addMultiFolderToFavorites("Trip", *definition);
  EXPECT_EQ(proposed, "Trip");
  ASSERT_NE(id, 0u);
  const std::string path = prefsFolder + "MultiFolders/Trip 2024.multiFolder";
  EXPECT_EQ(At(model, 0)->pathName(), path);
  EXPECT_EQ(FavoritesViewData::getInternalDocumentName(path, ""), "Trip 2024");

  XMLDocument loaded;
  ASSERT_TRUE(model->loadMultiFolderFavorite(id, loaded));
  // An ID that belongs to no favourite is refused.
  EXPECT_FALSE(model->loadMultiFolderFavorite(id + 1, loaded));
  // Documents reach the same file through the program's favourites service.
  sktest::SetProgramService(&ProgramServices::multiFolderFavorites, &FavoritesViewData::DocumentsSeam());
  XMLDocument throughSeam;
  EXPECT_TRUE(GetMultiFolderFavoritesSeam().LoadMultiFolderFavorite(id, throughSeam));
  auto changed = Doc("MultiFolder");
  changed->AddTextChild(changed->GetRootElement(), "Marker", "yes");
  // Saving by ID overwrites the file behind that favourite, with no dialog and no question.
  ASSERT_TRUE(model->saveMultiFolderFavorite(id, *changed));
  EXPECT_NE(ReadFile(path).find("Marker"), std::string::npos);

  boxes.answer = 7;
  // The dialog still returns "Trip 2024", which now exists. The No answer makes the call return 0,
  // just like a cancelled dialog.
  EXPECT_EQ(model->addMultiFolderToFavorites("Trip", *definition), 0u);
  EXPECT_EQ(boxes.texts.back(), "A Multi-Folder already exists with that name.  Replace?");

  // Once the model is gone, documents find no favourite and add none.
  delete model;
  // The service object outlives the model and stays installed, so each call has to cope with there
  // being no model.
  EXPECT_FALSE(GetMultiFolderFavoritesSeam().LoadMultiFolderFavorite(id, throughSeam));
  EXPECT_FALSE(GetMultiFolderFavoritesSeam().SaveMultiFolderFavorite(id, *changed));
  EXPECT_EQ(GetMultiFolderFavoritesSeam().AddMultiFolderToFavorites("Trip", *definition), 0u);
}

TEST_F(FavoritesTest, RemovingDeletesOnlyDocumentFiles) {
  const std::string folder = MakeTempDir("Keep");
  FavoritesViewData* model = Make();
  model->addPathToFavorites(folder);
  auto settings = Doc("SearchSettings");
  model->addSearchToFavorites("Find", *settings);
  const std::string search = prefsFolder + "SavedSearches/Find.savedSearch";
  ASSERT_TRUE(DiskUtils::PathExists(search));

  FileSysNode stranger("Keep", folder, 0);  // same path as a favourite: that favourite goes
  // The folder was added first, so index 1 is the saved search. Its file belongs to the favourite
  // and is deleted with it.
  model->removeNodeFromFavorites(At(model, 1));
  EXPECT_FALSE(DiskUtils::PathExists(search));
  // This node is not in the model's tree, so the favourite is found by its path. The folder itself
  // must stay on disk, as only the entry is removed.
  model->removeNodeFromFavorites(&stranger);
  EXPECT_TRUE(DiskUtils::IsDirectory(folder));
  EXPECT_EQ(model->rootNode()->childrenCount(), 0u);
  EXPECT_TRUE(Stored().empty());
}

TEST_F(FavoritesTest, TrashRemovesFavouritesOnlyButAlwaysRefreshes) {
  const std::string folder = MakeTempDir("Fav");
  ASSERT_TRUE(DiskUtils::CreateDirectoryPath(folder + "/Sub/"));
  Store({folder});
  FavoritesViewData* model = Make();
  int refreshes = 0;
  int id = SKNotificationCenter::AddObserver(VTFavoritesViewRefreshVisible, [&](const std::string&) { ++refreshes; });
  // The folder is removed from disk before the model is told, in the order a real move to the
  // Trash would have.
  ASSERT_TRUE(DiskUtils::DeleteDirectory(folder + "/Sub"));
  // The subfolder is no favourite itself, so the list keeps its one entry. The refresh is still
  // posted, since the pane may be showing the subfolder below its parent.
  model->handlePathTrashed(folder + "/Sub");
  EXPECT_EQ(model->rootNode()->childrenCount(), 1u);
  EXPECT_EQ(refreshes, 1);
  model->handlePathTrashed(folder);
  EXPECT_EQ(model->rootNode()->childrenCount(), 0u);
  EXPECT_EQ(refreshes, 2);
  // The observer refers to the local counter, so it has to go before the test returns.
  SKNotificationCenter::RemoveObserver(id);
}

TEST_F(FavoritesTest, RenamedFavouriteFolderTakesTheNewPath) {
  const std::string folder = MakeTempDir("Old");
  Store({folder});
  FavoritesViewData* model = Make();
  // A separate node for the same folder, not part of the model. Renaming it has to reach the
  // favourite with the matching path.
  FileSysNode elsewhere("Old", folder, 0);
  ASSERT_TRUE(elsewhere.renameTo("New"));
  EXPECT_EQ(At(model, 0)->pathName(), PathUtils::GetParentPath(folder) + "New");
  EXPECT_EQ(At(model, 0)->itemName(), "New");
}

TEST_F(FavoritesTest, SavedSearchRename) {
  FavoritesViewData* model = Make();
  auto settings = Doc("SearchSettings");
  model->addSearchToFavorites("One", *settings);
  model->addSearchToFavorites("Two", *settings);
  auto* one = static_cast<SearchNode*>(At(model, 0));
  uint32_t seenID = 0;
  std::string seenName;
  // Other favourite name changes come through the same observers, so the callback picks out those
  // of saved searches.
  int id = FavoriteNodeNotifications::AddObserver([&](const FavoriteNodeNameNotification& note) {
    if (note.name != VTSearchNodeNameChanged) return;
    seenID = note.nodeID;
    seenName = note.newName;
  });

  // The target name belongs to another saved search. The rename is refused with a beep, so that
  // search's file is not overwritten.
  EXPECT_FALSE(one->renameTo("Two"));  // onto another file
  EXPECT_EQ(native.beeps, 1);
  EXPECT_FALSE(one->renameTo("One"));  // onto itself: no sound
  EXPECT_EQ(native.beeps, 1);
  EXPECT_EQ(one->itemName(), "One");

  // A successful rename changes four things together: the file's path, the displayed name, the
  // name inside the document and, through the notification, what observers know. The ID stays the
  // same, which is how an observer finds the search again.
  ASSERT_TRUE(one->renameTo("Uno"));
  const std::string path = prefsFolder + "SavedSearches/Uno.savedSearch";
  EXPECT_EQ(one->pathName(), path);
  EXPECT_EQ(one->itemName(), "Uno");
  EXPECT_EQ(FavoritesViewData::getInternalDocumentName(path, ""), "Uno");
  EXPECT_EQ(seenID, one->nodeID());
  EXPECT_EQ(seenName, "Uno");
  EXPECT_FALSE(DiskUtils::PathExists(prefsFolder + "SavedSearches/One.savedSearch"));
  FavoriteNodeNotifications::RemoveObserver(id);
}

TEST_F(FavoritesTest, ImportExportCopiesTheList) {
  std::unique_ptr<CPreferences> target(CPreferences::CreateXMLPreferences());
  // The target starts with an entry so that copying from empty preferences has something to clear:
  // the copy replaces the list and does not merge.
  target->SetStringArray(kFavoritePathsKey, {"/old"});
  std::unique_ptr<CPreferences> empty(CPreferences::CreateXMLPreferences());
  FavoritesViewData::importExportPreferencesFrom(empty.get(), target.get());
  // Filled beforehand so that the emptiness check below cannot pass merely because the list began
  // empty.
  std::vector<std::string> list = {"x"};
  target->GetStringArray(kFavoritePathsKey, list);
  EXPECT_TRUE(list.empty());
  Store({"/a", "/b"});
  FavoritesViewData::importExportPreferencesFrom(prefs.get(), target.get());
  target->GetStringArray(kFavoritePathsKey, list);
  EXPECT_EQ(list, (std::vector<std::string>{"/a", "/b"}));
}

}  // namespace
