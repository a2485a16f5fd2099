/*
 * Small rules behind text fields are checked as plain functions: frame geometry, font sizes,
 * filters for pasted and typed text, and highlight colours. The last test drives one undo stack
 * through a sequence of edits, and each of its steps depends on the state left by those before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/TextFieldRules.h"
#include "Foundation/UndoStack.h"

namespace {

TEST(TextFieldRulesTest, FrameRectangles) {
  struct Row {
    // The rectangles follow from the size: for 200 by 100 the gradient is one unit lower (99), the
    // background four (96), and the content is 8 narrower and 6 lower (192 by 94). The shadow
    // stays 10 high at both sizes.
    double w, h;
    SKRectF gradient, shadow, background, content;
  } rows[] = {
      {200, 100, {0, 0, 200, 99}, {1, 1, 198, 10}, {1, 2, 198, 96}, {3, 3, 192, 94}},
      {120, 22, {0, 0, 120, 21}, {1, 1, 118, 10}, {1, 2, 118, 18}, {3, 3, 112, 16}},
  };
  for (const Row& row : rows) {
    SKFrameShapes shapes = TextFrameShapes(row.w, row.h);
    EXPECT_EQ(shapes.gradient, (SKRoundedRect{row.gradient, 3.6}));
    EXPECT_EQ(shapes.upperShadow, (SKRoundedRect{row.shadow, 2.9}));
    EXPECT_EQ(shapes.background, (SKRoundedRect{row.background, 2.6}));
    EXPECT_EQ(TextFieldContentRect(row.w, row.h), row.content);
  }
}

TEST(TextFieldRulesTest, InsetMovesOnlyASingleSubview) {
  // The inset is taken from both sides: 100 - 2 * 4 = 92 and 50 - 2 * 2 = 46. With no subview or
  // several there is no result.
  EXPECT_EQ(InsetSubviewFrame(100, 50, 4, 2, 1), (SKRectF{4, 2, 92, 46}));
  EXPECT_EQ(InsetSubviewFrame(100, 50, 1, 1, 1), (SKRectF{1, 1, 98, 48}));
  EXPECT_FALSE(InsetSubviewFrame(100, 50, 4, 2, 2).has_value());
  EXPECT_FALSE(InsetSubviewFrame(100, 50, 4, 2, 0).has_value());
}

TEST(TextFieldRulesTest, ControlSizeFonts) {
  EXPECT_DOUBLE_EQ(ControlSizeFontPoints(SKControlSize::kRegular), 11.88);
  EXPECT_DOUBLE_EQ(ControlSizeFontPoints(SKControlSize::kSmall), 9.4);
  EXPECT_DOUBLE_EQ(ControlSizeFontPoints(SKControlSize::kMini), 8.0);
}

TEST(TextFieldRulesTest, OneLinePasteAndFilters) {
  // Each break character becomes its own space, so CR LF gives two, where LineEndingsToSpaces
  // gives one. Vertical tab, form feed, U+0085, U+2028 and U+2029 count as breaks too.
  struct Row {
    std::string in, out;
    bool hasBreak;
  } rows[] = {{"a\nb", "a b", true},
              {"a\r\nb", "a  b", true},
              {"a\rb\x0B" "c\x0C", "a b c ", true},
              {"x\xC2\x85y\xE2\x80\xA8z\xE2\x80\xA9", "x y z ", true},
              {"plain \xC3\xA9", "plain \xC3\xA9", false},
              {"", "", false}};
  for (const Row& row : rows) {
    EXPECT_EQ(OneLinePasteText(row.in), row.out);
    EXPECT_EQ(HasLineBreak(row.in), row.hasBreak);
  }
  // One slash or colon anywhere refuses the whole insertion; nothing is filtered out of it.
  struct Filter {
    const char* inserted;
    bool allowed;
  } filters[] = {{"abc", true}, {"/", false}, {":", false}, {"a/b", false}, {"a:b", false}, {"", true}, {"\\", true}};
  for (const Filter& f : filters) EXPECT_EQ(RenameInsertionAllowed(f.inserted), f.allowed) << f.inserted;
  EXPECT_EQ(PasswordBullets("secret"), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
  EXPECT_EQ(PasswordBullets("\xF0\x9F\x98\x80"), "\xE2\x80\xA2\xE2\x80\xA2");  // two UTF-16 units
  EXPECT_EQ(PasswordBullets(""), "");
}

TEST(TextFieldRulesTest, DatePickerHighlight) {
  // The full colour needs both flags; either one being false gives the other key.
  EXPECT_STREQ(DatePickerHighlightColorKey(true, true), "SelectionHilight");
  EXPECT_STREQ(DatePickerHighlightColorKey(false, true), "SelectionHilightNonKey");
  EXPECT_STREQ(DatePickerHighlightColorKey(true, false), "SelectionHilightNonKey");
  EXPECT_STREQ(DatePickerHighlightColorKey(false, false), "SelectionHilightNonKey");
}

TEST(UndoStackTest, TypingRunsJoinAndGroupsAreOneStep) {
  SKUndoStack stack;
  // Single letters inserted at 0, 1 and 2 each continue the one before, so they join into one
  // step.
  for (size_t i = 0; i < 3; ++i) stack.Record({true, i, std::string(1, char('a' + i))});
  EXPECT_EQ(stack.UndoDepth(), 1u);
  stack.BreakTyping();
  // Position 3 would continue the run, but the break before it forces a new step.
  stack.Record({true, 3, "d"});
  EXPECT_EQ(stack.UndoDepth(), 2u);
  stack.Record({true, 9, "x"});  // typed elsewhere
  EXPECT_EQ(stack.UndoDepth(), 3u);
  stack.BeginGroup();
  stack.Record({false, 0, "abcdx"});
  stack.Record({true, 0, "new"});
  stack.EndGroup();
  EXPECT_EQ(stack.UndoDepth(), 4u);
  // Undo returns the opposite edits in reverse order, ready to be applied from first to last: the
  // group deleted and then inserted, so its insertion is removed first.
  EXPECT_EQ(stack.TakeUndo(), (std::vector<SKTextEdit>{{false, 0, "new"}, {true, 0, "abcdx"}}));
  EXPECT_TRUE(stack.CanRedo());
  EXPECT_EQ(stack.TakeRedo(), (std::vector<SKTextEdit>{{false, 0, "abcdx"}, {true, 0, "new"}}));
  // Undone once more so that there is something to redo when the next edit is recorded.
  stack.TakeUndo();
  stack.Record({false, 2, "c"});  // a new edit ends the redo history
  EXPECT_FALSE(stack.CanRedo());
  stack.Record({false, 1, "b"});  // backspace run
  // Deletions at 2 and then 1 joined into one step. Undoing puts "b" back at 1 first, which makes
  // position 2 right for "c".
  EXPECT_EQ(stack.TakeUndo(), (std::vector<SKTextEdit>{{true, 1, "b"}, {true, 2, "c"}}));
  stack.Clear();
  EXPECT_FALSE(stack.CanUndo());
  EXPECT_TRUE(stack.TakeUndo().empty());
}

}  // namespace
