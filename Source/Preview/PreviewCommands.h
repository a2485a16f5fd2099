// The preview window's commands as data: the toolbar's seventeen items with their
// labels and tool tips, the default and allowed item lists, the single-key table,
// the key equivalents, and which commands are enabled (and checked) in the
// window's current state. The native window runs what these tables answer.
// Plain values; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PreviewCommand {
  kNone,
  kPrevious, kNext, kFirst, kLast,
  kAddToSelection, kRemoveFromSelection,
  kRotateCCW, kRotateCW,
  kEditIPTC, kEdit, kCopy, kDelete,
  kOneUp, kTopBottom, kSideBySide,
  kSwapOrientation, kRestorePanes, kFullView, kToggleColorSpace,
  kToggleTag, kSetColorClass, kSetRating,  // argument: the class or the stars
  kRename, kSaveAs, kUpload, kFTPAs, kClose,
  kToggleSelectedPreview, kToggleZoom, kIncreaseZoom, kDecreaseZoom,
  kMirror, kPlaySounds, kToggleBlownHighlights, kToggleLostShadows,
  kRemoveCrop, kToggleCropTool, kToggleSynchScroll, kToggleRenderQuality,
  kFilmstripPageUp, kFilmstripPageDown,
  kSendViaEmail, kStationeryPad, kPrint, kCloseTab,
};

struct PreviewToolbarItem {
  const char* identifier;
  const char* label;
  const char* toolTip;
  PreviewCommand command;
};

// The seventeen items in table order.
const std::vector<PreviewToolbarItem>& PreviewToolbarItems();
// Null for "TagCheckbox" and any unknown identifier.
const PreviewToolbarItem* PreviewToolbarItemFor(const std::string& identifier);
// The default layout; "-" a separator, "" a flexible space.
const std::vector<std::string>& PreviewToolbarDefaultIdentifiers();

// What the rules read of the window.
struct PreviewCommandState {
  bool bound = false;      // a document and a contact sheet
  bool busy = false;       // the contact sheet is busy
  bool toolMode = false;   // a crop drag is under way
  bool haveCell = false;
  bool canSelectPrevious = false, canSelectNext = false;
  bool canRotate = false, canTag = false, canIPTC = false, canCopy = false, canDelete = false;
  bool canDismiss = false;  // the selected-set strip can remove the photo
  bool hasEditor = false;   // PhotoEditorAppPath is set
  bool tagged = false;
  uint32_t mode = 0;        // 0 one photo, 1 top and bottom, 2 side by side
  bool colorClassCentric = true;  // SingleKeyShortcutsAreColorClassCentric
};

struct PreviewValidation {
  bool enabled = false;
  bool checked = false;
};

// The toolbar's rule for an item.
bool PreviewToolbarItemEnabled(const std::string& identifier, const PreviewCommandState& s);
// The menu's rule for a command; `known` false for commands the window leaves to others.
PreviewValidation PreviewMenuValidation(PreviewCommand command, const PreviewCommandState& s, bool* known = nullptr);

// A key as the key table reads it; modifiers are Command (Ctrl without Alt),
// Control (Ctrl with Alt), Option (Alt) and Shift.
enum class PreviewKey { kOther, kLeft, kRight, kUp, kDown, kPageUp, kPageDown, kHome, kEnd, kDelete, kForwardDelete, kEscape, kTab };

struct PreviewKeyEvent {
  PreviewKey key = PreviewKey::kOther;
  char32_t character = 0;  // the first character without modifiers
  bool repeat = false;
  bool command = false, control = false, option = false, shift = false;
};

struct PreviewKeyResult {
  PreviewCommand command = PreviewCommand::kNone;
  int argument = 0;
};

// The window's key table; kNone drops the key.
PreviewKeyResult PreviewKeyCommand(const PreviewKeyEvent& key, const PreviewCommandState& s);
// Ctrl+U and Ctrl+Alt+U; kNone leaves the key to the toolkit. `handled` says whether
// the key is taken (Ctrl+Alt with any other key is taken and does nothing).
PreviewKeyResult PreviewKeyEquivalent(const PreviewKeyEvent& key, const PreviewCommandState& s, bool* handled);
