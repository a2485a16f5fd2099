#include "Foundation/DesktopKeyring.h"

#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "Foundation/AppUtilsCommon.h"
#include "Foundation/MessageBoxQueue.h"
#include "Foundation/ProgramServices.h"
#include "Foundation/SKLog.h"

namespace DesktopKeyring {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kSecretService[] = "org.freedesktop.secrets";

// After the bound the call is cancelled; cancelling takes a round trip to the service,
// which gets this long before the caller stops waiting for it.
constexpr auto kCancelGrace = std::chrono::seconds(5);

// Set when a prompt went unanswered: the keyring is not asked again this run, so that
// no later dialog waits the bound again for a person who is not there.
std::atomic<bool> gLeftAlone{false};
std::atomic<bool> gNoticeGiven{false};

std::mutex& KeptLock() {
  static std::mutex lock;
  return lock;
}
// Schema name and attributes (sorted) to the password kept for this run.
std::map<std::pair<std::string, Attributes>, std::string>& Kept() {
  static auto* kept = new std::map<std::pair<std::string, Attributes>, std::string>;
  return *kept;
}
std::pair<std::string, Attributes> KeptKey(const SecretSchema* schema, Attributes attributes) {
  std::sort(attributes.begin(), attributes.end());
  return {schema->name ? schema->name : "", std::move(attributes)};
}

void Wipe(std::string& secret) {
  std::fill(secret.begin(), secret.end(), '\0');
  secret.clear();
}

std::chrono::milliseconds Bound() {
  const KeyringWaits* waits = GetProgramServices().keyringWaits;
  return waits ? waits->answer : KeyringWaits{}.answer;
}

// What a call's steps run with on the worker's private context.
struct Runner {
  GMainContext* context;
  GCancellable* cancellable;
  // Starts one step and iterates the context until it completes; the caller unrefs
  // the result.
  GAsyncResult* Await(const std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>& start) const {
    GAsyncResult* result = nullptr;
    start(
        cancellable,
        [](GObject*, GAsyncResult* r, gpointer data) {
          *static_cast<GAsyncResult**>(data) = G_ASYNC_RESULT(g_object_ref(r));
        },
        &result);
    while (!result) g_main_context_iteration(context, TRUE);
    return result;
  }
};

// ---- a service proxy whose prompts end cleanly when cancelled ----
//
// libsecret's own prompt handling can answer a cancelled prompt twice, or never, on
// the unlocking road; this one asks the service to dismiss the prompt and answers the
// cancel itself, once.

struct PromptRun {
  GDBusConnection* connection = nullptr;
  std::string path;
  GVariantType* returnType = nullptr;
  GCancellable* cancellable = nullptr;
  gulong cancelHandler = 0;
  guint completedSignal = 0;
  bool finished = false;
  GVariant* result = nullptr;
};

void FreePromptRun(gpointer data) {
  auto* run = static_cast<PromptRun*>(data);
  if (run->result) g_variant_unref(run->result);
  if (run->returnType) g_variant_type_free(run->returnType);
  if (run->cancellable) g_object_unref(run->cancellable);
  if (run->connection) g_object_unref(run->connection);
  delete run;
}

// Answers the prompt's task once: its result, an error (taken), or dismissed (neither).
void FinishPrompt(GTask* task, GError* error) {
  auto* run = static_cast<PromptRun*>(g_task_get_task_data(task));
  if (run->finished) {
    if (error) g_error_free(error);
    return;
  }
  run->finished = true;
  if (run->completedSignal) g_dbus_connection_signal_unsubscribe(run->connection, run->completedSignal);
  run->completedSignal = 0;
  if (run->cancelHandler) g_signal_handler_disconnect(run->cancellable, run->cancelHandler);
  run->cancelHandler = 0;
  if (error)
    g_task_return_error(task, error);
  else
    g_task_return_boolean(task, TRUE);
}

void OnPromptCompleted(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                       gpointer data) {
  GTask* task = G_TASK(data);
  auto* run = static_cast<PromptRun*>(g_task_get_task_data(task));
  if (run->finished || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bv)"))) return;
  gboolean dismissed = TRUE;
  GVariant* result = nullptr;
  g_variant_get(parameters, "(bv)", &dismissed, &result);
  // A dismissed prompt's result too, as libsecret's callers read it ("/" for no object).
  if (result && (!run->returnType || g_variant_is_of_type(result, run->returnType)))
    run->result = g_variant_ref(result);
  if (result) g_variant_unref(result);
  FinishPrompt(task, nullptr);
}

void OnPromptCalled(GObject* source, GAsyncResult* result, gpointer data) {
  GTask* task = G_TASK(data);
  GError* error = nullptr;
  if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error))
    g_variant_unref(reply);
  if (error) FinishPrompt(task, error);
  g_object_unref(task);
}

void OnDismissCalled(GObject* source, GAsyncResult* result, gpointer) {
  if (GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr))
    g_variant_unref(reply);
}

gboolean FinishCancelledPrompt(gpointer data) {
  GTask* task = G_TASK(data);
  auto* run = static_cast<PromptRun*>(g_task_get_task_data(task));
  if (!run->finished) {
    // The service takes the prompt down; its answer to that is not waited for.
    g_dbus_connection_call(run->connection, kSecretService, run->path.c_str(), "org.freedesktop.Secret.Prompt",
                           "Dismiss", g_variant_new("()"), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr,
                           OnDismissCalled, nullptr);
    FinishPrompt(task, g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "the prompt was not answered in time"));
  }
  return G_SOURCE_REMOVE;
}

void OnPromptCancelled(GCancellable*, gpointer data) {
  // Not inside the cancellable's own signal: its handler is disconnected on the way.
  GTask* task = G_TASK(data);
  GSource* idle = g_idle_source_new();
  g_source_set_callback(idle, FinishCancelledPrompt, g_object_ref(task), g_object_unref);
  g_source_attach(idle, g_task_get_context(task));
  g_source_unref(idle);
}

void PromptAsync(SecretService* self, SecretPrompt* prompt, const GVariantType* returnType, GCancellable* cancellable,
                 GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(self, nullptr, callback, data);
  auto* run = new PromptRun;
  run->connection = G_DBUS_CONNECTION(g_object_ref(g_dbus_proxy_get_connection(G_DBUS_PROXY(prompt))));
  run->path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(prompt));
  run->returnType = returnType ? g_variant_type_copy(returnType) : nullptr;
  run->cancellable = cancellable ? G_CANCELLABLE(g_object_ref(cancellable)) : nullptr;
  g_task_set_task_data(task, run, FreePromptRun);
  run->completedSignal = g_dbus_connection_signal_subscribe(
      run->connection, nullptr, "org.freedesktop.Secret.Prompt", "Completed", run->path.c_str(), nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, OnPromptCompleted, g_object_ref(task), g_object_unref);
  if (run->cancellable) {
    if (g_cancellable_is_cancelled(run->cancellable)) {
      OnPromptCancelled(run->cancellable, task);
      g_object_unref(task);
      return;
    }
    run->cancelHandler = g_signal_connect_data(run->cancellable, "cancelled", G_CALLBACK(OnPromptCancelled),
                                               g_object_ref(task), [](gpointer t, GClosure*) { g_object_unref(t); },
                                               G_CONNECT_DEFAULT);
  }
  g_dbus_connection_call(run->connection, kSecretService, run->path.c_str(), "org.freedesktop.Secret.Prompt",
                         "Prompt", g_variant_new("(s)", ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr,
                         OnPromptCalled, task);
}

GVariant* PromptFinish(SecretService*, GAsyncResult* result, GError** error) {
  GTask* task = G_TASK(result);
  if (!g_task_propagate_boolean(task, error)) return nullptr;
  auto* run = static_cast<PromptRun*>(g_task_get_task_data(task));
  // Null without an error: dismissed with no result.
  return run->result ? g_variant_ref(run->result) : nullptr;
}

GVariant* PromptSync(SecretService*, SecretPrompt*, GCancellable*, const GVariantType*, GError** error) {
  // Only the asynchronous calls are made here.
  g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "no waiting prompt");
  return nullptr;
}

}  // namespace
}  // namespace DesktopKeyring

typedef struct {
  SecretService parent;
} SkKeyringService;
typedef struct {
  SecretServiceClass parent_class;
} SkKeyringServiceClass;
G_DEFINE_TYPE(SkKeyringService, sk_keyring_service, SECRET_TYPE_SERVICE)
static void sk_keyring_service_init(SkKeyringService*) {}
static void sk_keyring_service_class_init(SkKeyringServiceClass* klass) {
  SecretServiceClass* service = SECRET_SERVICE_CLASS(klass);
  service->prompt_async = DesktopKeyring::PromptAsync;
  service->prompt_finish = DesktopKeyring::PromptFinish;
  service->prompt_sync = DesktopKeyring::PromptSync;
}

namespace DesktopKeyring {
namespace {

// The answer an error of the service stands for; `why` gets its words.
Answer FromError(const GError* error, std::string& why) {
  why = error->message ? error->message : "unknown error";
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    // Only the bound cancels.
    why = "its prompt was not answered in time";
    return Answer::kNoAnswer;
  }
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_NO_REPLY:
      case G_DBUS_ERROR_TIMEOUT:
      case G_DBUS_ERROR_TIMED_OUT:
        return Answer::kNoAnswer;
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_NO_NETWORK:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_FORK_FAILED:
      case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
      case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
      case G_DBUS_ERROR_SPAWN_FAILED:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
      case G_DBUS_ERROR_SPAWN_NO_MEMORY:
        return Answer::kNoService;
      default:
        return Answer::kFailed;
    }
  }
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return Answer::kNoAnswer;
  // No session bus to reach: none set, or none at its address.
  if (error->domain == G_IO_ERROR && error->code != G_IO_ERROR_DBUS_ERROR) return Answer::kNoService;
  return Answer::kFailed;
}

// One call in flight, shared by the caller and the worker that runs it: the worker
// may outlive a caller that stopped waiting, so it owns what its steps use.
struct Call {
  // Runs the steps; answers how it went and, for anything but kDone, why.
  std::function<Answer(const Runner&, std::string& why)> steps;
  std::chrono::milliseconds bound{0};
  std::atomic<bool> done{false};
  std::mutex lock;
  std::condition_variable finished;
  Answer answer = Answer::kFailed;
  std::string why;
};

void RunOnWorker(const std::shared_ptr<Call>& call) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  // At the bound the step in flight is cancelled, which dismisses a prompt.
  GSource* timer = g_timeout_source_new(static_cast<guint>(call->bound.count()));
  g_source_set_callback(
      timer,
      [](gpointer data) -> gboolean {
        g_cancellable_cancel(static_cast<GCancellable*>(data));
        return G_SOURCE_REMOVE;
      },
      cancellable, nullptr);
  g_source_attach(timer, context);
  std::string why;
  const Answer answer = call->steps(Runner{context, cancellable}, why);
  g_source_destroy(timer);
  g_source_unref(timer);
  // What the steps left queued on the context runs before it goes.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_object_unref(cancellable);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  {
    std::lock_guard<std::mutex> hold(call->lock);
    call->answer = answer;
    call->why = why;
    call->steps = nullptr;
    call->done = true;
  }
  call->finished.notify_all();
  g_main_context_wakeup(g_main_context_default());
}

// Runs the steps on a worker and waits for them at most the bound and the grace; on
// the main thread the main loop runs meanwhile. kNoAnswer when the worker is still busy.
Answer RunBounded(std::function<Answer(const Runner&, std::string&)> steps, std::string& why) {
  auto call = std::make_shared<Call>();
  call->steps = std::move(steps);
  call->bound = Bound();
  try {
    std::thread([call] { RunOnWorker(call); }).detach();
  } catch (const std::system_error& e) {
    why = std::string("no thread for the keyring: ") + e.what();
    return Answer::kFailed;
  }
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(call->bound + kCancelGrace);
  const Clock::time_point until = Clock::now() + wait;
  GMainContext* main = g_main_context_default();
  if (AppUtils::IsMainThread() && g_main_context_acquire(main)) {
    // The worker's end wakes the loop; this source wakes it at the end of the wait.
    GSource* wake = g_timeout_source_new(static_cast<guint>(wait.count()));
    g_source_set_callback(wake, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(wake, main);
    while (!call->done && Clock::now() < until) g_main_context_iteration(main, TRUE);
    g_source_destroy(wake);
    g_source_unref(wake);
    g_main_context_release(main);
  } else {
    std::unique_lock<std::mutex> hold(call->lock);
    call->finished.wait_until(hold, until, [&] { return call->done.load(); });
  }
  std::lock_guard<std::mutex> hold(call->lock);
  if (!call->done) {
    why = "the keyring did not end its prompt when asked to";
    return Answer::kNoAnswer;
  }
  why = call->why;
  return call->answer;
}

// A proxy of the service of its own for one call, on the worker's context; null (with
// the answer and why) when there is none.
SecretService* OpenService(const Runner& run, Answer& answer, std::string& why) {
  GAsyncResult* result = run.Await([](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
    secret_service_open(sk_keyring_service_get_type(), nullptr, SECRET_SERVICE_NONE, cancellable, done, data);
  });
  GError* error = nullptr;
  SecretService* service = secret_service_open_finish(result, &error);
  g_object_unref(result);
  if (error) {
    answer = FromError(error, why);
    g_error_free(error);
  }
  return service;
}

// The answer of a step: an error's, or kNoAnswer when the bound cancelled it (a
// dismissed prompt gives no error of its own).
Answer StepAnswer(const Runner& run, GError* error, std::string& why) {
  Answer answer = Answer::kDone;
  if (error) answer = FromError(error, why);
  if (g_cancellable_is_cancelled(run.cancellable)) {
    answer = Answer::kNoAnswer;
    why = "its prompt was not answered in time";
  }
  return answer;
}

GHashTable* AttributeTable(const Attributes& attributes) {
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  for (const auto& [name, value] : attributes)
    g_hash_table_insert(table, const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str()));
  return table;
}

// Logs what went wrong (never a secret); an unanswered prompt leaves the keyring alone.
void Note(const char* what, Answer answer, const std::string& why) {
  if (answer == Answer::kDone) return;
  SKLog("Keyring: %s: %s", what, why.c_str());
  if (answer == Answer::kNoAnswer) gLeftAlone = true;
}

// Once a run, in a message box: the password is kept until the program quits, and why.
void TellKeptUntilQuit(Answer why) {
  if (gNoticeGiven.exchange(true)) return;
  AppUtils::MessageBoxFromAnyThread(KeptUntilQuitText(why), MB_OK | MB_ICONINFORMATION, 0);
}

const char* const kLeftAlone = "the keyring did not answer earlier in this run";

}  // namespace

std::string KeptUntilQuitText(Answer why) {
  switch (why) {
    case Answer::kNoService:
      return "No keyring is running on this desktop, so Skarda keeps the password only until it quits.";
    case Answer::kNoAnswer:
      return "The keyring did not answer in time, so Skarda keeps the password only until it quits.";
    default:
      return "The keyring did not take the password, so Skarda keeps it only until it quits.";
  }
}

Answer Store(const SecretSchema* schema, const std::string& label, const std::string& password,
             const Attributes& attributes) {
  Answer answer = Answer::kNoAnswer;
  std::string why = kLeftAlone;
  if (!gLeftAlone) {
    auto secret = std::make_shared<std::string>(password);
    answer = RunBounded(
        [schema, label, attributes, secret](const Runner& run, std::string& problem) {
          Answer outcome = Answer::kDone;
          SecretService* service = OpenService(run, outcome, problem);
          if (!service) {
            Wipe(*secret);
            return outcome;
          }
          GHashTable* table = AttributeTable(attributes);
          SecretValue* value = secret_value_new(secret->c_str(), -1, "text/plain");
          Wipe(*secret);
          GAsyncResult* result = run.Await([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
            secret_service_store(service, schema, table, SECRET_COLLECTION_DEFAULT, label.c_str(), value, cancellable,
                                 done, data);
          });
          GError* error = nullptr;
          const gboolean stored = secret_service_store_finish(service, result, &error);
          g_object_unref(result);
          secret_value_unref(value);
          g_hash_table_unref(table);
          g_object_unref(service);
          outcome = StepAnswer(run, error, problem);
          if (error) g_error_free(error);
          if (outcome == Answer::kDone && !stored) {
            outcome = Answer::kFailed;
            problem = "its prompt was dismissed";
          }
          return outcome;
        },
        why);
  }
  Note("storing a password", answer, why);
  if (answer == Answer::kDone) return answer;
  // Kept for this run only, never written to disk.
  {
    std::lock_guard<std::mutex> hold(KeptLock());
    Kept()[KeptKey(schema, attributes)] = password;
  }
  TellKeptUntilQuit(answer);
  return answer;
}

Answer Lookup(const SecretSchema* schema, const Attributes& attributes, std::optional<std::string>& password) {
  password.reset();
  {
    std::lock_guard<std::mutex> hold(KeptLock());
    auto found = Kept().find(KeptKey(schema, attributes));
    if (found != Kept().end()) {
      password = found->second;
      return Answer::kDone;
    }
  }
  if (gLeftAlone) return Answer::kNoAnswer;
  auto value = std::make_shared<std::optional<std::string>>();
  std::string why;
  const Answer answer = RunBounded(
      [schema, attributes, value](const Runner& run, std::string& problem) {
        Answer outcome = Answer::kDone;
        SecretService* service = OpenService(run, outcome, problem);
        if (!service) return outcome;
        GHashTable* table = AttributeTable(attributes);
        GAsyncResult* result = run.Await([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
          secret_service_lookup(service, schema, table, cancellable, done, data);
        });
        GError* error = nullptr;
        SecretValue* secret = secret_service_lookup_finish(service, result, &error);
        g_object_unref(result);
        g_hash_table_unref(table);
        g_object_unref(service);
        outcome = StepAnswer(run, error, problem);
        if (error) g_error_free(error);
        const gchar* text = secret ? secret_value_get_text(secret) : nullptr;
        if (outcome == Answer::kDone && text) *value = std::string(text);
        if (secret) secret_value_unref(secret);
        return outcome;
      },
      why);
  Note("looking up a password", answer, why);
  if (answer == Answer::kDone && *value) {
    password = **value;
    Wipe(**value);
  }
  return answer;
}

Answer Search(const SecretSchema* schema, const Attributes& attributes, bool unlock, std::vector<Item>& items,
              std::string& why) {
  items.clear();
  why.clear();
  if (gLeftAlone) {
    why = kLeftAlone;
    return Answer::kNoAnswer;
  }
  auto found = std::make_shared<std::vector<Item>>();
  const Answer answer = RunBounded(
      [schema, attributes, unlock, found](const Runner& run, std::string& problem) {
        Answer outcome = Answer::kDone;
        SecretService* service = OpenService(run, outcome, problem);
        if (!service) return outcome;
        GHashTable* table = AttributeTable(attributes);
        const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS |
                                                          (unlock ? SECRET_SEARCH_UNLOCK : 0));
        GAsyncResult* result = run.Await([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
          secret_service_search(service, schema, table, flags, cancellable, done, data);
        });
        GError* error = nullptr;
        GList* list = secret_service_search_finish(service, result, &error);
        g_object_unref(result);
        g_hash_table_unref(table);
        outcome = StepAnswer(run, error, problem);
        if (error) g_error_free(error);
        // Items that stayed locked have no secret loaded, and are passed over.
        for (GList* l = list; l && outcome == Answer::kDone; l = l->next) {
          SecretItem* item = SECRET_ITEM(l->data);
          SecretValue* value = secret_item_get_secret(item);
          const gchar* text = value ? secret_value_get_text(value) : nullptr;
          if (text) {
            Item kept;
            kept.secret = text;
            if (GHashTable* held = secret_item_get_attributes(item)) {
              GHashTableIter at;
              gpointer name, content;
              g_hash_table_iter_init(&at, held);
              while (g_hash_table_iter_next(&at, &name, &content))
                kept.attributes[static_cast<const char*>(name)] = static_cast<const char*>(content);
              g_hash_table_unref(held);
            }
            found->push_back(std::move(kept));
          }
          if (value) secret_value_unref(value);
        }
        g_list_free_full(list, g_object_unref);
        g_object_unref(service);
        if (outcome != Answer::kDone)
          for (Item& item : *found) Wipe(item.secret);
        return outcome;
      },
      why);
  Note("searching the passwords", answer, why);
  if (answer == Answer::kDone) items = std::move(*found);
  return answer;
}

void ResetRunForTests() {
  gLeftAlone = false;
  gNoticeGiven = false;
  std::lock_guard<std::mutex> hold(KeptLock());
  for (auto& [key, secret] : Kept()) Wipe(secret);
  Kept().clear();
}

}  // namespace DesktopKeyring
