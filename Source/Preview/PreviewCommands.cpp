/*
 * Decides what the preview's toolbar, menus and keys may do, from a snapshot of the window's state
 * passed in by the caller. Nothing is carried out here: the key functions answer a command with an
 * argument, and the toolbar and menu functions answer whether an item is enabled or checked. The
 * toolbar's tables are tied together by identifier strings, so a name must be spelled alike in the
 * item table, the default order and the enabling rules.
 */
#include "Preview/PreviewCommands.h"

using C = PreviewCommand;

const std::vector<PreviewToolbarItem>& PreviewToolbarItems() {
  // Built on the first call and kept until the program ends, so references and item pointers
  // handed out stay valid.
  static const std::vector<PreviewToolbarItem> items = {
      {"PreviousButton", "Previous", "Show previous photo", C::kPrevious},
      {"NextButton", "Next", "Show next photo", C::kNext},
      {"ThumbsUpButton", "Select", "Add photo to selected set", C::kAddToSelection},
      {"ThumbsDownButton", "Deselect", "Remove photo from selected set", C::kRemoveFromSelection},
      {"RotateCCWButton", "Rotate CCW", "Rotate photo counter-clockwise", C::kRotateCCW},
      {"RotateCWButton", "Rotate CW", "Rotate photo clockwise", C::kRotateCW},
      {"IPTCInfoButton", "IPTC Info", "Edit IPTC information", C::kEditIPTC},
      // The tips end at the photo: nothing follows the cut-off parenthesis.
      {"EditButton", "Edit", "Edit photo", C::kEdit},
      {"CopyButton", "Copy", "Copy photo", C::kCopy},
      {"TrashButton", "Delete", "Delete photo", C::kDelete},
      {"OneUpButton", "Single preview", "View one photo", C::kOneUp},
      {"TwoUpVerticalButton", "Portraits", "View two photos side-by-side", C::kSideBySide},
      {"TwoUpHorizontalButton", "Landscapes", "View two photos top and bottom", C::kTopBottom},
      {"SwapThumbsOrientationButton", "Swap Thumbnails", "Swap Thumbnail strip orientation", C::kSwapOrientation},
      {"RestoreButton", "Restore", "Restore panes", C::kRestorePanes},
      {"FullViewButton", "Full view", "Hide panes", C::kFullView},
      {"ColorSpaceButton", "Manage Colors", "Perform color matching", C::kToggleColorSpace},
  };
  return items;
}

const PreviewToolbarItem* PreviewToolbarItemFor(const std::string& identifier) {
  for (const PreviewToolbarItem& item : PreviewToolbarItems())
    if (identifier == item.identifier) return &item;
  // Reached for separators too: "-" in the default order has no entry in the table, so callers
  // must expect null.
  return nullptr;
}

const std::vector<std::string>& PreviewToolbarDefaultIdentifiers() {
  static const std::vector<std::string> ids = {
      "PreviousButton", "NextButton",  "ThumbsUpButton", "ThumbsDownButton", "-",  "RotateCCWButton",
      "RotateCWButton", "IPTCInfoButton", "EditButton",  "-",  "CopyButton",  "TrashButton", "-",
      "OneUpButton", "TwoUpVerticalButton", "TwoUpHorizontalButton", "-", "SwapThumbsOrientationButton", "-",
      "RestoreButton", "FullViewButton", "", "ColorSpaceButton"};
  return ids;
}

bool PreviewToolbarItemEnabled(const std::string& id, const PreviewCommandState& s) {
  // These three states come before any rule for a single item, so even the buttons that are
  // otherwise always on go off.
  if (s.toolMode || !s.bound || s.busy) return false;
  if (id == "PreviousButton") return s.canSelectPrevious;
  if (id == "NextButton") return s.canSelectNext;
  if (id == "RotateCCWButton" || id == "RotateCWButton") return s.canRotate;
  if (id == "IPTCInfoButton") return s.canIPTC;
  if (id == "CopyButton") return s.canCopy;
  if (id == "ThumbsDownButton") return s.canDismiss;
  if (id == "EditButton") return s.haveCell;
  if (id == "TrashButton") return s.canDelete;
  // Items without a rule of their own, such as the view mode buttons, are on; so is an identifier
  // that is not in the table.
  return true;
}

PreviewValidation PreviewMenuValidation(PreviewCommand c, const PreviewCommandState& s, bool* known) {
  PreviewValidation v;
  bool own = true;
  // Only works out the plain answer; the states that overrule it are applied after the switch.
  switch (c) {
    case C::kPrevious: v.enabled = s.canSelectPrevious; break;
    case C::kNext: v.enabled = s.canSelectNext; break;
    case C::kRotateCCW:
    case C::kRotateCW: v.enabled = s.canRotate; break;
    case C::kToggleTag: v.enabled = s.canTag, v.checked = s.tagged; break;
    case C::kEditIPTC: v.enabled = s.canIPTC; break;
    case C::kRemoveFromSelection: v.enabled = s.canDismiss; break;
    case C::kCopy:
    case C::kRename:
    case C::kSaveAs:
    case C::kSendViaEmail: v.enabled = s.canCopy; break;
    case C::kEdit: v.enabled = s.hasEditor; break;
    case C::kDelete: v.enabled = s.canDelete; break;
    case C::kOneUp: v.enabled = true, v.checked = s.mode == 0; break;
    case C::kTopBottom: v.enabled = true, v.checked = s.mode == 1; break;
    case C::kSideBySide: v.enabled = true, v.checked = s.mode == 2; break;
    case C::kClose:
    case C::kFTPAs:
    case C::kUpload: v.enabled = true; break;
    case C::kCloseTab:
    case C::kPrint:
    case C::kStationeryPad: v.enabled = false; break;
    // Marks a command this function has no rule for, which the caller learns through known.
    default: own = false; break;
  }
  if (known) *known = own;
  // Without a bound document the commands listed above are off, while those without a rule are
  // reported as enabled.
  if (!s.bound) return PreviewValidation{own ? false : true, false};
  // Busy overrules every command, tool mode only the ones listed above.
  if (s.busy || (own && s.toolMode)) return PreviewValidation{};
  return v;
}

namespace {

PreviewKeyResult R(C c, int argument = 0) { return PreviewKeyResult{c, argument}; }

}  // namespace

// The order of the stages matters: blocked states first, then key repeats, then digits with
// Command or Control, then the navigation keys, and the plain characters last. Each stage returns
// for what it takes, so a later one sees only the rest.
PreviewKeyResult PreviewKeyCommand(const PreviewKeyEvent& k, const PreviewCommandState& s) {
  if (s.toolMode || !s.bound || s.busy) return {};
  const bool anyMod = k.command || k.control || k.option;
  // A held key may only page or step through photos. Everything else gives an empty result, so
  // holding Delete deletes one photo and holding a toggle does not flicker.
  if (k.repeat) {
    if (anyMod) return {};
    switch (k.key) {
      case PreviewKey::kPageUp: return R(C::kFilmstripPageUp);
      case PreviewKey::kPageDown: return R(C::kFilmstripPageDown);
      case PreviewKey::kLeft:
      case PreviewKey::kUp: return s.canSelectPrevious ? R(C::kPrevious) : R(C::kNone);
      case PreviewKey::kRight:
      case PreviewKey::kDown: return s.canSelectNext ? R(C::kNext) : R(C::kNone);
      default: return {};
    }
  }
  if (k.command || k.control) {
    // Any other key with Command or Control ends here, so Command+C never reaches the crop tool's
    // letter below.
    if (k.character < U'0' || k.character > U'8' || !s.canTag) return {};
    const int digit = int(k.character - U'0');
    // Tested first, so Command wins when both are held. Command+7 sets colour class 7, while
    // Control+7 does nothing because ratings stop at 5.
    if (k.command) return R(C::kSetColorClass, digit);
    return digit <= 5 ? R(C::kSetRating, digit) : R(C::kNone);
  }
  switch (k.key) {
    case PreviewKey::kDelete:
    case PreviewKey::kForwardDelete: return s.canDelete ? R(C::kDelete) : R(C::kNone);
    case PreviewKey::kEscape: return R(C::kClose);
    case PreviewKey::kPageUp: return k.option ? R(C::kNone) : R(C::kFilmstripPageUp);
    case PreviewKey::kPageDown: return k.option ? R(C::kNone) : R(C::kFilmstripPageDown);
    case PreviewKey::kHome: return k.option || k.shift ? R(C::kNone) : R(C::kFirst);
    case PreviewKey::kEnd: return k.option || k.shift ? R(C::kNone) : R(C::kLast);
    case PreviewKey::kLeft:
    case PreviewKey::kUp: return !k.option && s.canSelectPrevious ? R(C::kPrevious) : R(C::kNone);
    case PreviewKey::kRight:
    case PreviewKey::kDown: return !k.option && s.canSelectNext ? R(C::kNext) : R(C::kNone);
    case PreviewKey::kTab: return R(C::kToggleSelectedPreview);
    default: break;
  }
  const char32_t ch = k.character;
  if (ch >= U'0' && ch <= U'8') {
    if (!s.canTag) return {};
    const int digit = int(ch - U'0');
    // The setting chooses what a bare digit means: 3 is colour class 3 or rating 3, and 6 to 8
    // only work as colour classes.
    if (s.colorClassCentric) return R(C::kSetColorClass, digit);
    return digit <= 5 ? R(C::kSetRating, digit) : R(C::kNone);
  }
  // Folds ASCII capitals so that Shift or Caps Lock makes no difference; a letter that cares about
  // Shift, such as D, has to test it itself.
  const char32_t lower = (ch >= U'A' && ch <= U'Z') ? ch - U'A' + U'a' : ch;
  switch (lower) {
    case U'*':
    case U'z': return R(C::kToggleZoom);
    case U'+':
    case U'=': return R(C::kIncreaseZoom);
    case U'-':
    case U'_': return R(C::kDecreaseZoom);
    case U'.':
    case U't': return s.canTag ? R(C::kToggleTag) : R(C::kNone);
    case U'/':
    case U'g': return R(C::kMirror);
    case U'a': return R(C::kPlaySounds);
    case U'b': return R(C::kToggleBlownHighlights);
    case U'c':
    // With Option the crop is removed, without it the crop tool is switched.
    case U'x': return k.option ? R(C::kRemoveCrop) : R(C::kToggleCropTool);
    case U'd': return !k.shift && s.canDismiss ? R(C::kRemoveFromSelection) : R(C::kNone);
    case U'e': return s.hasEditor ? R(C::kEdit) : R(C::kNone);
    case U'f': return R(C::kFullView);
    case U'h': return R(C::kSideBySide);
    case U'i': return s.canIPTC ? R(C::kEditIPTC) : R(C::kNone);
    case U'l': return R(C::kToggleSynchScroll);
    case U'm': return s.canCopy ? R(C::kRename) : R(C::kNone);
    case U'n': return R(C::kToggleLostShadows);
    case U'o': return R(C::kOneUp);
    case U'q': return R(C::kToggleRenderQuality);
    case U'r': return R(C::kRestorePanes);
    case U's': return s.canCopy ? R(C::kSaveAs) : R(C::kNone);
    case U'u': return R(C::kUpload);
    case U'v': return R(C::kTopBottom);
    case U'w': return R(C::kAddToSelection);
    case U'y': return s.canCopy ? R(C::kCopy) : R(C::kNone);
    case U'[': return s.canRotate ? R(C::kRotateCCW) : R(C::kNone);
    case U']': return s.canRotate ? R(C::kRotateCW) : R(C::kNone);
    default: return {};
  }
}

PreviewKeyResult PreviewKeyEquivalent(const PreviewKeyEvent& k, const PreviewCommandState& s, bool* handled) {
  *handled = false;
  // A key without Command or Control is left unhandled here, for PreviewKeyCommand to judge.
  if (s.busy || !(k.command || k.control)) return {};
  const bool u = k.character == U'u' || k.character == U'U';
  if (u) {
    *handled = true;
    // Control decides when both keys are held.
    return R(k.control ? C::kUpload : C::kFTPAs);
  }
  // Ctrl+Alt is also the Control key of a rating digit, which the key table takes.
  if (k.control && !(k.character >= U'0' && k.character <= U'5')) *handled = true;
  // An empty result with handled set swallows the key: Control+7 stops here, Control+3 stays free
  // to set a rating, and Command+C without Control is left unhandled.
  return {};
}
