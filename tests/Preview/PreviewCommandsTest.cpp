// The preview window's toolbar, key and validation tables.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Preview/PreviewCommands.h"

namespace {

using C = PreviewCommand;

// The starting point of most tests here: a bound window with a cell, where every permission set
// below is granted. Each test then turns off or adds the one thing it is about, so a refusal can
// be traced to that flag.
PreviewCommandState Ready() {
  PreviewCommandState s;
  s.bound = s.haveCell = true;
  s.canSelectPrevious = s.canSelectNext = s.canRotate = s.canTag = s.canIPTC = s.canCopy = s.canDelete = true;
  s.canDismiss = true;
  return s;
}

// Sets no modifier flag, not even for a capital letter. Char(U'D') is therefore a D without Shift,
// which the key table treats differently from shiftD.
PreviewKeyEvent Char(char32_t c) {
  PreviewKeyEvent k;
  k.character = c;
  return k;
}

TEST(PreviewCommands, ToolbarHasSeventeenItemsAndTheDefaultLayout) {
  ASSERT_EQ(PreviewToolbarItems().size(), 17u);
  std::set<std::string> ids;
  for (const PreviewToolbarItem& item : PreviewToolbarItems()) ids.insert(item.identifier);
  // The set drops duplicates, so 17 here proves that no two items share an identifier.
  EXPECT_EQ(ids.size(), 17u);
  EXPECT_EQ(PreviewToolbarItemFor("TagCheckbox"), nullptr);
  EXPECT_EQ(PreviewToolbarItemFor("Nothing"), nullptr);
  // The cut-short tips read whole.
  EXPECT_STREQ(PreviewToolbarItemFor("EditButton")->toolTip, "Edit photo");
  EXPECT_STREQ(PreviewToolbarItemFor("TrashButton")->toolTip, "Delete photo");
  const auto& layout = PreviewToolbarDefaultIdentifiers();
  EXPECT_EQ(layout.front(), "PreviousButton");
  EXPECT_EQ(layout.back(), "ColorSpaceButton");
  for (const std::string& id : layout) {
    // The layout also holds entries that are not items, the empty string and "-", and a lookup
    // would find nothing for them.
    if (!id.empty() && id != "-") {
      EXPECT_NE(PreviewToolbarItemFor(id), nullptr) << id;
    }
  }
}

TEST(PreviewCommands, ToolbarValidation) {
  PreviewCommandState s = Ready();
  s.canSelectPrevious = false;
  s.canDelete = false;
  EXPECT_FALSE(PreviewToolbarItemEnabled("PreviousButton", s));
  EXPECT_TRUE(PreviewToolbarItemEnabled("NextButton", s));
  EXPECT_FALSE(PreviewToolbarItemEnabled("TrashButton", s));
  // Edit needs only a cell, not an editor.
  EXPECT_TRUE(PreviewToolbarItemEnabled("EditButton", s));
  EXPECT_TRUE(PreviewToolbarItemEnabled("FullViewButton", s));
  // The plus turns each lambda into a plain function pointer. Without it the three would have
  // three different types, and the list could not be deduced.
  for (auto change : {+[](PreviewCommandState& x) { x.toolMode = true; }, +[](PreviewCommandState& x) { x.busy = true; },
                      +[](PreviewCommandState& x) { x.bound = false; }}) {
    // A fresh state on each pass, so that the changes do not add up and each one alone must
    // disable the whole toolbar.
    PreviewCommandState t = Ready();
    change(t);
    for (const PreviewToolbarItem& item : PreviewToolbarItems())
      EXPECT_FALSE(PreviewToolbarItemEnabled(item.identifier, t)) << item.identifier;
  }
}

TEST(PreviewCommands, MenuValidation) {
  PreviewCommandState s = Ready();
  // Tagged and mode 2 are what put the check marks on kToggleTag and kSideBySide below; kOneUp
  // stays enabled but unchecked. kEdit is disabled in this menu, although the toolbar enables
  // EditButton without an editor.
  s.tagged = true;
  s.mode = 2;
  struct Case {
    C command;
    bool enabled, checked;
  } cases[] = {
      {C::kToggleTag, true, true},  {C::kSideBySide, true, true}, {C::kOneUp, true, false},
      {C::kEdit, false, false},     {C::kPrint, false, false},    {C::kStationeryPad, false, false},
      {C::kUpload, true, false},    {C::kRename, true, false},
  };
  for (const Case& c : cases) {
    const PreviewValidation v = PreviewMenuValidation(c.command, s);
    EXPECT_EQ(v.enabled, c.enabled) << int(c.command);
    EXPECT_EQ(v.checked, c.checked) << int(c.command);
  }
  s.toolMode = true;
  EXPECT_FALSE(PreviewMenuValidation(C::kUpload, s).enabled);
  s.toolMode = false;
  s.busy = true;
  EXPECT_FALSE(PreviewMenuValidation(C::kClose, s).enabled);
  // Starts as true, so the check passes only if the call itself writes false. kToggleZoom is a key
  // command that the menu validation does not know.
  bool known = true;
  PreviewMenuValidation(C::kToggleZoom, Ready(), &known);
  EXPECT_FALSE(known);
}

TEST(PreviewCommands, KeyTableUnderBothDigitSettings) {
  struct Case {
    PreviewKeyEvent key;
    bool colorCentric;
    C command;
    int argument;
  };
  // The flags follow the keys pressed: Ctrl alone is command, while Ctrl with Alt is control plus
  // option. Ctrl and a digit sets the colour class under both settings, and Ctrl+Alt and a digit
  // sets the rating under both.
  PreviewKeyEvent ctrl7 = Char(U'7');
  ctrl7.command = true;
  // 7 is a colour class but not a rating, so this key gives nothing under either meaning of the
  // plain digits.
  PreviewKeyEvent ctrlAlt7 = Char(U'7');
  ctrlAlt7.control = true, ctrlAlt7.option = true;
  PreviewKeyEvent ctrlAlt4 = Char(U'4');
  ctrlAlt4.control = true, ctrlAlt4.option = true;
  // The case of the letter does not matter, but the Shift flag does: D without the flag removes
  // from the selection, and D with it does nothing.
  PreviewKeyEvent shiftD = Char(U'D');
  shiftD.shift = true;
  PreviewKeyEvent altC = Char(U'c');
  altC.option = true;
  PreviewKeyEvent esc;
  esc.key = PreviewKey::kEscape;
  PreviewKeyEvent altRight;
  altRight.key = PreviewKey::kRight;
  altRight.option = true;
  // Home and End count just when plain; the Alt and Shift variants must fall through to kNone.
  PreviewKeyEvent home, end, altHome, shiftEnd;
  home.key = altHome.key = PreviewKey::kHome;
  end.key = shiftEnd.key = PreviewKey::kEnd;
  altHome.option = true;
  shiftEnd.shift = true;
  const Case cases[] = {
      {home, true, C::kFirst, 0},                {end, true, C::kLast, 0},
      {altHome, true, C::kNone, 0},              {shiftEnd, true, C::kNone, 0},
      {Char(U'7'), true, C::kSetColorClass, 7},  {Char(U'7'), false, C::kNone, 0},
      {Char(U'3'), false, C::kSetRating, 3},     {Char(U'3'), true, C::kSetColorClass, 3},
      {ctrl7, true, C::kSetColorClass, 7},       {ctrl7, false, C::kSetColorClass, 7},
      {ctrlAlt7, true, C::kNone, 0},             {ctrlAlt4, false, C::kSetRating, 4},
      {ctrlAlt4, true, C::kSetRating, 4},        {Char(U'd'), true, C::kRemoveFromSelection, 0},
      {Char(U'D'), true, C::kRemoveFromSelection, 0}, {shiftD, true, C::kNone, 0},
      {Char(U']'), true, C::kRotateCW, 0},       {Char(U'['), true, C::kRotateCCW, 0},
      {Char(U'z'), true, C::kToggleZoom, 0},     {Char(U'*'), true, C::kToggleZoom, 0},
      {Char(U'='), true, C::kIncreaseZoom, 0},   {Char(U'_'), true, C::kDecreaseZoom, 0},
      {Char(U'c'), true, C::kToggleCropTool, 0}, {altC, true, C::kRemoveCrop, 0},
      {Char(U'e'), true, C::kNone, 0},  // no editor set
      {Char(U'u'), true, C::kUpload, 0},         {Char(U'F'), true, C::kFullView, 0},
      {Char(U'k'), true, C::kNone, 0},           {esc, true, C::kClose, 0},
      {altRight, true, C::kNone, 0},
  };
  for (const Case& c : cases) {
    PreviewCommandState s = Ready();
    // Decides what a plain digit means: with 3, true gives colour class 3 and false gives rating
    // 3.
    s.colorClassCentric = c.colorCentric;
    const PreviewKeyResult r = PreviewKeyCommand(c.key, s);
    EXPECT_EQ(r.command, c.command) << char(c.key.character) << " centric " << c.colorCentric;
    EXPECT_EQ(r.argument, c.argument) << char(c.key.character);
  }
}

TEST(PreviewCommands, AutoRepeatStepsOnlyWithoutModifiers) {
  PreviewKeyEvent right;
  right.key = PreviewKey::kRight;
  // Holding an arrow key steps on through the photos, but a held digit must not set its value
  // again and again.
  right.repeat = true;
  EXPECT_EQ(PreviewKeyCommand(right, Ready()).command, C::kNext);
  PreviewKeyEvent alt = right;
  alt.option = true;
  EXPECT_EQ(PreviewKeyCommand(alt, Ready()).command, C::kNone);
  PreviewKeyEvent digit = Char(U'3');
  digit.repeat = true;
  EXPECT_EQ(PreviewKeyCommand(digit, Ready()).command, C::kNone);
  PreviewCommandState last = Ready();
  // At the last photo a repeated arrow gives no command, so holding the key stops there.
  last.canSelectNext = false;
  EXPECT_EQ(PreviewKeyCommand(right, last).command, C::kNone);
}

TEST(PreviewCommands, NothingInTheToolModeBusyOrUnbound) {
  for (auto change : {+[](PreviewCommandState& x) { x.toolMode = true; }, +[](PreviewCommandState& x) { x.busy = true; },
                      +[](PreviewCommandState& x) { x.bound = false; }}) {
    PreviewCommandState s = Ready();
    change(s);
    // One key from each group: a digit, a rotation, the zoom and a letter, all of which would
    // otherwise need checking on their own.
    for (char32_t c : {U'3', U']', U'z', U't'}) EXPECT_EQ(PreviewKeyCommand(Char(c), s).command, C::kNone);
  }
}

TEST(PreviewCommands, CtrlUIsFTPAsAndCtrlAltUUpload) {
  bool handled = false;
  PreviewKeyEvent u = Char(U'u');
  u.command = true;
  EXPECT_EQ(PreviewKeyEquivalent(u, Ready(), &handled).command, C::kFTPAs);
  EXPECT_TRUE(handled);
  u.command = false;
  u.control = u.option = true;
  EXPECT_EQ(PreviewKeyEquivalent(u, Ready(), &handled).command, C::kUpload);
  PreviewKeyEvent other = Char(U'q');
  other.control = true;
  // An unknown key with control gives no command and yet counts as handled, so it goes no further.
  // The same key with command is reported as not handled below, where handled is still true from
  // this call and has to be overwritten.
  EXPECT_EQ(PreviewKeyEquivalent(other, Ready(), &handled).command, C::kNone);
  EXPECT_TRUE(handled);
  other.control = false;
  other.command = true;
  PreviewKeyEquivalent(other, Ready(), &handled);
  EXPECT_FALSE(handled);
}

TEST(PreviewCommands, CtrlAltDigitReachesTheRatingThroughTheKeyEquivalents) {
  for (char32_t digit : {U'0', U'3', U'5'}) {
    PreviewKeyEvent key = Char(digit);
    key.control = key.option = true;
    // Starts as true to prove that the call clears it. The key equivalents must leave Ctrl+Alt and
    // a digit unhandled, because the rating is set by PreviewKeyCommand, which gets the key
    // afterwards.
    bool handled = true;
    EXPECT_EQ(PreviewKeyEquivalent(key, Ready(), &handled).command, C::kNone);
    EXPECT_FALSE(handled) << char(digit);
    const PreviewKeyResult r = PreviewKeyCommand(key, Ready());
    EXPECT_EQ(r.command, C::kSetRating) << char(digit);
    // Character distance from 0 gives the value: U'3' - U'0' is 3. The digits 0 and 5 stand for
    // the two ends tried here.
    EXPECT_EQ(r.argument, int(digit - U'0'));
  }
}

}  // namespace
