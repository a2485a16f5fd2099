// The built-in crash reporter's window: at start-up, when a crash log of ours is new,
// it offers to send the log, the last run of SK.log, a description and an e-mail
// address. Main thread only.
#pragma once

#include <gtkmm/entry.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <string>

class BuiltInCrashReporter {
 public:
  BuiltInCrashReporter();
  // The start-up step: offers the newest new crash log, if any.
  static void runCheckForRecentCrash();

  bool findLastSKLogExcerpt();
  // False when the log gives nothing to send.
  bool reportCrashForLogAtPath(const std::string& path);
  // Runs the window modally to its end.
  void RunModal();

  void showWhatIsBeingSent();
  void send();
  void doSend();
  void cancelReport();
  void saveEmailAddress();
  // The five fields as "name:\nvalue" blocks, as the sheet shows them.
  std::string ReportContentsText() const;

  Gtk::Window m_window;
  Gtk::Entry m_emailAddress;
  Gtk::TextView m_crashDescription;
  Gtk::Spinner m_sendProgressIndicator;
  std::string m_crashLogText;
  std::string m_sklogText;
  bool m_sent = false;

 private:
  std::string DescriptionText() const;
};
