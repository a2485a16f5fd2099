// The trackers' portable decisions: the partial word, when completion opens while
// typing and deleting, and which candidates are offered in which order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Settings/PreferencesAutocomplete.h"
#include "TestSupport.h"
#include "Variables/Autocomplete.h"
#include "Variables/TypingCompletion.h"

namespace {

using Words = std::vector<std::string>;

void UseWords(const std::string& bytes, int keys = 2) {
  const std::string path = sktest::TempRoot() + "/words.txt";
  sktest::WriteFile(path, bytes);
  AutocompleteSettings& s = GetAutocompleteSettings();
  s = AutocompleteSettings();
  s.enabled = true;
  s.keys = keys;
  s.text = true;
  s.textPath = path;
  s.variables = false;
  s.iptcFields = false;
  AutocompleteSettingsDialog::RebuildWordList();
}

class FakeHelper : public AutocompleteHelper {
 public:
  FakeHelper(Words words, bool useGlobal) : words(std::move(words)), useGlobal(useGlobal) {}
  bool GetCompletions(const std::string& partial, Words& out) override {
    for (const std::string& w : words)
      if (w.compare(0, partial.size(), partial) == 0) out.push_back(w);
    return !out.empty();
  }
  bool UseGlobalAutocomplete() override { return useGlobal; }
  Words words;
  bool useGlobal;
};

TEST(TypingCompletionTest, PartialWordStopsOnlyAtLineBreaksAndSpaces) {
  const struct {
    const char16_t* text;
    size_t insertion;
    const char* word;
  } cases[] = {
      {u"", 0, ""},
      {u"hello world", 11, "world"},
      {u"hello world", 8, "wo"},
      {u"hello ", 6, ""},
      {u"hello", 0, ""},
      {u"a\tword", 6, "a\tword"},     // a tab belongs to the word
      {u"x,comma", 7, "x,comma"},     // so does punctuation
      {u"one\ntwo", 7, "two"},
      {u"one\rtwo", 6, "tw"},
      {u"Z\u00fcrich", 6, "Z\xC3\xBCrich"},
      {u"abc", 99, "abc"},            // past the end: the whole text
  };
  for (const auto& c : cases)
    EXPECT_EQ(PartialWordFromText(c.text, c.insertion), c.word) << c.insertion;
}

TEST(TypingCompletionTest, TypingOpensCompletionDeletingNever) {
  UseWords("word\nwords\n", 2);
  TypingCompletionState state;
  // Typing "w", "wo", "wor", "word": the list opens at the fourth letter.
  std::vector<bool> opened;
  for (const char* typed : {"w", "wo", "wor", "word"}) opened.push_back(ShouldOfferCompletion(state, typed));
  EXPECT_EQ(opened, (std::vector<bool>{false, false, false, true}));

  // Backspace: the command marks a deletion, the change after it never opens the list.
  state.processingCommandNow = true;
  NoteTypingCommand(state, "deleteBackward:");
  state.processingCommandNow = false;
  EXPECT_TRUE(state.lastChangeWasEdit);
  EXPECT_FALSE(ShouldOfferCompletion(state, "wor"));
  // Typing the fourth letter again opens it again.
  state.lastChangeWasEdit = false;
  EXPECT_TRUE(ShouldOfferCompletion(state, "word"));
  // While a key command is being handled nothing opens.
  state.processingCommandNow = true;
  EXPECT_FALSE(ShouldOfferCompletion(state, "word"));
  state.processingCommandNow = false;

  NoteTypingCommand(state, "complete:");
  EXPECT_TRUE(state.completionRequested);
  EXPECT_FALSE(state.lastChangeWasEdit);

  GetAutocompleteSettings().enabled = false;
  EXPECT_FALSE(ShouldOfferCompletion(state, "word"));
}

TEST(TypingCompletionTest, CandidatesAreSortedWithoutRegardToCase) {
  UseWords("apple\napricot\nbanana\n");
  TypingCompletionState state;
  state.completionRequested = true;
  EXPECT_EQ(CompletionCandidates(state, nullptr, "ap"), (Words{"apple", "apricot"}));
  // Case twins stay side by side (the locale puts small before capital); A before b.
  FakeHelper everything({"banana", "apple", "Banjo", "Apple", "b"}, false);
  EXPECT_EQ(CompletionCandidates(state, &everything, ""), (Words{"apple", "Apple", "b", "banana", "Banjo"}));
  EXPECT_TRUE(state.completionRequested);
  EXPECT_TRUE(CompletionCandidates(state, nullptr, "zz").empty());
  EXPECT_FALSE(state.completionRequested);
}

TEST(TypingCompletionTest, FieldHelperComesFirstAndMayFallBackToTheGlobalList) {
  UseWords("apricot\napple\n");
  TypingCompletionState state;
  FakeHelper pickList({"ap-news", "Ap-wire", "zebra"}, true);
  EXPECT_EQ(CompletionCandidates(state, &pickList, "ap"), (Words{"ap-news"}));
  EXPECT_EQ(CompletionCandidates(state, &pickList, "Ap"), (Words{"Ap-wire"}));
  // Nothing in the pick list: the global list, when the helper allows it.
  EXPECT_EQ(CompletionCandidates(state, &pickList, "apr"), (Words{"apricot"}));
  FakeHelper closed({"zebra"}, false);
  state.completionRequested = true;
  EXPECT_TRUE(CompletionCandidates(state, &closed, "apr").empty());
  EXPECT_FALSE(state.completionRequested);
}

}  // namespace
