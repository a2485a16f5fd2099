// A secret service of the test's own: gnome-keyring's secrets component on the test
// process's private session bus, with HOME and XDG folders of its own, so that the
// program's keyring calls take the real road without ever reaching the machine's bus
// or keyring. The bus is the one the process already has in its temporary root, else
// one this file starts on first use (its own configuration, no service folders, so
// nothing is started on demand) and points DBUS_SESSION_BUS_ADDRESS at for the rest of
// the process. Every process started here dies with the thread that started it (its
// parent-death signal); the service and its prompter also end with the object.
// Main thread only, but for PromptShowing and EndPrompter, which a guard thread may
// call while the main thread is inside a call of the program.
#pragma once

#include <sys/types.h>

#include <string>

namespace sktest {

class SecretService {
 public:
  enum class Mode {
    // The default collection ("login") exists and is unlocked: nothing ever prompts.
    kUnlocked,
    // No keyring yet and a prompter on a display of its own: storing a password
    // makes the service ask for a new keyring's password, and nobody answers.
    kPrompting,
  };

  // The first program the service needs that is not installed, or "".
  static std::string MissingProgram();

  // Starts the service (and, when prompting, its prompter); ok() says whether it runs.
  // A new service is a new run of the program's keyring calls
  // (DesktopKeyring::ResetRunForTests), here and at the end.
  explicit SecretService(Mode mode);
  ~SecretService();
  SecretService(const SecretService&) = delete;
  SecretService& operator=(const SecretService&) = delete;

  bool ok() const { return m_error.empty(); }
  // Why it does not run, with the tail of the service's log.
  const std::string& error() const { return m_error; }

  // Locks the default collection: a later call that must unlock it prompts.
  bool Lock(std::string& error);
  // Starts the prompter the service shows its prompts with (kPrompting starts one), on
  // an X server of its own; it stays until the object ends or EndPrompter.
  bool StartPrompter(std::string& error);
  // A prompt window of the prompter is showing on the display.
  bool PromptShowing() const;
  // Ends the prompter, which fails the prompt it shows: a guard's way to free a call
  // that waits on a prompt nobody answers.
  void EndPrompter();

  // The address of the bus the service runs on (the process's session bus).
  static std::string BusAddress();

 private:
  std::string m_error;
  std::string m_folder;
  pid_t m_daemon = -1;
  pid_t m_prompter = -1;
  pid_t m_xserver = -1;
  std::string m_display;
};

}  // namespace sktest
