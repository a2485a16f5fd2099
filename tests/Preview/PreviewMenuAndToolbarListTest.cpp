// The preview's menu-bar responder lookup and the toolbar's customised item list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Preview/PreviewMenuResponder.h"
#include "Preview/PreviewToolbarList.h"
#include "Settings/CPreferences.h"

namespace {

using C = PreviewCommand;
using R = PreviewMenuResponder;

// A state in which nothing blocks a command: every permission is granted, and busy and toolMode
// keep their defaults. Tests change one flag from here, so a greyed row can be traced to that
// flag.
PreviewCommandState ReadyState() {
  PreviewCommandState s;
  s.bound = s.haveCell = true;
  s.canSelectPrevious = s.canSelectNext = s.canRotate = s.canTag = s.canIPTC = s.canCopy = s.canDelete = true;
  return s;
}

// Rows answered by the view carry kNone as command, while rows answered by the window carry a
// command and its argument, taken from the action's name: setColorClass7 gives 7, set4Stars gives
// 4, and setColorClassNone gives 0. Numbers out of range, such as set6Stars, find no responder at
// all.
TEST(PreviewMenuResponder, TheViewAnswersFirstThenTheWindow) {
  struct Case {
    const char* action;
    R responder;
    C command;
    int argument;
  } cases[] = {
      {"rotatePhotosCW", R::kOneUpView, C::kNone, 0},   {"tagSelectedPhotos", R::kOneUpView, C::kNone, 0},
      {"runSavePhotosAs", R::kOneUpView, C::kNone, 0},  {"editImage", R::kOneUpView, C::kNone, 0},
      {"runRenamePhotos", R::kWindow, C::kRename, 0},   {"runDeletePhotos", R::kWindow, C::kDelete, 0},
      {"setColorClass7", R::kWindow, C::kSetColorClass, 7}, {"setColorClassNone", R::kWindow, C::kSetColorClass, 0},
      {"set4Stars", R::kWindow, C::kSetRating, 4},      {"set0Stars", R::kWindow, C::kSetRating, 0},
      {"set6Stars", R::kNone, C::kNone, 0},             {"setColorClass9", R::kNone, C::kNone, 0},
      {"selectAll", R::kNone, C::kNone, 0},             {"runExportHTML", R::kNone, C::kNone, 0},
  };
  // The ready state would allow each of these actions, so a greyed row here means that nobody
  // answers it, not that a flag forbids it.
  for (const Case& c : cases) {
    const PreviewMenuAnswer a = PreviewLookUpMenuAction(c.action, ReadyState());
    EXPECT_EQ(a.responder, c.responder) << c.action;
    EXPECT_EQ(a.command, c.command) << c.action;
    EXPECT_EQ(a.argument, c.argument) << c.action;
    // What no responder takes is greyed while the preview is key.
    if (c.responder == R::kNone) {
      EXPECT_FALSE(a.validation.enabled) << c.action;
    }
  }
}

// The state is reset between the later blocks so that the flags don't add up. The stationery pad
// row stays grey even in the ready state.
TEST(PreviewMenuResponder, EnablingByState) {
  PreviewCommandState s = ReadyState();
  EXPECT_TRUE(PreviewLookUpMenuAction("rotatePhotosCW", s).validation.enabled);
  EXPECT_TRUE(PreviewLookUpMenuAction("runDeletePhotos", s).validation.enabled);
  EXPECT_FALSE(PreviewLookUpMenuAction("runIPTCStationeryPad", s).validation.enabled);
  s.toolMode = true;  // a crop drag: the window's own rows go grey, the view's stay
  EXPECT_FALSE(PreviewLookUpMenuAction("runDeletePhotos", s).validation.enabled);
  EXPECT_TRUE(PreviewLookUpMenuAction("rotatePhotosCW", s).validation.enabled);
  s = ReadyState();
  // Unlike toolMode, busy greys the view's rows as well as the window's.
  s.busy = true;
  EXPECT_FALSE(PreviewLookUpMenuAction("rotatePhotosCW", s).validation.enabled);
  EXPECT_FALSE(PreviewLookUpMenuAction("set3Stars", s).validation.enabled);
  s = ReadyState();
  s.haveCell = false;
  EXPECT_FALSE(PreviewLookUpMenuAction("editImage", s).validation.enabled);
  s = ReadyState();
  s.canDelete = false;
  EXPECT_FALSE(PreviewLookUpMenuAction("runDeletePhotos", s).validation.enabled);
}

// An item is a name, "-" for a separator or an empty string for a space, so two commas in a row
// mean a space and must not be skipped. A list left with just separators and spaces parses to
// empty, which callers take as the default list.
TEST(PreviewToolbarList, ParseDropsUnknownAndKeepsSeparatorsAndSpaces) {
  EXPECT_TRUE(PreviewToolbarParse("").empty());
  EXPECT_TRUE(PreviewToolbarParse("TagCheckbox,-,").empty());  // nothing usable: the default list
  EXPECT_EQ(PreviewToolbarParse("NextButton,TagCheckbox,-,,TrashButton"),
            (std::vector<std::string>{"NextButton", "-", "", "TrashButton"}));
  // The trailing empty entry is the edge case: joined, the list ends in a comma, and the parse has
  // to turn that back into a final space.
  const std::vector<std::string> ids = {"PreviousButton", "-", "", "ColorSpaceButton", ""};
  EXPECT_EQ(PreviewToolbarParse(PreviewToolbarJoin(ids)), ids);
}

// Nothing stored at a first start (the toolbar shows its default list); a stored
// list is kept as one string and read back through the parse.
TEST(PreviewToolbarList, TheStoredListIsOneStringReadThroughTheParse) {
  // The factory hands back a raw pointer, which the unique_ptr owns and frees at the end of the
  // test.
  std::unique_ptr<CPreferences> p(CPreferences::CreateXMLPreferences());
  EXPECT_TRUE(StoredPreviewToolbar(nullptr).empty());
  EXPECT_TRUE(StoredPreviewToolbar(p.get()).empty());
  StorePreviewToolbar(p.get(), {"NextButton", "-", "", "TrashButton"});
  EXPECT_EQ(p->GetString("PreviewWindowToolbarIdentifier5+", ""), "NextButton,-,,TrashButton");
  EXPECT_EQ(StoredPreviewToolbar(p.get()), (std::vector<std::string>{"NextButton", "-", "", "TrashButton"}));
  // Written past StorePreviewToolbar to imitate a stored list holding an unknown name. The name is
  // dropped when the list is read, so old strings need no conversion.
  p->SetString("PreviewWindowToolbarIdentifier5+", "TagCheckbox,PreviousButton");
  EXPECT_EQ(StoredPreviewToolbar(p.get()), std::vector<std::string>{"PreviousButton"});
  StorePreviewToolbar(nullptr, {"NextButton"});  // nothing to store into: nothing happens
}

// An item already in the list is taken out; a missing one goes in by its place in the default
// order, not at the end. NextButton lands directly after PreviousButton, ahead of the separator,
// and CopyButton goes between RotateCWButton and TrashButton. An unknown name leaves the list as
// it was.
TEST(PreviewToolbarList, ToggleRemovesOrPutsBackInDefaultOrder) {
  const std::vector<std::string> start = {"PreviousButton", "-", "RotateCWButton", "TrashButton"};
  struct Case {
    const char* id;
    std::vector<std::string> want;
  } cases[] = {
      {"TrashButton", {"PreviousButton", "-", "RotateCWButton"}},
      {"NextButton", {"PreviousButton", "NextButton", "-", "RotateCWButton", "TrashButton"}},
      {"RotateCCWButton", {"PreviousButton", "RotateCCWButton", "-", "RotateCWButton", "TrashButton"}},
      {"CopyButton", {"PreviousButton", "-", "RotateCWButton", "CopyButton", "TrashButton"}},
      {"ColorSpaceButton", {"PreviousButton", "-", "RotateCWButton", "TrashButton", "ColorSpaceButton"}},
      {"TagCheckbox", start},
  };
  for (const Case& c : cases) EXPECT_EQ(PreviewToolbarToggle(start, c.id), c.want) << c.id;
  // No earlier item is present to follow, so the button goes to the front.
  EXPECT_EQ(PreviewToolbarToggle({"TrashButton"}, "PreviousButton"),
            (std::vector<std::string>{"PreviousButton", "TrashButton"}));
  // Twice is a round trip.
  EXPECT_EQ(PreviewToolbarToggle(PreviewToolbarToggle(start, "EditButton"), "EditButton"), start);
}

}  // namespace
