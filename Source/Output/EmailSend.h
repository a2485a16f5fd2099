// The hand-off of a finished message to the desktop's mail composer: `xdg-email`
// started with an argument vector (never through a shell), which always opens the
// message for review. Recipients reach it from typed text, the address book and
// photo metadata, and xdg-email passes "mailto:…" raw, reads "-…" as an option and
// needs exactly one "@", so such entries are refused before anything starts. Also
// the start-up clean-up of the attachment copies. Main thread.
#pragma once

#include <string>
#include <vector>

struct EmailMessage {
  std::string body, subject;
  std::vector<std::string> to, cc, bcc;
  std::vector<std::string> files;  // attachment paths
  bool sendNow = false;  // kept for the stored setting; the composer always opens
};

class SendEmail {
 public:
  // The program started; "xdg-email" unless a test names another.
  static std::string Program();
  static void SetProgramForTesting(const std::string& program);
  // Told each argument vector just before it starts (sktool prints them); null: none.
  using HandOffObserver = void (*)(const std::vector<std::string>& argv);
  static void SetHandOffObserver(HandOffObserver observer);

  // True for an entry with exactly one "@" and none of CR, LF, "?", "&", a
  // leading "-" or a "mailto:" prefix.
  static bool IsAcceptableRecipient(const std::string& address);
  // The refused to, cc and bcc entries of the message, in that order.
  static std::vector<std::string> RefusedRecipients(const EmailMessage& message);
  // The arguments after the program name: "--utf8", the subject and body when not
  // empty, one "--cc"/"--bcc" per address, one "--attach" per file, the To last.
  static std::vector<std::string> BuildArguments(const EmailMessage& message);

  // Starts the composer on the message and waits for the hand-off to end. False,
  // after the alert and the log lines, when it could not start or failed. Every
  // file must lie directly in `attachmentFolder` (else nothing starts).
  bool Send(const EmailMessage& message, const std::string& attachmentFolder);
};

// The folder of the attachment copies: the disk-cache folder + "cache/attachments/".
std::string EmailAttachmentsFolder();
// Deletes that folder with everything in it; the result is not looked at.
void SendPhotosDialog_CleanupLeftoverAttachments();
// Resource forks do not exist here: nothing to remove.
void RemoveResourceForks(const std::vector<std::string>* paths);
