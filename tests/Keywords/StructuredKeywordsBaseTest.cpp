/*
 * Runs the structured keywords window's logic without a display, on a bare subclass and one small
 * vocabulary held by a model that windows can share. The window tests set public controls, select,
 * find or edit nodes, and then read back the path, collection, status text or selection. Edits go
 * through one window to the shared model, and a second window shows that it was told. The last two
 * tests need no window: they check how field text is joined and what a worker reports before its
 * first step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Keywords/CVKeywordsWorker.h"
#include "Keywords/ControlledVocabularyDataModel.h"
#include "Keywords/StructuredKeywordsBase.h"
#include "Metadata/IIMDataSets.h"
#include "Settings/PreferencesStructuredKeywords.h"
#include "Settings/SettingsStore.h"
#include "SettingsStoreSupport.h"

namespace {

// Dog lies below the category Breeds, so a path to it crosses an entry that adds no keyword. Dog
// and the top entry Dogs both contain "dog", which gives the find test two hits.
const char kVocabulary[] =
    "Animals\n\t{Beasts}\n\t[Breeds]\n\t\tDog\n\t\t\t{Canine}\n\t\t\t{Hound}\n\t\t\tPoodle\n\t\t\t\t{Caniche}\n"
    "\tCat\nDogs\n";

class Window : public StructuredKeywordsBase {
 public:
  // Binds to the current store; the other constructor takes a store, so a test can tell the two
  // apart.
  explicit Window(ControlledVocabularyDataModel* model) : Window(GetStructuredKeywordsSettings(), model) {}
  Window(StructuredKeywordsSettings& settings, ControlledVocabularyDataModel* model)
      : StructuredKeywordsBase(settings, model) {}
  int reloads = 0;
  int findUpdates = 0;

 protected:
  void VocabularyReloaded() override { ++reloads; }
  void FindUpdated() override { ++findUpdates; }
};

class StructuredKeywordsBaseTest : public ::testing::Test, protected sktest::OwnSettings {
 protected:
  // The window already exists when this runs, so it was built on a model into which nothing had
  // been parsed yet.
  void SetUp() override { ControlledVocabularyDataModel::ParseVocabularyText(model.GetRoot(), kVocabulary); }
  // The field separator is set by a free function and not kept in the fixture, so a test that
  // changes it to a semicolon must not pass it on.
  void TearDown() override { IPTCSetFieldSeparator(','); }
  // Exact search ignores case, and the first hit is enough because no two names in the vocabulary
  // match. Look a node up again after an edit: the pointer dies with its subtree.
  CVNode* Node(const std::string& name) {
    std::vector<CVNode*> found;
    model.GetRoot()->Find(name, true, found);
    return found.empty() ? nullptr : found.front();
  }
  // Declared before the window, which takes its address, and therefore destroyed after it.
  ControlledVocabularyDataModel model;
  Window window{&model};
};

}  // namespace

TEST_F(StructuredKeywordsBaseTest, PathsWithSynonymsReverseAndSeparator) {
  struct Case {
    const char* entry;
    // 0 adds no synonyms, 1 those of the selected entry, 2 those of each keyword on the path.
    // Poodle with 2 gives Beasts behind Animals, Canine and Hound behind Dog, and Caniche last.
    // Reversing turns the keywords round, but a synonym still follows its own keyword.
    int synonyms;
    bool reverse;
    bool bar;
    const char* path;
  } cases[] = {
      {"Poodle", 2, false, false, "Animals, Beasts, Dog, Canine, Hound, Poodle, Caniche"},
      {"Poodle", 1, false, false, "Animals, Dog, Poodle, Caniche"},
      {"Poodle", 0, false, false, "Animals, Dog, Poodle"},
      {"Poodle", 0, true, false, "Poodle, Dog, Animals"},
      {"Poodle", 1, true, false, "Poodle, Caniche, Dog, Animals"},
      {"Poodle", 0, false, true, "Animals | Dog | Poodle"},
      {"Poodle", 1, true, true, "Poodle | Caniche | Dog | Animals"},
      {"Breeds", 2, false, false, "Animals, Beasts"},  // the category itself adds nothing
      {"Cat", 0, false, false, "Animals, Cat"},
      {"Dogs", 2, false, false, "Dogs"},
  };
  for (const Case& c : cases) {
    window.synonymsIndex = c.synonyms;
    window.reverseHierarchy = c.reverse;
    window.useSeparator = c.bar;
    window.SelectNode(Node(c.entry));
    EXPECT_EQ(window.SelectedPath(), c.path) << c.entry << " " << c.synonyms << c.reverse << c.bar;
  }
  window.SetSelection({});
  EXPECT_EQ(window.SelectedPath(), "");
  // The keyword text holds the entry and its synonyms without the ancestors. The last case left
  // the bar off, so commas join them.
  window.synonymsIndex = 1;
  window.SelectNode(Node("Dog"));
  EXPECT_EQ(window.SelectedKeywordText(), "Dog, Canine, Hound");
}

TEST_F(StructuredKeywordsBaseTest, CollectionDropsRepeatsAndSorts) {
  window.collection = "Cat";
  // The second dog repeats the first apart from case and Cat is already there, so one entry is
  // added.
  window.AddToCollection("Dog, dog, Cat");
  EXPECT_EQ(window.collection, "Cat, Dog");
  // The text is split at the field separator only, so this is one entry and the Dog inside it is
  // no repeat.
  window.AddToCollection("Animals | Dog");
  EXPECT_EQ(window.collection, "Cat, Dog, Animals | Dog");
  window.sortCollection = true;
  // Adding nothing still applies the sort that was just switched on.
  window.AddToCollection("");
  EXPECT_EQ(window.collection, "Animals | Dog, Cat, Dog");
  // With a semicolon as separator "b; A" is two entries, and sorting is still on, so A comes
  // first.
  IPTCSetFieldSeparator(';');
  window.collection = "b; A";
  window.AddToCollection("c");
  EXPECT_EQ(window.collection, "A; b; c");
}

TEST_F(StructuredKeywordsBaseTest, FindThresholdsAndWrappingSteps) {
  // The threshold code against how many entries were found.
  struct Case {
    int code;
    size_t count;
    // Codes 5, 6 and 8 are tried on both sides of their limits: 5 and 6, 10 and 11, 20 and 21
    // finds. Codes 0, 9 and -1 show no list even for 100.
    bool list;
  } cases[] = {{0, 100, false}, {1, 1, true},  {2, 1, false}, {2, 2, true},  {3, 2, false}, {4, 4, true},
               {5, 5, false},   {5, 6, true},  {6, 10, false}, {6, 11, true}, {7, 16, true}, {8, 20, false},
               {8, 21, true},   {9, 100, false}, {-1, 100, false}};
  for (const Case& c : cases) {
    GetStructuredKeywordsSettings().showFindWhen = c.code;
    EXPECT_EQ(ShouldShowStructuredKeywordsFindResults(GetStructuredKeywordsSettings(), c.count), c.list)
        << c.code << " " << c.count;
  }
  GetStructuredKeywordsSettings().showFindWhen = 0;
  window.findExact = false;
  // False means the search was not made, here for a single letter. A search that finds nothing
  // returns true, as zebra does below.
  EXPECT_FALSE(window.Find("d"));
  ASSERT_TRUE(window.Find("dog"));
  EXPECT_EQ(window.FindStatus(), "found 2 items");
  EXPECT_TRUE(window.NextPreviousEnabled());
  EXPECT_EQ(window.SelectedNode()->GetName(), "Dog");
  window.Next();
  EXPECT_EQ(window.FindStatus(), "2 of 2 items");
  // Stepping past the last find wraps to the first, and stepping back from the first wraps to the
  // last.
  window.Next();
  EXPECT_EQ(window.FindStatus(), "1 of 2 items");
  EXPECT_EQ(window.SelectedNode()->GetName(), "Dog");
  window.Previous();
  EXPECT_EQ(window.FindStatus(), "2 of 2 items");
  EXPECT_EQ(window.SelectedNode()->GetName(), "Dogs");
  window.findExact = true;
  ASSERT_TRUE(window.Find("cat"));
  EXPECT_EQ(window.FindStatus(), "found one item");
  EXPECT_FALSE(window.NextPreviousEnabled());
  ASSERT_TRUE(window.Find("zebra"));
  EXPECT_EQ(window.FindStatus(), "text not found");
  // Two finds now reach the threshold, so the choice is left to the list. The index counts from
  // zero, so 1 is Dogs.
  GetStructuredKeywordsSettings().showFindWhen = 2;
  window.findExact = false;
  ASSERT_TRUE(window.Find("dog"));
  ASSERT_TRUE(window.FindWantsList());
  window.ChooseFound(1);
  window.FinishFind();
  EXPECT_EQ(window.SelectedNode()->GetName(), "Dogs");
}

// A window over a store of its own loads its controls from that store, saves them
// there and asks it when to list the finds; the current store keeps its values.
TEST_F(StructuredKeywordsBaseTest, AWindowReadsAndWritesTheStoreItIsGiven) {
  StructuredKeywordsSettings& current = GetStructuredKeywordsSettings();
  const auto set = [](StructuredKeywordsSettings& s, int synonyms, bool on) {
    s.addSynonyms = synonyms;
    // Kept opposite to the other switches, so a mix-up between the fields shows.
    s.findExact = !on;
    s.reverseHierarchy = s.sortCollection = s.useUserSeparator = on;
    s.showFindWhen = on ? 1 : 0;
  };
  const auto expect = [](const StructuredKeywordsSettings& s, int synonyms, bool on) {
    EXPECT_EQ(s.addSynonyms, synonyms);
    EXPECT_EQ(s.findExact, !on);
    EXPECT_EQ(s.reverseHierarchy, on);
    EXPECT_EQ(s.sortCollection, on);
    EXPECT_EQ(s.useUserSeparator, on);
  };
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    SettingsStore own;
    StructuredKeywordsSettings& mine = own.structuredKeywords;
    set(mine, 1, on);
    set(current, 2, !on);
    // The current store holds the opposite switches and 2 for synonyms, so loading from it would
    // fail the checks that follow.
    Window other(mine, &model);
    other.LoadBaseSettings();
    EXPECT_EQ(other.synonymsIndex, 1);
    EXPECT_EQ(other.findExact, !on);
    EXPECT_EQ(other.reverseHierarchy, on);
    EXPECT_EQ(other.sortCollection, on);
    EXPECT_EQ(other.useSeparator, on);
    EXPECT_EQ(ShouldShowStructuredKeywordsFindResults(mine, 1), on);
    // The window's values are saved into its store only.
    set(current, 1, on);
    // Every control now differs from what both stores hold, so a save into the wrong one would
    // show.
    other.synonymsIndex = 0;
    other.findExact = on;
    other.reverseHierarchy = other.sortCollection = other.useSeparator = !on;
    other.SaveBaseSettings();
    expect(mine, 0, !on);
    expect(current, 1, on);
  }
}

TEST_F(StructuredKeywordsBaseTest, AnEditInOneWindowReloadsTheOther) {
  Window other(&model);
  other.SelectNode(Node("Poodle"));
  window.SelectNode(Node("Cat"));
  // Plants a pointer to the entry about to be deleted; the delete has to empty this list.
  model.FoundNodes().push_back(Node("Dog"));
  window.DeleteNode(Node("Dog"));
  EXPECT_EQ(other.reloads, 1);
  EXPECT_TRUE(model.FoundNodes().empty()) << "found entries may point into the deleted subtree";
  ASSERT_NE(other.SelectedNode(), nullptr);
  EXPECT_EQ(other.SelectedNode()->GetName(), "Breeds") << "the selection keeps the names that survive";
  EXPECT_EQ(window.SelectedNode()->GetName(), "Cat");
  // Cut, paste and rename keep both windows on live nodes.
  window.CutNode(Node("Cat"));
  EXPECT_TRUE(window.HasCutNode());
  // Cutting the selected entry moves the selection to its parent; pasting then selects the entry
  // in its new place.
  EXPECT_EQ(window.SelectedNode()->GetName(), "Animals");
  window.PasteInto(Node("Breeds"));
  EXPECT_FALSE(window.HasCutNode());
  EXPECT_EQ(window.SelectedNode()->GetPath(), "Animals:Breeds:Cat");
  // Brackets would turn the keyword into a category when read back. The next name is trimmed to
  // Cat, which changes nothing, so it is refused too.
  EXPECT_FALSE(window.RenameNode(window.SelectedNode(), "[Cat]"));
  EXPECT_FALSE(window.RenameNode(window.SelectedNode(), " Cat "));
  EXPECT_TRUE(window.RenameNode(window.SelectedNode(), "  Kitten "));
  EXPECT_EQ(window.SelectedNode()->GetPath(), "Animals:Breeds:Kitten");
  // One reload each for the delete, the cut, the paste and the rename that succeeded; the refused
  // renames add none.
  EXPECT_EQ(other.reloads, 4);
  CVNode* synonym = window.AddChildOf(Node("Kitten"), true);
  EXPECT_TRUE(synonym->IsSynonym());
  EXPECT_EQ(window.SelectedNode(), synonym);
  window.CutNode(Node("Kitten"));
  window.CutNode(Node("Dogs"));  // the first cut entry is gone
  window.PasteInto(model.GetRoot());
  std::string text;
  model.GetRoot()->AppendText(text);
  EXPECT_EQ(text, "Animals\n\t{Beasts}\n\t[Breeds]\nDogs\n");
}

// In a list, pieces are compared and joined untrimmed: the space before Dog stays and the joint
// adds another, hence two spaces. In "c;b" the b equals the one present and is dropped.
TEST(CVKeywordsWorkerText, AppendAndReplace) {
  struct Case {
    const char* current;
    const char* text;
    bool append;
    // Without it the text is a caption: two spaces follow a full stop, a comma and a space follow
    // a letter, and nothing is added after a blank or to an empty field.
    bool list;
    char separator;
    const char* result;
  } cases[] = {
      {"Cat", "Animals, Dog", true, true, ',', "Cat, Animals,  Dog"},
      {"Cat, Dog", "Dog,dog, Cat", true, true, ',', "Cat,  Dog, Dog, dog,  Cat"},  // pieces are not trimmed
      {"a;b", "c;b", true, true, ';', "a; b; c"},
      {"A dog.", "Animals, Dog", true, false, ',', "A dog.  Animals, Dog"},
      {"A dog", "Animals, Dog", true, false, ',', "A dog, Animals, Dog"},
      {"A dog ", "Animals", true, false, ',', "A dog Animals"},
      {"", "Animals", true, false, ',', "Animals"},
      {"A long caption.", "Dog", false, false, ',', "Dog"},
      {"Cat", "Dog", false, true, ',', "Dog"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CVKeywordsNewFieldText(c.current, c.text, c.append, c.list, c.separator), c.result)
        << c.current << " + " << c.text;
}

TEST(CVKeywordsWorkerText, ProgressBeforeTheFirstStep) {
  // No step is run, so the total must come from the five ids handed over here.
  CVKeywordsWorker worker(nullptr, {1, 2, 3, 4, 5}, 0x219, "Dog", true);
  std::string message;
  worker.GetProgressMessage(message);
  EXPECT_EQ(message, "Setting Keywords on 0 of 5");
  EXPECT_EQ(worker.GetPercentComplete(), 0);
  EXPECT_FALSE(worker.IsDone());
}
