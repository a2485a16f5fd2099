/*
 * Offers to send a crash log found at start-up and carries out the sending. runCheckForRecentCrash
 * looks for a log, gathers the log texts into a reporter on its stack and runs the window modally.
 * Send goes through doSend, which posts the report from a worker thread while this thread keeps
 * handling events. Sending, giving up and cancelling all end in SKModal::Abort, after which
 * RunModal stores the e-mail address.
 */
#include "Source_GTK/Shell/BuiltInCrashReporter.h"

#include <glib.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/buttonbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "AppDialogs/CrashReporterCore.h"
#include "Foundation/AppFolders.h"
#include "Source_GTK/Framework/SKModal.h"
#include "Source_GTK/Framework/SKWindowPlacement.h"
#include "Source_GTK/Shell/SmallDialogWindows.h"

namespace {

constexpr char kExplanation[] =
    "Skarda quit unexpectedly the last time it ran. You can send the crash log and the log of that run to the "
    "Skarda developers, so that they can find the cause. Nothing is sent unless you click Send.";

// The transfer runs on a thread of its own while the window stays alive.
CrashReporter::SendResult SendWhileAnimating(const std::string& body) {
  // The worker writes result before the release store, and the acquire load below makes that write
  // visible here. Result itself therefore needs no lock.
  std::atomic<bool> done{false};
  CrashReporter::SendResult result;
  const std::string address = CrashReporter::ServerAddress();
  std::thread worker([&] {
    result = CrashReporter::SendCrashReport(address, body);
    done.store(true, std::memory_order_release);
  });
  while (!done.load(std::memory_order_acquire)) {
    // Handles whatever events are ready without blocking, which keeps the spinner turning, then
    // sleeps 10 ms so that the wait does not take a whole processor core.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The worker uses this function's locals by reference, so it must end before they go; destroying
  // an unjoined thread would also terminate the program.
  worker.join();
  return result;
}

}  // namespace

BuiltInCrashReporter::BuiltInCrashReporter() : m_sklogText(CrashReporter::kSKLogNotFound) {
  m_window.set_title("Skarda Crash Reporter");
  m_window.set_default_size(560, 420);
  auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
  content->set_border_width(16);
  auto* explanation = Gtk::manage(new Gtk::Label(kExplanation));
  explanation->set_line_wrap(true);
  explanation->set_max_width_chars(70);
  explanation->set_xalign(0);
  content->pack_start(*explanation, Gtk::PACK_SHRINK);
  auto* emailLabel = Gtk::manage(new Gtk::Label("Your e-mail address (optional):"));
  emailLabel->set_xalign(0);
  content->pack_start(*emailLabel, Gtk::PACK_SHRINK);
  m_emailAddress.set_name("emailAddress");
  content->pack_start(m_emailAddress, Gtk::PACK_SHRINK);
  auto* descriptionLabel = Gtk::manage(new Gtk::Label("What were you doing when Skarda quit?"));
  descriptionLabel->set_xalign(0);
  content->pack_start(*descriptionLabel, Gtk::PACK_SHRINK);
  auto* scroller = Gtk::manage(new Gtk::ScrolledWindow);
  scroller->set_shadow_type(Gtk::SHADOW_IN);
  m_crashDescription.set_name("crashDescription");
  m_crashDescription.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  scroller->add(m_crashDescription);
  content->pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* show = Gtk::manage(new Gtk::Button("Show What Is Sent…"));
  show->signal_clicked().connect([this] { showWhatIsBeingSent(); });
  row->pack_start(*show, Gtk::PACK_SHRINK);
  row->pack_start(m_sendProgressIndicator, Gtk::PACK_SHRINK);
  auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
  cancel->signal_clicked().connect([this] { cancelReport(); });
  auto* sendButton = Gtk::manage(new Gtk::Button("Send"));
  sendButton->signal_clicked().connect([this] { send(); });
  sendButton->set_can_default(true);
  row->pack_end(*sendButton, Gtk::PACK_SHRINK);
  row->pack_end(*cancel, Gtk::PACK_SHRINK);
  content->pack_end(*row, Gtk::PACK_SHRINK);
  m_window.add(*content);
  // Returning true keeps GTK from its own handling of the close, so the window leaves only through
  // the end of the modal run.
  m_window.signal_delete_event().connect([this](GdkEventAny*) {
    cancelReport();
    return true;
  });
  content->show_all();
  // A widget can become the default only inside a window and with can_default set, so this follows
  // both.
  sendButton->grab_default();
}

void BuiltInCrashReporter::runCheckForRecentCrash() {
  const std::string path = CrashReporter::CheckForRecentCrash();
  if (path.empty()) return;
  BuiltInCrashReporter reporter;
  // The result is ignored: without an excerpt the report carries the not-found text instead. An
  // unreadable crash log, however, ends the step before a window shows.
  reporter.findLastSKLogExcerpt();
  if (!reporter.reportCrashForLogAtPath(path)) return;
  reporter.RunModal();
}

bool BuiltInCrashReporter::findLastSKLogExcerpt() {
  m_sklogText = CrashReporter::FindLastSKLogExcerpt(SKLibUtils::GetDiskCachePath());
  return m_sklogText != CrashReporter::kSKLogNotFound;
}

bool BuiltInCrashReporter::reportCrashForLogAtPath(const std::string& path) {
  std::optional<std::string> text = CrashReporter::ReadCrashLog(path);
  if (!text) return false;
  m_crashLogText = *text;
  const std::string stored = CrashReporter::StoredEmailAddress();
  // An empty stored address leaves the entry as it is, and send() will then ask about it.
  if (!stored.empty()) m_emailAddress.set_text(stored);
  return true;
}

void BuiltInCrashReporter::RunModal() {
  m_window.set_keep_above(true);
  SKWindowPlacement placement(m_window, "BuiltInCrashReporter");
  SmallDialogs::RunCentred(m_window, &placement);
  // Runs after every outcome, so an address typed before Cancel is kept too.
  saveEmailAddress();
}

std::string BuiltInCrashReporter::DescriptionText() const { return m_crashDescription.get_buffer()->get_text(); }

std::string BuiltInCrashReporter::ReportContentsText() const {
  // Uses the same fields as doSend, so the user sees what would go out. A value "abc" gets two
  // newlines and "abc\n" gets one, so both end with one blank line; an empty value gets two.
  std::string text;
  for (const auto& [name, value] :
       CrashReporter::ReportFields(m_crashLogText, m_sklogText, DescriptionText(), m_emailAddress.get_text()))
    text += name + ":\n" + value + (value.empty() || value.back() != '\n' ? "\n\n" : "\n");
  return text;
}

void BuiltInCrashReporter::showWhatIsBeingSent() { SmallDialogs::ShowText("What Is Sent", ReportContentsText()); }

void BuiltInCrashReporter::send() {
  if (!m_emailAddress.get_text().empty()) return doSend();
  const int answer = SmallDialogs::Ask("No e-mail address",
                                       "Without an address the developers cannot ask you about the crash.",
                                       {"Enter Address", "Send Without Address"});
  // Answers are button indexes: 1 is "Send Without Address". With any other answer the window
  // stays open for the user to fill in the address.
  if (answer == 1) doSend();
}

void BuiltInCrashReporter::doSend() {
  // Built once, before the loop, so each retry sends the same report even if the fields change
  // meanwhile.
  const std::string body = CrashReporter::ReportBody(
      CrashReporter::ReportFields(m_crashLogText, m_sklogText, DescriptionText(), m_emailAddress.get_text()));
  for (;;) {
    m_sendProgressIndicator.start();
    const CrashReporter::SendResult result = SendWhileAnimating(body);
    m_sendProgressIndicator.stop();
    if (result.ok) {
      m_sent = true;
      break;
    }
    // Index 0 is "Send again"; any other answer gives up, and m_sent stays false.
    if (SmallDialogs::Ask("Crash Report send failed", result.error, {"Send again", "Quit"}) != 0) break;
  }
  SKModal::Abort(&m_window);
}

void BuiltInCrashReporter::cancelReport() { SKModal::Abort(&m_window); }

void BuiltInCrashReporter::saveEmailAddress() { CrashReporter::StoreEmailAddress(m_emailAddress.get_text()); }
