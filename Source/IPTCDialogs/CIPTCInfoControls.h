// The controls that IPTC Info and the Stationery Pad add to the dialog base (buttons
// with titles, check boxes, the current photo's thumbnail) as plain values, the
// modal state both dialogs share, and the checks made before a photo is written.
// Main thread, except the write check, which any thread may call.
#pragma once

#include <cstdint>
#include <string>

#include "Foundation/MessageBoxCodes.h"
#include "IPTCDialogs/IPTCDialogControls.h"

class CSKDoc;
class VTDateTime;
class KIVImageInfoRec;
class IPTCRec;

// A push button whose title the dialog changes.
struct CIPTCButton : CIPTCControl {
  std::string title;
};

struct CIPTCCheckField : CIPTCControl {
  std::string title;
  bool checked = false;
  int GetCheck() const { return checked ? 1 : 0; }
  void SetCheck(int check) { checked = check != 0; }
};

// The thumbnail of the photo being edited; the window draws it.
struct CIPTCThumbnailField : CIPTCControl {
  CSKDoc* document = nullptr;
  uint32_t item = 0xFFFFFFFFu;
  bool interactive = false;
  void SetItem(CSKDoc* doc, uint32_t cell) {
    document = doc;
    item = cell;
  }
};

// How a dialog's modal run ends: 0 while it runs, then 1 (OK) or 2 (Cancel).
struct CIPTCModalState {
  int result = 0;
  bool Ended() const { return result != 0; }
};

inline constexpr char kIPTCSaveError[] = "Error: Unable to save IPTC info.";
inline constexpr char kIPTCReadCaptionError[] = "Error reading caption from photo.";
inline constexpr char kIPTCReadEncodingError[] = "Error reading IPTC from photo.";
inline constexpr char kIPTCChangesQuestion[] = "Changes have been made.  Do you want to save your changes?";
inline constexpr char kIPTCUnicodeQuestion[] =
    "Some of the characters cannot be represented in the default encoding\nand will result in data loss.\n\n"
    "Would you like to save in the Unicode format which\nwill preserve all of your data?";
inline constexpr char kIPTCReloadQuestion[] =
    "Changing the encoding will cause the IPTC data to be reloaded,\nlosing your current changes.\n\n"
    "Do you want to reload?";
inline constexpr char kIPTCPadNoFieldsToApply[] =
    "The IPTC Stationery Pad has no fields set to apply.  Please set some \"apply\" checkboxes in the IPTC "
    "Stationery Pad dialog and try again.";

inline constexpr char kIPTCUnreadableSelected[] =
    "%lu of the selected photos could not be read and were left unchanged.";

// The message box results and button sets the dialogs use.
inline constexpr int kIPTCBoxOK = MB_OK, kIPTCBoxYesNoCancel = MB_YESNOCANCEL, kIPTCBoxYesNo = MB_YESNO;
inline constexpr int kIPTCAnswerOK = IDOK, kIPTCAnswerCancel = IDCANCEL, kIPTCAnswerYes = IDYES, kIPTCAnswerNo = IDNO;

// Whether the photo file at `path` may be written: its folder can be modified (a
// camera card only when camera-disk changes are allowed) and the file itself is
// writable and not locked (immutable). Any thread.
bool IPTCCanWritePhoto(const std::string& path);

// The photo's date: the record's Date Created when it is a real date, else the
// capture date of `info` (may be null). False when neither is a real date (year 0
// counts as none); `out` then holds year 0, 1 January, 00:00:00.
bool IPTCPhotoDate(KIVImageInfoRec* info, const IPTCRec* record, VTDateTime& out);

// Whether the keys held now select the option, control or command titles: 0 none
// (or Command), 1 Option, 2 Control, 3 Option and Control. Command counts as held
// only for Ctrl without Alt, so Ctrl+Alt gives 3.
unsigned IPTCDialogModifierState();
