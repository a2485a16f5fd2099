// The Preferences window's longer texts and its camera-card button. Main thread.
#pragma once

namespace PreferencesTexts {

// Ends in a question, so the box that shows it needs buttons that answer yes or no.
inline constexpr char kNeverWarn[] =
    "This is a dangerous option. Are you sure you don't want any delete warnings?";
// Repeats the question of kNeverWarn word for word and adds a request about the trash option; a
// change to the shared wording belongs in both.
inline constexpr char kNeverWarnNoTrash[] =
    "This is a dangerous option. Are you sure you don't want any delete warnings? Please set the move to trash "
    "option.";
// The compiler joins the adjacent literals with nothing between them, so each piece has to carry
// its own space at the break. Blank lines come from the \n\n pairs. The text holds a literal
// "<uid>", which would need escaping if it were ever passed as Pango markup.
inline constexpr char kCameraCardWarning[] =
    "Making edits on camera cards is not recommended for a variety of reasons.\n\nMaking edits requires the "
    "addition of data to the photos, and there may not be sufficient space on the camera card to accommodate these "
    "edits.  This can lead to image corruption, and since this could affect the only copy of a photo it is highly "
    "discouraged.\n\nFurthermore, camera cards use the FAT file system, whose handling varies between systems and "
    "cameras.  Additionally, desktops add hidden files and folders to cards, such as \".Trash-<uid>\" folders, "
    "which can unexpectedly consume additional space.  Also, if your File preferences are set to move files to "
    "the Trash when deleting, a hidden trash folder is created on your camera card and space will not be "
    "reclaimed when deleting photos.\n\nWe advise that you use Ingest to copy your images to local storage and "
    "then edit.\n\nAre you sure you still want to allow editing on camera cards?";
// The wording names the Yes button as the act of consent, so the box has to offer a button with
// that label and a way to decline. Changing the button's caption means changing this text too.
inline constexpr char kNewsAgencyTerms[] =
    "The QW has developed a proprietary system of tagging and coding terms for identifying photos submitted to "
    "it.  You have asked that this metadata be made available through this copy of Skarda, exclusively for "
    "identifying photos you submit to the QW, which requires the QW's prior consent.\n\nBy clicking Yes you "
    "confirm that you have obtained that consent, you agree to be registered with the QW as having received the "
    "metadata, and you agree to use it only to create and submit photo files to the QW through Skarda.  The "
    "metadata remains the property of the QW; it may not be disclosed, reverse engineered or used for any other "
    "purpose.  Photo files created while these features are enabled carry the metadata and may be made only for "
    "the QW.  You are responsible for all use made through this copy of Skarda, and a breach entitles the QW to "
    "seek injunctive relief.\n\nDo you accept the terms of this agreement?";
// A plain statement with nothing to decide, unlike the questions above, so a single button to
// dismiss it is enough.
inline constexpr char kCameraCardHandlerFailed[] =
    "Skarda could not be made the application for camera cards.";

// The desktop entry that opens camera cards in Skarda.
inline constexpr char kCameraCardDesktopId[] = "com.vantrell.Skarda.CameraCard.desktop";

// Makes that entry (written for this program when the desktop does not know it yet)
// the default for "x-content/image-dcf"; a failure is shown.
void SetCameraCardHandler();

}  // namespace PreferencesTexts
