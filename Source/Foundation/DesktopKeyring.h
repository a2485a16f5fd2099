// The desktop's keyring (the Secret Service, through libsecret), never waited on
// without bound. Each call runs on a worker of its own, with a cancellable on a private
// main context; the caller waits at most the bound, and on the main thread runs the
// main loop meanwhile, so the windows keep drawing while the keyring asks its password.
// A prompt still unanswered at the bound is cancelled, which dismisses it, and the
// keyring is then left alone for the rest of the run. A password the keyring does not
// take is kept in memory until the program quits (never on disk), and the user is told
// so once a run. Any thread.
#pragma once

#include <libsecret/secret.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How long a call waits for the keyring (ProgramServices::keyringWaits; null gives
// these). A person unlocking a keyring, or choosing the password of a new one, needs
// time to see the prompt and type; a prompt that cannot be shown fails at once anyway.
struct KeyringWaits {
  std::chrono::milliseconds answer{std::chrono::seconds(60)};
};

namespace DesktopKeyring {

using Attributes = std::vector<std::pair<std::string, std::string>>;

enum class Answer {
  kDone,       // stored; or looked up, found or not
  kNoService,  // no session bus, or no secret service on it
  kNoAnswer,   // its prompt was not answered in time (or was not, earlier this run)
  kFailed,     // it refused: a prompt that could not be shown or was dismissed, an error
};

// Stores the password in the default collection. Anything but kDone keeps it in
// memory for the run instead (Lookup finds it there first) and tells the user once.
Answer Store(const SecretSchema* schema, const std::string& label, const std::string& password,
             const Attributes& attributes);

// The password kept for this run under the attributes, else the keyring's (unlocking
// it when needed). kDone with no value: none is stored.
Answer Lookup(const SecretSchema* schema, const Attributes& attributes, std::optional<std::string>& password);

// Every item matching the attributes with its secret, unlocking them when `unlock`.
// `why` says what went wrong for any answer but kDone (never a secret).
struct Item {
  std::string secret;
  std::map<std::string, std::string> attributes;
};
Answer Search(const SecretSchema* schema, const Attributes& attributes, bool unlock, std::vector<Item>& items,
              std::string& why);

// The words of the notice for a password kept in memory.
std::string KeptUntilQuitText(Answer why);

// Tests: a new run. Forgets the passwords kept in memory, asks the keyring again after
// an unanswered prompt, and will tell the user again.
void ResetRunForTests();

}  // namespace DesktopKeyring
